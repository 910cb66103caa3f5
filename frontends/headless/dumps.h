// The headless front-end's files: PNG screenshots, text and attribute dumps of a text screen, and
// the lines a text screen leaves on standard output when the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontend.h"

namespace headless {

// Writes an 8-bit RGB PNG (rgb holds width * height * 3 bytes). The file appears complete or not
// at all: it is written beside the target and renamed. Returns false with a message in `error`.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);

// The text screen's rows as UTF-8 (code page 437 mapped to Unicode), trailing blanks removed.
// The NUL character shows as a blank, as the ROM font draws it.
std::vector<std::string> textLines(const pc::Screen& s);

// NAME.txt (one line per screen row) and NAME.attr (per row, two hex digits per cell, no
// separators) at `basePath` + ".txt" / ".attr".
bool writeTextDump(const std::string& basePath, const pc::Screen& s, std::string& error);

// Writes `contents` to `path` through a temporary file and a rename.
bool writeFileAtomically(const std::string& path, const std::string& contents, std::string& error);

}  // namespace headless
