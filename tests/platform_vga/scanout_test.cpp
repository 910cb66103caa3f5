// Scan-out: what a front-end receives for each kind of mode.
#include <cstring>

#include "platform/bios.h"
#include "platform/fonts.h"
#include "tests/platform_vga/vga_test_support.h"

using namespace pc;

namespace {

using ScanOutTest = VgaMachineTest;

uint8_t from6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

struct Pixel {
    uint8_t r, g, b;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << ")";
}

Pixel at(const Screen& s, int x, int y) {
    const uint8_t* p = &s.rgb[(size_t(y) * s.width + x) * 3];
    return {p[0], p[1], p[2]};
}

Pixel dacColour(Machine& m, int i) {
    return {from6(m.vga().dac()[i][0]), from6(m.vga().dac()[i][1]), from6(m.vga().dac()[i][2])};
}

void setDac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    outb(0x3C8, index);
    outb(0x3C9, r);
    outb(0x3C9, g);
    outb(0x3C9, b);
}

TEST_F(ScanOutTest, Mode13hBytesShowWithTheirDacColours) {
    setMode(0x0013);
    setDac(200, 0x3F, 0x20, 0x01);  // distinct channels, so a swap shows
    pokeb(0xA000, 5 * 320 + 7, 200);
    const uint8_t line[3] = {1, 200, 14};
    copyToWindow(199 * 320 + 317, line, 3);
    Screen s = m.scanOut();
    ASSERT_EQ(s.width, 320);
    ASSERT_EQ(s.height, 200);
    EXPECT_FALSE(s.text);
    EXPECT_EQ(s.depthBits, 8);
    EXPECT_EQ(at(s, 7, 5), (Pixel{0xFF, 0x82, 0x04}));
    EXPECT_EQ(at(s, 6, 5), dacColour(m, 0));
    EXPECT_EQ(at(s, 317, 199), dacColour(m, 1));
    EXPECT_EQ(at(s, 318, 199), (Pixel{0xFF, 0x82, 0x04}));
    EXPECT_EQ(at(s, 319, 199), (Pixel{0xFF, 0xFF, 0x55}));  // default yellow
    // The pel mask applies before the DAC.
    outb(0x3C6, 0x0F);
    EXPECT_EQ(at(m.scanOut(), 7, 5), dacColour(m, 200 & 0x0F));
}

TEST_F(ScanOutTest, Mode12hPixelsGoThroughAttributeAndDacPalettes) {
    setMode(0x0012);
    // Colour 9 is shown through attribute register 9 (39h by default); make it a DAC entry of
    // our own to prove both steps.
    Regs r;
    r.ax = 0x1000;
    r.bx = 0x2109;  // attribute 9 <- 21h
    int10(r);
    setDac(0x21, 0x10, 0x3F, 0x05);

    // A row of colour 5 over pixels 8..23 written plane by plane with the map mask.
    const uint8_t full[2] = {0xFF, 0xFF};
    for (int p = 0; p < 4; ++p) {
        outw(0x3C4, uint16_t((1 << p) << 8 | 0x02));
        const uint8_t none[2] = {0, 0};
        copyToWindow(100 * 80 + 1, (5 >> p) & 1 ? full : none, 2);
    }
    outw(0x3C4, 0x0F02);

    // One pixel of colour 9 inside that row, as a program sets it: bit mask, write mode 2,
    // a read for the latches, the colour, and the registers back.
    int x = 13, y = 100;
    outw(0x3CE, uint16_t((0x80 >> (x % 8)) << 8 | 0x08));
    outw(0x3CE, 0x0205);
    outw(0x3CE, 0x0003);
    uint16_t o = uint16_t(y * 80 + x / 8);
    (void)peekb(0xA000, o);
    pokeb(0xA000, o, 9);
    outw(0x3CE, 0xFF08);
    outw(0x3CE, 0x0005);

    Screen s = m.scanOut();
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 480);
    EXPECT_EQ(s.depthBits, 4);
    Pixel magenta = dacColour(m, m.vga().attributePalette()[5]);
    EXPECT_EQ(magenta, (Pixel{0xAA, 0x00, 0xAA}));
    EXPECT_EQ(at(s, 13, 100), (Pixel{0x41, 0xFF, 0x14}));
    for (int px : {8, 12, 14, 15, 16, 23}) EXPECT_EQ(at(s, px, 100), magenta) << px;
    EXPECT_EQ(at(s, 7, 100), dacColour(m, 0));
    EXPECT_EQ(at(s, 24, 100), dacColour(m, 0));
    EXPECT_EQ(at(s, 13, 99), dacColour(m, 0));
}

TEST_F(ScanOutTest, Mode0DhUsesTheTwoHundredLinePalette) {
    setMode(0x000D);
    outw(0x3CE, 0x0205);
    pokeb(0xA000, 0, 6);   // brown
    pokeb(0xA000, 1, 14);  // yellow
    Screen s = m.scanOut();
    ASSERT_EQ(s.width, 320);
    EXPECT_EQ(at(s, 0, 0), (Pixel{0xAA, 0x55, 0x00}));
    EXPECT_EQ(at(s, 8, 0), (Pixel{0xFF, 0xFF, 0x55}));
}

