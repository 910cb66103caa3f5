// How a scanned-out screen is meant to look on a monitor: its display aspect and its name. Shared
// by the window and the terminal front-ends, so header-only and free of SDL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/frontend.h"

namespace frontend {

// The shape of the area a screen fills on a monitor, as width:height. Text modes and the
// low-line-count graphics modes (320x200, 640x350, 640x400, ...) were stretched by the monitor to
// fill its 4:3 tube; the others have square pixels and keep their own shape.
struct Aspect {
    int width = 4, height = 3;
};

inline Aspect displayAspect(int width, int height, bool text) {
    if (width <= 0 || height <= 0) return {4, 3};
    if (text || (height <= 400 && int64_t(width) * 3 > int64_t(height) * 4)) return {4, 3};
    return {width, height};
}

inline Aspect displayAspect(const pc::Screen& s) { return displayAspect(s.width, s.height, s.text); }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// The largest area of the given aspect that fits in an output of outW x outH, centred; the rest
// is border. Never empty while the output is not.
inline Rect fitRect(int outW, int outH, Aspect a) {
    if (outW <= 0 || outH <= 0 || a.width <= 0 || a.height <= 0) return {};
    // Height from the width, then the width again from the rounded height, so the area keeps the
    // aspect as closely as whole pixels allow.
    int h = std::min<int64_t>(outH, int64_t(outW) * a.height / a.width);
    int w = std::min<int64_t>(outW, int64_t(h) * a.width / a.height);
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(outW - w) / 2, (outH - h) / 2, w, h};
}

// "800×600 256 colours", "80×25 text": what the window title and notices call a mode.
inline std::string modeDescription(const pc::Screen& s) {
    if (s.text) return std::to_string(s.columns) + "×" + std::to_string(s.rows) + " text";
    std::string size = std::to_string(s.width) + "×" + std::to_string(s.height);
    switch (s.depthBits) {
        case 4: return size + " 16 colours";
        case 8: return size + " 256 colours";
        case 15: return size + " 32K colours";
        case 16: return size + " 64K colours";
        case 24: return size + " 16M colours";
        default: return size;
    }
}

// A cheap fingerprint of everything a front-end shows, so an unchanged screen is not redrawn.
inline uint64_t screenHash(const pc::Screen& s) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint64_t(s.width) << 32 | uint32_t(s.height));
    mix(uint64_t(s.depthBits) << 1 | s.text);
    mix(uint64_t(s.cursorX) << 33 | uint64_t(s.cursorY) << 1 | s.cursorVisible);
    // Eight bytes at a time: the frame is the bulk of the work and this keeps it at memory speed.
    size_t n = s.rgb.size(), i = 0;
    const uint8_t* p = s.rgb.data();
    for (; i + 8 <= n; i += 8) {
        uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v |= uint64_t(p[i + k]) << (8 * k);
        h = (h ^ v) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) mix(p[i]);
    for (uint16_t c : s.cells) mix(c);
    for (auto& d : s.dac) mix(uint64_t(d[0]) << 16 | d[1] << 8 | d[2]);
    for (uint8_t a : s.attributePalette) mix(a);
    return h;
}

}  // namespace frontend
