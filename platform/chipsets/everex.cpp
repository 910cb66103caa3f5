// Everex Viewpoint. Two bank bits, one in the sequencer and one (inverted) in Misc:
//
//   SR 08h  control   bit 7: bank bit 0; bits 0-6: clock and mode control
//   Misc    bit 5     bank bit 1, inverted (0 selects the upper 128 KB)
//
// so the window reaches 4 banks (256 KB). BIOS: 7000h answers AL = 70h with the memory in CH
// bits 6-7 (0 = 256 KB, 1 = 512 KB, 2 = 1 MB, 3 = 2 MB); 0070h with BL = mode sets an extended
// mode; extended numbers that are not standard VGA numbers also work through AH = 00h.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class Everex : public ChipModel {
public:
    explicit Everex(uint32_t kb)
        : ChipModel("everex", kb, {{RegFile::seq, 0x08, 0x00, 0xFF, 0, true, "SR 08h control"}},
                    {
                        graphicsMode(0x02, 800, 600, 4, 100),
                        graphicsMode(0x20, 1024, 768, 4, 128),
                        graphicsMode(0x21, 1280, 1024, 4, 160),
                        graphicsMode(0x14, 640, 400, 8, 640),
                        graphicsMode(0x15, 512, 480, 8, 512),
                        graphicsMode(0x30, 640, 480, 8, 640),
                        graphicsMode(0x31, 800, 600, 8, 800),
                    }) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint32_t bank = ((reg(RegFile::seq, 0x08) >> 7) & 1) | ((~miscValue() >> 4) & 2);
        read = write = bank << 16;
    }
    bool extension(Regs& r) override {
        if (r.ax == 0x7000) {
            uint32_t kb = videoKB();
            uint8_t code = kb >= 2048 ? 3 : kb >= 1024 ? 2 : kb >= 512 ? 1 : 0;
            r.setAl(0x70);
            r.setCh(uint8_t(code << 6));
            r.setCl(0x02);  // colour monitor
            r.dx = 0x0673;  // board number
            return true;
        }
        if (r.ax == 0x0070) {
            // Mode 02h here is the 800x600 planar mode; through AH = 00h it stays the VGA's text mode.
            setMode(r.bl() & 0x7F, !(r.bl() & 0x80), uint8_t(r.bl() & 0x7F));
            return true;
        }
        return false;
    }
};

}  // namespace

std::unique_ptr<Chipset> makeEverex(uint32_t kb) { return std::make_unique<Everex>(kb); }

}  // namespace pc
