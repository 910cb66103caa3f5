/*
 * Tests the card driver against a recording video BIOS: mode sets per card kind, the VESA
 * mode-information call that fixes window factor and line stride, the split of a pixel offset into
 * bank and window offset, entering viewer mode slots, and saving and restoring the text mode. Each
 * test runs on the fresh machine that MachineTest boots. BiosRecorder::calls lists every video
 * BIOS request in the order the driver made it, with registers as the driver passed them before
 * answer changed them. A do-nothing answer keeps the machine's BIOS out, so only the driver's own
 * work shows in memory.
 */
#include "display/card_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/bda.h"
#include "tests/display_hw/hw_support.h"

using namespace display;
using namespace hwtest;

namespace {

// Adds nothing to MachineTest; each test starts on the default VGA machine with 1024 KB.
class CardDriverTest : public MachineTest {};

// Each case lists the exact BIOS calls, in order, that one mode set must make. A plain mode such
// as 13h gives one call with the row's AX and BX. For AX = FFF2h the driver must first call 10F0h
// with the row's BX and then 10F2h with BX = 2.
TEST_F(CardDriverTest, ModeSetCallsTheBiosOnceOrTakesTheTsengHiColourPath) {
    struct Call {
        uint16_t ax, bx;
    };
    struct Case {
        uint16_t modeAX, modeBX;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {0xFFF2, 0x002E, {{0x10F0, 0x002E}, {0x10F2, 2}}},  // 640x480 64k
        {0xFFF1, 0x002D, {{0x10F0, 0x002D}, {0x10F2, 1}}},
        {0xFFF3, 0x2DFF, {{0x10F0, 0x2DFF}, {0x10F2, 3}}},
        {0xFFFF, 0x0038, {{0x10F0, 0x0038}, {0x10F2, 7}}},
        {0x10F0, 0x2EFF, {{0x10F0, 0x2EFF}}},  // true colour through 10F0h alone
        {0x0013, 0x0000, {{0x0013, 0}}},
        {0x0030, 0x0030, {{0x0030, 0x0030}}},
    };
    BiosRecorder::answer = [](pc::Regs&) {};
    for (const Case& c : cases) {
        BiosRecorder::calls.clear();
        // A stale bank from before the mode set. The driver must drop it to -1, so code that
        // compares the wanted bank with currentBank switches on the first access.
        cardDriver.currentBank = 4;
        setVideoMode(c.modeAX, c.modeBX, 1280, tseng4000);
        // ASSERT, not EXPECT, so the index loop below never reads past the recorded calls.
        ASSERT_EQ(BiosRecorder::calls.size(), c.calls.size()) << std::hex << c.modeAX;
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(BiosRecorder::calls[i].ax, c.calls[i].ax) << std::hex << c.modeAX;
            EXPECT_EQ(BiosRecorder::calls[i].bx, c.calls[i].bx) << std::hex << c.modeAX;
        }
        EXPECT_EQ(cardDriver.currentBank, -1);
        EXPECT_EQ(cardDriver.lineStride, 1280);
    }
}

