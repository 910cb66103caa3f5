// ATI VGA Wonder family. The extended registers sit behind an index/data pair whose address the
// BIOS publishes in the word at C000:0010h (01CEh on these boards); the ROM also carries the
// "31" the setup program looks for at C000:0040h.
//
//   B2h  bank        7 6 5 4 3 2 1 0
//                    r r r w w w w r   w: bank (64 KB) for reads and writes;
//                                      r: read bank (bits 5-7 = bank bits 0-2, bit 0 = bank bit 3)
//                                         when BEh bit 3 splits the window
//   BBh  config      bit 5 (read only): 512 KB or more installed
//   BEh  mode        bit 3: separate read bank
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint16_t kExtPort = 0x01CE;

class Ati : public ChipModel {
public:
    explicit Ati(uint32_t kb)
        : ChipModel("ati", kb,
                    {
                        {RegFile::ext, 0xB2, 0x00, 0xFF, 0, true, "B2h bank"},
                        {RegFile::ext, 0xBB, uint8_t(kb >= 512 ? 0x20 : 0x00), 0xDF, 0, false, "BBh config"},
                        {RegFile::ext, 0xBE, 0x00, 0xFF, 0, true, "BEh mode"},
                    },
                    {
                        graphicsMode(0x54, 800, 600, 4, 100),
                        graphicsMode(0x55, 1024, 768, 4, 128),
                        graphicsMode(0x61, 640, 400, 8, 640),
                        graphicsMode(0x62, 640, 480, 8, 640),
                        graphicsMode(0x63, 800, 600, 8, 800),
                        graphicsMode(0x64, 1024, 768, 8, 1024),
                        graphicsMode(0x72, 640, 480, 15, 1280),
                        graphicsMode(0x73, 800, 600, 15, 1600),
                        graphicsMode(0x75, 640, 480, 24, 2048),
                    },
                    kExtPort) {}

protected:
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t b = reg(RegFile::ext, 0xB2);
        write = uint32_t((b >> 1) & 0x0F) << 16;
        bool split = reg(RegFile::ext, 0xBE) & 0x08;
        read = split ? uint32_t(((b >> 5) & 7) | ((b & 1) << 3)) << 16 : write;
    }
    std::string romText() const override { return "glimt virtual PC video BIOS (ATI-compatible)"; }
    void fillRom(std::vector<uint8_t>& rom) const override {
        ChipModel::fillRom(rom);
        rom[0x10] = uint8_t(kExtPort & 0xFF);
        rom[0x11] = uint8_t(kExtPort >> 8);
        rom[0x40] = '3';
        rom[0x41] = '1';
    }
};

}  // namespace

std::unique_ptr<Chipset> makeAti(uint32_t kb) { return std::make_unique<Ati>(kb); }

}  // namespace pc
