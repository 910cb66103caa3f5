// The video BIOS, interrupt 10h. The chip-set model is asked first (its mode numbers, VESA,
// extension calls); the standard VGA functions answer the rest. The BIOS programs the hardware
// only through the port bus and the memory window, so one port log covers everything.
#pragma once

#include "platform/pc.h"

namespace pc {

class Machine;

class VideoBios {
public:
    explicit VideoBios(Machine& m);
    void int10(Regs& r);
    // Standard VGA handling, for chip-set models that extend a function and fall back.
    void standardInt10(Regs& r);

private:
    Machine& m_;
};

}  // namespace pc
