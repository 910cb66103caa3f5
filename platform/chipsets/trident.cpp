// Trident TVGA 8900. The chip has two sets of mode-control registers at SR 0Dh/0Eh, "old" and
// "new"; which set answers is flipped through SR 0Bh:
//
//   SR 0Bh  version   reading it selects the new set and returns the version (4 here: a
//                     new chip); writing it selects the old set
//   SR 0Eh  new set:  bits 0-3 bank (64 KB, reads and writes); bit 1 is inverted as it is
//                     written, so programs write bank XOR 02h
//           old set:  mode control 2, no bank
//   SR 0Dh  mode control 1 (one per set)
//   CR 1Fh  memory    bits 0-1 (read only): 0 = 256 KB, 1 = 512 KB, 2 = 768 KB, 3 = 1 MB
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kVersion = 0x04;

class Trident : public ChipModel {
public:
    explicit Trident(uint32_t kb)
        : ChipModel("trident", kb,
                    {
                        // SR 0Bh, 0Dh and 0Eh switch between their two sets in specialIn/Out;
                        // the entries here only name them.
                        {RegFile::seq, 0x0B, kVersion, 0x00, 0, false, "SR 0Bh version"},
                        {RegFile::seq, 0x0D, 0x00, 0x00, 0, false, "SR 0Dh mode control 1"},
                        {RegFile::seq, 0x0E, 0x00, 0x00, 0, false, "SR 0Eh mode control 2 / bank"},
                        {RegFile::crtc, 0x1F,
                         uint8_t(kb >= 1024  ? 3
                                 : kb >= 768 ? 2
                                 : kb >= 512 ? 1
                                             : 0),
                         0xFC, 0, false, "CR 1Fh memory"},
                    },
                    {
                        graphicsMode(0x5B, 800, 600, 4, 100),
                        graphicsMode(0x5F, 1024, 768, 4, 128),
                        graphicsMode(0x5C, 640, 400, 8, 640),
                        graphicsMode(0x5D, 640, 480, 8, 640),
                        graphicsMode(0x5E, 800, 600, 8, 800),
                        graphicsMode(0x62, 1024, 768, 8, 1024),
                        graphicsMode(0x74, 640, 480, 15, 1280),
                        graphicsMode(0x76, 800, 600, 15, 1600),
                        graphicsMode(0x75, 640, 480, 16, 1280),
                        graphicsMode(0x77, 800, 600, 16, 1600),
                    }) {}

protected:
    bool specialIn(uint16_t port, uint8_t& value, bool peeking) override {
        if (port != 0x3C5) return false;
        uint8_t i = seqIndex();
        if (i == 0x0B) {
            if (!peeking) newSet_ = true;
            value = kVersion;
            return true;
        }
        if (i == 0x0D || i == 0x0E) {
            value = newSet_ ? newRegs_[i - 0x0D] : oldRegs_[i - 0x0D];
            return true;
        }
        return false;
    }
    bool specialOut(uint16_t port, uint8_t value) override {
        if (port != 0x3C5) return false;
        uint8_t i = seqIndex();
        if (i == 0x0B) {
            newSet_ = false;
            return true;
        }
        if (i == 0x0D || i == 0x0E) {
            if (!newSet_) {
                oldRegs_[i - 0x0D] = value;
            } else if (i == 0x0E) {
                newRegs_[1] = uint8_t(value ^ 0x02);
                route();
            } else {
                newRegs_[0] = value;
            }
            return true;
        }
        return false;
    }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        read = write = uint32_t(newRegs_[1] & 0x0F) << 16;
    }
    void resetForModeSet() override { newRegs_[1] = 0; }

private:
    bool newSet_ = false;
    uint8_t oldRegs_[2] = {0, 0};
    uint8_t newRegs_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<Chipset> makeTrident(uint32_t kb) { return std::make_unique<Trident>(kb); }

}  // namespace pc
