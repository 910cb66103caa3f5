// A fresh plain-VGA machine per test, installed for the pc.h calls.
#pragma once

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/vga.h"

class VgaMachineTest : public ::testing::Test {
protected:
    VgaMachineTest() : m(config()) { pc::Machine::install(&m); }
    ~VgaMachineTest() override { pc::Machine::install(nullptr); }

    static pc::MachineConfig config() {
        pc::MachineConfig cfg;
        cfg.adapter = "vga";
        cfg.videoKB = 256;
        cfg.virtualClock = true;
        return cfg;
    }

    // Runs int 10h with AX as given, so 0x0012 selects mode 12h.
    void setMode(uint16_t ax) {
        pc::Regs r;
        r.ax = ax;
        pc::int10(r);
    }

    pc::Machine m;
};
