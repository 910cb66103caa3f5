// The screen writer's particular paths: the view geometry's worked examples, the direct path, the
// bank split inside a line, the planar accumulators, redraws in every row order, the interrupted
// redraw, buffered drawing, the 24-bit byte orders, text in every depth and the line buffer size.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/vector_paths.h"
#include "tests/screen_writer/writer_fixture.h"

using namespace display;
using namespace writertest;

namespace {

// ---- Geometry -------------------------------------------------------------------------------

struct GeometryCase {
    const char* what;
    int32_t W, H, PW, PH, shrink, zoomStep, centreX, centreY;  // centre -1: the picture middle
    int32_t screenX0, screenY0, usedWidth, usedHeight, firstColumn, firstRow, visibleColumns, visibleRows;
};

TEST(ViewGeometry, WorkedExamples) {
    const GeometryCase cases[] = {
        {"640x480 centred in 800x600", 800, 600, 640, 480, 1, 4, -1, -1, 80, 60, 640, 480, 0, 0, 640, 480},
        {"1600x1200 at shrink 2 in 640x480", 640, 480, 1600, 1200, 2, 4, -1, -1, 0, 0, 640, 480, 160, 120, 1280, 960},
        {"100x100 at zoom step 2 in 640x480", 640, 480, 100, 100, 1, 2, -1, -1, 170, 90, 300, 300, 0, 0, 100, 100},
        // Panned to the right and bottom edges: the window ends at the picture's last pixels.
        {"panned past the corner", 640, 480, 1000, 700, 1, 4, 990, 690, 0, 0, 330, 250, 670, 450, 330, 250},
        // The row start is rounded down to a multiple of Z, the column start is not.
        {"zoomed and panned", 640, 480, 1000, 700, 1, 3, 301, 201, 0, 0, 640, 480, 141, 80, 320, 240},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        screenState = {};
        screenState.screenWidth = int16_t(c.W);
        screenState.screenHeight = int16_t(c.H);
        screenState.currentDepth = depth8;
        viewGeometry = {};
        viewGeometry.pictureWidth = c.PW;
        viewGeometry.pictureHeight = c.PH;
        viewGeometry.shrink = c.shrink;
        viewGeometry.zoomStep = c.zoomStep;
        viewGeometry.centreX = c.centreX < 0 ? c.PW / 2 : c.centreX;
        viewGeometry.centreY = c.centreY < 0 ? c.PH / 2 : c.centreY;
        computeViewGeometry();
        const ViewGeometry& g = viewGeometry;
        EXPECT_EQ(g.screenX0, c.screenX0);
        EXPECT_EQ(g.screenY0, c.screenY0);
        EXPECT_EQ(g.usedWidth, c.usedWidth);
        EXPECT_EQ(g.usedHeight, c.usedHeight);
        EXPECT_EQ(g.firstColumn, c.firstColumn);
        EXPECT_EQ(g.firstRow, c.firstRow);
        EXPECT_EQ(g.visibleColumns, c.visibleColumns);
        EXPECT_EQ(g.visibleRows, c.visibleRows);
        EXPECT_EQ(g.screenXEnd, g.screenX0 + g.usedWidth);
        EXPECT_EQ(g.screenYEnd, g.screenY0 + g.usedHeight);
        EXPECT_TRUE(g.drawable);
    }
}

TEST(ViewGeometry, GainAndBiasesAreDerivedWithTheGeometry) {
    palette = {};
    palette.brightness = 5;
    palette.contrast = 8;
    palette.offset1 = 4;
    palette.offset2 = -4;
    palette.offset3 = 0;
    computeViewGeometry();
    EXPECT_EQ(palette.gain, 13);
    EXPECT_EQ(palette.bias1, 4 - 16);
    EXPECT_EQ(palette.bias2, -4 - 16);
    EXPECT_EQ(palette.bias3, -16);
}

// ---- Rows on the screen -----------------------------------------------------------------------

TEST_F(WriterTest, UnscaledRowsGoStraightToTheScreen) {
    enter({vesa, 800, 600, depth8, 0x4F02, 0x103, 800}, 640, 480);
    ASSERT_EQ(viewGeometry.screenX0, 80);
    ASSERT_EQ(viewGeometry.screenY0, 60);
    std::vector<uint8_t>& lbuffer = screenWriter.Lbuffer;
    std::fill(lbuffer.begin(), lbuffer.end(), 0xEE);
    std::vector<uint8_t> row(641);
    for (int32_t r = 0; r < 480; ++r) {
        for (int32_t x = 0; x < 640; ++x) row[x] = uint8_t(x + r);
        writeRow(r, row.data());
    }
    // The line buffer was never used, and the picture sits in the middle.
    EXPECT_TRUE(std::all_of(lbuffer.begin(), lbuffer.end(), [](uint8_t b) { return b == 0xEE; }));
    const uint32_t stride = cardDriver.lineStride;
    EXPECT_EQ(vramByte(60 * stride + 80), 0);
    EXPECT_EQ(vramByte(60 * stride + 79), 0);
    EXPECT_EQ(vramByte(539 * stride + 80 + 639), uint8_t(639 + 479));
    EXPECT_EQ(vramByte(539 * stride + 80 + 640), 0);
    EXPECT_EQ(vramByte(300 * stride + 80 + 17), uint8_t(17 + 240));
}

TEST_F(WriterTest, ShrinkTwoDrawsEveryOtherRowOfTheWindow) {
    enter(vesaMode(depth8), 1600, 1200);
    viewGeometry.shrink = 2;
    computeViewGeometry();
    std::vector<uint8_t> row(1601);
    for (int32_t r = 0; r < 1200; ++r) {
        for (int32_t x = 0; x < 1600; ++x) row[x] = uint8_t((x * 3) ^ (r >> 1));
        writeRow(r, row.data());
    }
    // Screen line y shows picture row 120 + 2y from column 160 on, every other column.
    for (uint32_t y : {0u, 1u, 240u, 479u}) {
        uint32_t pictureRow = 120 + 2 * y;
        for (uint32_t x : {0u, 1u, 639u}) {
            uint32_t column = 160 + 2 * x;
            EXPECT_EQ(vramByte(y * 640 + x), uint8_t((column * 3) ^ (pictureRow >> 1))) << x << "," << y;
        }
    }
}

TEST_F(WriterTest, PictureWithFewerRowsThanTheShrinkStillShowsItsFirstRow) {
    // A wide strip shrunk by 7: its fitted height (3 x 1) / 7 is 0, yet row 0 is selected by the
    // shrink and goes to line screenY0.
    enter(vesaMode(depth8), 700, 3);
    viewGeometry.shrink = 7;
    computeViewGeometry();
    ASSERT_EQ(viewGeometry.usedHeight, 0);
    ASSERT_EQ(viewGeometry.screenY0, 240);
    ASSERT_EQ(viewGeometry.screenX0, 270);
    std::vector<uint8_t> row(700);
    for (int32_t x = 0; x < 700; ++x) row[x] = uint8_t(x + 1);
    for (int32_t r = 0; r < 3; ++r) writeRow(r, row.data());
    EXPECT_EQ(vramByte(240 * 640 + 270), 1);
    EXPECT_EQ(vramByte(240 * 640 + 271), 8);
    EXPECT_EQ(vramByte(240 * 640 + 369), uint8_t(1 + 99 * 7));
    EXPECT_EQ(vramByte(240 * 640 + 370), 0);
    EXPECT_EQ(vramByte(241 * 640 + 270), 0);
}

TEST_F(WriterTest, ZoomStepTwoRepeatsEachPixelThreeTimesEachWay) {
    enter(vesaMode(depth8), 100, 100);
    viewGeometry.zoomStep = 2;
    computeViewGeometry();
    std::vector<uint8_t> row(101);
    for (int32_t r = 0; r < 100; ++r) {
        for (int32_t x = 0; x < 100; ++x) row[x] = uint8_t(1 + x + 2 * r);
        writeRow(r, row.data());
    }
    auto at = [&](uint32_t x, uint32_t y) { return vramByte(y * 640 + x); };
    for (uint32_t y = 90; y < 93; ++y)
        for (uint32_t x = 170; x < 173; ++x) EXPECT_EQ(at(x, y), 1) << x << "," << y;
    EXPECT_EQ(at(173, 90), 2);
    EXPECT_EQ(at(170, 93), 3);
    EXPECT_EQ(at(469, 389), uint8_t(1 + 99 + 198));
    EXPECT_EQ(at(470, 389), 0);
    EXPECT_EQ(at(469, 390), 0);
    EXPECT_EQ(at(169, 90), 0);
}

TEST_F(WriterTest, LineAcrossABankBoundaryIsSplitThere) {
    boot("paradise");
    enter(paradiseMode(depth8), 640, 480);
    std::vector<uint8_t> row(641);
    for (int32_t x = 0; x < 640; ++x) row[x] = uint8_t(x * 7 + 1);
    machine->ports().setLogging(true);
    machine->ports().clearLog();
    writeRow(102, row.data());  // starts at 102 x 640 = 65280
    // Bank 0 for the line's start, bank 1 after 256 bytes: GR 09h gets the bank in 4 KB units.
    std::vector<uint16_t> bankWrites;
    for (const pc::PortAccess& a : machine->ports().log())
        if (a.kind == pc::PortAccess::outWord && a.port == 0x3CE && (a.value & 0xFF) == 0x09)
            bankWrites.push_back(a.value);
    EXPECT_EQ(bankWrites, (std::vector<uint16_t>{0x0009, 0x1009}));
    for (uint32_t x : {0u, 255u, 256u, 639u}) EXPECT_EQ(vramByte(65280 + x), uint8_t(x * 7 + 1)) << x;
    EXPECT_EQ(vramByte(65280 + 640), 0);
}

TEST_F(WriterTest, PlanarLineOf36PixelsStoresTwoWordsAndAPartialOne) {
    boot("vesa", 4096);
    enter(vesaMode(depth4), 36, 10);
    ASSERT_EQ(viewGeometry.screenX0, 382);  // line starts at byte 47 of each plane (pixel 376)
    std::vector<uint8_t> row(37);
    for (int32_t x = 0; x < 36; ++x) row[x] = uint8_t((x * 5 + 3) & 15);
    writeRow(0, row.data());
    const uint32_t stride = cardDriver.lineStride;
    const uint32_t y = uint32_t(viewGeometry.screenY0);
    for (int k = 0; k < 4; ++k) {
        uint16_t words[3] = {0, 0, 0};
        for (int x = 0; x < 36; ++x)
            if ((row[x] >> k) & 1) words[x / 16] = uint16_t(words[x / 16] | (0x8000 >> (x % 16)));
        const uint8_t* plane = screenWriter.Lbuffer.data() + k * stride;
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(plane[2 * w], words[w] >> 8) << "plane " << k << " word " << w;
            EXPECT_EQ(plane[2 * w + 1], words[w] & 0xFF) << "plane " << k << " word " << w;
        }
        EXPECT_EQ(((plane[4] << 8) | plane[5]) & 0x0FFF, 0) << "plane " << k;
        // Five bytes per plane reach video memory, from byte 47 of the line.
        for (int b = 0; b < 5; ++b) EXPECT_EQ(planeByte(k, y * stride + 47 + b), plane[b]) << k << "," << b;
        EXPECT_EQ(planeByte(k, y * stride + 52), 0);
    }
    // The map mask is left open for every plane.
    EXPECT_EQ(machine->vga().seqReg(0x02) & 0x0F, 0x0F);
}

