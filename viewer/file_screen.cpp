// The file selection screen: list drawing, the key table, the boxes and the viewing run.
#include "viewer/file_screen.h"

#include <cctype>
#include <cstring>
#include <string>

#include "filelist/descriptions.h"
#include "filelist/file_list.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/keyboard.h"
#include "settings/menus.h"
#include "settings/settings.h"
#include "sources/decode_session.h"
#include "viewer/picture.h"
#include "viewer/slide_show.h"
#include "viewer/viewer.h"

namespace viewer {

// The one screen state shared by every function here; fileSelectionScreen resets it to its default
// values each time it starts.
FileScreen fileScreen;

namespace {

settings::ViewerSettings& vs() { return settings::state.vs; }
ListLayout& layout() { return state.layout; }
// A list that was never allocated counts as empty, so every loop and lookup below treats it like a
// list with no entries.
int16_t entryCount() { return filelist::state.list ? filelist::state.entryCount : 0; }
int16_t& firstVisible() { return filelist::state.firstVisible; }

const filelist::FileEntry* entryAt(int index) {
    // The cursor can briefly point past the end, for example after End, until keepCursorInRange
    // pulls it back; such an index gives nullptr here instead of being read.
    if (!filelist::state.list || index < 0 || index >= entryCount()) return nullptr;
    return &filelist::state.list[index];
}
const filelist::FileEntry* cursorEntry() { return entryAt(fileScreen.cursor); }
// Entries with size zero (drives, directories, "..") are not files: they are entered, not viewed
// or marked.
bool isFile(const filelist::FileEntry* e) { return e && e->fileSize > 0; }

// drawTitleLine clears the screen and returns 1, so the next loop pass draws the whole list
// instead of only the two cursor entries.
void redrawAll() { fileScreen.redrawList = int16_t(drawTitleLine()); }

// A scan loses the marks; counting them again keeps selectedCount right whether a box scanned or
// not.
void recountMarks() {
    fileScreen.selectedCount = 0;
    for (int i = 0; i < entryCount(); ++i)
        if (filelist::state.list[i].slideNumber != 0) ++fileScreen.selectedCount;
}

// The entry at `index` where it is on the screen; nothing when it is scrolled away.
void drawIfVisible(int index) {
    const int position = index - firstVisible();
    if (!entryAt(index) || position < 0 || position >= layout().visibleEntries) return;
    drawListEntry(index, position);
}

void drawList() {
    const int first = firstVisible();
    // Also stops at maxFiles, so no more than that many entries are drawn even when the layout has
    // room for more.
    for (int p = 0; p < layout().visibleEntries && first + p < entryCount() && p < vs().maxFiles; ++p)
        drawListEntry(first + p, p);
}

// ---- Keys -----------------------------------------------------------------------------------------
void moveCursor(int by) { fileScreen.cursor = int16_t(fileScreen.cursor + by); }

void columnLeft() {
    // Moves only when the target is still on the screen, so left and right never scroll; with 21
    // rows, firstVisible 0 and cursor 10, 10-21 is below 0 and nothing happens.
    if (fileScreen.cursor - layout().rowsPerColumn >= firstVisible()) moveCursor(-layout().rowsPerColumn);
}

void columnRight() {
    if (fileScreen.cursor + layout().rowsPerColumn < firstVisible() + layout().visibleEntries)
        moveCursor(layout().rowsPerColumn);
}

void enterEntry() {
    const filelist::FileEntry* e = cursorEntry();
    if (!e) return;
    if (isFile(e) || vs().has(settings::noList)) {
        // With noList a drive or directory is not entered: nothing would ever read a key again.
        viewingRun();
        return;
    }
    std::string& path = settings::state.currentPath;
    // A drive entry starts with '[' and its drive letter comes next; changing drive rescans, which
    // is why the marks are counted again below.
    if (e->name[0] == '[') {
        filelist::changeDrive(e->name[1]);
    } else {
        if (std::strcmp(e->name, "..") == 0) {
            path = parentOf(path);
        } else {
            // A path DOS would refuse is not made; the list stays where it is.
            std::string deeper = path + e->name + "\\";
            // For example, a path already near kPathLength plus a long directory name is refused,
            // and the current listing is kept.
            if (deeper.size() > settings::kPathLength) return;
            path = deeper;
        }
        filelist::scanDirectory();
    }
    recountMarks();
    redrawAll();
}

// Space: marks the file under the cursor as the next slide, or takes its mark away and closes the
// gap in the numbers.
void toggleMark() {
    const filelist::FileEntry* e = cursorEntry();
    if (isFile(e)) {
        filelist::FileEntry& entry = filelist::state.list[fileScreen.cursor];
        if (entry.slideNumber == 0) {
            // A new mark takes the next free number: with two files marked, this one becomes slide
            // 3.
            entry.slideNumber = ++fileScreen.selectedCount;
        } else {
            const int16_t n = entry.slideNumber;
            entry.slideNumber = 0;
            // Numbers above the removed one move down by one: unmarking slide 2 of 1,2,3 leaves
            // 1,2, and the numbers stay gapless for findSlide.
            for (int i = 0; i < entryCount(); ++i)
                if (filelist::state.list[i].slideNumber > n) --filelist::state.list[i].slideNumber;
            --fileScreen.selectedCount;
        }
    }
    // The cursor moves on even on a directory; keepCursorInRange clamps it at the end of the list.
    moveCursor(1);
}

void markAll() {
    fileScreen.selectedCount = 0;
    for (int i = 0; i < entryCount(); ++i)
        if (filelist::state.list[i].fileSize > 0) filelist::state.list[i].slideNumber = ++fileScreen.selectedCount;
    redrawAll();
}

void slideShow() {
    runSlideShow();
    // The show leaves a graphics mode behind, so the text mode and the list layout are set up
    // again before the redraw.
    setupTextScreen();
    redrawAll();
}

void deleteUnderCursor() {
    if (!isFile(cursorEntry())) return;
    // deleteFile shifts the list, so the count of marks is taken again from the entries.
    filelist::deleteFile(fileScreen.cursor);
    recountMarks();
    redrawAll();
}

void helpBox() {
    settings::openTextBox(40, 17);
    pc::cputs("up/down arrow - select a file\r\n");
    pc::cputs("enter - check out that picture\r\n");
    pc::cputs("space - select for slideshow\r\n");
    pc::cputs("S, s - slide show (S = continous)\r\n");
    pc::cputs("F2 - change drive\r\n");
    pc::cputs("F3, F7 - change defaults\r\n");
    pc::cputs("F4 - change mask for files\r\n");
    pc::cputs("F5 - change sorting criteria\r\n");
    pc::cputs("F6 - change file path\r\n");
    pc::cprintf("\nMemory: %lu + %lu bytes", (unsigned long)pc::coreLeft(), (unsigned long)pc::farCoreLeft());
    pc::cprintf("\r\nDuring pic: %lu + %lu bytes", (unsigned long)picture.pictureNearFree,
                (unsigned long)picture.pictureFarFree);
    settings::readKey();
    redrawAll();
}

void driveBox() {
    settings::openTextBox(40, 10);
    // Every path starts with its drive letter, so the first character is the current drive.
    pc::cprintf("Current drive is %c\r\n", settings::state.currentPath.empty() ? ' ' : settings::state.currentPath[0]);
    pc::cputs("What is the new drive?\r\n");
    const uint16_t key = settings::readKey();
    // Key codes of 0x100 and above are extended keys with no letter; they pass '\0' to
    // changeDrive.
    const char letter = key < 0x100 ? char(std::toupper(key)) : '\0';
    filelist::changeDrive(letter);
    recountMarks();
    redrawAll();
}

void sortBox() {
    settings::openTextBox(40, 10);
    // Kept so that Esc can undo every choice made while the box was open.
    const int16_t remembered = vs().sortKey;
    bool escaped = false;
    for (;;) {
        pc::gotoxy(1, 1);
        pc::cputs("File list sorting: ");
        const char* label = settings::sortKeyLabel(vs().sortKey);
        pc::cputs(label ? label : "         ");
        pc::cputs("\r\nchoose: {U,N P,F,D,RTN}\r\n");
        const uint16_t key = settings::readKey();
        // A sort key only changes the label and loops; any other key ends the box: Esc restores
        // the old key, and anything else (Return too) sorts by the shown one.
        const int16_t chosen = settings::sortKeyChoice(key);
        if (chosen >= 0) {
            vs().sortKey = chosen;
            continue;
        }
        escaped = key == settings::kKeyEsc;
        break;
    }
    if (escaped)
        vs().sortKey = remembered;
    else
        filelist::sortList(vs().sortKey);
    redrawAll();
}

void pathBox() {
    settings::openTextBox(50, 10);
    pc::cprintf("The file path is: %25s\r\n\n", settings::state.currentPath.c_str());
    pc::cputs("What is the new path (ie d:\\gifs)?\r\n");
    // 25 characters and the terminating zero.
    char line[26] = {};
    // An empty line keeps the path: "\" alone would lose the drive letter every path starts with.
    if (settings::readLine(line, 25) > 1) {
        // The trailing backslash lets entry names be appended directly, as enterEntry does.
        settings::state.currentPath = std::string(line) + "\\";
        filelist::scanDirectory();
        recountMarks();
    }
    redrawAll();
}

// F3: the viewing defaults, one key at a time until a key the menu does not know.
void viewingDefaults() {
    do {
        // The box is opened again on each pass so that the menu shows the value the last key
        // changed.
        settings::openTextBox(46, 18);
        settings::previewMenuScreen(1, 1);
    } while (settings::previewMenuKey(settings::readKey(), 1) != 0);
    redrawAll();
}

// F4.
void masks() {
    settings::openTextBox(40, 10);
    if (settings::editMasks()) {
        filelist::scanDirectory();
        recountMarks();
    }
    redrawAll();
}

// F7: what the keys asked for is done once, after the menu, in this order.
void otherDefaults() {
    settings::openTextBox(40, 19);
    int changes = 0, result;
    do {
        settings::otherDefaultsScreen();
        result = settings::otherDefaultsKey(settings::readKey(), filelist::freeList);
        // Each key may add bits; the rescan, the sort and the layout change run once afterwards,
        // even if several keys asked for the same one.
        changes |= result;
    } while (result != 0);
    if (changes & settings::menuLayoutText) setupTextScreen();
    if (changes & settings::menuRescan) {
        // A scan needs a list; one is allocated when none exists.
        if (!filelist::state.list) filelist::allocateList();
        filelist::scanDirectory();
        recountMarks();
    }
    if (changes & settings::menuSortAgain) filelist::sortList(vs().sortKey);
    redrawAll();
}

using KeyAction = void (*)();
struct KeyBinding {
    uint16_t key;
    KeyAction action;
};

// fileScreenKey searches this table in order and runs the first match; a key not listed does
// nothing but the range check.
const KeyBinding kKeys[] = {
    {settings::kKeyUp, [] { moveCursor(-1); }},
    {settings::kKeyDown, [] { moveCursor(1); }},
    {settings::kKeyLeft, columnLeft},
    {settings::kKeyRight, columnRight},
    {settings::kKeyPgUp, [] { moveCursor(-layout().visibleEntries); }},
    {settings::kKeyPgDn, [] { moveCursor(layout().visibleEntries); }},
    {settings::kKeyHome, [] { fileScreen.cursor = 0; }},
    {settings::kKeyEnd, [] { fileScreen.cursor = entryCount(); }},
    {settings::kKeyEnter, enterEntry},
    {settings::kKeyEsc, [] { fileScreen.quit = 1; }},
    {' ', toggleMark},
    {'A', markAll},
    {'a', markAll},
    {'S',
     [] {
         // Set only for this show; runSlideShow switches continuousShow off again when it ends.
         vs().set(settings::continuousShow, true);
         slideShow();
     }},
    {'s', slideShow},
    {settings::kKeyDel, deleteUnderCursor},
    {settings::kKeyF1, helpBox},
    {settings::kKeyF2, driveBox},
    {settings::kKeyF3, viewingDefaults},
    {settings::kKeyF4, masks},
    {settings::kKeyF5, sortBox},
    {settings::kKeyF6, pathBox},
    {settings::kKeyF7, otherDefaults},
};

// Step 2.5: the cursor stays on an entry and on the screen; leaving the screen scrolls so that the
// cursor is in the middle.
void keepCursorInRange() {
    int16_t& cursor = fileScreen.cursor;
    const int count = entryCount();
    const int visible = layout().visibleEntries;
    // Clamped first to the last entry, then to 0, so an empty list leaves the cursor at 0.
    if (cursor >= count) cursor = int16_t(count - 1);
    // An empty list keeps the cursor on the first place, so nothing scrolls.
    if (cursor < 0) cursor = 0;
    if (cursor >= firstVisible() + visible) {
        // Scrolling down puts the cursor in the middle without showing space past the end: count
        // 100, visible 63, cursor 70 gives 70-31=39, capped at 100-63=37.
        int first = cursor - visible / 2;
        if (first > count - visible) first = count - visible;
        firstVisible() = int16_t(first < 0 ? 0 : first);
        redrawAll();
    } else if (cursor < firstVisible()) {
        // Scrolling up only needs the lower bound: cursor 5 gives 5-31, so the list starts at 0.
        const int first = cursor - visible / 2;
        firstVisible() = int16_t(first < 0 ? 0 : first);
        redrawAll();
    }
}

// With noList every pass is an Enter, unless Esc waits in the keyboard buffer; any other waiting
// key is dropped.
uint16_t noListKey() {
    // Checked first so that readKey is called only when it will not wait.
    if (sources::biosKeyboard().keyWaiting()) {
        if (settings::readKey() == settings::kKeyEsc) return settings::kKeyEsc;
    }
    return settings::kKeyEnter;
}

}  // namespace

void computeListLayout() {
    ListLayout& l = layout();
    // The number of columns is rounded up: 126 entries over 21 rows gives 6 columns; 78 usable
    // columns then give width 13 and 6*21=126 visible entries.
    int columns = l.rowsPerColumn > 0 ? (l.entriesPerScreen + l.rowsPerColumn - 1) / l.rowsPerColumn : 1;
    if (columns < 1) columns = 1;
    l.columnWidth = int16_t(l.usableWidth / columns);
    if (l.columnWidth < 1) l.columnWidth = 1;
    l.visibleEntries = int16_t((l.usableWidth / l.columnWidth) * l.rowsPerColumn);
}

void drawListEntry(int index, int position) {
    const filelist::FileEntry* e = entryAt(index);
    const ListLayout& l = layout();
    if (!e || l.rowsPerColumn < 1) return;
    char text[160];
    const bool withDescriptions = vs().has(settings::descriptions);
    const int field = withDescriptions ? vs().descriptionWidth : 13;
    const char* shown = withDescriptions && e->description[0] ? e->description : e->name;
    // The name or description is right-aligned in the field and cut to the description buffer's
    // length; n counts what was written, so the extras follow it.
    int n = std::snprintf(text, sizeof text, "%*.*s", field, int(sizeof e->description) - 1, shown);
    if (e->fileSize > 0) {
        if (vs().has(settings::fileInfo))
            n += std::snprintf(text + n, sizeof text - size_t(n), " [%4i*%4i]", int(e->pictureWidth),
                               int(e->pictureHeight));
        if (vs().has(settings::showFileSize)) {
            // fileSize/512 counts half kilobytes, and +1 then /2 rounds to the nearest kilobyte:
            // 1536 bytes gives (3+1)/2=2k, and anything under 512 bytes gives 0 and is raised to
            // 1k.
            int32_t kb = ((e->fileSize / 512) + 1) / 2;
            if (kb < 1) kb = 1;
            std::snprintf(text + n, sizeof text - size_t(n), " (%ldk)", long(kb));
        }
    }
    // The text is cut at the column width so that it cannot run into the next column.
    if (l.columnWidth >= 0 && size_t(l.columnWidth) < sizeof text) text[l.columnWidth] = '\0';

    int colour;
    // The cursor colour wins over the mark colour, and the mark colour wins over the colour that
    // tells directories from files.
    if (index == fileScreen.cursor)
        colour = pc::yellow;
    else if (e->slideNumber != 0)
        colour = pc::lightRed;
    else
        colour = e->fileSize == 0 ? pc::lightBlue : pc::lightGrey;
    pc::textcolor(colour);
    // Entries fill columns top to bottom, below the title: with 21 rows, position 25 is in column
    // 1, row 25%21+3=7.
    pc::gotoxy((position / l.rowsPerColumn) * l.columnWidth + 1, (position % l.rowsPerColumn) + 3);
    pc::cputs(text);
}

void viewingRun() {
    auto& g = sources::globals;
    const bool noList = vs().has(settings::noList);
    // openPicture sets viewDirection for the key that left the picture: positive to go on,
    // negative to go back, 0 to stop.
    g.viewDirection = 0;
    picture.pictureDoneTime = 0;
    bool first = true;
    do {
        const filelist::FileEntry* e = cursorEntry();
        if (!isFile(e)) {
            // A drive, a directory or nothing: the run stops here.
            g.viewDirection = 0;
            break;
        }
        // Only the first picture of a run shows the video-mode menu.
        const uint16_t flags = vs().viewFlags;
        // previewMenu is cleared only for the call; the saved flags are written back afterwards,
        // so the setting itself is unchanged.
        if (!first) vs().set(settings::previewMenu, false);
        g.viewDirection = 0;
        openPicture(e->name);
        if (!first) vs().viewFlags = flags;
        first = false;

        const int count = entryCount();
        if (g.viewDirection > 0) {
            // At the last entry a noList run wraps to the first one; otherwise the run ends.
            if (fileScreen.cursor + 1 < count)
                ++fileScreen.cursor;
            else if (noList)
                fileScreen.cursor = 0;
            else
                g.viewDirection = 0;
        } else if (g.viewDirection < 0) {
            // At the first entry without noList the cursor stays and the direction is kept, so the
            // same picture is opened again.
            if (fileScreen.cursor > 0)
                --fileScreen.cursor;
            else if (noList)
                fileScreen.cursor = int16_t(count - 1);
        }
    } while (g.viewDirection != 0);
    // With noList the run is the whole program: the loop ends rather than showing a list.
    if (noList) {
        fileScreen.quit = 1;
        return;
    }
    setupTextScreen();
    redrawAll();
}

void fileScreenKey(uint16_t key) {
    for (const KeyBinding& b : kKeys)
        if (b.key == key) {
            b.action();
            break;
        }
    // Without a list the cursor is not clamped here; viewingRun keeps it on an entry by wrapping.
    if (!vs().has(settings::noList)) keepCursorInRange();
}

void fileSelectionScreen() {
    settings::state.slideMode = 0;
    fileScreen = FileScreen{};
    setupTextScreen();
    redrawAll();
    // Unless useFiles is set, the list is filled by scanning the current path.
    if (!vs().has(settings::useFiles)) filelist::scanDirectory();

    while (!fileScreen.quit) {
        const bool noList = vs().has(settings::noList);
        if (!noList) {
            // After a full redraw the cursor entry is already drawn highlighted, so the two-entry
            // redraw is needed only on passes without it.
            if (fileScreen.redrawList) {
                drawList();
                fileScreen.redrawList = 0;
            } else {
                drawIfVisible(fileScreen.previousCursor);
                drawIfVisible(fileScreen.cursor);
            }
        }
        // Recorded before the key acts, so the next pass can draw this entry again without its
        // highlight.
        fileScreen.previousCursor = fileScreen.cursor;
        if (noList && !cursorEntry()) break;  // nothing to view: no pass would ever end
        fileScreenKey(noList ? noListKey() : settings::readKey());
    }
}

}  // namespace viewer
