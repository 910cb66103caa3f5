// Scan-out: what the monitor would show, as an RGB image at the mode's native size.
//
// Text modes draw the cells of the text buffer (from the CRTC start address) with the glyphs in
// plane 2, 8 or 9 dots wide as the sequencer says (the ninth column repeats the eighth for the
// line-graphics codes C0h-DFh when AR 10h bit 2 asks for it), colours through the attribute
// palette and the DAC; the cursor is drawn steady, on the cell lines CR 0Ah-0Bh name. Graphics
// modes read video memory with the recorded geometry: planar 4-bit through the attribute palette
// and DAC, 8-bit through the DAC, 15/16-bit words and 24-bit B,G,R bytes as direct colour.
// A screen turned off (SR 01h bit 5) or with the palette taken from it (AR index bit 5 clear)
// shows black.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/vga.h"

namespace pc {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

uint8_t from6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }
uint8_t from5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }

void fillPalette(const VgaCore& vga, const uint8_t (&dac)[256][3], Rgb (&colours)[256]) {
    uint8_t mask = vga.pelMask();
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = dac[i & mask];
        colours[i] = {from6(e[0]), from6(e[1]), from6(e[2])};
    }
}

void scanText(VgaCore& vga, const ModeGeometry& g, const Rgb (&colours)[256], Screen& s) {
    const std::vector<uint8_t>& text = vga.textMemory();
    const uint8_t* fontPlane = vga.vram().data() + size_t(2) * vga.planeBytes();
    s.columns = g.columns;
    s.rows = g.rows;
    s.cells.resize(size_t(g.columns) * g.rows);
    uint32_t start = uint32_t(vga.crtcReg(0x0C) << 8 | vga.crtcReg(0x0D));
    uint32_t cursor = uint32_t(vga.crtcReg(0x0E) << 8 | vga.crtcReg(0x0F));
    uint32_t cells = uint32_t(g.columns) * g.rows;
    if (cursor >= start && cursor - start < cells) {
        s.cursorX = int((cursor - start) % g.columns);
        s.cursorY = int((cursor - start) / g.columns);
    }
    uint8_t cursorStart = vga.crtcReg(0x0A), cursorEnd = vga.crtcReg(0x0B) & 0x1F;
    s.cursorVisible = !(cursorStart & 0x20) && (cursorStart & 0x1F) <= cursorEnd &&
                      (cursorStart & 0x1F) < g.cellHeight && cursor >= start && cursor - start < cells;

    uint8_t mode = vga.attrReg(0x10);
    bool blink = mode & 0x08, lineGraphics = mode & 0x04;
    // SR 03h: character map A (used when attribute bit 3 is set) and map B, as plane 2 offsets.
    static constexpr uint32_t kMapOffset[8] = {0x0000, 0x4000, 0x8000, 0xC000, 0x2000, 0x6000, 0xA000, 0xE000};
    uint8_t mapSelect = vga.seqReg(3);
    uint32_t mapA = kMapOffset[((mapSelect >> 5) & 1) << 2 | ((mapSelect >> 2) & 3)];
    uint32_t mapB = kMapOffset[((mapSelect >> 4) & 1) << 2 | (mapSelect & 3)];
    uint32_t planeBytes = vga.planeBytes();

    for (int row = 0; row < g.rows; ++row) {
        for (int col = 0; col < g.columns; ++col) {
            uint32_t at = ((start + uint32_t(row * g.columns + col)) * 2) & 0x7FFE;
            uint8_t ch = text[at], attr = text[at + 1];
            s.cells[size_t(row) * g.columns + col] = uint16_t(ch | attr << 8);
            uint8_t bg = blink ? (attr >> 4) & 7 : attr >> 4;
            Rgb fg = colours[vga.dacIndexFor(attr & 0x0F)], back = colours[vga.dacIndexFor(bg)];
            const uint8_t* glyph = fontPlane + ((attr & 0x08 ? mapA : mapB) + ch * 32u) % planeBytes;
            bool isCursor = s.cursorVisible && row == s.cursorY && col == s.cursorX;
            for (int y = 0; y < g.cellHeight; ++y) {
                uint8_t bits = y < 32 ? glyph[y] : 0;
                if (isCursor && y >= (cursorStart & 0x1F) && y <= cursorEnd) bits = 0xFF;
                bool ninth = g.cellWidth == 9 && lineGraphics && ch >= 0xC0 && ch <= 0xDF && (bits & 1);
                if (isCursor && y >= (cursorStart & 0x1F) && y <= cursorEnd) ninth = true;
                uint8_t* out = &s.rgb[(size_t(row * g.cellHeight + y) * s.width + size_t(col) * g.cellWidth) * 3];
                for (int x = 0; x < g.cellWidth; ++x) {
                    bool on = x < 8 ? (bits & (0x80 >> x)) : ninth;
                    const Rgb& c = on ? fg : back;
                    out[x * 3] = c.r;
                    out[x * 3 + 1] = c.g;
                    out[x * 3 + 2] = c.b;
                }
            }
        }
    }
}

