/*
 * Builds a one-pass colour cube and maps red, green and blue rows to its colormap indices.
 * cubeSplit picks the levels per colour for a colour count. startOnePassQuantizer turns them into
 * a colormap and three per-colour lookups whose entries already carry the index multiplier.
 * quantizeRow adds the three lookups for each pixel, optionally with serpentine Floyd–Steinberg
 * diffusion. The row direction and error rows persist between calls, so after one start the rows
 * go through quantizeRow top to bottom.
 */
#include "sources/jpeg_quantize.h"

#include <cstring>

namespace sources {

CubeSplit cubeSplit(DecodeSession& s, int k) {
    // r ends as the integer cube root of k (k=100 gives 4); below 8 colours r stays 1 and the call
    // fails naming 8.
    int r = 1;
    while ((r + 1) * (r + 1) * (r + 1) <= k) ++r;
    if (r < 2) failWith(s, "Cannot quantize to fewer than %d colors", {int64_t((r + 1) * (r + 1) * (r + 1))});

    CubeSplit c;
    auto set = [&](int red, int green, int blue) {
        c.levels[0] = red;
        c.levels[1] = green;
        c.levels[2] = blue;
    };
    if (k == 256) {
        set(8, 8, 4);
        c.total = 256;
        return c;
    }
    if (k < 12)
        set(2, 2, 2);
    else if (k < 18)
        set(2, 3, 2);
    else if (k < 24)
        set(3, 3, 2);
    else if (k < 27)
        set(3, 4, 2);
    else if (k < 36)
        set(3, 3, 3);
    else
        set(r * 266 / 256, r * 355 / 256, r * 177 / 256);
    c.total = c.levels[0] * c.levels[1] * c.levels[2];

    // Grow blue, then green, then red, while the bigger cube still fits.
    bool changed = true;
    // Example k=100 starts at 4,5,2 = 40, grows blue to 3 (60), green to 6 (72) and red to 5 (90),
    // then no step fits, leaving 90.
    while (changed) {
        changed = false;
        for (int colour : {2, 1, 0}) {
            int n = c.levels[colour];
            // Exact, because n always divides total.
            int grown = c.total / n * (n + 1);
            if (grown <= k) {
                c.levels[colour] = n + 1;
                c.total = grown;
                changed = true;
            }
        }
    }
    return c;
}

// Rounds j*255/(n-1): with n=3, level 1 gives 128. cubeSplit never yields fewer than 2 levels, so
// n-1 is never zero.
int cubeLevelValue(int j, int n) { return (j * 255 + (n - 1) / 2) / (n - 1); }

int nearestCubeLevel(int v, int n) {
    int k = 0;
    while (k < n - 1 && v > ((2 * k + 1) * 255 + (n - 1)) / (2 * (n - 1))) ++k;
    return k;
}

void startOnePassQuantizer(DecodeSession& s, OnePassQuantizer& q, int colorCount, bool dither, uint32_t width) {
    DecodeServices& sv = *s.services;
    q = OnePassQuantizer{};
    q.split = cubeSplit(s, colorCount);
    q.dither = dither;
    q.width = width;
    const int* n = q.split.levels;
    traceMessage(s, 1, "Quantizing to %d = %d*%d*%d colors", {q.split.total, n[0], n[1], n[2]});

    // Red changes slowest, blue fastest.
    int multiplier[3] = {n[1] * n[2], n[2], 1};
    q.colormap = sv.allocRows(s, 256, 3);
    for (int i = 0; i < q.split.total; ++i) {
        // Index i = levelR*n1*n2 + levelG*n2 + levelB, inverted here.
        int levelR = i / multiplier[0], levelG = i / multiplier[1] % n[1], levelB = i % n[2];
        q.colormap[0][i] = uint8_t(cubeLevelValue(levelR, n[0]));
        q.colormap[1][i] = uint8_t(cubeLevelValue(levelG, n[1]));
        q.colormap[2][i] = uint8_t(cubeLevelValue(levelB, n[2]));
    }
    for (int c = 0; c < 3; ++c) {
        q.colorIndex[c] = static_cast<uint8_t*>(sv.allocSmall(s, 256));
        // Because each entry is premultiplied, a pixel's index is the plain sum of three lookups.
        for (int v = 0; v < 256; ++v) q.colorIndex[c][v] = uint8_t(nearestCubeLevel(v, n[c]) * multiplier[c]);
        // The two spare slots take the write behind the first pixel in either direction.
        if (dither) q.errors[c] = static_cast<int32_t*>(sv.allocSmall(s, (size_t(width) + 2) * sizeof(int32_t)));
    }
}

static inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void quantizeRow(OnePassQuantizer& q, const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out) {
    const uint8_t* in[3] = {red, green, blue};
    uint32_t width = q.width;
    if (!q.dither) {
        for (uint32_t x = 0; x < width; ++x)
            out[x] = uint8_t(q.colorIndex[0][red[x]] + q.colorIndex[1][green[x]] + q.colorIndex[2][blue[x]]);
        return;
    }
    std::memset(out, 0, width);
    // Floyd–Steinberg, 7/16 ahead, 3/16, 5/16, 1/16 on the row below; every other row runs right
    // to left. errors[c][x + 1] holds the error carried to column x of the next row.
    for (int c = 0; c < 3; ++c) {
        const uint8_t* index = q.colorIndex[c];
        const uint8_t* values = q.colormap[c];
        int dir = q.oddRow ? -1 : 1;
        int64_t x = q.oddRow ? int64_t(width) - 1 : 0;
        // Each step reads err[dir] before writing err[0] behind it, so one array holds both the
        // carried-in errors and those for the next row.
        int32_t* err = q.errors[c] + (q.oddRow ? width + 1 : 0);
        int cur = 0, belowErr = 0, prevBelowErr = 0;
        for (uint32_t i = 0; i < width; ++i, x += dir, err += dir) {
            // Error from the pixel before (7/16) plus what the row above left for this pixel.
            cur = (cur + err[dir] + 8) >> 4;
            cur = clampByte(cur + in[c][x]);
            int code = index[cur];
            out[x] = uint8_t(out[x] + code);
            cur -= values[code];
            int nextErr = cur;
            int delta = cur * 2;
            cur += delta;  // 3 × error, to the pixel below and behind
            err[0] = prevBelowErr + cur;
            cur += delta;  // 5 × error, to the pixel below
            prevBelowErr = belowErr + cur;
            belowErr = nextErr;  // 1 × error, to the pixel below and ahead
            cur += delta;        // 7 × error, to the next pixel
        }
        // The last pixel's 1/16 ahead and below has no column and is dropped.
        err[0] = prevBelowErr;
    }
    q.oddRow = !q.oddRow;
}

}  // namespace sources
