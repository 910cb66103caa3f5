// make_samples: writes one JPEG photograph as GIF, Targa, PPM and BMP files (scaled by libjpeg so
// that the picture is at most 1024 pixels wide), for the run command's sample pictures.
//   make_samples IN.jpg OUT_DIR BASENAME
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
// clang-format off
#include <jpeglib.h>  // after cstdio: it uses FILE and size_t without including them
// clang-format on

#include "tools/picture_writers.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void onError(j_common_ptr c) { longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); }

// Plain C only between setjmp and the libjpeg calls: nothing with a destructor lives here.
bool decode(FILE* in, tools::RgbPicture* out) {
    jpeg_decompress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_stdio_src(&c, in);
    jpeg_read_header(&c, TRUE);
    c.out_color_space = JCS_RGB;
    c.scale_num = 1;
    c.scale_denom = 1;
    while (c.image_width / c.scale_denom > 1024 && c.scale_denom < 8) c.scale_denom *= 2;
    jpeg_start_decompress(&c);
    out->width = int(c.output_width);
    out->height = int(c.output_height);
    out->rgb.resize(size_t(out->width) * out->height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &out->rgb[size_t(c.output_scanline) * out->width * 3];
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_samples IN.jpg OUT_DIR BASENAME\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "make_samples: cannot open %s\n", argv[1]);
        return 1;
    }
    tools::RgbPicture p;
    bool ok = decode(in, &p);
    std::fclose(in);
    if (!ok) {
        std::fprintf(stderr, "make_samples: %s is not a readable JPEG\n", argv[1]);
        return 1;
    }
    const std::string base = std::string(argv[2]) + "/" + argv[3];
    ok = tools::saveFile(base + ".gif", tools::writeGifFromRgb(p)) &&
         tools::saveFile(base + ".tga", tools::writeTarga(p)) && tools::saveFile(base + ".ppm", tools::writePpm(p)) &&
         tools::saveFile(base + ".bmp", tools::writeBmp(p));
    if (!ok) std::fprintf(stderr, "make_samples: cannot write %s.*\n", base.c_str());
    return ok ? 0 : 1;
}
