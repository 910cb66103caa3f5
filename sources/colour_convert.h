// The JPEG display colour conversion: our own YCbCr tables, the grey, direct 15/16/24-bit and
// palette variants (each with its half-chroma form for medium-quality h2v2 pictures), and the
// refuse variant. Direct and grey rows go straight into the kept rows and the row writer; palette
// rows are left for a quantizer.
//
// The conversion reads the screen writer's record where it needs it (the mode's depth, the byte
// order, the kept rows and their counter, whether saved colours are applied); `jpegOutput` holds
// only what the JPEG side owns: its quality options and where the rows go.
#pragma once

#include <cstdint>

#include "display/screen_writer.h"
#include "sources/decode_session.h"

namespace sources {

// Pixel depths as the mode table numbers them (4, 8, 15, 16, 24 bit).
enum class DisplayDepth : int16_t { depth4 = 0, depth8 = 1, depth15 = 2, depth16 = 3, depth24 = 4 };

// The screen's colour adjustment (the saved view settings) applied to one triple.
bool adjustWithPalette(uint8_t& high, uint8_t& middle, uint8_t& low);

// The JPEG side of the current picture's output, set by picture viewing in selectOutput.
struct JpegOutput {
    bool highQuality = true;  // off: medium quality (chroma shortcuts)
    // The picture's list-file record holds an adjustment: the direct variants take their full form
    // (the half-chroma forms never adjust), so that the saved colours are shown.
    bool recordAdjusts = false;
    // While an Exif-turned picture is decoded as stored, every row is kept here (counted by
    // storedCounter) and none reaches the screen writer.
    ImageArray* storedRows = nullptr;
    int32_t storedCounter = 0;
    // Puts one packed (or grey) picture row on the screen; none: rows are only kept.
    void (*writeRow)(int32_t row, const uint8_t* pixels) = display::writeRow;
    // Adjusts one triple in place (red high, green middle, blue low); returns false when the
    // adjusted values fall outside 0..255, in which case the triple is left as it was.
    bool (*adjustColour)(uint8_t& high, uint8_t& middle, uint8_t& low) = adjustWithPalette;
};
extern JpegOutput jpegOutput;

enum class ConversionVariant : int16_t { grey, direct15, direct16, direct24, palette, refuse };

struct ConversionChoice {
    ConversionVariant variant = ConversionVariant::grey;
    bool halfChroma = false;  // medium quality, h2v2: chroma stays at half size
};

// Picks the variant for a picture from the screen's depth and the JPEG options: checks the
// component count against the colour space ("Bogus JPEG colorspace", "Unsupported JPEG colorspace") and fails requests
// that cannot be shown ("Unsupported color conversion request").
ConversionChoice chooseConversion(DecodeSession& s, int16_t samplingCode);

// The tables, built from the picture pool when conversion starts.
struct ColourTables {
    int16_t* redFromCr = nullptr;        // 256
    int16_t* blueFromCb = nullptr;       // 256
    int16_t* greenFromChroma = nullptr;  // 385, indexed by Cr + Cb / 2
};
ColourTables buildColourTables(DecodeSession& s);
// The same values without the pool (for tests and tools).
int16_t redFromCrEntry(int i);
int16_t blueFromCbEntry(int i);
int16_t greenFromChromaEntry(int i);

// One row of YCbCr samples as the conversion reads it. `step` is the distance between samples of
// a component (1 for separate component rows, 3 for interleaved Y,Cb,Cr). With halfChroma the
// chroma rows are at half width: pixel x takes chroma sample x / 2.
struct YccRow {
    const uint8_t* y = nullptr;
    const uint8_t* cb = nullptr;
    const uint8_t* cr = nullptr;
    int step = 1;
    bool halfChroma = false;
};

// Converts a row into separate red, green and blue rows (palette variants; never adjusted).
void convertToRgbRows(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* red, uint8_t* green,
                      uint8_t* blue);
// Packs a row into the pixels of a direct variant (2 bytes per pixel for 15/16-bit, 3 for 24-bit).
// `adjust` applies the colour adjustment (the normal forms with a list-file record only).
void packDirectRow(const ColourTables& t, ConversionVariant variant, bool redFirst, const YccRow& in, uint32_t width,
                   uint8_t* out, bool (*adjust)(uint8_t&, uint8_t&, uint8_t&));

// The row ends of the grey and direct variants: take the next kept row (row 0 as scratch without
// keepRows), and after filling it, hand it to writeRow with outputRow.
// startRowOutput readies a scratch row (from the pool) for when no kept rows were requested;
// startOutputPass counts the kept rows from the first again.
void startRowOutput(DecodeSession& s, uint32_t rowBytes);
void startOutputPass();
uint8_t* nextKeptRow(DecodeSession& s);
void finishRow(const uint8_t* row);
// Grey: keeps a copy of the Y row when rows are kept, then writes the Y row itself.
void emitGreyRow(DecodeSession& s, const uint8_t* y, uint32_t width);

}  // namespace sources
