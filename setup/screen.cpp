// The three-panel screen: the card list on the left, the highlighted card's modes and the user's
// selected modes on the right, one above the other. The panels tile the screen, so a redraw
// paints every cell of them and only a box shown over them needs a clear first.
//
// Frames are written straight into the text buffer (a console write into a window's last cell
// would scroll it); the panels' contents go through console windows, one line at a time.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/mode_catalogue.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "settings/settings.h"
#include "setup/setup.h"

namespace setup {

namespace {

constexpr int kScreenColumns = 80;
constexpr uint8_t kSolid = 219, kShade = 177;
constexpr const char* kTitle = "Video Setup (F1 - help)                                             Glimt";
// The hint goes into the blank middle of the title row.
constexpr int kHintColumn = 27;

int screenRows() { return 25 + session.extraRows; }

void putCell(int x, int y, uint8_t ch, uint8_t attribute) {
    const int columns = pc::peekw(0x40, 0x4A);  // the text buffer's line length
    if (x < 1 || y < 1 || x > columns || y > screenRows()) return;
    uint16_t offset = uint16_t(((y - 1) * columns + (x - 1)) * 2);
    pc::pokeb(0xB800, offset, ch);
    pc::pokeb(0xB800, uint16_t(offset + 1), attribute);
}

void drawFrame(int left, int top, int right, int bottom, bool focus, const std::string& title) {
    const uint8_t ch = focus ? kSolid : kShade;
    const uint8_t attr = focus ? 15 : 7;
    for (int x = left; x <= right; ++x) {
        putCell(x, top, ch, attr);
        putCell(x, bottom, ch, attr);
    }
    for (int y = top; y <= bottom; ++y) {
        putCell(left, y, ch, attr);
        putCell(right, y, ch, attr);
    }
    int width = right - left + 1;
    int start = left + std::max(0, (width - int(title.size())) / 2);
    for (size_t i = 0; i < title.size() && start + int(i) < right; ++i)
        putCell(start + int(i), top, uint8_t(title[i]), attr);
}

// Opens the inside of a frame as the console window and clears it; false when it has no room.
bool openInside(int left, int top, int right, int bottom) {
    if (right - left < 2 || bottom - top < 2) return false;
    pc::textWindow(left + 1, top + 1, right - 1, bottom - 1);
    pc::textattr(0x07);
    pc::clrscr();
    return true;
}

void setColours(int foreground, bool highlighted) {
    pc::textbackground(highlighted ? pc::lightGrey : pc::black);
    pc::textcolor(foreground);
}

// The first of `count` lines to show in `rows` rows so that line `cursor` is visible.
int firstShown(int count, int rows, int cursor) {
    if (count <= rows || rows <= 0) return 0;
    return std::clamp(cursor - rows / 2, 0, count - rows);
}

bool isSelected(int row) {
    for (int i = 0; i < kSelectedSlots; ++i)
        if (detection.selectedModes[size_t(i)] == row) return true;
    return false;
}

bool cardHasSelectedModes(int card) {
    for (int i = 0; i < kSelectedSlots; ++i) {
        int16_t row = detection.selectedModes[size_t(i)];
        if (row >= 0 && row < display::kCatalogueRows && display::modeCatalogue[size_t(row)].card == card) return true;
    }
    return false;
}

void drawTitleRow() {
    pc::textWindow(1, 1, kScreenColumns, screenRows());
    pc::textattr(0x0E);
    pc::gotoxy(1, 1);
    pc::cputs(kTitle);
    static const char* const kHints[3] = {"   test (space), DELete, locK, ESC    ",
                                          "test (space), INSert, DELete, RTN, ESC",
                                          "        choose (RTN), exit (ESC)      "};
    pc::textcolor(pc::lightRed);
    pc::gotoxy(kHintColumn, 1);
    pc::cputs(kHints[std::clamp<int>(session.focusPanel, 0, 2)]);
}

void drawCardList() {
    const bool focus = session.focusPanel == kPanelCards;
    drawFrame(1, 2, 24, 25, focus, "Video cards");
    if (!openInside(1, 2, 24, 25)) return;
    for (int card = 0; card < display::cardCount; ++card) {
        pc::gotoxy(1, card + 1);
        int colour = cardHasSelectedModes(card) ? (focus ? pc::lightRed : pc::red) : pc::white;
        setColours(colour, card == session.currentCard);
        pc::cprintf(" %s", display::cardName(card));
    }
}

void drawCardModes(int top, int bottom, bool showContents) {
    char title[40];
    std::snprintf(title, sizeof title, "Video Modes for %14s", display::cardName(session.currentCard));
    drawFrame(25, top, kScreenColumns, bottom, session.focusPanel == kPanelModes, title);
    if (!openInside(25, top, kScreenColumns, bottom) || !showContents) return;
    pc::gotoxy(1, 1);
    setColours(pc::lightGrey, false);
    pc::cputs("  X  , Y   ,  mode , #       X   ,  Y  ,  mode , #  ");

    const int count = countCardModes();
    const int lines = (count + 1) / 2, rows = bottom - top - 2;
    const int first = firstShown(lines, rows, session.modeCursor / 2);
    for (int line = first; line < lines && line - first < rows; ++line) {
        pc::gotoxy(1, line - first + 2);
        for (int k = line * 2; k < std::min(count, line * 2 + 2); ++k) {
            int16_t row = session.cardModes[size_t(k)];
            const display::VideoMode& m = display::modeCatalogue[size_t(row)];
            setColours(isSelected(row) ? pc::lightRed : pc::white, k == session.modeCursor);
            pc::cprintf(" %4i %4i %6i  %s", m.width, m.height, m.modeAX, display::setupDepthLabel(m.depth));
            setColours(pc::lightGrey, false);
            if (k % 2 == 0) pc::cputs("     ");
        }
    }
}

void drawSelectedModes(int top, int bottom, bool showContents) {
    // The preview menu shows its hi-colour line when the list holds such a mode.
    settings::state.hasHiColourModes = 0;
    std::vector<int> used;
    for (int i = 0; i < kSelectedSlots; ++i) {
        int16_t row = detection.selectedModes[size_t(i)];
        if (row < 0 || row >= display::kCatalogueRows) continue;
        used.push_back(i);
        if (display::modeCatalogue[size_t(row)].depth > display::depth8) settings::state.hasHiColourModes = 1;
    }

    drawFrame(25, top, kScreenColumns, bottom, session.focusPanel == kPanelSelected, " User Selected Video Modes");
    if (!openInside(25, top, kScreenColumns, bottom) || !showContents) return;
    pc::gotoxy(1, 1);
    setColours(pc::lightGrey, false);
    pc::cputs(" Video Card,       X,    Y,    AX,    BX,  res.");

    const int rows = bottom - top - 2;
    int cursorAt = 0;
    for (size_t k = 0; k < used.size(); ++k)
        if (used[k] == session.selectedCursor) cursorAt = int(k);
    const int first = firstShown(int(used.size()), rows, cursorAt);
    for (int k = first; k < int(used.size()) && k - first < rows; ++k) {
        const display::VideoMode& m = display::modeCatalogue[size_t(detection.selectedModes[size_t(used[size_t(k)])])];
        pc::gotoxy(1, k - first + 2);
        setColours(m.height == settings::state.vs.lockedHeight ? pc::yellow : pc::white,
                   used[size_t(k)] == session.selectedCursor);
        pc::cprintf(" %14s   %4i  %4i %5i %5i  %8s", display::cardName(m.card), m.width, m.height, m.modeAX, m.modeBX,
                    display::viewerDepthLabel(m.depth));
    }
}

}  // namespace

void buildCardModes() {
    session.cardModes.fill(-1);
    int n = 0;
    for (int row = 0; row < display::kCatalogueRows && n < kSelectedSlots; ++row) {
        const display::VideoMode& m = display::modeCatalogue[size_t(row)];
        if (m.card < 0) break;  // the closing row
        if (m.card == session.currentCard && m.width > 0) session.cardModes[size_t(n++)] = int16_t(row);
    }
}

int16_t countCardModes() {
    int16_t n = 0;
    while (n < kSelectedSlots && session.cardModes[size_t(n)] >= 0) ++n;
    return n;
}

void drawScreen() {
    buildCardModes();
    pc::setCursorShape(pc::CursorShape::hidden);
    if (session.boxShown) {
        pc::textWindow(1, 1, kScreenColumns, screenRows());
        pc::textattr(0x0E);
        pc::clrscr();
        session.boxShown = false;
    }
    drawTitleRow();
    drawCardList();

    const int extra = session.extraRows;
    if (session.focusPanel == kPanelSelected) {
        drawCardModes(2, extra + 4, extra != 0);
        drawSelectedModes(extra + 5, extra + 25, true);
    } else {
        drawCardModes(2, 22, true);
        drawSelectedModes(23, extra + 25, extra != 0);
    }
    pc::textWindow(1, 1, kScreenColumns, screenRows());
    pc::textattr(0x07);
}

}  // namespace setup
