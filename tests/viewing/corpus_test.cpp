// Every valid picture of the shared corpus shown through viewFile on a fresh virtual PC, in-process
// (hundreds of pictures: a process per picture would make the suite slow). The scan-out taken when
// the view keys wait is compared with the file's reference decode over the picture's window.
//
// Which files our readers support is predicted from the manifest's description of each file, with
// the same rules as the readers' own corpus test. Supported full-colour pictures must equal their
// reference exactly in a 24-bit mode; colormapped and grey pictures go to a palette mode whatever
// full-colour modes exist, so they are compared after the DAC's 6-bit rounding (BMPs are not among
// them: the reader applies their colour map itself); JPEGs within the
// decoder's tolerance (4 levels, mean below 1).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "tests/common/corpus_manifest.h"
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

const std::string kCorpus = corpus::kDirectory;
using corpus::Entry;

std::vector<Entry> loadValidEntries() {
    return corpus::loadManifest([](const Entry& e) { return e.expected == "valid"; });
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// What showing a valid file must give.
struct Prediction {
    enum What { shown, refused, notCompared } what = shown;
    bool palette = false;  // a colormapped or grey picture: an 8-bit mode
    int tolerance = 0;     // per sample, before the DAC's rounding
    bool jpeg = false;     // the JPEG tolerance
};

Prediction predict(const Entry& e) {
    Prediction p;
    const std::string& v = e.variant;
    auto side = [](const std::string& n) { return n == "-" ? 0L : std::stol(n); };
    if (side(e.width) > 32767 || side(e.height) > 32767) return {Prediction::refused};
    if (e.format == "jpeg") {
        p.jpeg = true;
        p.tolerance = 4;
        p.palette = contains(v, " grey");
        if (!startsWith(v, "baseline 8-bit") && !startsWith(v, "extended-sequential 8-bit")) {
            // Progressive, arithmetic, 12-bit and lossless files are refused.
            return {Prediction::refused};
        }
        if (contains(v, "4-comp")) return {Prediction::refused};
        // Unusual sampling ratios are replicated, not smoothed as the reference decoder does.
        if (e.ref == "-" || contains(v, "unusual-sampling")) p.what = Prediction::notCompared;
        return p;
    }
    if (e.format == "gif") {
        p.palette = true;
        return p;
    }
    if (e.format == "ppm") {
        if (contains(v, "P1 ") || contains(v, "P4 ") || contains(v, "P7 ")) return {Prediction::refused};
        p.palette = contains(v, "P2 ") || contains(v, "P5 ");
        return p;
    }
    if (e.format == "tga") {
        if (contains(v, "id-field")) return {Prediction::refused};  // first byte not 0: the JPEG decoder refuses it
        if (contains(v, "colour map type 1") && !contains(v, "x 24-bit")) return {Prediction::refused};
        if ((contains(v, "type 3 ") || contains(v, "type 11 ")) && !contains(v, " 8-bit")) return {Prediction::refused};
        // A grey Targa has no colour map: it goes the full-colour way.
        p.palette = contains(v, "type 1 ") || contains(v, "type 9 ");
        // 5-bit values expand as (v * 255) / 31; the reference rounds: one step apart at most.
        if (contains(v, "16-bit")) p.tolerance = 1;
        return p;
    }
    // BMP
    if (!contains(v, "OS/2 1.x (12-byte)") && !contains(v, "Windows (40-byte)")) return {Prediction::refused};
    if (!contains(v, " 8-bit ") && !contains(v, " 24-bit ")) return {Prediction::refused};
    if (contains(v, "planes=")) return {Prediction::refused};
    if (contains(v, "RLE") || contains(v, "BITFIELDS") || contains(v, "JPEG") || contains(v, "PNG"))
        return {Prediction::refused};
    // The reader applies an 8-bit file's colour map itself: every BMP arrives as full colour.
    return p;
}

// The DAC keeps 6 bits of each palette value; the scan-out widens them again.
int dacRound(int v) { return ((v >> 2) << 2) | ((v >> 2) >> 4); }

// The largest modes of the VESA board, full colour and 256 colours.
const std::vector<VideoMode> kCorpusModes = {
    k640x480x24,
    k800x600x24,
    vesa(1024, 768, display::depth24, 0x118, 3072),
    vesa(1280, 1024, display::depth24, 0x11B, 3840),
    k640x480x8,
    k800x600x8,
    k1024x768x8,
    vesa(1280, 1024, display::depth8, 0x107, 1280),
};

class CorpusViewing : public InProcess, public ::testing::WithParamInterface<Entry> {
protected:
    void SetUp() override {
        InProcess::SetUp();
        if (HasFatalFailure()) return;
        writeConfig(kCorpusModes, [](settings::ViewerSettings& v) {
            v.set(settings::shrinkEnabled, false);
            v.set(settings::highQuality, true);
            v.twiddle = 0;
        });
        boot();
    }
};

TEST_P(CorpusViewing, ShowsTheReferenceDecode) {
    const Entry& e = GetParam();
    SCOPED_TRACE(e.path + " [" + e.variant + "]");
    const Prediction want = predict(e);
    // The file is read in place, under a plain DOS name.
    const std::string name = "PIC." + std::string(e.format == "jpeg" ? "JPG" : e.format);
    ASSERT_EQ(symlink((kCorpus + "/" + e.path).c_str(), (base_ / "c" / name).c_str()), 0);

    view(name);

    const bool failed = frontend_.failureTone();
    if (want.what == Prediction::refused) {
        EXPECT_TRUE(failed) << "a file our readers refuse is reported";
        return;
    }
    ASSERT_FALSE(failed) << "failure or warning tone for a valid file";
    ASSERT_EQ(frontend_.screens.size(), 1u) << "the view keys wait once, and nothing else does";
    const pc::Screen& s = frontend_.screens[0];
    ASSERT_FALSE(s.text);
    ASSERT_EQ(s.depthBits, want.palette ? 8 : 24);
    if (want.what == Prediction::notCompared) return;

    Image ref;
    ASSERT_TRUE(readPnm(kCorpus + "/" + e.ref, ref)) << e.ref;
    // The picture's window: centred when it is narrower (lower) than the screen, else the middle
    // of the picture fills the screen.
    auto window = [](int picture, int screen, int& screenStart, int& pictureStart, int& count) {
        if (picture <= screen) {
            screenStart = (screen - picture) / 2;
            pictureStart = 0;
            count = picture;
        } else {
            screenStart = 0;
            pictureStart = picture / 2 - screen / 2;
            count = screen;
        }
    };
    int sx, px, nx, sy, py, ny;
    window(ref.width, s.width, sx, px, nx);
    window(ref.height, s.height, sy, py, ny);

    size_t bad = 0, firstBad = 0;
    double sum = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const uint8_t* got = &s.rgb[(size_t(sy + y) * s.width + sx + x) * 3];
            const uint8_t* r = ref.at(px + x, py + y);
            for (int c = 0; c < 3; ++c) {
                int lo = std::max(r[c] - want.tolerance, 0), hi = std::min(r[c] + want.tolerance, 255);
                if (want.palette) lo = dacRound(lo), hi = dacRound(hi);
                if (got[c] < lo || got[c] > hi) {
                    if (bad++ == 0) firstBad = size_t(y) * nx + x;
                }
                sum += std::abs(int(got[c]) - (want.palette ? dacRound(r[c]) : r[c]));
            }
        }
    EXPECT_EQ(bad, 0u) << "first difference at window pixel x " << firstBad % size_t(nx) << ", y "
                       << firstBad / size_t(nx) << " of " << nx << " x " << ny;
    // A mean over a handful of pixels says nothing (one pixel one level off has mean 1).
    if (want.jpeg && !want.palette && size_t(nx) * ny >= 64) {
        EXPECT_LT(sum / (3.0 * nx * ny), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusViewing, ::testing::ValuesIn(loadValidEntries()), corpus::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusViewing);

// With today's files on (GLIMT_MODERN=on in the program's DOS environment): every valid PNG and
// every valid 8-bit progressive or arithmetic-coded JPEG is shown as its reference.
std::vector<Entry> loadTodaysEntries() {
    return corpus::loadManifest([](const Entry& e) {
        if (e.expected != "valid") return false;
        if (e.format == "png") return true;
        return e.format == "jpeg" && (startsWith(e.variant, "progressive 8-bit") || startsWith(e.variant, "arith-"));
    });
}

class CorpusViewingModern : public CorpusViewing {
protected:
    void SetUp() override {
        CorpusViewing::SetUp();
        if (HasFatalFailure()) return;
        pc::setEnvironmentEntry("GLIMT_MODERN", "on");
    }
};

TEST_P(CorpusViewingModern, ShowsTodaysFilesAsTheirReference) {
    const Entry& e = GetParam();
    SCOPED_TRACE(e.path + " [" + e.variant + "]");
    const std::string name = "PIC." + std::string(e.format == "jpeg" ? "JPG" : "PNG");
    ASSERT_EQ(symlink((kCorpus + "/" + e.path).c_str(), (base_ / "c" / name).c_str()), 0);
    view(name);
    ASSERT_FALSE(frontend_.failureTone()) << "failure or warning tone for a valid file";
    ASSERT_FALSE(frontend_.screens.empty());
    const pc::Screen& s = frontend_.screens.back();
    ASSERT_FALSE(s.text);
    const bool jpeg = e.format == "jpeg";
    const bool palette = !jpeg && !startsWith(e.variant, "truecolour");
    ASSERT_EQ(s.depthBits, palette ? 8 : 24);
    // The reference decoder does not apply a truecolour file's colour key (the reader's own test
    // shows those pixels are the only difference); unusual JPEG sampling is smoothed there.
    if ((!palette && contains(e.variant, "tRNS")) || e.ref == "-" || contains(e.variant, "unusual-sampling")) return;
    Image ref;
    ASSERT_TRUE(readPnm(kCorpus + "/" + e.ref, ref)) << e.ref;
    const int tolerance = jpeg ? 4 : 0;
    int nx = std::min(ref.width, s.width), ny = std::min(ref.height, s.height);
    int sx = ref.width <= s.width ? (s.width - ref.width) / 2 : 0,
        px = ref.width <= s.width ? 0 : ref.width / 2 - s.width / 2;
    int sy = ref.height <= s.height ? (s.height - ref.height) / 2 : 0,
        py = ref.height <= s.height ? 0 : ref.height / 2 - s.height / 2;
    size_t bad = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const uint8_t* got = &s.rgb[(size_t(sy + y) * s.width + sx + x) * 3];
            const uint8_t* r = ref.at(px + x, py + y);
            for (int c = 0; c < 3; ++c) {
                int lo = std::max(r[c] - tolerance, 0), hi = std::min(r[c] + tolerance, 255);
                if (palette) lo = dacRound(lo), hi = dacRound(hi);
                if (got[c] < lo || got[c] > hi) ++bad;
            }
        }
    EXPECT_EQ(bad, 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusViewingModern, ::testing::ValuesIn(loadTodaysEntries()), corpus::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusViewingModern);

TEST(CorpusViewingPresent, ManifestIsThere) {
    if (loadValidEntries().empty()) GTEST_SKIP() << "corpus not found at " << kCorpus << ": corpus viewing not run";
    SUCCEED();
}

}  // namespace
}  // namespace viewing_test
