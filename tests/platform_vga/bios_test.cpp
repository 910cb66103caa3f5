// The plain VGA's BIOS: mode sets and the state they leave, the other int 10h functions, and
// that all of it reaches the hardware through the port bus.
#include "platform/bios.h"

#include <algorithm>
#include <cstring>

#include "platform/bda.h"
#include "platform/fonts.h"
#include "tests/platform_vga/vga_test_support.h"

using namespace pc;

namespace {

using BiosTest = VgaMachineTest;

// One standard mode: its pixel size (720 by 400 for text mode 3), its colour depth with 0 meaning
// text, and the column count and last row index that the data area should hold.
struct ModeCase {
    uint8_t mode;
    int width, height, depth;
    uint8_t columns, rowsMinusOne;
};

class StandardModes : public VgaMachineTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(StandardModes, SetModeLeavesGeometryAndBiosDataTrue) {
    const ModeCase& c = GetParam();
    setMode(0x0013);  // start from another mode
    // The middle step always picks a mode other than the target, so the final set never just
    // repeats the mode already in force.
    setMode(uint16_t(c.mode == 0x13 ? 0x0003 : 0x0013));
    setMode(c.mode);
    const ModeGeometry& g = m.vga().geometry();
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.depthBits, c.depth);
    // Data area bytes 49h, 4Ah and 84h hold the mode, the column count and the row count minus
    // one; function 0Fh must report the same mode and columns, with page 0 in BH.
    EXPECT_EQ(peekb(0x40, 0x49), c.mode);
    EXPECT_EQ(peekw(0x40, 0x4A), c.columns);
    EXPECT_EQ(peekb(0x40, 0x84), c.rowsMinusOne);
    Regs r;
    r.ax = 0x0F00;
    int10(r);
    EXPECT_EQ(r.al(), c.mode);
    EXPECT_EQ(r.ah(), c.columns);
    EXPECT_EQ(r.bh(), 0);
    // 16-colour modes address planes, 256 colours linear memory.
    EXPECT_EQ(m.vga().packedLayout(), c.depth == 8);
}

INSTANTIATE_TEST_SUITE_P(Plain, StandardModes,
                         ::testing::Values(ModeCase{0x03, 720, 400, 0, 80, 24}, ModeCase{0x0D, 320, 200, 4, 40, 24},
                                           ModeCase{0x10, 640, 350, 4, 80, 24}, ModeCase{0x12, 640, 480, 4, 80, 29},
                                           ModeCase{0x13, 320, 200, 8, 40, 24}));

TEST_F(BiosTest, PortLogRecordsAModeSet) {
    // A word write to an index port carries the index in its low byte and the data in its high
    // byte, so 0E04h sets register 4 to 0Eh.
    m.ports().setLogging(true);
    setMode(0x0013);
    const auto& log = m.ports().log();
    auto has = [&](PortAccess a) { return std::find(log.begin(), log.end(), a) != log.end(); };
    EXPECT_TRUE(has({PortAccess::outByte, 0x3C2, 0x63}));    // misc
    EXPECT_TRUE(has({PortAccess::outWord, 0x3C4, 0x0E04}));  // chain-4 memory mode
    EXPECT_TRUE(has({PortAccess::outWord, 0x3CE, 0x4005}));  // 256-colour shift
    EXPECT_TRUE(has({PortAccess::outWord, 0x3D4, 0x4109}));  // line doubling
    EXPECT_TRUE(has({PortAccess::outByte, 0x3C8, 0x00}));    // DAC load from entry 0
    int dacWrites = int(std::count_if(
        log.begin(), log.end(), [](const PortAccess& a) { return a.kind == PortAccess::outByte && a.port == 0x3C9; }));
    // Loading the whole DAC writes three six-bit components for each of the 256 entries, which
    // makes 3Fh full intensity.
    EXPECT_EQ(dacWrites, 256 * 3);
    // The 256-colour default: entry 32 is the wheel's blue, entry 31 white of the grey ramp.
    EXPECT_EQ(m.vga().dac()[32][2], 0x3F);
    EXPECT_EQ(m.vga().dac()[32][0], 0x00);
    EXPECT_EQ(m.vga().dac()[31][1], 0x3F);
    EXPECT_EQ(m.vga().dac()[14][0], 0x3F);  // yellow
    EXPECT_EQ(m.vga().dac()[14][2], 0x15);
    // Every CRTC write happens before the palette is given back to the screen, which comes last
    // among the attribute writes.
    auto lastAttr = std::find_if(log.rbegin(), log.rend(), [](const PortAccess& a) { return a.port == 0x3C0; });
    ASSERT_NE(lastAttr, log.rend());
    // The last write to 3C0h must be 20h, the bit that hands the palette back to the display.
    EXPECT_EQ(lastAttr->value, 0x20);
}

