// Today's JPEG files behind the modern switch: with it off every refusal stays as it always was;
// with it on progressive and arithmetic-coded files decode in every output path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "tests/jpeg/jpeg_fixture.h"

using namespace jpegtest;

namespace {

// Sets GLIMT_MODERN for one test (the decoder tests run without a virtual PC, so the switch is
// read from the host's environment) and restores it.
class ModernSwitch {
public:
    // Remembers any value already set so the destructor can put it back; a null value unsets the
    // variable.
    explicit ModernSwitch(const char* value) {
        if (const char* old = std::getenv("GLIMT_MODERN")) old_ = old, had_ = true;
        if (value)
            setenv("GLIMT_MODERN", value, 1);
        else
            unsetenv("GLIMT_MODERN");
    }
    // Restores the earlier value, or removes the variable if there was none, so one test's setting
    // never reaches the next.
    ~ModernSwitch() {
        if (had_)
            setenv("GLIMT_MODERN", old_.c_str(), 1);
        else
            unsetenv("GLIMT_MODERN");
    }

private:
    std::string old_;
    bool had_ = false;
};

EncodeOptions progressive() {
    EncodeOptions o;
    o.sampling = s420();
    o.progressive = true;
    return o;
}
// Arithmetic coding at 4:2:0, progressive too when asked.
EncodeOptions arithmetic(bool progressiveToo) {
    EncodeOptions o;
    o.sampling = s420();
    o.arithmetic = true;
    o.progressive = progressiveToo;
    return o;
}

}  // namespace

TEST(RefusalsOff, TodaysFilesAreRefusedAsAlways) {
    // The PNG signature and the head of an IHDR chunk, enough to be told apart from JPEG.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* failure;
    } cases[] = {
        {"progressive", encodeJpeg(16, 16, progressive()), "Unsupported SOF marker type 0xc2"},
        {"arithmetic sequential", encodeJpeg(16, 16, arithmetic(false)), "Arithmetic coding not supported"},
        {"arithmetic progressive", encodeJpeg(16, 16, arithmetic(true)), "Unsupported SOF marker type 0xca"},
        {"png", png, "Not a JPEG file"},
    };
    // Unset, "off" and "yes" must all act like the switch off, each file refused with the same
    // message.
    for (const char* setting : {static_cast<const char*>(nullptr), "off", "yes"}) {
        ModernSwitch sw(setting);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with GLIMT_MODERN " + (setting ? setting : "unset"));
            Harness h;
            Result r = h.run(c.file);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.failure, c.failure);
            // A refusal must come before the sink is told that the picture starts.
            EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "start"), 0) << "refused before the picture starts";
        }
    }
}

namespace {

struct Path {
    const char* name;
    Request request;
};

// Eight requests: 24-bit at high and medium quality, 16- and 15-bit, grey at 8 bits, 256 colours
// in one and in two passes, and 16 colours. Everything else keeps Request's defaults, including
// dither and keepRows on.
std::vector<Path> everyOutputPath() {
    using sources::DisplayDepth;
    std::vector<Path> paths;
    auto add = [&](const char* name, DisplayDepth depth, bool twoPass = false, bool grey = false, bool high = true) {
        Request r;
        r.depth = depth;
        r.twoPass = twoPass;
        r.grayscale = grey;
        r.highQuality = high;
        paths.push_back({name, r});
    };
    add("24-bit", DisplayDepth::depth24);
    add("24-bit medium quality", DisplayDepth::depth24, false, false, false);
    add("16-bit", DisplayDepth::depth16);
    add("15-bit", DisplayDepth::depth15);
    add("grey", DisplayDepth::depth8, false, true);
    add("256 colours one pass", DisplayDepth::depth8);
    add("256 colours two passes", DisplayDepth::depth8, true);
    add("16 colours", DisplayDepth::depth4);
    return paths;
}

// The position of a JPEG marker's first byte (FF xx), or npos.
size_t findMarker(const std::vector<uint8_t>& f, uint8_t marker) {
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == marker) return i;
    return std::string::npos;
}

}  // namespace

