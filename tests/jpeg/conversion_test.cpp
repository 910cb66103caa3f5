/*
 * Tests the JPEG colour conversion. Three lookup tables give the offsets that are added to Y: R
 * uses red[Cr], B uses blue[Cb] and G uses green[Cr + Cb/2], each clamped to 0..255.
 * convertToRgbRows fills separate R, G and B rows. packDirectRow packs 24-bit pixels in either
 * byte order and 15- and 16-bit words. chooseConversion picks a variant from the session's colour
 * spaces, the screen depth and the JPEG options. Tables builds the tables for each test, and pack
 * writes into a row padded with 0xEE so any write past the end shows. The parameterised tests
 * repeat the row checks on each vector path.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/card_driver.h"
#include "display/display_state.h"
#include "display/screen_writer.h"
#include "sources/colour_convert.h"
#include "sources/picture_pool.h"
#include "tests/common/vector_paths.h"

using namespace sources;

namespace {

// Red and blue have 256 entries, one per chroma value. Green has 385, indexed by Cr + Cb/2, at
// most 255 + 127 = 382. t holds pointers into r, b and g, so a Tables must stay where it was built
// while t is in use.
struct Tables {
    std::vector<int16_t> r, b, g;
    ColourTables t;
    Tables() {
        for (int i = 0; i < 256; ++i) r.push_back(redFromCrEntry(i)), b.push_back(blueFromCbEntry(i));
        for (int i = 0; i < 385; ++i) g.push_back(greenFromChromaEntry(i));
        t = {r.data(), b.data(), g.data()};
    }
};

std::vector<uint8_t> pack(const Tables& t, ConversionVariant v, bool redFirst, const YccRow& in, uint32_t width,
                          bool (*adjust)(uint8_t&, uint8_t&, uint8_t&) = nullptr) {
    // Three bytes per pixel fit the widest format, and the extra three bytes of 0xEE guard the end
    // of the row.
    std::vector<uint8_t> out(width * 3 + 3, 0xEE);
    packDirectRow(t.t, v, redFirst, in, width, out.data(), adjust);
    return out;
}

}  // namespace

TEST(ColourTables, EndsAndMidGrey) {
    EXPECT_EQ(redFromCrEntry(0), -179);
    EXPECT_EQ(redFromCrEntry(255), 179);
    EXPECT_EQ(blueFromCbEntry(0), -226);
    EXPECT_EQ(blueFromCbEntry(255), 226);
    EXPECT_EQ(greenFromChromaEntry(0), 137);
    EXPECT_EQ(greenFromChromaEntry(384), -137);
    // For mid grey, red[128] and blue[128] are 1 and green[128 + 64] is 0, so 128, 128, 128 gives
    // 129, 128, 129.
    EXPECT_EQ(redFromCrEntry(128), 1);
    EXPECT_EQ(blueFromCbEntry(128), 1);
    EXPECT_EQ(greenFromChromaEntry(192), 0);

    Tables t;
    uint8_t y = 128, cb = 128, cr = 128;
    uint8_t r, g, b;
    convertToRgbRows(t.t, YccRow{&y, &cb, &cr, 1, false}, 1, &r, &g, &b);
    EXPECT_EQ(r, 129);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 129);
}

TEST(ColourTables, ClampsAtBothEnds) {
    Tables t;
    uint8_t y[2] = {255, 0}, cb[2] = {255, 0}, cr[2] = {255, 0};
    uint8_t r[2], g[2], b[2];
    convertToRgbRows(t.t, YccRow{y, cb, cr, 1, false}, 2, r, g, b);
    EXPECT_EQ(r[0], 255);  // 255 + 179
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(g[0], 119);  // 255 + green[255 + 127] = 255 - 136
    EXPECT_EQ(r[1], 0);    // 0 - 179
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(g[1], 137);  // 0 + green[0]
}

// One pixel of distinct channels packed in every direct format.
TEST(DirectPacking, FormatsAndByteOrder) {
    Tables t;
    // Choose Y, Cb, Cr so that R, G, B differ clearly.
    uint8_t y = 120, cb = 90, cr = 180;
    YccRow in{&y, &cb, &cr, 1, false};
    uint8_t R, G, B;
    convertToRgbRows(t.t, in, 1, &R, &G, &B);
    ASSERT_NE(R, B);

    auto bgr = pack(t, ConversionVariant::direct24, false, in, 1);
    EXPECT_EQ(bgr[0], B);
    EXPECT_EQ(bgr[1], G);
    EXPECT_EQ(bgr[2], R);
    auto rgb = pack(t, ConversionVariant::direct24, true, in, 1);
    EXPECT_EQ(rgb[0], R);
    EXPECT_EQ(rgb[1], G);
    EXPECT_EQ(rgb[2], B);

    for (bool redFirst : {false, true}) {
        auto w15 = pack(t, ConversionVariant::direct15, redFirst, in, 1);
        // The 15-bit word has five bits per channel with red at bit 10, stored low byte first.
        // Both red-first settings give the same word.
        EXPECT_EQ(w15[0] | w15[1] << 8, (R >> 3) << 10 | (G >> 3) << 5 | (B >> 3));
        EXPECT_EQ(w15[2], 0xEE);  // two bytes per pixel
        auto w16 = pack(t, ConversionVariant::direct16, redFirst, in, 1);
        // The 16-bit word keeps six bits of green, so red moves up to bit 11.
        EXPECT_EQ(w16[0] | w16[1] << 8, (R >> 3) << 11 | (G >> 2) << 5 | (B >> 3));
    }
}

namespace {
// Adds 10 to its first argument unless that would pass 255.
bool redPlusTen(uint8_t& high, uint8_t&, uint8_t&) {
    if (high > 245) return false;
    high = uint8_t(high + 10);
    return true;
}
}  // namespace

// The adjustment's first argument is red in either byte order.
TEST(DirectPacking, AdjustmentLandsOnRedInBothOrdersAndNeverInHalfChroma) {
    Tables t;
    uint8_t y[2] = {120, 120}, cb = 90, cr = 180;
    YccRow in{y, &cb, &cr, 1, false};
    uint8_t R, G, B;
    convertToRgbRows(t.t, YccRow{y, &cb, &cr, 1, false}, 1, &R, &G, &B);
    auto bgr = pack(t, ConversionVariant::direct24, false, in, 1, redPlusTen);
    EXPECT_EQ(bgr[2], R + 10);
    EXPECT_EQ(bgr[0], B);
    auto rgb = pack(t, ConversionVariant::direct24, true, in, 1, redPlusTen);
    EXPECT_EQ(rgb[0], R + 10);
    EXPECT_EQ(rgb[2], B);

    YccRow half{y, &cb, &cr, 1, true};
    // With half chroma the adjustment is never applied. Both pixels have Y 120 and share one
    // chroma sample, so both keep the unadjusted R.
    auto h = pack(t, ConversionVariant::direct24, false, half, 2, redPlusTen);
    EXPECT_EQ(h[2], R);
    EXPECT_EQ(h[5], R);
}

// The half-chroma forms equal the normal forms on chroma replicated over 2x2 blocks, odd widths
// included (the last pixel uses chroma sample (width - 1) / 2).
// Run on every vector path the processor has: the 16-pixel loops must give the tables' values.
class ConversionPathTest : public ::testing::TestWithParam<pc::VectorPath> {
protected:
    testpaths::UseVectorPath path{GetParam()};
};
GLIMT_ON_EVERY_VECTOR_PATH(ConversionPathTest);

// The widths include odd ones. For width 7 the half rows hold 4 chroma samples and pixel 6 uses
// sample 3, and the full rows copy sample x/2 into every pixel x, which states the same mapping.
TEST_P(ConversionPathTest, HalfChromaEqualsNormalFormOnReplicatedChroma) {
    Tables t;
    for (uint32_t width : {1u, 2u, 7u, 16u}) {
        std::vector<uint8_t> y(width), cbHalf((width + 1) / 2), crHalf((width + 1) / 2), cbFull(width), crFull(width);
        for (uint32_t x = 0; x < width; ++x) y[x] = uint8_t(17 * x + 3);
        for (uint32_t c = 0; c < cbHalf.size(); ++c) cbHalf[c] = uint8_t(250 - 31 * c), crHalf[c] = uint8_t(5 + 47 * c);
        for (uint32_t x = 0; x < width; ++x) cbFull[x] = cbHalf[x / 2], crFull[x] = crHalf[x / 2];
        YccRow half{y.data(), cbHalf.data(), crHalf.data(), 1, true};
        YccRow full{y.data(), cbFull.data(), crFull.data(), 1, false};
        for (auto v : {ConversionVariant::direct15, ConversionVariant::direct16, ConversionVariant::direct24})
            for (bool redFirst : {false, true})
                EXPECT_EQ(pack(t, v, redFirst, half, width), pack(t, v, redFirst, full, width)) << width;
        std::vector<uint8_t> a(3 * width), b(3 * width);
        // The three output planes lie end to end in one vector.
        convertToRgbRows(t.t, half, width, a.data(), a.data() + width, a.data() + 2 * width);
        convertToRgbRows(t.t, full, width, b.data(), b.data() + width, b.data() + 2 * width);
        EXPECT_EQ(a, b) << width;
    }
}

// runAtRecoveryPoint returns false and fills failure when chooseConversion fails. A refusal (rgb
// in, rgb out) still counts as a choice. With highQuality, or sampling code 2 at 16 bits, the
// direct form is full. Otherwise it is half. On 8 bits, two-pass gives the full palette form.
TEST(ChooseConversion, VariantsAndRefusals) {
    // The choice reads the screen's records and the JPEG options.
    sources::resetState();
    display::resetState();
    PicturePool pool;
    DecodeServices sv;
    initDecodeServices(sv, pool);
    struct Case {
        ColorSpace source;
        int16_t components;
        ColorSpace out;
        DisplayDepth depth;
        bool highQuality;
        int16_t twoPass;
        int16_t samplingCode;
        const char* failure;  // nullptr: chosen
        ConversionVariant variant;
        bool half;
    };
    using enum ColorSpace;
    using enum DisplayDepth;
    using V = ConversionVariant;
    const char* unsupported = "Unsupported color conversion request";
    const Case cases[] = {
        {ycc, 3, rgb, depth24, true, 0, 3, nullptr, V::direct24, false},
        {ycc, 3, rgb, depth24, false, 0, 3, nullptr, V::direct24, true},
        {ycc, 3, rgb, depth16, false, 0, 2, nullptr, V::direct16, false},
        {ycc, 3, rgb, depth15, false, 1, 3, nullptr, V::direct15, true},
        {ycc, 3, rgb, depth8, false, 0, 3, nullptr, V::palette, true},
        {ycc, 3, rgb, depth8, false, 1, 3, nullptr, V::palette, false},
        {ycc, 3, grey, depth8, true, 0, 3, nullptr, V::grey, false},
        {yiq, 3, grey, depth8, true, 0, 0, nullptr, V::grey, false},
        {grey, 1, grey, depth24, true, 0, 2, nullptr, V::grey, false},
        {rgb, 3, rgb, depth24, true, 0, 0, nullptr, V::refuse, false},
        {yiq, 3, rgb, depth24, true, 0, 0, unsupported, {}, false},
        {cmyk, 4, rgb, depth24, true, 0, 2, unsupported, {}, false},
        {cmyk, 4, grey, depth8, true, 0, 2, unsupported, {}, false},
        {ycc, 2, rgb, depth24, true, 0, 2, "Bogus JPEG colorspace", {}, false},
        {grey, 3, grey, depth24, true, 0, 2, "Bogus JPEG colorspace", {}, false},
        {unknown, 2, rgb, depth24, true, 0, 2, "Unsupported JPEG colorspace", {}, false},
    };
    for (const Case& c : cases) {
        DecodeSession s;
        s.services = &sv;
        s.sourceColorSpace = c.source;
        s.componentCount = c.components;
        s.outColorSpace = c.out;
        s.twoPass = c.twoPass;
        // screenState and jpegOutput are shared state, cleared by the resetState calls at the
        // start of the test.
        display::screenState.currentDepth = int16_t(c.depth);
        jpegOutput.highQuality = c.highQuality;
        ConversionChoice got;
        std::string failure;
        bool ok = runAtRecoveryPoint(
            s, [&] { got = chooseConversion(s, c.samplingCode); }, &failure);
        if (c.failure) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(failure, c.failure);
        } else {
            ASSERT_TRUE(ok) << failure;
            EXPECT_EQ(got.variant, c.variant);
            EXPECT_EQ(got.halfChroma, c.half);
        }
    }
}

// A list-file record that holds an adjustment takes the direct variants' full form, where the
// adjustment is applied; palette variants never adjust and keep their half-chroma form.
TEST(ChooseConversion, RecordWithAnAdjustmentTakesTheFullDirectForm) {
    // The choice reads the screen's records and the JPEG options.
    sources::resetState();
    display::resetState();
    PicturePool pool;
    DecodeServices sv;
    initDecodeServices(sv, pool);
    for (DisplayDepth depth :
         {DisplayDepth::depth15, DisplayDepth::depth16, DisplayDepth::depth24, DisplayDepth::depth8})
        for (int record = 0; record < 3; ++record) {  // none, found without adjustment, with one
            DecodeSession s;
            s.services = &sv;
            s.sourceColorSpace = ColorSpace::ycc;
            s.componentCount = 3;
            s.outColorSpace = ColorSpace::rgb;
            s.twoPass = 0;
            display::screenState.currentDepth = int16_t(depth);
            // Record 1 is found without an adjustment and record 2 holds one. Only record 2 moves
            // the direct depths to full chroma; at 8 bits the choice stays half.
            display::screenWriter.adjustRows = record > 0;
            jpegOutput.highQuality = false;
            jpegOutput.recordAdjusts = record == 2;
            ConversionChoice got;
            std::string failure;
            ASSERT_TRUE(runAtRecoveryPoint(
                s, [&] { got = chooseConversion(s, 3); }, &failure))
                << failure;
            EXPECT_EQ(got.halfChroma, record < 2 || depth == DisplayDepth::depth8) << int(depth) << " " << record;
        }
}

// Every pairing of Y with each table index, in every layout and pixel format, gives the table
// value and the same clamp (long rows take the 16-pixel vector loops; the lengths leave tails).
TEST_P(ConversionPathTest, LongRowsGiveTheTableValuesForEveryPairing) {
    Tables t;
    std::vector<uint8_t> y, cb, cr;
    // Y runs fastest, so each aligned pair of pixels shares its chroma (the half-chroma rows).
    for (int c = 0; c < 256; ++c)
        for (int v = 0; v < 256; ++v) y.push_back(uint8_t(v)), cb.push_back(uint8_t(255 - c)), cr.push_back(uint8_t(c));
    // Each group of 256 Y values uses cr = min(k, 255) and cb = 2 * (k - cr), so cr + cb/2 = k
    // covers every green index from 0 to 382. For example, k = 300 gives cr 255, cb 90 and 255 +
    // 45 = 300.
    for (int k = 0; k < 383; ++k) {
        int r = k < 255 ? k : 255;
        for (int v = 0; v < 256; ++v)
            y.push_back(uint8_t(v)), cr.push_back(uint8_t(r)), cb.push_back(uint8_t(2 * (k - r)));
    }
    auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    std::vector<uint8_t> interleaved, cbHalf, crHalf, otherRow;
    for (size_t i = 0; i < y.size(); ++i) interleaved.insert(interleaved.end(), {y[i], cb[i], cr[i]});
    // Medium-quality one-pass rows take their chroma from the interleaved row above: a Y row whose
    // own chroma differs, so a load that takes chroma from the wrong row shows.
    for (size_t i = 0; i < y.size(); ++i) otherRow.insert(otherRow.end(), {y[i], uint8_t(~cb[i]), uint8_t(~cr[i])});
    // Every other sample, since each aligned pair shares its chroma.
    for (size_t i = 0; i < y.size(); i += 2) cbHalf.push_back(cb[i]), crHalf.push_back(cr[i]);

    for (uint32_t start : {0u, 1u, 2u}) {
        // With y.size() = 256 * 639 = 163584 and start 0, the width is 163579. That leaves 11
        // pixels after the last full block of 16, so the tail code runs too.
        uint32_t width = uint32_t(y.size()) - 5 - start;
        // Half chroma starts on a pair so the shared chroma stays shared.
        uint32_t halfStart = start & ~1u;
        const YccRow layouts[] = {
            {&y[start], &cb[start], &cr[start], 1, false},
            {&interleaved[3 * start], &interleaved[3 * start + 1], &interleaved[3 * start + 2], 3, false},
            {&otherRow[3 * start], &interleaved[3 * start + 1], &interleaved[3 * start + 2], 3, false},
            {&y[halfStart], &cbHalf[halfStart / 2], &crHalf[halfStart / 2], 1, true},
        };
        for (const YccRow& in : layouts) {
            uint32_t first = in.halfChroma ? halfStart : start;
            std::vector<uint8_t> R(width), G(width), B(width);
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t i = first + x;
                R[x] = clamp(y[i] + redFromCrEntry(cr[i]));
                // Integer halving of Cb matches the green table's index, at most 382.
                G[x] = clamp(y[i] + greenFromChromaEntry(cr[i] + cb[i] / 2));
                B[x] = clamp(y[i] + blueFromCbEntry(cb[i]));
            }
            std::vector<uint8_t> r(width), g(width), b(width);
            convertToRgbRows(t.t, in, width, r.data(), g.data(), b.data());
            ASSERT_EQ(r, R) << start << " step " << in.step << " half " << in.halfChroma;
            ASSERT_EQ(g, G) << start << " step " << in.step << " half " << in.halfChroma;
            ASSERT_EQ(b, B) << start << " step " << in.step << " half " << in.halfChroma;

            std::vector<uint8_t> bgr(3 * width), rgb(3 * width), w15(2 * width), w16(2 * width);
            for (uint32_t x = 0; x < width; ++x) {
                bgr[3 * x] = B[x], bgr[3 * x + 1] = G[x], bgr[3 * x + 2] = R[x];
                rgb[3 * x] = R[x], rgb[3 * x + 1] = G[x], rgb[3 * x + 2] = B[x];
                int v15 = (R[x] >> 3) << 10 | (G[x] >> 3) << 5 | B[x] >> 3;
                int v16 = (R[x] >> 3) << 11 | (G[x] >> 2) << 5 | B[x] >> 3;
                w15[2 * x] = uint8_t(v15), w15[2 * x + 1] = uint8_t(v15 >> 8);
                w16[2 * x] = uint8_t(v16), w16[2 * x + 1] = uint8_t(v16 >> 8);
            }
            // The byte right after the row's last pixel must still be the 0xEE guard before the
            // row is cut to its exact size.
            auto packed = [&](ConversionVariant v, bool redFirst, size_t bytes) {
                auto out = pack(t, v, redFirst, in, width);
                EXPECT_EQ(out[bytes], 0xEE) << "wrote past the row";
                out.resize(bytes);
                return out;
            };
            EXPECT_EQ(packed(ConversionVariant::direct24, false, bgr.size()), bgr) << start << " step " << in.step;
            EXPECT_EQ(packed(ConversionVariant::direct24, true, rgb.size()), rgb) << start << " step " << in.step;
            // The 15- and 16-bit words are checked in one byte order each; DirectPacking shows
            // that the order leaves them unchanged.
            EXPECT_EQ(packed(ConversionVariant::direct15, false, w15.size()), w15) << start << " step " << in.step;
            EXPECT_EQ(packed(ConversionVariant::direct16, true, w16.size()), w16) << start << " step " << in.step;
        }
    }
}
