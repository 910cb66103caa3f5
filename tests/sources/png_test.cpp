// The PNG reader (today's files): which road each kind of file takes, its pixels composited over
// black and reduced to 8 bits, interlaced files through the pool, and every PNG of the shared
// corpus: valid files equal their reference, invalid ones end with a message.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/pc.h"
#include "tests/common/corpus_manifest.h"
#include "tests/common/exiting_input.h"
#include "tests/common/files.h"
#include "tests/sources/decode_harness.h"

using namespace sources_test;

namespace {

// Today's files on for one test: the decoder tests run without a virtual PC, so the switch is
// read from the host's environment.
struct ModernOn {
    // The last argument 1 overwrites any value already set; the destructor removes the variable
    // rather than restoring an earlier value, so the next test starts with it unset.
    ModernOn() { setenv("GLIMT_MODERN", "on", 1); }
    ~ModernOn() { unsetenv("GLIMT_MODERN"); }
};

// Two messages must match whole; the other three are prefixes, tested with rfind from position 0,
// which only matches at the first character, so "Corrupt PNG data: IHDR: CRC error" passes.
bool isPngMessage(const std::string& m) {
    return m == "Premature EOF in PNG file" || m == "Not a PNG file" || m.rfind("Corrupt PNG data: ", 0) == 0 ||
           m.rfind("Picture too large: ", 0) == 0 || m.rfind("Insufficient memory", 0) == 0;
}

// Invalid files that read to the end without a message, and why.
bool isAcceptedInvalid(const std::string& path) {
    // Keys are paths relative to the corpus directory, compared exactly with the manifest entry's
    // path.
    static const std::set<std::string> onlyAncillary = {
        // Its damage lies in ancillary chunks (empty text and profile chunks), which the reader
        // skips unread: the picture itself is whole.
        "libpng/testpngs/crashers/empty_ancillary_chunks.png",
    };
    return onlyAncillary.count(path) != 0;
}

// The colour key of a truecolour file's tRNS chunk as 8-bit red, green, blue; false without one.
bool truecolourKey(const std::vector<uint8_t>& f, uint8_t key[3]) {
    // PNG stores chunk lengths and samples most significant byte first; this reads four bytes at
    // offset i that way.
    auto be32 = [&](size_t i) {
        return uint32_t(f[i]) << 24 | uint32_t(f[i + 1]) << 16 | uint32_t(f[i + 2]) << 8 | f[i + 3];
    };
    // The signature takes 8 bytes and the IHDR chunk the next 25 (length, type, 13 data bytes,
    // checksum), which puts the bit depth at byte 24 and the colour type at byte 25; shorter files
    // and other colour types have no truecolour key.
    if (f.size() < 33 || f[25] != 2) return false;  // colour type 2: truecolour
    int depth = f[24];
    // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte checksum; the walk
    // starts after the signature and stops when no whole length and type remain.
    for (size_t i = 8; i + 8 <= f.size();) {
        uint32_t length = be32(i);
        // A truecolour tRNS chunk holds three 16-bit samples, 6 bytes; i + 14 covers the 8 header
        // bytes plus that data before any of it is read.
        if (std::equal(f.begin() + long(i) + 4, f.begin() + long(i) + 8, "tRNS") && length == 6 && i + 14 <= f.size()) {
            for (int c = 0; c < 3; ++c) {
                uint32_t v = uint32_t(f[i + 8 + 2 * c]) << 8 | f[i + 9 + 2 * c];
                // A 16-bit sample is scaled to 8 bits with rounding: 0x8000 gives (32768 * 255 +
                // 32767) / 65535 = 128. An 8-bit file's sample fits in the low byte.
                key[c] = uint8_t(depth == 16 ? (v * 255 + 32767) / 65535 : v & 0xFF);
            }
            return true;
        }
        // Skips this chunk's length, type, data and checksum to reach the next chunk.
        i += 12 + size_t(length);
    }
    return false;
}

class PngCorpus : public ::testing::TestWithParam<corpus::Entry> {};

TEST_P(PngCorpus, ValidEqualsItsReferenceInvalidFails) {
    ModernOn on;
    const corpus::Entry& e = GetParam();
    SCOPED_TRACE(e.path + " [" + e.variant + "]");
    std::vector<uint8_t> file = testfiles::readBytes(corpus::kDirectory + "/" + e.path);
    DecodeResult r = decodeBytes(file);
    // With today's files on, every corpus PNG must reach the PNG reader, whether or not it
    // decodes.
    EXPECT_EQ(r.kind, sources::SourceKind::png);
    // Any failure, of a valid or an invalid file, must carry one of the PNG reader's own messages.
    if (!r.ok) {
        EXPECT_TRUE(isPngMessage(r.message)) << "message: " << r.message;
    }
    if (e.expected == "invalid") {
        EXPECT_TRUE(!r.ok || isAcceptedInvalid(e.path)) << "decoded without complaint";
        return;
    }
    // Entries expected to be neither "valid" nor "invalid" are checked only for their road and
    // message.
    if (e.expected != "valid") return;
    ASSERT_TRUE(r.ok) << r.message;
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> ref;
    ASSERT_TRUE(testfiles::readReference(corpus::kDirectory + "/" + e.ref, w, h, ref))
        << "no usable reference " << e.ref;
    ASSERT_EQ(r.width, w);
    ASSERT_EQ(r.height, h);
    std::vector<uint8_t> got = r.rgb();
    // The reference decoder does not apply a truecolour file's colour key: pixels of that colour
    // are transparent, so over black they are black here and the key colour in the reference.
    uint8_t key[3];
    bool keyed = truecolourKey(file, key);
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // Index of the red byte of the pixel that holds byte i: i = 7 gives 6.
        size_t px = i - i % 3;
        // A mismatch is forgiven only when the reference pixel is exactly the key colour and the
        // decoder gave pure black for the whole pixel.
        bool keyPixel = keyed && ref[px] == key[0] && ref[px + 1] == key[1] && ref[px + 2] == key[2] && got[px] == 0 &&
                        got[px + 1] == 0 && got[px + 2] == 0;
        // Every mismatch is counted; the post-increment lets only the first one set first.
        if (got[i] != ref[i] && !keyPixel && bad++ == 0) first = i;
    }
    // gtest builds the streamed text only when the expectation fails, so got[first] is read only
    // when first is a real mismatch.
    EXPECT_EQ(bad, 0u) << "first difference at pixel " << first / 3 << " channel " << first % 3 << ": "
                       << int(got[first]) << " for " << int(ref[first]);
}

