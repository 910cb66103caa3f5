// Directory scan speed with picture sizes on: the viewer's scan of 500 JPEG photographs (a third
// of them with large Exif and XMP segments before the frame header, as camera files have) and of
// 500 GIFs, against ImageMagick's `identify -ping` over the same files, in the same run. Each is
// timed warm (files in the page cache) and cold (every file dropped from the page cache first).
// Prints processor time (user + system) and elapsed time, and the ratio ours / identify.
//
//   scan_bench [--dir D] [--photos P] [--count N] [--runs R]
//
// D holds the generated files (default /tmp/glimt-scan-bench; kept for the next run: remove it
// after changing P). P is a directory of JPEG photographs the JPEG set is made from, in turn (default
// /usr/share/backgrounds, from the Debian package ukui-wallpapers). identify is looked for in /usr/bin, then
// on PATH; bench/ scan_bench.sh installs it. The files are this program's own copies; nothing is written
// elsewhere.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "filelist/file_list.h"
#include "platform/machine.h"
#include "settings/settings.h"
#include "sources/jpeg_decoder.h"
#include "tools/picture_writers.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;

namespace {

struct Cost {
    double cpu = 0, wall = 0;  // seconds
};

// An APP1 segment of `bytes` payload (at most 65533): the identifier, then `body` padded to size.
void appendApp1(std::vector<uint8_t>& out, const std::string& id, const std::string& body, char pad, size_t bytes) {
    bytes = std::min<size_t>(std::max(bytes, id.size() + 1 + body.size()), 65533);
    out.push_back(0xFF);
    out.push_back(0xE1);
    const size_t length = bytes + 2;
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    out.insert(out.end(), id.begin(), id.end());
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), bytes - id.size() - 1 - body.size(), uint8_t(pad));
}

// A little-endian TIFF header with one empty IFD, the rest of the block zeros (a thumbnail's place).
void appendExif(std::vector<uint8_t>& out, size_t bytes) {
    const std::string tiff("\0II*\0\x08\0\0\0\0\0\0\0\0\0", 15);
    appendApp1(out, "Exif", tiff, 0, bytes);
}

// An XMP packet padded with blanks inside the packet, as editors leave room to grow.
void appendXmp(std::vector<uint8_t>& out, size_t bytes, int index) {
    const std::string head =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>photo " +
        std::to_string(index) + "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string tail = "<?xpacket end=\"w\"?>";
    const std::string id = "http://ns.adobe.com/xap/1.0/";
    bytes = std::min<size_t>(bytes, 65533);
    std::string body = head;
    body.append(bytes - id.size() - 1 - head.size() - tail.size(), ' ');
    body += tail;
    appendApp1(out, id, body, ' ', bytes);
}

// The photograph with segments spliced in after its SOI marker: every third file carries a 60 KB
// Exif block and a 64 KB XMP packet, every third an 8 KB Exif block, the rest none.
std::vector<uint8_t> withSegments(const std::vector<uint8_t>& photo, int index) {
    std::vector<uint8_t> out(photo.begin(), photo.begin() + 2);
    switch (index % 3) {
        case 0:
            appendExif(out, 60000);
            appendXmp(out, 65533, index);
            break;
        case 1: appendExif(out, 8000); break;
        default: break;
    }
    out.insert(out.end(), photo.begin() + 2, photo.end());
    return out;
}

// A GIF of a smooth picture, 320 x 240 to 1024 x 768.
std::vector<uint8_t> makeGif(int index) {
    tools::RgbPicture p;
    p.width = 320 + (index * 37) % 705;
    p.height = 240 + (index * 53) % 529;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            c[0] = uint8_t(x + index);
            c[1] = uint8_t(y * 2);
            c[2] = uint8_t((x + y) / 3);
        }
    return tools::writeGifFromRgb(p);
}

// True for a baseline or extended sequential JPEG: the marker segments are walked to the frame
// header. Progressive photographs are left out, since identify decodes their scans even with
// -ping and the comparison would flatter the scan.
bool sequential(const std::vector<uint8_t>& b) {
    size_t p = 2;
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        const uint8_t m = b[p + 1];
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return m == 0xC0 || m == 0xC1;
        p += 2 + ((size_t(b[p + 2]) << 8) | b[p + 3]);
    }
    return false;
}

std::string name(const char* prefix, int i, const char* ext) {
    char b[16];
    std::snprintf(b, sizeof b, "%s%05d.%s", prefix, i, ext);
    return b;
}

bool prepare(const fs::path& dir, const fs::path& photos, int count, std::vector<fs::path>& jpegs,
             std::vector<fs::path>& gifs) {
    fs::create_directories(dir / "JPEG");
    fs::create_directories(dir / "GIF");
    std::vector<std::vector<uint8_t>> sources;
    for (const auto& e : fs::directory_iterator(photos)) {
        std::string ext = e.path().extension().string();
        for (char& c : ext) c = char(std::tolower(uint8_t(c)));
        if (ext != ".jpg" && ext != ".jpeg") continue;
        std::vector<uint8_t> b = bench::readFile(e.path());
        if (b.size() > 4 && b[0] == 0xFF && b[1] == 0xD8 && sequential(b)) sources.push_back(std::move(b));
    }
    std::printf("%zu photographs from %s\n", sources.size(), photos.c_str());
    if (sources.empty()) {
        std::fprintf(stderr, "no sequential JPEG photographs in %s\n", photos.c_str());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        fs::path j = dir / "JPEG" / name("P", i, "JPG"), g = dir / "GIF" / name("G", i, "GIF");
        if (!fs::exists(j)) tools::saveFile(j.string(), withSegments(sources[size_t(i) % sources.size()], i));
        if (!fs::exists(g)) tools::saveFile(g.string(), makeGif(i));
        jpegs.push_back(j);
        gifs.push_back(g);
    }
    return true;
}

