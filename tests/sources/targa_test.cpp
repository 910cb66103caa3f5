#include <gtest/gtest.h>

#include "tests/sources/decode_harness.h"

using namespace sources_test;
using sources::RowOrder;

namespace {

// An 18-byte Targa header, field by field.
Bytes tgaHeader(int imageType, int width, int height, int bits, int descriptor, int mapType = 0, int mapLength = 0,
                int mapBits = 0, int mapFirst = 0) {
    Bytes b;
    b.u8(0);            // identification length
    b.u8(mapType);      // colour map type
    b.u8(imageType);    // image type
    b.le16(mapFirst);   // first colour map index
    b.le16(mapLength);  // colour map length
    b.u8(mapBits);      // colour map entry size
    b.le16(0).le16(0);  // x and y origin
    b.le16(width);
    b.le16(height);
    b.u8(bits);        // bits per pixel
    b.u8(descriptor);  // bit 5: top-down
    return b;
}

TEST(Targa, SixteenAndFifteenBitValuesExpand) {
    for (int bits : {15, 16}) {
        Bytes f = tgaHeader(2, 3, 1, bits, 0x20);
        f.le16(0x7FFF).le16(0x0421).le16(0x8000 | (31 << 10) | (1 << 5) | 2);
        auto r = decodeBytes(f);
        ASSERT_TRUE(r.ok) << r.message;
        std::vector<uint8_t> want = {255, 255, 255, 8, 8, 8, 255, 8, 16};
        EXPECT_EQ(r.samples, want) << bits;
    }
}

TEST(Targa, RowOrderFollowsTheDescriptor) {
    // Bottom-up 3 rows: delivered to picture rows 2, 1, 0. Top-down: 0, 1, 2.
    for (int descriptor : {0x00, 0x20}) {
        Bytes f = tgaHeader(3, 1, 3, 8, descriptor);
        f.u8(10).u8(20).u8(30);
        auto r = decodeBytes(f);
        ASSERT_TRUE(r.ok) << r.message;
        bool bottomUp = descriptor == 0;
        EXPECT_EQ(r.rowOrder, bottomUp ? RowOrder::bottomUp : RowOrder::topDown);
        EXPECT_EQ(r.placedRows, (bottomUp ? std::vector<int32_t>{2, 1, 0} : std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(r.rgb()[0], bottomUp ? 30 : 10);
        EXPECT_EQ(r.components, 1);
    }
}

TEST(Targa, TrueColourTwentyFourAndThirtyTwoBit) {
    Bytes f24 = tgaHeader(2, 2, 1, 24, 0x20);
    f24.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);  // blue, green, red per pixel
    auto r = decodeBytes(f24);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));

    Bytes f32 = tgaHeader(2, 2, 1, 32, 0x28);
    f32.u8(1).u8(2).u8(3).u8(99).u8(4).u8(5).u8(6).u8(77);
    r = decodeBytes(f32);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(Targa, RunLengthPacketsCrossRows) {
    // 3x2 grey RLE: a repeat packet of 4 (fills row 0 and one pixel of row 1), a raw packet of 2.
    Bytes f = tgaHeader(11, 3, 2, 8, 0x20);
    f.u8(0x80 | 3).u8(7);
    f.u8(1).u8(8).u8(9);
    auto r = decodeBytes(f);
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<uint8_t> grey;
    for (size_t p = 0; p < r.samples.size(); p += 3) grey.push_back(r.samples[p]);
    EXPECT_EQ(grey, (std::vector<uint8_t>{7, 7, 7, 7, 8, 9}));

    // A raw packet crossing the row end in 24-bit colour.
    Bytes g = tgaHeader(10, 1, 2, 24, 0x20);
    g.u8(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
    r = decodeBytes(g);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(Targa, ColormappedPictureHandsOverItsMap) {
    Bytes f = tgaHeader(1, 3, 1, 8, 0x20, 1, 2, 24);
    f.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);  // map entries blue, green, red
    f.u8(0).u8(1).u8(200);                  // index 200 lies past the map: black
    auto r = decodeBytes(f);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.setColormapCount, 2);
    EXPECT_EQ(r.rgb(), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 0, 0, 0}));

    // A true-colour picture carrying a map is still shown from its own samples.
    Bytes t = tgaHeader(2, 1, 1, 24, 0x20, 1, 1, 24);
    t.u8(9).u8(9).u8(9).u8(1).u8(2).u8(3);
    r = decodeBytes(t);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.hasColormap);
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1}));
}

// True-colour and grey pictures do not use a colour map they carry: its entries are skipped
// whatever their size (2, 3 or 4 bytes), length or first index; a map cut short still fails.
TEST(Targa, UnusedMapsOfAnyEntrySizeAreSkipped) {
    struct Case {
        const char* name;
        int imageType, bits, mapLength, mapBits, mapFirst;
        std::vector<uint8_t> pixels, samples;
    };
    const std::vector<Case> cases = {
        // A 16-bit pixel 7C00h (red) behind 16 entries of 15 bits.
        {"16-bit picture, 15-bit map", 2, 16, 16, 15, 0, {0x00, 0x7C}, {255, 0, 0}},
        {"24-bit picture, 16-bit map", 2, 24, 3, 16, 0, {1, 2, 3}, {3, 2, 1}},
        {"32-bit picture, 32-bit map", 2, 32, 2, 32, 0, {1, 2, 3, 4}, {3, 2, 1}},
        {"grey picture, 32-bit map", 3, 8, 5, 32, 0, {77}, {77, 77, 77}},
        {"run-length grey, 16-bit map of 300 from 7", 11, 8, 300, 16, 7, {0x80, 66}, {66, 66, 66}},
    };
    for (const Case& c : cases) {
        Bytes f = tgaHeader(c.imageType, 1, 1, c.bits, 0x20, 1, c.mapLength, c.mapBits, c.mapFirst);
        f.fill(size_t(c.mapLength) * size_t((c.mapBits + 7) / 8), 0xEE);
        for (uint8_t b : c.pixels) f.u8(b);
        auto r = decodeBytes(f);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        EXPECT_FALSE(r.hasColormap) << c.name;
        EXPECT_EQ(r.samples, c.samples) << c.name;
    }
    auto r = decodeBytes(tgaHeader(2, 1, 1, 24, 0x20, 1, 4, 16).fill(7, 0));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Premature EOF in Targa file");
}

