// Palette output and the colour adjustment: DAC loading with the adjustment, the brightest and
// darkest entries, the 4-bit attribute palette, and the rewrite of full-colour pixels through the
// delta tables, which a redraw from the kept rows undoes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tests/screen_writer/writer_fixture.h"

using namespace display;
using namespace writertest;

namespace {

class PaletteTest : public WriterTest {
protected:
    // Points at entry i of the machine's DAC, three 6-bit components in order.
    const uint8_t* dacEntry(int i) { return machine->vga().dac()[i]; }
};

TEST_F(PaletteTest, UnadjustedEntriesAreTheComponentsShiftedRightByTwo) {
    enter(vesaMode(depth8), 10, 10);
    palette.paletteCount = 3;
    const uint8_t colours[3][3] = {{255, 128, 3}, {0, 64, 200}, {17, 34, 51}};
    std::memcpy(palette.paletteBuffer, colours, sizeof colours);
    // Entries past the count hold stale data; they are loaded black.
    palette.paletteBuffer[3][0] = 99;
    // Entry 200 is preset to white so that finding it black afterwards proves every register is
    // loaded, not just the counted ones.
    pc::outb(0x3C8, 200);
    for (int i = 0; i < 3; ++i) pc::outb(0x3C9, 63);
    programPalette();
    // For example 255 gives 63, 128 gives 32 and 3 gives 0.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(dacEntry(i)[c], colours[i][c] >> 2) << i << "," << c;
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(dacEntry(3)[c], 0);
        EXPECT_EQ(dacEntry(200)[c], 0);  // all 256 registers are loaded
    }
}

