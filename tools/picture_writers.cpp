#include "tools/picture_writers.h"

#include <algorithm>
#include <cstdio>

namespace tools {

namespace {

void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

}  // namespace

std::vector<uint8_t> writePpm(const RgbPicture& p) {
    std::string head = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    std::vector<uint8_t> o(head.begin(), head.end());
    o.insert(o.end(), p.rgb.begin(), p.rgb.end());
    return o;
}

std::vector<uint8_t> writeTarga(const RgbPicture& p) {
    std::vector<uint8_t> o = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(o, uint32_t(p.width));
    put16(o, uint32_t(p.height));
    o.push_back(24);
    o.push_back(0);  // bottom-up
    for (int y = p.height - 1; y >= 0; --y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            o.push_back(c[2]);
            o.push_back(c[1]);
            o.push_back(c[0]);
        }
    return o;
}

std::vector<uint8_t> writeBmp(const RgbPicture& p) {
    const uint32_t stride = (uint32_t(p.width) * 3 + 3) & ~3u;
    const uint32_t image = stride * uint32_t(p.height);
    std::vector<uint8_t> o = {'B', 'M'};
    put32(o, 54 + image);
    put32(o, 0);
    put32(o, 54);
    put32(o, 40);
    put32(o, uint32_t(p.width));
    put32(o, uint32_t(p.height));
    put16(o, 1);
    put16(o, 24);
    put32(o, 0);
    put32(o, image);
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 0);
    put32(o, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        size_t start = o.size();
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            o.push_back(c[2]);
            o.push_back(c[1]);
            o.push_back(c[0]);
        }
        while (o.size() - start < stride) o.push_back(0);
    }
    return o;
}

std::vector<uint8_t> writeGif(int width, int height, const std::vector<uint8_t>& indices,
                              const std::vector<uint8_t>& palette, bool interlaced) {
    std::vector<uint8_t> o = {'G', 'I', 'F', '8', '7', 'a'};
    put16(o, uint32_t(width));
    put16(o, uint32_t(height));
    o.push_back(0xF7);  // global table of 256 entries
    o.push_back(0);
    o.push_back(0);
    for (int i = 0; i < 256 * 3; ++i) o.push_back(size_t(i) < palette.size() ? palette[size_t(i)] : 0);
    o.push_back(',');
    put16(o, 0);
    put16(o, 0);
    put16(o, uint32_t(width));
    put16(o, uint32_t(height));
    o.push_back(interlaced ? 0x40 : 0);
    o.push_back(8);  // minimum code size

    // Rows in file order.
    std::vector<int> order;
    if (interlaced) {
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) order.push_back(y);
    }
    std::vector<uint8_t> bits;
    uint32_t acc = 0;
    int filled = 0;
    auto code = [&](uint32_t c) {
        acc |= c << filled;
        filled += 9;
        while (filled >= 8) {
            bits.push_back(uint8_t(acc));
            acc >>= 8;
            filled -= 8;
        }
    };
    const uint32_t clear = 256, end = 257;
    int sinceClear = 0;
    code(clear);
    for (int y : order)
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 250) {
                code(clear);
                sinceClear = 0;
            }
            code(indices[size_t(y) * width + x]);
            ++sinceClear;
        }
    code(end);
    if (filled > 0) bits.push_back(uint8_t(acc));
    for (size_t i = 0; i < bits.size(); i += 255) {
        size_t n = std::min<size_t>(255, bits.size() - i);
        o.push_back(uint8_t(n));
        o.insert(o.end(), bits.begin() + long(i), bits.begin() + long(i + n));
    }
    o.push_back(0);
    o.push_back(';');
    return o;
}

std::vector<uint8_t> writeGifFromRgb(const RgbPicture& p) {
    std::vector<uint8_t> palette(256 * 3);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(((i >> 5) & 7) * 255 / 7);
        palette[size_t(i) * 3 + 1] = uint8_t(((i >> 2) & 7) * 255 / 7);
        palette[size_t(i) * 3 + 2] = uint8_t((i & 3) * 255 / 3);
    }
    std::vector<uint8_t> indices(size_t(p.width) * p.height);
    for (size_t i = 0; i < indices.size(); ++i) {
        const uint8_t* c = &p.rgb[i * 3];
        indices[i] = uint8_t((c[0] >> 5) << 5 | (c[1] >> 5) << 2 | (c[2] >> 6));
    }
    return writeGif(p.width, p.height, indices, palette);
}

bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace tools
