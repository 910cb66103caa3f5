// The video BIOS's ROM fonts (8x16, 8x14 and 8x8, code page 437 order) and the code page 437 to
// Unicode table that the text front-ends and dumps share.
//
// The glyphs come from Debian's console-setup-linux PSF files, read once per process through
// their Unicode tables. No single file covers all of code page 437, so missing glyphs are taken
// from sibling fonts of the package, drawn (block elements, pointers), or made from the glyph of
// another height.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// Unicode code point shown for a code page 437 byte. NUL shows as a blank, so it maps to a space;
// FFh is the no-break space.
uint32_t cp437ToUnicode(uint8_t code);

struct RomFonts {
    uint8_t font8x16[256][16] = {};  // one byte per row, bit 7 leftmost
    uint8_t font8x14[256][14] = {};
    uint8_t font8x8[256][8] = {};
};

// A font file missing or unreadable; the message names the file and the package to install.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fonts of /usr/share/consolefonts, loaded on first use and kept for the process.
// Throws FontError when they cannot be read (and again on the next call).
const RomFonts& romFonts();
// The same from another directory (tests).
RomFonts loadRomFonts(const std::string& directory);

}  // namespace pc
