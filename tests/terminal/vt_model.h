// A small terminal model for tests: it applies the escape sequences the terminal front-end sends
// (cursor moves, clears, colours, cursor visibility) to a grid, so tests can check what a person
// would see rather than the bytes.
#pragma once

#include <string>
#include <vector>

#include "frontends/window/text_codec.h"

namespace frontend {

struct VtModel {
    VtModel(int c, int r) : cols(c), rows(r), chars(size_t(c * r), U' '), sgr(size_t(c * r)) {}
    int cols, rows, x = 0, y = 0;
    bool cursorVisible = true;
    std::vector<char32_t> chars;
    std::vector<std::string> sgr;  // the colour sequence in effect when the cell was written
    std::string currentSgr;
    int writes = 0;  // characters written, to see how much a redraw sent

    void apply(const std::string& bytes) {
        std::vector<uint32_t> cps = decodeUtf8(bytes);
        for (size_t i = 0; i < cps.size(); ++i) {
            uint32_t c = cps[i];
            if (c != 0x1B) {
                if (c >= 0x20 && x < cols && y < rows) {
                    chars[size_t(y * cols + x)] = char32_t(c);
                    sgr[size_t(y * cols + x)] = currentSgr;
                    ++writes;
                }
                if (c >= 0x20 && x < cols) ++x;  // no autowrap: the front-end turns it off
                continue;
            }
            if (i + 1 >= cps.size() || cps[i + 1] != '[') continue;
            std::string params;
            size_t j = i + 2;
            while (j < cps.size() && cps[j] >= 0x20 && cps[j] < 0x40) params += char(cps[j++]);
            if (j >= cps.size()) break;
            char fin = char(cps[j]);
            i = j;
            if (fin == 'H') {
                int r = 1, col = 1;
                std::sscanf(params.c_str(), "%d;%d", &r, &col);
                y = r - 1;
                x = col - 1;
            } else if (fin == 'J' && params == "2") {
                std::fill(chars.begin(), chars.end(), U' ');
            } else if (fin == 'K') {
                for (int k = x; k < cols; ++k) chars[size_t(y * cols + k)] = U' ';
            } else if (fin == 'm') {
                currentSgr = params;
            } else if (params == "?25" && (fin == 'h' || fin == 'l')) {
                cursorVisible = fin == 'h';
            }
        }
    }
    std::string row(int r) const {
        std::string out;
        for (int k = 0; k < cols; ++k) appendUtf8(out, chars[size_t(r * cols + k)]);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
};

}  // namespace frontend
