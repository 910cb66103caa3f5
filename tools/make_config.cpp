// make_config: writes a glimt.cfg with a good mode list for the default adapter (VESA, 4 MB):
// 256-colour, 64k-colour and 16M-colour modes from 640 x 480 to 1024 x 768.
//   make_config OUT_FILE
#include <cstdio>
#include <vector>

#include "display/video_mode.h"
#include "settings/config_file.h"
#include "settings/settings.h"

// Builds a mode catalogue, points the settings at every entry, serializes the configuration into
// memory and only then opens the output file. Exit code 2 means wrong usage, 1 means the file
// could not be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_config OUT_FILE\n");
        return 2;
    }
    using display::VideoMode;
    auto vesa = [](int w, int h, int depth, int mode, int bytesPerLine) {
        return VideoMode{display::vesa, int16_t(w), int16_t(h), int16_t(depth), 0x4F02, int16_t(mode), int16_t(bytesPerLine)};
    };
    // Eight modes, then an entry with -1 in its first field that ends the list. Bytes per line are
    // given per mode, e.g. 800 x 600 at 16 bits takes 1600.
    std::vector<VideoMode> catalogue = {
        vesa(640, 480, display::depth8, 0x101, 640),    vesa(800, 600, display::depth8, 0x103, 800),
        vesa(1024, 768, display::depth8, 0x105, 1024),  vesa(640, 480, display::depth16, 0x111, 1280),
        vesa(800, 600, display::depth16, 0x114, 1600),  vesa(1024, 768, display::depth16, 0x117, 2048),
        vesa(640, 480, display::depth24, 0x112, 2048),  vesa(800, 600, display::depth24, 0x115, 2400),
        {-1, 0, 0, 0, 0, 0, 0},
    };
    settings::resetState();
    settings::setSetupDefaults(false);
    settings::ViewerSettings& v = settings::state.vs;
    v.textMode = 3;
    v.textColumns = 80;
    v.textRows = 25;
    v.set(settings::previewMenu, false);
    // Every row is cleared, then rows 0 to 7 select the eight modes; the bound i + 1 < size leaves
    // out the closing entry.
    settings::state.selectedRows.fill(-1);
    for (size_t i = 0; i + 1 < catalogue.size(); ++i) settings::state.selectedRows[i] = int16_t(i);
    settings::MemorySink sink;
    settings::LeWriter out(sink);
    settings::writeConfiguration(out, catalogue);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::fprintf(stderr, "make_config: cannot write %s\n", argv[1]);
        return 1;
    }
    bool ok = std::fwrite(sink.bytes.data(), 1, sink.bytes.size(), f) == sink.bytes.size();
    // fclose runs even after a short write, and the result is success only when both succeed.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
