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

}  // namespace settings
