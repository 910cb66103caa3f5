// Ahead V5000, versions A and B. The extensions live in the graphics controller and are
// switched on through GR 0Fh:
//
//   GR 0Fh  enable / version     7 6 5 4 3 2 1 0
//                                . . E . v v v v   E: extensions on (the BIOS writes 20h)
//                                                  v: version, read only (0 = A, 1 = B)
//   GR 0Dh  segment (while E)    A: . . . . . s s s   s: bank bits 3-1; bank bit 0 is Misc bit 5
//                                B: r r r r w w w w   r: read bank, w: write bank (64 KB each)
//
// Version A thus reaches 16 banks (1 MB): three bits in GR 0Dh and the page bit in Misc.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kExtensions = 1;

class Ahead : public ChipModel {
public:
    Ahead(bool versionB, uint32_t kb)
        : ChipModel(versionB ? "ahead-b" : "ahead-a", kb,
                    {
                        {RegFile::gc, 0x0F, uint8_t(versionB ? 0x01 : 0x00), 0x20, 0, false, "GR 0Fh enable"},
                        {RegFile::gc, 0x0D, 0x00, uint8_t(versionB ? 0xFF : 0x07), kExtensions, true, "GR 0Dh segment"},
                    },
                    modesFor(versionB)),
          versionB_(versionB) {}

protected:
    bool unlocked(uint8_t) const override { return reg(RegFile::gc, 0x0F) & 0x20; }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t seg = reg(RegFile::gc, 0x0D);
        if (versionB_) {
            read = uint32_t(seg >> 4) << 16;
            write = uint32_t(seg & 0x0F) << 16;
        } else {
            read = write = uint32_t(((seg & 7) << 1) | ((miscValue() >> 5) & 1)) << 16;
        }
    }
    void resetForModeSet() override {
        ChipModel::resetForModeSet();
        store(RegFile::gc, 0x0F, uint8_t(reg(RegFile::gc, 0x0F) | 0x20));  // the BIOS leaves them on
        if (!versionB_) setMiscPageBit(false);
    }

private:
    static std::vector<BiosMode> modesFor(bool versionB) {
        std::vector<BiosMode> m = {
            graphicsMode(0x71, 800, 600, 4, 100), graphicsMode(0x74, 1024, 768, 4, 128),
            graphicsMode(0x60, 640, 400, 8, 640), graphicsMode(0x61, 640, 480, 8, 640),
            graphicsMode(0x62, 800, 600, 8, 800),
        };
        if (versionB) m.push_back(graphicsMode(0x63, 1024, 768, 8, 1024));
        return m;
    }
    bool versionB_;
};

}  // namespace

std::unique_ptr<Chipset> makeAheadA(uint32_t kb) { return std::make_unique<Ahead>(false, kb); }
std::unique_ptr<Chipset> makeAheadB(uint32_t kb) { return std::make_unique<Ahead>(true, kb); }

}  // namespace pc
