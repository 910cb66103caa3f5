// Video Seven VRAM / 1024i. Extended sequencer registers SR 80h-FFh exist only while the
// extensions are enabled; SR 06h turns them on and off:
//
//   SR 06h  extensions   write EAh: on, AEh: off (other values leave it); reads 01h on, 00h off
//   SR F9h  page         bit 0: bank bit 0
//   SR F6h  bank select  7 6 5 4 3 2 1 0
//                        . . . . r r w w   r: read bank bits 2-3; w: write bank bits 2-3
//   Misc    bit 5        bank bit 1 (for reads and writes)
//   SR 8Eh  chip revision (read only)
//
// BIOS: 6F00h answers BX = 5637h ("V7"); 6F07h AH = memory in 256 KB units, bit 7 set for
// video RAM; 6F05h BL = mode sets an extended mode (AH = 00h does too); 6F04h returns the mode.
#include <algorithm>

#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kExtensions = 1;

class Video7 : public ChipModel {
public:
    explicit Video7(uint32_t kb)
        : ChipModel("video7", kb,
                    {
                        {RegFile::seq, 0x06, 0x00, 0x00, 0, false, "SR 06h extensions"},
                        {RegFile::seq, 0x8E, 0x70, 0x00, kExtensions, false, "SR 8Eh chip revision"},
                        {RegFile::seq, 0xF6, 0x00, 0xFF, kExtensions, true, "SR F6h bank select"},
                        {RegFile::seq, 0xF9, 0x00, 0x01, kExtensions, true, "SR F9h page"},
                    },
                    {
                        graphicsMode(0x62, 800, 600, 4, 100),
                        graphicsMode(0x65, 1024, 768, 4, 128),
                        graphicsMode(0x66, 640, 400, 8, 640),
                        graphicsMode(0x67, 640, 480, 8, 640),
                        graphicsMode(0x69, 800, 600, 8, 800),
                        graphicsMode(0x6A, 1024, 768, 8, 1024),
                    }) {}

protected:
    bool unlocked(uint8_t) const override { return enabled_; }
    bool hiddenWhenLocked(uint8_t) const override { return true; }
    bool specialIn(uint16_t port, uint8_t& value, bool) override {
        if (port != 0x3C5 || seqIndex() != 0x06) return false;
        value = enabled_ ? 0x01 : 0x00;
        return true;
    }
    bool specialOut(uint16_t port, uint8_t value) override {
        if (port != 0x3C5 || seqIndex() != 0x06) return false;
        if (value == 0xEA) enabled_ = true;
        if (value == 0xAE) enabled_ = false;
        return true;
    }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t f6 = reg(RegFile::seq, 0xF6);
        uint32_t low = (reg(RegFile::seq, 0xF9) & 1) | ((miscValue() >> 4) & 2);
        read = (((f6 >> 2) & 3) << 2 | low) << 16;
        write = ((f6 & 3) << 2 | low) << 16;
    }
    bool extension(Regs& r) override {
        switch (r.ax) {
            case 0x6F00: r.bx = 0x5637; return true;
            case 0x6F04: r.setAl(biosModeNumber()); return true;
            case 0x6F05: setMode(r.bl() & 0x7F, !(r.bl() & 0x80), uint8_t(r.bl() & 0x7F)); return true;
            case 0x6F07: {
                uint32_t units = std::min<uint32_t>(videoKB() / 256, 0x7F);
                r.setAh(uint8_t(0x80 | units));
                r.setAl(0x6F);
                r.bx = 0x0070;  // chip revision
                return true;
            }
            default: return false;
        }
    }
    void resetForModeSet() override {
        ChipModel::resetForModeSet();
        enabled_ = true;  // the BIOS leaves the extensions on
        setMiscPageBit(false);
    }

private:
    bool enabled_ = false;
};

}  // namespace

std::unique_ptr<Chipset> makeVideo7(uint32_t kb) { return std::make_unique<Video7>(kb); }

}  // namespace pc
