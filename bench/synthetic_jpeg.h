// Large pictures made for the benches and compressed with libjpeg in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// clang-format off
#include <jpeglib.h>  // after cstdio: it uses FILE and size_t without including them
// clang-format on

namespace bench {

// A photograph-like row: smooth gradients with some texture; each seed gives its own picture.
inline void photoRow(uint32_t y, uint32_t w, uint32_t h, uint32_t seed, std::vector<uint8_t>& row) {
    for (uint32_t x = 0; x < w; ++x) {
        row[x * 3] = uint8_t((x * 255 / w + ((x * y) >> 7) + seed * 17) & 255);
        row[x * 3 + 1] = uint8_t(y * 255 / h + seed * 5);
        row[x * 3 + 2] = uint8_t((((x + seed * 31) ^ y) >> 3) & 255);
    }
}

struct JpegShape {
    int quality = 90;
    bool progressive = false;
    bool fullChroma = false;  // 4:4:4 rather than libjpeg's 4:2:0
};

// A colour JPEG of w x h whose rows `fill` gives (y, the row of w RGB pixels to fill).
inline std::vector<uint8_t> encodeJpeg(uint32_t w, uint32_t h, const JpegShape& shape,
                                       const std::function<void(uint32_t, std::vector<uint8_t>&)>& fill) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, shape.quality, TRUE);
    if (shape.fullChroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (shape.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    while (c.next_scanline < h) {
        fill(c.next_scanline, row);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> v(out, out + size);
    std::free(out);
    return v;
}

}  // namespace bench