// ---- Keeping and redrawing ----------------------------------------------------------------

// A store that counts its accesses.
class CountingStore : public MemoryRowStore {
public:
    using MemoryRowStore::MemoryRowStore;
    uint8_t* accessRow(uint32_t row, bool writable) override {
        ++(writable ? writes : reads);
        return MemoryRowStore::accessRow(row, writable);
    }
    int reads = 0, writes = 0;
};

class RedrawTest : public WriterTest {
protected:
    // A picture of PW x PH in the 640x480 8-bit mode whose row r holds r + 1 in every pixel,
    // delivered in the given order and kept.
    void deliver(int32_t PW, int32_t PH, RowPlacement& placement, std::vector<uint16_t>& map) {
        enter(vesaMode(depth8), PW, PH);
        store = std::make_unique<CountingStore>(uint32_t(PH), uint32_t(PW));
        screenWriter.keepRows = true;
        screenWriter.keptRows = store.get();
        std::vector<int32_t> order;
        if (placement.rowOrder == rowsMapped) {
            // Interlaced: every 8th row from 0, from 4, every 4th from 2, every 2nd from 1.
            for (int32_t start : {0, 4, 2, 1})
                for (int32_t r = start; r < PH; r += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
                    order.push_back(r);
            map.assign(order.begin(), order.end());
            placement.rowMap = map.data();
        } else {
            for (int32_t i = 0; i < PH; ++i) order.push_back(placement.rowOrder == rowsBottomUp ? PH - 1 - i : i);
        }
        std::vector<uint8_t> row(size_t(PW) + 1);
        for (int32_t r : order) {
            std::fill(row.begin(), row.end(), uint8_t(r + 1));
            const uint8_t* rows[1] = {row.data()};
            int32_t outputRow = r;  // the source names each row's place
            writeIndexRows(1, rows, outputRow);
        }
        EXPECT_EQ(screenWriter.keptRowCounter, PH);
        screenWriter.pictureComplete = 1;
        clearScreen();
        store->reads = 0;
    }
    uint8_t shown(int32_t pictureRow) {
        return vramByte(uint32_t(viewGeometry.screenY0 + pictureRow - viewGeometry.firstRow) * cardDriver.lineStride +
                        uint32_t(viewGeometry.screenX0));
    }
    std::unique_ptr<CountingStore> store;
};

TEST_F(RedrawTest, BottomUpPictureRedrawsRowAFromKeptRowHeightMinusAMinusOne) {
    RowPlacement placement{rowsBottomUp, nullptr, false};
    std::vector<uint16_t> map;
    deliver(50, 40, placement, map);
    EXPECT_EQ(store->accessRow(0, false)[0], 40);  // the first delivered row was the bottom one
    ASSERT_TRUE(redrawPicture(placement));
    for (int32_t a : {0, 1, 20, 39}) EXPECT_EQ(shown(a), a + 1) << a;
}

TEST_F(RedrawTest, InterlacedGifRedrawVisitsEveryKeptRow) {
    RowPlacement placement{rowsMapped, nullptr, true};
    std::vector<uint16_t> map;
    deliver(64, 1000, placement, map);  // only 480 of the 1000 rows are visible
    ASSERT_EQ(viewGeometry.visibleRows, 480);
    ASSERT_TRUE(redrawPicture(placement));
    EXPECT_EQ(store->reads, viewGeometry.visibleRows);  // rows outside the window are not fetched
    for (int32_t a :
         {viewGeometry.firstRow, viewGeometry.firstRow + 1, viewGeometry.firstRow + 5, viewGeometry.endRow - 1})
        EXPECT_EQ(shown(a), uint8_t(a + 1)) << a;
    EXPECT_EQ(mapRow(1, placement), 8);
    EXPECT_EQ(mapRow(5000, placement), 0);
}

TEST_F(RedrawTest, AWaitingKeyStopsAnInterruptibleRedrawAfterTheCurrentRow) {
    RowPlacement placement{rowsTopDown, nullptr, false};
    std::vector<uint16_t> map;
    deliver(50, 40, placement, map);
    pressKey(0x4800);
    screenWriter.redrawInterruptible = 1;
    EXPECT_FALSE(redrawPicture(placement));
    EXPECT_EQ(shown(0), 1);
    EXPECT_EQ(shown(1), 0);
    EXPECT_TRUE(machine->bda().keyWaiting());  // the key is left for the key loop

    screenWriter.redrawInterruptible = 0;  // a redraw after a limit runs to its end
    EXPECT_TRUE(redrawPicture(placement));
    EXPECT_EQ(shown(39), 40);
}

TEST_F(RedrawTest, AWaitingKeyStopsTheRedrawAlsoAfterARowTheShrinkSkips) {
    RowPlacement placement{rowsTopDown, nullptr, false};
    std::vector<uint16_t> map;
    deliver(50, 1000, placement, map);
    viewGeometry.shrink = 2;
    viewGeometry.centreY = 481;
    computeViewGeometry();
    ASSERT_EQ(viewGeometry.firstRow, 1);  // the first row visited is one the shrink skips
    pressKey(0x4800);
    screenWriter.redrawInterruptible = 1;
    EXPECT_FALSE(redrawPicture(placement));
    // Row 2 would be the first on the screen; the key stopped the redraw before it.
    EXPECT_EQ(vramByte(uint32_t(viewGeometry.screenY0) * cardDriver.lineStride + uint32_t(viewGeometry.screenX0)), 0);
}

TEST_F(RedrawTest, BufferedDrawingShowsNothingUntilThePictureIsComplete) {
    RowPlacement placement{rowsTopDown, nullptr, false};
    enter(vesaMode(depth8), 50, 40);
    MemoryRowStore kept(40, 50);
    screenWriter.keepRows = true;
    screenWriter.keptRows = &kept;
    screenWriter.useBuffer = true;
    std::vector<uint8_t> row(51, 9);
    int32_t outputRow = 0;
    for (int i = 0; i < 40; ++i) {
        const uint8_t* rows[1] = {row.data()};
        writeIndexRows(1, rows, outputRow);
    }
    EXPECT_EQ(shown(0), 0);
    screenWriter.pictureComplete = 1;
    redrawPicture(placement);
    EXPECT_EQ(shown(0), 9);
    EXPECT_EQ(shown(39), 9);
}

// ---- Full-colour rows -------------------------------------------------------------------

TEST_F(WriterTest, TwentyFourBitByteOrderFollowsRedFirst) {
    const struct {
        bool redFirst;
        uint8_t bytes[3];
    } cases[] = {{false, {0x30, 0x20, 0x10}}, {true, {0x10, 0x20, 0x30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redFirst ? "bgR" : "Rgb");
        boot("vesa", 4096);
        enter(vesaMode(depth24), 640, 2);
        screenWriter.redFirst = c.redFirst;
        std::vector<uint8_t> red(641, 0x10), green(641, 0x20), blue(641, 0x30);
        const uint8_t* rr[2] = {red.data(), red.data()};
        const uint8_t* gr[2] = {green.data(), green.data()};
        const uint8_t* br[2] = {blue.data(), blue.data()};
        int32_t outputRow = 0;
        writeColourRows(2, ComponentRows{{rr, gr, br}}, outputRow);
        EXPECT_EQ(outputRow, 2);
        const uint32_t line = uint32_t(viewGeometry.screenY0) * cardDriver.lineStride;
        for (uint32_t lineOffset : {line, line + cardDriver.lineStride})  // both rows reached the screen
            for (int i = 0; i < 3; ++i) EXPECT_EQ(vramByte(lineOffset + 600 * 3 + i), c.bytes[i]);
        // The scan-out shows red low-byte pixels with red and blue exchanged.
        Rgb shownColour = pixel(machine->scanOut(), 10, viewGeometry.screenY0);
        EXPECT_EQ(shownColour, c.redFirst ? (Rgb{0x30, 0x20, 0x10}) : (Rgb{0x10, 0x20, 0x30}));
    }
}

TEST_F(WriterTest, SavedAdjustmentIsAppliedToColourRowsOnlyWhenItFits) {
    enter(vesaMode(depth24), 2, 1);
    palette.offset1 = 10;  // acts on the low byte: blue
    deriveAdjustment();
    screenWriter.adjustRows = true;
    uint8_t red[3] = {1, 2}, green[3] = {3, 4}, blue[3] = {100, 250};
    uint8_t out[6];
    packColourRow(red, green, blue, 2, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), (std::vector<uint8_t>{110, 3, 1}));
    EXPECT_EQ(std::vector<uint8_t>(out + 3, out + 6), (std::vector<uint8_t>{250, 4, 2}));  // 260: unadjusted
}

// ---- Pixels and text --------------------------------------------------------------------

class TextTest : public WriterTest, public ::testing::WithParamInterface<int> {};

TEST_P(TextTest, TextIsOpaqueInTheBiosFont) {
    const int depth = GetParam();
    enter(vesaMode(depth), 64, 64);
    if (depth == depth4 || depth == depth8) {
        // Entry 5 is the brightest, 9 the darkest.
        palette.paletteCount = 12;
        for (int i = 0; i < 12; ++i)
            for (int c = 0; c < 3; ++c) palette.paletteBuffer[i][c] = uint8_t(100 + i);
        palette.paletteBuffer[5][0] = 250;
        palette.paletteBuffer[9][1] = 0;
        palette.paletteBuffer[9][0] = 0;
        programPalette();
        ASSERT_EQ(palette.brightestIndex, 5);
        ASSERT_EQ(palette.darkestIndex, 9);
    }
    if (depth == depth4) {
        // A planar row first: text after it must still reach every plane.
        std::vector<uint8_t> row(65, 3);
        writeRow(viewGeometry.firstRow, row.data());
    }
    const int32_t x0 = 24, y0 = 100;
    drawText(x0, y0, "Ag");
    pc::Regs r;
    r.ax = 0x1130;
    r.bx = 0x0600;
    pc::int10(r);
    ASSERT_NE(r.esPtr, nullptr);
    const pc::Screen s = machine->scanOut();
    const Rgb fore = depth <= depth8 ? dacColour(s, 5) : Rgb{255, 255, 255};
    const Rgb back = depth <= depth8 ? dacColour(s, 9) : Rgb{0, 0, 0};
    int set = 0;
    for (int ch = 0; ch < 2; ++ch) {
        const uint8_t* glyph = r.esPtr + uint8_t("Ag"[ch]) * 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = glyph[y] & (0x80 >> x);
                set += on;
                ASSERT_EQ(pixel(s, x0 + 8 * ch + x, y0 + y), on ? fore : back) << ch << ": " << x << "," << y;
            }
    }
    EXPECT_GT(set, 20);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, TextTest, ::testing::Values(depth4, depth8, depth15, depth16, depth24));

