// A board known only through its VESA BIOS (version 1.2): the standard VESA mode numbers, two
// windows at A000h (window A for reads, window B for writes) moved by 4F05h, and a mode
// information block that reports the window granularity and line length the board is built
// with. Its chip registers are private to the BIOS; programs reach them only through 4F05h.
//
// The board is built with 64 KB windows and packed lines; `configure` builds other boards (4 KB
// granularity, lines padded to a multiple of some length), as a different ROM would.
#pragma once

#include "platform/chipsets/chip_model.h"

namespace pc {

class VesaBoard : public ChipModel {
public:
    explicit VesaBoard(uint32_t videoKB);
    // granularityKB: 1 to 64, a power of two; lineAlign: bytes per line are rounded up to it.
    // Takes effect at the next mode set. False for values a VESA BIOS cannot report.
    bool configure(uint16_t granularityKB, uint32_t lineAlign);
    uint16_t granularityKB() const { return granularityKB_; }

    // A mode's geometry as this board sets it (lines padded as configured).
    ModeGeometry geometryOf(const BiosMode& m) const;

    // Window moves (4F05h) are what programs call most, once or twice per screen line: they are
    // answered here without the general dispatch; everything else goes the usual way.
    bool int10(Regs& r) override;

protected:
    bool extension(Regs& r) override;
    void bankOffsets(uint32_t& read, uint32_t& write) const override;
    void resetForModeSet() override;
    std::string romText() const override;
    void fillRom(std::vector<uint8_t>& rom) const override;

private:
    const BiosMode* known(uint16_t number) const;
    // Points the A000h window at the positions of windows A and B.
    void moveWindows();

    uint16_t granularityKB_ = 64;
    uint32_t lineAlign_ = 1;
    uint16_t windowA_ = 0, windowB_ = 0;  // positions in granularity units
    uint16_t currentMode_ = 0x0003;
};

}  // namespace pc
