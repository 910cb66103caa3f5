// A super-VGA chip-set model: the registers a real board adds to the VGA, how its bank registers
// map the A000h window onto video memory, the BIOS modes it supports and what its BIOS answers
// to identification calls. The plain VGA is the model without extras.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace pc {

class Machine;

// Geometry of a BIOS mode as the VGA core scans it out.
struct ModeGeometry {
    uint16_t width = 0, height = 0;
    uint8_t depthBits = 0;     // 0 text, 4, 8, 15, 16, 24
    uint32_t bytesPerLine = 0;  // per plane in planar modes
    bool planar = false;
    // Text modes only.
    uint8_t columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
};

struct BiosMode {
    uint16_t number = 0;  // what the BIOS is asked for (AL of AH=00h, a VESA number, an extension's value)
    ModeGeometry geometry;
};

class Chipset {
public:
    virtual ~Chipset() = default;
    virtual std::string name() const = 0;
    // Ports this chip adds or answers differently. Return true when handled; the VGA core
    // handles the rest. Registers that do not exist read FFh and ignore writes.
    virtual bool portIn(Machine& m, uint16_t port, uint8_t& value) = 0;
    virtual bool portOut(Machine& m, uint16_t port, uint8_t value) = 0;
    // Interrupt 10h functions the chip's BIOS adds or answers differently (extensions, its own
    // mode numbers, VESA). Return true when handled.
    virtual bool int10(Machine& m, Regs& r) = 0;
    // The word at C000:xxxx in the video BIOS ROM (identification strings, ATI's port word).
    virtual void fillRom(std::vector<uint8_t>& rom) const = 0;
};

// Builds a model by its host-option name ("vga", "tseng4000", "vesa", ...) with `videoKB` of
// video memory. Returns nullptr for an unknown name.
std::unique_ptr<Chipset> makeChipset(const std::string& name, uint32_t videoKB);
// The names makeChipset knows, in the order the README lists them.
const std::vector<std::string>& chipsetNames();

}  // namespace pc