// Progressive and arithmetic coding carry the same coefficients as a baseline file, so with the
// switch on each must give exactly the baseline file's picture, whatever the output path.
TEST(ModernOn, ProgressiveAndArithmeticDecodeInEveryOutputPath) {
    ModernSwitch sw("on");
    // Neither size is a multiple of 8 or 16, so every sampling has partial blocks on the right and
    // at the bottom.
    const uint32_t w = 45, h = 37;  // partial blocks at both edges
    for (Sampling sampling : {s444(), s422(), s420()}) {
        EncodeOptions base;
        base.sampling = sampling;
        auto baseline = encodeJpeg(w, h, base);
        // Each variant copies the baseline's options and changes only the coding.
        EncodeOptions prog = base, ari = base, ariProg = base;
        prog.progressive = true;
        ari.arithmetic = true;
        ariProg.progressive = ariProg.arithmetic = true;
        struct Coding {
            const char* name;
            std::vector<uint8_t> file;
        } codings[] = {{"progressive", encodeJpeg(w, h, prog)},
                       {"arithmetic", encodeJpeg(w, h, ari)},
                       {"arithmetic progressive", encodeJpeg(w, h, ariProg)}};
        // The reference is the baseline file run through this decoder on the same path, so even
        // quantized output must match exactly.
        for (const Path& path : everyOutputPath()) {
            Harness ref;
            ref.request = path.request;
            Result expected = ref.run(baseline);
            ASSERT_TRUE(expected.ok) << path.name << ": " << expected.failure;
            for (const Coding& coding : codings) {
                SCOPED_TRACE(std::string(coding.name) + ", " + path.name + ", h" + std::to_string(sampling.h[0]) + "v" +
                             std::to_string(sampling.v[0]));
                Harness hn;
                hn.request = path.request;
                Result r = hn.run(coding.file);
                ASSERT_TRUE(r.ok) << r.failure;
                EXPECT_EQ(r.pixels, expected.pixels);
                EXPECT_EQ(r.colormaps, expected.colormaps);
                EXPECT_EQ(r.samplingCode, expected.samplingCode);
                // At this size, on every path, each row must be written exactly once.
                EXPECT_TRUE(std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 1; }));
            }
        }
    }
}

TEST(ModernOn, LargeProgressivePictureInFullColourShowsItsFirstScanFirst) {
    ModernSwitch sw("on");
    // 1100 x 1000 is 1,100,000 pixels.
    const uint32_t w = 1100, h = 1000;  // past a million pixels
    EncodeOptions o;
    o.sampling = s420();
    o.quality = 90;
    // Both files share every option but progression, so the baseline decode is the expected final
    // picture.
    auto baseline = encodeJpeg(w, h, o);
    o.progressive = true;
    auto file = encodeJpeg(w, h, o);
    Harness ref;
    Result expected = ref.run(baseline);
    ASSERT_TRUE(expected.ok);

    Harness full;
    Result r = full.run(file);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 2; }))
        << "every row drawn by the first scan and again by the final picture";
    EXPECT_EQ(r.pixels, expected.pixels) << "the final picture is the whole file's";
    // The kept rows must hold the final picture, not the first scan's.
    EXPECT_TRUE(r.keptMatchesWritten);

    // In a palette mode the picture is drawn once, after the whole file is read.
    Harness palette;
    // Colour at 8 bits takes the quantizing path.
    palette.request.depth = sources::DisplayDepth::depth8;
    Result q = palette.run(file);
    ASSERT_TRUE(q.ok) << q.failure;
    EXPECT_TRUE(std::all_of(q.rowWrites.begin(), q.rowWrites.end(), [](int n) { return n == 1; }));
}

TEST(ModernOn, EscWhileTheRestOfTheFileIsReadEndsThePicture) {
    ModernSwitch sw("on");
    EncodeOptions o;
    o.sampling = s420();
    o.progressive = true;
    auto file = encodeJpeg(1100, 1000, o);
    Harness h;
    // The early pass polls once per row group (63 of them); the next poll is between scans.
    h.keys.atPoll = 64;
    Result r = h.run(file);
    EXPECT_FALSE(r.ok);
    // A key press ends the decode with no failure message, and the sink never sees the picture
    // end.
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "end"), 0);
}

