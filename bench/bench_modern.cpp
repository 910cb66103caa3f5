// Today's files, side by side with their peers in one run:
//   - a 24-megapixel progressive JPEG shown by glimt --modern=on fitted in 1024 x 768 at 16M colours,
//     against djpeg decoding the same file: processor time and peak memory of the whole processes;
//     and the time until the first scan is on the screen (libjpeg's first output pass, timed in
//     this process through the decoder and a sink that takes the rows), as a share of glimt's time;
//   - a 24-megapixel PNG shown by glimt the same way, against pngtopam (netpbm).
// Prints each figure and the ratios. bench/run_modern builds what it needs and runs this.
//
//   bench_modern GLIMT [--runs N] [--keep DIR]
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/jpeg_in_memory.h"
#include "bench/synthetic_jpeg.h"
#include "bench/viewer_config.h"
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include "display/card_driver.h"
#include "display/screen_writer.h"
#include "display/video_mode.h"
#include "settings/config_file.h"
#include "settings/le_stream.h"
#include "settings/settings.h"
#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/decode_session.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"
#include "sources/pool_row_store.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWidth = 6000, kHeight = 4000;
int runs = 3;

struct ProcessFigures {
    double seconds = -1;
    long peakKB = 0;
};

// Best time and peak memory of `runs` runs of a program with standard output to /dev/null (no shell).
ProcessFigures runProcess(const std::vector<std::string>& words) {
    bench::Child how;
    how.showErrors = true;
    ProcessFigures f;
    f.seconds = 1e9;
    for (int i = 0; i < runs; ++i) {
        bench::ChildCosts c = bench::runChild(words, how);
        if (c.exitCode < 0) return {};
        if (c.exitCode != 0) {
            std::printf("    %s ended with exit code %d\n", words[0].c_str(), c.exitCode);
            return {};
        }
        f.seconds = std::min(f.seconds, c.seconds);
        f.peakKB = std::max(f.peakKB, c.peakKB);
    }
    return f;
}

// A photograph-like 24 MP picture.
void pictureRow(uint32_t y, std::vector<uint8_t>& row) { bench::photoRow(y, kWidth, kHeight, 0, row); }

void writeProgressiveJpeg(const std::string& path) {
    bench::JpegShape shape;
    shape.progressive = true;
    bench::writeFile(path, bench::encodeJpeg(kWidth, kHeight, shape, pictureRow));
}

