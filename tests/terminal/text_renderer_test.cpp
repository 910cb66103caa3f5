/*
 * Checks the terminal text renderer by building text screens by hand, applying its output to
 * VtModel and reading back what a viewer would see rather than the bytes. textScreen sets up blank
 * cells plus an attribute palette that points into a DAC, so a cell's colour goes attribute
 * nibble, then palette entry, then DAC entry, then terminal colour. One TextRenderer kept across
 * several render calls sends only the differences from the previous frame, and one test depends on
 * that. The CP437 tests check the character table in both directions.
 */
#include "frontends/terminal/text_renderer.h"

#include <gtest/gtest.h>

#include "frontends/window/text_codec.h"
#include "tests/terminal/vt_model.h"

namespace frontend {
namespace {

// An 80-column text screen in the standard palette: attribute 07h everywhere, blanks.
pc::Screen textScreen(int columns, int rows) {
    pc::Screen s;
    s.text = true;
    s.columns = columns;
    s.rows = rows;
    // Cells are 9 by 16 pixels, so 80 by 25 gives 720 by 400.
    s.width = columns * 9;
    s.height = rows * 16;
    // Each cell holds the attribute in the high byte and the character in the low byte: 0x0720 is
    // a blank in attribute 07h.
    s.cells.assign(size_t(columns * rows), 0x0720);
    // Components are 6-bit DAC levels from 0 to 63. In truecolour each is scaled to 0 to 255:
    // entry 14 {63,63,21} comes out as 255;255;85, as DrawsCharactersColoursAndCursor expects.
    static const uint8_t ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    // Palette entries 6 and 8 to 15 point at DAC slots 20 and 56 to 63, so the loop fills exactly
    // the DAC slots the palette reaches.
    const uint8_t map[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) {
        s.attributePalette[i] = map[i];
        for (int c = 0; c < 3; ++c) s.dac[map[i]][c] = ega[i][c];
    }
    return s;
}

// Writes the text along one row with no wrapping, so the caller keeps x plus the text length
// within the row.
void put(pc::Screen& s, int x, int y, const char* text, uint8_t attr) {
    for (; *text; ++text, ++x) s.cells[size_t(y * s.columns + x)] = uint16_t(attr << 8 | uint8_t(*text));
}

TEST(TextRenderer, DrawsCharactersColoursAndCursor) {
    pc::Screen s = textScreen(80, 25);
    // 0x1E is foreground 14 and background 1. These go through palette slots 62 and 1 to DAC
    // {63,63,21} and {0,0,42}, which is the 255;255;85 on 0;0;170 checked below.
    put(s, 0, 0, "glimt 3.0l", 0x1E);      // yellow on blue
    s.cells[size_t(1 * 80 + 0)] = 0x07C9;  // ╔
    s.cells[size_t(1 * 80 + 1)] = 0x0701;  // ☺
    // The 0x80 bit of the attribute does not brighten the background: the expected background
    // stays 0;0;170.
    s.cells[size_t(2 * 80 + 5)] = 0x9F41;  // blinking white on blue: blink is not shown
    s.cursorX = 3;
    s.cursorY = 4;
    s.cursorVisible = true;
    TextRenderer r;
    VtModel vt(80, 25);
    // The arguments are the screen, the terminal's columns and rows, the colour mode and a notice
    // text, where an empty notice means no notice.
    vt.apply(r.render(s, 80, 25, ColourMode::truecolour, ""));
    EXPECT_EQ(vt.row(0), "glimt 3.0l");
    EXPECT_EQ(vt.row(1), "╔☺");
    EXPECT_EQ(vt.sgr[0], "38;2;255;255;85;48;2;0;0;170");
    EXPECT_EQ(vt.sgr[2 * 80 + 5], "38;2;255;255;255;48;2;0;0;170");
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.x, 3);
    EXPECT_EQ(vt.y, 4);
}

TEST(TextRenderer, ColourModesPickTheNearestColours) {
    pc::Screen s = textScreen(80, 25);
    put(s, 0, 0, "x", 0x1E);
    struct Case {
        ColourMode mode;
        const char* sgr;
    } cases[] = {
        {ColourMode::indexed256, "38;5;227;48;5;19"},  // yellow ffff55 / blue 0000aa on the cube
        {ColourMode::basic16, "93;44"},                // bright yellow on blue, in ANSI numbering
    };
    for (const Case& c : cases) {
        // A fresh renderer for each mode, so the first render draws the cell and no change
        // detection from an earlier case can skip it.
        TextRenderer r;
        VtModel vt(80, 25);
        vt.apply(r.render(s, 80, 25, c.mode, ""));
        EXPECT_EQ(vt.sgr[0], c.sgr);
    }
}

TEST(TextRenderer, SendsOnlyWhatChanged) {
    pc::Screen s = textScreen(80, 25);
    put(s, 0, 10, "Directory of C:\\", 0x07);
    TextRenderer r;
    VtModel vt(80, 25);
    vt.apply(r.render(s, 80, 25, ColourMode::basic16, ""));
    // A second render of an identical screen must produce an empty string.
    EXPECT_EQ(r.render(s, 80, 25, ColourMode::basic16, ""), "") << "an unchanged screen is sent again";

    put(s, 13, 10, "D", 0x07);
    put(s, 70, 24, "end", 0x0F);
    vt.writes = 0;
    // Four characters changed, one on row 10 and three on row 24, so at most four characters may
    // be written.
    vt.apply(r.render(s, 80, 25, ColourMode::basic16, ""));
    EXPECT_EQ(vt.row(10), "Directory of D:\\");
    EXPECT_EQ(vt.row(24), std::string(70, ' ') + "end");
    EXPECT_LE(vt.writes, 4);

    // A palette change recolours every cell.
    s.dac[7][0] = 63;
    vt.writes = 0;
    // Every one of the 2000 cells is rewritten. This includes "end" in 0Fh, whose colours do not
    // use DAC slot 7. The colour mode changes in the same call.
    vt.apply(r.render(s, 80, 25, ColourMode::truecolour, ""));
    EXPECT_EQ(vt.writes, 80 * 25);
    EXPECT_EQ(vt.row(10), "Directory of D:\\");
}

TEST(TextRenderer, TallScreenIsClippedWithANotice) {
    pc::Screen s = textScreen(80, 50);
    for (int y = 0; y < 50; ++y) put(s, 0, y, ("line " + std::to_string(y)).c_str(), 0x07);
    s.cursorVisible = true;
    s.cursorX = 0;
    s.cursorY = 40;  // below what the terminal shows
    TextRenderer r;
    VtModel vt(80, 24);
    // On a 24-row terminal rows 0 to 22 show the screen and row 23 carries the notice.
    // VtModel::row trims the notice's trailing blank.
    vt.apply(r.render(s, 80, 24, ColourMode::basic16, " screen clipped "));
    EXPECT_EQ(vt.row(0), "line 0");
    EXPECT_EQ(vt.row(22), "line 22");
    EXPECT_EQ(vt.row(23), " screen clipped");
    // The cursor at row 40 lies below the visible rows, so it is hidden.
    EXPECT_FALSE(vt.cursorVisible);
    // When the notice goes, the line under it shows the screen again.
    vt.apply(r.render(s, 80, 24, ColourMode::basic16, ""));
    EXPECT_EQ(vt.row(23), "line 23");
    // A wider terminal shows all 80 columns and nothing beyond.
    put(s, 75, 0, "right", 0x07);
    VtModel wide(100, 60);
    TextRenderer r2;
    wide.apply(r2.render(s, 100, 60, ColourMode::basic16, ""));
    EXPECT_EQ(wide.row(0), "line 0" + std::string(69, ' ') + "right");
    EXPECT_EQ(wide.row(49), "line 49");
    // Rows 50 to 59 of the 60-row terminal stay empty.
    EXPECT_EQ(wide.row(50), "");
}

TEST(Cp437, TableAndReverse) {
    struct Case {
        uint8_t code;
        uint32_t unicode;
    } cases[] = {
        {0x00, 0x0020}, {0x01, 0x263A}, {0x1F, 0x25BC}, {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9},
        {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5},
        {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFD, 0x00B2}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unicodeFromCp437(c.code), c.unicode) << std::hex << int(c.code);
        // Only codes from 0x20 up are checked for the reverse mapping.
        if (c.code >= 0x20) {
            EXPECT_EQ(cp437FromUnicode(c.unicode), c.code) << std::hex << int(c.code);
        }
    }
    // Every code but NUL and the blank shows a character of its own.
    std::vector<uint32_t> seen;
    // Code 0 is left out because it shows the same U+0020 as 0x20. Sorting and then adjacent_find
    // reports any Unicode value shared by two codes.
    for (int c = 1; c < 256; ++c) seen.push_back(unicodeFromCp437(uint8_t(c)));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    // A code point outside the table gives -1.
    EXPECT_EQ(cp437FromUnicode(0x20AC), -1);
}

}  // namespace
}  // namespace frontend
