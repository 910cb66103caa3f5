// Speed of the screen writer: a 1024x768 picture written row by row through writeRow in 8-, 16-
// and 24-bit VESA modes of 1024x768, unscaled (the direct path), at shrink 2 and at zoom x2, each
// compared in the same run with plain memory copies of the same bytes into video memory:
//   window copy - the same screen lines copied through the A000h window (bank switches included);
//   raw copy    - the same bytes copied straight into the video memory array.
// Usage: bench_screen_writer [runs]   (default 7; each figure is the best run)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/card_driver.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "display/view_geometry.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

using namespace display;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

template <class F>
double bestSeconds(int runs, F&& body) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

struct Case {
    const char* name;
    int shrink;
    int zoomStep;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    pc::MachineConfig cfg;
    cfg.adapter = "vesa";
    cfg.videoKB = 4096;
    cfg.virtualClock = true;
    pc::Machine machine(cfg);
    pc::Machine::install(&machine);

    const struct {
        int depth;
        int bits;
        uint16_t vesaMode;
    } depths[] = {{depth8, 8, 0x105}, {depth16, 16, 0x117}, {depth24, 24, 0x118}};
    const Case cases[] = {{"direct", 1, 4}, {"shrink 2", 2, 4}, {"zoom x2", 1, 3}};

    std::printf("%-6s %-9s %10s %12s %10s %12s %10s\n", "depth", "path", "writeRow", "window copy", "ratio", "raw copy",
                "ratio");
    for (const auto& d : depths) {
        const int bpp = bytesPerPixel(d.depth);
        ModeList modes{};
        modes[0] = {vesa,   int16_t(kWidth),     int16_t(kHeight),     int16_t(d.depth),
                    0x4F02, int16_t(d.vesaMode), int16_t(kWidth * bpp)};
        sizeLineBuffer(modes);
        screenState = {};
        viewGeometry = {};
        viewGeometry.pictureWidth = kWidth;
        viewGeometry.pictureHeight = kHeight;
        enterMode(modes, 0, false);

        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * bpp);
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 2654435761u >> 13);

        for (const Case& c : cases) {
            viewGeometry.shrink = c.shrink;
            viewGeometry.zoomStep = c.zoomStep;
            viewGeometry.centreX = kWidth / 2;
            viewGeometry.centreY = kHeight / 2;
            computeViewGeometry();
            const ViewGeometry g = viewGeometry;
            const size_t rowBytes = size_t(kWidth) * bpp;

            double writer = bestSeconds(runs, [&] {
                for (int32_t r = 0; r < kHeight; ++r) writeRow(r, picture.data() + r * rowBytes);
            });

            // The screen lines the writer filled: their offsets and length.
            std::vector<uint32_t> lineOffsets;
            for (int32_t y = g.screenY0; y < g.screenYEnd && y < g.screenHeight; ++y)
                lineOffsets.push_back(uint32_t(y) * cardDriver.lineStride + uint32_t(g.screenX0) * bpp);
            const uint32_t lineBytes = uint32_t(g.screenRowBytes);
            // Each line copies its own part of the picture, so both sides read memory alike.
            auto sourceOf = [&](size_t line) {
                return picture.data() + (line * lineBytes) % (picture.size() - lineBytes);
            };

            double window = bestSeconds(runs, [&] {
                for (size_t line = 0; line < lineOffsets.size(); ++line) {
                    const uint32_t o = lineOffsets[line];
                    const uint8_t* source = sourceOf(line);
                    uint32_t done = 0;
                    while (done < lineBytes) {
                        uint32_t at = o + done;
                        int16_t bank = int16_t(at >> 16);
                        if (bank != cardDriver.currentBank) switchBank(bank);
                        uint32_t piece = std::min(lineBytes - done, 0x10000 - (at & 0xFFFF));
                        pc::copyToWindow(uint16_t(at), source + done, piece);
                        done += piece;
                    }
                }
            });
            std::vector<uint8_t>& vram = machine.vga().vram();
            double raw = bestSeconds(runs, [&] {
                for (size_t line = 0; line < lineOffsets.size(); ++line)
                    std::memcpy(vram.data() + lineOffsets[line], sourceOf(line), lineBytes);
            });
            std::printf("%-6d %-9s %8.3f ms %9.3f ms %9.2fx %9.3f ms %9.2fx\n", d.bits, c.name, writer * 1e3,
                        window * 1e3, writer / window, raw * 1e3, writer / raw);
        }
    }
    pc::Machine::install(nullptr);
    return 0;
}
