// The ROM fonts: complete code page 437 coverage from the console-setup-linux files, and clear
// failures when those files are missing or damaged.
#include "platform/fonts.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace pc;
namespace fs = std::filesystem;

namespace {

// The installed console font directory, from which real files are linked into the temporary
// directory.
const char* kFontDir = "/usr/share/consolefonts";

template <size_t H>
bool blank(const uint8_t (&glyph)[H]) {
    for (uint8_t b : glyph)
        if (b) return false;
    return true;
}

// Codes 00h, 20h and FFh are the only ones expected to have no lit pixel; every other code must
// draw something.
bool blankByNature(int c) { return c == 0x00 || c == 0x20 || c == 0xFF; }

template <typename Fonts>
void expectEveryCodeDrawn(const Fonts& f, const std::string& where) {
    // Every one of the 256 codes is checked at all three heights.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(blank(f.font8x16[c]), blankByNature(c)) << where << " 8x16 code " << std::hex << c;
        EXPECT_EQ(blank(f.font8x14[c]), blankByNature(c)) << where << " 8x14 code " << std::hex << c;
        EXPECT_EQ(blank(f.font8x8[c]), blankByNature(c)) << where << " 8x8 code " << std::hex << c;
    }
}

TEST(Cp437, TableMapsToDistinctCodePoints) {
    struct Case {
        uint8_t code;
        uint32_t unicode;
    } cases[] = {{0x01, 0x263A}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x41, 'A'},    {0x7F, 0x2302}, {0x80, 0x00C7},
                 {0x9E, 0x20A7}, {0xA9, 0x2310}, {0xB0, 0x2591}, {0xC5, 0x253C}, {0xDB, 0x2588}, {0xDF, 0x2580},
                 {0xE1, 0x00DF}, {0xEC, 0x221E}, {0xF0, 0x2261}, {0xFE, 0x25A0}, {0xFF, 0x00A0}, {0x00, ' '}};
    for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(c.code), c.unicode) << std::hex << int(c.code);
    std::set<uint32_t> seen;
    // Codes 1 to 255 must map to distinct code points; code 0 is left out because it maps to a
    // space, as 20h does.
    for (int c = 1; c < 256; ++c) EXPECT_TRUE(seen.insert(cp437ToUnicode(uint8_t(c))).second) << std::hex << c;
}

TEST(RomFonts, EveryCodeHasAGlyph) { expectEveryCodeDrawn(romFonts(), "installed fonts"); }

TEST(RomFonts, BlockElementsFillTheirPartOfTheCell) {
    const RomFonts& f = romFonts();
    auto check = [](const uint8_t* rows, int height, const char* which) {
        // Each font is read as a flat array with one byte per row, so glyph c starts at c *
        // height. DBh is the full block, DFh the upper half, DCh the lower half, DDh the left half
        // (F0h) and DEh the right half (0Fh).
        const uint8_t* full = rows + 0xDB * height;
        const uint8_t* upper = rows + 0xDF * height;
        const uint8_t* lower = rows + 0xDC * height;
        EXPECT_EQ(upper[0], 0xFF) << which;
        EXPECT_EQ(upper[height - 1], 0x00) << which;
        EXPECT_EQ(lower[0], 0x00) << which;
        EXPECT_EQ(lower[height - 1], 0xFF) << which;
        for (int r = 0; r < height; ++r) {
            EXPECT_EQ(full[r], 0xFF) << which << " row " << r;
            // No row is lit in both the upper and the lower half.
            EXPECT_EQ(upper[r] & lower[r], 0) << which << " row " << r;
            EXPECT_EQ(rows[0xDD * height + r], 0xF0) << which << " row " << r;
            EXPECT_EQ(rows[0xDE * height + r], 0x0F) << which << " row " << r;
        }
    };
    check(&f.font8x16[0][0], 16, "8x16");
    check(&f.font8x14[0][0], 14, "8x14");
    check(&f.font8x8[0][0], 8, "8x8");
}