TEST_F(BiosTest, BitSevenKeepsVideoMemory) {
    setMode(0x0013);
    pokeb(0xA000, 1234, 0x5A);
    // Bit 7 of the mode number keeps video memory; a later set of plain mode 13h clears it.
    setMode(0x0093);
    EXPECT_EQ(peekb(0xA000, 1234), 0x5A);
    Regs r;
    r.ax = 0x0F00;
    int10(r);
    EXPECT_EQ(r.al(), 0x93);  // reported back with bit 7, as the data area keeps it
    setMode(0x0013);
    EXPECT_EQ(peekb(0xA000, 1234), 0x00);
}

TEST_F(BiosTest, UnknownModesAndFunctionsChangeNothing) {
    setMode(0x0012);
    pokeb(0xA000, 10, 0xFF);
    m.ports().setLogging(true);
    // Unknown mode numbers under function 00h, unknown functions, unknown subfunctions of 10h and
    // 11h, and function 4Fh must all leave every register unchanged.
    for (uint16_t ax : {0x006A, 0x0055, 0x5500, 0x1199, 0x10FF, 0x4F02}) {
        Regs r;
        r.ax = ax;
        r.bx = 0x1234;
        r.cx = 0x5678;
        r.dx = 0x9ABC;
        Regs before = r;
        int10(r);
        EXPECT_EQ(r.ax, before.ax) << std::hex << ax;
        EXPECT_EQ(r.bx, before.bx) << std::hex << ax;
        EXPECT_EQ(r.cx, before.cx) << std::hex << ax;
        EXPECT_EQ(r.dx, before.dx) << std::hex << ax;
    }
    // No port was touched, and the mode, its geometry and video memory are unchanged.
    EXPECT_TRUE(m.ports().log().empty());
    EXPECT_EQ(m.vga().geometry().width, 640);
    EXPECT_EQ(peekb(0x40, 0x49), 0x12);
    outw(0x3C4, 0x0102);
    EXPECT_EQ(peekb(0xA000, 10), 0xFF);
}

TEST_F(BiosTest, FiftyRowsAfterTheEightByEightFont) {
    setMode(0x0003);
    Regs r;
    r.ax = 0x1112;
    // Function 1112h loads the 8x8 font in text mode, giving 400 / 8 = 50 rows, so the data area
    // holds 49.
    int10(r);
    EXPECT_EQ(peekb(0x40, 0x84), 49);
    const ModeGeometry& g = m.vga().geometry();
    EXPECT_EQ(g.rows, 50);
    EXPECT_EQ(g.cellHeight, 8);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 400);

    Regs info;
    info.ax = 0x1130;
    info.bx = 0x0000;
    // Function 1130h reports the last row index in DL and the bytes per glyph in CX.
    int10(info);
    EXPECT_EQ(info.dl(), 49);
    EXPECT_EQ(info.cx, 8);

    // The glyphs are in plane 2, 32 bytes apart.
    const uint8_t* plane2 = m.vga().vram().data() + 2 * m.vga().planeBytes();
    // Glyph 'A' (41h) starts 41h * 32 = 2080 bytes into plane 2.
    EXPECT_EQ(0, std::memcmp(plane2 + 'A' * 32, romFonts().font8x8['A'], 8));
    // Back to 25 rows with the 8x16 font.
    setMode(0x0003);
    Regs again;
    again.ax = 0x1130;
    int10(again);
    EXPECT_EQ(again.dl(), 24);
    EXPECT_EQ(again.cx, 16);
    EXPECT_EQ(0, std::memcmp(plane2 + 'A' * 32, romFonts().font8x16['A'], 16));
}

