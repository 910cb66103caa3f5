// A front-end for platform tests: keys handed out at waits or at polls, tones and calls recorded.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "platform/bda.h"
#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/pc.h"

struct FakeFrontend : pc::Frontend {
    std::deque<uint16_t> atWait, atPoll;
    std::vector<std::pair<uint32_t, uint32_t>> tones;
    int waits = 0, polls = 0;

    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        (programWaits ? waits : polls)++;
        std::deque<uint16_t>& q = programWaits ? atWait : atPoll;
        if (!q.empty()) {
            m.bda().pushKey(q.front());
            q.pop_front();
        } else if (programWaits) {
            throw pc::ProgramExit{3};
        }
    }
    void tone(pc::Machine&, uint32_t hz, uint32_t ms) override { tones.emplace_back(hz, ms); }
    void finish(pc::Machine&, int) override {}
};

// A fresh plain-VGA machine with a virtual clock, installed, with the fake front-end attached.
struct MachineFixture {
    pc::MachineConfig cfg = [] {
        pc::MachineConfig c;
        c.adapter = "vga";
        c.videoKB = 256;
        c.virtualClock = true;
        c.startEpochSeconds = 1714566600;  // 2024-05-01 12:30:00 local
        return c;
    }();
    pc::Machine m{cfg};
    FakeFrontend front;
    MachineFixture() {
        pc::Machine::install(&m);
        m.setFrontend(&front);
    }
    ~MachineFixture() { pc::Machine::install(nullptr); }
};
