/*
 * Gives the console-library calls on top of the current Machine's TextConsole. Each call looks the
 * console up afresh, so no reference is kept across machines.
 */
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_console.h"

namespace pc {

namespace {
TextConsole& con() { return Machine::current().console(); }
}  // namespace

void textWindow(int left, int top, int right, int bottom) { con().setWindow(left, top, right, bottom); }
void clrscr() { con().clearWindow(); }
void clreol() { con().clearToEndOfLine(); }
void gotoxy(int x, int y) { con().moveTo(x, y); }
int wherex() { return con().x; }
int wherey() { return con().y; }

void textcolor(int colour) {
    TextConsole& c = con();
    // Keeps background bits 4-6 and takes bits 0-3 and 7 from colour: attribute 1Fh with colour 4
    // gives 14h.
    c.attribute = uint8_t((c.attribute & 0x70) | (colour & 0x8F));
}

void textbackground(int colour) {
    TextConsole& c = con();
    // Keeps the foreground and bit 7, and puts the colour's low three bits into bits 4-6.
    c.attribute = uint8_t((c.attribute & 0x8F) | ((colour & 7) << 4));
}

void textattr(uint8_t attribute) { con().attribute = attribute; }
void setCursorShape(CursorShape shape) { con().setShape(shape); }

int cputs(const char* s) {
    std::string_view v(s);
    con().write(v.data(), v.size());
    // Returns the last character written, or 0 for an empty string.
    return v.empty() ? 0 : uint8_t(v.back());
}

int putch(int c) {
    con().put(uint8_t(c));
    return uint8_t(c);
}

int vcprintf(const char* format, va_list args) {
    // Output of one call is bounded by the screen, so a small buffer covers every real use; a
    // longer result is formatted in full once more rather than cut.
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    if (size_t(n) < sizeof small) {
        con().write(small, size_t(n));
    } else {
        // One byte more than n holds vsnprintf's terminating null.
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        con().write(big.data(), size_t(n));
    }
    va_end(again);
    return n;
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vcprintf(format, args);
    va_end(args);
    return n;
}

int getch() { return con().readKey(false); }
int getche() { return con().readKey(true); }
bool kbhit() { return con().keyHit(); }
void syncConsoleWithBios() { con().syncWithBios(); }

}  // namespace pc
