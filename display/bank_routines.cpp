// The per-card bank routines. Bank n always means video memory n x 64 KB .. n x 64 KB + 65535;
// each routine turns n into its chip's own unit and registers, in exactly the order the chip
// wants them. Chips with separate read and write bank fields get the same bank in both, because
// the screen writer reads pixels back.
//
// Notation in the comments: SR = sequencer 3C4h/3C5h, GR = graphics controller 3CEh/3CFh,
// CR = CRT controller 3D4h/3D5h, Misc = miscellaneous output (written at 3C2h, read at 3CCh).
// "GR 0Fh <- 05h" is one word write of 050Fh to 3CEh (index low, data high).
#include "display/card_driver.h"
#include "platform/pc.h"

namespace display {

namespace {

constexpr uint16_t kSeq = 0x3C4, kGc = 0x3CE, kCrtc = 0x3D4;
constexpr uint16_t kMiscWrite = 0x3C2, kMiscRead = 0x3CC;

// Indexed register write as one word: index in the low byte, data in the high byte.
void setReg(uint16_t indexPort, uint8_t index, uint8_t value) { pc::outw(indexPort, uint16_t(index | (value << 8))); }

uint8_t getReg(uint16_t indexPort, uint8_t index) {
    pc::outb(indexPort, index);
    return pc::inb(uint16_t(indexPort + 1));
}

// Misc bit 5 selects the upper or lower 64 KB half on the chips that use it as a bank bit.
void setMiscBit5(bool on) {
    uint8_t misc = uint8_t(pc::inb(kMiscRead) & ~0x20);
    if (on) misc |= 0x20;
    pc::outb(kMiscWrite, misc);
}

uint8_t low8(uint16_t n) { return uint8_t(n); }

void aheadA(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kGc, 0x0F, 0x20);  // extended registers enabled
    setMiscBit5(n & 1);       // bank bit 0 lives in Misc
    // Bank bits 1-3 go into the low bits of the segment register GR 0Dh, its upper bits kept.
    // Sent through ports 3CFh/3D0h they would never reach it, leaving only the 128 KB that Misc
    // selects.
    uint8_t v = getReg(kGc, 0x0D);
    setReg(kGc, 0x0D, uint8_t((v & 0xF8) | ((n >> 1) & 0x07)));
    pc::enableInterrupts();
}

void aheadB(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kGc, 0x0F, 0x20);
    setReg(kGc, 0x0D, uint8_t((n << 4) | n));  // read bank high nibble, write bank low nibble
    pc::enableInterrupts();
}

void ati(uint16_t bank) {
    uint8_t n = low8(bank);
    uint16_t port = cardDriver.atiPort;
    pc::outb(port, 0xB2);
    uint8_t v = pc::inb(uint16_t(port + 1));
    pc::outw(port, uint16_t(0xB2 | (uint8_t((v & 0xE1) | (n << 1)) << 8)));
    pc::enableInterrupts();
}

void chipsTech(uint16_t bank) {
    uint8_t n = low8(bank);
    // Put the chip in setup mode, enable its extended registers, leave setup mode.
    pc::outw(0x46E8, 0x001E);
    pc::outw(0x0103, 0x0080);
    pc::outw(0x46E8, 0x000E);
    setReg(0x3D6, 0x10, uint8_t(n << 2));  // 16 KB units
    pc::enableInterrupts();
}

void everex(uint16_t bank) {
    uint8_t n = low8(bank);
    uint8_t v = getReg(kSeq, 0x08);
    setReg(kSeq, 0x08, uint8_t((v & 0x7F) | ((n & 1) << 7)));
    setMiscBit5(!(n & 2));  // the chip reads bank bit 1 inverted
    pc::enableInterrupts();
}

void oakTek(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(0x3DE, 0x11, uint8_t((n & 0x0F) * 0x11));  // read and write bank nibbles
    pc::enableInterrupts();
}

void genoa(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kSeq, 0x06, uint8_t(0x40 | n | (n << 3)));
    pc::enableInterrupts();
}

void ncr(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kSeq, 0x18, uint8_t(n << 2));  // 16 KB units
    setReg(kSeq, 0x19, 0x00);
    pc::enableInterrupts();
}

void paradise(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kGc, 0x0F, 0x05);             // unlock the extended registers
    setReg(kGc, 0x09, uint8_t(n << 4));  // 4 KB units
    pc::enableInterrupts();
}

