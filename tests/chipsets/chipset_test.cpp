// The chip-set models seen from a program: their bank registers, programmed directly, move the
// A000h window over video memory at the chip's own granularity (separately for reads and writes
// where the chip has two banks); their locks keep the registers shut; registers of other chips
// are open bus; their BIOS mode numbers give the geometry of each mode; their identification
// answers follow the installed memory; the ROM carries what the probes read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "platform/bda.h"
#include "platform/chipsets/chip_model.h"
#include "tests/chipsets/chipset_fixture.h"

namespace chipset_test {
namespace {

using pc::inb;
using pc::outb;
using pc::outw;

// ---- How a program drives each chip's bank registers -----------------------------------------

struct BankCase {
    // Adapter name handed to Board. bankCaseName also turns it into the test name, with '-'
    // replaced by '_'.
    const char* adapter;
    // write takes units of this size, so the tests pass bank * 64 / unitKB. With 4 KB units, 64 KB
    // bank 5 is unit 80.
    uint32_t unitKB;    // bank register granularity
    // The tests reach at most bank maxBanks - 1. Any chosen bank at or past maxBanks is skipped.
    uint32_t maxBanks;  // 64 KB banks the registers reach
    // Called before any write. It is an empty lambda where the chip needs no opening.
    std::function<void()> unlock;
    std::function<void(uint32_t units)> write;                         // same bank for reads and writes
    // A non-null lock is what puts the case into LockedBankTest's list.
    std::function<void()> lock;                                        // null: nothing to lock
    // A non-null split is what puts the case into SplitBankTest's list.
    std::function<void(uint32_t readBank, uint32_t writeBank)> split;  // 64 KB banks; null: one bank
};

// Two port writes used as the tseng4000 case's unlock. Its lock writes 00h back to 3D8h.
void tsengKey() {
    outb(0x3BF, 0x03);
    outb(0x3D8, 0xA0);
}

// A function-local static built on first call. All three instantiations and bankCasesWhere read
// this one list.
const std::vector<BankCase>& bankCases() {
    static const std::vector<BankCase> cases = {
        {"ahead-a", 64, 16, [] { setReg(0x3CE, 0x0F, 0x20); },
         [](uint32_t n) {
             // Bank bits above bit 0 go to GC 0Dh and bit 0 to misc bit 5. Bank 5 writes 02h to
             // 0Dh and sets bit 5.
             setReg(0x3CE, 0x0D, uint8_t(n >> 1));
             setMiscBit5(n & 1);
         },
         [] { setReg(0x3CE, 0x0F, 0x00); }, nullptr},
        {"ahead-b", 64, 16, [] { setReg(0x3CE, 0x0F, 0x20); },
         [](uint32_t n) { setReg(0x3CE, 0x0D, uint8_t(n << 4 | n)); }, [] { setReg(0x3CE, 0x0F, 0x00); },
         [](uint32_t r, uint32_t w) { setReg(0x3CE, 0x0D, uint8_t(r << 4 | w)); }},
        {"ati", 64, 16, [] {}, [](uint32_t n) { setReg(0x1CE, 0xB2, uint8_t(n << 1)); }, nullptr,
         [](uint32_t r, uint32_t w) {
             setReg(0x1CE, 0xBE, 0x08);
             // The write bank goes in bits 1-3, the read bank's low three bits in 5-7, and read
             // bank bit 3 in bit 0. With read 6 and write 3: 06h | C0h | 0 = C6h.
             setReg(0x1CE, 0xB2, uint8_t(w << 1 | (r & 7) << 5 | r >> 3));
         }},
        {"chips", 16, 64,
         [] {
             // Three word writes in this order. The lock repeats them with 0000h sent to port 103h
             // instead of 0080h.
             outw(0x46E8, 0x001E);
             outw(0x103, 0x0080);
             outw(0x46E8, 0x000E);
         },
         [](uint32_t u) { setReg(0x3D6, 0x10, uint8_t(u)); },
         [] {
             outw(0x46E8, 0x001E);
             outw(0x103, 0x0000);
             outw(0x46E8, 0x000E);
         },
         nullptr},
        {"everex", 64, 4, [] {},
         [](uint32_t n) {
             // Read-modify-write of sequencer 08h. Only bit 7 changes, taking bank bit 0, and the
             // other bits are kept.
             setReg(0x3C4, 0x08, uint8_t((getReg(0x3C4, 0x08) & 0x7F) | (n & 1) << 7));
             // Bank bit 1 goes to misc bit 5 inverted. Bank 0 sets the bit and bank 2 clears it,
             // which is why maxBanks is 4.
             setMiscBit5(!(n & 2));
         },
         nullptr, nullptr},
        {"oak", 64, 16, [] {}, [](uint32_t n) { setReg(0x3DE, 0x11, uint8_t(n * 0x11)); }, nullptr,
         [](uint32_t r, uint32_t w) { setReg(0x3DE, 0x11, uint8_t(r << 4 | w)); }},
        {"genoa", 64, 8, [] {}, [](uint32_t n) { setReg(0x3C4, 0x06, uint8_t(0x40 | n | n << 3)); }, nullptr,
         [](uint32_t r, uint32_t w) { setReg(0x3C4, 0x06, uint8_t(0x40 | r << 3 | w)); }},
        {"ncr", 16, 64, [] { setReg(0x3C4, 0x05, 0x01); }, [](uint32_t u) { setReg(0x3C4, 0x18, uint8_t(u)); },
         [] { setReg(0x3C4, 0x05, 0x00); }, nullptr},
        {"paradise", 4, 16, [] { setReg(0x3CE, 0x0F, 0x05); }, [](uint32_t u) { setReg(0x3CE, 0x09, uint8_t(u)); },
         [] { setReg(0x3CE, 0x0F, 0x00); }, nullptr},
        {"trident", 64, 16, [] { getReg(0x3C4, 0x0B); }, [](uint32_t n) { setReg(0x3C4, 0x0E, uint8_t(n ^ 2)); },
         [] { setReg(0x3C4, 0x0B, 0x00); }, nullptr},
        {"tseng", 64, 8, [] {}, [](uint32_t n) { outb(0x3CD, uint8_t(0x40 | n | n << 3)); }, nullptr,
         [](uint32_t r, uint32_t w) { outb(0x3CD, uint8_t(0x40 | r << 3 | w)); }},
        {"tseng4000", 64, 64, tsengKey,
         [](uint32_t n) {
             // The bank's low four bits are written to both nibbles of 3CDh. For bank 63, (63 &
             // 15) * 11h = FFh.
             outb(0x3CD, uint8_t((n & 15) * 0x11));
             // The bits above bit 3 go to both nibbles of 3CBh. For bank 63 that is 3 * 11h = 33h.
             outb(0x3CB, uint8_t((n >> 4) * 0x11));
         },
         [] { outb(0x3D8, 0x00); },
         [](uint32_t r, uint32_t w) {
             // Read bank in the high nibble, write bank in the low nibble. With read 6 and write
             // 3, 3CDh gets 63h.
             outb(0x3CD, uint8_t((r & 15) << 4 | (w & 15)));
             // The same layout for the banks' upper bits. With read 6 and write 3, 3CBh gets 00h.
             outb(0x3CB, uint8_t((r >> 4) << 4 | w >> 4));
         }},
        {"video7", 64, 16, [] { setReg(0x3C4, 0x06, 0xEA); },
         [](uint32_t n) {
             // Bank bit 0 goes to extended register F9h.
             setReg(0x3C4, 0xF9, uint8_t(n & 1));
             // Multiplying by 5 copies bank bits 2-3 into both two-bit fields of F6h. Bank 13
             // gives 3 * 5 = 0Fh.
             setReg(0x3C4, 0xF6, uint8_t(((n >> 2) & 3) * 5));
             // Bank bit 1 goes to misc bit 5. For bank 13 the bit is clear.
             setMiscBit5(n & 2);
         },
         [] { setReg(0x3C4, 0x06, 0xAE); },
         // Video 7 shares bank bits 0-1 between reads and writes: only bits 2-3 split.
         [](uint32_t r, uint32_t w) {
             // Only the write bank's bits 0-1 are written. With read 6 and write 3: F9h = 1, misc
             // bit 5 set, F6h = 1 << 2 | 0 = 04h.
             setReg(0x3C4, 0xF9, uint8_t(w & 1));
             setMiscBit5(w & 2);
             setReg(0x3C4, 0xF6, uint8_t(((r >> 2) & 3) << 2 | ((w >> 2) & 3)));
         }},
        {"cirrus", 4, 16, [] { setReg(0x3C4, 0x06, getReg(0x3D4, 0x1F)); },
         [](uint32_t u) { setReg(0x3CE, 0x09, uint8_t(u)); }, [] { setReg(0x3C4, 0x06, 0x00); }, nullptr},
        {"compaq", 4, 16, [] { setReg(0x3CE, 0x0F, 0x05); }, [](uint32_t u) { setReg(0x3CE, 0x45, uint8_t(u)); },
         [] { setReg(0x3CE, 0x0F, 0x00); }, nullptr},
        {"vesa", 64, 64, [] {},
         [](uint32_t n) {
             // VESA function 4F05h with BX 0000h and then 0001h sets windows 0 and 1. DX holds the
             // position in 64 KB units, matching unitKB 64.
             call(0x4F05, 0x0000, 0, uint16_t(n));
             call(0x4F05, 0x0001, 0, uint16_t(n));
         },
         nullptr,
         [](uint32_t r, uint32_t w) {
             // The split case expects window 0 to carry the read bank and window 1 the write bank.
             call(0x4F05, 0x0000, 0, uint16_t(r));
             call(0x4F05, 0x0001, 0, uint16_t(w));
         }},
        {"s3", 64, 64,
         [] {
             // Two CRTC writes open the registers. The lock writes 00h to both.
             setReg(0x3D4, 0x38, 0x48);
             setReg(0x3D4, 0x39, 0xA0);
         },
         [](uint32_t n) {
             // The bank's low four bits go to CRTC 35h.
             setReg(0x3D4, 0x35, uint8_t(n & 15));
             // The bits above bit 3 go to bits 2-3 of CRTC 51h. Bank 63 gives 35h = 0Fh and 51h =
             // 0Ch.
             setReg(0x3D4, 0x51, uint8_t((n >> 4) << 2));
         },
         [] {
             setReg(0x3D4, 0x38, 0x00);
             setReg(0x3D4, 0x39, 0x00);
         },
         nullptr},
        {"speedstar", 4, 16, [] { setReg(0x3CE, 0x0F, 0x05); }, [](uint32_t u) { setReg(0x3CE, 0x09, uint8_t(u)); },
         [] { setReg(0x3CE, 0x0F, 0x00); }, nullptr},
        {"realtek", 64, 64, [] {},
         [](uint32_t n) {
             // One bank for both directions writes the same value to both ports. The split case
             // shows 3D6h is the read bank and 3D7h the write bank.
             outb(0x3D6, uint8_t(n));
             outb(0x3D7, uint8_t(n));
         },
         nullptr,
         [](uint32_t r, uint32_t w) {
             outb(0x3D6, uint8_t(r));
             outb(0x3D7, uint8_t(w));
         }},
    };
    // The reference stays valid for the whole run because the vector is static.
    return cases;
}

// Parameterised on one BankCase. The locked and split fixtures derive from it so they can be
// instantiated on filtered lists.
class BankTest : public ::testing::TestWithParam<BankCase> {};

// Writes one byte through the window and says where in video memory it landed.
int64_t landingOf(Board& b, uint16_t offset) {
    // The whole of video memory is cleared first, so the one A5h found can only be the byte just
    // written. This also wipes anything a test put there earlier.
    std::vector<uint8_t>& vram = b.vga().vram();
    std::fill(vram.begin(), vram.end(), 0);
    pc::pokeb(0xA000, offset, 0xA5);
    auto it = std::find(vram.begin(), vram.end(), 0xA5);
    // The result is -1 when the write reached no byte of video memory, for example when it fell
    // outside the window.
    return it == vram.end() ? -1 : int64_t(it - vram.begin());
}

TEST_P(BankTest, BanksMoveTheWindowAtTheChipsGranularity) {
    const BankCase& c = GetParam();
    Board b(c.adapter);
    // Mode 13h is set before touching bank registers, so every case starts from the same mode.
    call(0x0013);  // a packed mode: window bytes are video memory bytes
    c.unlock();
    // A set removes duplicates. For everex with maxBanks 4 it holds {0, 1, 2, 3, 5}, and 5 is then
    // skipped below.
    std::set<uint32_t> banks = {0, 1, 2, 5, c.maxBanks - 1};
    for (uint32_t bank : banks) {
        if (bank >= c.maxBanks) continue;
        // Bank to units. On chips (16 KB units) bank 5 is unit 20; on 64 KB chips the unit is the
        // bank.
        c.write(bank * 64 / c.unitKB);
        SCOPED_TRACE(testing::Message() << "bank " << bank);
        // Both the first byte tested and the last byte of the window must land in the chosen bank,
        // so the whole 64 KB is mapped.
        EXPECT_EQ(landingOf(b, 0x1234), int64_t(bank) * 65536 + 0x1234);
        EXPECT_EQ(landingOf(b, 0xFFFF), int64_t(bank) * 65536 + 0xFFFF);
        // Reads come from the same bank.
        b.vga().vram()[bank * 65536 + 0x0042] = 0x5A;
        EXPECT_EQ(pc::peekb(0xA000, 0x0042), 0x5A);
    }
    // Only chips with units under 64 KB take this step. It shows a write of 3 is not rounded to a
    // whole bank.
    if (c.unitKB < 64) {
        // One unit of a fine-grained chip moves the window by that much, not by a whole bank.
        c.write(3);
        // Paradise expects 3 * 4 * 1024 + 10h = 3010h. Chips expects 3 * 16 * 1024 + 10h = C010h.
        EXPECT_EQ(landingOf(b, 0x0010), int64_t(3 * c.unitKB * 1024 + 0x10));
    }
}

// Only the chips that lock their bank registers, and only the chips with separate read and write
// banks, run the two tests below (instantiated from filtered lists).
class LockedBankTest : public BankTest {};
class SplitBankTest : public BankTest {};

TEST_P(LockedBankTest, LockedRegistersKeepTheWindowWhereItWas) {
    const BankCase& c = GetParam();
    Board b(c.adapter);
    call(0x0013);
    // The unit count of the top bank. Paradise gives 15 * 64 / 4 = 240.
    uint32_t units = (c.maxBanks - 1) * 64 / c.unitKB;
    c.unlock();
    // This write happens while unlocked, so the window has a known place (bank 0) before the lock.
    c.write(0);
    c.lock();
    c.write(units);
    // Only checks that the window did not reach the top bank. Where it actually sits is not
    // asserted.
    EXPECT_NE(landingOf(b, 0), int64_t(c.maxBanks - 1) * 65536);
    c.unlock();
    // After reopening, the same write must now take effect.
    c.write(units);
    EXPECT_EQ(landingOf(b, 0), int64_t(c.maxBanks - 1) * 65536);
}

TEST_P(SplitBankTest, SeparateReadAndWriteBanks) {
    const BankCase& c = GetParam();
    Board b(c.adapter);
    call(0x0013);
    c.unlock();
    // Read 6 and write 3 differ both in bits 0-1 (10b vs 11b) and in bits 2-3 (01b vs 00b).
    uint32_t readBank = 6, writeBank = 3;  // differ in bits 2-3 and in bits 0-1
    // Chips with 8 or fewer banks use read bank 5. 5 and 3 still differ in bits 1 and 2.
    if (c.maxBanks <= 8) readBank = 5;
    c.split(readBank, writeBank);
    // Video 7 keeps the write bank's bits 0-1 for reads too, so the read actually comes from (6 &
    // ~3) | 3 = 7.
    if (std::string(c.adapter) == "video7") readBank = (readBank & ~3u) | (writeBank & 3);
    EXPECT_EQ(landingOf(b, 0x0100), int64_t(writeBank) * 65536 + 0x100);
    // The two banks get different markers at the same offset. Reading 77h then proves the read
    // came from the read bank and not the write bank.
    b.vga().vram()[readBank * 65536 + 0x0200] = 0x77;
    b.vga().vram()[writeBank * 65536 + 0x0200] = 0x11;
    EXPECT_EQ(pc::peekb(0xA000, 0x0200), 0x77);
}

TEST_P(BankTest, AModeSetPutsTheBanksBackToZero) {
    const BankCase& c = GetParam();
    Board b(c.adapter);
    call(0x0013);
    c.unlock();
    // Moves both banks to 64 KB bank 1 before the second mode set, so a reset is visible.
    c.write(1 * 64 / c.unitKB);
    call(0x0013);
    // Offsets are taken modulo the memory size, so an offset that wraps to the start of memory
    // also counts as zero.
    EXPECT_EQ(b.vga().readBankOffset() % b.vga().vramBytes(), 0u);
    EXPECT_EQ(b.vga().writeBankOffset() % b.vga().vramBytes(), 0u);
}

// Test names may hold only letters, digits and '_', so the hyphen in names such as ahead-a is
// replaced.
std::string bankCaseName(const ::testing::TestParamInfo<BankCase>& info) {
    std::string n = info.param.adapter;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

// Returns a filtered copy. The captureless lambdas at the instantiations convert to this function
// pointer.
std::vector<BankCase> bankCasesWhere(bool (*keep)(const BankCase&)) {
    std::vector<BankCase> r;
    for (const BankCase& c : bankCases())
        if (keep(c)) r.push_back(c);
    return r;
}

// Every case runs both BankTest tests: the granularity test and the mode-set reset test.
INSTANTIATE_TEST_SUITE_P(Models, BankTest, ::testing::ValuesIn(bankCases()), bankCaseName);
INSTANTIATE_TEST_SUITE_P(Models, LockedBankTest,
                         ::testing::ValuesIn(bankCasesWhere([](const BankCase& c) { return bool(c.lock); })),
                         bankCaseName);
INSTANTIATE_TEST_SUITE_P(Models, SplitBankTest,
                         ::testing::ValuesIn(bankCasesWhere([](const BankCase& c) { return bool(c.split); })),
                         bankCaseName);

// ---- Registers that are not this chip's -----------------------------------------------------

struct Place {
    // Which register file the register belongs to. This picks the access route in readPlace and
    // writePlace.
    pc::RegFile file;
    // Index within the file, or the port number itself for the port file.
    uint16_t index;
    // The owning model's index port, only used for the ext file.
    uint16_t extPort;
    // The chipset name the register was taken from. The test skips the chip's own entries by this
    // name.
    std::string owner;
};

// A model of every named chipset except plain vga is built at 1024 KB but not installed. Its
// described registers are gathered. Chipsets that are not ChipModels add nothing.
std::vector<Place> everyChipRegister() {
    std::vector<Place> all;
    for (const std::string& name : pc::chipsetNames()) {
        if (name == "vga") continue;
        auto chip = pc::makeChipset(name, 1024);
        auto* model = dynamic_cast<pc::ChipModel*>(chip.get());
        if (!model) continue;
        for (const pc::RegDesc& d : model->registers()) all.push_back({d.file, d.index, model->extPort(), name});
    }
    return all;
}

// Ports a model decodes itself, so another chip's register there is not open bus on it.
std::set<uint16_t> portsOf(const pc::ChipModel& m) {
    std::set<uint16_t> ports;
    // An extended pair takes two ports: index at extPort and data at the next port.
    if (m.extPort()) ports.insert({m.extPort(), uint16_t(m.extPort() + 1)});
    for (const pc::RegDesc& d : m.registers())
        if (d.file == pc::RegFile::port) ports.insert(d.index);
    return ports;
}

// Sequencer, GC and CRTC registers are reached through the standard index ports 3C4h, 3CEh and
// 3D4h. Ext registers go through the owner's pair, and port registers are read directly.
uint8_t readPlace(const Place& p) {
    switch (p.file) {
        case pc::RegFile::seq: return getReg(0x3C4, uint8_t(p.index));
        case pc::RegFile::gc: return getReg(0x3CE, uint8_t(p.index));
        case pc::RegFile::crtc: return getReg(0x3D4, uint8_t(p.index));
        case pc::RegFile::ext: return getReg(p.extPort, uint8_t(p.index));
        case pc::RegFile::port: return inb(p.index);
    }
    // Reached only for a RegFile value not handled in the switch.
    return 0;
}

void writePlace(const Place& p, uint8_t v) {
    switch (p.file) {
        case pc::RegFile::seq: setReg(0x3C4, uint8_t(p.index), v); break;
        case pc::RegFile::gc: setReg(0x3CE, uint8_t(p.index), v); break;
        case pc::RegFile::crtc: setReg(0x3D4, uint8_t(p.index), v); break;
        case pc::RegFile::ext: setReg(p.extPort, uint8_t(p.index), v); break;
        case pc::RegFile::port: outb(p.index, v); break;
    }
}

// The parameter is a chipset name from pc::chipsetNames().
class ModelTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ModelTest, OtherChipsRegistersReadFFhAndIgnoreWrites) {
    Board b(GetParam());
    // self is null for a chipset that is not a ChipModel. Then no ports count as its own, and
    // every collected register is checked.
    auto* self = dynamic_cast<pc::ChipModel*>(&b.machine->chipset());
    std::set<uint16_t> own = self ? portsOf(*self) : std::set<uint16_t>{};
    int checked = 0;
    for (const Place& p : everyChipRegister()) {
        if (p.owner == GetParam()) continue;
        // A reg value other than FFh means the installed chip answers at that place too, so that
        // place is not open bus here.
        if (self && self->reg(p.file, p.index) != 0xFF) continue;  // this chip has one there too
        // Skips another chip's ext pair or port that lands on a port this chip decodes itself.
        if ((p.file == pc::RegFile::ext && (own.count(p.extPort) || own.count(uint16_t(p.extPort + 1)))) ||
            (p.file == pc::RegFile::port && own.count(p.index)))
            continue;  // the same port is this chip's own register
        SCOPED_TRACE(testing::Message() << p.owner << " register " << std::hex << p.index);
        EXPECT_EQ(readPlace(p), 0xFF);
        // Writing 00h and reading FFh again shows the write was dropped, not stored.
        writePlace(p, 0x00);
        EXPECT_EQ(readPlace(p), 0xFF);
        ++checked;
    }
    // Guards against the filters skipping every place and letting the test pass empty.
    EXPECT_GT(checked, 0);
}

// The chips that add an index/data port pair of their own, outside the VGA's.
class OwnPairTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OwnPairTest, UnknownIndicesOfItsOwnPairReadFFh) {
    Board b(GetParam());
    auto* self = dynamic_cast<pc::ChipModel*>(&b.machine->chipset());
    // ASSERT ends the test here, so the extPort calls below never see a zero port.
    ASSERT_TRUE(self && self->extPort()) << GetParam() << " should have an index/data pair of its own";
    // chips needs the same three writes as its bank case's unlock before its pair is used.
    if (GetParam() == "chips") {
        outw(0x46E8, 0x001E);
        outw(0x103, 0x0080);
        outw(0x46E8, 0x000E);
    }
    // 7Fh is used as an index no model is expected to define. The write must not make it readable.
    setReg(self->extPort(), 0x7F, 0x00);
    EXPECT_EQ(getReg(self->extPort(), 0x7F), 0xFF);
    // The index register itself reads back.
    outb(self->extPort(), 0x42);
    // Unlike an unknown data index, the index port keeps and returns the last value written.
    EXPECT_EQ(inb(self->extPort()), 0x42);
}

TEST_P(ModelTest, RomHasTheOptionRomHeaderAndOnlyAtiSaysThirtyOne) {
    Board b(GetParam());
    // The option ROM signature bytes 55h AAh, read as a little-endian word.
    EXPECT_EQ(pc::peekw(0xC000, 0x0000), 0xAA55);
    if (GetParam() == "ati") {
        EXPECT_EQ(pc::peekw(0xC000, 0x0040), 0x3133);  // "31"
        EXPECT_EQ(pc::peekw(0xC000, 0x0010), 0x01CE);  // the extended-register port
        // ...and that port is where the registers really are.
        outb(0x1CE, 0xBB);
        EXPECT_NE(inb(0x1CF), 0xFF);
    } else {
        EXPECT_NE(pc::peekw(0xC000, 0x0040), 0x3133);
    }
}

// The same hyphen-to-underscore naming as bankCaseName, for plain string parameters.
INSTANTIATE_TEST_SUITE_P(Models, ModelTest, ::testing::ValuesIn(pc::chipsetNames()), [](const auto& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});
// The string literals convert to std::string. With no name generator, gtest numbers these three
// instances.
INSTANTIATE_TEST_SUITE_P(Models, OwnPairTest, ::testing::Values("ati", "chips", "oak"));

// ---- BIOS mode numbers ----------------------------------------------------------------------

// One BIOS call (or the Tseng hi-colour pair, ax = FFF1h..FFF3h) and the geometry it must give.
struct ModeCase {
    const char* adapter;
    // Passed as AX and BX to one BIOS call, except AX FFF1h-FFF3h, which GivesTheModesGeometry
    // turns into two calls.
    uint16_t ax, bx;
    uint16_t width, height;
    uint8_t bits;
    // Expected bytes per scan line. Planar 4-bit modes use width / 8, such as 800 / 8 = 100.
    uint32_t bytesPerLine;
};

// Lets gtest print a failing parameter as adapter and AX/BX in hex instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const ModeCase& c) {
    return os << c.adapter << " " << std::hex << c.ax << "/" << c.bx;
}

