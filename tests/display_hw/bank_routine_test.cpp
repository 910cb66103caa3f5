/*
 * Tests the bank-switching routines the card driver selects per video card. For each card,
 * `switchBank` must send an exact port sequence, checked against the port log by `expectSteps`. It
 * must also record the bank in `cardDriver.currentBank` and return with interrupts enabled. The
 * VESA routine instead makes BIOS calls, which `BiosRecorder` captures and answers. Further tests
 * check that every port access and BIOS call happens with interrupts off, what `selectCardDriver`
 * itself writes or reads, and that `clearScreen` visits each bank the mode's memory spans.
 */
#include <gtest/gtest.h>

#include "display/card_driver.h"
#include "tests/display_hw/hw_support.h"

using namespace display;
using namespace hwtest;
using Reads = std::vector<uint8_t>;

namespace {

// One card's expected routine for one bank. A step's value may be a lambda over the bytes read so
// far, indexed in the order of its `inB` steps, so r[1] is the second read.
struct BankCase {
    const char* what;
    VideoCard card;
    uint16_t bank;
    std::vector<Step> steps;
};

// The exact sequence each card's routine sends. Run on a plain VGA, so the chips' own registers
// read as open bus; values written after a read are computed from what was read.
std::vector<BankCase> bankCases() {
    // Worked numbers: Ahead A bank 5 (101b) sets Misc bit 5 for bit 0 and puts 5>>1 = 2 into GR
    // 0Dh. Paradise and Cirrus count 4 KB units, so bank 5 becomes 5*16 = 50h (5009h). NCR and
    // Chips & Tech count 16 KB units, so 5 becomes 14h and 7 becomes 1Ch. Tseng 4000 bank 18 (12h)
    // puts its low nibble 2 in both halves of 3CDh (22h) and its high bits 1 in both halves of
    // 3CBh (11h).
    return {
        {"Ahead A bank 5: bit 0 in Misc, bits 1-3 in GR 0Dh's low bits, its upper bits kept",
         aheadA,
         5,
         {outW(0x3CE, 0x200F), inB(0x3CC), outB(0x3C2, [](const Reads& r) { return uint16_t((r[0] & ~0x20) | 0x20); }),
          outB(0x3CE, 0x0D), inB(0x3CF),
          outW(0x3CE, [](const Reads& r) { return uint16_t((((r[1] & 0xF8) | 2) << 8) | 0x0D); })}},
        {"Ahead B bank 3: read and write bank both 3", aheadB, 3, {outW(0x3CE, 0x200F), outW(0x3CE, 0x330D)}},
        {"ATI bank 5 through the port from the ROM",
         ati,
         5,
         {outB(0x1CE, 0xB2), inB(0x1CF),
          outW(0x1CE, [](const Reads& r) { return uint16_t(0xB2 | (((r[0] & 0xE1) | 0x0A) << 8)); })}},
        {"Chips & tech bank 7 in 16 KB units",
         chipsTech,
         7,
         {outW(0x46E8, 0x001E), outW(0x0103, 0x0080), outW(0x46E8, 0x000E), outW(0x3D6, 0x1C10)}},
        {"Everex bank 2: SR 08h bit 7 and Misc bit 5 cleared",
         everex,
         2,
         {outB(0x3C4, 0x08), inB(0x3C5),
          outW(0x3C4, [](const Reads& r) { return uint16_t(((r[0] & 0x7F) << 8) | 0x08); }), inB(0x3CC),
          outB(0x3C2, [](const Reads& r) { return uint16_t(r[1] & ~0x20); })}},
        {"Everex bank 1: SR 08h bit 7 and Misc bit 5 set",
         everex,
         1,
         {outB(0x3C4, 0x08), inB(0x3C5),
          outW(0x3C4, [](const Reads& r) { return uint16_t((((r[0] & 0x7F) | 0x80) << 8) | 0x08); }), inB(0x3CC),
          outB(0x3C2, [](const Reads& r) { return uint16_t(r[1] | 0x20); })}},
        {"Oak-tek bank 3", oakTek, 3, {outW(0x3DE, 0x3311)}},
        {"Oak-tek bank 103h: only the low 8 bits count", oakTek, 0x103, {outW(0x3DE, 0x3311)}},
        {"Genoa bank 5", genoa, 5, {outW(0x3C4, 0x6D06)}},
        {"NCR bank 5 in 16 KB units", ncr, 5, {outW(0x3C4, 0x1418), outW(0x3C4, 0x0019)}},
        {"Paradise bank 5 in 4 KB units", paradise, 5, {outW(0x3CE, 0x050F), outW(0x3CE, 0x5009)}},
        {"Trident bank 5: bank bit 1 inverted",
         trident,
         5,
         {outB(0x3CE, 0x06), inB(0x3CF),
          outW(0x3CE, [](const Reads& r) { return uint16_t(((r[0] | 0x04) << 8) | 0x06); }), outB(0x3C4, 0x0B),
          inB(0x3C5), outW(0x3C4, 0x070E)}},
        {"Tseng bank 9: only the low three bits", tseng, 9, {outB(0x3CD, 0x49)}},
        {"Tseng 4000 bank 18",
         tseng4000,
         18,
         {outB(0x3BF, 0x03), outB(0x3D8, 0xA0), outB(0x3CD, 0x22), outB(0x3CB, 0x11)}},
        {"Video 7 bank 16h: only the low nibble",
         video7,
         0x16,
         {outW(0x3C4, 0xEA06), outW(0x3C4, 0x00F9), outB(0x3C4, 0xF6), inB(0x3C5),
          outW(0x3C4, [](const Reads& r) { return uint16_t((((r[0] & 0xF0) | 0x05) << 8) | 0xF6); }), inB(0x3CC),
          outB(0x3C2, [](const Reads& r) { return uint16_t(r[1] | 0x20); })}},
        {"Cirrus bank 5 in 4 KB units", cirrus, 5, {outW(0x3CE, 0x5009)}},
        {"Compaq bank 5", compaq, 5, {outW(0x3CE, 0x050F), outW(0x3CE, 0x5045)}},
        {"S3 bank 5: byte writes after the unlock keys",
         s3Chips,
         5,
         {outB(0x3D4, 0x38), outB(0x3D5, 0x48), outB(0x3D4, 0x39), outB(0x3D5, 0xA0), outB(0x3D4, 0x35),
          outB(0x3D5, 0x05)}},
        {"Speedstar 24X bank 15h: only the low nibble",
         speedstar24x,
         0x15,
         {outB(0x3C4, 0x11), inB(0x3C4), outB(0x3C4, [](const Reads& r) { return uint16_t(r[0] & 0x7F); }),
          outB(0x3CE, 0x0B), inB(0x3CE), outB(0x3CE, [](const Reads& r) { return uint16_t(r[1] & 0xF7); }),
          outW(0x3CE, 0x5009)}},
        {"RealTek 3106 bank 5",
         realtek3106,
         5,
         {outW(0x3CE, 0x000F), outW(0x3CE, 0x0004), outW(0x3CE, 0x0004), outB(0x3D6, 0x05), outB(0x3D7, 0x05)}},
        {"VGA bank 1 touches no port", plainVga, 1, {}},
        {"an unknown card kind gets the default routine", VideoCard(25), 1, {}},
    };
}

class BankRoutine : public MachineTest {};

// `startLog` comes after `selectCardDriver` so that selection's own port writes, such as the
// Cirrus ones checked below, are not compared with the bank sequence.
TEST_F(BankRoutine, SendsTheCardsRegisterSequence) {
    for (const BankCase& c : bankCases()) {
        SCOPED_TRACE(c.what);
        selectCardDriver(c.card);
        // The ATI case expects port 1CEh, so the port is fixed here rather than left to the ROM
        // value that `selectCardDriver(ati)` reads.
        cardDriver.atiPort = 0x1CE;
        startLog();
        switchBank(int16_t(c.bank));
        expectSteps(ports().log(), c.steps);
        EXPECT_EQ(cardDriver.currentBank, int16_t(c.bank));
        EXPECT_TRUE(pc::interruptsEnabled());
    }
}

// The answer sets AX to 004Fh, the VBE success code, for every recorded call.
TEST_F(BankRoutine, VesaMovesBothWindowsInGranularityUnits) {
    selectCardDriver(vesa);
    BiosRecorder::answer = [](pc::Regs& r) { r.ax = 0x004F; };
    // Factor 16 is 4 KB granularity, so bank 3 becomes 48 (30h); factor 1 is 64 KB granularity and
    // passes 3 unchanged. Both windows, BX 0 then 1, must be moved, and no port is touched.
    for (uint8_t factor : {uint8_t(16), uint8_t(1)}) {
        BiosRecorder::calls.clear();
        cardDriver.windowFactor = factor;
        startLog();
        switchBank(3);
        ASSERT_EQ(BiosRecorder::calls.size(), 2u);
        for (uint16_t window = 0; window < 2; ++window) {
            EXPECT_EQ(BiosRecorder::calls[window].ax, 0x4F05);
            EXPECT_EQ(BiosRecorder::calls[window].bx, window);
            EXPECT_EQ(BiosRecorder::calls[window].dx, 3 * factor);  // 48 (0030h) for 4 KB units
        }
        EXPECT_TRUE(ports().log().empty());
        EXPECT_TRUE(pc::interruptsEnabled());
    }
}

TEST_F(BankRoutine, EveryRoutineWritesWithInterruptsOffAndEndsWithThemOn) {
    // An observer sees the interrupt flag at every port access the routine makes.
    std::vector<bool> flagAtAccess;
    // The observer runs at each port access, so it records the interrupt flag while the routine is
    // still running, not only after it returns.
    ports().addObserver([&](const pc::PortAccess&) { flagAtAccess.push_back(pc::interruptsEnabled()); });
    BiosRecorder::answer = [](pc::Regs& r) { r.ax = 0x004F; };
    // Covers every card number up to `plainVga`, VESA included; bank 255 and bank 18 reach beyond
    // what some routines keep.
    for (int card = 0; card <= plainVga; ++card) {
        selectCardDriver(card);
        for (int16_t bank : {int16_t(0), int16_t(1), int16_t(7), int16_t(18), int16_t(255)}) {
            flagAtAccess.clear();
            BiosRecorder::calls.clear();
            BiosRecorder::interruptsAtCall.clear();
            switchBank(bank);
            EXPECT_TRUE(pc::interruptsEnabled()) << cardName(card) << " bank " << bank;
            for (bool on : flagAtAccess) EXPECT_FALSE(on) << cardName(card) << " bank " << bank;
            // VESA makes its BIOS calls with interrupts off as well.
            for (bool on : BiosRecorder::interruptsAtCall) EXPECT_FALSE(on) << cardName(card);
        }
    }
}

TEST_F(BankRoutine, SelectionSideEffects) {
    startLog();
    selectCardDriver(cirrus);
    expectSteps(ports().log(), {outW(0x3C4, 0x0006), outW(0x3C4, 0x0012)});

    startLog();
    selectCardDriver(ati);
    EXPECT_TRUE(ports().log().empty());
    // The ATI port comes from the word at C000:0010 in the video ROM, and selecting ATI writes no
    // port.
    EXPECT_EQ(cardDriver.atiPort, pc::peekw(0xC000, 0x0010));

    // Out-of-range numbers (-1, 20, 300) must fall back to the same port-free default routine as a
    // plain VGA.
    for (int card : {int(plainVga), -1, 20, 300}) {
        selectCardDriver(tseng);  // a chip routine first, so the default must really replace it
        selectCardDriver(card);
        startLog();
        switchBank(1);
        EXPECT_TRUE(ports().log().empty()) << card;
    }
}

TEST_F(BankRoutine, ClearScreenSwitchesEveryBankTheSlotCovers) {
    struct Case {
        int16_t height, bytesPerLine;
        uint32_t banks;
    };
    // 640 x 480 bytes fill 4.7 banks; 1024 x 768 exactly 12; nonsense geometry none.
    const Case cases[] = {{480, 640, 5}, {768, 1024, 12}, {200, 320, 1}, {0, 640, 0}, {-480, 640, 0}};
    selectCardDriver(paradise);
    for (const Case& c : cases) {
        screenState.currentMode = {paradise, 640, c.height, depth8, 0x5F, 0, c.bytesPerLine};
        startLog();
        clearScreen();
        std::vector<uint16_t> bankWrites;
        // Keeps only Paradise bank writes: word outputs to 3CEh with index 09h in the low byte.
        for (const auto& a : ports().log())
            if (a.kind == pc::PortAccess::outWord && a.port == 0x3CE && (a.value & 0xFF) == 0x09)
                bankWrites.push_back(a.value >> 8);
        ASSERT_EQ(bankWrites.size(), c.banks) << c.height << "x" << c.bytesPerLine;
        // Paradise takes the bank in 4 KB units, so bank b is written as b<<4 cut to 8 bits; bank
        // 4 is written as 40h.
        for (uint32_t b = 0; b < c.banks; ++b) EXPECT_EQ(bankWrites[b], uint16_t((b << 4) & 0xFF));
    }
}

}  // namespace
