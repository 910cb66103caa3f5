// The viewer's shell: start-up, the command line and response files, the text screen, and the
// one way out (closeDown). The run-time state lives in `viewer::state`.
//
// Picture viewing is reached through `seams`, so this part runs (and is tested) without it; it is
// plugged in where it is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace viewer {

constexpr const char* kVersion = "3.0l";
constexpr const char* kVersionDate = "Feburary 15, 1994";
constexpr const char* kJpegVersion = "4A 18-Feb-93";
constexpr const char* kJpegNotice = "This software is based in part on the work of the Independent JPEG Group";

// The list geometry the text screen allows (recomputed by setupTextScreen and the title line).
struct ListLayout {
    int16_t rowsPerColumn = 22;
    int16_t usableWidth = 78;
    int16_t entryWidth = 13;
    int16_t entriesPerScreen = 0;
    int16_t columnWidth = 13;
    int16_t visibleEntries = 0;
};

struct Seams {
    // Shows one picture of the current path. Until picture viewing exists, the default only
    // checks that the file can be opened.
    void (*viewFile)(const char* name) = nullptr;
    // Start-up value of the JPEG decoder's input buffer (8192 bytes).
    void (*setJpegInputBufferSize)(size_t bytes) = nullptr;
    // Clears the per-picture memory counters and the interlace row map at start-up.
    void (*resetPictureState)() = nullptr;
    // signal_catcher's clean-up of the decoder: message level 0 and the picture pool released.
    void (*abandonPicture)() = nullptr;
};

struct State {
    int16_t configFound = 0;
    std::string nameOverride;
    std::string titleOverride;
    ListLayout layout;
    Seams seams;
};

extern State state;

// Start-up value of everything this module keeps (the seams stay as installed).
void resetState();

// The program's entry after the host runner: returns the exit code (or ends through
// pc::exitProgram).
int programMain(int argc, char** argv);

// Handles argv[index] and the values it consumes; returns the index of the last one consumed.
int parseArgument(int argc, char** argv, int index);
// True when `word` is a prefix of `keyword` of at least `minimum` characters (case-folded).
bool matchKeyword(const char* word, const char* keyword, size_t minimum);
// Applies a path, drive or mask to currentPath and the masks; the file name when one remains.
std::optional<std::string> applyPathArgument(const std::string& argument);
// The directory above `path` ("C:\A\B\" -> "C:\A\"); a root stays.
std::string parentOf(const std::string& path);
// Reads a response file (the name after "@") and hands each line to parseArgument.
void processResponseFile(const char* name);

void closeDown();
void setupTextScreen();
// Title line of the file screen; returns 1 (callers store it in their redraw flag).
int drawTitleLine();
void computeListLayout();
void signal_catcher(int signal);

// Exit codes.
constexpr int kExitNormal = 1;
constexpr int kExitOption = 0;
constexpr int kExitFailure = 255;

}  // namespace viewer
