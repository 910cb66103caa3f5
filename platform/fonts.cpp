// ROM fonts from the console-setup-linux PSF files, and the code page 437 table.
//
// Each font file is gzip-compressed PSF (version 1 or 2) with a Unicode table. A glyph for code
// page 437 code c is looked up by cp437ToUnicode(c) in the files of one height, in order; what
// none has is drawn (block elements, the two pointers) or made from the glyph of another height
// (row pairs of the 16-line glyph merged for the 8-line font, its middle 14 rows for the 14-line
// font, the 8-line glyph's rows doubled for the 16-line font).
#include "platform/fonts.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace pc {

namespace {

// clang-format off
constexpr uint16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00  ☺☻♥♦♣♠•
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08 ◘○◙♂♀♪♫☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10 ►◄↕‼¶§▬↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18 ↑↓→←∟↔▲▼
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20  !"#$%&'
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28 ()*+,-./
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30 01234567
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38 89:;<=>?
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40 @ABCDEFG
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48 HIJKLMNO
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50 PQRSTUVW
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58 XYZ[\]^_
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60 `abcdefg
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68 hijklmno
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70 pqrstuvw
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78 xyz{|}~⌂
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80 Çüéâäàåç
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88 êëèïîìÄÅ
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90 ÉæÆôöòûù
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98 ÿÖÜ¢£¥₧ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0 áíóúñÑªº
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8 ¿⌐¬½¼¡«»
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0 ░▒▓│┤╡╢╖
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8 ╕╣║╗╝╜╛┐
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0 └┴┬├─┼╞╟
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8 ╚╔╩╦╠═╬╧
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0 ╨╤╥╙╘╒╓╫
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8 ╪┘┌█▄▌▐▀
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0 αßΓπΣσµτ
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8 ΦΘΩδ∞φε∩
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0 ≡±≥≤⌠⌡÷≈
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8 °∙·√ⁿ²■ 
};
// clang-format on

constexpr const char* kPackage = "console-setup-linux";
constexpr const char* kDefaultDirectory = "/usr/share/consolefonts";
// PSF files are a few kilobytes; anything larger than this is not a console font.
constexpr size_t kMaxFontFileBytes = 1u << 20;

struct PsfFont {
    int height = 0;
    std::vector<uint8_t> glyphs;           // count * height bytes (8 pixels wide)
    std::map<uint32_t, uint32_t> unicode;  // code point -> first glyph index
};

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw FontError("cannot read the ROM font " + path + ": " + why + " (the fonts come from the Debian package " +
                    kPackage + ")");
}

std::vector<uint8_t> readGzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) fail(path, "file missing");
    std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(f, gzclose);
    std::vector<uint8_t> data;
    uint8_t buf[16384];
    for (;;) {
        int n = gzread(f, buf, sizeof buf);
        if (n < 0) fail(path, "damaged compressed data");
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
        if (data.size() > kMaxFontFileBytes) fail(path, "too large for a console font");
    }
    return data;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t p) {
    return uint32_t(d[p]) | uint32_t(d[p + 1]) << 8 | uint32_t(d[p + 2]) << 16 | uint32_t(d[p + 3]) << 24;
}

// One UTF-8 sequence at d[p..end); returns false on a malformed one.
bool utf8Next(const std::vector<uint8_t>& d, size_t& p, size_t end, uint32_t& cp) {
    uint8_t b = d[p];
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || p + 1 + size_t(extra) > end) return false;
    cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int i = 1; i <= extra; ++i) {
        if ((d[p + i] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d[p + i] & 0x3F);
    }
    p += 1 + extra;
    return true;
}

PsfFont parsePsf(const std::string& path, const std::vector<uint8_t>& d) {
    PsfFont font;
    uint32_t count = 0;
    size_t glyphStart = 0, tableStart = 0;
    bool hasTable = false, psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        // PSF1: magic, mode (bit 0: 512 glyphs, bits 1-2: Unicode table), bytes per glyph = height.
        count = (d[2] & 1) ? 512 : 256;
        hasTable = (d[2] & 6) != 0;
        font.height = d[3];
        glyphStart = 4;
    } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
        // PSF2: magic, version, header size, flags (bit 0: Unicode table), count, bytes per glyph,
        // height, width.
        psf2 = true;
        uint32_t headerSize = le32(d, 8), flags = le32(d, 12), bytesPerGlyph = le32(d, 20);
        count = le32(d, 16);
        font.height = int(le32(d, 24));
        if (le32(d, 28) != 8 || bytesPerGlyph != uint32_t(font.height)) fail(path, "not an 8-pixel-wide font");
        if (count == 0 || count > 65536 || headerSize < 32 || headerSize > d.size()) fail(path, "damaged header");
        hasTable = flags & 1;
        glyphStart = headerSize;
    } else {
        fail(path, "not a PSF font");
    }
    if (font.height < 1 || font.height > 32) fail(path, "unusual glyph height");
    size_t glyphBytes = size_t(count) * size_t(font.height);
    if (glyphStart + glyphBytes > d.size()) fail(path, "file cut short");
    font.glyphs.assign(d.begin() + long(glyphStart), d.begin() + long(glyphStart + glyphBytes));
    tableStart = glyphStart + glyphBytes;
    if (!hasTable) fail(path, "no Unicode table");

    size_t p = tableStart;
    for (uint32_t g = 0; g < count && p < d.size(); ++g) {
        if (!psf2) {
            // 16-bit code points; FFFEh starts combining sequences (skipped), FFFFh ends the glyph.
            bool inSequence = false;
            for (;;) {
                if (p + 2 > d.size()) fail(path, "Unicode table cut short");
                uint16_t u = uint16_t(d[p] | d[p + 1] << 8);
                p += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE)
                    inSequence = true;
                else if (!inSequence)
                    font.unicode.emplace(u, g);
            }
        } else {
            // UTF-8; FEh starts sequences, FFh ends the glyph.
            size_t end = p;
            while (end < d.size() && d[end] != 0xFF) ++end;
            if (end == d.size()) fail(path, "Unicode table cut short");
            size_t q = p;
            while (q < end && d[q] != 0xFE) {
                uint32_t cp;
                if (!utf8Next(d, q, end, cp)) fail(path, "damaged Unicode table");
                font.unicode.emplace(cp, g);
            }
            p = end + 1;
        }
    }
    return font;
}

bool blankByNature(int code) { return code == 0x00 || code == 0x20 || code == 0xFF; }

// Shapes no 8-pixel font of the package has, drawn for a cell of `height` rows.
bool drawGlyph(int code, int height, uint8_t* rows) {
    auto fill = [&](int from, int to, uint8_t v) {
        for (int r = from; r < to; ++r) rows[r] = v;
    };
    switch (code) {
        case 0xB0:  // light shade
            for (int r = 0; r < height; ++r) rows[r] = (r & 1) ? 0x88 : 0x22;
            return true;
        case 0xB1:  // medium shade
            for (int r = 0; r < height; ++r) rows[r] = (r & 1) ? 0xAA : 0x55;
            return true;
        case 0xB2:  // dark shade
            for (int r = 0; r < height; ++r) rows[r] = (r & 1) ? 0x77 : 0xDD;
            return true;
        case 0xDB: fill(0, height, 0xFF); return true;
        case 0xDC:
            fill(0, height / 2, 0x00);
            fill(height / 2, height, 0xFF);
            return true;
        case 0xDD: fill(0, height, 0xF0); return true;
        case 0xDE: fill(0, height, 0x0F); return true;
        case 0xDF:
            fill(0, height / 2, 0xFF);
            fill(height / 2, height, 0x00);
            return true;
        case 0x10:
        case 0x11: {
            // Solid pointers: a triangle as tall as a capital letter, pointing right or left.
            fill(0, height, 0x00);
            int half = height >= 16 ? 6 : 3, centre = height >= 16 ? 7 : 3;
            for (int d = -half; d <= half; ++d) {
                int width = 1 + (half - (d < 0 ? -d : d)) * 6 / half;
                uint8_t bits = uint8_t(0xFF << (8 - width));
                if (code == 0x11) {
                    uint8_t mirrored = 0;
                    for (int b = 0; b < 8; ++b)
                        if (bits & (1 << b)) mirrored |= uint8_t(0x80 >> b);
                    bits = mirrored;
                }
                rows[centre + d] = bits;
            }
            return true;
        }
        default: return false;
    }
}

// Fills the codes the files of height H have, then the drawn shapes; returns which codes are set.
template <int H>
std::array<bool, 256> buildTable(const std::vector<PsfFont>& fonts, uint8_t (&out)[256][H]) {
    std::array<bool, 256> have{};
    for (int c = 0; c < 256; ++c) {
        std::memset(out[c], 0, H);
        if (blankByNature(c)) {
            have[c] = true;
            continue;
        }
        uint32_t u = cp437ToUnicode(uint8_t(c));
        for (const PsfFont& f : fonts) {
            auto it = f.unicode.find(u);
            if (f.height != H || it == f.unicode.end()) continue;
            const uint8_t* glyph = &f.glyphs[size_t(it->second) * H];
            // A file that maps a visible character to an empty glyph (one 14-line file does so
            // for the pilcrow) has not really got it.
            if (std::all_of(glyph, glyph + H, [](uint8_t b) { return b == 0; })) continue;
            std::memcpy(out[c], glyph, H);
            have[c] = true;
            break;
        }
        if (!have[c]) have[c] = drawGlyph(c, H, out[c]);
    }
    return have;
}

std::vector<PsfFont> loadSet(const std::string& dir, const char* primary, std::initializer_list<const char*> more) {
    std::vector<PsfFont> fonts;
    std::string path = dir + "/" + primary + ".psf.gz";
    fonts.push_back(parsePsf(path, readGzip(path)));
    for (const char* name : more) {
        std::string p = dir + "/" + name + ".psf.gz";
        // The siblings only fill gaps; a missing or odd one just leaves its gaps to the drawn shapes.
        try {
            fonts.push_back(parsePsf(p, readGzip(p)));
        } catch (const FontError&) {
        }
    }
    return fonts;
}

}  // namespace

uint32_t cp437ToUnicode(uint8_t code) { return kCp437[code]; }

RomFonts loadRomFonts(const std::string& directory) {
    RomFonts fonts;
    auto tall = loadSet(directory, "Uni2-VGA16", {"FullCyrSlav-VGA16", "FullGreek-VGA16", "CyrKoi-VGA16"});
    if (tall[0].height != 16) fail(directory + "/Uni2-VGA16.psf.gz", "not a 16-line font");
    auto small = loadSet(directory, "Uni2-VGA8", {"FullGreek-VGA8", "FullCyrSlav-VGA8"});
    if (small[0].height != 8) fail(directory + "/Uni2-VGA8.psf.gz", "not an 8-line font");
    auto haveTall = buildTable<16>(tall, fonts.font8x16);
    auto haveSmall = buildTable<8>(small, fonts.font8x8);
    // What one height lacks is made from the other: row pairs merged, or rows doubled.
    for (int c = 0; c < 256; ++c) {
        if (!haveSmall[c] && haveTall[c])
            for (int r = 0; r < 8; ++r)
                fonts.font8x8[c][r] = uint8_t(fonts.font8x16[c][2 * r] | fonts.font8x16[c][2 * r + 1]);
        else if (!haveTall[c] && haveSmall[c])
            for (int r = 0; r < 16; ++r) fonts.font8x16[c][r] = fonts.font8x8[c][r / 2];
    }
    // The 14-line font only serves 350-line screens; without its file it is cut from the 16-line one.
    std::vector<PsfFont> middle;
    try {
        middle = loadSet(directory, "Uni2-VGA14", {"FullGreek-VGA14", "FullCyrSlav-VGA14"});
    } catch (const FontError&) {
    }
    auto haveMiddle = buildTable<14>(middle, fonts.font8x14);
    for (int c = 0; c < 256; ++c)
        if (!haveMiddle[c]) std::memcpy(fonts.font8x14[c], fonts.font8x16[c] + 1, 14);
    return fonts;
}

const RomFonts& romFonts() {
    static const RomFonts fonts = loadRomFonts(kDefaultDirectory);
    return fonts;
}

}  // namespace pc