void trident(uint16_t bank) {
    uint8_t n = low8(bank);
    uint8_t v = getReg(kGc, 0x06);
    setReg(kGc, 0x06, uint8_t(v | 0x04));   // window at A000h, 64 KB long
    getReg(kSeq, 0x0B);                     // reading the version switches to the new register set
    setReg(kSeq, 0x0E, uint8_t(n ^ 0x02));  // the chip inverts bank bit 1
    pc::enableInterrupts();
}

void tseng(uint16_t bank) {
    uint8_t n = uint8_t(bank & 7);
    pc::outb(0x3CD, uint8_t(0x40 | n | (n << 3)));
    pc::enableInterrupts();
}

void tseng4000(uint16_t bank) {
    uint8_t n = low8(bank);
    // The key that unlocks the extended registers.
    pc::outb(0x3BF, 0x03);
    pc::outb(0x3D8, 0xA0);
    pc::outb(0x3CD, uint8_t((n & 0x0F) * 0x11));  // bank bits 0-3, read and write
    pc::outb(0x3CB, uint8_t((n >> 4) * 0x11));    // bank bits 4-7, read and write
    pc::enableInterrupts();
}

void video7(uint16_t bank) {
    uint8_t b = uint8_t(bank & 0x0F);
    setReg(kSeq, 0x06, 0xEA);  // extensions on
    setReg(kSeq, 0xF9, uint8_t(b & 1));
    uint8_t v = getReg(kSeq, 0xF6);
    uint8_t high = uint8_t(b & 0x0C);
    setReg(kSeq, 0xF6, uint8_t((v & 0xF0) | high | (high >> 2)));  // read and write bank pair
    setMiscBit5(b & 2);
    pc::enableInterrupts();
}

void cirrus(uint16_t bank) {
    setReg(kGc, 0x09, uint8_t(low8(bank) << 4));  // 4 KB units
    pc::enableInterrupts();
}

void compaq(uint16_t bank) {
    setReg(kGc, 0x0F, 0x05);
    setReg(kGc, 0x45, uint8_t(low8(bank) << 4));
    pc::enableInterrupts();
}

void vesa(uint16_t bank) {
    uint16_t position = uint16_t(low8(bank) * cardDriver.windowFactor);
    for (uint16_t window = 0; window < 2; ++window) {  // window A, then window B
        pc::Regs r;
        r.ax = 0x4F05;
        r.bx = window;
        r.dx = position;
        videoBios(r);
    }
    pc::enableInterrupts();
}

void s3Chips(uint16_t bank) {
    // Unlock keys first; byte writes, as the chip's registers are written one at a time.
    pc::outb(kCrtc, 0x38);
    pc::outb(kCrtc + 1, 0x48);
    pc::outb(kCrtc, 0x39);
    pc::outb(kCrtc + 1, 0xA0);
    pc::outb(kCrtc, 0x35);
    pc::outb(kCrtc + 1, low8(bank));
    pc::enableInterrupts();
}

void speedstar24x(uint16_t bank) {
    uint8_t n = low8(bank);
    pc::outb(kSeq, 0x11);
    uint8_t v = pc::inb(kSeq);
    pc::outb(kSeq, uint8_t(v & 0x7F));
    pc::outb(kGc, 0x0B);
    v = pc::inb(kGc);
    pc::outb(kGc, uint8_t(v & 0xF7));
    setReg(kGc, 0x09, uint8_t((n & 0x0F) << 4));  // 4 KB units
    pc::enableInterrupts();
}

void realtek3106(uint16_t bank) {
    uint8_t n = low8(bank);
    setReg(kGc, 0x0F, 0x00);
    setReg(kGc, 0x04, 0x00);
    setReg(kGc, 0x04, 0x00);
    pc::outb(0x3D6, n);  // read bank
    pc::outb(0x3D7, n);  // write bank
    pc::enableInterrupts();
}

constexpr BankRoutine kRoutines[plainVga] = {aheadA, aheadB,   ati,     chipsTech,    everex,     oakTek, genoa,
                                             ncr,    paradise, trident, tseng,        tseng4000,  video7, cirrus,
                                             compaq, vesa,     s3Chips, speedstar24x, realtek3106};

}  // namespace

void defaultBankRoutine(uint16_t) { pc::enableInterrupts(); }

BankRoutine bankRoutineFor(int card) { return card >= 0 && card < plainVga ? kRoutines[card] : defaultBankRoutine; }

}  // namespace display
