/*
 * Tests the PPM and PGM reader through decodeBytes. The cases cover how samples of any maxval
 * become 8 bits, which text and binary variants are read, and with which message the rest are
 * refused. They also check how far a short file gets and which header line is traced at level one.
 * Files are built with the harness's Bytes builder, and results are compared by sample, message,
 * placed rows and trace.
 */
#include <gtest/gtest.h>

#include "tests/sources/decode_harness.h"

using namespace sources_test;

namespace {

// Takes every third sample from index 0, the first component of each pixel.
std::vector<uint8_t> component0(const DecodeResult& r) {
    std::vector<uint8_t> v;
    for (size_t p = 0; p < r.samples.size(); p += 3) v.push_back(r.samples[p]);
    return v;
}

TEST(Ppm, RescalingAndSampleRules) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint8_t> samples;  // component 0 (grey) or all three (colour), in order
        bool colour;
    };
    // At maxval 15, 7 becomes 7 * 255 / 15 = 119. At maxval 255, text samples keep their low byte:
    // 300 gives 44, 256 gives 0 and 99999 gives 159. At other maxvals, samples above the maxval
    // clamp to 255. At 65535, 0x8000 rounds to 128 and 0x0100 to 1; at 1023, 512 rounds to 128 and
    // 4 to 1. A comment right after the maxval ends the header, so the byte after its newline is
    // the first sample.
    std::vector<Case> cases = {
        {"P5 maxval 15", Bytes().str("P5 3 1 15\n").u8(15).u8(7).u8(0), {255, 119, 0}, false},
        {"P2 maxval 1", Bytes().str("P2\n2 1\n1\n0 1\n"), {0, 255}, false},
        {"P3 maxval 255 keeps the low 8 bits", Bytes().str("P3 1 1 255 300 256 99999"), {44, 0, 159}, true},
        {"P2 above maxval clamps", Bytes().str("P2 3 1 100 100 101 99999"), {255, 255, 255}, false},
        {"P5 above maxval clamps", Bytes().str("P5 2 1 100 ").u8(100).u8(200), {255, 255}, false},
        {"P6 maxval 255 as read", Bytes().str("P6 1 1 255\n").u8(1).u8(2).u8(3), {1, 2, 3}, true},
        {"P5 maxval 65535, two bytes MSB first",
         Bytes().str("P5 3 1 65535\n").u8(0xFF).u8(0xFF).u8(0x80).u8(0x00).u8(0x01).u8(0x00),
         {255, 128, 1},
         false},
        {"P6 maxval 1023",
         Bytes().str("P6 1 1 1023\n").u8(3).u8(0xFF).u8(0x02).u8(0x00).u8(0).u8(4),
         {255, 128, 1},
         true},
        {"comments anywhere", Bytes().str("P2 # one\n2 # two\n1 # three\n255 7 # four\n 8"), {7, 8}, false},
        {"comment directly after maxval ends it", Bytes().str("P5 1 1 255# note\n").u8('#'), {'#'}, false},
    };
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        // Colour cases compare all samples and grey cases only component 0.
        EXPECT_EQ(c.colour ? r.samples : component0(r), c.samples) << c.name;
        EXPECT_EQ(r.components, c.colour ? 3 : 1) << c.name;
    }
}

TEST(Ppm, GreyPictureSharesOneRowForAllComponents) {
    auto r = decodeBytes(Bytes().str("P5 2 2 255\n").u8(1).u8(2).u8(3).u8(4));
    ASSERT_TRUE(r.ok) << r.message;
    // For a grey picture, rgb() repeats each sample in all three channels.
    EXPECT_TRUE(r.sharedComponentRows);
    EXPECT_EQ(r.rgb(), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

TEST(Ppm, Failures) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    // Only P2, P3, P5 and P6 are read. Other kinds, a zero side, and a maxval of 0 or above 65535
    // are "not a PPM file". A letter where a number belongs is bogus data, and running out in the
    // header or the text samples is a premature end. The size message gives 99999 whole.
    std::vector<Case> cases = {
        {"P1 bitmap", Bytes().str("P1 2 2 0 1 1 0"), "Not a PPM file"},
        {"P4 bitmap", Bytes().str("P4 8 1\n").u8(0xAA), "Not a PPM file"},
        {"P7", Bytes().str("P7\nWIDTH 1\n"), "Not a PPM file"},
        {"zero width", Bytes().str("P6 0 1 255\n"), "Not a PPM file"},
        {"zero maxval", Bytes().str("P5 1 1 0\n").u8(0), "Not a PPM file"},
        {"maxval past 65535", Bytes().str("P5 1 1 65536\n").u8(0), "Not a PPM file"},
        {"letter for a number", Bytes().str("P6 1 y 255\n"), "Bogus data in PPM file"},
        {"header cut", Bytes().str("P6 1 1"), "Premature EOF in PPM file"},
        {"text sample missing", Bytes().str("P2 2 1 255 7"), "Premature EOF in PPM file"},
        {"width wrapping in 16 bits", Bytes().str("P5 99999 1 255\n").fill(99999, 0),
         "Picture too large: 99999x1 pixels, a side may be at most 32767"},
    };
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(Ppm, BinaryFileOneByteShortFailsOnItsLastRow) {
    // 2 x 3 pixels x 3 bytes needs 18 bytes of samples and 17 are given, so rows 0 and 1 complete
    // and row 2 fails.
    Bytes f = Bytes().str("P6 2 3 255\n").fill(2 * 3 * 3 - 1, 9);
    auto r = decodeBytes(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Premature EOF in PPM file");
    EXPECT_EQ(r.placedRows, (std::vector<int32_t>{0, 1}));
}

// At trace level 1 the header alone yields one line: P2 and P5 are named PGM, P3 and P6 PPM, and
// the text forms say so. headerOnly reads no samples, so none are given.
TEST(Ppm, HeaderMessagesAtLevelOne) {
    const std::pair<const char*, const char*> cases[] = {{"P2 3 2 9 ", "3x2 text PGM image"},
                                                         {"P3 3 2 9 ", "3x2 text PPM image"},
                                                         {"P5 3 2 9 ", "3x2 PGM image"},
                                                         {"P6 3 2 9 ", "3x2 PPM image"}};
    for (auto& [header, message] : cases) {
        auto r = decodeBytes(Bytes().str(header), {.traceLevel = 1, .headerOnly = true});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.trace, std::vector<std::string>{message});
        EXPECT_EQ(r.width, 3u);
    }
}

}  // namespace
