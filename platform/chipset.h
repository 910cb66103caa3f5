// A super-VGA chip-set model: the registers a real board adds to the VGA, how its bank registers
// map the A000h window onto video memory, the BIOS modes it supports and what its BIOS answers
// to identification calls. The plain VGA is the model without extras.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/ports.h"

namespace pc {

class Machine;

// Geometry of a BIOS mode as the VGA core scans it out.
struct ModeGeometry {
    uint16_t width = 0, height = 0;
    uint8_t depthBits = 0;      // 0 text, 4, 8, 15, 16, 24
    uint32_t bytesPerLine = 0;  // per plane in planar modes
    bool planar = false;
    // Text modes only.
    uint8_t columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
};

struct BiosMode {
    uint16_t number = 0;  // what the BIOS is asked for (AL of AH=00h, a VESA number, an extension's value)
    ModeGeometry geometry;
};

// As a PortDevice the model sees every port access before the VGA core: it answers the ports
// and the extended indices of SR/GR/CR that the chip adds (the core tells the current indices)
// and returns false for everything else. Registers that do not exist read FFh, ignore writes.
class Chipset : public PortDevice {
public:
    ~Chipset() override = default;
    // Called once by the Machine that owns the model, before any access.
    virtual void attach(Machine& m) { machine_ = &m; }
    virtual std::string name() const = 0;
    // Interrupt 10h functions the chip's BIOS adds or answers differently (extensions, its own
    // mode numbers, VESA). Return true when handled; the standard VGA BIOS handles the rest.
    virtual bool int10(Regs& r) = 0;
    // The word at C000:xxxx in the video BIOS ROM (identification strings, ATI's port word).
    virtual void fillRom(std::vector<uint8_t>& rom) const = 0;

protected:
    Machine* machine_ = nullptr;
};

// Builds a model by its host-option name ("vga", "tseng4000", "vesa", ...) with `videoKB` of
// video memory. Returns nullptr for an unknown name.
std::unique_ptr<Chipset> makeChipset(const std::string& name, uint32_t videoKB);
// The names makeChipset knows, in the order the README lists them.
const std::vector<std::string>& chipsetNames();

}  // namespace pc
