/*
 * Saves the screen as a PNG under a local-time name without overwriting anything. saveScreenshot
 * first claims a free name by creating the file exclusively, then writeScreenPng fills that file
 * through the headless PNG writer. If the write fails, the claimed file is removed.
 */
#include "frontends/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontends/headless/dumps.h"

namespace frontend {

std::string screenshotName(std::time_t when) {
    std::tm t{};
    localtime_r(&when, &t);
    char buf[64];
    std::strftime(buf, sizeof buf, "glimt-%Y%m%d-%H%M%S.png", &t);
    return buf;
}

bool writeScreenPng(const pc::Screen& s, const std::string& path, std::string& error) {
    // The frame must hold three bytes per pixel; 320×200, for example, needs 192000 bytes.
    if (s.width <= 0 || s.height <= 0 || s.rgb.size() < size_t(s.width) * size_t(s.height) * 3) {
        error = "no screen to save";
        return false;
    }
    // The same writer as the headless front-end's screenshots, so both give the same file.
    return headless::writePng(path, s.width, s.height, s.rgb, error);
}

std::string saveScreenshot(const pc::Screen& s, const std::string& directory, std::time_t when, std::string& error) {
    std::string base = screenshotName(when);
    // Drops ".png" so later tries become stem-2.png, stem-3.png and so on.
    std::string stem = base.substr(0, base.size() - 4);
    std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    // Tries at most 99 names per second, the first being the plain base name.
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
        // Removes the claimed file so a failed write leaves no empty or partial file behind.
        std::remove(path.c_str());
        return "";
    }
    error = "too many screenshots in this second";
    return "";
}

}  // namespace frontend