TEST_F(WriterTest, TextOffTheScreenIsClippedNotWrapped) {
    enter(vesaMode(depth8), 64, 64);
    palette.paletteCount = 2;
    palette.paletteBuffer[1][0] = 255;
    programPalette();
    const pc::Screen before = machine->scanOut();
    drawText(-12, 470, "abc");  // starts left of the screen, ends below it
    const pc::Screen after = machine->scanOut();
    for (int y = 0; y < 470; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(after, x, y), pixel(before, x, y)) << x << "," << y;
    int changed = 0;
    for (int y = 470; y < 480; ++y)
        for (int x = 0; x < 12; ++x) changed += pixel(after, x, y) != pixel(before, x, y);
    EXPECT_GT(changed, 0);
}

TEST_F(WriterTest, TwentyFourBitPixelAtTheEndOfABankIsSkipped) {
    enter(vesaMode(depth24), 10, 10);
    const uint32_t stride = cardDriver.lineStride;
    // The first pixel of the screen whose offset in its bank is FFFDh or more, and the one before.
    int32_t skipX = -1, skipY = -1;
    for (int32_t y = 0; y < 480 && skipX < 0; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if (((y * stride + x * 3) & 0xFFFF) >= 0xFFFD) {
                skipX = x;
                skipY = y;
                break;
            }
    ASSERT_GE(skipX, 1);
    putPixel24(skipX, skipY, 0x2211, 0x33);
    putPixel24(skipX - 1, skipY, 0x2211, 0x33);
    const uint32_t o = skipY * stride + skipX * 3;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(vramByte(o + i), 0) << i;
    EXPECT_EQ(vramByte(o - 3), 0x11);
    EXPECT_EQ(vramByte(o - 1), 0x33);
}

// ---- Robustness -------------------------------------------------------------------------

TEST_F(WriterTest, PanPositionOutsideThePictureDrawsNothingAndReadsNothingOutside) {
    enter(vesaMode(depth8), 700, 500);
    viewGeometry.centreX = 30000;
    viewGeometry.centreY = -30000;
    viewGeometry.zoomStep = 9;  // out of range: clamped
    computeViewGeometry();
    std::vector<uint8_t> row(700, 7);  // exactly one row: a read past it would be caught
    for (int32_t r = 0; r < 500; ++r) writeRow(r, row.data());
    const pc::Screen s = machine->scanOut();
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) ASSERT_EQ(pixel(s, x, y), Rgb{}) << x << "," << y;
}

