/*
 * Checks the built-in mode catalogue and the label helpers. The tests cover the layout of rows by
 * card, that every row's line holds its pixels, and a sample of rows word for word. They also
 * check that the working copy starts equal to the built-in one, and the text shown for card kinds
 * and depths, out-of-range indexes included.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "display/mode_catalogue.h"
#include "display/video_mode.h"

using namespace display;

namespace {

// The run lengths add up to 175, which must equal kBuiltInModes. Next come kFreeCatalogueRows rows
// with card 0 and width 0, then a closing row with card -1. With 182 rows in all, that leaves 182
// - 175 - 1 = 6 free rows.
TEST(ModeCatalogue, HoldsTheRowsOfEveryCardInOrderThenFreeRowsThenTheClosingRow) {
    const ModeCatalogue& c = builtInCatalogue();
    // Rows per card in catalogue order: VGA first, then cards 0 to 18.
    const struct {
        VideoCard card;
        int rows;
    } runs[] = {{plainVga, 4}, {aheadA, 5}, {aheadB, 6},     {ati, 10},         {chipsTech, 5},
                {everex, 7},   {oakTek, 8}, {genoa, 6},      {ncr, 12},         {paradise, 11},
                {trident, 10}, {tseng, 7},  {tseng4000, 23}, {video7, 6},       {cirrus, 13},
                {compaq, 1},   {vesa, 18},  {s3Chips, 11},   {speedstar24x, 7}, {realtek3106, 5}};
    int row = 0;
    for (const auto& run : runs)
        for (int i = 0; i < run.rows; ++i, ++row) EXPECT_EQ(c[size_t(row)].card, run.card) << "row " << row;
    EXPECT_EQ(row, kBuiltInModes);
    for (int i = 0; i < kFreeCatalogueRows; ++i, ++row) {
        // Card 0 is also aheadA's value, so the zero width is what marks a row as free.
        EXPECT_EQ(c[size_t(row)].card, 0);
        EXPECT_EQ(c[size_t(row)].width, 0);
    }
    EXPECT_EQ(c[size_t(row)].card, -1);
    EXPECT_EQ(row + 1, kCatalogueRows);
    EXPECT_EQ(kCatalogueRows, 182);
}

TEST(ModeCatalogue, EveryLineHoldsItsPixels) {
    // A typed bytes-per-line or depth would leave a line shorter than its pixels.
    const ModeCatalogue& c = builtInCatalogue();
    for (int row = 0; row < kBuiltInModes; ++row) {
        const VideoMode& m = c[size_t(row)];
        ASSERT_GE(m.depth, depth4);
        ASSERT_LE(m.depth, depth24);
        // A planar depth4 line needs width / 8 bytes in each plane, for example 640 / 8 = 80.
        // Packed depths need width times bytesPerPixel.
        int needed = m.depth == depth4 ? m.width / 8 : m.width * bytesPerPixel(m.depth);
        EXPECT_GE(m.bytesPerLine, needed) << "row " << row;
        EXPECT_GT(m.height, 0) << "row " << row;
    }
}

TEST(ModeCatalogue, KeepsTheWordsExactlyAsTheHardwareWantsThem) {
    const ModeCatalogue& c = builtInCatalogue();
    struct Case {
        int row;
        VideoMode mode;
    };
    // Row numbers follow the runs above: 35 lies in Everex's rows 30-36, 99 to 113 lie in Tseng
    // 4000's rows 91-113, and 151 is the last VESA row.
    const Case cases[] = {
        {0, {plainVga, 320, 200, depth8, 0x13, 0, 320}},
        {1, {plainVga, 320, 200, depth4, 0x0D, 0, 40}},
        // Everex 256-colour modes go through the BIOS extension 0070h with the mode in BX.
        {35, {everex, 640, 480, depth8, 0x0030, 0x0030, 640}},
        // Tseng 4000: hi-colour path values do not fit a signed word and keep their bits.
        {99, {tseng4000, 640, 350, depth15, int16_t(0xFFF1), 0x002D, 1280}},
        {108, {tseng4000, 640, 350, depth24, int16_t(0xFFF3), 0x2DFF, 2048}},
        {113, {tseng4000, 640, 480, depth24, 0x10E0, 0x002E, 2048}},
        {133, {compaq, 640, 480, depth8, 0x2E, 0, 1024}},
        {151, {vesa, 800, 600, depth24, 0x4F02, 0x0115, 2400}},
        {174, {realtek3106, 1280, 1024, depth8, 0x37, 0, 1280}},
    };
    for (const auto& k : cases) EXPECT_EQ(c[size_t(k.row)], k.mode) << "row " << k.row;
}

TEST(ModeCatalogue, WorkingCopyStartsAsTheBuiltInOne) { EXPECT_EQ(modeCatalogue, builtInCatalogue()); }

TEST(VideoModeLabels, NamesAndLabelsAsTheUserSeesThem) {
    EXPECT_STREQ(cardName(aheadA), "Ahead A");
    EXPECT_STREQ(cardName(chipsTech), "Chips & tech");
    EXPECT_STREQ(cardName(tseng4000), "Tseng 4000");
    EXPECT_STREQ(cardName(speedstar24x), "Speedstar 24X");
    EXPECT_STREQ(cardName(realtek3106), "RealTek 3106");
    EXPECT_STREQ(cardName(plainVga), "VGA");
    // Indexed by depth value, depth4 being 0. Viewer labels are padded to six characters, setup
    // labels to three.
    const char* viewer[] = {"4 bit ", "8 bit ", "15 bit", "16 bit", "24 bit"};
    const char* setup[] = {" 16", "256", "32k", "64k", "16M"};
    for (int d = 0; d < depthCount; ++d) {
        EXPECT_STREQ(viewerDepthLabel(d), viewer[d]);
        EXPECT_EQ(strlen(viewerDepthLabel(d)), 6u);
        EXPECT_STREQ(setupDepthLabel(d), setup[d]);
    }
    // A damaged record never indexes past the tables.
    EXPECT_STREQ(cardName(-1), "?");
    // 20 lies past the last card kind, so it gets the same "?" as -1.
    EXPECT_STREQ(cardName(20), "?");
    EXPECT_STREQ(viewerDepthLabel(5), "??????");
    EXPECT_STREQ(setupDepthLabel(-1), "???");
}

}  // namespace