// Every mode number the programs' catalogue uses, from the hardware side.
const std::vector<ModeCase>& modeCases() {
    // Built once, like bankCases, and handed to ValuesIn by reference.
    static const std::vector<ModeCase> cases = {
        {"ahead-a", 0x71, 0, 800, 600, 4, 100},
        {"ahead-a", 0x74, 0, 1024, 768, 4, 128},
        {"ahead-a", 0x60, 0, 640, 400, 8, 640},
        {"ahead-a", 0x61, 0, 640, 480, 8, 640},
        {"ahead-a", 0x62, 0, 800, 600, 8, 800},
        {"ahead-b", 0x71, 0, 800, 600, 4, 100},
        {"ahead-b", 0x74, 0, 1024, 768, 4, 128},
        {"ahead-b", 0x60, 0, 640, 400, 8, 640},
        {"ahead-b", 0x61, 0, 640, 480, 8, 640},
        {"ahead-b", 0x62, 0, 800, 600, 8, 800},
        {"ahead-b", 0x63, 0, 1024, 768, 8, 1024},
        {"ati", 0x12, 0, 640, 480, 4, 80},
        {"ati", 0x54, 0, 800, 600, 4, 100},
        {"ati", 0x55, 0, 1024, 768, 4, 128},
        {"ati", 0x61, 0, 640, 400, 8, 640},
        {"ati", 0x62, 0, 640, 480, 8, 640},
        {"ati", 0x63, 0, 800, 600, 8, 800},
        {"ati", 0x64, 0, 1024, 768, 8, 1024},
        {"ati", 0x72, 0, 640, 480, 15, 1280},
        {"ati", 0x73, 0, 800, 600, 15, 1600},
        {"ati", 0x75, 0, 640, 480, 24, 2048},
        {"chips", 0x70, 0, 800, 600, 4, 100},
        {"chips", 0x72, 0, 1024, 768, 4, 128},
        {"chips", 0x78, 0, 640, 400, 8, 640},
        {"chips", 0x79, 0, 640, 480, 8, 640},
        {"chips", 0x7B, 0, 800, 600, 8, 800},
        // Everex: the BIOS's own call 0070h with the mode in BL; through AH = 00h the extended
        // numbers that are not VGA numbers work too.
        {"everex", 0x0070, 0x02, 800, 600, 4, 100},
        {"everex", 0x0070, 0x20, 1024, 768, 4, 128},
        {"everex", 0x0070, 0x21, 1280, 1024, 4, 160},
        {"everex", 0x0070, 0x14, 640, 400, 8, 640},
        {"everex", 0x0070, 0x15, 512, 480, 8, 512},
        {"everex", 0x0070, 0x30, 640, 480, 8, 640},
        {"everex", 0x0070, 0x31, 800, 600, 8, 800},
        {"everex", 0x0020, 0, 1024, 768, 4, 128},
        {"everex", 0x0014, 0x30, 640, 400, 8, 640},
        {"everex", 0x0031, 0x30, 800, 600, 8, 800},
        {"oak", 0x52, 0, 800, 600, 4, 100},
        {"oak", 0x56, 0, 1024, 768, 4, 128},
        {"oak", 0x58, 0, 1280, 1024, 4, 160},
        {"oak", 0x53, 0, 640, 480, 8, 640},
        {"oak", 0x54, 0, 800, 600, 8, 800},
        {"oak", 0x59, 0, 1024, 768, 8, 1024},
        {"oak", 0x5B, 0, 640, 400, 15, 1280},
        {"oak", 0x5C, 0, 640, 480, 15, 1280},
        {"genoa", 0x79, 0, 800, 600, 4, 100},
        {"genoa", 0x5F, 0, 1024, 768, 4, 128},
        {"genoa", 0x7E, 0, 640, 400, 8, 640},
        {"genoa", 0x5C, 0, 640, 480, 8, 640},
        {"genoa", 0x5D, 0, 720, 512, 8, 720},
        {"genoa", 0x5E, 0, 800, 600, 8, 800},
        {"ncr", 0x58, 0, 800, 600, 4, 100},
        {"ncr", 0x5D, 0, 1024, 768, 4, 128},
        {"ncr", 0x67, 0, 1280, 1024, 4, 160},
        {"ncr", 0x5E, 0, 640, 400, 8, 640},
        {"ncr", 0x5F, 0, 640, 480, 8, 640},
        {"ncr", 0x5C, 0, 800, 600, 8, 800},
        {"ncr", 0x61, 0, 1024, 768, 8, 1024},
        {"ncr", 0x6A, 0, 1280, 1024, 8, 1280},
        {"ncr", 0x71, 0, 640, 480, 15, 1280},
        {"ncr", 0x72, 0, 800, 600, 15, 1600},
        {"ncr", 0x78, 0, 640, 480, 16, 1280},
        {"ncr", 0x79, 0, 800, 600, 16, 1600},
        {"paradise", 0x58, 0, 800, 600, 4, 100},
        {"paradise", 0x5D, 0, 1024, 768, 4, 128},
        {"paradise", 0x64, 0, 1280, 1024, 4, 160},
        {"paradise", 0x5E, 0, 640, 400, 8, 640},
        {"paradise", 0x5F, 0, 640, 480, 8, 640},
        {"paradise", 0x5C, 0, 800, 600, 8, 800},
        {"paradise", 0x60, 0, 1024, 768, 8, 1024},
        {"paradise", 0x68, 0, 320, 200, 15, 640},
        {"paradise", 0x61, 0, 640, 400, 15, 1280},
        {"paradise", 0x62, 0, 640, 480, 15, 1280},
        {"paradise", 0x63, 0, 800, 600, 15, 1600},
        {"trident", 0x5B, 0, 800, 600, 4, 100},
        {"trident", 0x5F, 0, 1024, 768, 4, 128},
        {"trident", 0x5C, 0, 640, 400, 8, 640},
        {"trident", 0x5D, 0, 640, 480, 8, 640},
        {"trident", 0x5E, 0, 800, 600, 8, 800},
        {"trident", 0x62, 0, 1024, 768, 8, 1024},
        {"trident", 0x74, 0, 640, 480, 15, 1280},
        {"trident", 0x76, 0, 800, 600, 15, 1600},
        {"trident", 0x75, 0, 640, 480, 16, 1280},
        {"trident", 0x77, 0, 800, 600, 16, 1600},
        {"tseng", 0x29, 0, 800, 600, 4, 100},
        {"tseng", 0x37, 0, 1024, 768, 4, 128},
        {"tseng", 0x3D, 0, 1280, 1024, 4, 160},
        {"tseng", 0x2D, 0, 640, 350, 8, 640},
        {"tseng", 0x2E, 0, 640, 480, 8, 640},
        {"tseng", 0x30, 0, 800, 600, 8, 800},
        {"tseng", 0x38, 0, 1024, 768, 8, 1024},
        {"tseng4000", 0x29, 0, 800, 600, 4, 100},
        {"tseng4000", 0x37, 0, 1024, 768, 4, 128},
        {"tseng4000", 0x3D, 0, 1280, 1024, 4, 160},
        {"tseng4000", 0x2D, 0, 640, 350, 8, 640},
        {"tseng4000", 0x2F, 0, 640, 400, 8, 640},
        {"tseng4000", 0x2E, 0, 640, 480, 8, 640},
        {"tseng4000", 0x30, 0, 800, 600, 8, 800},
        {"tseng4000", 0x38, 0, 1024, 768, 8, 1024},
        {"tseng4000", 0xFFF1, 0x2D, 640, 350, 15, 1280},
        {"tseng4000", 0xFFF1, 0x2F, 640, 400, 15, 1280},
        {"tseng4000", 0xFFF1, 0x2E, 640, 480, 15, 1280},
        {"tseng4000", 0xFFF1, 0x30, 800, 600, 15, 1600},
        {"tseng4000", 0xFFF1, 0x38, 1024, 768, 15, 2048},
        {"tseng4000", 0xFFF2, 0x2F, 640, 400, 16, 1280},
        {"tseng4000", 0xFFF2, 0x2E, 640, 480, 16, 1280},
        {"tseng4000", 0xFFF2, 0x30, 800, 600, 16, 1600},
        {"tseng4000", 0xFFF2, 0x38, 1024, 768, 16, 2048},
        {"tseng4000", 0xFFF3, 0x2DFF, 640, 350, 24, 2048},
        {"tseng4000", 0x10F0, 0x2DFF, 640, 350, 24, 1920},
        {"tseng4000", 0x10F0, 0x2FFF, 640, 400, 24, 1920},
        {"tseng4000", 0x10F0, 0x2EFF, 640, 480, 24, 1920},
        {"tseng4000", 0x10F0, 0x003E, 640, 480, 24, 2048},
        {"tseng4000", 0x10E0, 0x002E, 640, 480, 24, 2048},
        {"video7", 0x62, 0, 800, 600, 4, 100},
        {"video7", 0x65, 0, 1024, 768, 4, 128},
        {"video7", 0x66, 0x67, 640, 400, 8, 640},
        {"video7", 0x67, 0x67, 640, 480, 8, 640},
        {"video7", 0x69, 0x67, 800, 600, 8, 800},
        {"video7", 0x6A, 0x67, 1024, 768, 8, 1024},
        {"video7", 0x6F05, 0x67, 640, 480, 8, 640},
        {"cirrus", 0x58, 0, 800, 600, 4, 100},
        {"cirrus", 0x5D, 0, 1024, 768, 4, 128},
        {"cirrus", 0x6C, 0, 1280, 1024, 4, 160},
        {"cirrus", 0x5F, 0, 640, 480, 8, 640},
        {"cirrus", 0x5C, 0, 800, 600, 8, 800},
        {"cirrus", 0x60, 0, 1024, 768, 8, 1024},
        {"cirrus", 0x66, 0, 640, 480, 15, 1280},
        {"cirrus", 0x67, 0, 800, 600, 15, 1600},
        {"cirrus", 0x6F, 0, 320, 200, 16, 640},
        {"cirrus", 0x64, 0, 640, 480, 16, 1280},
        {"cirrus", 0x65, 0, 800, 600, 16, 1600},
        {"cirrus", 0x70, 0, 320, 200, 24, 960},
        {"cirrus", 0x71, 0, 640, 480, 24, 2048},
        {"compaq", 0x2E, 0, 640, 480, 8, 1024},
        {"vesa", 0x4F02, 0x102, 800, 600, 4, 100},
        {"vesa", 0x4F02, 0x104, 1024, 768, 4, 128},
        {"vesa", 0x4F02, 0x106, 1280, 1024, 4, 160},
        {"vesa", 0x4F02, 0x100, 640, 400, 8, 640},
        {"vesa", 0x4F02, 0x101, 640, 480, 8, 640},
        {"vesa", 0x4F02, 0x103, 800, 600, 8, 800},
        {"vesa", 0x4F02, 0x105, 1024, 768, 8, 1024},
        {"vesa", 0x4F02, 0x107, 1280, 1024, 8, 1280},
        {"vesa", 0x4F02, 0x110, 640, 480, 15, 1280},
        {"vesa", 0x4F02, 0x113, 800, 600, 15, 1600},
        {"vesa", 0x4F02, 0x116, 1024, 768, 15, 2048},
        {"vesa", 0x4F02, 0x119, 1280, 1024, 15, 2560},
        {"vesa", 0x4F02, 0x111, 640, 480, 16, 1280},
        {"vesa", 0x4F02, 0x114, 800, 600, 16, 1600},
        {"vesa", 0x4F02, 0x117, 1024, 768, 16, 2048},
        {"vesa", 0x4F02, 0x11A, 1280, 1024, 16, 2560},
        {"vesa", 0x4F02, 0x112, 640, 480, 24, 1920},
        {"vesa", 0x4F02, 0x115, 800, 600, 24, 2400},
        {"s3", 0x4F02, 0x102, 800, 600, 4, 100},
        {"s3", 0x4F02, 0x104, 1024, 768, 4, 128},
        {"s3", 0x4F02, 0x106, 1280, 1024, 4, 160},
        {"s3", 0x4F02, 0x201, 640, 480, 8, 640},
        {"s3", 0x4F02, 0x203, 800, 600, 8, 800},
        {"s3", 0x4F02, 0x205, 1024, 768, 8, 1024},
        {"s3", 0x4F02, 0x211, 640, 480, 16, 1280},
        {"s3", 0x4F02, 0x214, 800, 600, 16, 1600},
        {"s3", 0x4F02, 0x21A, 1280, 1024, 16, 2560},
        // S3's 301h is its 640x480 32K-colour mode; its true-colour 640x480 is 212h.
        {"s3", 0x4F02, 0x301, 640, 480, 15, 1280},
        {"s3", 0x4F02, 0x212, 640, 480, 24, 1920},
        {"speedstar", 0x5E, 0, 640, 400, 8, 640},
        {"speedstar", 0x5F, 0, 640, 480, 8, 640},
        {"speedstar", 0x5C, 0, 800, 600, 8, 800},
        {"speedstar", 0x60, 0, 1024, 768, 8, 1024},
        {"speedstar", 0x62, 0, 640, 480, 15, 1280},
        {"speedstar", 0x63, 0, 800, 600, 15, 1600},
        {"speedstar", 0x72, 0, 640, 480, 24, 1920},
        {"realtek", 0x25, 0, 640, 400, 8, 640},
        {"realtek", 0x26, 0, 640, 480, 8, 640},
        {"realtek", 0x27, 0, 800, 600, 8, 800},
        {"realtek", 0x28, 0, 1024, 768, 8, 1024},
        {"realtek", 0x37, 0, 1280, 1024, 8, 1280},
    };
    // Returned by reference to the static list.
    return cases;
}

class ModeSetTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeSetTest, GivesTheModesGeometry) {
    const ModeCase& c = GetParam();
    Board b(c.adapter);
    // FFF1h-FFF3h first set the mode in BX through 10F0h, then call 10F2h with BX = AX & 7. FFF2h
    // gives 2 and 16-bit pixels.
    if ((c.ax & 0xFFF0) == 0xFFF0) {
        call(0x10F0, c.bx);
        call(0x10F2, uint16_t(c.ax & 7));
    } else {
        pc::Regs r = call(c.ax, c.bx);
        if (c.ax == 0x4F02) {
            // AX 004Fh is the VESA success answer, so only 4F02h calls check the returned AX.
            EXPECT_EQ(r.ax, 0x004F);
        }
    }
    const pc::ModeGeometry& g = b.vga().geometry();
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.depthBits, c.bits);
    EXPECT_EQ(g.bytesPerLine, c.bytesPerLine);
    // The table's 4-bit modes are expected planar and every other depth packed.
    EXPECT_EQ(g.planar, c.bits == 4);
    // Only AH = 00h calls (AX below 100h) are expected to record their mode in the BIOS data area.
    if (c.ax < 0x100) {
        // Everex's own call keeps its mode number in BL.
        EXPECT_EQ(b.machine->bda().peekb(pc::BiosDataArea::kVideoMode),
                  std::string(c.adapter) == "everex" && c.ax == 0x0070 ? c.bx : c.ax);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ModeSetTest, ::testing::ValuesIn(modeCases()));

