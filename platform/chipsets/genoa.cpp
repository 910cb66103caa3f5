// Genoa GVGA. The bank register sits in the sequencer:
//
//   SR 06h  bank    7 6 5 4 3 2 1 0
//                   . p r r r w w w   p: 64 KB paging on; r: read bank; w: write bank
//   CR 2Eh  config  bits 0-1: extended timing
//
// Three bank bits: the window reaches 512 KB.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class Genoa : public ChipModel {
public:
    explicit Genoa(uint32_t kb)
        : ChipModel("genoa", kb,
                    {
                        {RegFile::seq, 0x06, 0x00, 0x7F, 0, true, "SR 06h bank"},
                        {RegFile::crtc, 0x2E, 0x00, 0x03, 0, false, "CR 2Eh config"},
                    },
                    {
                        graphicsMode(0x79, 800, 600, 4, 100),
                        graphicsMode(0x5F, 1024, 768, 4, 128),
                        graphicsMode(0x7E, 640, 400, 8, 640),
                        graphicsMode(0x5C, 640, 480, 8, 640),
                        graphicsMode(0x5D, 720, 512, 8, 720),
                        graphicsMode(0x5E, 800, 600, 8, 800),
                    }) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t b = reg(RegFile::seq, 0x06);
        if (!(b & 0x40)) {
            read = write = 0;
            return;
        }
        read = uint32_t((b >> 3) & 7) << 16;
        write = uint32_t(b & 7) << 16;
    }
};

}  // namespace

std::unique_ptr<Chipset> makeGenoa(uint32_t kb) { return std::make_unique<Genoa>(kb); }

}  // namespace pc
