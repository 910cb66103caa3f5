// The mode test: the mode is set, a palette programmed, and every line drawn in one palette entry
// (a ramp of colours, or the fill colour) until a key is waiting; a key then returns to text.
//
// Custom modes are typed without range checks, so the drawing bounds itself: a line never draws
// more pixels than its line width holds, and lines stop past the largest video memory any
// supported adapter has (4 MB; a 16-colour mode spreads it over four planes), so no size can make
// the test run for long or write anywhere but through the window.
#include <algorithm>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "setup/setup.h"

namespace setup {

namespace {

constexpr uint16_t kWindow = 0xA000;
constexpr uint32_t kLargestVideoMemory = 4u << 20;

// Pixels one line of `stride` bytes holds at a depth.
int32_t pixelsPerLine(uint16_t stride, int depth) {
    switch (depth) {
        case display::depth4: return int32_t(stride) * 8;
        case display::depth8: return stride;
        case display::depth15:
        case display::depth16: return stride / 2;
        case display::depth24: return stride / 3;
        default: return 0;
    }
}

// One line of an 8-bit mode: `count` bytes of `value` from byte offset `start`, split where the
// line crosses a bank.
void fillLine(uint32_t start, uint32_t count, uint8_t value) {
    while (count > 0) {
        uint16_t bank = uint16_t(start >> 16);
        if (int16_t(bank) != display::cardDriver.currentBank) display::switchBank(int16_t(bank));
        uint32_t inBank = std::min<uint32_t>(count, 0x10000u - (start & 0xFFFF));
        pc::fillWindow(uint16_t(start), value, inBank);
        start += inBank;
        count -= inBank;
    }
}

void drawLine(int32_t y, int32_t pixels, int depth, int entry, const std::array<uint8_t, 3>& c) {
    const uint16_t stride = display::cardDriver.lineStride;
    switch (depth) {
        case display::depth4:
            for (int32_t x = 0; x < pixels; ++x) display::putPixel4(x, y, uint8_t(entry % 16));
            break;
        case display::depth8: fillLine(uint32_t(y) * stride, uint32_t(pixels), uint8_t(entry)); break;
        case display::depth15: {
            uint16_t v = uint16_t((c[0] << 10) + (c[1] << 5) + c[2]);
            for (int32_t x = 0; x < pixels; ++x) display::putPixel16(x, y, v);
            break;
        }
        case display::depth16: {
            uint16_t v = uint16_t((c[0] << 11) + (c[1] << 5) + c[2]);
            for (int32_t x = 0; x < pixels; ++x) display::putPixel16(x, y, v);
            break;
        }
        case display::depth24:
            for (int32_t x = 0; x < pixels; ++x) display::putPixel24(x, y, uint16_t(c[0] | (c[1] << 8)), c[2]);
            break;
        default: break;
    }
}

}  // namespace

TestPalette testPalette(int depth) {
    TestPalette p{};
    if (session.fillColourOn) {
        int s = depth == display::depth24 ? 3 : (depth == display::depth15 || depth == display::depth16) ? 0 : 1;
        const int16_t fill[3] = {session.fillRed, session.fillGreen, session.fillBlue};
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k) p[size_t(i)][size_t(k)] = uint8_t((i == 0 ? fill[k] : 31 - fill[k]) << s);
        return p;
    }
    int m = 64, s = 0;
    if (depth == display::depth4) s = 2;
    if (depth == display::depth15 || depth == display::depth16) m = 32;
    if (depth == display::depth24) m = 256;
    for (int i = 0; i < 256; ++i) {
        int v = i << s;
        p[size_t(i)] = {uint8_t(v % m), uint8_t((v >> 1) % m), uint8_t((v >> 2) % m)};
    }
    return p;
}

void testMode(int row) {
    if (row < 0 || row >= display::kCatalogueRows) return;
    const display::VideoMode m = display::modeCatalogue[size_t(row)];
    if (m.card < 0) return;
    display::selectCardDriver(m.card);
    display::setVideoMode(uint16_t(m.modeAX), uint16_t(m.modeBX), uint16_t(m.bytesPerLine), m.card);

    const TestPalette pal = testPalette(m.depth);
    if (m.depth == display::depth4 || m.depth == display::depth8) {
        if (m.depth == display::depth4) {
            for (uint16_t i = 0; i < 16; ++i) {
                pc::Regs r;
                r.ax = 0x1000;
                r.bx = uint16_t(i | (i << 8));
                display::videoBios(r);
            }
        }
        uint8_t dac[256 * 3];
        for (size_t i = 0; i < 256; ++i)
            for (size_t k = 0; k < 3; ++k) dac[i * 3 + k] = pal[i][k];
        display::setDacBlock(dac, 0, 256);
    }

    const uint16_t stride = display::cardDriver.lineStride;
    const int32_t pixels = std::min<int32_t>(m.width, pixelsPerLine(stride, m.depth));
    const uint32_t reach = m.depth == display::depth4 ? kLargestVideoMemory / 4 : kLargestVideoMemory;
    for (int32_t y = 0; y < m.height; ++y) {
        if (uint32_t(y) * stride >= reach) break;
        if (pc::keyWaiting()) break;
        int entry = session.fillColourOn ? 0 : (y & 0xFF);
        drawLine(y, pixels, m.depth, entry, pal[size_t(entry)]);
    }

    pc::readBiosKey();
    display::restoreTextMode();
    pc::syncConsoleWithBios();
    session.boxShown = true;
}

}  // namespace setup
