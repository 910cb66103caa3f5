// Shared set-up of the screen writer tests: a fresh machine with a chosen chip-set model, the
// display modules reset, a mode entered through enterMode, and readers for the scan-out and video
// memory so that expectations are computed from the picture, not from the writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "display/view_geometry.h"
#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace writertest {

// Catalogue rows the tests use, by card and depth.
inline display::VideoMode paradiseMode(int depth) {
    using namespace display;
    switch (depth) {
        case depth4: return {paradise, 800, 600, depth4, 0x58, 0, 100};
        case depth15: return {paradise, 640, 480, depth15, 0x62, 0, 1280};
        default: return {paradise, 640, 480, depth8, 0x5F, 0, 640};
    }
}

inline display::VideoMode vesaMode(int depth) {
    using namespace display;
    switch (depth) {
        case depth4: return {vesa, 800, 600, depth4, 0x4F02, 0x102, 100};
        case depth15: return {vesa, 640, 480, depth15, 0x4F02, 0x110, 1280};
        case depth16: return {vesa, 640, 480, depth16, 0x4F02, 0x111, 1280};
        case depth24: return {vesa, 640, 480, depth24, 0x4F02, 0x112, 2048};
        default: return {vesa, 640, 480, depth8, 0x4F02, 0x101, 640};
    }
}

inline uint8_t from6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }
inline uint8_t from5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

class WriterTest : public ::testing::Test {
protected:
    void boot(const std::string& adapter, uint32_t kb = 1024) {
        pc::MachineConfig cfg;
        cfg.adapter = adapter;
        cfg.videoKB = kb;
        cfg.virtualClock = true;
        machine = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine.get());
        display::resetState();
    }
    void SetUp() override { boot("vesa", 4096); }
    void TearDown() override { pc::Machine::install(nullptr); }

    // Enters `mode` as slot 0 of a fresh list (clearing the screen) for a picture of the given
    // size, with the line buffer sized for that list, and lays out the view.
    void enter(const display::VideoMode& mode, int32_t pictureWidth, int32_t pictureHeight) {
        modes = {};
        modes[0] = mode;
        display::sizeLineBuffer(modes);
        display::viewGeometry.pictureWidth = pictureWidth;
        display::viewGeometry.pictureHeight = pictureHeight;
        display::viewGeometry.centreX = pictureWidth / 2;
        display::viewGeometry.centreY = pictureHeight / 2;
        display::screenState.currentModeIndex = -1;
        display::enterMode(modes, 0, true);
    }

    Rgb pixel(const pc::Screen& s, int x, int y) const {
        const uint8_t* p = &s.rgb[(size_t(y) * s.width + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // DAC entry i tells i back: red i & 63, green i >> 2, blue 0; the attribute palette is the
    // identity so a 4-bit colour number is its DAC entry.
    void loadTellingPalette() {
        std::vector<uint8_t> dac(768);
        for (int i = 0; i < 256; ++i) {
            dac[i * 3] = uint8_t(i & 63);
            dac[i * 3 + 1] = uint8_t(i >> 2);
        }
        display::setDacBlock(dac.data(), 0, 256);
        for (uint16_t i = 0; i < 16; ++i) {
            pc::Regs r;
            r.ax = 0x1000;
            r.bx = uint16_t(i | (i << 8));
            pc::int10(r);
        }
    }
    // The colour DAC entry i shows on a scan-out.
    static Rgb dacColour(const pc::Screen& s, int i) {
        return {from6(s.dac[i][0]), from6(s.dac[i][1]), from6(s.dac[i][2])};
    }
    static Rgb tellingColour(uint8_t index) { return {from6(index & 63), from6(uint8_t(index >> 2)), 0}; }

    // Video memory as a linear byte array (packed modes).
    uint8_t vramByte(uint32_t offset) { return machine->vga().vram()[offset]; }
    // One byte of plane `plane` (planar modes).
    uint8_t planeByte(int plane, uint32_t offset) {
        return machine->vga().vram()[size_t(plane) * machine->vga().planeBytes() + offset];
    }

    void pressKey(uint16_t code) { machine->bda().pushKey(code); }

    std::unique_ptr<pc::Machine> machine;
    display::ModeList modes{};
};

}  // namespace writertest
