// A whole viewing run against djpeg: glimt shows N large baseline JPEGs named on its command line
// (unattended, +controls) in an 800 x 600 24-bit mode with panning on, so every picture's rows are
// kept; djpeg decodes the same files to /dev/null. Prints glimt's processor time per picture, djpeg's
// per file and the ratio, and what glimt wrote through write calls (it must not have needed a
// backing-store file: TMP and TEMP point at a directory that does not exist, so a picture that
// needed one would fail with the error tone, which the bench reports).
//
//   bench_viewing [--pictures N] [--size WxH] [--runs R] [--jpegmem V]   (defaults: 10, 6000x4000, 3)
//
// --jpegmem V runs glimt with JPEGMEM=V and a temporary directory that exists, to show what a
// smaller budget costs when the kept rows go to the backing store.
//
// Processor time (user + system) of the child processes, best of R runs: the machine is shared,
// and other loads stretch wall time without changing the work done.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/synthetic_jpeg.h"
#include "bench/viewer_config.h"
#include "display/video_mode.h"
#include "settings/config_file.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

using Usage = bench::ChildCosts;

// Runs a program with this environment only and standard output and error to /dev/null.
Usage run(const std::vector<std::string>& words, const std::vector<std::string>& environment) {
    bench::Child how;
    how.environment = environment;
    how.onlyThisEnvironment = true;
    return bench::runChild(words, how);
}

// Baseline, 4:2:0; each picture its own.
std::vector<uint8_t> photoLike(uint32_t w, uint32_t h, uint32_t seed) {
    return bench::encodeJpeg(w, h, {},
                             [&](uint32_t y, std::vector<uint8_t>& row) { bench::photoRow(y, w, h, seed, row); });
}

bool writeConfig(const fs::path& path) {
    return bench::writeViewerConfig(path, {bench::vesaMode(800, 600, display::depth24, 0x0115, 2400)},
                                    [](settings::ViewerSettings& v) {
                                        // Rows are kept: the picture is larger than the screen.
                                        v.set(settings::panning, true);
                                    });
}

}  // namespace

int main(int argc, char** argv) {
    int pictures = 10, runs = 3;
    std::string jpegmem;
    uint32_t width = 6000, height = 4000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pictures" && i + 1 < argc) {
            pictures = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--jpegmem" && i + 1 < argc) {
            jpegmem = argv[++i];
        } else if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%ux%u", &width, &height) == 2) {
            ++i;
        } else {
            std::fprintf(stderr, "usage: bench_viewing [--pictures N] [--size WxH] [--runs R] [--jpegmem V]\n");
            return 2;
        }
    }
    const std::string djpeg = bench::findProgram("djpeg");
    if (djpeg.empty())
        std::printf("djpeg not found (Debian package libjpeg-turbo-progs): only glimt's times are shown\n");

    const fs::path base = bench::makeTempDir("viewing"), drive = base / "c", shots = base / "shots";
    fs::create_directories(drive);
    fs::create_directories(shots);
    if (!writeConfig(drive / "glimt.cfg")) return 1;
    std::vector<std::string> names;
    for (int i = 0; i < pictures; ++i) {
        std::string name = "p" + std::to_string(i) + ".jpg";
        bench::writeFile(drive / name, photoLike(width, height, uint32_t(i)));
        names.push_back(name);
    }

    // The child's environment: no JPEGMEM (the default budget is measured) and temporary
    // directories that do not exist.
    const fs::path tmpDir = base / (jpegmem.empty() ? "no-such-dir" : "tmp");
    if (!jpegmem.empty()) fs::create_directories(tmpDir);
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TMP=" + tmpDir.string(), "TEMP=" + tmpDir.string()};
    if (!jpegmem.empty()) environment.push_back("JPEGMEM=" + jpegmem);
    std::vector<std::string> glimt = {GLIMT_VIEWER_PATH,
                                      "--display=headless",
                                      "--adapter=vesa:4096",
                                      "--drive=C=" + drive.string(),
                                      "--shots=" + shots.string(),
                                      "--keys=",
                                      "+controls"};
    glimt.insert(glimt.end(), names.begin(), names.end());
    glimt.push_back("+exit");

    if (chdir(drive.c_str()) != 0) return 1;
    Usage best;
    for (int r = 0; r < runs; ++r) {
        Usage u = run(glimt, environment);
        if (u.exitCode != 0) {
            std::printf("glimt ended with exit code %d\n", u.exitCode);
            fs::remove_all(base);
            return 1;
        }
        if (best.seconds < 0 || u.seconds < best.seconds) best = u;
    }
    std::string tones;
    {
        std::ifstream t(shots / "tones.log");
        tones.assign(std::istreambuf_iterator<char>(t), {});
    }
    const bool failed = tones.find("45 450") != std::string::npos;

    double djpegTotal = 0;
    bool djpegOk = !djpeg.empty();
    for (const std::string& name : names) {
        if (!djpegOk) break;
        double fileBest = -1;
        for (int r = 0; r < runs; ++r) {
            Usage u = run({djpeg, "-outfile", "/dev/null", (drive / name).string()}, environment);
            if (u.exitCode != 0) {
                djpegOk = false;
                break;
            }
            if (fileBest < 0 || u.seconds < fileBest) fileBest = u.seconds;
        }
        djpegTotal += fileBest;
    }

    const double ours = best.seconds / pictures;
    std::printf("%d baseline JPEGs of %ux%u (%.1f MP), 800x600 24-bit mode, rows kept, best of %d runs, JPEGMEM %s\n",
                pictures, width, height, double(width) * height / 1e6, runs,
                jpegmem.empty() ? "unset" : jpegmem.c_str());
    std::printf("  glimt  %7.3f s per picture (whole run %.3f s), %lld bytes written%s\n", ours, best.seconds,
                best.writtenBytes, failed ? ", A PICTURE FAILED (error tone)" : "");
    if (djpegOk) {
        const double theirs = djpegTotal / pictures;
        std::printf("  djpeg  %7.3f s per picture\n  ratio  %.2f\n", theirs, ours / theirs);
    }
    fs::remove_all(base);
    return failed ? 1 : 0;
}
