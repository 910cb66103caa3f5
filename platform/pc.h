// The programs' view of the virtual PC: a small C-style API in the manner of a DOS compiler's
// run-time library (port I/O, the video BIOS, far memory, the keyboard, the clock, the speaker,
// signals, program exit). Every call reaches the machine installed with pc::Machine::install.
//
// The text console lives in platform/console.h and the DOS file layer in platform/dos.h; both are
// part of the same API.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// ---- I/O ports -------------------------------------------------------------------------------
void outb(uint16_t port, uint8_t value);
uint8_t inb(uint16_t port);
// A word write sends the low byte to `port` and the high byte to `port + 1`, as the ISA bus splits it.
void outw(uint16_t port, uint16_t value);
uint16_t inw(uint16_t port);

// The interrupt flag (CLI/STI). Bank routines run with it cleared and must set it again.
void disableInterrupts();
void enableInterrupts();
bool interruptsEnabled();

// ---- Software interrupts ---------------------------------------------------------------------
// A register record for interrupt calls. `es` pointers stand in for ES:DI / ES:BP / ES:DX: the
// caller points `esPtr` at its buffer (VESA information, DAC block), the BIOS may answer with a
// pointer into ROM (font address) in the same field.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint8_t* esPtr = nullptr;
    bool carry = false;

    uint8_t al() const { return uint8_t(ax); }
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setBl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
    void setBh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
    void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
};

// Video BIOS, interrupt 10h (standard VGA functions, VESA 4Fxxh, and the chip set's extensions).
void int10(Regs& r);

// ---- Far memory ------------------------------------------------------------------------------
// Segment:offset access to the areas a DOS program touches: A000h (the video window, routed
// through the current banks, the map mask, write modes and latches), B800h (text buffer),
// C000h (video BIOS ROM, read only), 0040h (BIOS data area). Other segments read FFh.
uint8_t peekb(uint16_t segment, uint16_t offset);
uint16_t peekw(uint16_t segment, uint16_t offset);
void pokeb(uint16_t segment, uint16_t offset, uint8_t value);
void pokew(uint16_t segment, uint16_t offset, uint16_t value);

// Block moves into and out of the A000h window. They behave exactly like the same number of
// byte accesses (the window wraps at 64 KB) but cost a memory copy where the layout allows.
void copyToWindow(uint16_t offset, const uint8_t* src, size_t count);
void fillWindow(uint16_t offset, uint8_t value, size_t count);
void copyFromWindow(uint16_t offset, uint8_t* dst, size_t count);

// ---- Keyboard (BIOS interrupt 16h and the data area's ring buffer) ----------------------------
// Key codes: ordinary keys are their character code; extended keys scan code x 256
// (F1 = 3B00h ... F10 = 4400h, F11 = 8500h, F12 = 8600h, Up 4800h, Down 5000h, Left 4B00h,
// Right 4D00h, PgUp 4900h, PgDn 5100h, Home 4700h, End 4F00h, Ins 5200h, Del 5300h).
// The raw BIOS word keeps the scan code in the high byte and the character in the low byte.

// Gives the front-end its chance to deliver keys and the platform its safe point for signals.
// Reading the keyboard head word (0040:001A) through peekw is also a poll.
void poll();
// True when head != tail in the BIOS data area (after a poll).
bool keyWaiting();
// Blocks until a key arrives; returns the raw BIOS word (scan << 8 | character).
uint16_t readBiosKey();

// ---- Clock and speaker -----------------------------------------------------------------------
struct DateTime {
    int year, month, day, hour, minute, second, hundredths;
};
DateTime now();
uint32_t millis();  // milliseconds since the machine started (virtual in headless runs)
void delayMs(uint32_t ms);
void tone(uint32_t frequencyHz, uint32_t durationMs);  // sounds and waits for its length

// ---- Signals ---------------------------------------------------------------------------------
using SignalHandler = void (*)(int);
constexpr int kSigInt = 2;
constexpr int kSigTerm = 15;
// Installs a handler; it runs at the next safe point (poll, key read, delay), never asynchronously.
SignalHandler setSignalHandler(int signal, SignalHandler handler);

// ---- Program exit ----------------------------------------------------------------------------
// Ends the program with an exit code. It unwinds to the host's entry (ProgramExit), so the
// front-end can show or dump the last screen; programs must not catch ProgramExit.
[[noreturn]] void exitProgram(int code);

struct ProgramExit {
    int code;
};

}  // namespace pc