TEST(ModernOn, TwelveBitAndLosslessStillRefuse) {
    ModernSwitch sw("on");
    auto file = encodeJpeg(16, 16);
    // The baseline frame header, patched in place by all three variants.
    size_t sof = findMarker(file, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    auto lossless = file;
    // The marker's second byte turns SOF0 into SOF3, the lossless frame type.
    lossless[sof + 1] = 0xC3;
    auto twelveBit = file;
    twelveBit[sof + 4] = 12;  // FF C0, length (2 bytes), precision
    auto progressiveTwelve = twelveBit;
    // Progressive and 12-bit together must still be refused for the precision.
    progressiveTwelve[sof + 1] = 0xC2;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* failure;
    } cases[] = {
        {"lossless", lossless, "Unsupported SOF marker type 0xc3"},
        {"12-bit", twelveBit, "Unsupported JPEG data precision 12"},
        {"12-bit progressive", progressiveTwelve, "Unsupported JPEG data precision 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Result r = h.run(c.file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, c.failure);
    }
}

TEST(ModernOn, ScanLimitHoldsForProgressiveFiles) {
    ModernSwitch sw("on");
    // A progressive file whose scans repeat past the limit: the DC scan sent again and again.
    EncodeOptions o;
    o.progressive = true;
    auto file = encodeJpeg(16, 16, o);
    // Finds the first scan header, then the first marker after its coded data: FF followed by
    // neither 0 (a stuffed byte) nor D0..D7 (restart markers).
    size_t sos = findMarker(file, 0xDA);
    // When no such marker is found, the position of the last two bytes, the EOI.
    size_t next = file.size() - 2;
    for (size_t i = sos + 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] != 0 && !(file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7)) {
            next = i;
            break;
        }
    // One complete scan: its header and its coded data.
    std::vector<uint8_t> scan(file.begin() + long(sos), file.begin() + long(next));
    std::vector<uint8_t> many(file.begin(), file.begin() + long(next));
    // 120 extra copies push the count well past the limit of 100 named in the failure.
    for (int i = 0; i < 120; ++i) many.insert(many.end(), scan.begin(), scan.end());
    many.insert(many.end(), file.begin() + long(next), file.end());
    Harness h;
    Result r = h.run(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "Too many scans in JPEG file: more than 100");
}

// ---- Exif orientation -------------------------------------------------------------------------

