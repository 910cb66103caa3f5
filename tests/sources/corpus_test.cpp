// Every GIF, Targa, PPM/PGM and BMP file of the shared corpus through dispatch and the row driver.
// What each valid file must give is predicted from the corpus manifest's description of the file
// (its header type, bit depth, compression...), not from our reader: files our readers support
// must equal their reference decode, the others must be refused with the reader's message.
// Invalid files must end with one of the reader's messages, or decode with corrupt-data warnings.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/common/corpus_manifest.h"
#include "tests/common/files.h"
#include "tests/sources/decode_harness.h"

using namespace sources_test;

namespace {

const std::string kCorpus = corpus::kDirectory;
using corpus::Entry;

std::vector<Entry> loadManifest() {
    return corpus::loadManifest([](const Entry& e) {
        return e.format == "gif" || e.format == "tga" || e.format == "ppm" || e.format == "bmp";
    });
}

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The messages each reader (and the dispatch and limits around it) may end a picture with.
bool isReaderMessage(const std::string& format, const std::string& m) {
    static const std::map<std::string, std::set<std::string>> fixed = {
        {"gif", {"Not a GIF file", "Premature EOF in GIF file", "Too few images in GIF file"}},
        {"tga",
         {"Unexpected end of file", "Invalid or unsupported Targa file", "Colormap too large",
          "Unsupported Targa colormap format", "Premature EOF in Targa file"}},
        {"ppm", {"Not a PPM file", "Premature EOF in PPM file", "Bogus data in PPM file"}},
        {"bmp",
         {"Unexpected end of file", "Not a BMP file - does not start with BM", "Not a BMP file - invalid header length",
          "Only 8 and 24 bit BMP files are supported", "Invalid BMP file: biPlanes not equal to 1",
          "Sorry, compressed BMPs not yet supported", "Invalid BMP file: bad colormap size",
          "Unsupported BMP colormap format", "Premature EOF in BMP file"}},
    };
    if (fixed.at(format).count(m)) return true;
    if (format == "gif" && m.rfind("Bogus codesize ", 0) == 0) return true;
    return m.rfind("Picture too large: ", 0) == 0 || m.rfind("Too much corrupt data", 0) == 0 ||
           m == "Empty input file";
}

// What a valid file must give: "" = its reference decode, "jpeg" = handed to the JPEG decoder,
// else the failure message.
std::string predictValid(const Entry& e) {
    const std::string& v = e.variant;
    // The viewer's geometry is signed 16-bit: longer sides are refused by the default limit.
    auto side = [](const std::string& n) { return n == "-" ? 0L : std::stol(n); };
    if (side(e.width) > 32767 || side(e.height) > 32767)
        return "Picture too large: " + e.width + "x" + e.height + " pixels, a side may be at most 32767";
    if (e.format == "gif") return "";
    if (e.format == "ppm") {
        if (has(v, "P1 ") || has(v, "P4 ") || has(v, "P7 ")) return "Not a PPM file";
        return "";
    }
    if (e.format == "tga") {
        if (has(v, "id-field")) return "jpeg";  // first byte not 0
        // Only colormapped pictures read their map; others skip it whatever its entry size.
        if (has(v, "(colormapped") && has(v, "colour map type 1") && !has(v, "x 24-bit"))
            return "Unsupported Targa colormap format";
        if ((has(v, "type 3 ") || has(v, "type 11 ")) && !has(v, " 8-bit")) return "Invalid or unsupported Targa file";
        return "";
    }
    // BMP
    if (!has(v, "OS/2 1.x (12-byte)") && !has(v, "Windows (40-byte)")) return "Not a BMP file - invalid header length";
    if (!has(v, " 8-bit ") && !has(v, " 24-bit ")) return "Only 8 and 24 bit BMP files are supported";
    if (has(v, "planes=")) return "Invalid BMP file: biPlanes not equal to 1";
    if (has(v, "RLE") || has(v, "BITFIELDS") || has(v, "JPEG") || has(v, "PNG"))
        return "Sorry, compressed BMPs not yet supported";
    return "";
}

// Invalid files that the readers' own rules read to the end without a message, and why.
bool isAcceptedInvalid(const std::string& path) {
    const std::string index = "an index past the colour map shows black";
    const std::string noPixels = "a zero-width image has no pixel to decode";
    const std::string after = "the damage lies after the last pixel of the first image, which the reader never reads";
    static const std::map<std::string, std::string> accepted = {
        {"afl-tkimg/bmp/full-000835.bmp", index},
        {"bmpsuite/b/pal8badindex.bmp", index},
        {"afl-tkimg/gif/full-000652.gif", noPixels},
        {"wuffs/gif/artificial-gif/zero-width-frame.gif", noPixels},
        {"afl-tkimg/gif_im/full-000504.gif", after},
        {"afl-tkimg/gif_im/full-000887.gif", after},
        {"imagetestsuite/gif/ee6d1133f9264dc6467990e53d0bf104.gif", after},
        {"libnsgif/afl/nsafl-000020.gif", after},
        {"libnsgif/afl/nsafl-000117.gif", after},
        {"libnsgif/afl/nsafl-000122.gif", after},
        {"pillow/tga/cross_scan_line_truncated.tga", "Targa pixel data cut short reads as bytes of FFh, silently"},
    };
    return accepted.count(path) != 0;
}

class Corpus : public ::testing::TestWithParam<Entry> {};

TEST_P(Corpus, ReadsAsPredicted) {
    const Entry& e = GetParam();
    std::vector<uint8_t> bytes = testfiles::readBytes(kCorpus + "/" + e.path);
    DecodeResult r = decodeBytes(bytes);
    SCOPED_TRACE(e.path + " [" + e.variant + "]");

    if (r.kind == sources::SourceKind::jpeg) {
        // Only a Targa with an identification field (or a damaged first byte) goes there.
        EXPECT_TRUE(e.format == "tga" || e.expected != "valid") << "sent to the JPEG decoder";
        return;
    }
    if (!r.ok) {
        static const char* kFormatOf[] = {"gif", "ppm", "jpeg", "tga", "bmp"};
        EXPECT_TRUE(isReaderMessage(kFormatOf[int(r.kind)], r.message)) << "message: " << r.message;
    }

    if (e.expected == "valid") {
        std::string want = predictValid(e);
        if (want == "jpeg") {
            ADD_FAILURE() << "expected the JPEG decoder";
        } else if (!want.empty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.message, want);
        } else {
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_EQ(r.warnings, 0);
            uint32_t w = 0, h = 0;
            std::vector<uint8_t> ref;
            ASSERT_TRUE(testfiles::readReference(kCorpus + "/" + e.ref, w, h, ref)) << "no usable reference " << e.ref;
            ASSERT_EQ(r.width, w);
            ASSERT_EQ(r.height, h);
            std::vector<uint8_t> got = r.rgb();
            // 5-bit Targa values expand as (v*255)/31; the reference rounds, one step apart at most.
            int tolerance = e.format == "tga" && has(e.variant, "16-bit") ? 1 : 0;
            size_t bad = 0, first = 0;
            for (size_t i = 0; i < got.size(); ++i)
                if (std::abs(int(got[i]) - int(ref[i])) > tolerance && bad++ == 0) first = i;
            EXPECT_EQ(bad, 0u) << "first difference at pixel " << first / 3 << " (x " << (first / 3) % w << ", y "
                               << (first / 3) / w << ")";
        }
    } else if (e.expected == "invalid") {
        // Damage either ends the picture with the reader's message or is met as corrupt data.
        EXPECT_TRUE(!r.ok || r.warnings > 0 || isAcceptedInvalid(e.path)) << "decoded without complaint";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(loadManifest()), corpus::testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

TEST(CorpusPresent, ManifestIsThere) {
    if (loadManifest().empty()) GTEST_SKIP() << "corpus not found at " << kCorpus << ": corpus tests not run";
    SUCCEED();
}

}  // namespace
