// Code page 437 and UTF-8 for the front-ends: the text screen's bytes as Unicode characters, and
// typed Unicode characters back as code page 437 bytes. Header-only so that the terminal
// front-end shares it without linking SDL.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fonts.h"

namespace frontend {

// Decodes UTF-8; malformed bytes become U+FFFD one byte at a time, never stopping the decode.
inline std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            uint8_t c = uint8_t(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (c & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        out.push_back(ok ? cp : 0xFFFD);
        i += ok ? size_t(len) : 1;
    }
    return out;
}

inline void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// What each code page 437 byte shows on the screen, from the platform's table (the ROM font draws
// pictures for the control codes too).
inline const std::array<uint32_t, 256>& cp437Table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (int c = 0; c < 256; ++c) t[size_t(c)] = pc::cp437ToUnicode(uint8_t(c));
        return t;
    }();
    return table;
}

inline uint32_t unicodeFromCp437(uint8_t c) { return cp437Table()[c]; }

// The code page 437 byte that shows `cp`, or -1. ASCII maps to itself.
inline int cp437FromUnicode(uint32_t cp) {
    if (cp < 0x80) return int(cp);
    const auto& t = cp437Table();
    for (int c = 0x80; c < 0x100; ++c)
        if (t[size_t(c)] == cp) return c;
    for (int c = 1; c < 0x20; ++c)
        if (t[size_t(c)] == cp) return c;
    return cp == 0x2302 ? 0x7F : -1;
}

}  // namespace frontend
