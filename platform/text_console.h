// State of the text console (window, colours, cursor) behind the functions of console.h.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace pc {

class Machine;

class TextConsole {
public:
    explicit TextConsole(Machine& m);
    int left = 1, top = 1, right = 80, bottom = 25;  // window, screen coordinates, 1-based
    int x = 1, y = 1;                                // cursor, window coordinates
    uint8_t attribute = 0x07;
    CursorShape cursor = CursorShape::normal;
    int pendingScan = -1;  // getch's second byte for an extended key

private:
    Machine& m_;
};

}  // namespace pc
