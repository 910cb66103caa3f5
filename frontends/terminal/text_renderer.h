// A text screen as terminal text: each cell's character as its Unicode character, its attribute
// as colours from the DAC, the cursor where the console put it. It remembers what the terminal
// shows and sends only the cells that changed. A screen larger than the terminal is clipped, and
// while `notice` is set it takes the terminal's last line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/colours.h"
#include "platform/frontend.h"

namespace frontend {

class TextRenderer {
public:
    // The next render draws everything (after a resize, a graphics screen, a lost terminal).
    void invalidate() { valid_ = false; }
    // The bytes that bring the terminal from what it showed to `s`; empty when nothing changed.
    std::string render(const pc::Screen& s, int termCols, int termRows, ColourMode mode, const std::string& notice);

private:
    bool valid_ = false;
    int termCols_ = 0, termRows_ = 0, columns_ = 0, rows_ = 0;
    ColourMode mode_ = ColourMode::basic16;
    std::vector<uint16_t> shown_;
    Rgb colours_[16];
    std::string notice_;
    int cursorX_ = -1, cursorY_ = -1;
    bool cursorShown_ = false;
};

// The colours of the 16 attribute values: attribute palette register, then DAC (6-bit values
// widened as the scan-out widens them).
void attributeColours(const pc::Screen& s, Rgb (&out)[16]);

}  // namespace frontend
