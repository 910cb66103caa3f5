// The screen writer: decoded picture rows into video memory of the current mode, placed by the
// view geometry (pan, shrink, zoom), converted to the mode's pixel format in the line buffer and
// copied through the A000h window one screen line at a time, switching banks inside a line where
// it crosses 64 KB. Delivered rows can be kept for redrawing; single pixels and text are drawn on
// the picture for the name and title lines.
//
// The writer sits below the decoders: it knows nothing of the decode session. The viewer hands
// it what it needs from there: the kept rows through a KeptRowStore (the picture pool's image
// array behind it), the delivered row's place as an `outputRow` reference, and the row order
// through a RowPlacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/video_mode.h"

namespace display {

// The rows of a picture kept for redrawing, `rowBytes` each. A row obtained for writing keeps what
// is written into it; a pointer stays valid until the next access to the store.
class KeptRowStore {
public:
    virtual ~KeptRowStore() = default;
    virtual uint32_t rowCount() const = 0;
    virtual uint32_t rowBytes() const = 0;
    // Null when the row cannot be had (outside the store).
    virtual uint8_t* accessRow(uint32_t row, bool writable) = 0;
};

// Plain memory behind the same operations (tests, tools).
class MemoryRowStore : public KeptRowStore {
public:
    MemoryRowStore(uint32_t rowCount, uint32_t rowBytes);
    uint32_t rowCount() const override { return rowCount_; }
    uint32_t rowBytes() const override { return rowBytes_; }
    uint8_t* accessRow(uint32_t row, bool writable) override;

private:
    uint32_t rowCount_, rowBytes_;
    std::vector<uint8_t> data_;
};

// The order in which a source delivers rows; the values of the decoders' RowOrder.
enum RowOrderCode : int16_t { rowsTopDown = 0, rowsBottomUp = 1, rowsMapped = 2 };

struct RowPlacement {
    int16_t rowOrder = rowsTopDown;
    // For rowsMapped: entry k is the picture row of the k-th delivered row; pictureHeight entries.
    const uint16_t* rowMap = nullptr;
    // The picture came from the GIF reader (an interlaced GIF is redrawn from every kept row).
    bool gifSource = false;
};

// The writer's state, one instance (`screenWriter`); reset with `screenWriter = {};` (the line
// buffer then has to be sized again with sizeLineBuffer).
struct ScreenWriter {
    bool keepRows = false;
    KeptRowStore* keptRows = nullptr;
    int32_t keptRowCounter = 0;
    uint8_t fourBitTable[256];
    int16_t pictureComplete = 0;
    int16_t redrawInterruptible = 0;
    // From the viewer's settings: 24-bit and colour rows store red in the low byte; rows reach the
    // screen only after decoding.
    bool redFirst = false;
    bool useBuffer = false;
    // Saved view settings were loaded for this picture: colour rows are adjusted as they arrive.
    bool adjustRows = false;
    // The line buffer (`Lbuffer`): one converted screen line, or four planes of lineStride bytes.
    std::vector<uint8_t> Lbuffer;
    // Packs a colour row when no kept row can take it.
    std::vector<uint8_t> scratchRow;

    ScreenWriter();
};

extern ScreenWriter screenWriter;

// The line buffer size a mode list needs: the widest line of any slot in use, custom slots
// included, and never less than 2400 bytes.
size_t lineBufferBytesFor(const ModeList& modes);
// Sizes the line buffer for a mode list (once at start-up, again when the list changes).
void sizeLineBuffer(const ModeList& modes);

// Puts picture row `row` on the screen if the geometry shows it. `pixels` is the row in the mode's
// source format: one byte per pixel (colour index) for 4- and 8-bit modes, packed 2 or 3 bytes for
// full-colour modes; pictureRowBytes long.
void writeRow(int32_t row, const uint8_t* pixels);

// One screen line of packed pixels (screenRowBytes of `data`) at screen line y from screenX0.
void copyLine(int32_t y, const uint8_t* data);
// One screen line of a 4-bit mode: four planes of line-buffer data at lineStride apart.
void copyPlanarLine(int32_t y, const uint8_t* planes);

// The writeRows variants. `outputRow` is the decoders' row counter: the place of the next row.
// Index rows (4- and 8-bit modes), n rows of colour indices.
void writeIndexRows(int n, const uint8_t* const* rows, int32_t& outputRow);
// Colour rows (15/16/24-bit modes, pictures other than JPEG): n rows of three component rows
// (red, green, blue), packed into the depth's format as they are kept.
struct ComponentRows {
    const uint8_t* const* component[3] = {nullptr, nullptr, nullptr};
};
void writeColourRows(int n, const ComponentRows& rows, int32_t& outputRow);
// JPEG pictures in full-colour modes: the colour conversion calls writeRow itself.
void writeNoRows(int n);

// Packs one row of three component rows into the current depth's full-colour format (with the
// colour adjustment when adjustRows is set). `out` takes width x bytesPerPixel bytes.
void packColourRow(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t width, uint8_t* out);

// The picture row of delivered row i.
int32_t mapRow(int32_t i, const RowPlacement& placement);
// Draws the visible part again from the kept rows; stops after a row when redrawInterruptible is
// set and a key is waiting. Returns false when it stopped early. With `adjusted` (full-colour
// modes), each row's shown pixels go through the palette's delta tables on the way to the screen;
// the kept rows themselves stay as they are.
bool redrawPicture(const RowPlacement& placement, bool adjusted = false);

// Single pixels of the current mode; banks switch only when the pixel's bank is not the current one.
void putPixel4(int32_t x, int32_t y, uint8_t colour);
void putPixel8(int32_t x, int32_t y, uint8_t colour);
void putPixel16(int32_t x, int32_t y, uint16_t colour);
void putPixel24(int32_t x, int32_t y, uint16_t lowWord, uint8_t highByte);

// Opaque text in the BIOS 8x16 font at (x, y): the brightest palette colour on the darkest in
// palette modes, white on black in full-colour modes. Pixels off the screen are not drawn.
void drawText(int32_t x, int32_t y, const char* text);

}  // namespace display
