// Reading speed of the GIF, BMP and PPM readers on large generated pictures:
//   GIF  against giflib's gif2rgb (found at run time; said so when absent),
//   BMP and binary PPM against a plain read of the same file.
// Usage: bench_readers [directory for the generated files]   (default: a new one under /tmp)
// Each figure is the best of a few runs; the ratio is ours / theirs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"

using namespace sources;
using Clock = std::chrono::steady_clock;

namespace {

// The program's stream is a buffered DOS file; a stdio stream is the closest host equivalent.
class StdioInput final : public ByteInput {
public:
    explicit StdioInput(FILE* f) : f_(f) {}
    int getc() override { return std::getc(f_); }
    int ungetc(int b) override { return std::ungetc(b, f_) == EOF ? -1 : b; }
    size_t read(uint8_t* d, size_t n) override { return std::fread(d, 1, n, f_); }

private:
    FILE* f_;
};

// Writes the low byte first, so 3000 (0x0BB8) becomes B8 0B; GIF and BMP headers both store
// numbers little-endian.
void put16(std::vector<uint8_t>& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low 16 bits first, then high, giving a little-endian 32-bit value.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, int(v & 0xFFFF));
    put16(b, int(v >> 16));
}

// A smooth 8-bit picture, so the GIF compresses like a photograph-like image reduced to 256 colours.
uint8_t pattern(int x, int y) { return uint8_t((x / 3 + y / 5 + ((x * y) >> 10)) & 0xFF); }

std::vector<uint8_t> makeGif(int w, int h) {
    std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, w);
    put16(b, h);
    // Packed screen flags: a global colour table of 2^(7+1) = 256 entries follows, which the loop
    // below supplies; background index and aspect byte are both 0.
    b.push_back(0xF7);
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 256; ++i) {
        b.push_back(uint8_t(i));
        b.push_back(uint8_t(255 - i));
        b.push_back(uint8_t(i * 7));
    }
    b.push_back(',');
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    // No local colour table and no interlace; the next byte is the LZW minimum code size 8, so
    // clear is 256, end is 257 and the first free code is 258.
    b.push_back(0);
    b.push_back(8);
    // LZW with an array dictionary (4096 x 256 children).
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    // acc holds bits not yet written, bits counts them, size is the current code width, encNext is
    // the encoder's next free code and decNext follows the table a decoder would build.
    int bits = 0, size = 9, decNext = 258, encNext = 258;
    bool first = true;
    // Entry prefix*256 + pixel holds the code for that prefix extended by that pixel, or -1; 4096
    // prefixes cover every 12-bit code.
    std::vector<int16_t> child(4096 * 256, -1);
    // Packs codes least significant bit first, writing out each full byte as it fills.
    auto put = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            data.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto emit = [&](int code) {
        put(code);
        // A decoder adds no entry for the first code after a clear, and widens codes once its next
        // entry reaches 1 << size, up to 12 bits; mirroring it keeps both sides on the same width.
        if (!first && decNext < 4096 && ++decNext >= (1 << size) && size < 12) ++size;
        first = false;
    };
    auto clear = [&] {
        // The clear code goes out at the old width before the width drops back to 9.
        put(256);
        size = 9;
        decNext = encNext = 258;
        first = true;
        std::fill(child.begin(), child.end(), -1);
    };
    clear();
    int cur = pattern(0, 0);
    // Pixel 0 seeds cur, so the scan starts at 1; x and y come from the linear index.
    for (long i = 1; i < long(w) * h; ++i) {
        int px = pattern(int(i % w), int(i / w));
        int16_t& c = child[size_t(cur) * 256 + size_t(px)];
        if (c >= 0) {
            cur = c;
            continue;
        }
        emit(cur);
        // With 4096 codes used, the table is cleared and restarted rather than extended.
        if (encNext < 4096)
            c = int16_t(encNext++);
        else
            clear();
        cur = px;
    }
    // Flushes the pending string, then the end code, then any partial byte.
    emit(cur);
    put(257);
    if (bits) data.push_back(uint8_t(acc));
    // Cuts the data into sub-blocks of at most 255 bytes, each after its length; the 0 block and
    // ';' then end the image and the file.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        b.push_back(uint8_t(n));
        b.insert(b.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    b.push_back(0);
    b.push_back(';');
    return b;
}

std::vector<uint8_t> makeBmp(int w, int h) {
    // Rows are padded to a multiple of 4 bytes: width 3000 gives 9000, width 3001 gives 9003
    // rounded up to 9004.
    uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    std::vector<uint8_t> b = {'B', 'M'};
    // 14-byte file header plus 40-byte info header, so pixels start at offset 54.
    put32(b, 54 + stride * uint32_t(h));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(w));
    // A positive height stores rows bottom-up; 1 plane, 24 bits per pixel, then six zero fields:
    // uncompressed, with no palette counts.
    put32(b, uint32_t(h));
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i) put32(b, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Stored blue, green, red: pattern as blue, x as green, y as red.
            b.push_back(pattern(x, y));
            b.push_back(uint8_t(x));
            b.push_back(uint8_t(y));
        }
        b.resize(b.size() + (stride - uint32_t(w) * 3), 0);
    }
    return b;
}

