/*
 * Maps DAC colours to what a terminal can show and builds the SGR sequence for a foreground and
 * background pair. colourSequence picks by ColourMode: truecolour passes the RGB values through,
 * indexed256 goes through nearest256, and basic16 goes through nearestVga16 followed by a bit swap
 * into ANSI numbering. Both nearest searches score candidates with the same weighted squared
 * distance.
 */
#include "frontends/terminal/colours.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontend {

namespace {

int distance(Rgb a, int r, int g, int b) {
    int dr = a.r - r, dg = a.g - g, db = a.b - b;
    // Weighted for the eye, so that the grey ramp and the cube compete fairly.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Each channel is matched on its own; only a strictly smaller difference wins, so ties keep the
// lower level: 115 is 20 from both 95 and 135 and maps to index 1.
int nearestLevel(uint8_t v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
    return best;
}

constexpr Rgb kVga16[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                            {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                            {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                            {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

}  // namespace

ColourMode colourModeFromEnvironment(const char* colorterm, const char* term) {
    if (colorterm && (!std::strcmp(colorterm, "truecolor") || !std::strcmp(colorterm, "24bit")))
        return ColourMode::truecolour;
    if (term && std::strstr(term, "256")) return ColourMode::indexed256;
    return ColourMode::basic16;
}

int nearest256(Rgb c) {
    int r = nearestLevel(c.r), g = nearestLevel(c.g), b = nearestLevel(c.b);
    // For example r=5, g=0, b=0 gives 16 + 180 = 196.
    int cube = 16 + 36 * r + 6 * g + b;
    int cubeDist = distance(c, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    // Grey ramp 232..255: 8, 18, ..., 238.
    int avg = (c.r + c.g + c.b) / 3;
    // Rounds to the nearest ramp entry: an average of 100 gives (100 - 8 + 5) / 10 = 9, grey 98,
    // index 241; averages below 8 or above 238 clamp to the ends.
    int step = avg < 8 ? 0 : avg > 238 ? 23 : (avg - 8 + 5) / 10;
    int grey = 8 + 10 * step;
    // On equal distance the cube entry is chosen.
    return distance(c, grey, grey, grey) < cubeDist ? 232 + step : cube;
}

int nearestVga16(Rgb c) {
    int best = 0;
    // Only a strictly closer entry replaces the best, so ties keep the lower VGA index.
    for (int i = 1; i < 16; ++i)
        if (distance(c, kVga16[i].r, kVga16[i].g, kVga16[i].b) <
            distance(c, kVga16[best].r, kVga16[best].g, kVga16[best].b))
            best = i;
    return best;
}

std::string colourSequence(ColourMode mode, Rgb fg, Rgb bg) {
    char buf[64];
    switch (mode) {
        case ColourMode::truecolour:
            // The longest output, all six values 255, is 36 bytes, well within buf.
            std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", fg.r, fg.g, fg.b, bg.r, bg.g, bg.b);
            break;
        case ColourMode::indexed256:
            std::snprintf(buf, sizeof buf, "\x1b[38;5;%d;48;5;%dm", nearest256(fg), nearest256(bg));
            break;
        case ColourMode::basic16: {
            // ANSI numbers red 1, green 2, blue 4: the VGA's bits the other way round.
            auto ansi = [](int v) { return (v & 1) << 2 | (v & 2) | (v & 4) >> 2; };
            int f = nearestVga16(fg), b = nearestVga16(bg);
            // The bright bit picks 90–97 for the foreground and 100–107 for the background; VGA 12
            // has bits 8 and 4, ansi(12) is 1, so its foreground code is 91.
            std::snprintf(buf, sizeof buf, "\x1b[%d;%dm", (f & 8 ? 90 : 30) + ansi(f), (b & 8 ? 100 : 40) + ansi(b));
            break;
        }
    }
    return buf;
}

}  // namespace frontend