// Brightness acts as a gain of v * b / 64 and contrast as (v - 128) * c / 64 around 128; when any
// component leaves 0..255 the result is marked invalid and the input comes back unchanged.
TEST(ColourAdjustment, ResultIsUsedOnlyWhenEveryComponentFits) {
    const struct {
        const char* what;
        int16_t brightness, contrast, offset1, offset2, offset3;
        int32_t in[3];
        int32_t out[3];
        bool valid;
    } cases[] = {
        {"nothing set", 0, 0, 0, 0, 0, {200, 0, 255}, {200, 0, 255}, true},
        {"gain 32 on 200 gives 300", 32, 0, 0, 0, 0, {200, 10, 10}, {200, 10, 10}, false},
        {"gain 32 within range", 32, 0, 0, 0, 0, {100, 10, 0}, {150, 15, 0}, true},
        {"contrast 8 keeps 128 as the pivot", 0, 8, 0, 0, 0, {128, 128, 128}, {128, 128, 128}, true},
        {"contrast 8 sends 0 to -16", 0, 8, 0, 0, 0, {0, 128, 128}, {0, 128, 128}, false},
        {"contrast 8 sends 255 to 270", 0, 8, 0, 0, 0, {128, 255, 128}, {128, 255, 128}, false},
        {"offsets act per component", 0, 0, 10, -10, 5, {0, 10, 250}, {10, 0, 255}, true},
        {"negative gain shifts arithmetically", -64, 0, 0, 0, 0, {1, 100, 255}, {0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case so fields set by an earlier case do not carry over.
        palette = {};
        palette.brightness = c.brightness;
        palette.contrast = c.contrast;
        palette.offset1 = c.offset1;
        palette.offset2 = c.offset2;
        palette.offset3 = c.offset3;
        // Must run after the fields are set and before adjustColour, which uses what it derives.
        deriveAdjustment();
        AdjustedColour a = adjustColour(c.in[0], c.in[1], c.in[2]);
        EXPECT_EQ(a.valid, c.valid);
        EXPECT_EQ(a.c1, c.out[0]);
        EXPECT_EQ(a.c2, c.out[1]);
        EXPECT_EQ(a.c3, c.out[2]);
    }
}

TEST_F(PaletteTest, AdjustedEntriesReachTheDacAndDecideTheTextColours) {
    enter(vesaMode(depth8), 10, 10);
    palette.paletteCount = 5;
    // Entries 3 and 4 repeat 1 and 2, so the brightest and darkest values each occur twice.
    const uint8_t colours[5][3] = {{100, 100, 100}, {200, 200, 200}, {40, 40, 40}, {200, 200, 200}, {40, 40, 40}};
    std::memcpy(palette.paletteBuffer, colours, sizeof colours);
    // 200 gains (72 * 8) >> 6 = 9 and 40 loses 11, since -704 >> 6 is -11.
    palette.contrast = 8;  // 200 -> 209, 40 -> 29, 100 -> 96
    computeViewGeometry();
    programPalette();
    EXPECT_EQ(dacEntry(1)[0], 209 >> 2);
    EXPECT_EQ(dacEntry(2)[0], 29 >> 2);
    EXPECT_EQ(dacEntry(0)[0], (100 + ((100 * 8) >> 6) - 16) >> 2);
    // Ties keep the first entry that reached the maximum and the minimum.
    EXPECT_EQ(palette.brightestIndex, 1);
    EXPECT_EQ(palette.darkestIndex, 2);
}

TEST_F(PaletteTest, FourBitModesGetTheIdentityAttributePalette) {
    enter(vesaMode(depth4), 10, 10);
    for (uint8_t i = 0; i < 16; ++i) {  // a scrambled attribute palette left by someone else
        pc::Regs r;
        r.ax = 0x1000;
        // BL is the register and BH its value, so register i holds 15 - i before the palette is
        // programmed.
        r.bx = uint16_t(i | (uint8_t(15 - i) << 8));
        pc::int10(r);
    }
    palette.paletteCount = 16;
    for (int i = 0; i < 16; ++i) palette.paletteBuffer[i][0] = uint8_t(i * 16);
    programPalette();
    // programPalette replaces the scrambled values with the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(machine->vga().attributePalette()[i], i) << i;
    // So colour number 9 shows DAC entry 9.
    putPixel4(3, 3, 9);
    // Entry 9 has red 144, which loads as 36 and reads back expanded to eight bits.
    EXPECT_EQ(pixel(machine->scanOut(), 3, 3), (Rgb{from6(uint8_t(9 * 16 >> 2)), 0, 0}));
}

TEST_F(PaletteTest, RefreshModeEntersTheSlotAgainAndReloadsThePalette) {
    enter(vesaMode(depth8), 10, 10);
    palette.paletteCount = 1;
    // 252 >> 2 is 63, so the reload can be seen in the green component of entry 0.
    palette.paletteBuffer[0][1] = 252;
    // A nonzero byte in the window shows whether the refresh clears the screen.
    pc::pokeb(0xA000, 5, 0x44);
    refreshMode(modes, 0, false);
    EXPECT_EQ(pc::peekb(0xA000, 5), 0);  // the same packed slot: the screen is cleared
    EXPECT_EQ(dacEntry(0)[1], 63);
    // The 640-pixel screen centres the 10-pixel picture at (640 - 10) / 2 = 315.
    EXPECT_EQ(viewGeometry.screenX0, (640 - 10) / 2);
}

// ---- Full-colour modes ------------------------------------------------------------------

class ColourKeyTest : public WriterTest {
protected:
    // One row of pixels given as (low, middle, high) 8-bit components, packed by the writer.
    void show(int depth, const std::vector<std::array<uint8_t, 3>>& pixels) {
        // The picture is one row high and as wide as the pixel list.
        enter(vesaMode(depth), int32_t(pixels.size()), 1);
        std::vector<uint8_t> red, green, blue;
        for (const auto& p : pixels) {
            blue.push_back(p[0]);  // redFirst off: blue is the low component
            green.push_back(p[1]);
            red.push_back(p[2]);
        }
        // The kept rows hold the unadjusted pixels, one row of the packed width, and are what a
        // redraw copies from.
        kept = std::make_unique<MemoryRowStore>(1, uint32_t(pixels.size()) * uint32_t(viewGeometry.bytesPerPixel));
        screenWriter.keepRows = true;
        screenWriter.keptRows = kept.get();
        const uint8_t* rr[1] = {red.data()};
        const uint8_t* gr[1] = {green.data()};
        const uint8_t* br[1] = {blue.data()};
        int32_t outputRow = 0;
        // outputRow is passed by reference; the writer moves it past the rows it has written.
        writeColourRows(1, ComponentRows{{rr, gr, br}}, outputRow);
        screenWriter.pictureComplete = 1;
    }
    // Pixel bytes are assembled with the highest-addressed byte at the top, so three bytes b0, b1,
    // b2 give b2 << 16 | b1 << 8 | b0.
    uint32_t screenPixel(int i) {
        uint32_t o = uint32_t(viewGeometry.screenY0) * cardDriver.lineStride +
                     uint32_t(viewGeometry.screenX0 + i) * uint32_t(viewGeometry.bytesPerPixel);
        uint32_t v = 0;
        for (int b = viewGeometry.bytesPerPixel - 1; b >= 0; --b) v = (v << 8) | vramByte(o + b);
        return v;
    }
    std::unique_ptr<MemoryRowStore> kept;
};

TEST_F(ColourKeyTest, FifteenBitOffsetOfFourRoundsAwayAndEightMovesOneStep) {
    show(depth15, {{248, 0, 0}, {0, 0, 0}, {8, 16, 24}});
    // 248 >> 3 is 31 in the low five bits.
    EXPECT_EQ(screenPixel(0), 31u);
    ShownAdjustment shown;
    palette.offset1 = 4;
    computeViewGeometry();
    // shown records the adjustment already applied to the screen; a later call applies only the
    // difference.
    buildColourDeltas(shown);
    EXPECT_EQ(int8_t(palette.paletteBuffer[0][0]), 7);  // 4 + 3
    EXPECT_EQ(int8_t(palette.paletteBuffer[255][1]), 3);
    EXPECT_EQ(shown.offset1, 4);
    EXPECT_EQ(screenPixel(0), 31u);  // 248 + 7 = 255 packs to 31
    EXPECT_EQ(screenPixel(1), 0u);   // 0 + 7 packs to 0
    // With 4 applied already, the new delta is 8 plus the rounding 3, which is 11.
    palette.offset1 = 12;            // another 8 since the pixels were last adjusted
    computeViewGeometry();
    buildColourDeltas(shown);
    EXPECT_EQ(screenPixel(0), 31u);  // 248 + 11 is out of range: the pixel stays
    EXPECT_EQ(screenPixel(1), 1u);
    // Pixel 2 is (8, 16, 24): 8 + 11 = 19 packs to 2, and the middle and high components,
    // untouched by offset1, pack to 2 and 3.
    EXPECT_EQ(screenPixel(2), (2u | (2u << 5) | (3u << 10)));
}

TEST_F(ColourKeyTest, SixteenAndTwentyFourBitPixelsFollowTheGainChange) {
    // gain 32: each value v gains v / 2 (16-bit adds 3 for the rounding).
    show(depth16, {{80, 100, 40}, {200, 0, 0}});
    ShownAdjustment shown;
    palette.brightness = 32;
    computeViewGeometry();
    buildColourDeltas(shown);
    // (80 + 40 + 3) >> 3 = 15, (100 + 50 + 3) >> 2 = 38, (40 + 20 + 3) >> 3 = 7.
    EXPECT_EQ(screenPixel(0), 15u | (38u << 5) | (7u << 11));
    // The middle and high components of pixel 1 are zero, so only the low field remains.
    EXPECT_EQ(screenPixel(1), (200u >> 3));  // 200 + 100 does not fit: unchanged

    show(depth24, {{80, 100, 40}, {0, 0, 254}});
    // show wrote fresh unadjusted pixels, so nothing counts as applied yet.
    shown = {};
    palette.brightness = 0;
    palette.offset3 = -2;
    computeViewGeometry();
    buildColourDeltas(shown);
    // offset3 moves only the high component: 40 - 2 = 38 and 254 - 2 = 252.
    EXPECT_EQ(screenPixel(0), 80u | (100u << 8) | (38u << 16));
    EXPECT_EQ(screenPixel(1), 252u << 16);
}

TEST_F(ColourKeyTest, ARedrawAfterAColourKeyShowsTheKeptColoursAgain) {
    show(depth24, {{10, 20, 30}, {40, 50, 60}});
    const uint32_t before = screenPixel(1);
    ShownAdjustment shown;
    palette.offset2 = 40;
    computeViewGeometry();
    buildColourDeltas(shown);
    // offset2 moves the middle component from 50 to 90.
    ASSERT_EQ(screenPixel(1), 40u | (90u << 8) | (60u << 16));
    // The redraw copies from the kept rows, which never received the adjustment.
    redrawPicture(RowPlacement{});
    EXPECT_EQ(screenPixel(1), before);
}

TEST_F(ColourKeyTest, OnlyThePictureWindowIsRewritten) {
    show(depth24, {{10, 20, 30}});
    const uint32_t x = uint32_t(viewGeometry.screenX0), y = uint32_t(viewGeometry.screenY0);
    // Marks the pixel left of the window and the one below it with bytes of 1, outside the
    // one-pixel picture.
    putPixel24(int32_t(x) - 1, int32_t(y), 0x0101, 0x01);
    putPixel24(int32_t(x), int32_t(y) + 1, 0x0101, 0x01);
    ShownAdjustment shown;
    palette.offset1 = 5;
    computeViewGeometry();
    buildColourDeltas(shown);
    // Inside the window the low component moves from 10 to 15.
    EXPECT_EQ(screenPixel(0), 15u | (20u << 8) | (30u << 16));
    const uint32_t stride = cardDriver.lineStride;
    EXPECT_EQ(vramByte(y * stride + (x - 1) * 3), 1);
    EXPECT_EQ(vramByte((y + 1) * stride + x * 3), 1);
}

}  // namespace
