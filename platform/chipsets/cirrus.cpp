// Cirrus Logic GD5420-class chip. Its extensions are opened with a key the chip itself shows:
//
//   CR 1Fh  key           read only: the chip's identification key (its two halves differ)
//   SR 06h  extensions    write the key: on (reads 01h); any other value: off (reads 00h)
//   GR 09h  offset 0      the window's start, in 4 KB units (16 KB when GR 0Bh bit 5 is set),
//                         for reads and writes
//   GR 0Ah  offset 1      second offset, for a split window (not used by the BIOS's modes)
//   GR 0Bh  control       bit 5: 16 KB offset granularity; bit 0: split window
//   SR 12h  cursor attributes
//
// GR 09h-0Bh answer only while the extensions are on. The BIOS turns them on when it sets one of
// its modes and leaves them on.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kExtensions = 1;
constexpr uint8_t kKey = 0xEC;

class Cirrus : public ChipModel {
public:
    explicit Cirrus(uint32_t kb)
        : ChipModel("cirrus", kb,
                    {
                        {RegFile::crtc, 0x1F, kKey, 0x00, 0, false, "CR 1Fh key"},
                        {RegFile::seq, 0x06, 0x00, 0x00, 0, false, "SR 06h extensions"},
                        {RegFile::seq, 0x12, 0x00, 0xFF, 0, false, "SR 12h cursor attributes"},
                        {RegFile::gc, 0x09, 0x00, 0xFF, kExtensions, true, "GR 09h offset 0"},
                        {RegFile::gc, 0x0A, 0x00, 0xFF, kExtensions, false, "GR 0Ah offset 1"},
                        {RegFile::gc, 0x0B, 0x00, 0x21, kExtensions, true, "GR 0Bh control"},
                    },
                    {
                        graphicsMode(0x58, 800, 600, 4, 100),
                        graphicsMode(0x5D, 1024, 768, 4, 128),
                        graphicsMode(0x6C, 1280, 1024, 4, 160),
                        graphicsMode(0x5F, 640, 480, 8, 640),
                        graphicsMode(0x5C, 800, 600, 8, 800),
                        graphicsMode(0x60, 1024, 768, 8, 1024),
                        graphicsMode(0x66, 640, 480, 15, 1280),
                        graphicsMode(0x67, 800, 600, 15, 1600),
                        graphicsMode(0x6F, 320, 200, 16, 640),
                        graphicsMode(0x64, 640, 480, 16, 1280),
                        graphicsMode(0x65, 800, 600, 16, 1600),
                        graphicsMode(0x70, 320, 200, 24, 960),
                        graphicsMode(0x71, 640, 480, 24, 2048),
                    }) {}

protected:
    bool unlocked(uint8_t) const override { return enabled_; }
    bool hiddenWhenLocked(uint8_t) const override { return true; }
    bool specialIn(uint16_t port, uint8_t& value, bool) override {
        if (port != 0x3C5 || seqIndex() != 0x06) return false;
        value = enabled_ ? 0x01 : 0x00;
        return true;
    }
    bool specialOut(uint16_t port, uint8_t value) override {
        if (port != 0x3C5 || seqIndex() != 0x06) return false;
        enabled_ = value == kKey;
        return true;
    }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        // The offsets stay in the address path while the extensions are off; only their
        // registers are hidden.
        unsigned shift = (reg(RegFile::gc, 0x0B) & 0x20) ? 14 : 12;
        read = write = uint32_t(reg(RegFile::gc, 0x09)) << shift;
    }
    void resetForModeSet() override {
        ChipModel::resetForModeSet();
        enabled_ = true;
    }

private:
    bool enabled_ = false;
};

}  // namespace

std::unique_ptr<Chipset> makeCirrus(uint32_t kb) { return std::make_unique<Cirrus>(kb); }

}  // namespace pc
