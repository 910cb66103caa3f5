/*
 * Lookups that turn the mode record's card and depth values into names, labels and pixel sizes;
 * each indexes a table by the enum value after a range check, so a damaged record gets a
 * placeholder instead of reading past a table.
 */
#include "display/video_mode.h"

namespace display {

namespace {
// Entries follow the VideoCard order, so a new card needs its name at the same position.
constexpr const char* kCardNames[cardCount] = {"Ahead A", "Ahead B",    "ATI",           "Chips & tech", "Everex",
                                               "Oak-tek", "Genoa",      "NCR",           "Paradise",     "Trident",
                                               "Tseng",   "Tseng 4000", "Video 7",       "Cirrus",       "Compaq",
                                               "VESA",    "S3 chips",   "Speedstar 24X", "RealTek 3106", "VGA"};
constexpr const char* kViewerLabels[depthCount] = {"4 bit ", "8 bit ", "15 bit", "16 bit", "24 bit"};
constexpr const char* kSetupLabels[depthCount] = {" 16", "256", "32k", "64k", "16M"};
// Planar 4-bit lines give 0 bytes per pixel.
constexpr int kBytesPerPixel[depthCount] = {0, 1, 2, 2, 3};
}  // namespace

const char* cardName(int card) { return card >= 0 && card < cardCount ? kCardNames[card] : "?"; }

const char* viewerDepthLabel(int depth) { return depth >= 0 && depth < depthCount ? kViewerLabels[depth] : "??????"; }

const char* setupDepthLabel(int depth) { return depth >= 0 && depth < depthCount ? kSetupLabels[depth] : "???"; }

// depth15 (value 2) gives 2; -1 falls back to 1.
int bytesPerPixel(int depth) { return depth >= 0 && depth < depthCount ? kBytesPerPixel[depth] : 1; }

}  // namespace display