// Drops the files from the page cache (they are clean, so the kernel lets them go).
void evict(const std::vector<fs::path>& files) {
    for (const auto& f : files) {
        int fd = open(f.c_str(), O_RDONLY);
        if (fd < 0) continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// The viewer's scan of C:\<sub>\ with picture sizes on; `sized` counts entries whose header was read.
Cost scan(const fs::path& dir, const std::string& sub, const char* mask, int& entries, int& sized) {
    pc::MachineConfig cfg;
    cfg.virtualClock = true;
    cfg.drives = "C=" + dir.string();
    pc::Machine machine(cfg);
    pc::Machine::install(&machine);
    viewer::resetProgram();
    auto& vs = settings::state.vs;
    vs.maxFiles = 2000;
    vs.clearMasks();
    vs.masks[0] = mask;
    vs.set(settings::fileInfo, true);
    vs.set(settings::descriptions, false);
    vs.set(settings::showDrives, false);
    vs.set(settings::dirTree, false);
    vs.sortKey = filelist::byName;
    settings::state.currentPath = "C:\\" + sub + "\\";

    const double cpu0 = bench::cpuNow();
    auto t0 = WallClock::now();
    filelist::scanDirectory();
    auto t1 = WallClock::now();
    const double cpu1 = bench::cpuNow();

    entries = filelist::state.entryCount;
    sized = 0;
    for (int i = 0; i < entries; ++i)
        if (filelist::state.list[i].pictureWidth > 1) ++sized;
    filelist::resetState();
    pc::Machine::install(nullptr);
    return {cpu1 - cpu0, std::chrono::duration<double>(t1 - t0).count()};
}

// identify -ping over the files, its output to /dev/null; the child's own processor time.
Cost identify(const std::string& program, const std::vector<fs::path>& files, bool& ok) {
    std::vector<std::string> args = {program, "-ping"};
    for (const auto& f : files) args.push_back(f.string());
    bench::ChildCosts run = bench::runChild(args);
    ok = run.exitCode == 0;
    Cost c;
    if (run.seconds < 0) return c;
    c.wall = run.wallSeconds;
    c.cpu = run.seconds;
    return c;
}

Cost best(const std::vector<Cost>& runs) {
    Cost b = runs.front();
    for (const Cost& c : runs) {
        b.cpu = std::min(b.cpu, c.cpu);
        b.wall = std::min(b.wall, c.wall);
    }
    return b;
}

void report(const char* what, const Cost& ours, const Cost& theirs, bool haveTheirs) {
    std::printf("  %-5s  scan %8.1f ms cpu %8.1f ms elapsed", what, ours.cpu * 1e3, ours.wall * 1e3);
    if (haveTheirs)
        std::printf(" | identify -ping %8.1f ms cpu %8.1f ms elapsed | ratio cpu %.3f\n", theirs.cpu * 1e3,
                    theirs.wall * 1e3, theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0.0);
    else
        std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = "/tmp/glimt-scan-bench", photos = "/usr/share/backgrounds";
    int count = 500, runs = 3;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--photos" && i + 1 < argc)
            photos = argv[++i];
        else if (a == "--count" && i + 1 < argc)
            count = std::clamp(std::atoi(argv[++i]), 1, 2000);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::clamp(std::atoi(argv[++i]), 1, 20);
        else {
            std::fprintf(stderr, "usage: scan_bench [--dir D] [--photos P] [--count N] [--runs R]\n");
            return 2;
        }
    }
    std::vector<fs::path> jpegs, gifs;
    if (!prepare(dir, photos, count, jpegs, gifs)) return 1;
    const std::string im = bench::findProgram("identify");
    if (im.empty()) std::printf("identify not found (Debian package imagemagick): only the scan is timed\n");

    struct Set {
        const char* title;
        const char* sub;
        const char* mask;
        const std::vector<fs::path>* files;
    } sets[] = {{"JPEG photographs", "JPEG", "*.JPG", &jpegs}, {"GIFs", "GIF", "*.GIF", &gifs}};
    bool failed = false;
    for (const Set& s : sets) {
        uintmax_t bytes = 0;
        for (const auto& f : *s.files) bytes += fs::file_size(f);
        std::printf("%d %s (%.1f MB), best of %d runs:\n", count, s.title, double(bytes) / 1e6, runs);
        int entries = 0, sized = 0;
        bool ok = true;
        for (bool cold : {false, true}) {
            std::vector<Cost> ours, theirs;
            if (!cold) {  // warm-up: both read every file once
                scan(dir, s.sub, s.mask, entries, sized);
                if (!im.empty()) identify(im, *s.files, ok);
            }
            for (int r = 0; r < runs; ++r) {
                if (cold) evict(*s.files);
                ours.push_back(scan(dir, s.sub, s.mask, entries, sized));
                if (im.empty()) continue;
                if (cold) evict(*s.files);
                theirs.push_back(identify(im, *s.files, ok));
                if (!ok) std::printf("  identify failed\n");
            }
            report(cold ? "cold" : "warm", best(ours), im.empty() ? Cost{} : best(theirs), !im.empty() && ok);
        }
        std::printf("  %d entries, %d with a picture size\n", entries, sized);
        if (entries != count || sized != count) failed = true;
    }
    return failed ? 1 : 0;
}
