// The file selection screen's costs, in two parts:
//
//  1. Redrawing: a list of 2000 entries in-process; for every key, the cells written into the text
//     buffer (the console counts them). Moving the cursor on the screen must write only the two
//     entries that changed; a key that scrolls must redraw no more than one screen (a clear, the
//     title line and one screenful of entries), whatever the length of the list.
//  2. Memory over a viewing run: the built glimt, headless, on 100 pictures of 24 megapixels (JPEG
//     and GIF alternating, made here), Enter and then N through all of them; its peak resident
//     memory against a run that views only the first two. The peak must stay flat (within 10%).
//
//   bench_file_screen [--cells-only] [--memory-only] [--pictures N]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/synthetic_jpeg.h"
#include "bench/viewer_config.h"
#include "display/card_driver.h"
#include "display/screen_writer.h"
#include "filelist/file_list.h"
#include "platform/bda.h"
#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/text_console.h"
#include "settings/config_file.h"
#include "settings/le_stream.h"
#include "settings/settings.h"
#include "tools/picture_writers.h"
#include "viewer/file_screen.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

void writeConfig(const fs::path& file, int16_t maxFiles, bool fileInfo) {
    using bench::vesaMode;
    bench::writeViewerConfig(
        file,
        {vesaMode(640, 480, display::depth8, 0x101, 640), vesaMode(1024, 768, display::depth8, 0x105, 1024),
         vesaMode(640, 480, display::depth24, 0x112, 2048), vesaMode(1024, 768, display::depth24, 0x118, 3072)},
        [&](settings::ViewerSettings& v) {
            v.maxFiles = maxFiles;
            v.set(settings::showFileSize, false);
            v.set(settings::fileInfo, fileInfo);
            v.set(settings::descriptions, false);
            v.set(settings::showDrives, false);
            v.set(settings::dirTree, false);
            v.sortKey = 1;
            v.set(settings::ascending, true);
        });
}

// ---- 1. Cells per key -----------------------------------------------------------------------------
struct Step {
    const char* what;
    uint16_t key;
};

// Types the keys one by one as the screen waits and notes the cells written since the last wait.
class CountingKeys : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (!programWaits) return;
        const uint64_t now = m.console().cellsWritten;
        cells.push_back(now - last);
        last = now;
        m.bda().pushKey(next < steps.size() ? steps[next++].key : uint16_t(0x011B));
    }
    void tone(pc::Machine&, uint32_t, uint32_t) override {}
    void finish(pc::Machine&, int) override {}

    std::vector<Step> steps;
    size_t next = 0;
    uint64_t last = 0;
    std::vector<uint64_t> cells;  // cells[k]: written before wait k (k >= 1: in answer to key k - 1)
};

bool cellsPart() {
    const fs::path dir = bench::makeTempDir("cells");
    for (int i = 0; i < 2000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.GIF", i);
        std::ofstream(dir / name);
    }
    writeConfig(dir / "glimt.cfg", 2000, false);

    CountingKeys keys;
    constexpr uint16_t down = 0x5000, up = 0x4800, right = 0x4D00, pgDn = 0x5100, pgUp = 0x4900, end = 0x4F00,
                       home = 0x4700;
    for (int i = 0; i < 5; ++i) keys.steps.push_back({"Down on the screen", down});
    keys.steps.push_back({"Right on the screen", right});
    keys.steps.push_back({"Up on the screen", up});
    for (int i = 0; i < 5; ++i) keys.steps.push_back({"PgDn (scrolls)", pgDn});
    keys.steps.push_back({"End (scrolls)", end});
    keys.steps.push_back({"Up on the screen", up});
    keys.steps.push_back({"PgUp (scrolls)", pgUp});
    keys.steps.push_back({"Home (scrolls)", home});
    for (int i = 0; i < 125; ++i) keys.steps.push_back({"Down on the screen", down});
    keys.steps.push_back({"Down past the last position (scrolls)", down});

    pc::MachineConfig cfg;
    cfg.virtualClock = true;
    cfg.drives = "C=" + dir.string();
    auto machine = std::make_unique<pc::Machine>(cfg);
    machine->setFrontend(&keys);
    pc::Machine::install(machine.get());
    // The whole program's reset, as programMain does, so the scan reads picture headers.
    viewer::resetProgram();
    settings::state.currentPath = settings::state.startDirectory = "C:\\";
    if (settings::loadConfiguration(nullptr) == 0) {
        std::fprintf(stderr, "no configuration\n");
        return false;
    }
    display::screenState.currentModeIndex = -1;
    display::sizeLineBuffer(settings::state.vs.modeList);
    viewer::fileSelectionScreen();
    const int entries = filelist::state.entryCount;
    const int visible = viewer::state.layout.visibleEntries;
    pc::Machine::install(nullptr);
    machine.reset();
    fs::remove_all(dir);

    const int screenCells = 80 * 25;
    const int entryCells = 13;
    // A whole redraw: the cleared window (80 x 24), the title line (78) and a screenful of entries.
    const uint64_t wholeRedraw = uint64_t(80 * 24 + 78 + visible * entryCells);
    std::printf("Redrawing: %d entries, %d per screen, the screen %d cells, one entry %d cells\n", entries, visible,
                screenCells, entryCells);
    std::printf("  first screen: %llu cells\n", (unsigned long long)keys.cells[0] + keys.cells[1]);
    uint64_t moveMax = 0, scrollMax = 0;
    int moves = 0, scrolls = 0;
    bool ok = entries == 2000;
    for (size_t k = 0; k < keys.steps.size() && k + 1 < keys.cells.size(); ++k) {
        const uint64_t c = keys.cells[k + 1];
        const bool scrolling = std::strstr(keys.steps[k].what, "scrolls") != nullptr;
        if (scrolling) {
            scrollMax = std::max(scrollMax, c);
            ++scrolls;
            std::printf("  %-40s %5llu cells\n", keys.steps[k].what, (unsigned long long)c);
            if (c > wholeRedraw) ok = false;
        } else {
            moveMax = std::max(moveMax, c);
            ++moves;
            if (c > uint64_t(2 * entryCells)) ok = false;
        }
    }
    std::printf("  cursor moves on the screen: %d keys, at most %llu cells each (two entries: %d)\n", moves,
                (unsigned long long)moveMax, 2 * entryCells);
    std::printf("  scrolling keys: %d, at most %llu cells each (clear + title + one screen of entries: %llu)\n",
                scrolls, (unsigned long long)scrollMax, (unsigned long long)wholeRedraw);
    std::printf("  %s\n", ok ? "PASS" : "FAIL");
    return ok;
}