// The scaled-line tests run on every vector path the processor has: the vector loops must give
// the plain loops' bytes and read and write nothing more.
class WriterPathTest : public WriterTest, public ::testing::WithParamInterface<pc::VectorPath> {
protected:
    testpaths::UseVectorPath path{GetParam()};
};
GLIMT_ON_EVERY_VECTOR_PATH(WriterPathTest);

TEST_P(WriterPathTest, TwentyFourBitLinesEndOnTheRowsLastByte) {
    // Rows of exactly pictureRowBytes (kept rows have no spare byte): scaled lines must read
    // nothing past them and still end with the last pixel.
    const int zoomSteps[] = {4, 3, 2, 4};
    const int shrinks[] = {2, 1, 1, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        boot("vesa", 4096);
        enter(vesaMode(depth24), 7, 6);
        viewGeometry.zoomStep = zoomSteps[i];
        viewGeometry.shrink = shrinks[i];
        computeViewGeometry();
        std::unique_ptr<uint8_t[]> row(new uint8_t[21]);
        for (int b = 0; b < 21; ++b) row[b] = uint8_t(b + 1);
        const ViewGeometry& g = viewGeometry;
        ASSERT_EQ(g.firstRow, 0);
        writeRow(0, row.get());
        const uint32_t end = uint32_t(g.screenY0) * cardDriver.lineStride + uint32_t(g.screenXEnd) * 3;
        const int32_t lastColumn = g.firstColumn + ((g.usedWidth - 1) / (5 - g.zoomStep)) * g.shrink;
        for (uint32_t b = 0; b < 3; ++b) EXPECT_EQ(vramByte(end - 3 + b), row[lastColumn * 3 + b]);
        EXPECT_EQ(vramByte(end), 0);
    }
}

