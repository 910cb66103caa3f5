// The text console, in the manner of a DOS compiler's console library: a window on the text
// screen, colours, cursor, formatted output and unbuffered key input. It writes characters and
// attributes into the emulated text buffer at B800h, which the front-ends show.
//
// Coordinates are 1-based and relative to the current window, as the console library has them.
// "\r" returns to the window's first column, "\n" moves one line down (scrolling the window at
// its bottom); no other translation happens.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace pc {

enum TextColour : uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white
};

enum class CursorShape { hidden, normal, solid };

void textWindow(int left, int top, int right, int bottom);  // screen coordinates, 1-based
void clrscr();  // clears the window with the current background, cursor to 1,1
void clreol();  // clears from the cursor to the window's right edge
void gotoxy(int x, int y);
int wherex();
int wherey();
void textcolor(int colour);       // foreground 0..15 (bit 7 of the attribute: blink, ignored)
void textbackground(int colour);  // background 0..7
void textattr(uint8_t attribute);
void setCursorShape(CursorShape shape);
int cputs(const char* s);
int putch(int c);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vcprintf(const char* format, va_list args);
// Keys: getch returns the character, or 0 followed by the scan code on the next call for an
// extended key, as DOS consoles do. getche echoes. kbhit is the key-waiting test.
int getch();
int getche();
bool kbhit();
// Re-reads the screen size from the BIOS data area after a mode set (columns 0040:004A,
// rows - 1 at 0040:0084) and resets the window to the whole screen.
void syncConsoleWithBios();

}  // namespace pc
