// Oak Technology OTI-067/077. Extended registers behind the pair 3DEh (index) / 3DFh (data):
//
//   11h  bank      7 6 5 4 3 2 1 0
//                  r r r r w w w w   r: read bank, w: write bank (64 KB each)
//   0Dh  memory    bits 6-7 (read only): 0 = 256 KB, 2 = 512 KB, 3 = 1 MB or more
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class Oak : public ChipModel {
public:
    explicit Oak(uint32_t kb)
        : ChipModel("oak", kb,
                    {
                        {RegFile::ext, 0x0D,
                         uint8_t(kb >= 1024  ? 0xC0
                                 : kb >= 512 ? 0x80
                                             : 0x00),
                         0x3F, 0, false, "0Dh memory"},
                        {RegFile::ext, 0x11, 0x00, 0xFF, 0, true, "11h bank"},
                    },
                    {
                        graphicsMode(0x52, 800, 600, 4, 100),
                        graphicsMode(0x56, 1024, 768, 4, 128),
                        graphicsMode(0x58, 1280, 1024, 4, 160),
                        graphicsMode(0x53, 640, 480, 8, 640),
                        graphicsMode(0x54, 800, 600, 8, 800),
                        graphicsMode(0x59, 1024, 768, 8, 1024),
                        graphicsMode(0x5B, 640, 400, 15, 1280),
                        graphicsMode(0x5C, 640, 480, 15, 1280),
                    },
                    0x3DE) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t b = reg(RegFile::ext, 0x11);
        read = uint32_t(b >> 4) << 16;
        write = uint32_t(b & 0x0F) << 16;
    }
};

}  // namespace

std::unique_ptr<Chipset> makeOak(uint32_t kb) { return std::make_unique<Oak>(kb); }

}  // namespace pc
