/*
 * Tests the keyboard path from a test front-end through the ring buffer in the BIOS data area to
 * the BIOS key services and the getch family of console calls. A key word holds the scan code in
 * its high byte and the character in its low byte. keyWaiting polls the front-end. readBiosKey
 * waits on the front-end only when the buffer is empty, and it ends the run when no key can ever
 * arrive.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/vga.h"
#include "tests/platform_io/fake_frontend.h"

namespace {

// Each word holds the scan code in its high byte and the character in its low byte, so 'a' gives
// scan code 1Eh with character 61h; a byte that no key produces gets scan code 0.
TEST(BiosWordForChar, UsLayoutScanCodes) {
    struct Case {
        uint8_t c;
        uint16_t word;
    } cases[] =
        {
            {'a', 0x1E61},  {'A', 0x1E41},  {'1', 0x0231},  {'!', 0x0221},  {'+', 0x0D2B},
            {' ', 0x3920},  {'/', 0x352F},  {'~', 0x297E},  {'\r', 0x1C0D}, {0x1B, 0x011B},
            {0x08, 0x0E08}, {0x03, 0x2E03}, {0x80, 0x0080},  // no key types it: scan code 0, as Alt+keypad gives it
        };
    for (const Case& k : cases) EXPECT_EQ(pc::biosWordForChar(k.c), k.word) << int(k.c);
}

// Fifteen keys fit, the sixteenth push returns false and is dropped, and pops return keys in push
// order.
TEST(BiosRingBuffer, HoldsFifteenKeysAndWrapsAround) {
    pc::BiosDataArea bda;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(bda.pushKey(uint16_t(0x100 + i)));
    EXPECT_FALSE(bda.pushKey(0x999)) << "a full buffer drops the key";
    for (int i = 0; i < 15; ++i) EXPECT_EQ(bda.popKey(), 0x100 + i);
    EXPECT_FALSE(bda.keyWaiting());
    // Many rounds move head and tail around the ring several times.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(bda.pushKey(uint16_t(i)));
        ASSERT_TRUE(bda.pushKey(uint16_t(i + 1000)));
        ASSERT_EQ(bda.popKey(), i);
        ASSERT_EQ(bda.popKey(), i + 1000);
        // However often the ring wraps, the head offset must stay within [kKeyBufferStart,
        // kKeyBufferEnd).
        uint16_t head = bda.peekw(pc::BiosDataArea::kKeyHead);
        ASSERT_GE(head, pc::BiosDataArea::kKeyBufferStart);
        ASSERT_LT(head, pc::BiosDataArea::kKeyBufferEnd);
    }
}

TEST(KeyServices, WaitingMeansHeadDiffersFromTail) {
    MachineFixture f;
    EXPECT_FALSE(pc::keyWaiting());
    // Programs compare the two words themselves; nothing else is consulted.
    f.m.bda().pokew(pc::BiosDataArea::kKeyTail, 0x20);
    EXPECT_TRUE(pc::keyWaiting());
    f.m.bda().pokew(pc::BiosDataArea::kKeyHead, 0x20);
    EXPECT_FALSE(pc::keyWaiting());
}

TEST(KeyServices, KeyWaitingPollsTheFrontEnd) {
    MachineFixture f;
    // keyWaiting polls once, which puts the front-end's Esc into the buffer, so the following read
    // finds it there without calling wait.
    f.front.atPoll = {pc::key::esc};
    EXPECT_TRUE(pc::keyWaiting());
    EXPECT_EQ(f.front.polls, 1);
    EXPECT_EQ(f.front.waits, 0);
    EXPECT_EQ(pc::readBiosKey(), pc::key::esc);
    EXPECT_EQ(f.front.waits, 0) << "a key in the buffer is read without blocking";
}

TEST(KeyServices, ReadBlocksUntilTheFrontEndDelivers) {
    MachineFixture f;
    // Each read on an empty buffer calls wait once; when the front-end has nothing left, the run
    // ends with ProgramExit code 3.
    f.front.atWait = {pc::key::f7, 0x1E61};
    EXPECT_EQ(pc::readBiosKey(), pc::key::f7);
    EXPECT_EQ(pc::readBiosKey(), 0x1E61);
    EXPECT_EQ(f.front.waits, 2);
    try {
        pc::readBiosKey();
        FAIL() << "an empty front-end must end the run";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 3);
    }
}

TEST(KeyServices, ReadWithoutAnyFrontEndEndsInsteadOfHanging) {
    MachineFixture f;
    // With no front-end the read cannot wait at all, so it ends the run and reports this on
    // stderr.
    f.m.setFrontend(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_THROW(pc::readBiosKey(), pc::ProgramExit);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no keyboard"), std::string::npos);
}

TEST(ConsoleKeys, ExtendedKeysComeAsZeroThenScanCode) {
    MachineFixture f;
    f.front.atWait = {pc::key::del, 0x1E61, pc::key::f1};
    // An extended key reads as 0 first and leaves its scan code, 53h for Del, pending for the next
    // getch.
    EXPECT_EQ(pc::getch(), 0);
    EXPECT_TRUE(pc::kbhit()) << "the scan code is still to be read";
    EXPECT_EQ(pc::getch(), 0x53);
    EXPECT_EQ(pc::getch(), 'a');
    // getche echoes both bytes of an extended key, as the console library does.
    pc::gotoxy(1, 1);
    EXPECT_EQ(pc::getche(), 0);
    EXPECT_EQ(pc::getche(), 0x3B);
    // Starting from column 1 of row 1, the two echoes put 0 in the first cell and 3Bh in the
    // second cell, whose character byte is at offset 2, and they leave wherex at 3.
    EXPECT_EQ(f.m.vga().textMemory()[2], 0x3B);
    EXPECT_EQ(pc::wherex(), 3);
}

}  // namespace
