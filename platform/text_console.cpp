/*
 * Draws characters straight into the VGA text buffer at window-relative cursor positions, then
 * sets the BIOS cursor through int 10h so both agree. The window and cursor are 1-based; a screen
 * cell is reached as column left-1+x-1 and row top-1+y-1, both 0-based. Text wraps at the window's
 * right edge, and a line feed on the window's last row scrolls only the window. readKey hands out
 * an extended key over two calls, as getch does.
 */
#include "platform/text_console.h"

#include <algorithm>

#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace pc {

TextConsole::TextConsole(Machine& m) : m_(m) {
    right = screenColumns();
    bottom = screenRows();
}

int TextConsole::screenColumns() const {
    // A column count of zero in the BIOS data area falls back to 80.
    int c = m_.bda().peekw(BiosDataArea::kColumns);
    return c > 0 ? c : 80;
}

int TextConsole::screenRows() const { return m_.bda().peekb(BiosDataArea::kRowsMinusOne) + 1; }

void TextConsole::setWindow(int l, int t, int r, int b) {
    // As the console library does: a window that does not fit the screen is ignored.
    if (l < 1 || t < 1 || r > screenColumns() || b > screenRows() || l > r || t > b) return;
    left = l;
    top = t;
    right = r;
    bottom = b;
    moveTo(1, 1);
}

void TextConsole::writeCell(int sx, int sy, uint8_t ch, uint8_t attr) {
    std::vector<uint8_t>& mem = m_.vga().textMemory();
    // Each cell is two bytes, character then attribute; for example, sx=2 and sy=1 on 80 columns
    // gives (80+2)*2=164. A cell past the buffer is dropped and not counted.
    size_t at = (size_t(sy) * size_t(screenColumns()) + size_t(sx)) * 2;
    if (at + 1 >= mem.size()) return;
    ++cellsWritten;
    mem[at] = ch;
    mem[at + 1] = attr;
}

void TextConsole::clearWindow() {
    for (int sy = top - 1; sy < bottom; ++sy)
        for (int sx = left - 1; sx < right; ++sx) writeCell(sx, sy, ' ', attribute);
    moveTo(1, 1);
}

void TextConsole::clearToEndOfLine() {
    for (int sx = left - 1 + x - 1; sx < right; ++sx) writeCell(sx, top - 1 + y - 1, ' ', attribute);
    updateBiosCursor();
}

void TextConsole::moveTo(int wx, int wy) {
    // Positions outside the window are ignored, as the console library ignores them.
    if (wx >= 1 && wy >= 1 && wx <= right - left + 1 && wy <= bottom - top + 1) {
        x = wx;
        y = wy;
    }
    updateBiosCursor();
}

void TextConsole::setShape(CursorShape shape) {
    cursor = shape;
    Regs r;
    r.ax = 0x0100;
    // Start and end scan lines on an 8-line cell; the BIOS scales them to the font's height.
    r.cx = shape == CursorShape::hidden ? 0x2000 : shape == CursorShape::solid ? 0x0007 : 0x0607;
    m_.bios().int10(r);
}

void TextConsole::updateBiosCursor() {
    Regs r;
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = uint16_t(((top - 1 + y - 1) << 8) | (left - 1 + x - 1));
    m_.bios().int10(r);
}

void TextConsole::scrollUp() {
    std::vector<uint8_t>& mem = m_.vga().textMemory();
    size_t columns = size_t(screenColumns());
    size_t width = size_t(right - left + 1) * 2;
    // Rows are copied top to bottom, each from the row below, so every source row is read before
    // it is overwritten. The vacated bottom row is then blanked with the current attribute.
    for (int sy = top - 1; sy < bottom - 1; ++sy) {
        size_t to = (size_t(sy) * columns + size_t(left - 1)) * 2;
        size_t from = to + columns * 2;
        if (from + width > mem.size()) break;
        std::copy_n(mem.begin() + long(from), width, mem.begin() + long(to));
    }
    for (int sx = left - 1; sx < right; ++sx) writeCell(sx, bottom - 1, ' ', attribute);
}

void TextConsole::lineFeed() {
    if (y < bottom - top + 1)
        ++y;
    else
        scrollUp();
}

void TextConsole::write(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(s[i]);
        switch (c) {
            case '\r': x = 1; break;
            case '\n': lineFeed(); break;
            case '\b':
                if (x > 1) --x;
                break;
            // tone waits out the bell's length through delayMs before the next character is drawn.
            case 0x07: tone(kBellHz, kBellMs); break;
            default:
                writeCell(left - 1 + x - 1, top - 1 + y - 1, c, attribute);
                // A character in the last column wraps the cursor to column 1 of the next line,
                // scrolling if needed.
                if (++x > right - left + 1) {
                    x = 1;
                    lineFeed();
                }
        }
    }
    updateBiosCursor();
}

int TextConsole::readKey(bool echo) {
    int c;
    // A key word with a zero low byte is an extended key. This call returns 0 and keeps the high
    // byte, and the next call returns it; for example, 0x4800 gives 0, then 0x48.
    if (pendingScan >= 0) {
        c = pendingScan;
        pendingScan = -1;
    } else {
        uint16_t w = pc::readBiosKey(m_);
        c = w & 0xFF;
        if (c == 0) pendingScan = w >> 8;
    }
    if (echo) put(uint8_t(c));
    return c;
}

// A kept scan byte counts as a key, so keyHit stays true between the two reads of an extended key.
bool TextConsole::keyHit() { return pendingScan >= 0 || pc::keyWaiting(m_); }

void TextConsole::syncWithBios() {
    left = 1;
    top = 1;
    right = screenColumns();
    bottom = screenRows();
    // The page 0 cursor holds a 0-based column in the low byte and a row in the high byte; both
    // are clamped into the new full-screen window. The BIOS cursor is not rewritten here.
    uint16_t pos = m_.bda().peekw(0x50);
    x = std::clamp(int(pos & 0xFF) + 1, 1, right);
    y = std::clamp(int(pos >> 8) + 1, 1, bottom);
}

}  // namespace pc
