// The video BIOS, interrupt 10h. The chip-set model is asked first (its mode numbers, VESA,
// extension calls); the standard VGA functions answer the rest. The BIOS programs the hardware
// only through the port bus and the memory window, so one port log covers everything.
//
// Standard functions: AH=00h set mode (03h, 0Dh, 10h, 12h, 13h; AL bit 7 keeps memory),
// 01h cursor shape, 02h/03h cursor position, 05h display page, 06h/07h scroll, 08h/09h/0Ah
// character output, 0Eh teletype, 0Fh get mode; AX=1000h-1003h, 1007h-1009h attribute palette,
// 1010h/1012h/1015h/1017h DAC; 1101h/1102h/1104h and 1111h/1112h/1114h ROM font loads, 1130h
// font information; AH=12h BL=10h adapter information, BL=30h text scan lines (350 or 400);
// AX=1A00h display combination. Anything else changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/chipset.h"
#include "platform/pc.h"

namespace pc {

class Machine;

class VideoBios {
public:
    explicit VideoBios(Machine& m);
    void int10(Regs& r);
    // Standard VGA handling, for chip-set models that extend a function and fall back.
    void standardInt10(Regs& r);

    // What the BIOS does for a mode set, for any geometry: the VGA registers, the default DAC and
    // attribute palettes, the ROM font for text modes, and the BIOS data area (mode byte =
    // low byte of `number`). Chip-set models call it for their own mode numbers and then program
    // their extended registers.
    void setModeGeometry(uint16_t number, const ModeGeometry& geometry, bool clear);
    // The geometry of a standard mode number; false for numbers the plain VGA does not have.
    static bool standardMode(uint8_t number, ModeGeometry& geometry);

    // The ROM image at C000h (32 KB), built on first use: the chip-set model fills it, then the
    // BIOS puts its fonts at C000:5A00h (8x14), C000:6800h (8x8) and C000:7000h (8x16), so models
    // keep their data below 5A00h.
    const std::vector<uint8_t>& rom();
    static constexpr uint16_t kRomBytes = 0x8000, kFont8x14Offset = 0x5A00, kFont8x8Offset = 0x6800,
                              kFont8x16Offset = 0x7000;

private:
    void setCursorShape(uint8_t start, uint8_t end);
    void setCursorPosition(uint8_t page, uint8_t row, uint8_t column);
    void loadTextFont(const uint8_t* glyphs, int height, bool recalculate);
    void scroll(const Regs& r, bool up);
    void writeCell(uint8_t page, uint8_t row, uint8_t column, uint8_t ch, int attribute);
    void teletype(uint8_t ch);
    void attributeFunction(Regs& r);
    void fontFunction(Regs& r);
    void writeAttribute(uint8_t index, uint8_t value);
    uint8_t readAttribute(uint8_t index);
    bool textMode();

    Machine& m_;
    std::vector<uint8_t> rom_;
    int textLines_ = 400;  // scan lines of the next text mode set (AH=12h BL=30h)
};

}  // namespace pc
