// Runs the built glimt headless on a temporary drive C: with a glimt.cfg written for the test, and
// reads back what it left: exit code, screenshots, text dumps, tones and files.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
// clang-format off
#include <jpeglib.h>  // after cstdio: it uses FILE and size_t without including them
// clang-format on

#include "display/video_mode.h"
#include "settings/config_file.h"
#include "tests/common/files.h"
#include "tests/common/run_program.h"
#include "tools/picture_writers.h"

namespace viewing_test {

namespace fs = std::filesystem;
using display::VideoMode;

// VESA modes as the catalogue has them.
inline VideoMode vesa(int w, int h, int depth, int mode, int bytesPerLine) {
    // The mode type comes first, then width, height and depth as 16-bit fields, the fixed 0x4F02,
    // the mode number and the bytes per line.
    return {display::vesa, int16_t(w), int16_t(h), int16_t(depth), 0x4F02, int16_t(mode), int16_t(bytesPerLine)};
}
inline const VideoMode k640x480x8 = vesa(640, 480, display::depth8, 0x101, 640);
inline const VideoMode k800x600x8 = vesa(800, 600, display::depth8, 0x103, 800);
inline const VideoMode k1024x768x8 = vesa(1024, 768, display::depth8, 0x105, 1024);
inline const VideoMode k640x480x15 = vesa(640, 480, display::depth15, 0x110, 1280);
// Bytes per line may exceed width times pixel size: 640 pixels of 24 bits need 1920 bytes but a
// line takes 2048, whereas the 15-bit mode's 1280 is exactly 640 * 2.
inline const VideoMode k640x480x24 = vesa(640, 480, display::depth24, 0x112, 2048);
inline const VideoMode k800x600x24 = vesa(800, 600, display::depth24, 0x115, 2400);
// This mode's line is 80 bytes, an eighth of its 640 pixels.
inline const VideoMode k640x480x4 = {display::plainVga, 640, 480, display::depth4, 0x0012, 0x0000, 80};

using testrun::Outcome;

// Pixels are stored 3 bytes each, row after row with no padding; at(x, y) indexes (y * width + x)
// * 3, so (170, 127) in a 640-wide image starts at byte 244350, and nothing checks the range.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Reads any PNG through libpng's simplified API; setting the format to RGB before the size is
// taken makes grey, palette or alpha files come out as 3 bytes per pixel. Returns false if the
// file cannot be opened or decoded.
inline bool readPng(const fs::path& path, Image& img) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    p.format = PNG_FORMAT_RGB;
    img.width = int(p.width);
    img.height = int(p.height);
    img.rgb.assign(PNG_IMAGE_SIZE(p), 0);
    return png_image_finish_read(&p, nullptr, img.rgb.data(), 0, nullptr) != 0;
}

// Binary PNM (P5/P6, maxval 255) as the corpus's references are written.
inline bool readPnm(const fs::path& path, Image& img) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    auto skip = [&] {
        for (;;) {
            int c = in.peek();
            if (c == '#') {
                std::string line;
                std::getline(in, line);
            } else if (std::isspace(c)) {
                in.get();
            } else {
                return;
            }
        }
    };
    in >> magic;
    skip();
    in >> img.width;
    skip();
    in >> img.height;
    skip();
    in >> maxval;
    // Exactly one whitespace byte follows maxval; skipping more could eat pixel data that happens
    // to be a space value.
    in.get();
    if (!in || maxval != 255 || (magic != "P6" && magic != "P5")) return false;
    size_t n = size_t(img.width) * img.height;
    std::vector<uint8_t> raw(magic == "P6" ? n * 3 : n);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    if (!in) return false;
    if (magic == "P6") {
        img.rgb = std::move(raw);
    } else {
        // Grey P5 pixels are widened to RGB by repeating the byte in all three channels.
        img.rgb.resize(n * 3);
        for (size_t i = 0; i < n; ++i) img.rgb[i * 3] = img.rgb[i * 3 + 1] = img.rgb[i * 3 + 2] = raw[i];
    }
    return true;
}

// A picture with distinct values per channel, so that a swapped channel or row shows.
inline tools::RgbPicture gradient(int w, int h) {
    tools::RgbPicture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* c = &p.rgb[(size_t(y) * w + x) * 3];
            c[0] = uint8_t(x * 7 + y);
            c[1] = uint8_t(y * 5 + 3);
            c[2] = uint8_t((x ^ y) * 3);
        }
    return p;
}