void writePng(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    for (uint32_t y = 0; y < kHeight; ++y) {
        pictureRow(y, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// glimt.cfg: VESA modes up to 1024 x 768 in 256, 64k and 16M colours; shrinking on, panning off,
// no menu: the picture is shown fitted at once.
bool writeConfig(const std::string& path) {
    using bench::vesaMode;
    return bench::writeViewerConfig(path,
                                    {
                                        vesaMode(640, 480, display::depth8, 0x101, 640),
                                        vesaMode(1024, 768, display::depth8, 0x105, 1024),
                                        vesaMode(640, 480, display::depth16, 0x111, 1280),
                                        vesaMode(1024, 768, display::depth16, 0x117, 2048),
                                        vesaMode(640, 480, display::depth24, 0x112, 2048),
                                        vesaMode(1024, 768, display::depth24, 0x118, 3072),
                                    },
                                    [](settings::ViewerSettings& v) {
                                        v.set(settings::shrinkEnabled, true);
                                        v.set(settings::panning, false);
                                        v.set(settings::panAlways, false);
                                        v.set(settings::useBuffer, false);
                                    });
}

// ---- The first scan on the screen, timed in this process --------------------------------------

double passStart = 0, firstPassDone = -1;
volatile uint8_t sink;

uint32_t pictureHeight = 0;
sources::PoolRowStore keptRows;
void writeRow(int32_t row, const uint8_t* p) {
    sink = p[0];
    // The first scan's picture is complete with its last row.
    if (uint32_t(row) + 1 == pictureHeight && firstPassDone < 0) firstPassDone = bench::cpuNow() - passStart;
}
void rows(sources::DecodeSession&, int, sources::RowSet&) {}
void select(sources::DecodeSession& s) {
    display::screenState.currentDepth = display::depth24;
    display::ScreenWriter& w = display::screenWriter;
    // Fitted on the screen: no rows are kept.
    w.keepRows = false;
    keptRows.attach(&s, s.services->requestImageArray(s, s.width * 3, 1, 1));
    w.keptRows = &keptRows;
    w.keptRowCounter = 0;
    sources::jpegOutput = {};
    sources::jpegOutput.highQuality = true;
    sources::jpegOutput.writeRow = writeRow;
}

// Best (first pass, whole decode) of `runs` decodes.
bool timeFirstPass(const std::vector<uint8_t>& file, double& first, double& whole) {
    first = whole = 1e9;
    setenv("GLIMT_MODERN", "on", 1);
    for (int i = 0; i < runs; ++i) {
        firstPassDone = -1;
        pictureHeight = kHeight;
        std::string failure;
        double t = bench::decodeJpegInMemory(file, {select, rows}, failure, &passStart);
        bool ok = t >= 0;
        if (!ok || firstPassDone < 0) {
            std::printf("    in-process decode: %s\n", ok ? "no first pass seen" : failure.c_str());
            return false;
        }
        first = std::min(first, firstPassDone);
        whole = std::min(whole, t);
    }
    return true;
}

void printPair(const char* what, const ProcessFigures& ours, const char* peer, const ProcessFigures& theirs,
               double timeBound, double memoryBound) {
    std::printf("  %-34s glimt %7.3f s %8ld KB   %-9s %7.3f s %8ld KB\n", what, ours.seconds, ours.peakKB, peer,
                theirs.seconds, theirs.peakKB);
    if (ours.seconds > 0 && theirs.seconds > 0)
        std::printf("  %-34s time ratio %.2f (bound %.2f)   memory ratio %.2f%s\n", "", ours.seconds / theirs.seconds,
                    timeBound, double(ours.peakKB) / double(theirs.peakKB),
                    memoryBound > 0 ? (" (bound " + std::to_string(memoryBound).substr(0, 4) + ")").c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::string(argv[1]) == "--make" && argc != 3)) {
        std::fprintf(stderr, "usage: bench_modern GLIMT [--runs N] [--keep DIR]\n");
        return 2;
    }
    std::string glimt = fs::absolute(argv[1]).string();
    std::string keep;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
    }
    if (argc == 3 && std::string(argv[1]) == "--make") {
        // Run as a child of its own: compressing a progressive picture holds all of it, and the
        // memory of the measuring process would count in its children's peak.
        fs::path d = argv[2];
        writeProgressiveJpeg((d / "PROG.JPG").string());
        writePng((d / "PIC.PNG").string());
        return 0;
    }
    fs::path dir =
        keep.empty() ? fs::temp_directory_path() / ("glimt_bench_modern_" + std::to_string(getpid())) : fs::path(keep);
    fs::create_directories(dir);
    const std::string jpeg = (dir / "PROG.JPG").string(), png = (dir / "PIC.PNG").string(),
                      cfg = (dir / "GLIMT.CFG").string();
    if (!fs::exists(jpeg) || !fs::exists(png)) {
        int savedRuns = runs;
        runs = 1;
        runProcess({fs::read_symlink("/proc/self/exe").string(), "--make", dir.string()});
        runs = savedRuns;
    }
    if (!writeConfig(cfg)) {
        std::fprintf(stderr, "bench_modern: cannot write %s\n", cfg.c_str());
        return 1;
    }
    rusage self;
    getrusage(RUSAGE_SELF, &self);
    std::printf("(the measuring process's own peak, %ld KB, is a floor of every peak below)\n", long(self.ru_maxrss));
    std::printf("24 MP pictures in %s (%ju and %ju bytes), best of %d runs, processor time\n", dir.c_str(),
                uintmax_t(fs::file_size(jpeg)), uintmax_t(fs::file_size(png)), runs);

    auto glimtShows = [&](const char* name) {
        return runProcess({glimt, "--modern=on", "--display=headless", "--keys=Esc", "--drive=C=" + dir.string(),
                           "+config", "C:\\GLIMT.CFG", std::string("C:\\") + name, "+exit"});
    };

    std::string djpeg = bench::findProgram("djpeg");
    ProcessFigures ours = glimtShows("PROG.JPG");
    ProcessFigures theirs = djpeg.empty() ? ProcessFigures{} : runProcess({djpeg, "-outfile", "/dev/null", jpeg});
    if (djpeg.empty()) std::printf("  djpeg not found (Debian package libjpeg-turbo-progs)\n");
    printPair("progressive JPEG, 1024x768 16M", ours, "djpeg", theirs, 1.15, 1.2);

    std::string pngtopam = bench::findProgram("pngtopam");
    ProcessFigures oursPng = glimtShows("PIC.PNG");
    ProcessFigures theirsPng = pngtopam.empty() ? ProcessFigures{} : runProcess({pngtopam, png});
    if (pngtopam.empty()) std::printf("  pngtopam not found (Debian package netpbm)\n");
    printPair("PNG, 1024x768 16M", oursPng, "pngtopam", theirsPng, 1.2, 0);

    // Last: decoding in this process raises its own peak, which would count in its children's.
    std::vector<uint8_t> file = bench::readFile(jpeg);
    double first = 0, whole = 0;
    if (timeFirstPass(file, first, whole)) {
        std::printf("  %-34s first scan on the screen after %.3f s of a %.3f s decode (in this process)\n", "", first,
                    whole);
        if (ours.seconds > 0)
            std::printf("  %-34s first scan / glimt's time %.2f (bound 0.35)\n", "", first / ours.seconds);
    }

    if (keep.empty()) fs::remove_all(dir);
    return 0;
}
