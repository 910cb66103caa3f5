#include <gtest/gtest.h>

#include "tests/sources/decode_harness.h"

using namespace sources_test;

namespace {

// A Windows BMP: file header, 40-byte information header, colour map, rows as given.
Bytes windowsBmp(int32_t width, int32_t height, int bits, const std::vector<uint32_t>& map, const Bytes& pixels,
                 uint32_t colorsUsed = 0, uint32_t compression = 0, int planes = 1, uint32_t gap = 0) {
    Bytes b;
    uint32_t offset = 14 + 40 + uint32_t(map.size()) * 4 + gap;
    b.str("BM").le32(0).le32(0).le32(offset);  // signature, file size, reserved, pixel offset
    b.le32(40);                                // header length
    b.le32(uint32_t(width)).le32(uint32_t(height));
    b.le16(planes).le16(bits);
    b.le32(compression);
    b.le32(0);                // image size
    b.le32(2835).le32(2835);  // pixels per metre
    b.le32(colorsUsed);
    b.le32(0);                         // colours important
    for (uint32_t c : map) b.le32(c);  // blue, green, red, unused
    b.fill(gap, 0xAB);
    b.add(pixels);
    return b;
}

// OS/2: 12-byte header with 16-bit fields, 3-byte map entries, always 256 of them.
Bytes os2Bmp(int width, int height, int bits, const Bytes& pixels) {
    Bytes b;
    b.str("BM").le32(0).le32(0).le32(0);
    b.le32(12).le16(width).le16(height).le16(1).le16(bits);
    if (bits == 8)
        for (int i = 0; i < 256; ++i) b.u8(i).u8(255 - i).u8(i / 2);
    b.add(pixels);
    return b;
}

TEST(Bmp, RowStridesAndBottomUpOrder) {
    // 24-bit width 1: 3 bytes and 1 padding byte per row; two rows stored bottom row first.
    auto r = decodeBytes(windowsBmp(1, 2, 24, {}, Bytes().u8(1).u8(2).u8(3).u8(0xEE).u8(4).u8(5).u8(6).u8(0xEE)));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(r.placedRows, (std::vector<int32_t>{0, 1}));

    // 24-bit width 4: stride 12, no padding.
    Bytes four;
    for (int i = 0; i < 12; ++i) four.u8(i);
    r = decodeBytes(windowsBmp(4, 1, 24, {}, four));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples[9], 11);  // pixel 3 red = its third byte

    // 8-bit width 5: stride 8.
    Bytes rows = Bytes().u8(0).u8(1).u8(1).u8(0).u8(1).fill(3, 0xEE).u8(1).u8(1).u8(1).u8(1).u8(1).fill(3, 0xEE);
    r = decodeBytes(windowsBmp(5, 2, 8, {0x00030201, 0x00060504}, rows, 2));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(r.samples.begin() + 15, r.samples.begin() + 21),
              (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));  // picture row 1 is the first stored
    EXPECT_FALSE(r.hasColormap);
    EXPECT_EQ(r.components, 3);
}

TEST(Bmp, WideRowStrideDoesNotWrap) {
    // 21846 pixels of 24 bits make a 65540-byte row, past 16 bits.
    const int width = 21846;
    Bytes px;
    for (int x = 0; x < width; ++x) px.u8(x & 0xFF).u8(1).u8(2);
    px.fill(2, 0);
    px.add(px);  // two rows
    auto r = decodeBytes(windowsBmp(width, 2, 24, {}, px));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples[size_t(width - 1) * 3 + 2], (width - 1) & 0xFF);
    EXPECT_EQ(r.samples[size_t(width) * 3 + 2], 0);
}

