// State of the text console (window, colours, cursor) behind the functions of console.h.
//
// The console writes characters and attributes straight into the text buffer (page 0) and keeps
// the BIOS cursor (0040:0050) in step through int 10h AH=02h after every operation, so scan-out
// and the programs' own BIOS calls see the same cursor. The screen size comes from the BIOS data
// area; after a mode set the program calls syncConsoleWithBios.
#pragma once

#include <cstddef>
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
    // Cells written to the text buffer since the machine started; benchmarks read it to see how
    // much of the screen a program redraws.
    uint64_t cellsWritten = 0;
    CursorShape cursor = CursorShape::normal;
    int pendingScan = -1;  // getch's second byte for an extended key

    // The bell (07h) sounds this tone.
    static constexpr uint32_t kBellHz = 800, kBellMs = 100;

    void setWindow(int l, int t, int r, int b);
    void clearWindow();
    void clearToEndOfLine();
    void moveTo(int wx, int wy);
    void setShape(CursorShape shape);
    void write(const char* s, size_t n);
    void put(uint8_t c) { write(reinterpret_cast<const char*>(&c), 1); }
    int readKey(bool echo);
    bool keyHit();
    void syncWithBios();

    int screenColumns() const;
    int screenRows() const;

private:
    void writeCell(int sx, int sy, uint8_t ch, uint8_t attr);  // screen coordinates, 0-based
    void scrollUp();
    void lineFeed();
    void updateBiosCursor();
    Machine& m_;
};

}  // namespace pc
