/*
 * Checks the JPEG decode path through Harness. Each test builds a synthetic picture with
 * encodeJpeg, sometimes patches its bytes (frame header sampling or size, stray bytes, repeated
 * scans, a large skipped segment), runs it with a request for display depth, quality, two-pass,
 * dither and grayscale, and inspects the Result. The Result's event list, rowWrites counts,
 * colormaps, pixels, failure text and messages are compared with libjpegRgb's decode or with the
 * expected refusal. Injected key presses at a chosen poll and an input that raises ProgramExit
 * drive the abort paths. After runs, the shared sources::globals are read for the key and
 * direction state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tests/common/exiting_input.h"
#include "tests/jpeg/jpeg_fixture.h"

using namespace jpegtest;
using sources::DisplayDepth;

namespace {

// Largest and mean channel difference against libjpeg's own RGB decode.
struct Difference {
    int max = 0;
    double mean = 0;
};
// Compares every pixel of the decoded area against libjpeg's RGB output, which is indexed as
// row-major RGB triples of the same width; r.channel hides whether the decode is direct or
// palette-based.
Difference compareWithLibjpeg(const Result& r, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> ref = libjpegRgb(file);
    Difference d;
    double sum = 0;
    for (uint32_t y = 0; y < r.height; ++y)
        for (uint32_t x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Example: at x=2, y=1 in a 37-wide picture the reference triple starts at
                // (37+2)*3 = 117.
                int diff = std::abs(r.channel(x, y, c) - ref[(size_t(y) * r.width + x) * 3 + c]);
                d.max = std::max(d.max, diff);
                sum += diff;
            }
    // The mean is taken over all channel samples, 3*w*h; a 37x29 picture gives 3219 samples.
    d.mean = sum / (3.0 * r.width * r.height);
    return d;
}

// std::all_of is true for an empty rowWrites, so this only proves "no row written twice or
// skipped" when rowWrites has one entry per row.
bool everyRowOnce(const Result& r) {
    return std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 1; });
}

// startPicture first, every colormap before the first rows, endPicture last.
void expectOrder(const Result& r, bool quantized) {
    // The three events select, start and end are the minimum for any successful picture.
    ASSERT_GE(r.events.size(), 3u);
    EXPECT_EQ(r.events[0], "select");
    EXPECT_EQ(r.events[1], "start");
    EXPECT_EQ(r.events.back(), "end");
    // firstRows starts at events.size() as a "no rows seen" mark; lastMap keeps the index of the
    // latest colormap event and maps counts them.
    size_t firstRows = r.events.size(), lastMap = 0;
    int maps = 0;
    for (size_t i = 0; i < r.events.size(); ++i) {
        if (r.events[i].rfind("rows", 0) == 0) firstRows = std::min(firstRows, i);
        if (r.events[i].rfind("colormap", 0) == 0) lastMap = i, ++maps;
    }
    if (quantized) {
        EXPECT_EQ(maps, 1);
        EXPECT_LT(lastMap, firstRows);
        // Rows must also come before the final end event, not after it.
        EXPECT_LT(firstRows, r.events.size() - 1);
    } else {
        EXPECT_EQ(maps, 0);
        // Grey and direct rows go straight to writeRow; writeRows is not needed.
        EXPECT_EQ(firstRows, r.events.size());
    }
}

// One output request plus the error bounds it is held to; the bounds are only read for 24-bit and
// quantized requests, so the 16-, 15-bit and grayscale rows carry zeros.
struct Situation {
    const char* name;
    DisplayDepth depth;
    bool highQuality, twoPass, dither, grayscale;
    int maxDiff;  // against libjpeg's decode; quantized: mean error bound instead
    double meanDiff;
};

const Situation situations[] = {
    {"24bitHigh", DisplayDepth::depth24, true, false, true, false, 4, 1.0},
    {"24bitMedium", DisplayDepth::depth24, false, false, true, false, 24, 3.0},
    {"16bit", DisplayDepth::depth16, true, false, true, false, 0, 0},
    {"15bitMedium", DisplayDepth::depth15, false, false, true, false, 0, 0},
    {"256OnePassDither", DisplayDepth::depth8, true, false, true, false, 255, 24},
    {"256OnePassPlain", DisplayDepth::depth8, false, false, false, false, 255, 24},
    {"256TwoPass", DisplayDepth::depth8, true, true, true, false, 255, 8},
    {"256TwoPassMedium", DisplayDepth::depth8, false, true, false, false, 255, 8},
    {"16OnePass", DisplayDepth::depth4, true, false, true, false, 255, 100},
    {"16TwoPass", DisplayDepth::depth4, false, true, false, false, 255, 30},
    {"Grayscale", DisplayDepth::depth8, true, false, true, true, 0, 0},
};

struct SamplingCase {
    const char* name;
    Sampling sampling;
    int16_t code;
};
// samplingCode expected from the decoder: 0 for 4:4:4, 2 for 4:2:2, 3 for 4:2:0.
const SamplingCase samplings[] = {{"444", s444(), 0}, {"422", s422(), 2}, {"420", s420(), 3}};

// Combine runs each of the 3 samplings with each of the 11 situations, 33 tests in all.
class OutputTable : public ::testing::TestWithParam<std::tuple<SamplingCase, Situation>> {};

TEST_P(OutputTable, RowsArriveInOrderWithTheirColormaps) {
    auto [sc, sit] = GetParam();
    EncodeOptions o;
    o.sampling = sc.sampling;
    // Odd sizes: partial blocks and odd-width half-chroma rows.
    auto file = encodeJpeg(37, 29, o);
    Harness h;
    h.request.depth = sit.depth;
    h.request.highQuality = sit.highQuality;
    h.request.twoPass = sit.twoPass;
    h.request.dither = sit.dither;
    h.request.grayscale = sit.grayscale;
    Result r = h.run(file);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.samplingCode, sc.code);
    EXPECT_TRUE(everyRowOnce(r));
    // Only colour output at 8- or 4-bit depth goes through a colormap; grayscale at depth8 takes
    // the direct grey path.
    bool quantized = !sit.grayscale && (sit.depth == DisplayDepth::depth8 || sit.depth == DisplayDepth::depth4);
    expectOrder(r, quantized);
    if (quantized) {
        int colours = sit.depth == DisplayDepth::depth4 ? 16 : 256;
        EXPECT_LE(r.colormaps[0].size() / 3, size_t(colours));
        if (!sit.twoPass) {
            // In one pass the full fixed map is sent right after select and start; two-pass maps
            // are only bounded by the colour count.
            EXPECT_EQ(r.events[2], "colormap " + std::to_string(colours));
        }
    }
    if (sit.depth == DisplayDepth::depth24 || quantized) {
        Difference d = compareWithLibjpeg(r, file);
        EXPECT_LE(d.max, sit.maxDiff);
        EXPECT_LT(d.mean, sit.meanDiff);
    }
    if (quantized && sit.dither) {
        // Dithering keeps each channel's average over the picture.
        std::vector<uint8_t> ref = libjpegRgb(file);
        for (int c = 0; c < 3; ++c) {
            double ours = 0, theirs = 0;
            for (uint32_t y = 0; y < r.height; ++y)
                for (uint32_t x = 0; x < r.width; ++x)
                    ours += r.channel(x, y, c), theirs += ref[(size_t(y) * r.width + x) * 3 + c];
            // Averages of each channel must stay within 8 levels of libjpeg's, which plain
            // nearest-colour mapping need not keep.
            EXPECT_NEAR(ours / (r.width * r.height), theirs / (r.width * r.height), 8) << c;
        }
    }
    if (!quantized) {
        // Only direct and grey output is checked against the kept rows; quantized output writes
        // palette indices.
        EXPECT_TRUE(r.keptMatchesWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(AllSamplings, OutputTable,
                         ::testing::Combine(::testing::ValuesIn(samplings), ::testing::ValuesIn(situations)),
                         [](const auto& info) {
                             // Test names join the two table names, e.g. "420_256TwoPass".
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// The 15- and 16-bit forms are the 24-bit pixels cut down to their bits.
TEST(DirectModes, HighColourPixelsAreTheTrueColourOnesCutDown) {
    // Pixels in the 24-bit result are B, G, R; the 15-bit form packs 5-5-5 with red at bit 10 and
    // the 16-bit form 5-6-5 with red at bit 11, both stored low byte first.
    for (const SamplingCase& sc : samplings)
        for (bool hq : {true, false}) {
            EncodeOptions o;
            o.sampling = sc.sampling;
            auto file = encodeJpeg(21, 18, o);
            Harness h24, h15, h16;
            h24.request.highQuality = h15.request.highQuality = h16.request.highQuality = hq;
            h15.request.depth = DisplayDepth::depth15;
            h16.request.depth = DisplayDepth::depth16;
            Result a = h24.run(file), b = h15.run(file), c = h16.run(file);
            ASSERT_TRUE(a.ok && b.ok && c.ok);
            for (size_t i = 0; i < size_t(21 * 18); ++i) {
                int B = a.pixels[i * 3], G = a.pixels[i * 3 + 1], R = a.pixels[i * 3 + 2];
                // Example: R=200, G=100, B=50 gives 25<<10 | 12<<5 | 6 = 25990 for 15-bit and
                // 25<<11 | 25<<5 | 6 = 52006 for 16-bit.
                EXPECT_EQ(b.pixels[i * 2] | b.pixels[i * 2 + 1] << 8, (R >> 3) << 10 | (G >> 3) << 5 | B >> 3);
                EXPECT_EQ(c.pixels[i * 2] | c.pixels[i * 2 + 1] << 8, (R >> 3) << 11 | (G >> 2) << 5 | B >> 3);
            }
        }
}

// In two-pass quantizing the quality setting changes only h2v2 pictures: h2v1 chroma is always
// filtered, other ratios always replicated.
TEST(TwoPass, QualityMattersOnlyForH2v2) {
    // h all 1 and v {2,1,1}: the luma has twice the vertical sampling, which is not the h2v2 case.
    const Sampling s412 = {{1, 1, 1}, {2, 1, 1}};
    for (Sampling sampling : {s422(), s412, s444()}) {
        EncodeOptions o;
        o.sampling = sampling;
        auto file = encodeJpeg(40, 32, o);
        Result r[2];
        for (bool hq : {false, true}) {
            Harness h;
            h.request.depth = DisplayDepth::depth8;
            h.request.twoPass = true;
            h.request.dither = false;
            h.request.highQuality = hq;
            // r is indexed by the bool, so r[0] is the medium-quality run and r[1] the
            // high-quality one.
            r[hq] = h.run(file);
            ASSERT_TRUE(r[hq].ok) << r[hq].failure;
        }
        // Both the palette chosen and every pixel index must be identical for the two quality
        // settings.
        EXPECT_TRUE(r[0].colormaps == r[1].colormaps) << sampling.h[0] << "x" << sampling.v[0];
        EXPECT_TRUE(r[0].pixels == r[1].pixels) << sampling.h[0] << "x" << sampling.v[0];
    }
}

// Without keepRows the kept-row counter never passes 1; with the default request it reaches 40,
// the picture height, and the pixels are the same either way.
TEST(KeptRows, WithoutKeepRowsEveryRowUsesRowZero) {
    auto file = encodeJpeg(16, 40);
    Harness h;
    h.request.keepRows = false;
    Result r = h.run(file);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(everyRowOnce(r));
    EXPECT_EQ(r.keptRowCounterMax, 1);
    Harness k;
    Result kept = k.run(file);
    EXPECT_EQ(kept.keptRowCounterMax, 40);
    EXPECT_EQ(kept.pixels, r.pixels);
}

// A one-component picture reports samplingCode 2, writes one byte per pixel and gets no colormap
// even when an 8-bit two-pass request is made.
TEST(Header, GreyPictureTakesTheGreyPathAsH2v1) {
    EncodeOptions o;
    o.components = 1;
    auto file = encodeJpeg(19, 11, o);
    for (DisplayDepth depth : {DisplayDepth::depth24, DisplayDepth::depth8}) {
        Harness h;
        h.request.depth = depth;
        h.request.twoPass = true;
        Result r = h.run(file);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.samplingCode, 2);
        EXPECT_EQ(r.bytesPerPixel, 1);
        expectOrder(r, false);
        EXPECT_TRUE(everyRowOnce(r));
        EXPECT_TRUE(r.keptMatchesWritten);
        for (uint32_t y = 0; y < 11; ++y)
            for (uint32_t x = 0; x < 19; ++x) EXPECT_NEAR(r.pixels[y * 19 + x], sampleAt(0, x, y, 19, 11), 2);
    }
}

TEST(Header, ColourSpacesByIdentifiers) {
    struct Case {
        const char* name;
        bool jfif;
        int ids[3];
        bool grayscale;
        sources::ColorSpace space;
        const char* failure;
        const char* message;
    };
    const Case cases[] = {
        {"jfif", true, {7, 8, 9}, false, sources::ColorSpace::ycc, nullptr, nullptr},
        {"123", false, {1, 2, 3}, false, sources::ColorSpace::ycc, nullptr, nullptr},
        {"RGB",
         false,
         {'R', 'G', 'B'},
         false,
         sources::ColorSpace::ycc,
         nullptr,
         "Unrecognized component IDs 82 71 66, assuming YCbCr"},
        {"YIQ colour",
         false,
         {1, 4, 5},
         false,
         sources::ColorSpace::yiq,
         "Unsupported color conversion request",
         nullptr},
        {"YIQ grey", false, {1, 4, 5}, true, sources::ColorSpace::yiq, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EncodeOptions o;
        o.jfif = c.jfif;
        std::copy(c.ids, c.ids + 3, o.ids);
        Harness h;
        // Trace level 1 makes the header's informational messages appear in r.messages; the
        // default level shows none, as checked at the end.
        h.traceLevel = 1;
        h.request.grayscale = c.grayscale;
        Result r = h.run(encodeJpeg(16, 16, o));
        EXPECT_EQ(r.sourceColorSpace, c.space) << c.name;
        if (c.failure) {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.failure, c.failure) << c.name;
            // A refused colour conversion ends before startPicture, so no start event is recorded.
            EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "start"), 0) << c.name;
        } else {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.failure;
            EXPECT_TRUE(everyRowOnce(r)) << c.name;
        }
        bool shown = std::find(r.messages.begin(), r.messages.end(),
                               c.message ? c.message : "Unrecognized component IDs") != r.messages.end();
        EXPECT_EQ(shown, c.message != nullptr) << c.name;
    }
    // Nothing is shown at the viewer's level.
    EncodeOptions o;
    o.jfif = false;
    // 'R', 'G', 'B' are the identifiers reported as 82 71 66 in the traced message.
    o.ids[0] = 'R', o.ids[1] = 'G', o.ids[2] = 'B';
    Harness quiet;
    EXPECT_TRUE(quiet.run(encodeJpeg(8, 8, o)).messages.empty());
}

TEST(Header, RefusedFilesEndInTheirMessages) {
    EncodeOptions cmyk, progressive, arithmetic;
    cmyk.components = 4;
    progressive.progressive = true;
    arithmetic.arithmetic = true;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* failure;
        // This mirrors the event check below: cmyk and arithmetic are refused after selectOutput,
        // the others before it.
        bool selected;  // selectOutput ran before the refusal
    };
    std::vector<uint8_t> headerOnly = encodeJpeg(8, 8);
    // Keep everything before the first scan header, then end the file.
    for (size_t i = 0; i + 1 < headerOnly.size(); ++i)
        if (headerOnly[i] == 0xFF && headerOnly[i + 1] == 0xDA) {
            // Cutting at the first FF DA and appending the end marker FF D9 leaves a file with
            // tables and frame header but no scan.
            headerOnly.resize(i);
            headerOnly.push_back(0xFF);
            headerOnly.push_back(0xD9);
            break;
        }
    const Case cases[] = {
        {"cmyk", encodeJpeg(8, 8, cmyk), "Unsupported color conversion request", true},
        {"progressive", encodeJpeg(8, 8, progressive), "Unsupported SOF marker type 0xc2", false},
        {"arithmetic", encodeJpeg(8, 8, arithmetic), "Arithmetic coding not supported", true},
        {"not jpeg", {0x12, 0x34, 0x56, 0x78}, "Not a JPEG file", false},
        {"no scan", headerOnly, "Empty JPEG file", false},
    };
    for (const Case& c : cases) {
        Harness h;
        Result r = h.run(c.file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.failure, c.failure) << c.name;
        // A refused file never reaches the start event, and reaches select only in the cases
        // marked selected.
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "select"), c.selected ? 1 : 0) << c.name;
        EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "start"), 0) << c.name;
    }
}

// Chroma at 2/3 of the luma's horizontal sampling: the colour conversion and arithmetic checks
// come first, and the grey path, which decodes the luma alone, shows the picture.
TEST(Header, FractionalSamplingFailsOnlyWhenTheChromaIsDecoded) {
    // The frame header's sampling bytes are rewritten: component 0 h3v1, the others h2v1 (the scan
    // data no longer fits them, which the grey path survives with a warning).
    auto fractional = [](std::vector<uint8_t> file) {
        for (size_t i = 0; i + 1 < file.size(); ++i)
            if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC9)) {
                // In the frame header, byte i+9 is the component count and each component takes 3
                // bytes (id, sampling, table), so i+11+3k is component k's sampling byte: 0x31 for
                // h3v1, 0x21 for h2v1.
                for (int k = 0; k < file[i + 9]; ++k) file[i + 11 + 3 * size_t(k)] = k == 0 ? 0x31 : 0x21;
                return file;
            }
        ADD_FAILURE() << "no frame header";
        return file;
    };
    EncodeOptions cmyk, arithmetic;
    cmyk.components = 4;
    arithmetic.arithmetic = true;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool grayscale;
        // Only the grey request is expected to finish; colour needs the chroma upsampled, and cmyk
        // and arithmetic are refused first.
        const char* failure;  // nullptr: shown
    };
    const Case cases[] = {
        {"colour", fractional(encodeJpeg(48, 16)), false, "Fractional upsampling not implemented yet"},
        {"grey", fractional(encodeJpeg(48, 16)), true, nullptr},
        {"cmyk", fractional(encodeJpeg(48, 16, cmyk)), false, "Unsupported color conversion request"},
        {"arithmetic", fractional(encodeJpeg(48, 16, arithmetic)), false, "Arithmetic coding not supported"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.request.grayscale = c.grayscale;
        Result r = h.run(c.file);
        if (c.failure) {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.failure, c.failure) << c.name;
        } else {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.failure;
            EXPECT_TRUE(everyRowOnce(r)) << c.name;
        }
    }
}

// The sampling code looks at the full-size set: components 0, 1 and 2 at full size give h1v1 even
// beside a smaller fourth component (a CMYK file, shown in the menu before it is refused).
TEST(Header, SamplingCodeOfAFourComponentFile) {
    EncodeOptions cmyk;
    cmyk.components = 4;
    struct Case {
        uint8_t sampling[4];
        int16_t code;
    };
    // The first case matches the rule above: three equal full-size factors give 0 even though the
    // fourth is smaller.
    const Case cases[] = {{{0x21, 0x21, 0x21, 0x11}, 0}, {{0x11, 0x11, 0x11, 0x11}, 2}, {{0x22, 0x11, 0x11, 0x22}, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = encodeJpeg(16, 16, cmyk);
        for (size_t i = 0; i + 1 < file.size(); ++i)
            if (file[i] == 0xFF && file[i + 1] == 0xC0) {
                // Same offsets as the fractional case: byte i+11+3k is the sampling byte of
                // component k.
                for (size_t k = 0; k < 4; ++k) file[i + 11 + 3 * k] = c.sampling[k];
                break;
            }
        Harness h;
        Result r = h.run(file);
        EXPECT_EQ(r.failure, "Unsupported color conversion request");
        EXPECT_EQ(r.samplingCode, c.code) << int(c.sampling[0]) << " " << int(c.sampling[3]);
    }
}

TEST(BrokenFiles, CutShortFinishesWithOneWarning) {
    auto file = encodeJpeg(64, 64);
    // Keeping two thirds of the bytes cuts the scan data partway, so the decoder must pad the rest
    // of the picture.
    file.resize(file.size() * 2 / 3);
    Harness h;
    h.traceLevel = 0;
    Result r = h.run(file);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(everyRowOnce(r));
    EXPECT_EQ(r.warningCount, 1);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Premature EOF in JPEG file");
    // The top of the picture is intact.
    std::vector<uint8_t> whole = libjpegRgb(encodeJpeg(64, 64));
    // Pixel (10,2) lies near the top, whose data survives; its red value sits at (2*64+10)*3 = 414
    // in the whole decode.
    EXPECT_NEAR(r.channel(10, 2, 0), whole[(2 * 64 + 10) * 3], 4);
}

TEST(BrokenFiles, ExtraneousBytesWarnAndGoOn) {
    auto file = encodeJpeg(16, 16);
    // Two stray bytes before the first scan header.
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            // Two bytes before the scan marker: the warning reports that count and marker 0xda.
            file.insert(file.begin() + long(i), {0x11, 0x22});
            break;
        }
    Harness h;
    Result r = h.run(file);
    ASSERT_TRUE(r.ok) << r.failure;
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], "Corrupt JPEG data: 2 extraneous bytes before marker 0xda");
}

TEST(BrokenFiles, HugeDeclaredPictureIsRefusedAfterTheHeader) {
    auto file = encodeJpeg(16, 16);
    // SOF0: FF C0, length (2), precision (1), height (2), width (2).
    for (size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = 0x75, file[i + 6] = 0x30;  // 30000 rows
            file[i + 7] = 0x75, file[i + 8] = 0x30;  // 30000 columns
            break;
        }
    Harness h;
    Result r = h.run(file);
    // A refusal from the header's size means no select event either, so the event list stays
    // empty.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure.rfind("Picture too large", 0), 0u) << r.failure;
    EXPECT_TRUE(r.events.empty());
}

TEST(BrokenFiles, TooManyScansAreRefused) {
    // A multi-scan file whose scans repeat thousands of times: refused at the limit, not read on.
    EncodeOptions o;
    o.separateScans = true;
    auto file = encodeJpeg(16, 16, o);
    size_t firstScan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            firstScan = i;
            break;
        }
    ASSERT_GT(firstScan, 0u);
    // The copied run spans from the first scan header up to, but not including, the final end
    // marker; 1000 copies hold far more than 100 scans.
    std::vector<uint8_t> scans(file.begin() + long(firstScan), file.end() - 2);
    file.resize(firstScan);
    for (int i = 0; i < 1000; ++i) file.insert(file.end(), scans.begin(), scans.end());
    file.push_back(0xFF);
    file.push_back(0xD9);
    Harness h;
    Result r = h.run(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "Too many scans in JPEG file: more than 100");
}

// Esc in the first pass (a multi-scan file, or two-pass quantizing) ends with an empty message,
// in the output pass with "E". Enter and P skip with an empty message and a direction.
TEST(AbortKeys, FirstPassAndOutputPass) {
    EncodeOptions multi;
    multi.separateScans = true;
    struct Case {
        const char* name;
        EncodeOptions options;
        bool twoPass;
        DisplayDepth depth;
        int atPoll;
        uint16_t key;
        const char* failure;
        int16_t direction;
    };
    // A null failure means the key is ignored and the picture finishes; direction is the value
    // viewDirection must hold afterwards.
    const Case cases[] = {
        {"multi-scan first pass", multi, false, DisplayDepth::depth24, 1, 0x011B, "", 0},
        {"two-pass first pass", {}, true, DisplayDepth::depth8, 1, 0x011B, "", 0},
        {"one pass", {}, false, DisplayDepth::depth24, 1, 0x011B, "E", 0},
        {"next", {}, false, DisplayDepth::depth24, 2, 0x1C0D, "", 1},
        {"previous", {}, true, DisplayDepth::depth8, 1, 0x1970, "", -1},
        {"other key", {}, false, DisplayDepth::depth24, 1, 0x1E61, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto file = encodeJpeg(64, 64, c.options);
        Harness h;
        h.request.depth = c.depth;
        h.request.twoPass = c.twoPass;
        h.keys.atPoll = c.atPoll;
        h.keys.key = c.key;
        Result r = h.run(file);
        // viewDirection lives in the shared globals, so each case checks the value its own run
        // left there.
        EXPECT_EQ(sources::globals.viewDirection, c.direction) << c.name;
        if (!c.failure) {
            EXPECT_TRUE(r.ok) << c.name;
            EXPECT_TRUE(everyRowOnce(r)) << c.name;
            continue;
        }
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.failure, c.failure) << c.name;
        // Every aborted case also records that a key was pressed.
        EXPECT_EQ(sources::globals.keyWasPressed, 1) << c.name;
    }
    // Esc at the last poll of a two-pass picture falls in the output pass.
    auto file = encodeJpeg(64, 64);
    Harness count;
    count.request.depth = DisplayDepth::depth8;
    count.request.twoPass = true;
    ASSERT_TRUE(count.run(file).ok);
    Harness h;
    h.request.depth = DisplayDepth::depth8;
    h.request.twoPass = true;
    // count.keys.polls is the number of polls a full two-pass run makes; pressing Esc at the last
    // one lands after the first pass, which the single colormap confirms.
    h.keys.atPoll = count.keys.polls;
    Result r = h.run(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "E");
    EXPECT_EQ(r.colormaps.size(), 1u);
}

}  // namespace

namespace {

// A JPEG with a large segment the decoder does not keep, put right after the start marker, so
// libjpeg passes over it through the input's skip.
std::vector<uint8_t> withLargeSegment(const std::vector<uint8_t>& file, size_t payload) {
    // The segment length counts its own two bytes; it is stored in 16 bits, so payload must not
    // exceed 65533 (60000 gives 60002).
    const size_t length = payload + 2;
    std::vector<uint8_t> out;
    out.reserve(file.size() + length + 2);
    // The start marker is copied first, then an FF E2 segment with a big-endian length, then
    // payload bytes of 0x5A, then the rest of the file from index 2.
    for (uint8_t b : {file[0], file[1], uint8_t(0xFF), uint8_t(0xE2), uint8_t(length >> 8), uint8_t(length)})
        out.push_back(b);
    out.resize(out.size() + payload, 0x5A);
    for (size_t i = 2; i < file.size(); ++i) out.push_back(file[i]);
    return out;
}

}  // namespace

TEST(Input, TheProgramsExitReachedWhilePassingOverASegmentEndsTheProgram) {
    const std::vector<uint8_t> file = withLargeSegment(encodeJpeg(16, 16), 60000);
    // Past the decoder's first buffer and inside the segment: the exit comes from the skip.
    testinput::ExitingInput input(file, 30000);
    Harness h;
    h.input = &input;
    try {
        // The test passes only if ProgramExit escapes run with code 2; a returned Result, shown or
        // refused, fails it.
        Result r = h.run(file);
        ADD_FAILURE() << "the picture ended instead: " << (r.ok ? "shown" : r.failure);
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 2);
    }
}
