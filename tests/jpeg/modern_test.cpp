// Today's JPEG files behind the modern switch: with it off every refusal stays as it always was;
// with it on progressive and arithmetic-coded files decode in every output path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/jpeg/jpeg_fixture.h"

using namespace jpegtest;

namespace {

// Sets GLIMT_MODERN for one test (the decoder tests run without a virtual PC, so the switch is
// read from the host's environment) and restores it.
class ModernSwitch {
public:
    explicit ModernSwitch(const char* value) {
        if (const char* old = std::getenv("GLIMT_MODERN")) old_ = old, had_ = true;
        if (value)
            setenv("GLIMT_MODERN", value, 1);
        else
            unsetenv("GLIMT_MODERN");
    }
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
EncodeOptions arithmetic(bool progressiveToo) {
    EncodeOptions o;
    o.sampling = s420();
    o.arithmetic = true;
    o.progressive = progressiveToo;
    return o;
}

}  // namespace

TEST(RefusalsOff, TodaysFilesAreRefusedAsAlways) {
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
    for (const char* setting : {static_cast<const char*>(nullptr), "off", "yes"}) {
        ModernSwitch sw(setting);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with GLIMT_MODERN " + (setting ? setting : "unset"));
            Harness h;
            Result r = h.run(c.file);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.failure, c.failure);
            EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "start"), 0) << "refused before the picture starts";
        }
    }
}

namespace {

struct Path {
    const char* name;
    Request request;
};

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
    const uint32_t w = 45, h = 37;  // partial blocks at both edges
    for (Sampling sampling : {s444(), s422(), s420()}) {
        EncodeOptions base;
        base.sampling = sampling;
        auto baseline = encodeJpeg(w, h, base);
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
        for (const Path& path : everyOutputPath()) {
            Harness ref;
            ref.request = path.request;
            Result expected = ref.run(baseline);
            ASSERT_TRUE(expected.ok) << path.name << ": " << expected.failure;
            for (const Coding& coding : codings) {
                SCOPED_TRACE(std::string(coding.name) + ", " + path.name + ", h" +
                             std::to_string(sampling.h[0]) + "v" + std::to_string(sampling.v[0]));
                Harness hn;
                hn.request = path.request;
                Result r = hn.run(coding.file);
                ASSERT_TRUE(r.ok) << r.failure;
                EXPECT_EQ(r.pixels, expected.pixels);
                EXPECT_EQ(r.colormaps, expected.colormaps);
                EXPECT_EQ(r.samplingCode, expected.samplingCode);
                EXPECT_TRUE(std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 1; }));
            }
        }
    }
}

TEST(ModernOn, LargeProgressivePictureInFullColourShowsItsFirstScanFirst) {
    ModernSwitch sw("on");
    const uint32_t w = 1100, h = 1000;  // past a million pixels
    EncodeOptions o;
    o.sampling = s420();
    o.quality = 90;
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
    EXPECT_TRUE(r.keptMatchesWritten);

    // In a palette mode the picture is drawn once, after the whole file is read.
    Harness palette;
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
    EXPECT_EQ(r.failure, "");
    EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "end"), 0);
}

TEST(ModernOn, TwelveBitAndLosslessStillRefuse) {
    ModernSwitch sw("on");
    auto file = encodeJpeg(16, 16);
    size_t sof = findMarker(file, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    auto lossless = file;
    lossless[sof + 1] = 0xC3;
    auto twelveBit = file;
    twelveBit[sof + 4] = 12;  // FF C0, length (2 bytes), precision
    auto progressiveTwelve = twelveBit;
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
    size_t sos = findMarker(file, 0xDA);
    size_t next = file.size() - 2;
    for (size_t i = sos + 2; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] != 0 && !(file[i + 1] >= 0xD0 && file[i + 1] <= 0xD7)) {
            next = i;
            break;
        }
    std::vector<uint8_t> scan(file.begin() + long(sos), file.begin() + long(next));
    std::vector<uint8_t> many(file.begin(), file.begin() + long(next));
    for (int i = 0; i < 120; ++i) many.insert(many.end(), scan.begin(), scan.end());
    many.insert(many.end(), file.begin() + long(next), file.end());
    Harness h;
    Result r = h.run(many);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "Too many scans in JPEG file: more than 100");
}
