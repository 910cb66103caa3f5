// The VGA core: sequencer, graphics controller, CRT controller, attribute controller, DAC,
// miscellaneous output register, and video memory seen through the 64 KB A000h window.
//
// Layout of video memory: packed modes (8, 15, 16, 24 bit, and the chip sets' linear modes) are
// linear bytes; planar 16-colour modes keep four planes of vramBytes/4 each, a window byte
// addressing the same offset in every plane. The window starts at the read bank offset for reads
// and at the write bank offset for writes (both 0 on a plain VGA); chip-set models set them from
// their bank registers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chipset.h"
#include "platform/ports.h"

namespace pc {

class Machine;

class VgaCore : public PortDevice {
public:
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

    // Programs the standard registers for a mode and records its geometry for scan-out.
    // `clear` zeroes video memory (a mode set without bit 7 of AL).
    void setMode(const ModeGeometry& geometry, bool clear);
    const ModeGeometry& geometry() const;

    // The text buffer at B800h (32 KB: character, attribute, ...), which text modes scan out.
    std::vector<uint8_t>& textMemory();

    std::vector<uint8_t>& vram();
    uint32_t vramBytes() const;

    // DAC (6-bit values) and the attribute controller's 16 palette registers.
    uint8_t (&dac())[256][3];
    uint8_t (&attributePalette())[16];

private:
    struct State;
    State* s_;
};

}  // namespace pc
