#include "display/palette.h"

#include <algorithm>
#include <vector>

#include "display/card_driver.h"
#include "display/view_geometry.h"
#include "platform/pc.h"

namespace display {

PaletteState palette;

void deriveAdjustment() {
    PaletteState& p = palette;
    p.gain = int32_t(p.brightness) + p.contrast;
    p.bias1 = int32_t(p.offset1) - 2 * int32_t(p.contrast);
    p.bias2 = int32_t(p.offset2) - 2 * int32_t(p.contrast);
    p.bias3 = int32_t(p.offset3) - 2 * int32_t(p.contrast);
}

void setDacBlock(const uint8_t* buffer, uint16_t first, uint16_t count) {
    pc::Regs r;
    r.ax = 0x1012;
    r.bx = first;
    r.cx = count;
    // The BIOS only reads the block; the register record has no const pointer.
    r.esPtr = const_cast<uint8_t*>(buffer);
    videoBios(r);
}

AdjustedColour adjustColour(int32_t c1, int32_t c2, int32_t c3) {
    const PaletteState& p = palette;
    // An arithmetic shift: a negative gain darkens, rounding toward minus infinity.
    int32_t a1 = c1 + ((c1 * p.gain) >> 6) + p.bias1;
    int32_t a2 = c2 + ((c2 * p.gain) >> 6) + p.bias2;
    int32_t a3 = c3 + ((c3 * p.gain) >> 6) + p.bias3;
    auto inRange = [](int32_t v) { return v >= 0 && v <= 255; };
    if (inRange(a1) && inRange(a2) && inRange(a3)) return {a1, a2, a3, true};
    return {c1, c2, c3, false};
}

void programPalette() {
    PaletteState& p = palette;
    uint8_t dac[256][3] = {};  // entries past paletteCount stay black
    int32_t brightest = -1, darkest = 32760;
    // Without entries, text uses entry 0 for both (the DAC is all black then anyway).
    p.brightestIndex = 0;
    p.darkestIndex = 0;
    const int count = std::clamp<int>(p.paletteCount, 0, 256);
    for (int i = 0; i < count; ++i) {
        const uint8_t* c = p.paletteBuffer[i];
        uint8_t* e = dac[i];
        e[0] = uint8_t(c[0] >> 2);
        e[1] = uint8_t(c[1] >> 2);
        e[2] = uint8_t(c[2] >> 2);
        AdjustedColour a = adjustColour(c[0], c[1], c[2]);
        if (a.valid) {
            e[0] = uint8_t(a.c1 >> 2);
            e[1] = uint8_t(a.c2 >> 2);
            e[2] = uint8_t(a.c3 >> 2);
        }
        int32_t sum = e[0] + e[1] + e[2];
        if (sum > brightest) {
            brightest = sum;
            p.brightestIndex = int16_t(i);
        }
        if (sum < darkest) {
            darkest = sum;
            p.darkestIndex = int16_t(i);
        }
    }
    setDacBlock(&dac[0][0], 0, 256);
    if (screenState.currentDepth == depth4) {
        for (uint16_t i = 0; i < 16; ++i) {
            pc::Regs r;
            r.ax = 0x1000;
            r.bx = uint16_t(i | (i << 8));  // BL register, BH value: colour i shows DAC entry i
            videoBios(r);
        }
    }
}

void refreshMode(const ModeList& modes, int slot, bool clearBeforeDraw) {
    enterMode(modes, slot, clearBeforeDraw);
    computeViewGeometry();
    if (screenState.currentDepth == depth4 || screenState.currentDepth == depth8) programPalette();
}

void buildColourDeltas(ShownAdjustment& shown) {
    fillColourDeltas(shown);
    const PaletteState& p = palette;
    shown.gain = p.gain;
    shown.offset1 = p.offset1;
    shown.offset2 = p.offset2;
    shown.offset3 = p.offset3;
    adjustScreenColours();
}

void fillColourDeltas(const ShownAdjustment& shown) {
    deriveAdjustment();
    PaletteState& p = palette;
    const int depth = screenState.currentDepth;
    // 15/16-bit components come back from the pixel with their low bits 0; adding 3 rounds the
    // adjusted value to the nearest step when it is packed again.
    const int32_t m = (depth == depth15 || depth == depth16) ? 3 : 0;
    const int32_t gainChange = p.gain - shown.gain;
    const int32_t offsetChange[3] = {p.offset1 - shown.offset1, p.offset2 - shown.offset2, p.offset3 - shown.offset3};
    for (int32_t w = 0; w < 256; ++w) {
        int32_t base = (w * gainChange) >> 6;
        for (int n = 0; n < 3; ++n) {
            int32_t d = base + offsetChange[n] + m;
            p.paletteBuffer[w][n] = uint8_t(int8_t(d > -128 && d < 127 ? d : 0));
        }
    }
}

namespace {

int32_t delta(int table, int32_t value) { return int8_t(palette.paletteBuffer[value & 0xFF][table]); }

bool inByte(int32_t v) { return v >= 0 && v <= 255; }

// One packed pixel through the delta tables; it stays as it was when a component would leave 0..255.
void adjustPixel(uint8_t* px, int depth) {
    if (depth == depth24) {
        int32_t low = px[0] + delta(0, px[0]), middle = px[1] + delta(1, px[1]), high = px[2] + delta(2, px[2]);
        if (inByte(low) && inByte(middle) && inByte(high)) {
            px[0] = uint8_t(low);
            px[1] = uint8_t(middle);
            px[2] = uint8_t(high);
        }
        return;
    }
    const uint32_t word = uint32_t(px[0] | (px[1] << 8));
    int32_t low, middle, high;
    if (depth == depth15) {
        low = int32_t(word & 0x1F) << 3;
        middle = int32_t(word & 0x3E0) >> 2;
        high = int32_t(word & 0x7C00) >> 7;
    } else {
        low = int32_t(word & 0x1F) << 3;
        middle = int32_t(word & 0x7E0) >> 3;
        high = int32_t(word & 0xF800) >> 8;
    }
    low += delta(0, low);
    middle += delta(1, middle);
    high += delta(2, high);
    if (!inByte(low) || !inByte(middle) || !inByte(high)) return;
    uint32_t packed = depth == depth15 ? (((middle << 2) & 0x3E0) | ((high << 7) & 0x7C00) | (low >> 3))
                                       : (((middle << 3) & 0x7E0) | ((high << 8) & 0xF800) | (low >> 3));
    px[0] = uint8_t(packed);
    px[1] = uint8_t(packed >> 8);
}

// Moves `count` bytes between video memory at the 32-bit offset `o` and `line`, switching banks
// only when the next piece lies in another bank than the current one.
template <bool Write>
void transferLine(uint32_t o, uint8_t* line, uint32_t count) {
    while (count > 0) {
        int16_t bank = int16_t(o >> 16);
        if (bank != cardDriver.currentBank) switchBank(bank);
        uint32_t offset = o & 0xFFFF;
        uint32_t piece = std::min<uint32_t>(count, 0x10000 - offset);
        if (Write) {
            pc::copyToWindow(uint16_t(offset), line, piece);
        } else {
            pc::copyFromWindow(uint16_t(offset), line, piece);
        }
        line += piece;
        o += piece;
        count -= piece;
    }
}

}  // namespace

void adjustScreenColours() {
    const int depth = screenState.currentDepth;
    if (depth != depth15 && depth != depth16 && depth != depth24) return;
    const ViewGeometry& g = viewGeometry;
    if (!g.drawable || g.screenRowBytes <= 0) return;
    const uint32_t bpp = uint32_t(g.bytesPerPixel);
    // Lines below the screen show nothing; leaving them alone keeps memory past the screen intact.
    const int32_t yEnd = std::min(g.screenYEnd, g.screenHeight);
    std::vector<uint8_t> line(size_t(g.screenRowBytes));
    for (int32_t y = std::max(g.screenY0, 0); y < yEnd; ++y) {
        const uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(g.screenX0) * bpp;
        transferLine<false>(o, line.data(), uint32_t(line.size()));
        for (int32_t x = 0; x < g.usedWidth; ++x) {
            // A 24-bit pixel at the very end of a bank is left as it is.
            if (depth == depth24 && ((o + uint32_t(x) * 3) & 0xFFFF) >= 0xFFFD) continue;
            adjustPixel(&line[size_t(x) * bpp], depth);
        }
        transferLine<true>(o, line.data(), uint32_t(line.size()));
    }
}

void adjustPackedPixels(uint8_t* pixels, int32_t count) {
    const int depth = screenState.currentDepth;
    if (depth != depth15 && depth != depth16 && depth != depth24) return;
    const size_t bpp = depth == depth24 ? 3 : 2;
    for (int32_t x = 0; x < count; ++x) adjustPixel(pixels + size_t(x) * bpp, depth);
}

}  // namespace display