// Only manifest entries of format "png" become instances; corpus::testName names each one.
INSTANTIATE_TEST_SUITE_P(Files, PngCorpus, ::testing::ValuesIn(corpus::loadManifest([](const corpus::Entry& e) {
                             return e.format == "png";
                         })),
                         corpus::testName);
// Without a corpus the manifest is empty and the suite has no instances; this keeps gtest from
// reporting that as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PngCorpus);

// ---- Files written here -----------------------------------------------------------------------

struct PngPicture {
    // The defaults give an 8-bit truecolour file of 13 by 11 pixels, written without interlacing.
    int colourType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    // Neither side is a multiple of 8, so rows at depths below 8 end part-way through a byte: at 1
    // bit, 13 samples fill 2 bytes with 3 bits to spare.
    uint32_t width = 13, height = 11;
    int compression = -1;  // zlib's level; 0 stores the rows as they are
};

// Sample c of pixel (x, y) at the file's depth: distinct per channel, so a swap shows.
uint32_t sampleOf(const PngPicture& p, int c, uint32_t x, uint32_t y) {
    // Largest sample at this depth: 1 at 1 bit, 65535 at 16.
    uint32_t max = (1u << p.depth) - 1;
    // Reducing modulo max + 1 keeps each value inside the depth; at depth 1, pixel (1, 0) channel
    // 0 gives 37 % 2 = 1. For a palette file, channel 0 is the index, so it stays below the 1 <<
    // depth entries written.
    return (x * 37 + y * 11 + uint32_t(c) * 101 + (x * y) % 7) % (max + 1);
}