TEST_F(BiosTest, FortyThreeRowsOnAThreeHundredFiftyLineScreen) {
    Regs lines;
    lines.ax = 0x1201;
    lines.bx = 0x0030;
    // Function 12h with BL 30h selects the scan-line count for the next text mode set, with AL 01h
    // giving 350 lines; AL 12h in the reply marks the call as supported.
    int10(lines);
    EXPECT_EQ(lines.al(), 0x12);
    // At 350 lines, text mode uses the 8x14 font: 25 rows of 14 lines.
    setMode(0x0003);
    EXPECT_EQ(m.vga().geometry().height, 350);
    EXPECT_EQ(m.vga().geometry().rows, 25);
    const uint8_t* plane2 = m.vga().vram().data() + 2 * m.vga().planeBytes();
    EXPECT_EQ(0, std::memcmp(plane2 + 'g' * 32, romFonts().font8x14['g'], 14));
    Regs info;
    info.ax = 0x1130;
    int10(info);
    EXPECT_EQ(info.cx, 14);
    EXPECT_EQ(info.dl(), 24);

    Regs small;
    small.ax = 0x1112;
    // The 8x8 font on 350 lines gives 350 / 8 = 43 whole rows, so the data area holds 2Ah = 42 and
    // the scanned-out screen is 43 * 8 = 344 lines tall.
    int10(small);
    EXPECT_EQ(peekb(0x40, 0x84), 0x2A);
    info.ax = 0x1130;
    info.bx = 0;
    int10(info);
    EXPECT_EQ(info.dl(), 0x2A);
    Screen s = m.scanOut();
    EXPECT_EQ(s.rows, 43);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 43 * 8);

    lines.ax = 0x1202;
    // BL still holds 30h, so 1202h selects 400 lines for the mode set that follows.
    int10(lines);
    setMode(0x0003);
    EXPECT_EQ(m.vga().geometry().height, 400);
}

TEST_F(BiosTest, FontInformationPointsIntoTheRom) {
    // BH selects the font: 06h the 8x16 set, 03h the first half of the 8x8 set, 02h the 8x14 set,
    // and 04h the 8x8 glyphs from code 128 onward.
    struct Case {
        uint8_t bh;
        const uint8_t* expect;
        size_t bytes;
    } cases[] = {{0x06, &romFonts().font8x16[0][0], sizeof romFonts().font8x16},
                 {0x03, &romFonts().font8x8[0][0], sizeof romFonts().font8x8},
                 {0x02, &romFonts().font8x14[0][0], sizeof romFonts().font8x14},
                 {0x04, &romFonts().font8x8[128][0], 128 * 8}};
    for (const Case& c : cases) {
        Regs r;
        r.ax = 0x1130;
        r.bx = uint16_t(c.bh << 8);
        int10(r);
        ASSERT_NE(r.esPtr, nullptr) << int(c.bh);
        EXPECT_EQ(0, std::memcmp(r.esPtr, c.expect, c.bytes)) << int(c.bh);
        // ES:BP names the same bytes in the C000h segment.
        for (int i : {0, 65, 1000}) EXPECT_EQ(peekb(0xC000, uint16_t(r.bp + i)), r.esPtr[i]) << int(c.bh) << " " << i;
    }
}

