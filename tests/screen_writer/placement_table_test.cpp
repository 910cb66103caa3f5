// A picture written row by row must show on the scan-out exactly where the view geometry puts it:
// screen pixel (x, y) inside the window shows picture pixel
//   (firstColumn + ((x - screenX0) / Z) x S, firstRow' + ((y - screenY0) / Z) x S),
// where firstRow' is firstRow rounded up to a multiple of S (rows the shrink skips are the ones
// not divisible by S), and everything outside the window keeps the cleared background. The cases
// run on a chip with 4 KB bank units (Paradise) and on VESA, in every depth each offers, so lines
// cross bank boundaries at many places.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/screen_writer/writer_fixture.h"

using namespace display;
using namespace writertest;

namespace {

struct Case {
    const char* adapter;
    int depth;
    int shrink;
    int zoomStep;
    bool larger;  // picture larger than the screen (else smaller)
    bool panned;  // centre moved off the middle
};

std::string describe(const Case& c) {
    static const char* const depths[] = {"d4", "d8", "d15", "d16", "d24"};
    std::ostringstream s;
    s << c.adapter << "_" << depths[c.depth] << "_s" << c.shrink << "_z" << c.zoomStep
      << (c.larger ? "_large" : "_small") << (c.panned ? "_panned" : "_centred");
    return s.str();
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) { return describe(info.param); }
void PrintTo(const Case& c, std::ostream* os) { *os << describe(c); }

std::vector<Case> allCases() {
    // Each depth with every shrink, every zoom step, and shrink and zoom together; sizes and pan
    // positions alternate so that both occur with every factor.
    const int pairs[][2] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4},
                            {1, 3}, {1, 2}, {1, 1}, {1, 0}, {2, 2}, {3, 1}};
    std::vector<Case> cases;
    auto add = [&](const char* adapter, int depth) {
        int i = 0;
        for (const auto& p : pairs) {
            cases.push_back({adapter, depth, p[0], p[1], i % 2 == 0, i % 3 != 1});
            // The large picture at shrink 1 is the one that pans; give it both positions.
            if (p[0] == 1 && p[1] == 4) cases.push_back({adapter, depth, 1, 4, true, false});
            ++i;
        }
    };
    for (int d : {depth4, depth8, depth15}) add("paradise", d);
    for (int d : {depth4, depth8, depth15, depth16, depth24}) add("vesa", d);
    return cases;
}

uint8_t indexAt(int32_t c, int32_t r) { return uint8_t(c * 37 + r * 101 + ((c * r) >> 4)); }
// Components in steps of 8 so that the 5-bit fields of 15/16-bit pixels still tell columns apart.
uint8_t redAt(int32_t c, int32_t r) { return uint8_t((c * 3 + r * 5) * 8); }
uint8_t greenAt(int32_t c, int32_t r) { return uint8_t((c * 7 + r * 2) * 8 + (c & 7)); }
uint8_t blueAt(int32_t c, int32_t r) { return uint8_t((c * 5 + r * 11 + 1) * 8); }
uint8_t fourBit(uint8_t index) { return uint8_t((index * 7 + 3) & 15); }

class PlacementTable : public WriterTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PlacementTable, PictureShowsWhereTheGeometrySays) {
    const Case& c = GetParam();
    boot(c.adapter, std::string(c.adapter) == "vesa" ? 4096 : 1024);
    const VideoMode mode = std::string(c.adapter) == "vesa" ? vesaMode(c.depth) : paradiseMode(c.depth);
    const int32_t PW = c.larger ? 997 : 203, PH = c.larger ? 723 : 151;
    enter(mode, PW, PH);
    ViewGeometry& g = viewGeometry;
    g.shrink = c.shrink;
    g.zoomStep = c.zoomStep;
    if (c.panned) {
        g.centreX = PW / 4;
        g.centreY = PH * 3 / 4;
    }
    computeViewGeometry();
    ASSERT_TRUE(g.drawable);

    const bool palette = c.depth == depth4 || c.depth == depth8;
    if (palette) loadTellingPalette();
    for (int i = 0; i < 256; ++i) screenWriter.fourBitTable[i] = fourBit(uint8_t(i));

    int32_t outputRow = 0;
    std::vector<uint8_t> red(PW), green(PW), blue(PW), index(PW);
    for (int32_t r = 0; r < PH; ++r) {
        for (int32_t x = 0; x < PW; ++x) {
            index[x] = indexAt(x, r);
            red[x] = redAt(x, r);
            green[x] = greenAt(x, r);
            blue[x] = blueAt(x, r);
        }
        if (palette) {
            const uint8_t* rows[1] = {index.data()};
            writeIndexRows(1, rows, outputRow);
        } else {
            const uint8_t* rr[1] = {red.data()};
            const uint8_t* gr[1] = {green.data()};
            const uint8_t* br[1] = {blue.data()};
            writeColourRows(1, ComponentRows{{rr, gr, br}}, outputRow);
        }
    }
    EXPECT_EQ(outputRow, PH);

    const pc::Screen s = machine->scanOut();
    ASSERT_EQ(s.width, mode.width);
    ASSERT_EQ(s.height, mode.height);
    const int32_t Z = 5 - c.zoomStep, S = c.shrink;
    // A planar line starts on the byte that holds screenX0.
    const int32_t x0 = c.depth == depth4 ? (g.screenX0 & ~7) : g.screenX0;
    const int32_t rowStart = (g.firstRow + S - 1) / S * S;
    auto expected = [&](int32_t x, int32_t y) -> Rgb {
        if (x < x0 || x >= x0 + g.usedWidth || y < g.screenY0) return Rgb{};
        const int32_t col = g.firstColumn + ((x - x0) / Z) * S;
        const int32_t row = rowStart + ((y - g.screenY0) / Z) * S;
        if (row >= g.endRow) return Rgb{};
        switch (c.depth) {
            case depth4: return tellingColour(fourBit(indexAt(col, row)));
            case depth8: return tellingColour(indexAt(col, row));
            case depth15:
                return {from5(redAt(col, row) >> 3), from5(greenAt(col, row) >> 3), from5(blueAt(col, row) >> 3)};
            case depth16:
                return {from5(redAt(col, row) >> 3), from6(greenAt(col, row) >> 2), from5(blueAt(col, row) >> 3)};
            default: return {redAt(col, row), greenAt(col, row), blueAt(col, row)};
        }
    };
    int wrong = 0, shown = 0;
    for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t x = 0; x < s.width; ++x) {
            Rgb want = expected(x, y);
            Rgb got = pixel(s, x, y);
            if (!(want == Rgb{})) ++shown;
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows " << got << ", expected " << want;
        }
    }
    EXPECT_EQ(wrong, 0) << "window x " << g.screenX0 << "+" << g.usedWidth << " y " << g.screenY0 << "+" << g.usedHeight
                        << " picture from (" << g.firstColumn << ", " << g.firstRow << ")";
    EXPECT_GT(shown, 0);
}

INSTANTIATE_TEST_SUITE_P(Placement, PlacementTable, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
