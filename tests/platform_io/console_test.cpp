/*
 * Drives the text console through its conio-style calls and checks the results in the emulated VGA
 * text memory, where each cell is a character byte then an attribute byte, in rows of 80. The
 * tests cover window-relative coordinates, clearing and scrolling that stay inside the window, and
 * colour attribute arithmetic. They also cover control characters, the BIOS cursor word, the
 * scan-out cursor, and following a switch to 50 rows made through int10.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_console.h"
#include "platform/vga.h"
#include "tests/platform_io/fake_frontend.h"

namespace {

struct ConsoleTest : testing::Test {
    MachineFixture f;
    std::vector<uint8_t>& mem = f.m.vga().textMemory();

    // Screen coordinates, 1-based.
    uint8_t ch(int x, int y) { return mem[size_t((y - 1) * 80 + x - 1) * 2]; }
    // The attribute is the odd byte of a cell, right after its character.
    uint8_t at(int x, int y) { return mem[size_t((y - 1) * 80 + x - 1) * 2 + 1]; }
    std::string row(int y, int from, int to) {
        std::string s;
        for (int x = from; x <= to; ++x) s += char(ch(x, y));
        return s;
    }
    // Fills all 80x25 cells, so any cell the console leaves alone stays visibly marked.
    void fillScreen(char c, uint8_t attr) {
        for (size_t i = 0; i < 80 * 25; ++i) {
            mem[i * 2] = uint8_t(c);
            mem[i * 2 + 1] = attr;
        }
    }
};

TEST_F(ConsoleTest, ClrscrFillsOnlyTheWindowWithTheBackground) {
    fillScreen('x', 0x07);
    pc::textWindow(10, 5, 20, 8);
    pc::textcolor(pc::yellow);
    pc::textbackground(pc::blue);
    pc::clrscr();
    EXPECT_EQ(ch(10, 5), ' ');
    // 0x1E is the blue background (1) shifted to the high nibble, with yellow (14) in the low
    // nibble.
    EXPECT_EQ(at(10, 5), 0x1E);
    EXPECT_EQ(at(20, 8), 0x1E);
    EXPECT_EQ(ch(9, 5), 'x');
    EXPECT_EQ(ch(21, 8), 'x');
    EXPECT_EQ(ch(10, 4), 'x');
    EXPECT_EQ(ch(10, 9), 'x');
    EXPECT_EQ(pc::wherex(), 1);
    EXPECT_EQ(pc::wherey(), 1);
}

TEST_F(ConsoleTest, ColourCalls) {
    pc::textattr(0x00);
    pc::textcolor(pc::lightRed);
    EXPECT_EQ(f.m.console().attribute, 0x0C);
    pc::textbackground(pc::cyan);
    EXPECT_EQ(f.m.console().attribute, 0x3C);
    pc::textcolor(pc::white | 0x80);  // blink bit kept with the colour
    // The result is 0x80 blink plus the 0x30 cyan background kept from before plus 0x0F white.
    EXPECT_EQ(f.m.console().attribute, 0xBF);
    pc::textbackground(15);  // backgrounds have three bits
    // Only the low three bits of 15 become the background (0x70); with the blinking white that
    // gives 0xFF.
    EXPECT_EQ(f.m.console().attribute, 0xFF);
}

TEST_F(ConsoleTest, CarriageReturnAndLineFeedAreSeparate) {
    pc::textWindow(5, 3, 30, 10);
    pc::clrscr();
    pc::cputs("abc\rX");
    EXPECT_EQ(row(3, 5, 7), "Xbc");
    pc::cputs("\nde");  // down one line, no return to the first column
    // After "X" the cursor sits at column 2, so the line feed moves it to row 2, column 2, and
    // "de" lands at screen columns 6 and 7.
    EXPECT_EQ(row(4, 5, 8), " de ");
    pc::cprintf("\r\n%d-%s", 42, "ok");
    EXPECT_EQ(row(5, 5, 9), "42-ok");
    EXPECT_EQ(pc::wherex(), 6);
    // The cursor sits after "42-ok" on window row 3, which is screen row 5.
    EXPECT_EQ(pc::wherey(), 3);
}

TEST_F(ConsoleTest, WrapsAtTheWindowEdgeAndScrollsOnlyTheWindow) {
    fillScreen('x', 0x07);
    pc::textWindow(3, 2, 6, 4);  // four columns, three rows
    pc::textattr(0x1F);
    pc::clrscr();
    // The twelve characters fill the three four-column rows exactly. Advancing past the bottom row
    // scrolls once, moving "1234" off the top and leaving a blank row at the bottom.
    pc::cputs("1234abcdEFGH");  // fills the window; the last character wraps and scrolls
    EXPECT_EQ(row(2, 3, 6), "abcd");
    EXPECT_EQ(row(3, 3, 6), "EFGH");
    EXPECT_EQ(row(4, 3, 6), "    ");
    EXPECT_EQ(at(3, 4), 0x1F) << "the new bottom line takes the current attribute";
    pc::cputs("\n");
    EXPECT_EQ(row(2, 3, 6), "EFGH");
    EXPECT_EQ(row(3, 3, 6), "    ");
    EXPECT_EQ(pc::wherey(), 3);
    // Around the window nothing moved.
    EXPECT_EQ(row(1, 1, 8), "xxxxxxxx");
    EXPECT_EQ(row(5, 1, 8), "xxxxxxxx");
    EXPECT_EQ(ch(2, 3), 'x');
    EXPECT_EQ(ch(7, 3), 'x');
}

TEST_F(ConsoleTest, BackspaceAndClreol) {
    pc::textWindow(1, 1, 80, 25);
    pc::cputs("hello");
    pc::cputs("\b\b");
    pc::clreol();
    // The two backspaces leave the cursor on column 4, and clreol blanks from there to the
    // window's right edge.
    EXPECT_EQ(row(1, 1, 5), "hel  ");
    pc::cputs("\r\b");  // nothing to the left of the first column
    EXPECT_EQ(pc::wherex(), 1);
}

TEST_F(ConsoleTest, GotoxyIsWindowRelativeAndIgnoresOutsidePositions) {
    pc::textWindow(11, 6, 40, 15);
    pc::gotoxy(5, 3);
    EXPECT_EQ(pc::wherex(), 5);
    EXPECT_EQ(pc::wherey(), 3);
    pc::gotoxy(31, 1);
    pc::gotoxy(0, 2);
    // Column 31 is past the window's 30-column width and column 0 is before its first column, so
    // both calls leave the cursor at (5, 3).
    EXPECT_EQ(pc::wherex(), 5);
    EXPECT_EQ(pc::wherey(), 3);
    pc::putch('Q');
    // Window position (5, 3) inside a window starting at screen (11, 6) is screen cell (15, 8).
    EXPECT_EQ(ch(15, 8), 'Q');
    // The BIOS cursor follows, in screen coordinates (row << 8 | column, 0-based).
    EXPECT_EQ(f.m.bda().peekw(0x50), (7 << 8) | 15);
    // Column 81 is past the 80-column screen.
    pc::textWindow(70, 1, 81, 5);  // does not fit: ignored
    EXPECT_EQ(f.m.console().left, 11);
}

TEST_F(ConsoleTest, CursorShapeAndPositionReachScanOut) {
    pc::gotoxy(7, 4);
    pc::setCursorShape(pc::CursorShape::hidden);
    EXPECT_FALSE(f.m.scanOut().cursorVisible);
    pc::setCursorShape(pc::CursorShape::normal);
    pc::Screen s = f.m.scanOut();
    EXPECT_TRUE(s.cursorVisible);
    // gotoxy(7, 4) in the full-screen window becomes the 0-based position (6, 3).
    EXPECT_EQ(s.cursorX, 6);
    EXPECT_EQ(s.cursorY, 3);
}

TEST_F(ConsoleTest, BellSoundsAndTakesItsTime) {
    uint32_t before = pc::millis();
    pc::cputs("a\ab");
    ASSERT_EQ(f.front.tones.size(), 1u);
    EXPECT_EQ(f.front.tones[0], std::make_pair(pc::TextConsole::kBellHz, pc::TextConsole::kBellMs));
    EXPECT_EQ(pc::millis() - before, pc::TextConsole::kBellMs);
    // The bell sounds a tone instead of taking a cell, so 'b' follows 'a' directly.
    EXPECT_EQ(row(1, 1, 3), "ab ");
}

TEST_F(ConsoleTest, LongFormattedOutputIsNotCut) {
    std::string longText(700, 'z');
    pc::textWindow(1, 1, 80, 25);
    // The return value counts every character written: 700 plus '!'.
    EXPECT_EQ(pc::cprintf("%s!", longText.c_str()), 701);
    EXPECT_EQ(ch(61, 9), '!');  // 700 = 8 full rows + 60
}

TEST_F(ConsoleTest, SyncFollowsAFiftyLineScreen) {
    pc::Regs r;
    r.ax = 0x1112;  // 8x8 ROM font: 50 rows on the 400-line text mode
    pc::int10(r);
    // This BDA byte holds the number of rows minus one.
    ASSERT_EQ(f.m.bda().peekb(0x84), 49);
    pc::syncConsoleWithBios();
    // The console reads the row count back from the BIOS data area, making its bottom row 50.
    EXPECT_EQ(f.m.console().bottom, 50);
    pc::gotoxy(1, 50);
    pc::cputs("last");
    // Row 50, column 1 is cell 49 * 80, at byte offset twice that.
    EXPECT_EQ(mem[size_t(49 * 80) * 2], 'l');
    EXPECT_EQ(f.m.scanOut().rows, 50);
}

}  // namespace
