// glimt.cfg for the benches that run the viewer: these modes, all selected in this order, the
// 80 x 25 text screen, no menu before a picture and no beep, then the bench's own settings.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "display/video_mode.h"
#include "settings/config_file.h"
#include "settings/le_stream.h"
#include "settings/settings.h"

namespace bench {

inline display::VideoMode vesaMode(int w, int h, int depth, int mode, int bytesPerLine) {
    return {display::vesa, int16_t(w), int16_t(h), int16_t(depth), 0x4F02, int16_t(mode), int16_t(bytesPerLine)};
}

// False when the file could not be written.
inline bool writeViewerConfig(const std::filesystem::path& path, const std::vector<display::VideoMode>& modes,
                              const std::function<void(settings::ViewerSettings&)>& tweak) {
    std::vector<display::VideoMode> catalogue = modes;
    catalogue.push_back({-1, 0, 0, 0, 0, 0, 0});
    settings::resetState();
    settings::setSetupDefaults(false);
    settings::ViewerSettings& v = settings::state.vs;
    v.textMode = 3;
    v.textColumns = 80;
    v.textRows = 25;
    v.set(settings::previewMenu, false);
    v.set(settings::beep, false);
    tweak(v);
    settings::state.selectedRows.fill(-1);
    for (size_t i = 0; i < modes.size(); ++i) settings::state.selectedRows[i] = int16_t(i);
    settings::MemorySink sink;
    settings::LeWriter out(sink);
    settings::writeConfiguration(out, catalogue);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
    f.close();
    return bool(f);
}

}  // namespace bench
