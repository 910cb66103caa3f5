// Palette output and the colour adjustment. In 16- and 256-colour modes the picture's colours are
// loaded into the DAC (adjusted on the way); in 15/16/24-bit modes they live in the pixels, so a
// change of the adjustment rewrites the pixels on the screen through three delta tables.
#pragma once

#include <cstdint>

#include "display/video_mode.h"

namespace display {

// One instance (`palette`); reset with `palette = {};`.
struct PaletteState {
    // Colours of the current picture at 8 bits per component (red, green, blue). After a colour
    // key in a full-colour mode it holds the three delta tables instead (signed bytes: entry w of
    // table N is byte 3w + N - 1).
    uint8_t paletteBuffer[256][3] = {};
    int16_t paletteCount = 0;
    // The adjustment the view keys change.
    int16_t contrast = 0;    // -64..64
    int16_t brightness = 0;  // -64..64
    int16_t offset1 = 0, offset2 = 0, offset3 = 0;
    // Derived by computeViewGeometry. 32-bit so that offsets far out do not wrap back into range.
    int32_t gain = 0;
    int32_t bias1 = 0, bias2 = 0, bias3 = 0;
    // Text colours in palette modes.
    int16_t brightestIndex = 0, darkestIndex = 0;
};

extern PaletteState palette;

// gain = brightness + contrast; biasN = offsetN - 2 x contrast.
void deriveAdjustment();

// DAC block load through the video BIOS: `count` entries of three 6-bit values from `first`.
void setDacBlock(const uint8_t* buffer, uint16_t first, uint16_t count);

// The adjustment of one colour: v' = v + ((v x gain) >> 6) + biasN per component. The result is
// used only when all three lie in 0..255; `valid` says so and the outputs are the originals
// otherwise.
struct AdjustedColour {
    int32_t c1, c2, c3;
    bool valid;
};
AdjustedColour adjustColour(int32_t c1, int32_t c2, int32_t c3);

// Loads all 256 DAC registers for the current picture and finds the brightest and darkest entries;
// in 4-bit modes the attribute palette becomes the identity.
void programPalette();

// Enters the current slot again, lays out the view and, in palette modes, reloads the palette.
void refreshMode(const ModeList& modes, int slot, bool clearBeforeDraw);

// The adjustment the pixels on the screen reflect.
struct ShownAdjustment {
    int32_t gain = 0;
    int32_t offset1 = 0, offset2 = 0, offset3 = 0;
};
// Fills the delta tables from the change since `shown`, makes the current values the shown ones
// and rewrites the picture window (adjustScreenColours). Full-colour modes only.
void buildColourDeltas(ShownAdjustment& shown);
// Applies the delta tables to every pixel of the picture window (15-, 16- and 24-bit modes).
void adjustScreenColours();
// Only the delta tables of the change from `from` to the current values; nothing else changes.
void fillColourDeltas(const ShownAdjustment& from);
// Applies the delta tables to `count` packed pixels of the current full-colour depth, pixel by
// pixel as adjustScreenColours does on the screen.
void adjustPackedPixels(uint8_t* pixels, int32_t count);

}  // namespace display
