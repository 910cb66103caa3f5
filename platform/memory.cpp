// The port, interrupt-flag, int 10h and far-memory calls of pc.h, on the installed machine.
//
// Far memory is decoded by linear address, as the bus does: 00400h-004FFh the BIOS data area,
// A0000h-AFFFFh the video window, B8000h-BFFFFh the text buffer, C0000h-C7FFFh the video BIOS
// ROM (read only). Everything else reads FFh and ignores writes.
#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/chipset.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace pc {

void outb(uint16_t port, uint8_t value) { Machine::current().ports().out(port, value); }
uint8_t inb(uint16_t port) { return Machine::current().ports().in(port); }
void outw(uint16_t port, uint16_t value) { Machine::current().ports().outWord(port, value); }
uint16_t inw(uint16_t port) { return Machine::current().ports().inWord(port); }

void disableInterrupts() { Machine::current().interruptFlag = false; }
void enableInterrupts() { Machine::current().interruptFlag = true; }
bool interruptsEnabled() { return Machine::current().interruptFlag; }

void int10(Regs& r) {
    // VideoBios::int10 written out (the chip's BIOS first, then the standard functions): VESA
    // boards are called here twice per bank switch, so the extra call layer is saved.
    Machine& m = Machine::current();
    if (!m.chipset().int10(r)) m.bios().standardInt10(r);
}

namespace {

constexpr uint32_t kBdaStart = 0x400, kBdaEnd = 0x500;
constexpr uint32_t kWindowStart = 0xA0000, kWindowEnd = 0xB0000;
constexpr uint32_t kTextStart = 0xB8000, kTextEnd = 0xC0000;
constexpr uint32_t kRomStart = 0xC0000;
constexpr uint32_t kKeyboardHead = kBdaStart + BiosDataArea::kKeyHead;

uint32_t linear(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 4) + offset; }

uint8_t readByte(Machine& m, uint32_t a) {
    if (a >= kBdaStart && a < kBdaEnd) return m.bda().peekb(uint16_t(a - kBdaStart));
    if (a >= kWindowStart && a < kWindowEnd) return m.vga().windowRead(uint16_t(a - kWindowStart));
    if (a >= kTextStart && a < kTextEnd) {
        VgaCore& vga = m.vga();
        // The bank registers move this window too (a chip's bank probe relies on it).
        return vga.textMemory()[(vga.readBankOffset() + (a - kTextStart)) & 0x7FFF];
    }
    if (a >= kRomStart && a < kRomStart + VideoBios::kRomBytes) return m.bios().rom()[a - kRomStart];
    return 0xFF;
}

void writeByte(Machine& m, uint32_t a, uint8_t v) {
    if (a >= kBdaStart && a < kBdaEnd) {
        m.bda().pokeb(uint16_t(a - kBdaStart), v);
    } else if (a >= kWindowStart && a < kWindowEnd) {
        m.vga().windowWrite(uint16_t(a - kWindowStart), v);
    } else if (a >= kTextStart && a < kTextEnd) {
        VgaCore& vga = m.vga();
        vga.textMemory()[(vga.writeBankOffset() + (a - kTextStart)) & 0x7FFF] = v;
    }
}

}  // namespace

uint8_t peekb(uint16_t segment, uint16_t offset) { return readByte(Machine::current(), linear(segment, offset)); }

uint16_t peekw(uint16_t segment, uint16_t offset) {
    Machine& m = Machine::current();
    uint32_t a = linear(segment, offset);
    // Programs poll the keyboard by reading the head word; that read is the front-end's chance.
    if (a == kKeyboardHead) m.safePoint(false);
    // A word at offset FFFFh takes its high byte from offset 0 of the same segment, as on the 8086.
    return uint16_t(readByte(m, a) | readByte(m, linear(segment, uint16_t(offset + 1))) << 8);
}

void pokeb(uint16_t segment, uint16_t offset, uint8_t value) {
    writeByte(Machine::current(), linear(segment, offset), value);
}

void pokew(uint16_t segment, uint16_t offset, uint16_t value) {
    Machine& m = Machine::current();
    writeByte(m, linear(segment, offset), uint8_t(value));
    writeByte(m, linear(segment, uint16_t(offset + 1)), uint8_t(value >> 8));
}

void copyToWindow(uint16_t offset, const uint8_t* src, size_t count) {
    Machine::current().vga().windowWriteBlock(offset, src, count);
}

void fillWindow(uint16_t offset, uint8_t value, size_t count) {
    Machine::current().vga().windowFill(offset, value, count);
}

void copyFromWindow(uint16_t offset, uint8_t* dst, size_t count) {
    Machine::current().vga().windowReadBlock(offset, dst, count);
}

}  // namespace pc
