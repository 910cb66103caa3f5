// Private state of the VGA core, shared by its source files (registers, window, modes).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vga.h"

namespace pc {

struct VgaCore::State {
    explicit State(Machine& machine) : m(machine) {}
    Machine& m;

    std::vector<uint8_t> vram;
    uint32_t vramBytes = 0, planeBytes = 0;
    std::vector<uint8_t> text = std::vector<uint8_t>(0x8000);

    // Miscellaneous output (3C2h write, 3CCh read):
    //   7 vsync polarity | 6 hsync polarity | 5 odd/even page | 3-2 clock select | 1 RAM enable |
    //   0 I/O address select (1: CRTC at 3D4h, status at 3DAh; 0: 3B4h, 3BAh)
    uint8_t misc = 0x67;
    uint8_t featureControl = 0;

    uint8_t seqIndex = 0;
    uint8_t seq[5] = {};
    uint8_t gcIndex = 0;
    uint8_t gc[9] = {};
    uint8_t crtcIndex = 0;
    uint8_t crtc[25] = {};

    // Attribute controller: 3C0h takes an index (bits 0-4, bit 5 PAS) and then data, alternately;
    // reading the input status register sends the flip-flop back to "index".
    uint8_t attrIndex = 0;
    bool attrExpectData = false;
    uint8_t palette[16] = {};
    uint8_t attrCtl[5] =
        {};  // AR 10h mode control, 11h overscan, 12h plane enable, 13h panning, 14h colour select

    // DAC: one address for writes (3C8h), one for reads (3C7h); three accesses of 3C9h per entry.
    uint8_t dac[256][3] = {};
    uint8_t pelMask = 0xFF;
    uint8_t dacWriteIndex = 0, dacReadIndex = 0, dacComponent = 0;
    bool dacReading = false;

    uint32_t statusReads = 0;
    uint32_t readBank = 0, writeBank = 0;
    uint8_t latch[4] = {};

    ModeGeometry geometry;
    mutable ModeGeometry shownGeometry;

    uint8_t* plane(int p) { return vram.data() + size_t(p) * planeBytes; }
    bool colourPorts() const { return misc & 1; }
};

// Register values of a standard mode, in the order a BIOS writes them.
struct VgaRegisterSet {
    uint8_t misc;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t attr[21];
    uint8_t gc[9];
};

// The register set a mode of this geometry uses (exact for the standard modes, adapted widths and
// heights for the chip sets' modes).
VgaRegisterSet registersFor(const ModeGeometry& g);

// The DAC contents a BIOS loads: the 64-entry EGA-compatible palette (`cgaIntensity`: the
// 200-line variant, where bit 4 is the intensity bit) and the 256-colour default.
void defaultEgaDac(uint8_t (&dac)[256][3], bool cgaIntensity);
void defaultVgaDac(uint8_t (&dac)[256][3]);

}  // namespace pc