TEST_P(WriterPathTest, HalvedAndDoubledLinesOfEveryWidthStayInsideTheRow) {
    // Shrink 2 and zoom x2 go through blocks of several pixels at once and finish the line one
    // pixel at a time; widths around the block sizes put the last block and the tail at every
    // position. Each row is its own allocation of exactly pictureRowBytes, so a read past it is
    // caught.
    const struct { int shrink, zoomStep; } scales[] = {{2, 4}, {1, 3}};
    for (int depth : {depth8, depth16, depth24}) {
        const int32_t bpp = bytesPerPixel(depth);
        for (const auto& scale : scales) {
            const int32_t S = scale.shrink, Z = 5 - scale.zoomStep;
            for (int32_t width : {2, 3, 9, 15, 16, 17, 31, 32, 33, 34, 35, 47, 48, 49, 63, 64, 65, 66, 67, 201}) {
                SCOPED_TRACE(::testing::Message()
                             << "depth " << depth << " S " << S << " Z " << Z << " width " << width);
                boot("vesa", 4096);
                enter(vesaMode(depth), width, 4);
                viewGeometry.shrink = S;
                viewGeometry.zoomStep = scale.zoomStep;
                computeViewGeometry();
                const ViewGeometry& g = viewGeometry;
                ASSERT_EQ(g.firstRow, 0);
                ASSERT_EQ(g.firstColumn, 0);
                const size_t rowBytes = size_t(width) * bpp;
                std::unique_ptr<uint8_t[]> row(new uint8_t[rowBytes]);
                for (size_t b = 0; b < rowBytes; ++b) row[b] = uint8_t(b * 7 + 3 + (b >> 8));
                writeRow(0, row.get());
                const uint32_t start = uint32_t(g.screenY0) * cardDriver.lineStride + uint32_t(g.screenX0) * bpp;
                // At shrink 2 an odd last column has no partner and is not shown.
                const int32_t shown = width / S * Z;
                ASSERT_EQ(g.screenXEnd - g.screenX0, shown);
                for (int32_t x = 0; x < shown; ++x)
                    for (int32_t b = 0; b < bpp; ++b)
                        ASSERT_EQ(vramByte(start + uint32_t(x * bpp + b)), row[size_t((x / Z) * S * bpp + b)])
                            << "pixel " << x;
                EXPECT_EQ(vramByte(start + uint32_t(shown * bpp)), 0) << "past the line";
            }
        }
    }
}