TEST_F(ScanOutTest, TextCellsShowTheirGlyphsColoursAndCursor) {
    setMode(0x0003);
    pokew(0xB800, 0, 0x1E41);  // 'A', yellow on blue, row 0 column 0
    pokew(0xB800, 2, 0x07C4);  // a horizontal line-drawing character
    pokew(0xB800, 4, 0x0741);  // 'A' again, grey on black
    Regs r;
    r.ax = 0x0200;
    r.dx = 0x0102;  // cursor at row 1, column 2
    int10(r);
    Screen s = m.scanOut();
    ASSERT_TRUE(s.text);
    ASSERT_EQ(s.width, 720);
    ASSERT_EQ(s.height, 400);
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.rows, 25);
    EXPECT_EQ(s.cells[0], 0x1E41);
    EXPECT_EQ(s.cells[1], 0x07C4);
    EXPECT_EQ(s.cursorX, 2);
    EXPECT_EQ(s.cursorY, 1);
    EXPECT_TRUE(s.cursorVisible);

    Pixel yellow{0xFF, 0xFF, 0x55}, blue{0x00, 0x00, 0xAA}, grey{0xAA, 0xAA, 0xAA}, black{0, 0, 0};
    const uint8_t* glyph = romFonts().font8x16['A'];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(at(s, x, y), (glyph[y] & (0x80 >> x)) ? yellow : blue) << x << "," << y;
        EXPECT_EQ(at(s, 8, y), blue) << "ninth column of a letter is background, row " << y;
        // C4h continues into its ninth column; letters do not.
        bool lit = romFonts().font8x16[0xC4][y] & 1;
        EXPECT_EQ(at(s, 9 + 8, y), lit ? grey : black) << y;
    }
    // The cursor: the cell's underline rows in the foreground colour.
    int cx = 2 * 9, cy = 16;
    EXPECT_EQ(at(s, cx + 3, cy + 13), grey);
    EXPECT_EQ(at(s, cx + 3, cy + 14), grey);
    EXPECT_EQ(at(s, cx + 3, cy + 11), black);
}

TEST_F(ScanOutTest, FiftyRowTextIsEightDotsWide) {
    setMode(0x0003);
    Regs r;
    r.ax = 0x1112;
    int10(r);
    pokew(0xB800, uint16_t((49 * 80 + 79) * 2), 0x0FDB);  // a full block, bottom right
    Screen s = m.scanOut();
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 400);
    EXPECT_EQ(s.rows, 50);
    EXPECT_EQ(s.cells.size(), size_t(80 * 50));
    EXPECT_EQ(at(s, 639, 399), (Pixel{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(at(s, 632, 392), (Pixel{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(at(s, 631, 392), (Pixel{0, 0, 0}));
}

TEST_F(ScanOutTest, DirectColourModesUseTheirFieldRules) {
    struct Case {
        uint8_t bits;
        uint32_t bytesPerLine;
        std::vector<uint8_t> pixel;  // bytes of pixel (1, 1) in memory order
        Pixel expect;
    } cases[] = {
        // 15-bit word 7C30h: red 1Fh, green 01h, blue 10h.
        {15, 1280, {0x30, 0x7C}, {0xFF, 0x08, 0x84}},
        // 16-bit word 0FFEh: red 01h, green 3Fh, blue 1Eh.
        {16, 1280, {0xFE, 0x0F}, {0x08, 0xFF, 0xF7}},
        // 24-bit: blue, green, red bytes.
        {24, 2048, {0x01, 0x80, 0xFE}, {0xFE, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        ModeGeometry g{640, 480, c.bits, c.bytesPerLine, false};
        m.vga().setMode(g, true);
        size_t bpp = c.pixel.size();
        std::memcpy(&m.vga().vram()[c.bytesPerLine + bpp], c.pixel.data(), bpp);
        Screen s = m.scanOut();
        EXPECT_EQ(s.depthBits, c.bits);
        EXPECT_EQ(at(s, 1, 1), c.expect) << int(c.bits);
        EXPECT_EQ(at(s, 0, 1), (Pixel{0, 0, 0})) << int(c.bits);
        EXPECT_EQ(at(s, 1, 0), (Pixel{0, 0, 0})) << int(c.bits);
    }
}

TEST_F(ScanOutTest, FrameLargerThanMemoryWrapsAround) {
    // 640x480 bytes do not fit in 256 KB: line 420 starts 6656 bytes into memory again.
    m.vga().setMode(ModeGeometry{640, 480, 8, 640, false}, true);
    m.vga().vram()[420 * 640 - 256 * 1024] = 15;
    Screen s = m.scanOut();
    EXPECT_EQ(at(s, 0, 420), dacColour(m, 15));
    EXPECT_EQ(at(s, 0, 10), dacColour(m, 0));
    EXPECT_EQ(at(s, 256, 10), dacColour(m, 15));
}

TEST_F(ScanOutTest, ScreenIsBlackWhileThePaletteIsTakenAway) {
    setMode(0x0013);
    fillWindow(0, 15, 320);
    EXPECT_EQ(at(m.scanOut(), 0, 0), (Pixel{0xFF, 0xFF, 0xFF}));
    inb(0x3DA);
    outb(0x3C0, 0x00);  // index without PAS
    EXPECT_EQ(at(m.scanOut(), 0, 0), (Pixel{0, 0, 0}));
    outb(0x3C0, 0x00);
    outb(0x3C0, 0x20);
    EXPECT_EQ(at(m.scanOut(), 0, 0), (Pixel{0xFF, 0xFF, 0xFF}));
}

TEST_F(ScanOutTest, ScreenCarriesThePalettes) {
    setMode(0x0012);
    setDac(7, 0x01, 0x02, 0x03);
    Screen s = m.scanOut();
    EXPECT_EQ(s.dac[7][0], 0x01);
    EXPECT_EQ(s.dac[7][2], 0x03);
    EXPECT_EQ(s.attributePalette[6], 0x14);
}

}  // namespace
