// Standard register sets and default palettes, and VgaCore::setMode, which writes a register set
// through the port bus the way a BIOS's mode set does.
#include <algorithm>
#include <cstring>

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "platform/vga_state.h"

namespace pc {

namespace {

// clang-format off
// The five standard modes' registers, as a VGA BIOS programs them.
// Layout of each: misc; SR 01h-04h (SR 00h is the reset register); CR 00h-18h; AR 00h-14h; GR 00h-08h.
constexpr VgaRegisterSet kText80x25 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x0C, 0x00, 0x0F, 0x08, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
};

constexpr VgaRegisterSet kPlanar320x200 = {  // mode 0Dh
    0x63,
    {0x03, 0x09, 0x0F, 0x00, 0x06},
    {0x2D, 0x27, 0x28, 0x90, 0x2B, 0x80, 0xBF, 0x1F, 0x00, 0xC0, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x00, 0x96, 0xB9, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
     0x01, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
};

constexpr VgaRegisterSet kPlanar640x350 = {  // mode 10h
    0xA3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x01, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
};

constexpr VgaRegisterSet kPlanar640x480 = {  // mode 12h
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
     0x01, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
};

constexpr VgaRegisterSet kPacked320x200 = {  // mode 13h
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
     0x41, 0x00, 0x0F, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
};

// clang-format on

// CR 12h with its overflow bits 8 (CR 07h bit 1) and 9 (CR 07h bit 6).
void setDisplayEnd(uint8_t* crtc, int lastLine) {
    crtc[0x12] = uint8_t(lastLine);
    crtc[7] = uint8_t((crtc[7] & ~0x42) | ((lastLine >> 8) & 1) << 1 | ((lastLine >> 9) & 1) << 6);
}

uint8_t miscFor(int lines, uint8_t fallback) {
    switch (lines) {
        case 350: return uint8_t((fallback & 0x0F) | 0xA0);
        case 400: return uint8_t((fallback & 0x0F) | 0x60);
        case 480: return uint8_t((fallback & 0x0F) | 0xE0);
        default: return fallback;
    }
}

}  // namespace

VgaRegisterSet registersFor(const ModeGeometry& g) {
    if (g.depthBits == 0) {
        VgaRegisterSet r = kText80x25;
        int columns = g.columns ? g.columns : 80;
        int cellHeight = g.cellHeight ? std::clamp<int>(g.cellHeight, 1, 32) : 16;
        int rows = g.rows ? g.rows : 25;
        r.crtc[1] = uint8_t(columns - 1);
        r.crtc[0x13] = uint8_t(columns / 2);
        r.crtc[9] = uint8_t((r.crtc[9] & 0xE0) | (cellHeight - 1));
        r.crtc[0x0A] = uint8_t(std::max(0, cellHeight - 3));
        r.crtc[0x0B] = uint8_t(std::max(0, cellHeight - 2));
        r.crtc[0x14] = uint8_t(std::min(0x1F, cellHeight - 1));
        int lines = std::min(1024, rows * cellHeight);
        if (lines == 350) {
            // The 350-line vertical timing.
            r.crtc[0x10] = 0x83;
            r.crtc[0x11] = 0x85;
            r.crtc[0x15] = 0x63;
            r.crtc[0x16] = 0xBA;
        }
        if (lines != 400) {
            setDisplayEnd(r.crtc, lines - 1);
            r.misc = miscFor(lines, r.misc);
        }
        if (g.cellWidth == 8) {
            r.seq[1] |= 0x01;
            r.misc &= uint8_t(~0x0C);  // 25 MHz dot clock for 8-dot cells
            r.attr[0x13] = 0x00;
        }
        return r;
    }
    if (g.planar) {
        if (g.width == 320 && g.height == 200) return kPlanar320x200;
        if (g.width == 640 && g.height == 350) return kPlanar640x350;
        VgaRegisterSet r = kPlanar640x480;
        r.crtc[1] = uint8_t(std::clamp(g.width / 8 - 1, 0, 255));
        r.crtc[0x13] = uint8_t(std::min<uint32_t>(255, g.bytesPerLine / 2));
        if (g.height > 0) setDisplayEnd(r.crtc, std::min(1023, g.height - 1));
        r.misc = miscFor(g.height, r.misc);
        return r;
    }
    if (g.width == 320 && g.height == 200 && g.depthBits == 8) return kPacked320x200;
    VgaRegisterSet r = kPacked320x200;
    r.crtc[9] = 0x40;  // no line doubling above 200 lines
    r.crtc[1] = uint8_t(std::clamp(g.width / 8 - 1, 0, 255));
    r.crtc[0x13] = uint8_t(std::min<uint32_t>(255, g.bytesPerLine / 8));
    if (g.height > 0) setDisplayEnd(r.crtc, std::min(1023, g.height - 1));
    r.misc = g.height == 200 ? 0x63 : miscFor(g.height, 0xE3);
    return r;
}

void defaultEgaDac(uint8_t (&dac)[256][3], bool cgaIntensity) {
    for (int i = 0; i < 64; ++i) {
        if (cgaIntensity) {
            // 200-line modes: bits 0-2 blue, green, red at 2/3, bit 4 adds 1/3 to all; brown keeps
            // its green at 1/3.
            int bright = (i >> 4) & 1;
            dac[i][0] = uint8_t(((i >> 2) & 1) * 0x2A + bright * 0x15);
            dac[i][1] = uint8_t(((i >> 1) & 1) * 0x2A + bright * 0x15);
            dac[i][2] = uint8_t((i & 1) * 0x2A + bright * 0x15);
            if ((i & 0x17) == 0x06) dac[i][1] = 0x15;
        } else {
            // rgbRGB: bits 0-2 add 2/3 of blue, green, red; bits 3-5 add 1/3.
            dac[i][0] = uint8_t(((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15);
            dac[i][1] = uint8_t(((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
            dac[i][2] = uint8_t((i & 1) * 0x2A + ((i >> 3) & 1) * 0x15);
        }
    }
}

void defaultVgaDac(uint8_t (&dac)[256][3]) {
    std::memset(dac, 0, sizeof dac);
    // 0-15: the sixteen text colours.
    uint8_t ega[256][3];
    defaultEgaDac(ega, false);
    static constexpr uint8_t kTextColours[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int i = 0; i < 16; ++i) std::memcpy(dac[i], ega[kTextColours[i]], 3);
    // 16-31: a grey ramp.
    static constexpr uint8_t kGrey[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                          0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int i = 0; i < 16; ++i) dac[16 + i][0] = dac[16 + i][1] = dac[16 + i][2] = kGrey[i];
    // 32-247: three brightnesses x three saturations x a wheel of 24 hues (blue, magenta, red,
    // yellow, green, cyan and back), each wheel built from five levels low..high.
    static constexpr uint8_t kLevels[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    };
    static constexpr uint8_t kWheel[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (int set = 0; set < 9; ++set)
        for (int h = 0; h < 24; ++h)
            for (int c = 0; c < 3; ++c) dac[32 + set * 24 + h][c] = kLevels[set][kWheel[h][c]];
}

void VgaCore::setMode(const ModeGeometry& geometry, bool clear) {
    State& s = *s_;
    PortBus& bus = s.m.ports();
    VgaRegisterSet r = registersFor(geometry);
    bus.outWord(0x3C4, 0x0100);  // synchronous reset while the clock changes
    bus.out(0x3C2, r.misc);
    for (uint8_t i = 1; i < 5; ++i) bus.outWord(0x3C4, uint16_t(r.seq[i] << 8 | i));
    bus.outWord(0x3C4, 0x0300);
    uint16_t crtc = (r.misc & 1) ? 0x3D4 : 0x3B4;
    bus.outWord(crtc, uint16_t((r.crtc[0x11] & 0x7F) << 8 | 0x11));  // unlock CR 00h-07h first
    for (uint8_t i = 0; i < 25; ++i) bus.outWord(crtc, uint16_t(r.crtc[i] << 8 | i));
    for (uint8_t i = 0; i < 9; ++i) bus.outWord(0x3CE, uint16_t(r.gc[i] << 8 | i));
    bus.in(uint16_t(crtc + 6));  // attribute flip-flop to "index"
    for (uint8_t i = 0; i < 21; ++i) {
        bus.out(0x3C0, i);
        bus.out(0x3C0, r.attr[i]);
    }
    bus.out(0x3C0, 0x20);  // give the palette back to the screen

    s.geometry = geometry;
    if (clear) {
        if (geometry.depthBits == 0) {
            for (size_t i = 0; i < s.text.size(); i += 2) {
                s.text[i] = 0x20;
                s.text[i + 1] = 0x07;
            }
        } else {
            std::fill(s.vram.begin(), s.vram.end(), 0);
        }
    }
}

}  // namespace pc
