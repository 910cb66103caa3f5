// JPEG decoding speed: the whole decode into rows (through a sink that takes the rows and does
// nothing else) against djpeg doing the matching work, in the same run, on the corpus photographs
// and a synthetic 24-megapixel picture. Prints each time and the ratio ours / djpeg.
//
//   bench_jpeg [--mode N] [--ours-only] [--synthetic-only] [--file F] [--no-keep] [corpus directory]
//
// --mode N runs only the Nth mode of the table below (0-based) and --ours-only skips djpeg, for
// running one decode under a profiler; --file F times that file alone; --no-keep hands rows to
// the screen only, without keeping them (shows what keeping the rows of a large picture costs).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "bench/bench_common.h"
#include "bench/jpeg_in_memory.h"
#include "bench/synthetic_jpeg.h"
#include "display/card_driver.h"
#include "display/screen_writer.h"
#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"
#include "sources/pool_row_store.h"

namespace {

struct Mode {
    const char* name;
    sources::DisplayDepth depth;
    bool highQuality, grey, twoPass;
    const char* djpegArgs;
};
const Mode modes[] = {
    {"24-bit high quality", sources::DisplayDepth::depth24, true, false, false, ""},
    {"24-bit medium quality", sources::DisplayDepth::depth24, false, false, false, "-nosmooth"},
    {"256 one-pass dither", sources::DisplayDepth::depth8, true, false, false, "-colors 256 -onepass -dither fs"},
    {"256 two-pass", sources::DisplayDepth::depth8, true, false, true, "-colors 256"},
    {"grey", sources::DisplayDepth::depth8, true, true, false, "-grayscale"},
};
const Mode* mode = nullptr;
bool keepRows = true;
volatile uint8_t sink;

sources::PoolRowStore keptRows;
void writeRow(int32_t, const uint8_t* p) { sink = p[0]; }
void rows(sources::DecodeSession&, int, sources::RowSet& r) { sink = r.component[0][0][0]; }

void select(sources::DecodeSession& s) {
    display::screenState.currentDepth = int16_t(mode->depth);
    display::ScreenWriter& w = display::screenWriter;
    w.keepRows = false;
    w.keptRows = nullptr;
    w.keptRowCounter = 0;
    sources::jpegOutput = {};
    sources::jpegOutput.highQuality = mode->highQuality;
    sources::jpegOutput.writeRow = writeRow;
    if (mode->grey || s.sourceColorSpace == sources::ColorSpace::grey) s.outColorSpace = sources::ColorSpace::grey;
    s.quantize = mode->depth == sources::DisplayDepth::depth8 && !mode->grey;
    s.twoPass = mode->twoPass;
    s.dither = 1;
    s.colorCount = 256;
    int bpp = s.quantize || mode->grey ? 1 : 3;
    // Rows are kept, as in the viewer when the picture is larger than the screen.
    if (keepRows) {
        w.keepRows = true;
        keptRows.attach(&s, s.services->requestImageArray(s, s.width * bpp, s.height, 1));
        w.keptRows = &keptRows;
    }
}

// Processor time: system time counts the page faults of fresh memory, which both sides pay.
constexpr int kRuns = 5;

// Best of kRuns: seconds, or a negative number with the failure printed.
double timeOurs(const std::vector<uint8_t>& file) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        std::string failure;
        double t = bench::decodeJpegInMemory(file, {select, rows}, failure);
        if (t < 0) {
            std::printf("    ours refused: %s\n", failure.c_str());
            return -1;
        }
        if (t < best) best = t;
    }
    return best;
}

// djpeg's processor time, taken from its own resource usage (no shell in between).
double timeDjpeg(const std::string& djpeg, const std::string& path, const char* args) {
    std::vector<std::string> words{djpeg};
    std::string a = args;
    for (size_t p = 0; p < a.size();) {
        size_t e = a.find(' ', p);
        if (e == std::string::npos) e = a.size();
        if (e > p) words.push_back(a.substr(p, e - p));
        p = e + 1;
    }
    for (const char* w : {"-outfile", "/dev/null"}) words.push_back(w);
    words.push_back(path);
    bench::Child how;
    how.showErrors = true;
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        bench::ChildCosts c = bench::runChild(words, how);
        if (c.exitCode != 0) return -1;
        if (c.seconds < best) best = c.seconds;
    }
    return best;
}

std::vector<uint8_t> synthetic(uint32_t w, uint32_t h) {
    return bench::encodeJpeg(w, h, {},
                             [&](uint32_t y, std::vector<uint8_t>& row) { bench::photoRow(y, w, h, 0, row); });
}

}  // namespace

int main(int argc, char** argv) {
    std::string corpus = std::string(GLIMT_SOURCE_DIR) + "/../shared/corpus";
    int onlyMode = -1;
    bool oursOnly = false, syntheticOnly = false;
    std::string onlyFile;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mode" && i + 1 < argc)
            onlyMode = std::atoi(argv[++i]);
        else if (a == "--ours-only")
            oursOnly = true;
        else if (a == "--file" && i + 1 < argc)
            onlyFile = argv[++i];
        else if (a == "--no-keep")
            keepRows = false;
        else if (a == "--synthetic-only")
            syntheticOnly = true;
        else
            corpus = a;
    }
    std::string djpeg = oursOnly ? "" : bench::findProgram("djpeg");
    if (djpeg.empty() && !oursOnly)
        std::printf("djpeg not found (Debian package libjpeg-turbo-progs): only our times are shown\n");

    std::vector<std::string> paths;
    std::string photos = corpus + "/photos";
    if (!onlyFile.empty()) {
        paths.push_back(onlyFile);
        syntheticOnly = true;
    }
    if (!syntheticOnly && std::filesystem::exists(photos))
        for (auto& e : std::filesystem::directory_iterator(photos))
            if (e.path().extension() == ".jpg") paths.push_back(e.path().string());
    // The synthetic picture goes to a temporary file so djpeg can read it.
    std::string tmp = (std::filesystem::temp_directory_path() / "glimt_bench_24mp.jpg").string();
    if (onlyFile.empty()) {
        bench::writeFile(tmp, synthetic(6000, 4000));
        paths.push_back(tmp);
    }

    for (const std::string& path : paths) {
        std::vector<uint8_t> file = bench::readFile(path);
        std::printf("%s (%zu bytes)\n", path.c_str(), file.size());
        for (const Mode& m : modes) {
            if (onlyMode >= 0 && &m != &modes[onlyMode]) continue;
            mode = &m;
            double ours = timeOurs(file);
            double theirs = djpeg.empty() ? -1 : timeDjpeg(djpeg, path, m.djpegArgs);
            if (ours < 0) continue;
            if (theirs > 0)
                std::printf("  %-24s ours %7.3f s  djpeg %s %7.3f s  ratio %.2f\n", m.name, ours, m.djpegArgs, theirs,
                            ours / theirs);
            else
                std::printf("  %-24s ours %7.3f s\n", m.name, ours);
        }
    }
    std::filesystem::remove(tmp);
    return 0;
}
