// NCR 77C22. SR 05h is a plain register whose bit 0 unlocks the extended sequencer registers:
//
//   SR 05h  unlock     bit 0: SR 10h-1Fh writable (all bits read back)
//   SR 10h  extended mode control
//   SR 18h  window A   start of the window in 16 KB units, for reads and writes
//   SR 19h  window B   used only when the chip splits the window (not by the BIOS's modes)
//
// The BIOS leaves the extensions unlocked after setting one of its modes.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kUnlock = 1;

class Ncr : public ChipModel {
public:
    explicit Ncr(uint32_t kb)
        : ChipModel("ncr", kb,
                    {
                        {RegFile::seq, 0x05, 0x00, 0xFF, 0, false, "SR 05h unlock"},
                        {RegFile::seq, 0x10, 0x00, 0xFF, kUnlock, false, "SR 10h mode control"},
                        {RegFile::seq, 0x18, 0x00, 0xFF, kUnlock, true, "SR 18h window A"},
                        {RegFile::seq, 0x19, 0x00, 0xFF, kUnlock, false, "SR 19h window B"},
                    },
                    {
                        graphicsMode(0x58, 800, 600, 4, 100),
                        graphicsMode(0x5D, 1024, 768, 4, 128),
                        graphicsMode(0x67, 1280, 1024, 4, 160),
                        graphicsMode(0x5E, 640, 400, 8, 640),
                        graphicsMode(0x5F, 640, 480, 8, 640),
                        graphicsMode(0x5C, 800, 600, 8, 800),
                        graphicsMode(0x61, 1024, 768, 8, 1024),
                        graphicsMode(0x6A, 1280, 1024, 8, 1280),
                        graphicsMode(0x71, 640, 480, 15, 1280),
                        graphicsMode(0x72, 800, 600, 15, 1600),
                        graphicsMode(0x78, 640, 480, 16, 1280),
                        graphicsMode(0x79, 800, 600, 16, 1600),
                    }) {}

protected:
    bool unlocked(uint8_t) const override { return reg(RegFile::seq, 0x05) & 0x01; }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        read = write = uint32_t(reg(RegFile::seq, 0x18)) << 14;
    }
    void resetForModeSet() override {
        ChipModel::resetForModeSet();
        store(RegFile::seq, 0x05, 0x01);
    }
};

}  // namespace

std::unique_ptr<Chipset> makeNcr(uint32_t kb) { return std::make_unique<Ncr>(kb); }

}  // namespace pc
