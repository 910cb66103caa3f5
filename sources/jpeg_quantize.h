// The one-pass colour-cube quantizer: our split of the cube for a colour count, the level values,
// nearest-level mapping and Floyd–Steinberg error diffusion (serpentine). It works one row at a
// time on red, green and blue rows made by the palette conversion.
#pragma once

#include <cstdint>

#include "sources/decode_session.h"

namespace sources {

struct CubeSplit {
    int levels[3] = {0, 0, 0};  // red, green, blue
    int total = 0;
};

// Levels per colour for `colorCount` colours; fails with "Cannot quantize to fewer than %d
// colors" below the smallest cube.
CubeSplit cubeSplit(DecodeSession& s, int colorCount);
// Value of level j of n levels.
int cubeLevelValue(int j, int n);
// Level a sample falls to (the nearest).
int nearestCubeLevel(int v, int n);

struct OnePassQuantizer {
    CubeSplit split;
    uint8_t* colorIndex[3] = {};  // sample -> level × the colour's index multiplier
    Colormap colormap = nullptr;  // three rows of split.total entries
    bool dither = false;
    uint32_t width = 0;
    int32_t* errors[3] = {};  // width + 2 per colour, for error diffusion
    bool oddRow = false;
};

// Builds the cube and its colormap (from the picture pool) and reports "Quantizing to %d =
// %d*%d*%d colors" at level 1.
void startOnePassQuantizer(DecodeSession& s, OnePassQuantizer& q, int colorCount, bool dither, uint32_t width);
// Maps one row of red, green and blue samples to colormap indices.
void quantizeRow(OnePassQuantizer& q, const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out);

}  // namespace sources
