// Shared helpers of the display hardware tests: a fresh machine per test, a recorder for video
// BIOS calls, and port-log expectations whose written values may depend on what the routine read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/display_state.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/ports.h"

namespace hwtest {

// Host-option name of each card kind's chip-set model, indexed by VideoCard.
inline const char* modelName(int card) {
    static const char* const names[] = {"ahead-a", "ahead-b",  "ati",     "chips",     "everex",    "oak",    "genoa",
                                        "ncr",     "paradise", "trident", "tseng",     "tseng4000", "video7", "cirrus",
                                        "compaq",  "vesa",     "s3",      "speedstar", "realtek",   "vga"};
    return names[card];
}

// Every video BIOS call the display layer makes, seen before it is answered. `answer` replaces
// the machine's BIOS when set.
struct BiosRecorder {
    static inline std::vector<pc::Regs> calls;
    static inline std::vector<bool> interruptsAtCall;
    static inline std::function<void(pc::Regs&)> answer;
    static void call(pc::Regs& r) {
        calls.push_back(r);
        interruptsAtCall.push_back(pc::interruptsEnabled());
        if (answer) {
            answer(r);
        } else {
            pc::int10(r);
        }
    }
    static void start() {
        calls.clear();
        interruptsAtCall.clear();
        answer = nullptr;
        display::videoBios = call;
    }
};

class MachineTest : public ::testing::Test {
protected:
    void boot(const std::string& adapter = "vga", uint32_t kb = 1024) {
        pc::MachineConfig cfg;
        cfg.adapter = adapter;
        cfg.videoKB = kb;
        cfg.virtualClock = true;
        machine = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine.get());
        display::resetState();
        BiosRecorder::start();
    }
    void SetUp() override { boot(); }
    void TearDown() override {
        display::videoBios = pc::int10;
        BiosRecorder::answer = nullptr;
        pc::Machine::install(nullptr);
    }
    pc::PortBus& ports() { return machine->ports(); }
    void startLog() {
        ports().setLogging(true);
        ports().clearLog();
    }

    std::unique_ptr<pc::Machine> machine;
};

// One expected port access. For writes, `value` computes the data from the bytes the routine has
// read so far (reads[0] is the first read), so an expectation holds whatever the chip answers.
struct Step {
    pc::PortAccess::Kind kind;
    uint16_t port;
    std::function<uint16_t(const std::vector<uint8_t>& reads)> value;
};

inline Step outB(uint16_t port, uint16_t v) {
    return {pc::PortAccess::outByte, port, [v](auto&) { return v; }};
}
inline Step outW(uint16_t port, uint16_t v) {
    return {pc::PortAccess::outWord, port, [v](auto&) { return v; }};
}
inline Step outB(uint16_t port, std::function<uint16_t(const std::vector<uint8_t>&)> f) {
    return {pc::PortAccess::outByte, port, std::move(f)};
}
inline Step outW(uint16_t port, std::function<uint16_t(const std::vector<uint8_t>&)> f) {
    return {pc::PortAccess::outWord, port, std::move(f)};
}
inline Step inB(uint16_t port) { return {pc::PortAccess::inByte, port, nullptr}; }

inline std::string describe(const pc::PortAccess& a) {
    static const char* const kinds[] = {"in ", "out ", "inw ", "outw "};
    char buf[40];
    snprintf(buf, sizeof buf, "%s%03Xh=%02Xh", kinds[a.kind], a.port, a.value);
    return buf;
}

inline void expectSteps(const std::vector<pc::PortAccess>& log, const std::vector<Step>& steps) {
    std::string got;
    for (const auto& a : log) got += describe(a) + " ";
    ASSERT_EQ(log.size(), steps.size()) << "log: " << got;
    std::vector<uint8_t> reads;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(log[i].kind, steps[i].kind) << "access " << i << " of " << got;
        EXPECT_EQ(log[i].port, steps[i].port) << "access " << i << " of " << got;
        if (steps[i].kind == pc::PortAccess::inByte) {
            reads.push_back(uint8_t(log[i].value));
        } else {
            EXPECT_EQ(log[i].value, steps[i].value(reads)) << "access " << i << " of " << got;
        }
    }
}

}  // namespace hwtest