class FontDirectory : public ::testing::Test {
protected:
    // Each test gets a fresh directory from mkdtemp, and TearDown removes it with its contents.
    void SetUp() override {
        char tmpl[] = "/tmp/glimt-fonts-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeGz(const std::string& name, const std::vector<uint8_t>& bytes) {
        gzFile f = gzopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // An empty byte list still leaves a gzip file, one that holds no data.
        if (!bytes.empty()) gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
    }
    void linkReal(const std::string& name) { fs::create_symlink(fs::path(kFontDir) / name, dir / name); }

    // Returns the FontError message, or an empty string when loading succeeds, so a load that
    // should have failed fails every find on the message.
    std::string failure() {
        try {
            loadRomFonts(dir.string());
        } catch (const FontError& e) {
            return e.what();
        }
        return "";
    }

    fs::path dir;
};

TEST_F(FontDirectory, MissingPackageNamesIt) {
    // An empty directory must give a message naming both the package and the file.
    std::string message = failure();
    EXPECT_NE(message.find("console-setup-linux"), std::string::npos) << message;
    EXPECT_NE(message.find("Uni2-VGA16.psf.gz"), std::string::npos) << message;
}

TEST_F(FontDirectory, DamagedFilesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a PSF font"},
        {"other magic", {'P', 'K', 3, 4, 0, 0}, "not a PSF font"},
        // PSF1: magic, mode 02h (Unicode table), 16-line glyphs; the glyphs are missing.
        {"glyphs cut short", {0x36, 0x04, 0x02, 0x10, 0xAA, 0xBB}, "cut short"},
        // PSF1 with 256 glyphs of 1 line and no Unicode table.
        {"no table",
         [] {
             // A 4-byte header followed by 256 glyphs of one row each, every row 18h.
             std::vector<uint8_t> v = {0x36, 0x04, 0x00, 0x01};
             v.resize(4 + 256, 0x18);
             return v;
         }(),
         "no Unicode table"},
        // PSF1 with its Unicode table stopping after the first glyph's code.
        {"table cut short",
         [] {
             std::vector<uint8_t> v = {0x36, 0x04, 0x02, 0x01};
             v.resize(4 + 256, 0x18);
             v.insert(v.end(), {0x41, 0x00});
             return v;
         }(),
         "cut short"},
        // PSF2: magic, version 0, header 32, flags 1, 256 glyphs of 16 bytes, 16 lines, 9 wide.
        {"too wide",
         {0x72, 0xB5, 0x4A, 0x86, 0,  0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
          0,    1,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 9, 0, 0, 0},
         "8-pixel-wide"},
    };
    for (const Case& c : cases) {
        // Each case replaces the 8x16 file, and every reason must appear together with the package
        // name.
        fs::remove(dir / "Uni2-VGA16.psf.gz");
        writeGz("Uni2-VGA16.psf.gz", c.bytes);
        std::string message = failure();
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find("console-setup-linux"), std::string::npos) << c.what;
    }
    // Not gzip at all.
    fs::remove(dir / "Uni2-VGA16.psf.gz");
    {
        FILE* f = std::fopen((dir / "Uni2-VGA16.psf.gz").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The gzip magic followed by bytes that do not decompress; the message only has to name
        // the package.
        const unsigned char junk[] = {0x1F, 0x8B, 0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34};
        std::fwrite(junk, 1, sizeof junk, f);
        std::fclose(f);
    }
    EXPECT_NE(failure().find("console-setup-linux"), std::string::npos);
}

TEST_F(FontDirectory, PrimaryFilesAloneStillCoverEveryCode) {
    // Without the sibling fonts the gaps are drawn or made from the taller glyphs.
    linkReal("Uni2-VGA16.psf.gz");
    linkReal("Uni2-VGA8.psf.gz");
    RomFonts f = loadRomFonts(dir.string());
    expectEveryCodeDrawn(f, "primary files only");
    // The installed set takes the same glyphs where the primary file has them.
    EXPECT_EQ(0, std::memcmp(f.font8x16['A'], romFonts().font8x16['A'], 16));
    EXPECT_EQ(0, std::memcmp(f.font8x8[0xB3], romFonts().font8x8[0xB3], 8));
}

}  // namespace