// A baseline colour JPEG of the picture, through libjpeg (4:2:0), with `app1Bytes` of APP1 data (in
// segments of at most 65533 bytes) between the JFIF header and the frame header, as camera files
// carry Exif and XMP.
inline std::vector<uint8_t> writeJpeg(const tools::RgbPicture& p, int quality = 95, size_t app1Bytes = 0) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets its size when compression finishes; it is
    // copied into the vector and freed with free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(p.width);
    c.image_height = JDIMENSION(p.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    // A marker's 16-bit length counts its own two bytes, so 65533 is the most data per segment:
    // 100000 bytes go out as 65533 and 34467. With no APP1 data the buffer is empty and the loop
    // does not run.
    std::vector<uint8_t> segment(app1Bytes ? 65533 : 0, 'x');
    for (size_t left = app1Bytes; left > 0;) {
        size_t n = std::min(left, segment.size());
        // Markers must be written after jpeg_start_compress, which emits the JFIF header, and
        // before the first scanline.
        jpeg_write_marker(&c, JPEG_APP0 + 1, segment.data(), unsigned(n));
        left -= n;
    }
    while (c.next_scanline < c.image_height) {
        // Each row starts at next_scanline * width * 3 bytes; the cast only fits libjpeg's
        // non-const row type.
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[size_t(c.next_scanline) * p.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// Each test gets a temporary base with c/, handed to the program as drive C: and working
// directory, and shots/, where screenshots, text dumps and the tone log are read back. The
// directory is kept after the test when GLIMT_KEEP_TEST_DIRS is set.
class Viewing : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testfiles::makeTempDir("glimt-view");
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_FALSE(base_.empty());
        fs::create_directories(base_ / "c");
        fs::create_directories(base_ / "shots");
    }
    void TearDown() override {
        std::error_code ec;
        if (!getenv("GLIMT_KEEP_TEST_DIRS")) fs::remove_all(base_, ec);
    }

    // glimt.cfg with these modes (in this order) and the settings as `tweak` leaves them.
    void writeConfig(const std::vector<VideoMode>& modes,
                     const std::function<void(settings::ViewerSettings&)>& tweak = nullptr) {
        std::vector<VideoMode> catalogue = modes;
        // The entry whose first field is -1 ends the catalogue written to the file.
        catalogue.push_back({-1, 0, 0, 0, 0, 0, 0});
        // State is reset before defaults and the fixed text mode, and tweak runs last, so a test's
        // own settings override all of these.
        settings::resetState();
        settings::setSetupDefaults(false);
        settings::state.vs.textMode = 3;
        settings::state.vs.textColumns = 80;
        settings::state.vs.textRows = 25;
        // Quiet, predictable defaults: no menu, no beep; each test switches on what it looks at.
        settings::ViewerSettings& v = settings::state.vs;
        v.set(settings::previewMenu, false);
        v.set(settings::beep, false);
        v.set(settings::textLine, false);
        v.set(settings::titleLine, false);
        if (tweak) tweak(v);
        settings::state.selectedRows.fill(-1);
        // Selected row i is catalogue entry i, so the modes are offered in the order given; unused
        // rows stay -1.
        for (size_t i = 0; i < modes.size(); ++i) settings::state.selectedRows[i] = int16_t(i);
        settings::MemorySink sink;
        settings::LeWriter out(sink);
        settings::writeConfiguration(out, catalogue);
        // Each call overwrites glimt.cfg, so a test looping over settings replaces the
        // configuration before every run.
        std::ofstream(base_ / "c" / "glimt.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
    }

    void put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(tools::saveFile((base_ / "c" / name).string(), bytes));
    }

    Outcome run(const std::string& keys, const std::vector<std::string>& args,
                const std::string& adapter = "vesa:4096") {
        // The key script, arguments and adapter string go to the headless runner, with c/ as the
        // program's working directory.
        return testrun::runHeadless(GLIMT_VIEWER_PATH, base_, keys, args, adapter, base_ / "c");
    }

    Image shot(const std::string& name) {
        Image img;
        // A missing shot fails the test but does not stop it; the returned Image is then empty,
        // with width 0 and no pixels.
        EXPECT_TRUE(readPng(base_ / "shots" / (name + ".png"), img)) << name;
        return img;
    }
    std::string text(const std::string& name) { return testfiles::readText(base_ / "shots" / (name + ".txt")); }
    std::string tones() { return testfiles::readText(base_ / "shots" / "tones.log"); }
    // Reads from c/, where the program writes files such as glimt.vu.
    std::vector<uint8_t> fileBytes(const std::string& name) { return testfiles::readBytes(base_ / "c" / name); }
    static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

    fs::path base_;
};

}  // namespace viewing_test