void scanGraphics(VgaCore& vga, const ModeGeometry& g, const Rgb (&colours)[256], Screen& s) {
    const uint8_t* mem = vga.vram().data();
    const uint32_t size = vga.vramBytes(), planeBytes = vga.planeBytes();
    uint8_t* out = s.rgb.data();
    if (g.planar) {
        Rgb shown[16];
        for (int c = 0; c < 16; ++c) shown[c] = colours[vga.dacIndexFor(uint8_t(c))];
        for (int y = 0; y < s.height; ++y) {
            uint64_t line = uint64_t(y) * g.bytesPerLine;
            for (int x = 0; x < s.width; x += 8) {
                uint32_t o = uint32_t((line + uint32_t(x / 8)) % planeBytes);
                uint8_t b0 = mem[o], b1 = mem[planeBytes + o], b2 = mem[2 * size_t(planeBytes) + o],
                        b3 = mem[3 * size_t(planeBytes) + o];
                for (int i = 0; i < 8 && x + i < s.width; ++i) {
                    int bit = 7 - i;
                    int c =
                        ((b0 >> bit) & 1) | ((b1 >> bit) & 1) << 1 | ((b2 >> bit) & 1) << 2 | ((b3 >> bit) & 1) << 3;
                    *out++ = shown[c].r;
                    *out++ = shown[c].g;
                    *out++ = shown[c].b;
                }
            }
        }
        return;
    }
    int bytesPerPixel = g.depthBits == 8 ? 1 : g.depthBits == 24 ? 3 : 2;
    // Rows are read straight from memory; only a frame that runs past the end wraps through a copy.
    std::vector<uint8_t> wrapped;
    size_t rowBytes = size_t(s.width) * bytesPerPixel;
    for (int y = 0; y < s.height; ++y) {
        uint64_t line = uint64_t(y) * g.bytesPerLine;
        const uint8_t* p;
        if (line + rowBytes <= size) {
            p = mem + line;
        } else {
            wrapped.resize(rowBytes);
            for (size_t i = 0; i < rowBytes; ++i) wrapped[i] = mem[(line + i) % size];
            p = wrapped.data();
        }
        switch (g.depthBits) {
            case 8:
                for (int x = 0; x < s.width; ++x) {
                    const Rgb& c = colours[p[x]];
                    *out++ = c.r;
                    *out++ = c.g;
                    *out++ = c.b;
                }
                break;
            case 15:
                for (int x = 0; x < s.width; ++x) {
                    uint32_t w = p[2 * x] | p[2 * x + 1] << 8;
                    *out++ = from5((w >> 10) & 0x1F);
                    *out++ = from5((w >> 5) & 0x1F);
                    *out++ = from5(w & 0x1F);
                }
                break;
            case 16:
                for (int x = 0; x < s.width; ++x) {
                    uint32_t w = p[2 * x] | p[2 * x + 1] << 8;
                    *out++ = from5((w >> 11) & 0x1F);
                    *out++ = from6(uint8_t((w >> 5) & 0x3F));
                    *out++ = from5(w & 0x1F);
                }
                break;
            default:  // 24-bit: blue, green, red in memory
                for (int x = 0; x < s.width; ++x) {
                    *out++ = p[3 * x + 2];
                    *out++ = p[3 * x + 1];
                    *out++ = p[3 * x];
                }
                break;
        }
    }
}

}  // namespace

Screen Machine::scanOut() {
    VgaCore& vga = *vga_;
    Screen s;
    const ModeGeometry& g = vga.geometry();
    std::memcpy(s.dac, vga.dac(), sizeof s.dac);
    std::memcpy(s.attributePalette, vga.attributePalette(), sizeof s.attributePalette);
    s.depthBits = g.depthBits;
    s.text = g.depthBits == 0;
    s.width = g.width;
    s.height = g.height;
    s.rgb.assign(size_t(s.width) * s.height * 3, 0);
    if (s.width == 0 || s.height == 0) return s;
    bool blanked = (vga.seqReg(1) & 0x20) || !vga.paletteEnabled();
    Rgb colours[256];
    fillPalette(vga, vga.dac(), colours);
    if (s.text) {
        scanText(vga, g, colours, s);
        if (blanked) std::fill(s.rgb.begin(), s.rgb.end(), 0);
    } else if (!blanked) {
        scanGraphics(vga, g, colours, s);
    }
    return s;
}

}  // namespace pc
