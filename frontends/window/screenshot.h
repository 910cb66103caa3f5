// PrintScreen in the window: the current screen at its own size as an 8-bit RGB PNG in the current
// host directory, named glimt-YYYYMMDD-HHMMSS.png after the local time.
#pragma once

#include <ctime>
#include <string>

#include "platform/frontend.h"

namespace frontend {

// "glimt-20240131-235959.png"
std::string screenshotName(std::time_t when);

// Writes the screen's picture as a PNG. The file appears complete or not at all (written under a
// temporary name, then renamed). Returns false with `error` set.
bool writeScreenPng(const pc::Screen& s, const std::string& path, std::string& error);

// Saves into `directory` under screenshotName(when), adding "-2", "-3", ... when a shot of the same
// second exists; never overwrites. Returns the path written, or "" with `error` set.
std::string saveScreenshot(const pc::Screen& s, const std::string& directory, std::time_t when, std::string& error);

}  // namespace frontend
