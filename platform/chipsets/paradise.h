// Western Digital / Paradise PVGA register set, shared by the Paradise boards and the
// Speedstar 24X (whose chip keeps the same bank and lock registers).
//
//   GR 0Fh  PR5 lock       bits 0-2: 5 opens PR0-PR4 for writing (reads always work)
//   GR 09h  PR0A bank      the window's start in 4 KB units, for reads and writes
//   GR 0Ah  PR0B bank B    second bank, used only when PR1 splits the window
//   GR 0Bh  PR1 memory     bits 6-7 (read only): 0/1 = 256 KB, 2 = 512 KB, 3 = 1 MB or more
//   GR 0Ch  PR2 video select
//   GR 0Dh  PR3 CRT lock
//   GR 0Eh  PR4 video control
//
// The BIOS leaves PR5 open after it sets one of its modes.
#pragma once

#include "platform/chipsets/chip_model.h"

namespace pc {

class ParadiseFamily : public ChipModel {
public:
    ParadiseFamily(std::string name, uint32_t kb, std::vector<BiosMode> modes);

protected:
    bool unlocked(uint8_t) const override;
    void bankOffsets(uint32_t& read, uint32_t& write) const override;
    void resetForModeSet() override;
};

}  // namespace pc
