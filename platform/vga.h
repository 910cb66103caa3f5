// The VGA core: sequencer, graphics controller, CRT controller, attribute controller, DAC,
// miscellaneous output register, and video memory seen through the 64 KB A000h window.
//
// Layout of video memory: packed modes (8, 15, 16, 24 bit, and the chip sets' linear modes) are
// linear bytes; planar 16-colour modes (and text modes, whose font lives in plane 2) keep four
// planes of vramBytes/4 each, plane p at vram()[p * vramBytes/4 + offset], a window byte
// addressing the same offset in every plane. Which layout the window uses follows the
// sequencer's chain-4 bit (SR 04h bit 3), as on the hardware. The window starts at the read bank
// offset for reads and at the write bank offset for writes (both 0 on a plain VGA); chip-set
// models set them from their bank registers. Offsets past the end of memory wrap around.
//
// The text buffer at B800h is kept apart from the planes (textMemory()); scan-out draws it with
// the glyphs found in plane 2 (32 bytes per character), where the BIOS loads its ROM font.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chipset.h"
#include "platform/ports.h"

namespace pc {

class Machine;

class VgaCore : public PortDevice {
public:
    // Comes up as after the BIOS's power-on mode set: 80x25 text, ROM font in plane 2, default
    // palettes, blank text screen.
    VgaCore(Machine& m, uint32_t vramBytes);
    ~VgaCore() override;

    bool portIn(uint16_t port, uint8_t& value) override;
    bool portOut(uint16_t port, uint8_t value) override;
    bool portPeek(uint16_t port, uint8_t& value) override;

    // Current indices of the indexed register files, so chip-set models can claim extended ones.
    uint8_t seqIndex() const;
    uint8_t gcIndex() const;
    uint8_t crtcIndex() const;
    uint8_t misc() const;
    void setMisc(uint8_t value);

    // The standard registers as they stand (SR 00h-04h, GR 00h-08h, CR 00h-18h, AR 00h-14h);
    // indices past those read FFh.
    uint8_t seqReg(uint8_t index) const;
    uint8_t gcReg(uint8_t index) const;
    uint8_t crtcReg(uint8_t index) const;
    uint8_t attrReg(uint8_t index) const;
    uint8_t pelMask() const;
    // True while the attribute controller shows the palette (bit 5 of its index, PAS).
    bool paletteEnabled() const;
    // Chain-4: the window addresses linear (packed) memory.
    bool packedLayout() const;

    // Window routing, in bytes of video memory (per plane in planar modes).
    void setBanks(uint32_t readOffset, uint32_t writeOffset);
    uint32_t readBankOffset() const;
    uint32_t writeBankOffset() const;

    // A000h window access (planar modes honour map mask, write modes, bit mask, latches).
    uint8_t windowRead(uint16_t offset);
    void windowWrite(uint16_t offset, uint8_t value);
    void windowWriteBlock(uint16_t offset, const uint8_t* src, size_t count);
    void windowFill(uint16_t offset, uint8_t value, size_t count);
    void windowReadBlock(uint16_t offset, uint8_t* dst, size_t count);

    // Programs the standard registers for a mode through the port bus (so the port log shows a
    // BIOS's sequence) and records its geometry for scan-out. `clear` zeroes video memory for
    // graphics modes and blanks the text buffer (grey spaces) for text modes. Palettes and the
    // text font are the BIOS's business (VideoBios::setModeGeometry).
    void setMode(const ModeGeometry& geometry, bool clear);
    // The recorded geometry; for text modes the cell, column and row fields follow the CRTC and
    // sequencer as they are now (a font load changes the rows).
    const ModeGeometry& geometry() const;

    // The text buffer at B800h (32 KB: character, attribute, ...), which text modes scan out.
    std::vector<uint8_t>& textMemory();

    std::vector<uint8_t>& vram();
    uint32_t vramBytes() const;
    uint32_t planeBytes() const;

    // DAC (6-bit values) and the attribute controller's 16 palette registers.
    uint8_t (&dac())[256][3];
    uint8_t (&attributePalette())[16];

    // DAC index shown for a 4-bit colour (text attribute nibble or planar pixel): the attribute
    // palette register, then the mode control and colour select rules.
    uint8_t dacIndexFor(uint8_t colour4) const;

    struct State;  // private to the core's source files

private:
    State* s_;
};

}  // namespace pc