TEST_F(BiosTest, CursorShapeAndPosition) {
    setMode(0x0003);
    Regs r;
    r.ax = 0x0100;
    r.cx = 0x0607;  // the underline asked for in 8-line terms
    int10(r);
    EXPECT_EQ(m.vga().crtcReg(0x0A), 0x0D);
    EXPECT_EQ(m.vga().crtcReg(0x0B), 0x0E);
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = 0x0A05;  // row 10, column 5
    int10(r);
    // Function 02h stores the row and column in the page 0 cursor word at 40:50h and sets CRTC
    // 0Eh/0Fh to the cell offset 10 * 80 + 5 = 805.
    EXPECT_EQ(peekw(0x40, 0x50), 0x0A05);
    EXPECT_EQ(m.vga().crtcReg(0x0E) << 8 | m.vga().crtcReg(0x0F), 10 * 80 + 5);
    Regs q;
    q.ax = 0x0300;
    int10(q);
    EXPECT_EQ(q.dx, 0x0A05);
    // Function 03h returns the shape as it was requested, not the scaled one.
    EXPECT_EQ(q.cx, 0x0607);
    r.ax = 0x0100;
    r.cx = 0x2000;  // hidden
    int10(r);
    // Bit 5 of CH, the hide bit, is passed on into CRTC register 0Ah.
    EXPECT_TRUE(m.vga().crtcReg(0x0A) & 0x20);
}

TEST_F(BiosTest, ScrollMovesTheWindowAndBlanksWithTheAttribute) {
    setMode(0x0003);
    // Column 10 of each row gets its own letter at offset row * 160 + 20, so moved lines can be
    // told apart.
    for (int row = 0; row < 25; ++row) pokew(0xB800, uint16_t(row * 160 + 2 * 10), uint16_t(0x0700 | ('a' + row)));
    Regs r;
    r.ax = 0x0602;  // up two lines
    r.bx = 0x1E00;
    r.cx = 0x0305;  // rows 3..8, columns 5..20
    r.dx = 0x0814;
    // Scrolling up two lines moves rows 5 through 8 to rows 3 through 6 and blanks rows 7 and 8
    // with spaces in attribute 1Eh taken from BH.
    int10(r);
    EXPECT_EQ(peekb(0xB800, 3 * 160 + 20), 'a' + 5);
    EXPECT_EQ(peekb(0xB800, 6 * 160 + 20), 'a' + 8);
    EXPECT_EQ(peekb(0xB800, 7 * 160 + 20), ' ');
    EXPECT_EQ(peekb(0xB800, 8 * 160 + 21), 0x1E);
    EXPECT_EQ(peekb(0xB800, 9 * 160 + 20), 'a' + 9);  // outside the window
    EXPECT_EQ(peekb(0xB800, 2 * 160 + 20), 'a' + 2);
    r.ax = 0x0701;  // down one line
    // With the same window, function 07h moves row 3 down to row 4 and blanks row 3.
    int10(r);
    EXPECT_EQ(peekb(0xB800, 4 * 160 + 20), 'a' + 5);
    EXPECT_EQ(peekb(0xB800, 3 * 160 + 20), ' ');
}

TEST_F(BiosTest, AttributePaletteCallsUseThePorts) {
    setMode(0x0012);
    m.ports().setLogging(true);
    Regs r;
    r.ax = 0x1000;
    r.bx = 0x2A03;  // register 3 <- 2Ah
    // Function 1000h sets attribute register BL to BH through the logged ports and leaves the
    // palette shown afterwards.
    int10(r);
    EXPECT_EQ(m.vga().attributePalette()[3], 0x2A);
    EXPECT_TRUE(m.vga().paletteEnabled());
    EXPECT_FALSE(m.ports().log().empty());
    Regs q;
    q.ax = 0x1007;
    q.bx = 0x0003;
    // Function 1007h reads register BL back into BH.
    int10(q);
    EXPECT_EQ(q.bh(), 0x2A);
    uint8_t all[17];
    Regs a;
    a.ax = 0x1009;
    a.esPtr = all;
    // Function 1009h fills 17 bytes at esPtr: the 16 registers plus one more byte; register 6
    // keeps its default 14h.
    int10(a);
    EXPECT_EQ(all[3], 0x2A);
    EXPECT_EQ(all[6], 0x14);
}

}  // namespace
