/*
 * Tests the GIF reader end to end on files built in the test. An LZW encoder, a sub-block splitter
 * and makeGif turn a GifPicture description into bytes, which decodeBytes runs through dispatch
 * and the recording sink. The tests compare delivered indices, colour maps, interlaced row
 * placement, warnings and trace text against what the built file holds. Other cases patch or
 * hand-write bytes to reach header failures, corrupt codes, streams that end early, and data after
 * the first image.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/sources/decode_harness.h"

using namespace sources_test;
using sources::RowOrder;

namespace {

// A plain LZW encoder that follows the decoder's code-size rule, so streams of any minimum code
// size (2..12) can be built.
std::vector<uint8_t> lzw(const std::vector<uint8_t>& pixels, int minSize, bool withEnd = true) {
    std::vector<uint8_t> out;
    // Codes are packed least significant bit first: acc holds the pending bits, bits counts them,
    // and they are flushed one byte at a time.
    uint32_t acc = 0;
    int bits = 0;
    const int clear = 1 << minSize;
    // size is the current code width. decNext counts the entries the decoder has added and drives
    // width growth, while encNext numbers the encoder's own dictionary entries.
    int size = minSize + 1, decNext = clear + 2, encNext = clear + 2;
    bool first = true;
    // Maps a (prefix code, next pixel) pair to the code for that string.
    std::map<std::pair<int, int>, int> dict;
    auto put = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto emit = [&](int code) {
        put(code);
        // The decoder adds no entry for the first code after a clear, so width growth starts with
        // the second code. For minSize 2: clear is 4, end is 5, and the first free code is 6 at 3
        // bits. The second and third codes take decNext to 7 and 8, and since 8 = 1 << 3, the
        // fourth code is 4 bits wide. Growth stops at 12 bits and at 4096 entries.
        if (!first && decNext < 4096) {
            ++decNext;
            if (decNext >= (1 << size) && size < 12) ++size;
        }
        first = false;
    };
    // A clear restarts both sides at width minSize+1 with an empty dictionary.
    auto emitClear = [&] {
        put(clear);
        size = minSize + 1;
        decNext = encNext = clear + 2;
        first = true;
        dict.clear();
    };
    emitClear();
    if (!pixels.empty()) {
        int cur = pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            auto key = std::make_pair(cur, int(pixels[i]));
            auto it = dict.find(key);
            // The current string is extended while the dictionary holds it, and a code is emitted
            // only at the first miss.
            if (it != dict.end()) {
                cur = it->second;
                continue;
            }
            emit(cur);
            if (encNext < 4096)
                dict[key] = encNext++;
            else
                emitClear();
            cur = pixels[i];
        }
        emit(cur);
    }
    // Left off when withEnd is false, so the data simply stops after the last pixel code.
    if (withEnd) put(clear + 1);
    // Flushes the last partial byte, with its unused high bits zero.
    if (bits > 0) out.push_back(uint8_t(acc));
    return out;
}

// Splits data into length-prefixed sub-blocks of at most blockSize bytes each. The terminating
// zero block is left to the caller, and empty data gives no blocks.
Bytes subBlocks(const std::vector<uint8_t>& data, size_t blockSize = 255) {
    Bytes b;
    for (size_t i = 0; i < data.size(); i += blockSize) {
        size_t n = std::min<size_t>(blockSize, data.size() - i);
        b.u8(int(n)).insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    return b;
}

struct GifPicture {
    int width = 4, height = 2;
    // For example, the default of 1 gives 2 << 1 = 4 entries, each (i*10+1, i*10+2, i*10+3).
    int globalBits = 1;  // table length 2 << bits; -1: no global table
    int localBits = -1;  // -1: no local table
    bool interlaced = false;
    int minCodeSize = 2;
    // When left empty, makeGif fills it with i mod (1 << minCodeSize).
    std::vector<uint8_t> pixels;  // in file order
    Bytes extensions;
    size_t blockSize = 255;  // bytes per data sub-block
};

Bytes makeGif(const GifPicture& g) {
    Bytes b;
    // The header and screen descriptor take 13 bytes, followed by the global table. ColourTables
    // and OnlyTheFirstImageIsRead rely on these offsets.
    b.str("GIF89a").le16(g.width).le16(g.height);
    b.u8(g.globalBits >= 0 ? 0x80 | g.globalBits : 0).u8(0).u8(0);  // flags, background, aspect
    if (g.globalBits >= 0)
        for (int i = 0; i < (2 << g.globalBits); ++i) b.u8(i * 10 + 1).u8(i * 10 + 2).u8(i * 10 + 3);
    b.add(g.extensions);
    // A 10-byte image descriptor at position 0,0 with the same size as the screen; flag 40h marks
    // interlace.
    b.u8(',').le16(0).le16(0).le16(g.width).le16(g.height);
    b.u8((g.localBits >= 0 ? 0x80 | g.localBits : 0) | (g.interlaced ? 0x40 : 0));
    if (g.localBits >= 0)
        for (int i = 0; i < (2 << g.localBits); ++i) b.u8(200 + i).u8(100 + i).u8(50 + i);
    b.u8(g.minCodeSize);
    std::vector<uint8_t> px = g.pixels;
    if (px.empty())
        for (int i = 0; i < g.width * g.height; ++i) px.push_back(uint8_t(i % (1 << g.minCodeSize)));
    // The zero block ends the image data, followed by the ';' trailer.
    b.add(subBlocks(lzw(px, g.minCodeSize), g.blockSize)).u8(0).u8(';');
    return b;
}

TEST(Gif, PlainImageRowsAndColormap) {
    GifPicture g;
    g.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
    auto r = decodeBytes(makeGif(g));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.kind, sources::SourceKind::gif);
    EXPECT_EQ(r.calls.front(), "selectOutput");
    EXPECT_EQ(r.calls[1], "startPicture");
    EXPECT_EQ(r.calls[2], "setColormap");
    // 4 = 2 << 1 for the default globalBits of 1.
    EXPECT_EQ(r.setColormapCount, 4);
    EXPECT_EQ(r.components, 1);
    EXPECT_TRUE(r.sharedComponentRows);
    std::vector<uint8_t> idx;
    for (size_t p = 0; p < r.samples.size(); p += 3) idx.push_back(r.samples[p]);
    EXPECT_EQ(idx, g.pixels);
    EXPECT_EQ(r.colormap[3 * 2 + 0], 21);  // entry 2 red = 2*10+1
    EXPECT_EQ(r.warnings, 0);
}

// Interlaced rows come in pass order; each must land on its picture row.
TEST(Gif, InterlacedRowsArePlacedForEveryHeight) {
    // The GIF pass order is rows 0, 8, 16... first, then 4, 12..., then 2, 6, 10..., then the odd
    // rows. For 9 rows this gives 0, 8 | 4 | 2, 6 | 1, 3, 5, 7.
    const std::map<int, std::vector<int32_t>> expected = {
        {1, {0}}, {2, {0, 1}}, {3, {0, 2, 1}}, {4, {0, 2, 1, 3}}, {9, {0, 8, 4, 2, 6, 1, 3, 5, 7}}};
    for (auto& [height, order] : expected) {
        GifPicture g;
        g.width = 2;
        g.height = height;
        g.interlaced = true;
        // Row k of the file holds the value k, so the placement is visible in the samples.
        for (int k = 0; k < height; ++k) g.pixels.insert(g.pixels.end(), 2, uint8_t(k));
        // Heights up to 9 need the values 0..8, beyond the 0..3 that code size 2 allows, hence
        // code size 4 with a 16-entry table.
        g.minCodeSize = 4;
        g.globalBits = 3;
        auto r = decodeBytes(makeGif(g));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.rowOrder, RowOrder::mapped);
        EXPECT_EQ(r.placedRows, order) << "height " << height;
        ASSERT_EQ(r.rowMap.size(), order.size());
        for (size_t k = 0; k < order.size(); ++k) {
            EXPECT_EQ(r.rowMap[k], order[k]);
            // File row k holds the value k, so picture row order[k] must begin with k.
            EXPECT_EQ(r.samples[size_t(order[k]) * 2 * 3], k) << "height " << height << " row " << k;
        }
    }
}

// Code size 11 starts at 12-bit codes and fills the table to 4096; 12 is refused.
TEST(Gif, CodeSizeElevenWorksAndTwelveIsRefused) {
    GifPicture g;
    g.width = 300;
    g.height = 40;
    // 2 << 7 = 256 entries, so the pixel values 0..6 all have colours.
    g.globalBits = 7;
    g.minCodeSize = 11;
    uint32_t seed = 1;
    for (int i = 0; i < g.width * g.height; ++i) {
        seed = seed * 1103515245 + 12345;
        g.pixels.push_back(uint8_t((seed >> 16) % 7));  // compressible enough to fill the table
    }
    auto r = decodeBytes(makeGif(g));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.warnings, 0);
    for (size_t i = 0; i < g.pixels.size(); ++i) ASSERT_EQ(r.samples[i * 3], g.pixels[i]) << i;

    // A long run of code size 2 crosses every code-size step up to 12 and a table reset.
    GifPicture big;
    big.width = 200;
    big.height = 200;
    for (int i = 0; i < big.width * big.height; ++i) {
        seed = seed * 1103515245 + 12345;
        // The values 0..3 fit the default code size of 2, and 40,000 pixels push the dictionary
        // through every width step.
        big.pixels.push_back(uint8_t((seed >> 16) & 3));
    }
    r = decodeBytes(makeGif(big));
    ASSERT_TRUE(r.ok) << r.message;
    for (size_t i = 0; i < big.pixels.size(); ++i) ASSERT_EQ(r.samples[i * 3], big.pixels[i]) << i;

    // Copying g keeps its 256-entry table; only the code size changes, and the picture shrinks to
    // one pixel.
    GifPicture twelve = g;
    twelve.minCodeSize = 12;
    twelve.pixels = {0};
    twelve.width = twelve.height = 1;
    r = decodeBytes(makeGif(twelve));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Bogus codesize 12");
}

// Short sub-blocks are legal: a 9-bit code may then span three of them.
TEST(Gif, CodesSpanningSeveralShortSubBlocks) {
    for (size_t blockSize : {size_t(1), size_t(2), size_t(3)}) {
        GifPicture g;
        g.width = 8;
        g.height = 8;
        g.globalBits = 7;
        g.minCodeSize = 8;
        g.blockSize = blockSize;
        // i*37 is truncated to a byte. 64 pixels never take the next free code (first free is 258)
        // past 511, so every code stays 9 bits.
        for (int i = 0; i < 64; ++i) g.pixels.push_back(uint8_t(i * 37));
        auto r = decodeBytes(makeGif(g));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.warnings, 0) << "blocks of " << blockSize;
        for (size_t i = 0; i < g.pixels.size(); ++i)
            ASSERT_EQ(r.samples[i * 3], g.pixels[i]) << "blocks of " << blockSize << ", pixel " << i;
    }
}

TEST(Gif, ColourTables) {
    // No table at all: 2 << n entries, all zero (black).
    GifPicture none;
    none.globalBits = -1;
    Bytes file = makeGif(none);
    // Offset 10 is the screen flags byte after the 6-byte signature and two 16-bit sizes. 02h
    // clears the table bit and gives 2 << 2 = 8 entries.
    file[10] = 0x02;  // screen flags: no table, n = 2
    auto r = decodeBytes(file);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.colormapSize, 8);
    for (uint8_t v : r.colormap) EXPECT_EQ(v, 0);

    // A local table of 4 replaces the first 4 global entries; the rest keep the global values.
    GifPicture local;
    local.globalBits = 2;  // 8 entries
    local.localBits = 1;   // 4 entries
    r = decodeBytes(makeGif(local));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.colormapSize, 4);
    // Local entry 0 red is 200, and local entry 3 green is 100 + 3 = 103.
    EXPECT_EQ(r.colormap[0], 200);
    EXPECT_EQ(r.colormap[3 * 3 + 1], 103);
    EXPECT_EQ(r.colormap[4 * 3 + 0], 41);  // global entry 4 kept
}

TEST(Gif, ExtensionsAndStrayBytesBeforeTheImageAreSkipped) {
    GifPicture g;
    // Graphic control extension (transparency set), a comment, and a stray byte.
    g.extensions.u8('!').u8(0xF9).u8(4).u8(1).le16(10).u8(2).u8(0);
    g.extensions.u8('!').u8(0xFE).u8(3).str("abc").u8(0);
    // A byte that begins neither an extension nor an image; it is reported in the trace and
    // skipped.
    g.extensions.u8('x');
    auto r = decodeBytes(makeGif(g), {.traceLevel = 1});
    ASSERT_TRUE(r.ok) << r.message;
    std::vector<std::string> want = {"Ignoring GIF extension block of type 0xf9",
                                     "Ignoring GIF extension block of type 0xfe", "Bogus input char 0x78, ignoring",
                                     "4x2x4 GIF image"};
    EXPECT_EQ(r.trace, want);
}

TEST(Gif, CodeStreamEndingEarlyLeavesZerosAndOneShownWarning) {
    GifPicture g;
    g.width = 4;
    g.height = 4;
    std::vector<uint8_t> half = {1, 2, 3, 1, 2, 3, 1, 2};
    Bytes b;
    // Flags 81h give a global table of 2 << 1 = 4 entries, so 12 table bytes follow.
    b.str("GIF87a").le16(4).le16(4).u8(0x81).u8(0).u8(0);
    for (int i = 0; i < 4; ++i) b.u8(i).u8(i).u8(i);
    b.u8(',').le16(0).le16(0).le16(4).le16(4).u8(0).u8(2);
    b.add(subBlocks(lzw(half, 2))).u8(0).u8(';');
    auto r = decodeBytes(b, {.traceLevel = 0});
    ASSERT_TRUE(r.ok) << r.message;
    // Only 8 of the 16 pixels were coded; the other 8 keep the harness's zero fill.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(r.samples[i * 3], i < 8 ? half[i] : 0) << i;
    EXPECT_EQ(r.warnings, 1);
    // Even at trace level 0 the warning text appears once, and warnings counts it once.
    EXPECT_EQ(r.trace, std::vector<std::string>{"Premature end of GIF image"});

    // Without an end code the data simply runs out.
    Bytes c;
    c.str("GIF87a").le16(4).le16(4).u8(0x81).u8(0).u8(0);
    for (int i = 0; i < 4; ++i) c.u8(i).u8(i).u8(i);
    c.u8(',').le16(0).le16(0).le16(4).le16(4).u8(0).u8(2);
    c.add(subBlocks(lzw(half, 2, false))).u8(0).u8(';');
    r = decodeBytes(c);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.trace.front(), "Ran out of GIF bits");
    EXPECT_EQ(r.samples[15 * 3], 0);
}

TEST(Gif, CorruptCodesWarnAndGoOn) {
    // Clear, then code 7 (beyond the next free code 6) at 3 bits: "Corrupt data", index 0.
    Bytes b;
    b.str("GIF89a").le16(2).le16(1).u8(0x81).u8(0).u8(0);
    for (int i = 0; i < 4; ++i) b.u8(i).u8(i).u8(i);
    b.u8(',').le16(0).le16(0).le16(2).le16(1).u8(0).u8(2);
    // codes (3 bits, LSB first): 4 (clear), 1, 7, 5 (end)
    uint32_t bits = 4 | 1 << 3 | 7 << 6 | 5 << 9;
    // 4 + 8 + 448 + 2560 = 3020 = 0x0BCC, sent as one 2-byte sub-block.
    b.u8(2).u8(int(bits & 0xFF)).u8(int(bits >> 8)).u8(0).u8(';');
    auto r = decodeBytes(b);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GE(r.warnings, 1);
    EXPECT_EQ(r.trace.front(), "Corrupt data in GIF file");
    // The first code 1 decodes normally, so pixel 0 holds index 1 before the corrupt code.
    EXPECT_EQ(r.samples[0], 1);
}

TEST(Gif, HeaderFailures) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"short signature", Bytes().str("GIF8"), "Not a GIF file"});
    cases.push_back({"wrong signature", Bytes().str("GXF89a").fill(20, 0), "Not a GIF file"});
    cases.push_back({"short screen descriptor", Bytes().str("GIF89a").le16(1), "Premature EOF in GIF file"});
    cases.push_back({"cut in the colour table", Bytes().str("GIF89a").le16(1).le16(1).u8(0x81).u8(0).u8(0).fill(5, 1),
                     "Premature EOF in GIF file"});
    // The trailer comes straight after the screen descriptor, with no image before it.
    cases.push_back({"trailer first", Bytes().str("GIF89a").le16(1).le16(1).u8(0).u8(0).u8(0).u8(';'),
                     "Too few images in GIF file"});
    cases.push_back({"code size 1",
                     Bytes().str("GIF89a").le16(1).le16(1).u8(0).u8(0).u8(0).u8(',').fill(8, 0).u8(0).u8(1),
                     "Bogus codesize 1"});
    Bytes cut = Bytes().str("GIF89a").le16(1).le16(1).u8(0).u8(0).u8(0);
    cut.u8(',').le16(0).le16(0).le16(1).le16(1).u8(0).u8(2).u8(10).u8(4);  // a 10-byte sub-block holding one
    cases.push_back({"cut in a sub-block", cut, "Premature EOF in GIF file"});
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
}

TEST(Gif, OnlyTheFirstImageIsRead) {
    GifPicture g;
    g.pixels = {3, 3, 3, 3, 3, 3, 3, 3};
    Bytes file = makeGif(g);
    file.pop_back();    // trailer
    GifPicture second;  // a second image with other pixels, then garbage instead of a trailer
    second.pixels = {0, 0, 0, 0, 0, 0, 0, 0};
    Bytes other = makeGif(second);
    // Skips the second file's 13-byte header and its 12-byte global table (4 entries), appending
    // only its image descriptor and data, without a trailer.
    file.insert(file.end(), other.begin() + 13 + 12, other.end());
    file.fill(10, 0xEE);
    auto r = decodeBytes(file);
    ASSERT_TRUE(r.ok) << r.message;
    // All 8 pixels carry the first image's index 3, so neither the second image nor the 0xEE bytes
    // were read.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.samples[i * 3], 3);
}

}  // namespace
