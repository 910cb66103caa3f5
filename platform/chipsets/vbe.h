// The VESA BIOS extension's data structures (version 1.2), shared by the VESA board and the S3
// BIOS. Both blocks are exactly 256 bytes; nothing is ever written past that.
//
// Information block (4F00h): "VESA", version 0102h, far pointer to the OEM string, capabilities,
// far pointer to the mode list (words ending in FFFFh), memory in 64 KB units. The string and the
// list live in the ROM image at C000:0100h and C000:0140h.
//
// Mode information block (4F01h), the fields programs use:
//   0 attributes   2 window A attributes   3 window B attributes   4 granularity (KB)
//   6 window size (KB)   8 window A segment   10 window B segment   12 window function (0)
//   16 bytes per scan line   18 width   20 height   22 character cell   24 planes
//   25 bits per pixel   26 banks   27 memory model   28 bank size   29 image pages
//   31.. direct-colour mask sizes and positions
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chipset.h"

namespace pc::vbe {

constexpr uint16_t kOk = 0x004F;
constexpr uint16_t kFailed = 0x014F;
constexpr size_t kBlockBytes = 256;
constexpr uint16_t kRomOemString = 0x0100;
constexpr uint16_t kRomModeList = 0x0140;
constexpr size_t kMaxListedModes = (0x200 - kRomModeList) / 2 - 1;

// Window attributes: bit 0 exists, bit 1 readable, bit 2 writable.
constexpr uint8_t kWindowAbsent = 0x00, kWindowRead = 0x03, kWindowWrite = 0x05, kWindowReadWrite = 0x07;

struct Windows {
    uint8_t attributesA, attributesB;
    uint16_t segmentA, segmentB;
    uint16_t granularityKB;
};

void writeInfoBlock(uint8_t* block, uint32_t videoKB);
void writeModeInfo(uint8_t* block, const ModeGeometry& g, bool supported, const Windows& w, uint32_t videoBytes);
void fillRom(std::vector<uint8_t>& rom, const std::string& oem, const std::vector<uint16_t>& modes);

// Packed line length of a mode: width / 8 per plane for 16 colours, else width x bytes per pixel.
uint32_t packedBytesPerLine(uint16_t width, uint8_t bits);

}  // namespace pc::vbe
