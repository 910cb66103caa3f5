#include "sources/jpeg_orientation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "sources/exif.h"

namespace sources {

namespace {

// ---- The APP1 marker processor (called inside libjpeg: noexcept, nothing thrown) ---------------

// Up to n bytes of the segment into `to`, refilling the buffer whenever it is empty; the count read.
unsigned readBytes(j_decompress_ptr c, uint8_t* to, unsigned n) noexcept {
    jpeg_source_mgr* src = c->src;
    unsigned got = 0;
    while (got < n) {
        if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(c)) break;
        if (src->bytes_in_buffer == 0) break;
        const size_t k = std::min<size_t>(src->bytes_in_buffer, n - got);
        std::memcpy(to + got, src->next_input_byte, k);
        src->next_input_byte += k;
        src->bytes_in_buffer -= k;
        got += unsigned(k);
    }
    return got;
}

boolean readApp1(j_decompress_ptr c) noexcept {
    int* orientation = static_cast<int*>(c->client_data);
    uint8_t size[2];
    if (readBytes(c, size, 2) < 2) return TRUE;
    const unsigned length = unsigned(size[0]) << 8 | size[1];
    const unsigned payload = length >= 2 ? length - 2 : 0;
    // Only the first Exif block counts; later APP1 segments are read past.
    static thread_local uint8_t buffer[65535];
    const unsigned got = readBytes(c, buffer, payload);
    if (*orientation == 0 && got >= 6 && std::memcmp(buffer, "Exif\0\0", 6) == 0) {
        int o = exifOrientation(buffer, got);
        *orientation = o ? o : 1;  // a damaged block is ignored, and no later one is trusted instead
    }
    return TRUE;
}

// ---- Turning ----------------------------------------------------------------------------------

TurnedOutput* active = nullptr;

void keepIndexRows(DecodeSession& s, int count, RowSet& rows) {
    for (int i = 0; i < count; ++i) {
        uint8_t* row = s.services->accessArrayRow(s, active->stored, uint32_t(globals.outputRow), true);
        std::memcpy(row, rows.component[0][i], active->storedWidth);
        ++globals.outputRow;
    }
}

}  // namespace

void installExifReader(jpeg_decompress_struct& cinfo, int* orientation) {
    *orientation = 0;
    cinfo.client_data = orientation;
    jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, readApp1);
}

void startTurning(DecodeSession& s, TurnedOutput& t, int orientation, uint32_t bytesPerPixel, bool indexRows,
                  bool grey) {
    t.orientation = orientation;
    // The session holds the turned size since the header; the decoding works on the stored one.
    if (orientationTransposes(orientation)) std::swap(s.width, s.height);
    t.storedWidth = s.width;
    t.storedHeight = s.height;
    t.bytesPerPixel = bytesPerPixel;
    t.indexRows = indexRows;
    t.grey = grey;
    t.stored = s.services->requestImageArray(s, s.width * bytesPerPixel, s.height, 1);
    s.services->realizeArrays(s, 0, 0, 0);

    t.writeRows = s.ops->writeRows;
    jpegOutput.storedRows = t.stored;
    jpegOutput.storedCounter = 0;
    active = &t;
    if (indexRows) s.ops->writeRows = keepIndexRows;
}

void finishTurning(DecodeSession& s, TurnedOutput& t) {
    active = nullptr;
    jpegOutput.storedRows = nullptr;
    s.ops->writeRows = t.writeRows;
    const int o = t.orientation;
    const bool transposed = orientationTransposes(o);
    const bool flipX = o == 2 || o == 3 || o == 7 || o == 8;
    const bool flipY = o == 3 || o == 4 || o == 6 || o == 7;
    const uint32_t W = t.storedWidth, H = t.storedHeight, bpp = t.bytesPerPixel;
    const uint32_t width = transposed ? H : W, height = transposed ? W : H;
    s.width = width;
    s.height = height;
    globals.outputRow = 0;
    DecodeServices& sv = *s.services;

    // Turned rows are gathered a strip at a time: for a quarter turn each strip takes one sweep
    // over the stored rows, which a backing store reads in order.
    const uint64_t rowBytes = uint64_t(width) * bpp;
    uint32_t strip =
        transposed ? uint32_t(std::clamp<uint64_t>((uint64_t(4) << 20) / (rowBytes ? rowBytes : 1), 1, height)) : 1;
    RowArray rows = sv.allocRows(s, uint32_t(rowBytes ? rowBytes : 1), strip);
    RowArray one = static_cast<RowArray>(sv.allocSmall(s, sizeof(SampleRow)));
    RowSet set;
    set.component[0] = set.component[1] = set.component[2] = one;

    for (uint32_t y0 = 0; y0 < height; y0 += strip) {
        const uint32_t k = std::min(strip, height - y0);
        if (transposed) {
            // Display row y is stored column (flipX ? W-1-y : y); its pixel x is stored row (flipY ? H-1-x : x).
            for (uint32_t sy = 0; sy < H; ++sy) {
                const uint8_t* in = sv.accessArrayRow(s, t.stored, sy, false);
                const uint32_t x = flipY ? H - 1 - sy : sy;
                for (uint32_t j = 0; j < k; ++j) {
                    const uint32_t sx = flipX ? W - 1 - (y0 + j) : y0 + j;
                    std::memcpy(rows[j] + size_t(x) * bpp, in + size_t(sx) * bpp, bpp);
                }
            }
        } else {
            const uint8_t* in = sv.accessArrayRow(s, t.stored, flipY ? H - 1 - y0 : y0, false);
            if (!flipX) {
                std::memcpy(rows[0], in, size_t(rowBytes));
            } else {
                for (uint32_t x = 0; x < W; ++x)
                    std::memcpy(rows[0] + size_t(x) * bpp, in + size_t(W - 1 - x) * bpp, bpp);
            }
        }
        for (uint32_t j = 0; j < k; ++j) {
            pollAbortKeys(s, "E");
            if (t.indexRows) {
                one[0] = rows[j];
                s.ops->writeRows(s, 1, set);
            } else if (t.grey) {
                emitGreyRow(s, rows[j], width);
            } else {
                uint8_t* out = nextKeptRow(s);
                std::memcpy(out, rows[j], size_t(rowBytes));
                finishRow(out);
            }
        }
    }
}

}  // namespace sources
