// Tseng Labs ET3000. The segment select register is a port of its own, always open:
//
//   3CDh  segment select  7 6 5 4 3 2 1 0
//                         c c r r r w w w   c: segment configuration (01 = 64 KB segments);
//                                           r: read bank; w: write bank
//   CR 25h  overflow high  bits 0-4 and 7
//
// Three bank bits: the window reaches 512 KB, the most this chip carries.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class Tseng : public ChipModel {
public:
    explicit Tseng(uint32_t kb)
        : ChipModel("tseng", kb,
                    {
                        {RegFile::port, 0x3CD, 0x40, 0xFF, 0, true, "3CDh segment select"},
                        {RegFile::crtc, 0x25, 0x00, 0x9F, 0, false, "CR 25h overflow high"},
                    },
                    {
                        graphicsMode(0x29, 800, 600, 4, 100),
                        graphicsMode(0x37, 1024, 768, 4, 128),
                        graphicsMode(0x3D, 1280, 1024, 4, 160),
                        graphicsMode(0x2D, 640, 350, 8, 640),
                        graphicsMode(0x2E, 640, 480, 8, 640),
                        graphicsMode(0x30, 800, 600, 8, 800),
                        graphicsMode(0x38, 1024, 768, 8, 1024),
                    }) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t s = reg(RegFile::port, 0x3CD);
        read = uint32_t((s >> 3) & 7) << 16;
        write = uint32_t(s & 7) << 16;
    }
    void resetForModeSet() override { store(RegFile::port, 0x3CD, 0x40); }
};

}  // namespace

std::unique_ptr<Chipset> makeTseng(uint32_t kb) { return std::make_unique<Tseng>(kb); }

}  // namespace pc