namespace {

// An APP1 Exif segment (marker and length included) whose first directory holds `entries`.
std::vector<uint8_t> exifSegment(bool little, const std::vector<std::array<uint32_t, 4>>& entries,
                                 const char* order = nullptr, uint32_t ifdOffset = 8, int countOverride = -1) {
    // TIFF data in the chosen byte order: the two-byte order mark, 42, then the first directory's
    // offset, where 8 puts it right after this 8-byte header. After it come the entry count, one
    // 12-byte entry per item and a zero next-directory offset.
    std::vector<uint8_t> t;
    auto u16 = [&](uint32_t v) {
        t.push_back(uint8_t(little ? v : v >> 8));
        t.push_back(uint8_t(little ? v >> 8 : v));
    };
    auto u32 = [&](uint32_t v) {
        if (little) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    const char* mark = order ? order : (little ? "II" : "MM");
    t.push_back(uint8_t(mark[0]));
    t.push_back(uint8_t(mark[1]));
    u16(42);
    u32(ifdOffset);
    // countOverride lets a test claim more entries than are written.
    u16(countOverride >= 0 ? uint32_t(countOverride) : uint32_t(entries.size()));
    for (const auto& e : entries) {  // tag, type, count, value (a SHORT in the first two bytes)
        u16(e[0]);
        u16(e[1]);
        u32(e[2]);
        u16(e[3]);
        u16(0);
    }
    u32(0);  // no next directory
    // APP1 marker, two length bytes filled in below, then the Exif name with its two zero bytes.
    std::vector<uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    for (uint8_t b : t) seg.push_back(b);
    // The length covers itself and all that follows the marker. With one entry the TIFF part is 26
    // bytes and the segment 36, so the length is 34.
    size_t length = seg.size() - 2;
    seg[2] = uint8_t(length >> 8);
    seg[3] = uint8_t(length);
    return seg;
}

std::vector<uint8_t> withSegments(const std::vector<uint8_t>& jpeg, std::initializer_list<std::vector<uint8_t>> segs) {
    // New segments go straight after SOI, before the encoder's own segments.
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    for (const auto& s : segs) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A single Orientation entry: tag 0x0112, type 3 (SHORT), count 1.
std::vector<uint8_t> oriented(const std::vector<uint8_t>& jpeg, int orientation, bool little = true) {
    return withSegments(jpeg, {exifSegment(little, {{0x0112, 3, 1, uint32_t(orientation)}})});
}

// Where display pixel (x, y) of a picture turned by `o` comes from in the stored W x H picture.
void storedPixel(int o, uint32_t x, uint32_t y, uint32_t W, uint32_t H, uint32_t& sx, uint32_t& sy) {
    // Orientations 5..8 swap the axes before flipping. For 6 with W 21 and H 10 the display is 10
    // wide, and display (0, 0) reads stored (0, 9), so the stored left column becomes the top row
    // read bottom up.
    bool transposed = o >= 5, flipX = o == 2 || o == 3 || o == 7 || o == 8,
         flipY = o == 3 || o == 4 || o == 6 || o == 7;
    sx = transposed ? y : x;
    sy = transposed ? x : y;
    if (flipX) sx = W - 1 - sx;
    if (flipY) sy = H - 1 - sy;
}

}  // namespace

TEST(ExifOrientation, EightOrientationsShowTheTurnedPicture) {
    ModernSwitch sw("on");
    const uint32_t W = 21, H = 10;  // not square, partial blocks
    EncodeOptions o;
    o.sampling = s444();
    const auto upright = encodeJpeg(W, H, o);
    for (const Path& path : everyOutputPath()) {
        Request request = path.request;
        request.dither = false;  // error diffusion follows the order rows are made in
        Harness ref;
        ref.request = request;
        // The upright file decoded on the same path is the source every turned pixel is checked
        // against.
        Result stored = ref.run(upright);
        ASSERT_TRUE(stored.ok) << stored.failure;
        const int bpp = stored.bytesPerPixel;
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (bool little : {true, false}) {
                SCOPED_TRACE(std::string(path.name) + ", orientation " + std::to_string(orientation) +
                             (little ? " II" : " MM"));
                Harness h;
                h.request = request;
                Result r = h.run(oriented(upright, orientation, little));
                ASSERT_TRUE(r.ok) << r.failure;
                const bool turns = orientation >= 5;
                // Orientations 5..8 swap width and height.
                ASSERT_EQ(r.width, turns ? H : W);
                ASSERT_EQ(r.height, turns ? W : H);
                // Turning must not change the palette.
                EXPECT_EQ(r.colormaps, stored.colormaps);
                EXPECT_TRUE(std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 1; }));
                EXPECT_TRUE(r.keptMatchesWritten);
                // Mismatches are counted rather than each reported, so the failure stays short.
                int bad = 0;
                for (uint32_t y = 0; y < r.height; ++y)
                    for (uint32_t x = 0; x < r.width; ++x) {
                        uint32_t sx, sy;
                        storedPixel(orientation, x, y, W, H, sx, sy);
                        const uint8_t* got = &r.pixels[(size_t(y) * r.width + x) * bpp];
                        const uint8_t* want = &stored.pixels[(size_t(sy) * W + sx) * bpp];
                        if (std::memcmp(got, want, size_t(bpp)) != 0) ++bad;
                    }
                EXPECT_EQ(bad, 0);
            }
    }
}

// With the switch off, orientation 6 changes nothing: same width, same pixels.
TEST(ExifOrientation, IgnoredWithoutTodaysFiles) {
    ModernSwitch sw("off");
    auto upright = encodeJpeg(21, 10);
    Harness a, b;
    Result stored = a.run(upright);
    Result r = b.run(oriented(upright, 6));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.width, 21u);
    EXPECT_EQ(r.pixels, stored.pixels);
}