// The answer fakes function 4F01h, with the granularity in KB at bytes 4-5 and the BIOS's bytes
// per line at 16-17. A granularity of 4 gives a window factor of 64 / 4 = 16, while 0 or anything
// above 64 gives 1. Against a passed 2048, a reported 1024 is used because it is not below half,
// while 1000 is below half so 2048 stays. A reported 2048 beats a passed 1920.
TEST_F(CardDriverTest, VesaModeInformationSetsWindowFactorAndStride) {
    struct Case {
        const char* what;
        bool answers;
        uint16_t granularityKB, reportedStride, bytesPerLine;
        uint8_t windowFactor;
        uint16_t lineStride;
    };
    const Case cases[] = {
        {"64 KB granularity", true, 64, 2048, 2048, 1, 2048},
        {"4 KB granularity", true, 4, 2048, 2048, 16, 2048},
        {"granularity 0", true, 0, 2048, 2048, 1, 2048},
        {"granularity above the window", true, 128, 2048, 2048, 1, 2048},
        {"1024 is not below half of 2048", true, 64, 1024, 2048, 1, 1024},
        {"1000 is below half of 2048", true, 64, 1000, 2048, 1, 2048},
        {"a wider BIOS stride wins", true, 64, 2048, 1920, 1, 2048},
        {"a failed call keeps the row's values", false, 4, 1024, 2048, 1, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BiosRecorder::calls.clear();
        BiosRecorder::answer = [&c](pc::Regs& r) {
            if (r.ax != 0x4F01) return;
            // A VBE 2.0 BIOS may fill a 512-byte block; the driver's buffer must take it.
            memset(r.esPtr, 0xEE, 512);
            r.esPtr[4] = uint8_t(c.granularityKB);
            r.esPtr[5] = uint8_t(c.granularityKB >> 8);
            r.esPtr[16] = uint8_t(c.reportedStride);
            r.esPtr[17] = uint8_t(c.reportedStride >> 8);
            // 004Fh is success. With 014Fh the driver must use window factor 1 and the passed
            // bytes per line, whatever the block holds.
            r.ax = c.answers ? 0x004F : 0x014F;
        };
        // No case expects 7, so each case proves the driver wrote windowFactor itself, failure
        // included.
        cardDriver.windowFactor = 7;
        setVideoMode(0x4F02, 0x0112, c.bytesPerLine, vesa);
        ASSERT_EQ(BiosRecorder::calls.size(), 2u);
        EXPECT_EQ(BiosRecorder::calls[0].ax, 0x4F02);
        EXPECT_EQ(BiosRecorder::calls[0].bx, 0x0112);
        EXPECT_EQ(BiosRecorder::calls[1].ax, 0x4F01);
        // The mode-information request carries the mode number in CX, not BX.
        EXPECT_EQ(BiosRecorder::calls[1].cx, 0x0112);
        EXPECT_EQ(cardDriver.windowFactor, c.windowFactor);
        EXPECT_EQ(cardDriver.lineStride, c.lineStride);
    }
}

// Only the vesa card kind follows its mode set with 4F01h, so an S3 mode set through 4F02h is a
// single call.
TEST_F(CardDriverTest, OtherCardsAskNoModeInformation) {
    BiosRecorder::answer = [](pc::Regs&) {};
    setVideoMode(0x4F02, 0x0101, 640, s3Chips);
    EXPECT_EQ(BiosRecorder::calls.size(), 1u);
}

// The offset is y times lineStride plus x times the bytes per pixel, or x / 8 in the planar depth.
// The bank is offset >> 16 and the window offset is the low 16 bits. For example, 479 x 2048 + 3 x
// 639 = 982909 = 14 x 65536 + 65405, which gives bank 14, offset FF7Dh.
TEST_F(CardDriverTest, AddressingRuleSplitsTheOffsetIntoBankAndWindowOffset) {
    struct Case {
        uint16_t stride;
        uint32_t x, y;
        int depth;
        uint16_t bank, offset;
    };
    const Case cases[] = {
        {640, 639, 102, depth8, 1, 0x017F},     // 102 x 640 + 639 = 65919
        {640, 0, 102, depth8, 0, 0xFF00},       // the same line starts in bank 0
        {2048, 639, 479, depth24, 14, 0xFF7D},  // 479 x 2048 + 3 x 639
        {1280, 100, 51, depth16, 0, 0xFFC8},     {1600, 799, 599, depth15, 14, 0xA5FE},
        {128, 1023, 767, depth4, 1, 0x7FFF},  // planar: x / 8 within the plane
        {2560, 1279, 1023, depth16, 39, 0xFFFE},
    };
    for (const Case& c : cases) {
        cardDriver.lineStride = c.stride;
        WindowAddress a = pixelAddress(c.x, c.y, c.depth);
        EXPECT_EQ(a.bank, c.bank) << c.x << "," << c.y;
        EXPECT_EQ(a.offset, c.offset) << c.x << "," << c.y;
    }
}

// The viewer's list for the enterMode tests: slot 0 a packed mode, slot 1 a planar one.
ModeList twoSlots() {
    ModeList list;
    // Fields in catalogue order are card, width, height, depth, mode AX, mode BX and bytes per
    // line. The planar row's 80 is 640 / 8 bytes per plane.
    list[0] = {plainVga, 320, 200, depth8, 0x13, 0, 320};
    list[1] = {plainVga, 640, 480, depth4, 0x12, 0, 80};
    return list;
}

// Counts calls to screenState.computeViewGeometry, so a test can see enterMode run it even when
// the mode set is skipped.
int geometryCalls = 0;
void countGeometry() { ++geometryCalls; }

// Keeps only calls with AH = 0, the BIOS set-mode function, so mode sets are counted apart from
// any other BIOS request.
std::vector<uint16_t> modeSets() {
    std::vector<uint16_t> sets;
    for (const auto& r : BiosRecorder::calls)
        if (r.ax < 0x0100) sets.push_back(r.ax);
    return sets;
}

// Re-entering the packed slot already shown makes no second mode set. The byte poked into the
// window must still read zero afterwards, and the view geometry must be computed on both entries.
TEST_F(CardDriverTest, EnteringTheSamePackedSlotOnlyClearsTheScreen) {
    ModeList list = twoSlots();
    geometryCalls = 0;
    screenState.computeViewGeometry = countGeometry;
    enterMode(list, 0, false);
    EXPECT_EQ(modeSets(), std::vector<uint16_t>{0x13});
    EXPECT_EQ(screenState.screenWidth, 320);
    EXPECT_EQ(screenState.screenHeight, 200);
    EXPECT_EQ(screenState.currentModeIndex, 0);
    pc::pokeb(0xA000, 100, 0x5A);
    ASSERT_EQ(pc::peekb(0xA000, 100), 0x5A);

    enterMode(list, 0, false);
    EXPECT_EQ(modeSets(), std::vector<uint16_t>{0x13});  // no second mode set
    EXPECT_EQ(pc::peekb(0xA000, 100), 0);                // but the picture is gone
    EXPECT_EQ(geometryCalls, 2);
}

// The planar slot gets a full mode set each time it is entered, even when it is already the
// current one.
TEST_F(CardDriverTest, EnteringTheSamePlanarSlotSetsTheModeAgain) {
    ModeList list = twoSlots();
    enterMode(list, 1, false);
    enterMode(list, 1, false);
    EXPECT_EQ(modeSets(), (std::vector<uint16_t>{0x12, 0x12}));
    EXPECT_EQ(screenState.currentDepth, depth4);
}

TEST_F(CardDriverTest, ClearBeforeDrawClearsAfterTheModeSetAndBadSlotsAreIgnored) {
    ModeList list = twoSlots();
    enterMode(list, 0, false);
    pc::pokeb(0xA000, 7, 0x33);
    screenState.currentModeIndex = -1;        // the viewer went back to its text screen
    BiosRecorder::answer = [](pc::Regs&) {};  // a mode set that leaves memory as it was
    // With the do-nothing answer the poked byte survives the mode set, so reading zero afterwards
    // can only come from the clear that the true flag asks for.
    enterMode(list, 0, true);
    EXPECT_EQ(modeSets(), (std::vector<uint16_t>{0x13, 0x13}));
    EXPECT_EQ(pc::peekb(0xA000, 7), 0);

    BiosRecorder::calls.clear();
    enterMode(list, 2, true);   // slot not in use
    enterMode(list, -1, true);  // outside the list
    enterMode(list, 25, true);
    // None of the three bad slots reaches the BIOS, and currentModeIndex keeps the slot entered
    // before them.
    EXPECT_TRUE(BiosRecorder::calls.empty());
    EXPECT_EQ(screenState.currentModeIndex, 0);
}

// The BIOS data area byte at 40:84h holds the number of text rows minus one.
int textRows() { return pc::peekb(0x40, 0x84) + 1; }

// saveTextMode returns 1 only when 50 rows were showing. Only then does restoreTextMode bring mode
// 3 back with 50 rows; 25 and 43 rows both come back as 25. The 43-row screen is built by asking
// for 350 scan lines, then setting mode 3, then loading the 8x8 font.
TEST_F(CardDriverTest, TextModeComesBackWithFiftyRowsOnlyWhenItHadThem) {
    struct Case {
        int rowsAtStart;
        uint16_t fiftyLine;
        int rowsAfter;
    };
    const Case cases[] = {{25, 0, 25}, {43, 0, 25}, {50, 1, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowsAtStart);
        // A fresh machine per case, so one case's scan-line or font change cannot carry into the
        // next.
        boot();
        pc::Regs r;
        if (c.rowsAtStart == 43) {
            r.ax = 0x1201;  // 350 scan lines for the next text mode set
            r.bx = 0x0030;
            pc::int10(r);
            r = {};
        }
        r.ax = 0x0003;
        pc::int10(r);
        if (c.rowsAtStart != 25) {
            r = {};
            r.ax = 0x1112;  // 8x8 font: 50 rows on 400 lines, 43 on 350
            pc::int10(r);
        }
        ASSERT_EQ(textRows(), c.rowsAtStart);
        EXPECT_EQ(saveTextMode(), c.fiftyLine);
        EXPECT_EQ(cardDriver.savedTextMode, 3);

        r = {};
        r.ax = 0x0013;
        // Leaves graphics mode 13h in place, so the restore has a real change to make.
        pc::int10(r);
        restoreTextMode();
        EXPECT_EQ(pc::peekb(0x40, 0x49), 3);
        EXPECT_EQ(textRows(), c.rowsAfter);
    }
}

// AH = 0Fh answers AL = 83h with bit 7 set, so the saved mode must be 3. The answer DL = 24 to the
// font query means 25 rows, so saveTextMode returns 0.
TEST_F(CardDriverTest, SavedModeDropsTheNoClearBit) {
    BiosRecorder::answer = [](pc::Regs& r) {
        if (r.ah() == 0x0F) r.ax = 0x5083;  // 80 columns, mode 3 set without clearing
        if (r.ax == 0x1130) r.setDl(24);
    };
    EXPECT_EQ(saveTextMode(), 0);
    EXPECT_EQ(cardDriver.savedTextMode, 3);
    // Exactly two calls, the mode query then the font query, and the font query must go out with
    // BX and DX zero.
    ASSERT_EQ(BiosRecorder::calls.size(), 2u);
    EXPECT_EQ(BiosRecorder::calls[1].ax, 0x1130);
    EXPECT_EQ(BiosRecorder::calls[1].bx, 0x0000);
    EXPECT_EQ(BiosRecorder::calls[1].dx, 0x0000);
}

}  // namespace
