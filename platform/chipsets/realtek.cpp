// RealTek RTG3106. Two bank ports of their own and an extended control register:
//
//   3D6h    read bank    the window's start for reads, 64 KB units
//   3D7h    write bank   the same for writes
//   GR 0Fh  extended control  bits 0-3 (0: the window in one piece)
//
// The chip answers none of the identification probes other boards answer.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class RealTek : public ChipModel {
public:
    explicit RealTek(uint32_t kb)
        : ChipModel("realtek", kb,
                    {
                        {RegFile::port, 0x3D6, 0x00, 0xFF, 0, true, "3D6h read bank"},
                        {RegFile::port, 0x3D7, 0x00, 0xFF, 0, true, "3D7h write bank"},
                        {RegFile::gc, 0x0F, 0x00, 0x0F, 0, false, "GR 0Fh extended control"},
                    },
                    {
                        graphicsMode(0x25, 640, 400, 8, 640),
                        graphicsMode(0x26, 640, 480, 8, 640),
                        graphicsMode(0x27, 800, 600, 8, 800),
                        graphicsMode(0x28, 1024, 768, 8, 1024),
                        graphicsMode(0x37, 1280, 1024, 8, 1280),
                    }) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        read = uint32_t(reg(RegFile::port, 0x3D6)) << 16;
        write = uint32_t(reg(RegFile::port, 0x3D7)) << 16;
    }
};

}  // namespace

std::unique_ptr<Chipset> makeRealTek(uint32_t kb) { return std::make_unique<RealTek>(kb); }

}  // namespace pc
