// A fresh machine with one adapter, installed for the C-style API, and the register helpers
// the chip-set tests share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace chipset_test {

struct Board {
    explicit Board(const std::string& adapter, uint32_t kb = 4096) {
        pc::MachineConfig cfg;
        cfg.adapter = adapter;
        cfg.videoKB = kb;
        machine = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine.get());
    }
    ~Board() { pc::Machine::install(nullptr); }
    pc::VgaCore& vga() { return machine->vga(); }
    std::unique_ptr<pc::Machine> machine;
};

// Indexed register write as one word (index low, data high), and the matching read.
inline void setReg(uint16_t indexPort, uint8_t index, uint8_t value) {
    pc::outw(indexPort, uint16_t(index | (value << 8)));
}
inline uint8_t getReg(uint16_t indexPort, uint8_t index) {
    pc::outb(indexPort, index);
    return pc::inb(uint16_t(indexPort + 1));
}
inline void setMiscBit5(bool on) {
    uint8_t misc = uint8_t(pc::inb(0x3CC) & ~0x20);
    pc::outb(0x3C2, uint8_t(misc | (on ? 0x20 : 0)));
}
inline pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint8_t* es = nullptr) {
    pc::Regs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.esPtr = es;
    pc::int10(r);
    return r;
}

}  // namespace chipset_test