std::vector<uint8_t> makePpm(int w, int h) {
    // A binary PPM with maxval 255, so each sample is one byte and RGB triples follow the single
    // newline.
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            b.push_back(pattern(x, y));
            b.push_back(uint8_t(x));
            b.push_back(uint8_t(y));
        }
    return b;
}

void ignore(DecodeSession&) {}
void ignoreMap(DecodeSession&, int, Colormap) {}
unsigned checksum = 0;
// Reads the middle sample of the first row of component 0 per call; main prints the running total.
void sumRows(DecodeSession& s, int, RowSet& rows) { checksum += rows.component[0][0][s.width / 2]; }

// Setup is left out of the timing: only kind detection and decoding are measured. A failed decode
// prints the decoder's message and ends the program.
double readWithOurs(const std::string& path, const DecodeLimits& limits) {
    PicturePool pool(limits);
    DecodeServices services;
    initDecodeServices(services, pool);
    DecodeOps ops;
    ops.selectOutput = ops.startPicture = ops.endPicture = ignore;
    ops.setColormap = ignoreMap;
    ops.writeRows = sumRows;
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(64 * 1024);
    // setvbuf must come before any read; buffer outlives the stream because fclose runs before the
    // function returns.
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    StdioInput input(f);
    DecodeSession s;
    s.ops = &ops;
    s.services = &services;
    s.input = &input;
    setDecodingDefaults(s);
    // Cleared before every run so repeated decodes start from the same state.
    globals = {};
    auto t0 = Clock::now();
    std::string message;
    bool ok = runAtRecoveryPoint(
        s,
        [&] {
            sourceKindOf(s);
            decodeOtherSource(s);
        },
        &message);
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
        std::exit(1);
    }
    return secs;
}

double plainRead(const std::string& path) {
    auto t0 = Clock::now();
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> buf(64 * 1024);
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) checksum += buf[n / 2];
    std::fclose(f);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Runs the tool as a child (arguments as a list, no shell) and times it to its exit.
double runTool(const std::vector<std::string>& args) {
    bench::Child how;
    how.showErrors = true;
    bench::ChildCosts c = bench::runChild(args, how);
    // A nonzero exit becomes -1, which best returns at once.
    return c.exitCode == 0 ? c.wallSeconds : -1;
}

template <class F>
double best(F f, int runs = 5) {
    double b = 1e9;
    for (int i = 0; i < runs; ++i) {
        double t = f();
        if (t < 0) return t;
        b = std::min(b, t);
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    if (argc > 1) {
        dir = argv[1];
    } else {
        // A directory made here is removed at the end; a named one keeps its files.
        dir = bench::makeTempDir("readers").string();
    }
    // 3000 x 2000 is 6.0 megapixels, 18 MB of RGB for BMP and PPM.
    const int w = 3000, h = 2000;
    std::string gif = dir + "/large.gif", bmp = dir + "/large.bmp", ppm = dir + "/large.ppm";
    bench::writeFile(gif, makeGif(w, h));
    bench::writeFile(bmp, makeBmp(w, h));
    bench::writeFile(ppm, makePpm(w, h));
    std::printf("pictures %dx%d (%.1f megapixels) in %s\n", w, h, w * h / 1e6, dir.c_str());

    DecodeLimits limits;  // defaults, whatever the environment says
    double ourGif = best([&] { return readWithOurs(gif, limits); });
    std::string gif2rgb = bench::findProgram("gif2rgb");
    if (gif2rgb.empty()) {
        std::printf("GIF  ours %.3f s; gif2rgb not found (Debian package giflib-tools): no comparison\n", ourGif);
    } else {
        std::string out = dir + "/gif2rgb.rgb";
        double theirs = best([&] { return runTool({gif2rgb, "-1", "-o", out, gif}); });
        if (theirs < 0)
            std::printf("GIF  ours %.3f s; gif2rgb failed on the file\n", ourGif);
        else
            std::printf("GIF  ours %.3f s, gif2rgb (decode + write RGB, whole process) %.3f s, ratio %.2f\n", ourGif,
                        theirs, ourGif / theirs);
    }

    double ourBmp = best([&] { return readWithOurs(bmp, limits); });
    double readBmp = best([&] { return plainRead(bmp); });
    std::printf("BMP  ours %.3f s, plain read %.3f s, ratio %.2f\n", ourBmp, readBmp, ourBmp / readBmp);
    DecodeLimits small = limits;
    small.memoryBytes = 1000000;  // forces the picture into the backing store
    small.tempDirectory = dir;
    // Only 3 runs here, against 5 elsewhere.
    double ourBmpBacking = best([&] { return readWithOurs(bmp, small); }, 3);
    std::printf("BMP  through the backing store %.3f s, ratio to plain read %.2f\n", ourBmpBacking,
                ourBmpBacking / readBmp);

    double ourPpm = best([&] { return readWithOurs(ppm, limits); });
    double readPpm = best([&] { return plainRead(ppm); });
    std::printf("PPM  ours %.3f s, plain read %.3f s, ratio %.2f\n", ourPpm, readPpm, ourPpm / readPpm);
    std::printf("(checksum %u)\n", checksum);
    if (argc <= 1) std::filesystem::remove_all(dir);
    return 0;
}