TEST(LineBuffer, HoldsTheWidestLineOfTheModeList) {
    const struct {
        const char* what;
        std::vector<VideoMode> slots;
        size_t bytes;
    } cases[] = {
        {"empty list", {}, 2400},
        {"1280x1024 16-bit",
         {{vesa, 1280, 1024, depth16, 0x4F02, 0x11A, 2560}, {vesa, 640, 480, depth8, 0x4F02, 0x101, 640}},
         2560},
        {"custom 2000-wide 24-bit", {{tseng4000, 2000, 100, depth24, 0x2E, 0, 6000}}, 6000},
        {"custom wide planar", {{paradise, 8000, 100, depth4, 0x58, 0, 1000}}, 3 * 1000 + 1000},
        {"damaged slot", {{vesa, -5, 100, depth24, 0, 0, -1}}, 2400},
    };
    for (const auto& c : cases) {
        ModeList list{};
        for (size_t i = 0; i < c.slots.size(); ++i) list[i] = c.slots[i];
        EXPECT_EQ(lineBufferBytesFor(list), c.bytes) << c.what;
    }
}

}  // namespace

// ---- Scaled lines against a per-pixel reference ------------------------------------------

// Every depth, every shrink and zoom, odd picture and screen widths, and windows panned to odd
// first columns: the line on the screen must be, pixel for pixel, what the plain rule gives
// (screen column j shows picture column firstColumn + (j / Z) x S), repeated on Z lines, with
// nothing written before or after the window. Rows are allocations of exactly pictureRowBytes.
TEST_P(WriterPathTest, ScaledLinesMatchThePlainRuleInEveryDepth) {
    auto sourceByte = [](int32_t column, int32_t b) { return uint8_t(column * 13 + b * 101 + (column >> 8) * 7 + 1); };
    for (int depth : {depth4, depth8, depth15, depth16, depth24}) {
        for (int16_t screenWidth : {int16_t(0), int16_t(-3)}) {  // the mode's width, then 3 less
            boot("vesa", 4096);
            VideoMode mode = vesaMode(depth);
            mode.width = int16_t(mode.width + screenWidth);
            const int32_t PH = 35;  // fits at every factor, so row 0 is the window's first row
            enter(mode, 1, PH);
            for (int i = 0; i < 256; ++i) screenWriter.fourBitTable[i] = uint8_t((i * 7 + 3) & 15);
            const int32_t bpp = std::max(bytesPerPixel(depth), 1);
            const uint32_t stride = cardDriver.lineStride;
            std::vector<uint8_t>& vram = machine->vga().vram();
            const uint32_t planeBytes = machine->vga().planeBytes();
            int drawn = 0;
            for (int32_t S = 1; S <= 7; ++S) {
                for (int32_t Z = 1; Z <= 5; ++Z) {
                    for (int32_t PW : {1, 3, 17, 34, 67, 131, 639, 1283, 4999}) {
                        for (int pan = 0; pan < 3; ++pan) {
                            ViewGeometry& g = viewGeometry;
                            g.pictureWidth = PW;
                            g.pictureHeight = PH;
                            g.shrink = S;
                            g.zoomStep = 5 - Z;
                            g.centreX = pan == 0 ? PW / 2 : pan == 1 ? PW / 3 + 1 : PW - PW / 7;
                            g.centreY = PH / 2;
                            computeViewGeometry();
                            if (!g.drawable) continue;
                            SCOPED_TRACE(::testing::Message() << "depth " << depth << " W " << mode.width << " S " << S
                                                              << " Z " << Z << " PW " << PW << " first column "
                                                              << g.firstColumn << " screenX0 " << g.screenX0);
                            ASSERT_EQ(g.firstRow, 0);
                            std::unique_ptr<uint8_t[]> row(new uint8_t[size_t(PW) * bpp]);
                            for (int32_t c = 0; c < PW; ++c)
                                for (int32_t b = 0; b < bpp; ++b) row[size_t(c) * bpp + b] = sourceByte(c, b);
                            writeRow(0, row.get());
                            ++drawn;
                            const int32_t lines = std::min(Z, g.screenHeight - g.screenY0);
                            for (int32_t line = 0; line < lines; ++line) {
                                const uint32_t base = uint32_t(g.screenY0 + line) * stride;
                                if (depth == depth4) {
                                    const uint32_t first = base + uint32_t(g.screenX0) / 8;
                                    const int32_t n = (g.usedWidth + 7) / 8;
                                    for (int k = 0; k < 4; ++k) {
                                        for (int32_t byte = 0; byte < n; ++byte) {
                                            uint8_t want = 0;
                                            for (int32_t bit = 0; bit < 8; ++bit) {
                                                const int32_t j = byte * 8 + bit;
                                                if (j >= g.usedWidth) break;
                                                const uint8_t colour =
                                                    screenWriter
                                                        .fourBitTable[sourceByte(g.firstColumn + (j / Z) * S, 0)];
                                                if ((colour >> k) & 1) want = uint8_t(want | (0x80 >> bit));
                                            }
                                            ASSERT_EQ(planeByte(k, first + byte), want)
                                                << "plane " << k << " byte " << byte << " line " << line;
                                        }
                                        if (first + n < base + stride) {
                                            ASSERT_EQ(planeByte(k, first + n), 0) << "past the line";
                                        }
                                        std::fill_n(vram.begin() + size_t(k) * planeBytes + base, stride, 0);
                                    }
                                    continue;
                                }
                                const uint32_t first = base + uint32_t(g.screenX0 * bpp);
                                for (int32_t j = 0; j < g.usedWidth; ++j)
                                    for (int32_t b = 0; b < bpp; ++b)
                                        ASSERT_EQ(vramByte(first + uint32_t(j * bpp + b)),
                                                  sourceByte(g.firstColumn + (j / Z) * S, b))
                                            << "column " << j << " byte " << b << " line " << line;
                                if (g.screenX0 > 0) {
                                    ASSERT_EQ(vramByte(first - 1), 0) << "before the line";
                                }
                                if (g.screenXEnd * bpp < int32_t(stride)) {
                                    ASSERT_EQ(vramByte(first + uint32_t(g.usedWidth * bpp)), 0) << "past the line";
                                }
                                std::fill_n(vram.begin() + base, stride, 0);
                            }
                            // Line Z (the next shown row's) is left alone.
                            if (g.screenY0 + Z < g.screenHeight) {
                                const uint32_t next = uint32_t(g.screenY0 + Z) * stride +
                                                      uint32_t(g.screenX0 * bpp) / (depth == depth4 ? 8 : 1);
                                ASSERT_EQ(depth == depth4 ? planeByte(0, next) : vramByte(next), 0) << "line Z";
                            }
                        }
                    }
                }
            }
            EXPECT_GT(drawn, 7 * 5 * 9 * 2) << "depth " << depth;
        }
    }
}
