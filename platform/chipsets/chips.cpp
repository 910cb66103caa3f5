// Chips & Technologies 82C45x. Its extended registers (XR) appear at the index/data pair
// 3D6h/3D7h only after a detour through setup mode:
//
//   46E8h  setup control (write)  bit 4: setup mode, bit 3: VGA enabled
//   0103h  extension enable       bit 7: XR pair decoded; reachable only in setup mode
//   XR 00h version (read only)
//   XR 01h configuration          bits 0-1 (read only): memory, 0 = 256 KB, 1 = 512 KB, 2 = 1 MB
//   XR 10h bank                   the window's start in 16 KB units, for reads and writes
//
// BIOS: 5F00h answers AL = 5Fh, BL = version, BH = the memory code.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

class Chips : public ChipModel {
public:
    explicit Chips(uint32_t kb)
        : ChipModel("chips", kb,
                    {
                        {RegFile::ext, 0x00, 0x25, 0x00, 0, false, "XR 00h version"},
                        {RegFile::ext, 0x01, memoryCode(kb), 0xFC, 0, false, "XR 01h configuration"},
                        {RegFile::ext, 0x10, 0x00, 0xFF, 0, true, "XR 10h bank"},
                    },
                    {
                        graphicsMode(0x70, 800, 600, 4, 100),
                        graphicsMode(0x72, 1024, 768, 4, 128),
                        graphicsMode(0x78, 640, 400, 8, 640),
                        graphicsMode(0x79, 640, 480, 8, 640),
                        graphicsMode(0x7B, 800, 600, 8, 800),
                    },
                    0x3D6) {}

protected:
    bool specialIn(uint16_t port, uint8_t& value, bool) override {
        if (port == 0x103 && setupMode()) {
            value = enable_;
            return true;
        }
        return false;
    }
    bool specialOut(uint16_t port, uint8_t value) override {
        if (port == 0x46E8) {
            setup_ = value;
            return true;
        }
        if (port == 0x103 && setupMode()) {
            enable_ = value & 0x80;
            return true;
        }
        return false;
    }
    // Without the enable bit the XR pair is not decoded at all.
    bool decodesExtPair() const override { return enable_ & 0x80; }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        read = write = uint32_t(reg(RegFile::ext, 0x10)) << 14;
    }
    bool extension(Regs& r) override {
        if (r.ax != 0x5F00) return false;
        r.setAl(0x5F);
        r.setBl(reg(RegFile::ext, 0x00));
        r.setBh(uint8_t(reg(RegFile::ext, 0x01) & 3));
        return true;
    }

private:
    static uint8_t memoryCode(uint32_t kb) { return kb >= 1024 ? 2 : kb >= 512 ? 1 : 0; }
    bool setupMode() const { return setup_ & 0x10; }
    uint8_t setup_ = 0x08;
    uint8_t enable_ = 0x00;
};

}  // namespace

std::unique_ptr<Chipset> makeChips(uint32_t kb) { return std::make_unique<Chips>(kb); }

}  // namespace pc
