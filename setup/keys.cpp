// The setup screen's keys: Esc and Enter move between the panels, a few keys open a box in any
// panel (custom modes, fill colour, help, the defaults), and the rest belong to the panel that
// has the focus. Typed values are read with readLine and taken as numbers without range checks.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/mode_catalogue.h"
#include "platform/console.h"
#include "settings/keyboard.h"
#include "settings/menus.h"
#include "settings/settings.h"
#include "setup/setup.h"

namespace setup {

namespace {

settings::ViewerSettings& vs() { return settings::state.vs; }

// The menus' framed box; the console window is left inside the frame.
void openBox(int width, int height) {
    pc::textattr(0x07);
    settings::openTextBox(width, height);
    session.boxShown = true;
}

// A prompt's answer: the typed text, and whether it counts as answered (at least one character
// and Enter).
struct Answer {
    bool answered = false;
    std::string text;
};

// Reads at most limit - 1 characters; the next output starts on a new line.
Answer ask(int limit) {
    std::string buffer(size_t(limit) + 1, '\0');
    int16_t result = settings::readLine(buffer.data(), limit);
    pc::cputs("\n\r");
    Answer a;
    if (result <= 0) return a;  // Esc, or Del (which leaves the buffer unterminated)
    a.answered = result > 1;
    a.text = std::string(buffer.c_str());
    return a;
}

bool askNumber(const char* prompt, int limit, int16_t& value) {
    pc::cputs(prompt);
    Answer a = ask(limit);
    if (a.answered) value = parseNumber(a.text.c_str());
    return a.answered;
}

void customTextMode() {
    openBox(40, 10);
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "What is the mode number (%i)?", vs().textMode);
    if (askNumber(prompt, 4, vs().textMode)) {
        std::snprintf(prompt, sizeof prompt, "What is the text height (%i)?", vs().textRows);
        if (askNumber(prompt, 4, vs().textRows)) {
            std::snprintf(prompt, sizeof prompt, "What is the text width (%i)?", vs().textColumns);
            askNumber(prompt, 4, vs().textColumns);
        }
    }
    session.changed = true;
}

// The first free catalogue row (width 0), else the last row before the closing row.
int customRow() {
    int last = 0;
    for (int row = 0; row < display::kCatalogueRows; ++row) {
        const display::VideoMode& m = display::modeCatalogue[size_t(row)];
        if (m.card < 0) break;
        if (m.width == 0) return row;
        last = row;
    }
    return last;
}

void customVideoMode() {
    openBox(42, 11);
    session.changed = true;  // also when the dialog is left early
    const int row = customRow();
    display::VideoMode& m = display::modeCatalogue[size_t(row)];
    m.card = session.currentCard;
    if (!askNumber("What is the X size: ", 5, m.width) || !askNumber("Y size: ", 5, m.height) ||
        !askNumber("0,1,2,3,4 = 4,8,15,16,24 bit): ", 3, m.depth) ||
        !askNumber("mode number (ax in decimal): ", 6, m.modeAX) ||
        !askNumber("BX in decimal (0 if not used): ", 6, m.modeBX))
        return;
    m.bytesPerLine = estimateLineWidth(m.width, m.depth);
    char prompt[48];
    std::snprintf(prompt, sizeof prompt, "Line width in bytes (est. %5i)", m.bytesPerLine);
    if (askNumber(prompt, 6, m.bytesPerLine)) insertSelectedMode(row, false);
}

void fillColour() {
    session.fillColourOn = !session.fillColourOn;
    if (!session.fillColourOn) return;
    openBox(45, 9);
    pc::cputs("Picks the colors for filling the screen\r\n");
    // The fill colour is not part of glimt.cfg, so `changed` stays as it is.
    auto read = [](const char* prompt, int16_t& value) {
        pc::cputs(prompt);
        value = parseNumber(ask(4).text.c_str());
    };
    read("Red[0..31] = ", session.fillRed);
    read("\rGreen[0..31] = ", session.fillGreen);
    read("\rBlue[0..31] = ", session.fillBlue);
}

void help() {
    openBox(55, 15);
    // The text takes the blank rows inside the frame as well, so all of it fits.
    pc::textWindow(14, 5, 55 + 10, 15 + 3);
    pc::gotoxy(1, 1);
    for (const char* line :
         {"Enter - hop in one level\r\n", "ESC - hop out one level\r\n", "arrows - move around (usually up/down)\r\n",
          "T - custom Text mode\r\n", "C - Custom video using selected mfg. card\r\n",
          "F - toggle/set color to fill screen with\r\n", "F1 - help screen\r\n", "F3 - change viewing defaults\r\n",
          "F4 - change file mask\r\n", "F5 - change sort method\r\n", "F6 - change defalt file path\r\n",
          "F7 - change other defaults\r\n"})
        pc::cputs(line);
    if (session.focusPanel == kPanelSelected) pc::cputs("K - lock a video resolution for viewing\n");
    if (session.focusPanel == kPanelModes) pc::cputs("any other key = test mode\n");
    settings::readKey();
}

// F3 and F7: a menu printed and one key applied, until a key the menu does not know.
template <typename Screen, typename Key>
void defaultsMenu(int width, int height, Screen screen, Key key) {
    openBox(width, height);
    do {
        pc::clrscr();
        screen();
    } while (key(settings::readKey()) != 0);
    session.changed = true;
}

void viewingDefaults() {
    defaultsMenu(
        46, 15, [] { settings::previewMenuScreen(1, 1); },
        [](uint16_t key) { return settings::previewMenuKey(key, 1); });
}

void otherDefaults() {
    // The setup program keeps no file list, so there is nothing to release when M or H change it.
    defaultsMenu(
        40, 19, [] { settings::otherDefaultsScreen(); },
        [](uint16_t key) { return settings::otherDefaultsKey(key, nullptr); });
}

void fileMasks() {
    openBox(40, 10);
    if (settings::editMasks() == 1) session.changed = true;
}

void sortMethod() {
    openBox(40, 10);
    const int16_t start = vs().sortKey;
    for (;;) {
        pc::clrscr();
        pc::cputs("File list sorting: ");
        const char* label = settings::sortKeyLabel(vs().sortKey);
        pc::cputs(label ? label : "?        ");
        pc::cputs("\r\nchoose: {U,N P,F,D,RTN}\r\n");
        uint16_t key = settings::readKey();
        const int16_t chosen = settings::sortKeyChoice(key);
        if (chosen >= 0) {
            vs().sortKey = chosen;
            continue;
        }
        if (key == settings::kKeyEsc) vs().sortKey = start;
        break;
    }
    session.changed = true;
}

void startPath() {
    openBox(50, 10);
    pc::cprintf("The file path is: %25s\r\n\n", vs().startPath.c_str());
    pc::cputs("What is the new path (rtn = clear)?\r\n");
    std::string buffer(26, '\0');
    int16_t result = settings::readLine(buffer.data(), 25);
    // Esc keeps the path; Del, which leaves nothing usable typed, keeps it too.
    if (result > 0) vs().startPath = result < 3 ? std::string() : std::string(buffer.c_str());
    session.changed = true;
}

// Keys every panel knows; false when the key is none of them.
bool anyPanelKey(uint16_t key) {
    const int c = key < 0x100 ? std::toupper(key) : 0;
    if (c == 'T') {
        customTextMode();
    } else if (c == 'C') {
        customVideoMode();
    } else if (c == 'F') {
        fillColour();
    } else if (key == settings::kKeyF1) {
        help();
    } else if (key == settings::kKeyF3) {
        viewingDefaults();
    } else if (key == settings::kKeyF4) {
        fileMasks();
    } else if (key == settings::kKeyF5) {
        sortMethod();
    } else if (key == settings::kKeyF6) {
        startPath();
    } else if (key == settings::kKeyF7) {
        otherDefaults();
    } else {
        return false;
    }
    return true;
}

bool selectedListEmpty() {
    for (int i = 0; i < kSelectedSlots; ++i)
        if (detection.selectedModes[size_t(i)] >= 0) return false;
    return true;
}

void cardListKey(uint16_t key) {
    if (key == settings::kKeyUp) {
        session.currentCard = int16_t(session.currentCard <= 0 ? display::cardCount - 1 : session.currentCard - 1);
        session.modeCursor = 0;
    } else if (key == settings::kKeyDown) {
        session.currentCard = int16_t(session.currentCard >= display::cardCount - 1 ? 0 : session.currentCard + 1);
        session.modeCursor = 0;
    }
}

void cardModesKey(uint16_t key) {
    buildCardModes();
    const bool empty = countCardModes() == 0;
    int16_t& cursor = session.modeCursor;
    if (key == settings::kKeyUp || key == settings::kKeyLeft || key == settings::kKeyDown ||
        key == settings::kKeyRight) {
        if (empty) return;
        const int step = (key == settings::kKeyUp || key == settings::kKeyLeft) ? -1 : 1;
        do cursor = int16_t((cursor + step + kSelectedSlots) % kSelectedSlots);
        while (session.cardModes[size_t(cursor)] < 0);
        return;
    }
    const int16_t row = session.cardModes[size_t(cursor)];
    if (key == settings::kKeyIns) {
        if (row >= 0) insertSelectedMode(row, false);
        session.changed = true;
    } else if (key == settings::kKeyDel) {
        for (int i = 0; i < kSelectedSlots && row >= 0; ++i)
            if (detection.selectedModes[size_t(i)] == row) {
                removeSelectedSlot(i);
                break;
            }
        session.changed = true;
    } else if (row >= 0) {
        testMode(row);
    }
}

void selectedModesKey(uint16_t key) {
    int16_t& cursor = session.selectedCursor;
    const int16_t row = detection.selectedModes[size_t(cursor)];
    if (key == ' ') {
        if (row >= 0) testMode(row);
    } else if (key == 'K' || key == 'k') {
        if (vs().lockedHeight >= 0)
            vs().lockedHeight = -1;
        else if (row >= 0)
            vs().lockedHeight = display::modeCatalogue[size_t(row)].height;
        session.changed = true;
    } else if (key == settings::kKeyUp || key == settings::kKeyDown) {
        const int step = key == settings::kKeyUp ? -1 : 1;
        const bool empty = selectedListEmpty();
        do cursor = int16_t((cursor + step + kSelectedSlots) % kSelectedSlots);
        while (!empty && detection.selectedModes[size_t(cursor)] < 0);
    } else if (key == settings::kKeyDel) {
        removeSelectedSlot(cursor);
        session.changed = true;
        if (detection.selectedModes[size_t(cursor)] < 0) cursor = 0;
    }
}

}  // namespace

