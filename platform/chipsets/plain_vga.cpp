#include "platform/chipsets/plain_vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

void PlainVga::fillRom(std::vector<uint8_t>& rom) const {
    if (rom.size() < 0x200) rom.resize(0x200, 0);
    // Option-ROM header: 55h AAh, then the length in 512-byte blocks.
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = uint8_t(std::min<size_t>(rom.size() / 512, 0xFF));
    static const char kText[] = "glimt virtual PC video BIOS (VGA)";
    std::memcpy(&rom[0x60], kText, sizeof kText);
}

}  // namespace pc
