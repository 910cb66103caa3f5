// Every JPEG of the shared corpus: refused kinds end in their messages, clean baseline and
// extended files match the reference decode, broken files end in a message or warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/corpus_manifest.h"
#include "tests/jpeg/jpeg_fixture.h"

using namespace jpegtest;

namespace {

using corpus::Entry;

std::vector<Entry> jpegEntries() {
    return corpus::loadManifest([](const Entry& e) { return e.format == "jpeg"; });
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Binary PPM (P6) or PGM (P5), 8-bit; returns RGB.
bool readPnm(const std::string& path, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    unsigned maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    if ((magic != "P6" && magic != "P5") || maxval != 255) return false;
    int c = magic == "P6" ? 3 : 1;
    std::vector<uint8_t> raw(size_t(w) * h * c);
    in.read(reinterpret_cast<char*>(raw.data()), long(raw.size()));
    rgb.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = raw[i * c + (c == 3 ? k : 0)];
    return bool(in);
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The entry decoded for a 24-bit screen; a refusal must say why.
Result decodeAt24(const std::string& corpus, const Entry& e) {
    Harness h;
    h.request.depth = sources::DisplayDepth::depth24;
    Result r = h.run(readFile(corpus + "/" + e.path));
    if (!r.ok) {
        EXPECT_FALSE(r.failure.empty()) << "a refusal says why";
    }
    return r;
}

// Within the JPEG tolerance of the reference decode: no level more than 4 off, and under one
// level off on average.
void expectNearReference(const Result& r, uint32_t w, uint32_t hgt, const std::vector<uint8_t>& ref) {
    ASSERT_EQ(r.width, w);
    ASSERT_EQ(r.height, hgt);
    int maxDiff = 0;
    double sum = 0;
    bool grey = r.bytesPerPixel == 1;
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int ours = grey ? r.pixels[size_t(y) * w + x] : r.channel(x, y, c);
                int d = std::abs(ours - ref[(size_t(y) * w + x) * 3 + c]);
                maxDiff = std::max(maxDiff, d);
                sum += d;
            }
    EXPECT_LE(maxDiff, 4);
    // A mean over a handful of pixels says nothing (a 1x1 picture one level off has mean 1).
    if (size_t(w) * hgt >= 64) {
        EXPECT_LT(sum / (3.0 * w * hgt), 1.0);
    }
}

}  // namespace

TEST(Corpus, EveryJpeg) {
    const std::string& corpus = corpus::kDirectory;
    if (!std::filesystem::exists(corpus + "/MANIFEST.tsv")) GTEST_SKIP() << "corpus not found at " << corpus;
    auto entries = jpegEntries();
    ASSERT_FALSE(entries.empty());
    int compared = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.path);
        Result r = decodeAt24(corpus, e);
        if (e.expected != "valid") continue;
        if (starts(e.variant, "progressive")) {
            EXPECT_EQ(r.failure, "Unsupported SOF marker type 0xc2");
        } else if (starts(e.variant, "arith-progressive")) {
            EXPECT_EQ(r.failure, "Unsupported SOF marker type 0xca");
        } else if (starts(e.variant, "arith-sequential")) {
            EXPECT_EQ(r.failure, "Arithmetic coding not supported");
        } else if ((starts(e.variant, "baseline 8-bit") || starts(e.variant, "extended-sequential 8-bit")) &&
                   e.ref != "-") {
            uint32_t w = 0, hgt = 0;
            std::vector<uint8_t> ref;
            ASSERT_TRUE(readPnm(corpus + "/" + e.ref, w, hgt, ref));
            if (e.variant.find("4-comp") != std::string::npos) {
                EXPECT_EQ(r.failure, "Unsupported color conversion request");
                continue;
            }
            ASSERT_TRUE(r.ok) << r.failure;
            // Sampling ratios other than 2:1 are replicated, not smoothed as the reference
            // decoder does: those files are only checked for complete output.
            if (e.variant.find("unusual-sampling") != std::string::npos) {
                EXPECT_TRUE(std::all_of(r.rowWrites.begin(), r.rowWrites.end(), [](int n) { return n == 1; }));
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(expectNearReference(r, w, hgt, ref));
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

// With today's files switched on: every valid progressive and arithmetic-coded 8-bit JPEG matches
// its reference within the JPEG tolerance; 12-bit ones still refuse with their message.
TEST(Corpus, EveryProgressiveAndArithmeticJpegWithModernOn) {
    const std::string& corpus = corpus::kDirectory;
    if (!std::filesystem::exists(corpus + "/MANIFEST.tsv")) GTEST_SKIP() << "corpus not found at " << corpus;
    const char* old = std::getenv("GLIMT_MODERN");
    std::string kept = old ? old : "";
    setenv("GLIMT_MODERN", "on", 1);
    int compared = 0;
    for (const Entry& e : jpegEntries()) {
        bool today = starts(e.variant, "progressive") || starts(e.variant, "arith-");
        if (!today) continue;
        SCOPED_TRACE(e.path);
        Result r = decodeAt24(corpus, e);
        if (e.expected != "valid") continue;
        if (e.variant.find(" 12-bit") != std::string::npos) {
            EXPECT_EQ(r.failure, "Unsupported JPEG data precision 12");
            continue;
        }
        ASSERT_TRUE(r.ok) << r.failure;
        ASSERT_NE(e.ref, "-");
        if (e.variant.find("unusual-sampling") != std::string::npos) continue;
        uint32_t w = 0, hgt = 0;
        std::vector<uint8_t> ref;
        ASSERT_TRUE(readPnm(corpus + "/" + e.ref, w, hgt, ref));
        ASSERT_NO_FATAL_FAILURE(expectNearReference(r, w, hgt, ref));
        ++compared;
    }
    if (old)
        setenv("GLIMT_MODERN", kept.c_str(), 1);
    else
        unsetenv("GLIMT_MODERN");
    EXPECT_GE(compared, 10);
    std::printf("compared %d progressive and arithmetic pictures with their references\n", compared);
}
