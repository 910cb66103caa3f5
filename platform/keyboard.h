// Keyboard codes and the BIOS key services over the data area's ring buffer.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

namespace key {
// Raw BIOS words (scan code << 8 | character) for the keys the programs read.
constexpr uint16_t enter = 0x1C0D, esc = 0x011B, backspace = 0x0E08, tab = 0x0F09, space = 0x3920;
constexpr uint16_t f1 = 0x3B00, f2 = 0x3C00, f3 = 0x3D00, f4 = 0x3E00, f5 = 0x3F00, f6 = 0x4000, f7 = 0x4100,
                   f8 = 0x4200, f9 = 0x4300, f10 = 0x4400, f11 = 0x8500, f12 = 0x8600;
constexpr uint16_t up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00, pgUp = 0x4900, pgDn = 0x5100,
                   home = 0x4700, end = 0x4F00, ins = 0x5200, del = 0x5300;
}  // namespace key

// The BIOS word for an ordinary character typed on a US keyboard (scan code of its key in the
// high byte), for front-ends that know only the character. Control characters 01h..1Ah come from
// Ctrl and a letter; characters no key produces (above 7Fh) get scan code 0, as Alt+keypad entry
// gives them.
uint16_t biosWordForChar(uint8_t c);

// The key services on a given machine; pc.h's poll/keyWaiting/readBiosKey reach the installed one.
void pollKeyboard(Machine& m);
bool keyWaiting(Machine& m);  // polls, then head != tail
// Blocks: while the buffer is empty the front-end gets a waiting safe point, where it must
// deliver a key or end the run. Without a front-end there is nobody to type, so the program ends
// with exit code 3 and a message instead of hanging.
uint16_t readBiosKey(Machine& m);

}  // namespace pc
