// The settings record both programs share (glimt.cfg's content) and the run-time values the
// configuration loader sets beside it. One instance per program, in `settings::state`; a test
// resets the whole module with `settings::resetState()`.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/video_mode.h"

namespace settings {

// listFlags bits.
enum ListFlag : uint16_t {
    showFileSize = 0x0002,
    useDefaultsFile = 0x0004,
    showErrors = 0x0008,
    showDrives = 0x0010,
    dirTree = 0x0020,
    continuousShow = 0x0040,
    shrinkEnabled = 0x0080,
    clearBeforeDraw = 0x0100,
    redFirst = 0x0200,
    noText = 0x0400,
    textLine = 0x0800,
    titleLine = 0x1000,
    useFiles = 0x2000,
    noList = 0x4000,
};

// viewFlags bits.
enum ViewFlag : uint16_t {
    grayscale = 0x0001,
    dithering = 0x0002,
    jpegSmoothing = 0x0004,
    twoPassQuantizer = 0x0008,
    panning = 0x0010,
    previewMenu = 0x0020,
    beep = 0x0040,
    svgaLockout = 0x0080,
    lowerModes = 0x0100,
    ascending = 0x0200,
    fiftyLines = 0x0400,
    panAlways = 0x0800,
    shrinkLocked = 0x1000,
    clearDuringPan = 0x2000,
    lockModeForShrink = 0x4000,
};

// extraFlags bits.
enum ExtraFlag : uint16_t {
    highQuality = 0x0001,
    fileInfo = 0x0002,
    descriptions = 0x0004,
    useBuffer = 0x0008,
};

constexpr int kMaskCount = 8;
constexpr size_t kMaskLength = 12;  // characters, without the terminating zero
constexpr size_t kPathLength = 79;  // longest path or text the programs keep

// The fourteen settings words in file order, the masks, the start path and the mode list.
// The flag words are unsigned so that bit operations stay plain; the file holds them as words.
struct ViewerSettings {
    int16_t lockedHeight = -1;
    int16_t sortKey = 0;
    uint16_t viewFlags = 0x027A;
    int16_t textMode = 3;
    int16_t textColumns = 80;
    int16_t textRows = 25;
    int16_t slidePause = 3;
    int16_t maxFiles = 500;
    uint16_t listFlags = 0x00BE;
    int16_t lockedShrink = 1;
    int16_t readBufferKB = 8;
    int16_t twiddle = 2;
    uint16_t extraFlags = 0x0006;
    int16_t descriptionWidth = 14;

    std::array<std::string, kMaskCount> masks{"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""};
    std::string startPath;
    display::ModeList modeList{};

    bool has(ListFlag f) const { return (listFlags & f) != 0; }
    bool has(ViewFlag f) const { return (viewFlags & f) != 0; }
    bool has(ExtraFlag f) const { return (extraFlags & f) != 0; }
    void set(ListFlag f, bool on) { listFlags = uint16_t(on ? (listFlags | f) : (listFlags & ~f)); }
    void set(ViewFlag f, bool on) { viewFlags = uint16_t(on ? (viewFlags | f) : (viewFlags & ~f)); }
    void set(ExtraFlag f, bool on) { extraFlags = uint16_t(on ? (extraFlags | f) : (extraFlags & ~f)); }
    void clearMasks() { masks.fill(std::string()); }
};

// 25 slot numbers (or catalogue rows), -1 for an unused place.
using SlotList = std::array<int16_t, display::kModeListSlots>;

struct State {
    ViewerSettings vs;

    // Set by the viewer's loader.
    int16_t hasHiColourModes = 0;
    SlotList usableSlots{};   // filled slots 0..n-1 in file order, then -1
    SlotList workingSlots{};  // rebuilt for every picture by picture viewing
    int16_t currentShrink = 1;

    // The configuration file last tried or opened.
    std::string configPath;

    // Paths, each ending in a backslash ("C:\PICS\", "C:\" for a root).
    std::string currentPath;
    std::string startDirectory;
    std::string programDirectory;

    // The viewer's unattended flag: pictures are shown without waiting for keys. It lives here
    // because the directory scan sets it to keep header reads silent.
    int16_t slideMode = 0;

    // Setup program: the catalogue rows of the selected modes, the card its card list highlights,
    // and quiet mode (no questions, no waits).
    SlotList selectedRows{};
    int16_t highlightedCard = 0;
    bool quiet = false;
};

extern State state;

// Puts the whole module back to its start-up values.
void resetState();

}  // namespace settings
