// The keyboard routines of both programs.
#pragma once

#include <cstdint>

namespace settings {

// The key's character code, or for an extended key (function keys, arrows, Del) its scan code
// times 256. No echo.
uint16_t readKey();

// Reads a line with echo into `buffer`, which must hold limit + 1 bytes (limit at least 1).
// Result: -1 when Del was pressed (the buffer is then not terminated), 0 after Esc, else after
// Enter the number of characters kept plus one. At most limit - 1 characters are kept.
int16_t readLine(char* buffer, int limit);

constexpr uint16_t kKeyEsc = 27, kKeyEnter = 13, kKeyBackspace = 8, kKeyDel = 0x5300;
// The other extended keys both programs read (scan code x 256).
constexpr uint16_t kKeyUp = 0x4800, kKeyDown = 0x5000, kKeyLeft = 0x4B00, kKeyRight = 0x4D00, kKeyPgUp = 0x4900,
                   kKeyPgDn = 0x5100, kKeyHome = 0x4700, kKeyEnd = 0x4F00, kKeyIns = 0x5200;
constexpr uint16_t kKeyF1 = 0x3B00, kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00, kKeyF5 = 0x3F00, kKeyF6 = 0x4000,
                   kKeyF7 = 0x4100, kKeyF10 = 0x4400;

}  // namespace settings
