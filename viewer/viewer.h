// The viewer's shell: start-up, the command line and response files, the text screen, and the
// one way out (closeDown). The run-time state lives in `viewer::state`; resetProgram puts every
// module record of the program back to its start-up value.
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
    // A test puts a recorder here to see which pictures the file screen, the command line and the
    // slide show open; unset, viewFile shows them.
    void (*viewFile)(const char* name) = nullptr;
};

struct State {
    int16_t configFound = 0;
    std::string nameOverride;
    std::string titleOverride;
    ListLayout layout;
    Seams seams;
};

extern State state;

// Start-up value of everything this module keeps: the shell's state, the file screen, the picture
// and the picture viewing records.
void resetState();
// Every module record of the program as at start-up, in one list: programMain starts here, and so
// does every test fixture that runs the viewer's code.
void resetProgram();

// Shows one picture of the current path (viewFile, or the test's recorder).
void openPicture(const char* name);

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