TEST(ModeSet, EverexModeTwoThroughTheStandardCallStaysTheTextMode) {
    // 02h is a VGA number: AH = 00h gives 80x25 text, only 0070h gives the 800x600 mode.
    Board b("everex");
    // AH = 00h with AL = 02h must stay the VGA mode, not Everex's 800x600 mode 02h.
    call(0x0002);
    // Expected as text: depth 0 and 80 columns.
    EXPECT_EQ(b.vga().geometry().depthBits, 0);
    EXPECT_EQ(b.vga().geometry().columns, 80);
}

TEST(ModeSet, AModeLargerThanTheMemoryIsRefusedAndNothingChanges) {
    struct Case {
        const char* adapter;
        uint32_t kb;
        uint16_t ax, bx;
    };
    // Each mode needs more than the fitted memory. Paradise 5Ch at 800x600x8 needs 480000 bytes
    // against 262144. Video 7 6Ah at 1024x768x8 needs 786432 against 524288.
    for (const Case& c : {Case{"paradise", 256, 0x005C, 0}, Case{"tseng4000", 512, 0x10F0, 0x0030},
                          Case{"compaq", 256, 0x002E, 0}, Case{"video7", 512, 0x6F05, 0x6A}}) {
        SCOPED_TRACE(c.adapter);
        Board b(c.adapter, c.kb);
        // Mode 13h first, so a refused call can be seen leaving 320 wide and mode 13h in place.
        call(0x0013);
        call(c.ax, c.bx);
        EXPECT_EQ(b.vga().geometry().width, 320);
        EXPECT_EQ(b.machine->bda().peekb(pc::BiosDataArea::kVideoMode), 0x13);
    }
}

