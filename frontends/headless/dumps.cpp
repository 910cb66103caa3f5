/*
 * Turns a captured screen into files: a PNG of its RGB pixels or, for a text screen, its
 * characters as UTF-8 and its attribute bytes as hex. Each file is written to a ".tmp" beside the
 * target and renamed only after it has been fully written and closed. On failure the temporary
 * file is removed, the target is left as it was, and the caller's `error` string gets a message.
 */
#include "frontends/headless/dumps.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/fonts.h"

namespace headless {

namespace {

// One to three bytes depending on the range. Example: U+2591 becomes E2 96 91.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// libpng reports errors by long-jumping back here; nothing with a destructor lives in this frame.
bool encodePng(std::FILE* f, int width, int height, const uint8_t* rgb) {
    // No error handler is given, so libpng reports errors by long-jumping to png_jmpbuf.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Every libpng failure after this point returns here, and both structs are destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is width * 3 bytes, top row first.
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
    // A larger rgb is allowed and only the first width * height * 3 bytes are used. Example: 640 x
    // 480 needs 921600 bytes.
    if (width <= 0 || height <= 0 || rgb.size() < size_t(width) * size_t(height) * 3) {
        error = path + ": the screen has no picture to write";
        return false;
    }
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = systemError(tmp);
        return false;
    }
    bool ok = encodePng(f, width, height, rgb.data());
    // The fclose result counts as well, because buffered bytes may fail to write only at close.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        // When encoding and closing succeeded, the failure was the rename, so errno gives the
        // reason.
        error = ok ? systemError(path) : path + ": could not write the PNG";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::vector<std::string> textLines(const pc::Screen& s) {
    std::vector<std::string> lines;
    for (int row = 0; row < s.rows; ++row) {
        std::string line;
        size_t keep = 0;
        for (int col = 0; col < s.columns; ++col) {
            size_t at = size_t(row) * size_t(s.columns) + size_t(col);
            // A cell's low byte is its character and its high byte its attribute. Cells missing
            // from the vector read as blanks.
            uint8_t ch = at < s.cells.size() ? uint8_t(s.cells[at]) : ' ';
            uint32_t cp = pc::cp437ToUnicode(ch);
            appendUtf8(line, cp);
            // `keep` is the length up to the last character that is neither a space nor U+00A0, so
            // trailing blanks of both kinds are cut.
            if (cp != 0x20 && cp != 0xA0) keep = line.size();
        }
        line.resize(keep);
        lines.push_back(std::move(line));
    }
    return lines;
}

bool writeFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = systemError(tmp);
        return false;
    }
    bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = systemError(path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool writeTextDump(const std::string& basePath, const pc::Screen& s, std::string& error) {
    // A graphics screen has no cells, so nothing is written.
    if (!s.text) {
        error = basePath + ".txt: the screen is in a graphics mode, it has no text to dump";
        return false;
    }
    std::string text;
    for (const std::string& line : textLines(s)) text += line + "\n";
    std::string attr;
    static const char kHex[] = "0123456789abcdef";
    for (int row = 0; row < s.rows; ++row) {
        for (int col = 0; col < s.columns; ++col) {
            size_t at = size_t(row) * size_t(s.columns) + size_t(col);
            // A missing cell writes "00".
            uint8_t a = at < s.cells.size() ? uint8_t(s.cells[at] >> 8) : 0;
            attr += kHex[a >> 4];
            attr += kHex[a & 15];
        }
        attr += '\n';
    }
    // The .attr file is written only when .txt succeeded, so `error` describes whichever write
    // failed first.
    return writeFileAtomically(basePath + ".txt", text, error) && writeFileAtomically(basePath + ".attr", attr, error);
}

}  // namespace headless
