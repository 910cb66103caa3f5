// The orientation tag of a JPEG's Exif block (today's files only). The block comes from outside
// and is trusted in nothing: every offset is checked against the segment, only the first image
// directory is read (no chain is followed, so no loop can be), and anything malformed means
// "no orientation".
#pragma once

#include <cstddef>
#include <cstdint>

namespace sources {

// The orientation (1 to 8) that an APP1 segment's payload (the bytes after its length) gives, or
// 0 when the payload is no Exif block, is damaged, or holds no valid orientation.
int exifOrientation(const uint8_t* payload, size_t size);

// Whether an orientation turns the picture a quarter (width and height swap).
inline bool orientationTransposes(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace sources