TEST(ModeSet, TsengHiColourFormatCallChangesThePixelFormatWithoutClearing) {
    Board b("tseng4000");
    // The 10F0h mode with BL = 2Eh, the base mode the FFF1h-FFF3h catalogue cases use.
    call(0x10F0, 0x002E);
    // A marker in video memory shows whether 10F2h clears the screen.
    b.vga().vram()[1000] = 0x33;
    call(0x10F2, 2);
    EXPECT_EQ(b.vga().geometry().depthBits, 16);
    EXPECT_EQ(b.vga().vram()[1000], 0x33);
    // Without a hi-colour mode underneath the call changes nothing.
    call(0x0013);
    // With mode 13h underneath, the 10F2h call must leave depth at 8.
    call(0x10F2, 2);
    EXPECT_EQ(b.vga().geometry().depthBits, 8);
}

// ---- Identification answers ------------------------------------------------------------------

struct IdCase {
    const char* adapter;
    uint32_t kb;
    // Runs on the installed Board, so every BIOS call and port access inside it reaches this
    // adapter.
    std::function<void()> check;
};

// Prints a parameter as adapter:kb in failure messages.
std::ostream& operator<<(std::ostream& os, const IdCase& c) { return os << c.adapter << ":" << c.kb; }

const std::vector<IdCase>& idCases() {
    static const std::vector<IdCase> cases = {
        {"everex", 256,
         [] {
             pc::Regs r = call(0x7000);
             // AL 70h echoes the function number as the answer.
             EXPECT_EQ(r.al(), 0x70);
             // CH bits 6-7 follow memory: 00h at 256 KB, 40h at 512 KB, 80h at 1024 KB.
             EXPECT_EQ(r.ch() & 0xC0, 0x00);
         }},
        {"everex", 512, [] { EXPECT_EQ(call(0x7000).ch() & 0xC0, 0x40); }},
        {"everex", 1024, [] { EXPECT_EQ(call(0x7000).ch() & 0xC0, 0x80); }},
        {"video7", 512,
         [] {
             // The BX answer expected from the 6F00h call.
             EXPECT_EQ(call(0x6F00).bx, 0x5637);
             // AH's low seven bits: 2 at 512 KB and 4 at 1024 KB, memory divided by 256 KB in both
             // cases.
             EXPECT_EQ(call(0x6F07).ah() & 0x7F, 2);
         }},
        {"video7", 1024, [] { EXPECT_EQ(call(0x6F07).ah() & 0x7F, 4); }},
        {"chips", 256,
         [] {
             pc::Regs r = call(0x5F00);
             EXPECT_EQ(r.al(), 0x5F);
             // BH follows memory: 0 at 256 KB and 2 at 1024 KB.
             EXPECT_EQ(r.bh(), 0);
         }},
        {"chips", 1024, [] { EXPECT_EQ(call(0x5F00).bh(), 2); }},
        {"compaq", 256,
         [] {
             pc::Regs r = call(0xBF03);
             // AX comes back unchanged, and CL bit 6 carries the memory size: clear at 256 KB, set
             // at 512 KB.
             EXPECT_EQ(r.ax, 0xBF03);
             EXPECT_EQ(r.cl() & 0x40, 0);
         }},
        {"compaq", 512,
         [] {
             pc::Regs r = call(0xBF03);
             EXPECT_EQ(r.ax, 0xBF03);
             EXPECT_EQ(r.cl() & 0x40, 0x40);
         }},
        {"trident", 256,
         [] {
             // Reading sequencer 0Bh with a real port read is also the trident unlock step in the
             // bank case.
             EXPECT_EQ(getReg(0x3C4, 0x0B), 4);
             // CRTC 1Fh low two bits: 0 at 256 KB and 3 at 1024 KB.
             EXPECT_EQ(getReg(0x3D4, 0x1F) & 3, 0);
         }},
        {"trident", 1024, [] { EXPECT_EQ(getReg(0x3D4, 0x1F) & 3, 3); }},
        {"tseng4000", 256, [] { EXPECT_EQ(getReg(0x3D4, 0x37) & 0x0B, 0x09); }},
        {"tseng4000", 1024, [] { EXPECT_EQ(getReg(0x3D4, 0x37) & 0x0B, 0x0B); }},
        {"oak", 256, [] { EXPECT_EQ(getReg(0x3DE, 0x0D) & 0x80, 0); }},
        {"oak", 512, [] { EXPECT_EQ(getReg(0x3DE, 0x0D) & 0x80, 0x80); }},
        {"paradise", 256, [] { EXPECT_EQ(getReg(0x3CE, 0x0B) & 0x80, 0); }},
        {"paradise", 1024, [] { EXPECT_EQ(getReg(0x3CE, 0x0B) & 0xC0, 0xC0); }},
        {"ati", 256,
         [] {
             outb(0x1CE, 0xBB);
             // Index BBh bit 5: clear at 256 KB and set at 512 KB.
             EXPECT_EQ(inb(0x1CF) & 0x20, 0);
         }},
        {"ati", 512,
         [] {
             outb(0x1CE, 0xBB);
             EXPECT_EQ(inb(0x1CF) & 0x20, 0x20);
         }},
        {"ahead-a", 512,
         [] {
             setReg(0x3CE, 0x0F, 0x20);
             // After 20h goes to GC 0Fh, ahead-a reads back 20h and ahead-b 21h. The two models
             // differ only in bit 0.
             EXPECT_EQ(inb(0x3CF), 0x20);
         }},
        {"ahead-b", 512,
         [] {
             setReg(0x3CE, 0x0F, 0x20);
             EXPECT_EQ(inb(0x3CF), 0x21);
         }},
        {"cirrus", 512,
         [] {
             // CRTC 1Fh gives the value that opens sequencer 06h. The cirrus bank case's unlock
             // copies it the same way.
             uint8_t key = getReg(0x3D4, 0x1F);
             setReg(0x3C4, 0x06, uint8_t(key << 4 | key >> 4));
             // The key with its nibbles swapped reads back as 0. The key itself reads back as 1.
             EXPECT_EQ(getReg(0x3C4, 0x06), 0);
             setReg(0x3C4, 0x06, key);
             EXPECT_EQ(getReg(0x3C4, 0x06), 1);
         }},
        {"ncr", 512,
         [] {
             // With sequencer 05h at 00h, a write of FFh to 10h does not stick. At 01h, as in
             // ncr's unlock, it does.
             setReg(0x3C4, 0x05, 0x00);
             setReg(0x3C4, 0x10, 0xFF);
             EXPECT_EQ(getReg(0x3C4, 0x10), 0x00);
             setReg(0x3C4, 0x05, 0x01);
             setReg(0x3C4, 0x10, 0xFF);
             EXPECT_EQ(getReg(0x3C4, 0x10), 0xFF);
         }},
        {"vga", 256,
         [] {
             // The plain VGA answers none of the extension calls.
             EXPECT_NE(call(0x7000).al(), 0x70);
             // None of the extension identification calls give its expected answer on the plain
             // VGA.
             EXPECT_NE(call(0x6F00).bx, 0x5637);
             EXPECT_NE(call(0x5F00).al(), 0x5F);
             // A VESA call that fails leaves AX other than 004Fh.
             EXPECT_NE(call(0x4F00).ax, 0x004F);
         }},
    };
    return cases;
}