int16_t parseNumber(const char* text) {
    // strtol with base 0 reads the sign, "0x" and a leading 0 as the typed forms allow; the
    // 16-bit word keeps the low bits of whatever was typed.
    long v = std::strtol(text, nullptr, 0);
    return int16_t(uint16_t(static_cast<unsigned long>(v)));
}

int16_t estimateLineWidth(int16_t width, int16_t depth) {
    // 16-bit arithmetic, as the field that receives it.
    switch (depth) {
        case display::depth15:
        case display::depth16: return int16_t(uint16_t(width * 2));
        case display::depth24: return int16_t(uint16_t(width * 3));
        default: return width;
    }
}

void removeSelectedSlot(int slot) {
    if (slot < 0 || slot >= kSelectedSlots) return;
    auto& s = detection.selectedModes;
    // The sentinel after the last slot fills the place that comes free.
    for (int i = slot; i < kSelectedSlots; ++i) s[size_t(i)] = s[size_t(i + 1)];
}

bool handleKey(uint16_t key) {
    if (key == settings::kKeyEsc) {
        if (session.focusPanel == kPanelCards) return false;
        ++session.focusPanel;
        return true;
    }
    if (key == settings::kKeyEnter) {
        if (session.focusPanel > 0) --session.focusPanel;
        return true;
    }
    if (anyPanelKey(key)) return true;
    switch (session.focusPanel) {
        case kPanelCards: cardListKey(key); break;
        case kPanelModes: cardModesKey(key); break;
        default: selectedModesKey(key); break;
    }
    return true;
}

}  // namespace setup
