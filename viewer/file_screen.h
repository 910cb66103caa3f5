// The file selection screen: the viewer's main loop after start-up. It lists the FileList in
// columns on the text screen, moves a highlight over it, runs viewing runs (Enter, then N and P
// through the list without coming back), marks slides, and opens the small boxes for help, drive,
// sort order, path, masks and the defaults menus.
//
// How it works: one loop pass draws what changed (the whole list after a title line, else only the
// old and the new cursor entry), reads one key, acts on it through the key table and keeps the
// cursor on the screen, scrolling so that it lands in the middle. With noList the list is never
// shown: every pass is an Enter, and the program ends when the viewing run stops.
#pragma once

#include <cstdint>

namespace viewer {

struct FileScreen {
    int16_t cursor = 0;          // index of the highlighted entry
    int16_t previousCursor = 0;  // the cursor of the previous pass, redrawn without highlight
    int16_t redrawList = 0;      // the whole list must be drawn again
    int16_t quit = 0;
    int16_t selectedCount = 0;  // entries marked for the slide show
};

extern FileScreen fileScreen;

// The loop; returns when the user leaves with Esc (or, with noList, when viewing stops).
void fileSelectionScreen();
// One pass of the loop after the key was read: acts on the key and keeps the cursor in range.
void fileScreenKey(uint16_t key);
// Draws FileList entry `index` at list position `position`.
void drawListEntry(int index, int position);
// Enter on a file: shows it, then follows N and P through the list until a picture is left
// otherwise.
void viewingRun();

}  // namespace viewer
