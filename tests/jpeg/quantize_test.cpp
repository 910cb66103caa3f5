/*
 * Unit tests for the colour-cube quantizer. They cover how a colour count is split into red, green
 * and blue levels, each level's value and the nearest level to a sample. They also cover the
 * one-pass quantizer's colormap, index layout, trace message and dithering. PoolSession gives each
 * test a session whose services draw on a picture pool and record trace messages in log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sources/jpeg_quantize.h"
#include "sources/picture_pool.h"

using namespace sources;

namespace {
struct PoolSession {
    PicturePool pool;
    DecodeServices sv;
    DecodeSession s;
    std::vector<std::string> log;
    PoolSession() {
        initDecodeServices(sv, pool);
        sv.traceLog = &log;
        s.services = &sv;
    }
};
}  // namespace

TEST(CubeSplit, TableAndGrowing) {
    struct Case {
        int k, r, g, b;
    };
    // 255 gives 6*8*5 = 240 and 100 gives 5*6*3 = 90, so the product may fall short of the count
    // but never passes it.
    const Case cases[] = {
        {8, 2, 2, 2},  {11, 2, 2, 2}, {16, 2, 4, 2},  {12, 2, 3, 2},  {18, 3, 3, 2},  {24, 3, 4, 2},
        {27, 3, 3, 3}, {35, 3, 3, 3}, {100, 5, 6, 3}, {256, 8, 8, 4}, {255, 6, 8, 5},
    };
    PoolSession p;
    for (const Case& c : cases) {
        CubeSplit s = cubeSplit(p.s, c.k);
        EXPECT_EQ(s.levels[0], c.r) << c.k;
        EXPECT_EQ(s.levels[1], c.g) << c.k;
        EXPECT_EQ(s.levels[2], c.b) << c.k;
        EXPECT_EQ(s.total, c.r * c.g * c.b);
        EXPECT_LE(s.total, c.k);
    }
}

TEST(CubeSplit, TooFewColoursFails) {
    PoolSession p;
    std::string failure;
    EXPECT_FALSE(runAtRecoveryPoint(
        p.s, [&] { cubeSplit(p.s, 7); }, &failure));
    EXPECT_EQ(failure, "Cannot quantize to fewer than 8 colors");
}

TEST(CubeLevels, ValuesAndNearest) {
    EXPECT_EQ(cubeLevelValue(0, 4), 0);
    EXPECT_EQ(cubeLevelValue(1, 4), 85);
    EXPECT_EQ(cubeLevelValue(2, 4), 170);
    EXPECT_EQ(cubeLevelValue(3, 4), 255);
    EXPECT_EQ(cubeLevelValue(1, 8), 36);     // (255 + 3) / 7
    EXPECT_EQ(nearestCubeLevel(128, 2), 0);  // the threshold is (255 + 1) / 2 = 128
    EXPECT_EQ(nearestCubeLevel(129, 2), 1);
    EXPECT_EQ(nearestCubeLevel(43, 4), 0);
    EXPECT_EQ(nearestCubeLevel(44, 4), 1);
    for (int n : {2, 3, 4, 5, 8})
        for (int v = 0; v < 256; ++v) {
            int k = nearestCubeLevel(v, n);
            int dist = std::abs(cubeLevelValue(k, n) - v);
            // Nearest, up to the rounding of the thresholds at exact midpoints.
            for (int j = 0; j < n; ++j) EXPECT_LE(dist, std::abs(cubeLevelValue(j, n) - v) + 1) << v << " of " << n;
        }
}

TEST(OnePassQuantizer, SixteenColourCubeAndMessage) {
    PoolSession p;
    p.sv.traceLevel = 1;
    OnePassQuantizer q;
    // 16 colours, no dithering, rows of 4 pixels: a cube of 2 red by 4 green by 2 blue levels.
    startOnePassQuantizer(p.s, q, 16, false, 4);
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_EQ(p.log[0], "Quantizing to 16 = 2*4*2 colors");
    // Red slowest, blue fastest.
    EXPECT_EQ(q.colormap[0][0], 0);
    EXPECT_EQ(q.colormap[2][1], 255);
    EXPECT_EQ(q.colormap[1][2], 85);
    EXPECT_EQ(q.colormap[0][8], 255);
    uint8_t r[4] = {0, 255, 100, 200}, g[4] = {0, 255, 100, 20}, b[4] = {0, 255, 100, 240}, out[4];
    quantizeRow(q, r, g, b, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 15);
    EXPECT_EQ(out[2], (0 * 4 + 1) * 2 + 0);  // 100 -> red 0, green 85, blue 0
    // 200, 20, 240 give red 1, green 0 and blue 1: (1*4+0)*2+1 = 9.
    EXPECT_EQ(out[3], (1 * 4 + 0) * 2 + 1);
}

// Dithering keeps a flat colour's average where plain nearest levels cannot, on rows run in
// both directions.
TEST(OnePassQuantizer, DitherPreservesAverage) {
    const uint32_t w = 64;
    for (bool dither : {false, true}) {
        PoolSession p;
        OnePassQuantizer q;
        startOnePassQuantizer(p.s, q, 16, dither, w);
        std::vector<uint8_t> r(w, 100), g(w, 60), b(w, 200), out(w);
        double sum[3] = {};
        // The average over all 32 rows of 64 pixels must stay within 3 of each input channel when
        // dithering.
        for (int row = 0; row < 32; ++row) {
            quantizeRow(q, r.data(), g.data(), b.data(), out.data());
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) sum[c] += q.colormap[c][out[x]];
        }
        double n = 32.0 * w;
        if (dither) {
            EXPECT_NEAR(sum[0] / n, 100, 3);
            EXPECT_NEAR(sum[1] / n, 60, 3);
            EXPECT_NEAR(sum[2] / n, 200, 3);
        } else {
            EXPECT_EQ(sum[0] / n, 0);  // 100 is nearer 0 than 255
            EXPECT_EQ(sum[1] / n, 85);
        }
    }
}
