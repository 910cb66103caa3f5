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

    // Sequencer, the bits the core acts on:
    //   SR 01h clocking mode:  5 screen off | 0 8-dot characters (else 9)
    //   SR 02h map mask:       3-0 planes a write reaches
    //   SR 03h character maps: 5,3,2 map A (attribute bit 3 set) | 4,1,0 map B
    //   SR 04h memory mode:    3 chain-4 (packed window) | 2 odd/even off | 1 extended memory
    uint8_t seqIndex = 0;
    uint8_t seq[5] = {};
    // Graphics controller:
    //   GR 00h set/reset value, GR 01h set/reset enable (planes 3-0)
    //   GR 02h colour compare, GR 07h colour don't care (planes 3-0)
    //   GR 03h: 4-3 function (0 copy, 1 AND, 2 OR, 3 XOR) | 2-0 rotate count
    //   GR 04h: 1-0 read map select
    //   GR 05h mode: 6 256-colour shift | 4 odd/even | 3 read mode | 1-0 write mode
    //   GR 06h: 3-2 memory map | 1 odd/even | 0 graphics;  GR 08h bit mask
    uint8_t gcIndex = 0;
    uint8_t gc[9] = {};
    // CRT controller, the registers scan-out reads:
    //   CR 01h last character of a line | CR 07h overflow: 6 display end bit 9, 1 bit 8
    //   CR 09h max scan line: 7 double scan | 4-0 cell height - 1
    //   CR 0Ah cursor start: 5 cursor off | 4-0 first line;  CR 0Bh: 4-0 last line
    //   CR 0Ch/0Dh start address, CR 0Eh/0Fh cursor location (high, low), in characters
    //   CR 11h: 7 protect CR 00h-07h | CR 12h display end bits 7-0
    uint8_t crtcIndex = 0;
    uint8_t crtc[25] = {};

    // Attribute controller: 3C0h takes an index (bits 0-4, bit 5 PAS) and then data, alternately;
    // reading the input status register sends the flip-flop back to "index".
    uint8_t attrIndex = 0;
    bool attrExpectData = false;
    uint8_t palette[16] = {};
    uint8_t attrCtl[5] = {};  // AR 10h mode control, 11h overscan, 12h plane enable, 13h panning, 14h colour select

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
