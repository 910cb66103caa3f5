/*
 * Turns environment strings into DecodeLimits. fromEnvironment starts from the struct's defaults
 * and replaces a field only when its variable parses. Plain counts go through parseCount and byte
 * sizes through parseMemorySize. A missing, empty or malformed variable leaves the default as it
 * is.
 */
#include "sources/limits.h"

#include <cstdlib>

namespace sources {

std::optional<uint64_t> parseMemorySize(const char* text) {
    if (!text) return std::nullopt;
    const char* p = text;
    uint64_t n = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        if (n > 1000000000000ULL) return std::nullopt;  // far beyond any machine: refuse, never wrap
        n = n * 10 + uint64_t(*p - '0');
        ++p;
        any = true;
    }
    if (!any) return std::nullopt;
    if (*p == 'm' || *p == 'M') {
        // With m the thousands become millions: "64m" gives 64, then 64000 here, then 64000000 at
        // the return.
        n *= 1000;
        ++p;
    } else if (*p == 'k' || *p == 'K') {
        ++p;  // thousands already
    }
    // Anything after the number and one suffix letter, as in "64mb" or "1.5m", refuses the whole
    // value.
    if (*p != '\0') return std::nullopt;
    return n * 1000;
}

static std::optional<uint64_t> parseCount(const char* text) {
    if (!text || !*text) return std::nullopt;
    uint64_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        if (n > 1000000000000ULL) return std::nullopt;
        n = n * 10 + uint64_t(*p - '0');
    }
    return n;
}

DecodeLimits DecodeLimits::fromEnvironment() {
    DecodeLimits l;
    if (auto v = parseCount(std::getenv("GLIMT_MAX_PIXELS"))) l.maxPixels = *v;
    // A larger count is held at 65535 rather than refused.
    if (auto v = parseCount(std::getenv("GLIMT_MAX_SIDE"))) l.maxSide = uint32_t(*v > 65535 ? 65535 : *v);
    if (auto v = parseMemorySize(std::getenv("JPEGMEM"))) l.memoryBytes = *v;
    if (auto v = parseMemorySize(std::getenv("GLIMT_BACKING_LIMIT"))) l.backingBytes = *v;
    if (auto v = parseCount(std::getenv("GLIMT_MAX_WARNINGS")))
        l.maxWarnings = int32_t(*v > 1000000000 ? 1000000000 : *v);
    const char* tmp = std::getenv("TMP");
    // An empty TMP counts as unset, so TEMP is tried; with neither, the "/tmp" default stays.
    if (!tmp || !*tmp) tmp = std::getenv("TEMP");
    if (tmp && *tmp) l.tempDirectory = tmp;
    return l;
}

}  // namespace sources