class IdentificationTest : public ::testing::TestWithParam<IdCase> {};

// Each case builds its Board with its own memory size before the check runs, so answers tied to
// memory can be compared.
TEST_P(IdentificationTest, AnswersFollowTheChipAndItsMemory) {
    Board b(GetParam().adapter, GetParam().kb);
    GetParam().check();
}

// gtest prints each parameter through the IdCase operator<< above.
INSTANTIATE_TEST_SUITE_P(Models, IdentificationTest, ::testing::ValuesIn(idCases()));

TEST(Identification, TridentVersionReadSelectsTheNewRegistersAndAPeekDoesNot) {
    Board b("trident");
    call(0x0013);
    setReg(0x3C4, 0x0B, 0x00);  // old set
    outb(0x3C4, 0x0B);
    // ports().peek reads 3C5h without the side effect of an inb, so the old register set stays
    // selected.
    EXPECT_EQ(b.machine->ports().peek(0x3C5), 4);
    setReg(0x3C4, 0x0E, 0x05 ^ 0x02);  // still the old set: no bank
    // The old set has no bank here, so the 0Eh write leaves the write window at 0.
    EXPECT_EQ(b.vga().writeBankOffset(), 0u);
    // A real read of 0Bh through inb switches to the new set.
    getReg(0x3C4, 0x0B);
    setReg(0x3C4, 0x0E, 0x05 ^ 0x02);
    // The written 07h is XORed with 02h again to give bank 5, as in the trident bank case: 5 *
    // 65536 = 327680.
    EXPECT_EQ(b.vga().writeBankOffset(), 5u * 65536);
}

}  // namespace
}  // namespace chipset_test

