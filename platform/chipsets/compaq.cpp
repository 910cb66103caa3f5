// Compaq Advanced VGA. Extended graphics-controller registers behind an unlock value:
//
//   GR 0Fh  unlock       bits 0-3; 05h opens GR 40h-4Fh for writing
//   GR 45h  page         the window's start in 4 KB units, for reads and writes
//
// BIOS: BF03h returns with AX unchanged and the environment in BX/CX; CL bit 6 tells that the
// 640x480 256-colour mode is there (it needs 480 KB: lines of 1024 bytes).
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kUnlock = 1;

class Compaq : public ChipModel {
public:
    explicit Compaq(uint32_t kb)
        : ChipModel("compaq", kb,
                    {
                        {RegFile::gc, 0x0F, 0x00, 0x0F, 0, false, "GR 0Fh unlock"},
                        {RegFile::gc, 0x45, 0x00, 0xFF, kUnlock, true, "GR 45h page"},
                    },
                    {graphicsMode(0x2E, 640, 480, 8, 1024)}) {}

protected:
    bool unlocked(uint8_t) const override { return reg(RegFile::gc, 0x0F) == 0x05; }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        read = write = uint32_t(reg(RegFile::gc, 0x45)) << 12;
    }
    bool extension(Regs& r) override {
        if (r.ax != 0xBF03) return false;
        r.bx = 0x0000;
        r.setCh(0x00);
        r.setCl(uint8_t(findMode(0x2E) ? 0x40 : 0x00));
        return true;
    }
};

}  // namespace

std::unique_ptr<Chipset> makeCompaq(uint32_t kb) { return std::make_unique<Compaq>(kb); }

}  // namespace pc
