// JPEG decoding through libjpeg: header rules, output request, the row pipelines into the display
// colour conversion, the one-pass cube and libjpeg's two-pass quantizer, and the abort polls.
#pragma once

#include <cstddef>

#include "sources/decode_session.h"

namespace sources {

constexpr size_t kJpegViewBufferBytes = 8192;
constexpr size_t kJpegListBufferBytes = 512;
// At most this many scans are read from one file.
constexpr int kJpegMaxScans = 100;
// libjpeg's memory limit when JPEGMEM is not set.
constexpr long kJpegDefaultMemoryBytes = 640L * 1000 * 1000;

// Installed by the first-byte dispatch for every file no other reader takes: openImage reads the
// header only (the file list's picture sizes), through the small buffer.
void installJpegSource(DecodeSession& s);
// The whole decoding of one picture: header, selectOutput, startPicture, rows, endPicture,
// releaseAll. Ends through fail on errors and abort keys.
void decodeJpeg(DecodeSession& s);
// Input buffer used while a picture is viewed (8192 bytes by default).
void setJpegInputBufferSize(size_t bytes);

}  // namespace sources
