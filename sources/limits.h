// Limits that keep a hostile or huge picture from taking unbounded memory, disk or time. Each has
// a default and an environment override, read from the host environment when a pool is made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sources {

struct DecodeLimits {
    uint64_t maxPixels = 100000000;  // GLIMT_MAX_PIXELS
    uint32_t maxSide = 32767;        // GLIMT_MAX_SIDE (at most 65535)
    // JPEGMEM: image arrays kept in memory up to this. 200m holds the kept rows of a 50-megapixel
    // picture in a 24-bit mode (150 MB) with room for the rest of its decoding.
    uint64_t memoryBytes = 200000000;
    uint64_t backingBytes = 1000000000;  // GLIMT_BACKING_LIMIT: the backing-store file's bound
    int32_t maxWarnings = 1000;          // GLIMT_MAX_WARNINGS: corrupt-data warnings per picture
    std::string tempDirectory = "/tmp";  // TMP, else TEMP

    // The defaults with the environment's overrides applied (malformed values are ignored).
    static DecodeLimits fromEnvironment();
};

// libjpeg's JPEGMEM syntax: a number of thousands of bytes, or of millions with m/M after it
// ("64m" = 64000000, "500" = 500000). Empty result when the text is not such a number.
std::optional<uint64_t> parseMemorySize(const char* text);

}  // namespace sources