namespace chipset_test {
namespace {

// Boards whose programs switch banks without opening the chip first rely on the BIOS leaving
// the registers open after it sets one of its modes.
TEST(ModeSet, TheBiosLeavesTheBankRegistersOpen) {
    struct Case {
        const char* adapter;
        uint8_t mode;
        // Closes the bank registers before the mode set, so only the BIOS mode set can reopen
        // them.
        std::function<void()> shut;
        // 64 KB in each chip's units: speedstar and cirrus write 10h (16 units of 4 KB), ncr
        // writes 04h (4 units of 16 KB).
        std::function<void()> bank1;  // bank 1 (64 KB) without any unlocking
    };
    const Case cases[] = {
        {"speedstar", 0x5F, [] { setReg(0x3CE, 0x0F, 0x00); }, [] { setReg(0x3CE, 0x09, 0x10); }},
        {"cirrus", 0x5F, [] { setReg(0x3C4, 0x06, 0x00); }, [] { setReg(0x3CE, 0x09, 0x10); }},
        {"ncr", 0x5F, [] { setReg(0x3C4, 0x05, 0x00); }, [] { setReg(0x3C4, 0x18, 0x04); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        Board b(c.adapter);
        // Shut comes before the mode call. If the BIOS left the registers closed, bank1 would be
        // ignored.
        c.shut();
        // AH = 00h with the chip's own 640x480 256-colour mode number.
        call(c.mode);
        c.bank1();
        // The first window byte 0020h lands 64 KB further on when bank 1 took effect.
        EXPECT_EQ(landingOf(b, 0x0020), 65536 + 0x20);
    }
}

}  // namespace
}  // namespace chipset_test
