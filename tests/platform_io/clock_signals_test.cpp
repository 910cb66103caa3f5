/*
 * Tests the emulated machine's signal delivery and clock. Raised signals wait as flags until a
 * safe point (poll, a delay or a key read) runs their handler, and a signal raised inside a
 * handler waits until that handler returns. The virtual clock starts at the configured time and
 * jumps at once on delays and tones, while a real clock moves by itself.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/signals.h"
#include "tests/platform_io/fake_frontend.h"

namespace {

// Delivered signal numbers in order; each SignalTest clears it so calls from one test do not leak
// into the next.
std::vector<int> g_caught;
size_t g_caughtAfterInnerPoll = 0;
void record(int sig) { g_caught.push_back(sig); }
// Used as the kSigTerm handler: it raises kSigInt while still inside, so the count saved after its
// own poll shows whether that poll delivered anything (1 means it did not).
void recordAndPoll(int sig) {
    g_caught.push_back(sig);
    pc::setSignalHandler(pc::kSigInt, record);
    pc::Machine::current().signals().raise(pc::kSigInt);
    pc::poll();  // a safe point inside a handler delivers nothing
    g_caughtAfterInnerPoll = g_caught.size();
}

struct SignalTest : testing::Test {
    MachineFixture f;
    SignalTest() { g_caught.clear(); }
};

TEST_F(SignalTest, DeliveredAtSafePointsOnly) {
    pc::setSignalHandler(pc::kSigInt, record);
    pc::setSignalHandler(pc::kSigTerm, record);
    f.m.signals().raise(pc::kSigInt);
    EXPECT_TRUE(g_caught.empty()) << "raising only sets a flag";
    pc::poll();
    EXPECT_EQ(g_caught, std::vector<int>{2});
    f.m.signals().raise(pc::kSigTerm);
    pc::delayMs(10);
    f.m.signals().raise(pc::kSigInt);
    // The fake front-end throws ProgramExit{3} at a wait with an empty queue, so readBiosKey needs
    // one queued key to return.
    f.front.atWait = {0x1E61};
    pc::readBiosKey();
    EXPECT_EQ(g_caught, (std::vector<int>{2, 15, 2})) << "delays and key reads are safe points";
    pc::poll();
    EXPECT_EQ(g_caught.size(), 3u) << "each raise is delivered once";
}

TEST_F(SignalTest, WithoutAHandlerTheProgramEndsWithTheSignalNumber) {
    f.m.signals().raise(pc::kSigTerm);
    try {
        pc::poll();
        FAIL();
    } catch (const pc::ProgramExit& e) {
        // With no handler installed, the exit code is the signal number, 15 for kSigTerm.
        EXPECT_EQ(e.code, 15);
    }
}

TEST_F(SignalTest, NoDeliveryInsideAHandler) {
    pc::setSignalHandler(pc::kSigTerm, recordAndPoll);
    f.m.signals().raise(pc::kSigTerm);
    pc::poll();
    EXPECT_EQ(g_caughtAfterInnerPoll, 1u);
    EXPECT_EQ(g_caught, (std::vector<int>{15, 2})) << "the one raised inside follows once it returned";
}

TEST_F(SignalTest, SetHandlerReturnsThePreviousOne) {
    EXPECT_EQ(pc::setSignalHandler(pc::kSigInt, record), nullptr);
    EXPECT_EQ(pc::setSignalHandler(pc::kSigInt, nullptr), &record);
}

TEST(VirtualClock, StartsAtTheGivenTimeAndDelaysAdvanceAtOnce) {
    MachineFixture f;
    EXPECT_EQ(pc::millis(), 0u);
    pc::DateTime d = pc::now();
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 5);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 12);
    EXPECT_EQ(d.minute, 30);
    // 90 250 ms after 12:30:00 gives 12:31:30 and 25 hundredths.
    pc::delayMs(90'000 + 250);
    EXPECT_EQ(pc::millis(), 90'250u);
    d = pc::now();
    EXPECT_EQ(d.minute, 31);
    EXPECT_EQ(d.second, 30);
    EXPECT_EQ(d.hundredths, 25);
    EXPECT_GE(f.front.polls, 1) << "a delay is a safe point";
}

TEST(VirtualClock, TonesReachTheFrontEndAndTakeTheirLength) {
    MachineFixture f;
    pc::tone(1500, 150);
    pc::tone(45, 450);
    EXPECT_EQ(f.front.tones, (std::vector<std::pair<uint32_t, uint32_t>>{{1500, 150}, {45, 450}}));
    EXPECT_EQ(pc::millis(), 600u);
}

TEST(RealClock, MovesByItself) {
    pc::Clock c(false, -1);
    uint32_t t0 = c.millis();
    c.delay(20);
    // A real delay may overshoot, so only a lower bound holds.
    EXPECT_GE(c.millis() - t0, 20u);
    EXPECT_GE(c.now().year, 2024);
}

TEST(DosPacked, DateAndTimeFields) {
    pc::DateTime d{2024, 5, 1, 12, 30, 59, 0};
    // The year is stored as its offset from 1980 from bit 9 up (44 here). Seconds are halved, so
    // 59 is stored as 29 and reads back as 58.
    EXPECT_EQ(pc::dosPackedDate(d), (44 << 9) | (5 << 5) | 1);
    EXPECT_EQ(pc::dosPackedTime(d), (12 << 11) | (30 << 5) | 29);
    pc::DateTime back = pc::dateTimeFromDosPacked(pc::dosPackedDate(d), pc::dosPackedTime(d));
    EXPECT_EQ(back.year, 2024);
    EXPECT_EQ(back.second, 58) << "two-second resolution";
    EXPECT_EQ(pc::dosPackedDate({1970, 1, 1, 0, 0, 0, 0}) >> 9, 0) << "years before 1980 stay 1980";
    EXPECT_EQ(pc::dosPackedDate({2200, 1, 1, 0, 0, 0, 0}) >> 9, 127);
}

}  // namespace
