/*
 * Reads the orientation out of an Exif APP1 payload. After the six-byte Exif header comes a TIFF
 * block: its byte-order mark sets how u16 and u32 read, its header points at the first image
 * directory, and that directory's 12-byte entries are searched for tag 0x0112.
 */
#include "sources/exif.h"

#include <cstring>

namespace sources {

int exifOrientation(const uint8_t* payload, size_t size) {
    if (size < 6 || std::memcmp(payload, "Exif\0\0", 6) != 0) return 0;
    const uint8_t* tiff = payload + 6;
    const uint64_t n = size - 6;
    if (n < 8) return 0;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 0;  // no byte-order mark we know
    auto u16 = [&](uint64_t at) {
        return little ? uint32_t(tiff[at]) | uint32_t(tiff[at + 1]) << 8 : uint32_t(tiff[at]) << 8 | tiff[at + 1];
    };
    auto u32 = [&](uint64_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    if (u16(2) != 42) return 0;
    const uint64_t ifd = u32(4);
    if (ifd < 8 || ifd + 2 > n) return 0;
    const uint64_t count = u16(ifd);
    // With ifd 8 and count 2, the entries end at 8 + 2 + 24 = 34, so n must be at least 34.
    if (ifd + 2 + count * 12 > n) return 0;  // the directory must lie inside the segment
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + i * 12;
        if (u16(entry) != 0x0112) continue;
        // A SHORT (type 3) holding one value, kept in the entry itself.
        if (u16(entry + 2) != 3 || u32(entry + 4) != 1) return 0;
        // The value is the first two bytes of the entry's four-byte value field, read in the
        // file's byte order.
        const uint32_t value = u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 0;
    }
    return 0;
}

}  // namespace sources
