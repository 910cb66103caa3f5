#include "frontends/window/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace frontend {

std::string screenshotName(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char buf[64];
    std::strftime(buf, sizeof buf, "glimt-%Y%m%d-%H%M%S.png", &t);
    return buf;
}

namespace {

// libpng reports errors by long-jumping; this function owns no C++ object with a destructor, so
// the jump skips nothing that needs cleaning up.
bool encodePng(FILE* f, int width, int height, const uint8_t* rgb, char* message, size_t messageSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        std::snprintf(message, messageSize, "cannot encode the picture");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + size_t(y) * size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writeScreenPng(const pc::Screen& s, const std::string& path, std::string& error) {
    if (s.width <= 0 || s.height <= 0 || s.rgb.size() < size_t(s.width) * size_t(s.height) * 3) {
        error = "no screen to save";
        return false;
    }
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    char message[128] = "";
    bool ok = encodePng(f, s.width, s.height, s.rgb.data(), message, sizeof message);
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::snprintf(message, sizeof message, "%s", std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        std::remove(tmp.c_str());
        error = "cannot write " + path + ": " + (message[0] ? message : "write error");
    }
    return ok;
}

std::string saveScreenshot(const pc::Screen& s, const std::string& directory, std::time_t when,
                           std::string& error) {
    std::string base = screenshotName(when);
    std::string stem = base.substr(0, base.size() - 4);
    std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    for (int n = 1; n < 100; ++n) {
        std::string path = dir + (n == 1 ? base : stem + "-" + std::to_string(n) + ".png");
        // Claim the name first, so two shots in one second cannot both take it.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = "cannot write " + path + ": " + std::strerror(errno);
            return "";
        }
        ::close(fd);
        if (writeScreenPng(s, path, error)) return path;
        std::remove(path.c_str());
        return "";
    }
    error = "too many screenshots in this second";
    return "";
}

}  // namespace frontend
