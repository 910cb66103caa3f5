#include "settings/keyboard.h"

#include "platform/console.h"

namespace settings {

uint16_t readKey() {
    int c = pc::getch();
    if (c == 0) return uint16_t((pc::getch() & 0xFF) << 8);
    return uint16_t(c & 0xFF);
}

int16_t readLine(char* buffer, int limit) {
    if (limit < 1) limit = 1;  // there must be room for the terminating zero
    pc::setCursorShape(pc::CursorShape::normal);
    int i = 0;
    uint16_t code;
    do {
        code = uint16_t(pc::getche() & 0xFF);
        // An extended key arrives as zero and then its scan code, which is echoed as well.
        if (code == 0) code = uint16_t((pc::getche() & 0xFF) << 8);
        if (code == kKeyDel) {
            pc::setCursorShape(pc::CursorShape::hidden);
            return -1;
        }
        buffer[i] = char(code & 0xFF);
        if (i < limit) ++i;
        // Past the limit every further character lands on the same place and is lost.
        if (code == kKeyBackspace) i = i >= 2 ? i - 2 : 0;
    } while (code != kKeyEsc && code != kKeyEnter);
    // The zero replaces the Esc or Enter, or the last kept place when the line reached the limit.
    buffer[i - 1] = '\0';
    pc::setCursorShape(pc::CursorShape::hidden);
    return int16_t(code == kKeyEsc ? 0 : i);
}

}  // namespace settings
