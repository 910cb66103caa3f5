/*
 * Turns a text screen into the escape-sequence bytes that bring a terminal up to date with it.
 * TextRenderer remembers in shown_ the cell words it last sent, plus both sizes, the colour mode
 * and the 16 colours; a change in any of these clears the terminal and marks every cell unsent.
 * Each render writes only differing cells, then the notice line, then the cursor.
 */
#include "frontends/terminal/text_renderer.h"

#include <algorithm>
#include <cstdio>

#include "frontends/window/text_codec.h"

namespace frontend {

namespace {

// Coordinates are 0-based here and 1-based in the sequence: (0,0) becomes ESC [1;1H.
void moveTo(std::string& out, int x, int y) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", y + 1, x + 1);
    out += buf;
}

}  // namespace

void attributeColours(const pc::Screen& s, Rgb (&out)[16]) {
    // Widens a 6-bit DAC value by copying its top bits below: 63 gives 252|3 = 255, 32 gives 128|2
    // = 130.
    auto widen = [](uint8_t v) { return uint8_t((v & 0x3F) << 2 | (v & 0x3F) >> 4); };
    for (int i = 0; i < 16; ++i) {
        const uint8_t* d = s.dac[s.attributePalette[i]];
        out[i] = {widen(d[0]), widen(d[1]), widen(d[2])};
    }
}

std::string TextRenderer::render(const pc::Screen& s, int termCols, int termRows, ColourMode mode,
                                 const std::string& notice) {
    // Any zero size, or too few cells for the screen's size, gives nothing and leaves the
    // remembered state as it was.
    if (termCols <= 0 || termRows <= 0 || s.columns <= 0 || s.rows <= 0 ||
        s.cells.size() < size_t(s.columns) * size_t(s.rows))
        return "";
    Rgb colours[16];
    attributeColours(s, colours);
    std::string out;
    bool full = !valid_ || termCols != termCols_ || termRows != termRows_ || s.columns != columns_ || s.rows != rows_ ||
                mode != mode_ || !std::equal(colours, colours + 16, colours_);
    if (full) {
        // Default colours for the area around a screen smaller than the terminal.
        out += "\x1b[0m\x1b[2J";
        shown_.assign(size_t(s.columns) * size_t(s.rows), 0xFFFF);  // no cell can match
        termCols_ = termCols;
        termRows_ = termRows;
        columns_ = s.columns;
        rows_ = s.rows;
        mode_ = mode;
        std::copy(colours, colours + 16, colours_);
        notice_.clear();
        cursorShown_ = false;
        cursorX_ = cursorY_ = -1;
        valid_ = true;
    }
    const int visibleCols = std::min(s.columns, termCols);
    // With a notice, the screen's rows stop short of the terminal's last line, which the notice
    // takes.
    const int visibleRows = std::min(s.rows, notice.empty() ? termRows : termRows - 1);
    if (notice != notice_) {
        // The line under the notice shows the screen again when it goes.
        if (!notice_.empty() && termRows - 1 < s.rows)
            std::fill_n(shown_.begin() + size_t(termRows - 1) * size_t(s.columns), size_t(s.columns), 0xFFFF);
        if (!notice.empty()) {
            moveTo(out, 0, termRows - 1);
            out += "\x1b[0;7m";
            std::string line = notice.substr(0, size_t(termCols));
            out += line;
            out += "\x1b[0m\x1b[K";
        } else if (termRows > s.rows) {
            // With no notice and a terminal taller than the screen, the last line is outside the
            // screen and is only cleared.
            moveTo(out, 0, termRows - 1);
            out += "\x1b[0m\x1b[K";
        }
        notice_ = notice;
    }

    // Reset on every render, so the first cell written always sends its colours.
    int sgrAttr = -1;
    for (int y = 0; y < visibleRows; ++y) {
        const uint16_t* row = &s.cells[size_t(y) * size_t(s.columns)];
        uint16_t* seen = &shown_[size_t(y) * size_t(s.columns)];
        int x = 0;
        while (x < visibleCols) {
            if (row[x] == seen[x]) {
                ++x;
                continue;
            }
            moveTo(out, x, y);
            // One run of changed cells; short stretches of unchanged ones are sent along to save
            // cursor moves.
            while (x < visibleCols) {
                if (row[x] == seen[x]) {
                    // Up to 4 unchanged cells are counted; if a changed one follows sooner they
                    // are written through (changed, 2 same, changed: one move for 4 cells), while
                    // 4 same or the row's end close the run.
                    int same = 0;
                    while (x + same < visibleCols && row[x + same] == seen[x + same] && same < 4) ++same;
                    if (x + same >= visibleCols || same >= 4) break;
                }
                // Blink is not shown: bit 7 of the attribute is dropped, the background has 8 colours.
                int attr = (row[x] >> 8) & 0x7F;
                if (attr != sgrAttr) {
                    out += colourSequence(mode, colours_[attr & 0x0F], colours_[attr >> 4]);
                    sgrAttr = attr;
                }
                appendUtf8(out, unicodeFromCp437(uint8_t(row[x])));
                seen[x] = row[x];
                ++x;
            }
        }
    }

    // The cursor stays out of sight while cells are drawn.
    if (!out.empty()) out.insert(0, "\x1b[?25l");
    bool cursorVisible =
        s.cursorVisible && s.cursorX >= 0 && s.cursorX < visibleCols && s.cursorY >= 0 && s.cursorY < visibleRows;
    // Drawing moves and hides the terminal's cursor, so after any output the cursor is placed
    // again even if it did not move.
    if (!out.empty() || cursorVisible != cursorShown_ || s.cursorX != cursorX_ || s.cursorY != cursorY_) {
        if (cursorVisible) {
            moveTo(out, s.cursorX, s.cursorY);
            out += "\x1b[?25h";
        } else {
            out += "\x1b[?25l";
        }
        cursorShown_ = cursorVisible;
        cursorX_ = s.cursorX;
        cursorY_ = s.cursorY;
    }
    return out;
}

}  // namespace frontend