// ---- 2. Memory over a viewing run ---------------------------------------------------------------
std::vector<uint8_t> jpeg(int w, int h, int quality, bool fullChroma) {
    bench::JpegShape shape;
    shape.quality = quality;
    shape.fullChroma = fullChroma;
    return bench::encodeJpeg(uint32_t(w), uint32_t(h), shape, [&](uint32_t y, std::vector<uint8_t>& row) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 255 / w);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / unsigned(h));
            row[size_t(x) * 3 + 2] = uint8_t(((x / 64) ^ (y / 64)) * 37);
        }
    });
}

std::vector<uint8_t> gif(int w, int h) {
    std::vector<uint8_t> indices(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) indices[size_t(y) * w + x] = uint8_t((x / 32 + y / 32) & 0xFF);
    std::vector<uint8_t> palette(256 * 3);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
        palette[size_t(i) * 3 + 2] = uint8_t(i * 7);
    }
    return tools::writeGif(w, h, indices, palette);
}

bench::ChildCosts runGlimt(const fs::path& dir, const std::string& keys) {
    bench::Child how;
    how.directory = dir.string();
    how.showErrors = true;
    return bench::runChild({GLIMT_VIEWER_PATH, "--display=headless", "--drive=C=" + dir.string(),
                            "--shots=" + dir.string(), "--keys=" + keys},
                           how);
}

bool memoryPart(int pictures) {
    const fs::path dir = bench::makeTempDir("memory");
    const fs::path made = dir / "made";
    fs::create_directories(made);
    constexpr int w = 6000, h = 4000;  // 24 megapixels
    std::printf("Memory: making the pictures (%d x %d)...\n", w, h);
    std::fflush(stdout);
    tools::saveFile((made / "a.jpg").string(), jpeg(w, h, 90, false));
    tools::saveFile((made / "b.jpg").string(), jpeg(w, h, 75, true));
    tools::saveFile((made / "c.gif").string(), gif(w, h));
    // Hard links: the same few files under 100 names, JPEG and GIF alternating in name order.
    for (int i = 0; i < pictures; ++i) {
        char name[16];
        const bool isGif = i % 2 == 1;
        std::snprintf(name, sizeof name, "P%03d.%s", i, isGif ? "GIF" : "JPG");
        fs::create_hard_link(made / (isGif ? "c.gif" : (i % 4 == 0 ? "a.jpg" : "b.jpg")), dir / name);
    }
    writeConfig(dir / "glimt.cfg", 500, true);

    auto keysFor = [](int n) {
        std::string k = "Enter";
        for (int i = 1; i < n; ++i) k += " N";
        return k + " Esc Esc";  // Esc leaves the last picture, then the list
    };
    const bench::ChildCosts two = runGlimt(dir, keysFor(2));
    const bench::ChildCosts all = runGlimt(dir, keysFor(pictures));
    if (getenv("GLIMT_BENCH_KEEP"))
        std::printf("  pictures kept in %s\n", dir.c_str());
    else
        fs::remove_all(dir);

    const double ratio = two.peakKB > 0 ? double(all.peakKB) / double(two.peakKB) : 0;
    std::printf("  after 2 pictures:   peak %7ld KB  (%.1f s, exit %d)\n", two.peakKB, two.wallSeconds, two.exitCode);
    std::printf("  after %d pictures: peak %7ld KB  (%.1f s, exit %d)\n", pictures, all.peakKB, all.wallSeconds,
                all.exitCode);
    std::printf("  ratio %.3f (limit 1.10)\n", ratio);
    const bool ok = two.exitCode == 1 && all.exitCode == 1 && ratio > 0 && ratio <= 1.10;
    std::printf("  %s\n", ok ? "PASS" : "FAIL");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool cells = true, memory = true;
    int pictures = 100;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cells-only"))
            memory = false;
        else if (!std::strcmp(argv[i], "--memory-only"))
            cells = false;
        else if (!std::strcmp(argv[i], "--pictures") && i + 1 < argc)
            pictures = std::max(2, std::atoi(argv[++i]));
    }
    bool ok = true;
    if (cells) ok = cellsPart() && ok;
    if (memory) ok = memoryPart(pictures) && ok;
    return ok ? 0 : 1;
}
