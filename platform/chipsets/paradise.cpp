/*
 * Models the Paradise PVGA register set, shared by every board built on ParadiseFamily. PR5 acts
 * as the lock for the PR0-PR4 entries (lock group kPr5). PR0A alone places the bank window for
 * both reads and writes. Each mode set reopens the lock.
 */
#include "platform/chipsets/paradise.h"

#include "platform/chipsets/model_list.h"

namespace pc {

namespace {
// Lock group given to PR0-PR4; unlocked ignores the group it is asked about, so PR5 decides for
// all of them.
constexpr uint8_t kPr5 = 1;

// Reset value for PR1's memory bits 6-7, for example 768 KB gives 0x80 (the 512 KB code) and 2048
// KB gives 0xC0.
uint8_t memoryBits(uint32_t kb) { return kb >= 1024 ? 0xC0 : kb >= 512 ? 0x80 : 0x00; }
}  // namespace

ParadiseFamily::ParadiseFamily(std::string name, uint32_t kb, std::vector<BiosMode> modes)
    : ChipModel(std::move(name), kb,
                {
                    {RegFile::gc, 0x0F, 0x00, 0x07, 0, false, "GR 0Fh PR5 lock"},
                    {RegFile::gc, 0x09, 0x00, 0xFF, kPr5, true, "GR 09h PR0A bank"},
                    {RegFile::gc, 0x0A, 0x00, 0xFF, kPr5, false, "GR 0Ah PR0B bank B"},
                    {RegFile::gc, 0x0B, memoryBits(kb), 0x3F, kPr5, false, "GR 0Bh PR1 memory"},
                    {RegFile::gc, 0x0C, 0x00, 0xFF, kPr5, false, "GR 0Ch PR2 video select"},
                    {RegFile::gc, 0x0D, 0x00, 0xFF, kPr5, false, "GR 0Dh PR3 CRT lock"},
                    {RegFile::gc, 0x0E, 0x00, 0xFF, kPr5, false, "GR 0Eh PR4 video control"},
                },
                std::move(modes)) {}

// Only bits 0-2 are compared, so 0x05, 0x0D and 0xFD all open the lock while 0x07 keeps it shut.
bool ParadiseFamily::unlocked(uint8_t) const { return (reg(RegFile::gc, 0x0F) & 7) == 5; }

void ParadiseFamily::bankOffsets(uint32_t& read, uint32_t& write) const {
    // PR0A counts 4 KB units, so 0x10 gives 0x10000; PR0B plays no part in placing the window
    // here.
    read = write = uint32_t(reg(RegFile::gc, 0x09)) << 12;
}

void ParadiseFamily::resetForModeSet() {
    ChipModel::resetForModeSet();
    // Stored after the base reset so that reset cannot close PR5 again, leaving the lock open as
    // the BIOS does after its own modes.
    store(RegFile::gc, 0x0F, 0x05);
}

std::unique_ptr<Chipset> makeParadise(uint32_t kb) {
    // Speedstar builds the same class with a different list, so only the mode numbers and depths
    // differ between the two.
    return std::make_unique<ParadiseFamily>("paradise", kb,
                                            std::vector<BiosMode>{
                                                graphicsMode(0x58, 800, 600, 4, 100),
                                                graphicsMode(0x5D, 1024, 768, 4, 128),
                                                graphicsMode(0x64, 1280, 1024, 4, 160),
                                                graphicsMode(0x5E, 640, 400, 8, 640),
                                                graphicsMode(0x5F, 640, 480, 8, 640),
                                                graphicsMode(0x5C, 800, 600, 8, 800),
                                                graphicsMode(0x60, 1024, 768, 8, 1024),
                                                graphicsMode(0x68, 320, 200, 15, 640),
                                                graphicsMode(0x61, 640, 400, 15, 1280),
                                                graphicsMode(0x62, 640, 480, 15, 1280),
                                                graphicsMode(0x63, 800, 600, 15, 1600),
                                            });
}

}  // namespace pc
