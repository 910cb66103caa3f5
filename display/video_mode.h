// The mode record shared by both programs and glimt.cfg, and its enumerations.
#pragma once

#include <array>
#include <cstdint>

namespace display {

enum VideoCard : int16_t {
    aheadA,
    aheadB,
    ati,
    chipsTech,
    everex,
    oakTek,
    genoa,
    ncr,
    paradise,
    trident,
    tseng,
    tseng4000,
    video7,
    cirrus,
    compaq,
    vesa,
    s3Chips,
    speedstar24x,
    realtek3106,
    plainVga,
    cardCount
};

enum PixelDepth : int16_t { depth4, depth8, depth15, depth16, depth24, depthCount };

// Seven signed 16-bit fields, in this order in memory, in the catalogue and in glimt.cfg.
struct VideoMode {
    int16_t card = -1;
    int16_t width = -1;
    int16_t height = -1;
    int16_t depth = -1;
    int16_t modeAX = -1;
    int16_t modeBX = -1;
    int16_t bytesPerLine = -1;
    bool operator==(const VideoMode&) const = default;
};

constexpr int kModeListSlots = 25;
using ModeList = std::array<VideoMode, kModeListSlots>;

// The card names as the user sees them; "?" for a value outside the enumeration, so that a
// damaged mode record never indexes past the table.
const char* cardName(int card);
// Six characters, trailing blanks included ("4 bit " .. "24 bit"); "??????" when out of range.
const char* viewerDepthLabel(int depth);
// Three characters (" 16", "256", "32k", "64k", "16M"); "???" when out of range.
const char* setupDepthLabel(int depth);
// Bytes one pixel takes in a packed line; 4-bit planar modes answer 0 (8 pixels share a byte),
// an unknown depth 1.
int bytesPerPixel(int depth);

}  // namespace display
