// The JPEG display colour conversion: our own YCbCr tables, the grey, direct 15/16/24-bit and
// palette variants (each with its half-chroma form for medium-quality h2v2 pictures), and the
// refuse variant. Direct and grey rows go straight into the kept rows and the row writer; palette
// rows are left for a quantizer.
//
// The conversion knows the screen only through `jpegDisplay`, which picture viewing fills in
// selectOutput (the chosen depth, the kept rows, writeRow, Lbuffer, the colour adjustment).
#pragma once

#include <cstdint>

#include "sources/decode_session.h"

namespace sources {

// Pixel depths as the mode table numbers them (4, 8, 15, 16, 24 bit).
enum class DisplayDepth : int16_t { depth4 = 0, depth8 = 1, depth15 = 2, depth16 = 3, depth24 = 4 };

// What the conversion needs from the screen side for the current picture.
struct JpegDisplay {
    DisplayDepth depth = DisplayDepth::depth24;
    bool redFirst = false;     // 24-bit byte order R,G,B instead of B,G,R
    bool highQuality = true;   // off: medium quality (chroma shortcuts)
    bool recordFound = false;  // the picture's list-file record was found: adjust colours
    // The record holds an adjustment: the direct variants take their full form (the half-chroma
    // forms never adjust), so that the saved colours are shown.
    bool recordAdjusts = false;
    bool keepRows = false;
    ImageArray* keptRows = nullptr;     // none: the conversion uses a scratch row of its own
    int32_t* keptRowCounter = nullptr;  // none: a counter of this module
    uint8_t* Lbuffer = nullptr;
    // Puts one packed (or grey) picture row on the screen.
    void (*writeRow)(int32_t row, const uint8_t* pixels, uint8_t* Lbuffer) = nullptr;
    // Adjusts one triple in place (red high, green middle, blue low); returns false when the
    // adjusted values fall outside 0..255, in which case the triple is left as it was.
    bool (*adjustColour)(uint8_t& high, uint8_t& middle, uint8_t& low) = nullptr;
};
extern JpegDisplay jpegDisplay;
// Used when jpegDisplay.keptRowCounter is not set.
extern int32_t localKeptRowCounter;

enum class ConversionVariant : int16_t { grey, direct15, direct16, direct24, palette, refuse };

struct ConversionChoice {
    ConversionVariant variant = ConversionVariant::grey;
    bool halfChroma = false;  // medium quality, h2v2: chroma stays at half size
};

// Picks the variant for a picture: checks the component count against the colour space
// ("Bogus JPEG colorspace", "Unsupported JPEG colorspace") and fails requests that cannot be
// shown ("Unsupported color conversion request").
ConversionChoice chooseConversion(DecodeSession& s, const JpegDisplay& display, int16_t samplingCode);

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
// startRowOutput readies a scratch row (from the pool) for when no kept rows were requested.
void startRowOutput(DecodeSession& s, uint32_t rowBytes);
uint8_t* nextKeptRow(DecodeSession& s);
void finishRow(const uint8_t* row);
// Grey: keeps a copy of the Y row when rows are kept, then writes the Y row itself.
void emitGreyRow(DecodeSession& s, const uint8_t* y, uint32_t width);

}  // namespace sources
