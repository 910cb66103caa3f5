// The plain VGA: no registers beyond the standard ones, no BIOS extensions, a ROM with the
// option-ROM signature and a neutral identification text.
#pragma once

#include "platform/chipset.h"

namespace pc {

class PlainVga : public Chipset {
public:
    std::string name() const override { return "vga"; }
    bool portIn(uint16_t, uint8_t&) override { return false; }
    bool portOut(uint16_t, uint8_t) override { return false; }
    bool int10(Regs&) override { return false; }
    void fillRom(std::vector<uint8_t>& rom) const override;
};

}  // namespace pc