TEST(ExifOrientation, HostileOrDamagedBlocksAreIgnored) {
    ModernSwitch sw("on");
    const auto upright = encodeJpeg(21, 10);
    std::vector<std::array<uint32_t, 4>> six = {{0x0112, 3, 1, 6}};
    // Dropping eight bytes removes the entry's value field and the next-directory offset.
    auto cut = exifSegment(true, six);
    cut.resize(cut.size() - 8);  // the directory runs past the segment's end
    // Only the low length byte is rewritten; the high one is already 0 for a segment this small.
    cut[3] = uint8_t(cut.size() - 2);
    // In "points back at itself", the 0x8769 entry's offset 8 is the first directory again, where
    // orientation is 1.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"wrong byte-order mark", withSegments(upright, {exifSegment(true, six, "IM")})},
        {"directory offset past the segment", withSegments(upright, {exifSegment(true, six, nullptr, 0xFFFFFFF0u)})},
        {"directory offset inside the header", withSegments(upright, {exifSegment(true, six, nullptr, 2)})},
        {"entry count past the segment", withSegments(upright, {exifSegment(false, six, nullptr, 8, 60000)})},
        {"directory cut by the segment's end", withSegments(upright, {cut})},
        {"orientation as a LONG", withSegments(upright, {exifSegment(true, {{0x0112, 4, 1, 6}})})},
        {"orientation 9", withSegments(upright, {exifSegment(true, {{0x0112, 3, 1, 9}})})},
        {"orientation 0", withSegments(upright, {exifSegment(true, {{0x0112, 3, 1, 0}})})},
        {"two values", withSegments(upright, {exifSegment(true, {{0x0112, 3, 2, 6}})})},
        {"a damaged block before a good one: only the first counts",
         withSegments(upright, {exifSegment(true, six, "XX"), exifSegment(true, six)})},
        {"a block that points back at itself",
         withSegments(upright, {exifSegment(true, {{0x8769, 4, 1, 8}, {0x0112, 3, 1, 1}})})},
        {"only the Exif name", withSegments(upright, {{0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0}})},
    };
    // Every case must decode without failure as the upright picture: 21 wide with identical
    // pixels.
    Harness a;
    Result stored = a.run(upright);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Result r = h.run(c.file);
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.width, 21u);
        EXPECT_EQ(r.pixels, stored.pixels);
    }
    // A good block after another APP1 segment that is not Exif still counts.
    Harness h;
    // An APP1 segment named "http"; its length of 7 is two length bytes and five name bytes.
    std::vector<uint8_t> xmp = {0xFF, 0xE1, 0, 7, 'h', 't', 't', 'p', 0};
    Result r = h.run(withSegments(upright, {xmp, exifSegment(true, six)}));
    ASSERT_TRUE(r.ok) << r.failure;
    // Orientation 6 from the later Exif block turns 21 x 10 into 10 wide.
    EXPECT_EQ(r.width, 10u);
}

// Only the header is opened; orientation 8 transposes, so the session already reports 10 x 21, and
// releaseAll frees the pool before the recovery point returns.
TEST(ExifOrientation, HeaderAloneGivesTheTurnedSize) {
    ModernSwitch sw("on");
    auto file = oriented(encodeJpeg(21, 10), 8);
    sources::PicturePool pool;
    sources::DecodeServices services;
    sources::initDecodeServices(services, pool);
    sources::DecodeOps ops;
    sources::MemoryInput input(file.data(), file.size());
    sources::DecodeSession s;
    s.ops = &ops;
    s.services = &services;
    s.input = &input;
    sources::setDecodingDefaults(s);
    ASSERT_TRUE(sources::runAtRecoveryPoint(s, [&] {
        sources::sourceKindOf(s);
        ops.openImage(s);
        services.releaseAll(s);
    }));
    EXPECT_EQ(s.width, 10u);
    EXPECT_EQ(s.height, 21u);
}