TEST(Targa, PixelDataCutShortReadsAs255WithoutMessage) {
    Bytes f = tgaHeader(2, 2, 2, 24, 0x20);
    f.u8(1).u8(2).u8(3).u8(4);  // one pixel and one byte of the next
    auto r = decodeBytes(f);
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<uint8_t> want = {3, 2, 1, 255, 255, 4};
    want.resize(12, 255);
    EXPECT_EQ(r.samples, want);
    EXPECT_EQ(r.warnings, 0);
}

// Counts what a reader asks of its input once the input has reported the end of the file.
class CountingInput final : public sources::ByteInput {
public:
    explicit CountingInput(const Bytes& b) : inner_(b.data(), b.size()) {}
    int getc() override {
        if (ended_) ++callsAfterEnd;
        int c = inner_.getc();
        if (c < 0) ended_ = true;
        return c;
    }
    int ungetc(int byte) override { return inner_.ungetc(byte); }
    size_t read(uint8_t* dst, size_t n) override {
        if (ended_) ++callsAfterEnd;
        size_t got = inner_.read(dst, n);
        if (got < n) ended_ = true;
        return got;
    }
    int callsAfterEnd = 0;

private:
    sources::MemoryInput inner_;
    bool ended_ = false;
};

TEST(Targa, CutShortPixelDataFillsTheRestWithoutAskingTheFileAgain) {
    // Once the file has ended, every remaining pixel is FFh: the rows are filled at once rather
    // than by one read per missing byte (a 2000x2000 file of 34 bytes asked 12 million times).
    struct Case {
        int type, bits, descriptor, width, height;
    } cases[] = {{2, 24, 0x20, 2000, 2000},
                 {2, 24, 0, 300, 200},
                 {2, 32, 0x20, 300, 200},
                 {2, 16, 0, 300, 200},
                 {3, 8, 0x20, 300, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, descriptor " + std::to_string(c.descriptor));
        Bytes f = tgaHeader(c.type, c.width, c.height, c.bits, c.descriptor);
        f.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11).u8(12).u8(13).u8(14).u8(15).u8(16);
        CountingInput input(f);
        auto r = decodeInput(input);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_LE(input.callsAfterEnd, 1);
        EXPECT_EQ(r.placedRows.size(), size_t(c.height));
        // Every row but the one holding the 16 bytes reads as 255 (that row is the bottom one of
        // a bottom-up file).
        const size_t stride = size_t(c.width) * 3;
        const size_t dataRow = (c.descriptor & 0x20) ? 0 : size_t(c.height) - 1;
        bool all255 = true;
        for (size_t i = 0; i < r.samples.size(); ++i)
            if (i / stride != dataRow) all255 = all255 && r.samples[i] == 255;
        EXPECT_TRUE(all255);
        EXPECT_EQ(r.samples.size(), size_t(c.width) * c.height * 3);
    }
}

TEST(Targa, HeaderFailures) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    std::vector<Case> cases = {
        {"short header", Bytes().fill(17, 0), "Unexpected end of file"},
        {"map type 2", tgaHeader(2, 1, 1, 24, 0, 2), "Invalid or unsupported Targa file"},
        {"12 bits", tgaHeader(2, 1, 1, 12, 0), "Invalid or unsupported Targa file"},
        {"40 bits", tgaHeader(2, 1, 1, 40, 0), "Invalid or unsupported Targa file"},
        {"interleaved", tgaHeader(2, 1, 1, 24, 0x40), "Invalid or unsupported Targa file"},
        {"type 4", tgaHeader(4, 1, 1, 8, 0), "Invalid or unsupported Targa file"},
        {"grey 16-bit", tgaHeader(3, 1, 1, 16, 0), "Invalid or unsupported Targa file"},
        {"colormapped without map", tgaHeader(1, 1, 1, 8, 0), "Invalid or unsupported Targa file"},
        {"map type 1, length 0", tgaHeader(2, 1, 1, 24, 0, 1, 0, 24), "Invalid or unsupported Targa file"},
        {"map of 257", tgaHeader(1, 1, 1, 8, 0, 1, 257, 24), "Colormap too large"},
        {"map from 1", tgaHeader(1, 1, 1, 8, 0, 1, 4, 24, 1), "Colormap too large"},
        {"16-bit map", tgaHeader(1, 1, 1, 8, 0, 1, 4, 16), "Unsupported Targa colormap format"},
        {"map cut short", tgaHeader(1, 1, 1, 8, 0, 1, 4, 24).fill(5, 0), "Premature EOF in Targa file"},
        {"RLE packet header missing", tgaHeader(11, 1, 1, 8, 0), "Premature EOF in Targa file"},
    };
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(Targa, IdentificationFieldSendsTheFileToTheJpegDecoder) {
    Bytes f = tgaHeader(2, 1, 1, 24, 0);
    f[0] = 3;
    auto r = decodeBytes(f);
    EXPECT_EQ(r.kind, sources::SourceKind::jpeg);
}

}  // namespace