TEST(Bmp, ColourMapLengthAndIndicesPastIt) {
    // colours used 16: 16 entries of 4 bytes; index 200 lies past the map and shows black.
    std::vector<uint32_t> map16;
    for (uint32_t i = 0; i < 16; ++i) map16.push_back(i << 16 | i << 8 | i);
    auto r = decodeBytes(windowsBmp(2, 1, 8, map16, Bytes().u8(15).u8(200).fill(2, 0), 16));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{15, 15, 15, 0, 0, 0}));

    // colours used 0: 256 entries.
    std::vector<uint32_t> map256;
    for (uint32_t i = 0; i < 256; ++i) map256.push_back(i << 16 | (255 - i));
    r = decodeBytes(windowsBmp(1, 1, 8, map256, Bytes().u8(200).fill(3, 0)));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{200, 0, 55}));

    // OS/2 8-bit: 256 entries of 3 bytes.
    r = decodeBytes(os2Bmp(1, 1, 8, Bytes().u8(10).fill(3, 0)));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{5, 245, 10}));
}

TEST(Bmp, TopDownAndGapBeforePixels) {
    Bytes rows = Bytes().u8(1).u8(2).u8(3).u8(0).u8(4).u8(5).u8(6).u8(0);
    auto r = decodeBytes(windowsBmp(1, -2, 24, {}, rows));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.height, 2u);
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));

    // The pixel offset points past a gap after the map: the gap is not pixel data.
    r = decodeBytes(windowsBmp(1, 1, 24, {}, Bytes().u8(1).u8(2).u8(3).u8(0), 0, 0, 1, 6));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1}));
}

TEST(Bmp, Failures) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    Bytes okRow = Bytes().fill(4, 0);
    std::vector<uint32_t> big(257, 0);
    std::vector<Case> cases = {
        {"file header cut", Bytes().str("BM").fill(8, 0), "Unexpected end of file"},
        {"not BM", Bytes().str("BA").fill(40, 0), "Not a BMP file - does not start with BM"},
        {"info header cut", Bytes().str("BM").fill(12, 0).le32(40).fill(4, 0), "Unexpected end of file"},
        {"header length 108", Bytes().str("BM").fill(12, 0).le32(108).fill(120, 0),
         "Not a BMP file - invalid header length"},
        {"windows header cut", Bytes().str("BM").fill(12, 0).le32(40).fill(20, 0), "Unexpected end of file"},
        {"16 bits", windowsBmp(1, 1, 16, {}, okRow), "Only 8 and 24 bit BMP files are supported"},
        {"two planes", windowsBmp(1, 1, 24, {}, okRow, 0, 0, 2), "Invalid BMP file: biPlanes not equal to 1"},
        {"RLE8", windowsBmp(1, 1, 8, {0}, okRow, 1, 1), "Sorry, compressed BMPs not yet supported"},
        {"257 colours", windowsBmp(1, 1, 8, big, okRow, 257), "Invalid BMP file: bad colormap size"},
        {"map cut", windowsBmp(1, 1, 8, {0, 0}, {}, 16), "Premature EOF in BMP file"},
        {"pixels cut", windowsBmp(2, 2, 24, {}, Bytes().fill(12, 1)), "Premature EOF in BMP file"},
        {"negative width", windowsBmp(-4, 1, 24, {}, okRow),
         "Picture too large: 4294967292x1 pixels, a side may be at most 32767"},
    };
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(Bmp, PicturePastTheMemoryLimitGoesThroughTheBackingStore) {
    TempDir tmp;
    DecodeOptions o;
    o.limits.memoryBytes = 4000;
    o.limits.tempDirectory = tmp.path;
    Bytes px;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x) px.u8(x).u8(y).u8(x ^ y);
    auto r = decodeBytes(windowsBmp(20, 100, 24, {}, px), o);  // 6000 bytes of rows
    ASSERT_TRUE(r.ok) << r.message;
    // The top picture row is the last one stored.
    EXPECT_EQ(r.samples[0 * 3 + 1], 99);
    EXPECT_EQ(r.samples[(99 * 20 + 5) * 3 + 0], 5 ^ 0);
    EXPECT_EQ(tmp.fileCount(), 0);
}

}  // namespace