// libpng calls this for each block of output; the io pointer is the vector given to
// png_set_write_fn.
void appendData(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

std::vector<uint8_t> writePng(const PngPicture& p) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendData, nullptr);
    // -1 leaves libpng's default level in place.
    if (p.compression >= 0) png_set_compression_level(png, p.compression);
    png_set_IHDR(png, info, p.width, p.height, p.depth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Samples per pixel: 1 for grey or a palette index, 2 for grey with alpha, 3 for truecolour, 4
    // for truecolour with alpha.
    int channels = p.colourType == PNG_COLOR_TYPE_GRAY || p.colourType == PNG_COLOR_TYPE_PALETTE ? 1
                   : p.colourType == PNG_COLOR_TYPE_GRAY_ALPHA                                   ? 2
                   : p.colourType == PNG_COLOR_TYPE_RGB                                          ? 3
                                                                                                 : 4;
    // All 256 entries are computed, but only the first 1 << depth go into PLTE and tRNS. Alpha
    // falls from 255 at index 0 to 128 at index 255, so no entry is fully transparent.
    if (p.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color entries[256];
        png_byte alpha[256];
        for (int i = 0; i < 256; ++i) {
            entries[i] = {png_byte(i), png_byte(255 - i), png_byte((i * 7) & 0xFF)};
            alpha[i] = png_byte(255 - i / 2);
        }
        png_set_PLTE(png, info, entries, 1 << p.depth);
        png_set_tRNS(png, info, alpha, 1 << p.depth, nullptr);
    }
    png_write_info(png, info);
    // Returns 7 for Adam7 and 1 otherwise; libpng picks each pass's pixels out of full rows, so
    // the whole set of rows is written once per pass.
    int passes = png_set_interlace_handling(png);
    // Row length in bytes, bits rounded up: width 13, one channel, 1 bit gives (13 + 7) / 8 = 2.
    size_t bytes = (size_t(p.width) * channels * p.depth + 7) / 8;
    std::vector<std::vector<uint8_t>> rows(p.height, std::vector<uint8_t>(bytes));
    for (uint32_t y = 0; y < p.height; ++y) {
        // Packed samples, most significant first, as PNG keeps them.
        uint32_t bit = 0;
        for (uint32_t x = 0; x < p.width; ++x)
            for (int c = 0; c < channels; ++c, bit += uint32_t(p.depth)) {
                uint32_t v = sampleOf(p, c, x, y);
                // A 16-bit sample takes two bytes on a byte boundary, high byte first.
                if (p.depth == 16) {
                    rows[y][bit / 8] = uint8_t(v >> 8);
                    rows[y][bit / 8 + 1] = uint8_t(v);
                } else {
                    // Rows start zeroed, so OR places the sample counted from the byte's top bit:
                    // at depth 2 and bit 2 the shift is 8 - 2 - 2 = 4, filling bits 5 and 4.
                    rows[y][bit / 8] |= uint8_t(v << (8 - p.depth - bit % 8));
                }
            }
    }
    for (int pass = 0; pass < passes; ++pass)
        for (auto& r : rows) png_write_row(png, r.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// What the reader must deliver for pixel (x, y): over black, 8 bits, red/green/blue.
void expectedPixel(const PngPicture& p, uint32_t x, uint32_t y, uint8_t rgb[3]) {
    // eight gives v / max times a / max, scaled to 255 and rounded. Opaque samples pass a = max,
    // so depth 2 and v = 1 give (765 + 4) / 9 = 85. 64-bit arithmetic keeps 65535 * 65535 * 255
    // from overflowing.
    uint32_t max = (1u << p.depth) - 1;
    auto eight = [&](uint64_t v, uint64_t a) { return uint8_t((v * a * 255 + max * max / 2) / (uint64_t(max) * max)); };
    switch (p.colourType) {
        case PNG_COLOR_TYPE_PALETTE: {
            // Channel 0 is the index; its entry and alpha are recomputed with writePng's formulas,
            // at 8 bits whatever the index depth.
            uint32_t i = sampleOf(p, 0, x, y);
            uint32_t a = 255 - i / 2;
            uint8_t e[3] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 0xFF)};
            // The entry over black is each colour times alpha / 255, rounded; index 0 is opaque
            // and keeps its entry unchanged.
            for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((e[c] * a + 127) / 255);
            return;
        }
        case PNG_COLOR_TYPE_GRAY: rgb[0] = rgb[1] = rgb[2] = eight(sampleOf(p, 0, x, y), max); return;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            // Channel 1 is the alpha, at the same depth as the grey.
            rgb[0] = rgb[1] = rgb[2] = eight(sampleOf(p, 0, x, y), sampleOf(p, 1, x, y));
            return;
        case PNG_COLOR_TYPE_RGB:
            for (int c = 0; c < 3; ++c) rgb[c] = eight(sampleOf(p, c, x, y), max);
            return;
        // Truecolour with alpha; the alpha is channel 3.
        default:
            for (int c = 0; c < 3; ++c) rgb[c] = eight(sampleOf(p, c, x, y), sampleOf(p, 3, x, y));
            return;
    }
}

