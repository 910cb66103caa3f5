// Colours for terminal text: how many the terminal can show, told by its environment, and the
// escape sequences that select the nearest it has to a DAC colour.
#pragma once

#include <cstdint>
#include <string>

namespace frontend {

enum class ColourMode { basic16, indexed256, truecolour };

// COLORTERM=truecolor/24bit: any colour; a TERM naming 256 colours: the xterm 256; else the 16.
ColourMode colourModeFromEnvironment(const char* colorterm, const char* term);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The nearest colour of xterm's 256 (the 6x6x6 cube and the grey ramp; the first 16 are left out
// since terminals redefine them).
int nearest256(Rgb c);
// The nearest of the 16 text colours of a VGA (in its own order: 1 blue, 2 green, 4 red, 8 bright).
int nearestVga16(Rgb c);
// An SGR sequence setting foreground and background.
std::string colourSequence(ColourMode mode, Rgb fg, Rgb bg);

}  // namespace frontend
