/*
 * Builds the VESA BIOS data: the controller information block, the per-mode information block, and
 * the ROM area they point into. writeInfoBlock hands out far pointers C000h:kRomOemString and
 * C000h:kRomModeList, which only hold the OEM text and mode list once fillRom has written them.
 */
#include "platform/chipsets/vbe.h"

#include <algorithm>
#include <cstring>

namespace pc::vbe {

namespace {
// Little-endian, as VBE blocks store words.
void putWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
}  // namespace

uint32_t packedBytesPerLine(uint16_t width, uint8_t bits) {
    // Planar 4-bit modes hold one bit per pixel in each plane, so 800 gives 100; other depths
    // round up to whole bytes, so 800 at 15 bits gives 1600.
    if (bits == 4) return width / 8u;
    return width * uint32_t((bits + 7) / 8);
}

void writeInfoBlock(uint8_t* b, uint32_t videoKB) {
    std::memset(b, 0, kBlockBytes);
    std::memcpy(b, "VESA", 4);
    putWord(b + 4, 0x0102);
    putWord(b + 6, kRomOemString);
    putWord(b + 8, 0xC000);
    putWord(b + 14, kRomModeList);
    putWord(b + 16, 0xC000);
    // Total memory in 64 KB units, for example 1024 KB gives 16.
    putWord(b + 18, uint16_t(std::min<uint32_t>(videoKB / 64, 0xFFFF)));
}

void writeModeInfo(uint8_t* b, const ModeGeometry& g, bool supported, const Windows& w, uint32_t videoBytes) {
    std::memset(b, 0, kBlockBytes);
    // Attributes: supported, extended information, colour, graphics.
    putWord(b + 0, uint16_t(0x1A | (supported ? 1 : 0)));
    b[2] = w.attributesA;
    b[3] = w.attributesB;
    putWord(b + 4, w.granularityKB);
    putWord(b + 6, 64);
    putWord(b + 8, w.segmentA);
    putWord(b + 10, w.segmentB);
    putWord(b + 16, uint16_t(std::min<uint32_t>(g.bytesPerLine, 0xFFFF)));
    putWord(b + 18, g.width);
    putWord(b + 20, g.height);
    b[22] = 8;
    b[23] = 16;
    b[24] = g.planar ? 4 : 1;
    b[25] = g.depthBits;
    b[26] = 1;
    // Memory model codes: 3 planar, 4 packed pixel, 6 direct colour.
    b[27] = g.planar ? 3 : g.depthBits == 8 ? 4 : 6;  // planar, packed pixel, direct colour
    uint64_t page = uint64_t(g.bytesPerLine) * g.height * (g.planar ? 4 : 1);
    // Counts image pages beyond the first, for example 640-byte lines times 480 rows is 307200
    // bytes, so 1 MB fits 3 pages and the field is 2. It is 0 when a page is empty or larger than
    // memory.
    b[29] = uint8_t(page && page <= videoBytes ? std::min<uint64_t>(videoBytes / page - 1, 0xFF) : 0);
    b[30] = 1;
    // Direct colour: mask size and position of red, green, blue, reserved.
    static constexpr uint8_t k15[8] = {5, 10, 5, 5, 5, 0, 1, 15};
    static constexpr uint8_t k16[8] = {5, 11, 6, 5, 5, 0, 0, 0};
    static constexpr uint8_t k24[8] = {8, 16, 8, 8, 8, 0, 0, 0};
    // Depths other than 15, 16 and 24 keep these fields zero.
    const uint8_t* masks = g.depthBits == 15 ? k15 : g.depthBits == 16 ? k16 : g.depthBits == 24 ? k24 : nullptr;
    if (masks) std::memcpy(b + 31, masks, 8);
}

void fillRom(std::vector<uint8_t>& rom, const std::string& oem, const std::vector<uint16_t>& modes) {
    if (rom.size() < 0x200) rom.resize(0x200, 0xFF);
    // Truncated to leave room for the terminator before the mode list begins.
    std::string text = oem.substr(0, kRomModeList - kRomOemString - 1);
    std::copy(text.begin(), text.end(), rom.begin() + kRomOemString);
    rom[kRomOemString + text.size()] = 0;
    size_t at = kRomModeList;
    for (size_t i = 0; i < modes.size() && i < kMaxListedModes; ++i, at += 2) putWord(&rom[at], modes[i]);
    // Ends the list; modes beyond kMaxListedModes are dropped.
    putWord(&rom[at], 0xFFFF);
}

}  // namespace pc::vbe