// Each case writes a file with writePng, decodes it and compares every pixel with expectedPixel.
// Palette files must arrive with a colormap and one component, grey files with one component even
// when they carry alpha, and truecolour files with three.
TEST(PngRoads, EachKindTakesItsRoadWithItsPixels) {
    ModernOn on;
    struct Case {
        const char* name;
        PngPicture picture;
        bool colormap;
        int components;
    } cases[] = {
        {"palette 1-bit", {PNG_COLOR_TYPE_PALETTE, 1}, true, 1},
        {"palette 4-bit interlaced", {PNG_COLOR_TYPE_PALETTE, 4, true}, true, 1},
        {"palette 8-bit", {PNG_COLOR_TYPE_PALETTE, 8}, true, 1},
        {"grey 2-bit", {PNG_COLOR_TYPE_GRAY, 2}, false, 1},
        {"grey 16-bit interlaced", {PNG_COLOR_TYPE_GRAY, 16, true}, false, 1},
        {"grey and alpha 8-bit", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, false, 1},
        {"rgb 8-bit", {PNG_COLOR_TYPE_RGB, 8}, false, 3},
        {"rgb 16-bit interlaced", {PNG_COLOR_TYPE_RGB, 16, true}, false, 3},
        {"rgba 8-bit interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 8, true}, false, 3},
        {"rgba 16-bit", {PNG_COLOR_TYPE_RGB_ALPHA, 16}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult r = decodeBytes(writePng(c.picture));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.kind, sources::SourceKind::png);
        EXPECT_EQ(r.hasColormap, c.colormap);
        EXPECT_EQ(r.components, c.components);
        EXPECT_EQ(r.rowOrder, sources::RowOrder::topDown);
        std::vector<uint8_t> got = r.rgb();
        int bad = 0;
        for (uint32_t y = 0; y < c.picture.height; ++y)
            for (uint32_t x = 0; x < c.picture.width; ++x) {
                uint8_t want[3];
                expectedPixel(c.picture, x, y, want);
                // Every differing channel counts, but only the first three of each case are
                // reported.
                for (int k = 0; k < 3; ++k)
                    if (got[(size_t(y) * c.picture.width + x) * 3 + k] != want[k] && bad++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": "
                                      << int(got[(size_t(y) * c.picture.width + x) * 3 + k]) << " for " << int(want[k]);
            }
    }
}

TEST(PngRoads, WithoutTodaysFilesAPngIsTheJpegDecodersAndFailsAsNotAJpeg) {
    // Cleared so the outcome does not depend on the host's environment; only the road is checked,
    // not the message.
    unsetenv("GLIMT_MODERN");
    DecodeResult r = decodeBytes(writePng({}));
    EXPECT_EQ(r.kind, sources::SourceKind::jpeg);
}

TEST(PngRoads, RowsStreamAndACutFileEndsWithItsMessage) {
    ModernOn on;
    PngPicture picture;
    picture.width = 200;
    picture.height = 300;
    picture.compression = 0;  // the data of 8 KB chunks, so the cut leaves whole chunks before it
    std::vector<uint8_t> file = writePng(picture);
    // Halving a stored 200 by 300 truecolour file cuts its image data, about 180000 bytes, in the
    // middle, so the rows before the cut are complete.
    file.resize(file.size() / 2);
    DecodeResult r = decodeBytes(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Premature EOF in PNG file");
    EXPECT_GT(r.placedRows.size(), 0u) << "rows read before the cut were handed on";

    // The same picture interlaced, cut three quarters through.
    picture.interlaced = true;
    file = writePng(picture);
    file.resize(file.size() * 3 / 4);
    r = decodeBytes(file);
    EXPECT_EQ(r.message, "Premature EOF in PNG file");
    EXPECT_EQ(r.placedRows.size(), 0u) << "an interlaced file is read whole first";
}

TEST(PngRoads, TheProgramsExitReachedInAReadEndsTheProgramNotThePicture) {
    ModernOn on;
    PngPicture picture;
    picture.width = 200;
    picture.height = 300;
    picture.compression = 0;
    for (bool interlaced : {false, true}) {
        picture.interlaced = interlaced;
        std::vector<uint8_t> file = writePng(picture);
        // Byte 20 lies inside the IHDR chunk, and the other offset is halfway through the image
        // data; both roads are tried at both offsets.
        for (size_t at : {size_t(20), file.size() / 2}) {
            SCOPED_TRACE(testing::Message() << "interlaced " << interlaced << ", exit at byte " << at);
            // The test passes only when decodeInput throws pc::ProgramExit with code 2; any
            // returned result, even a failed one, is an error.
            testinput::ExitingInput input(file, at);
            try {
                DecodeResult r = decodeInput(input);
                ADD_FAILURE() << "the picture ended instead: " << r.message;
            } catch (const pc::ProgramExit& e) {
                EXPECT_EQ(e.code, 2);
            }
        }
    }
}

TEST(PngRoads, DamageAndLimits) {
    ModernOn on;
    std::vector<uint8_t> good = writePng({});
    std::vector<uint8_t> badCrc = good;
    badCrc[29] ^= 0xFF;  // the IHDR chunk's checksum
    std::vector<uint8_t> notPng = good;
    // Byte 1 is the signature's 'P', so only the signature changes.
    notPng[1] = 'Q';
    PngPicture big;
    // 40000 is past the side limit of 32767 named in the expected message; a single grey row keeps
    // the file small.
    big.width = 40000;
    big.height = 1;
    big.colourType = PNG_COLOR_TYPE_GRAY;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::string message;
    } cases[] = {
        {"damaged header checksum", badCrc, "Corrupt PNG data: IHDR: CRC error"},
        {"signature", notPng, "Not a PNG file"},
        {"a side past the limit", writePng(big), "Picture too large: 40000x1 pixels, a side may be at most 32767"},
        {"signature alone", std::vector<uint8_t>(good.begin(), good.begin() + 8), "Premature EOF in PNG file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult r = decodeBytes(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
    }
}

// A 300 by 200 truecolour picture takes 180000 bytes of rows, so it must go to a file in the
// temporary directory and still decode; the bottom-right pixel's red and blue are compared.
TEST(PngRoads, InterlacedPictureGoesThroughTheBackingStoreBeyondTheMemoryLimit) {
    ModernOn on;
    TempDir dir;
    PngPicture picture;
    picture.interlaced = true;
    picture.width = 300;
    picture.height = 200;
    DecodeOptions o;
    o.limits.memoryBytes = 100000;  // less than the 180000 bytes of the picture
    o.limits.tempDirectory = dir.path;
    DecodeResult r = decodeBytes(writePng(picture), o);
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<uint8_t> got = r.rgb();
    uint8_t want[3];
    expectedPixel(picture, 299, 199, want);
    EXPECT_EQ(got[(199 * 300 + 299) * 3], want[0]);
    EXPECT_EQ(got[(199 * 300 + 299) * 3 + 2], want[2]);
    // With a backing bound of 1000 bytes, which cannot hold the rows, the same file fails with the
    // pool's case 3 message.
    o.limits.backingBytes = 1000;
    r = decodeBytes(writePng(picture), o);
    EXPECT_EQ(r.message, "Insufficient memory (case 3)");
}

// Without a corpus the parameterised suite silently has no instances; this test makes the skip
// visible.
TEST(PngCorpusPresent, ManifestIsThere) {
    if (corpus::loadManifest([](const corpus::Entry& e) { return e.format == "png"; }).empty())
        GTEST_SKIP() << "corpus not found at " << corpus::kDirectory << ": PNG corpus tests not run";
    SUCCEED();
}

}  // namespace
