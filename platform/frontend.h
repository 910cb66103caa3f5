// The one interface between the virtual PC and whatever shows it: a window, a terminal, or the
// headless dumper of tests. The platform calls it at its safe points (polls, key reads, delays),
// throttled so that presenting never slows decoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Machine;

// One scanned-out frame. `rgb` always holds the picture (text modes drawn with the ROM font);
// text modes also give the cells so that a terminal or a text dump can use the characters.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3, row by row
    int depthBits = 0;         // 0 for text modes, else 4, 8, 15, 16, 24
    bool text = false;
    int columns = 0, rows = 0;
    std::vector<uint16_t> cells;  // character | attribute << 8, row by row
    int cursorX = 0, cursorY = 0;
    bool cursorVisible = false;
    // The palette in effect (DAC, 6-bit values), for front-ends that colour text themselves.
    uint8_t dac[256][3] = {};
    uint8_t attributePalette[16] = {};
};

class Frontend {
public:
    virtual ~Frontend() = default;
    // Show the current screen. Called at most about 60 times a second (the platform throttles);
    // front-ends call Machine::scanOut themselves so that nothing is scanned out when they skip.
    virtual void present(Machine& m) = 0;
    // Deliver input into the BIOS keyboard buffer. `programWaits` is true when the program blocks
    // for a key: a front-end then waits for one (a window, a terminal) or, with nothing left to
    // give, ends the run (headless: exit code 3). At a poll it must not block.
    virtual void pumpInput(Machine& m, bool programWaits) = 0;
    // A tone of the speaker, told before the platform waits (or advances a virtual clock) for its
    // length, so that a real speaker sounds while the program waits.
    virtual void tone(Machine& m, uint32_t frequencyHz, uint32_t durationMs) = 0;
    // The program has ended with `code`; the machine is still intact.
    virtual void finish(Machine& m, int code) = 0;
};

}  // namespace pc
