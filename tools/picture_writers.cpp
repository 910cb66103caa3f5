/*
 * Builds whole picture files in memory as byte vectors (PPM, uncompressed 24-bit Targa and BMP,
 * and 8-bit GIF), and saveFile writes any of them to disk. Every writer reads the same RgbPicture
 * layout of top-down RGB triples; the bottom-up formats walk the rows from last to first and swap
 * each pixel to blue, green, red as they copy. writeGifFromRgb reduces a picture to 256 colours by
 * counting its 15-bit colours, building a median-cut palette from those counts and dithering every
 * pixel onto that palette, then hands the indices to writeGif. Multi-byte header fields go through
 * put16 and put32, low byte first.
 */
#include "tools/picture_writers.h"

#include <algorithm>
#include <cstdio>

namespace tools {

namespace {

// Only the low 16 bits of v are kept, so a width or height above 65535 wraps.
void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v));
    o.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

}  // namespace

// The rgb bytes are copied unchanged, since top-down RGB is PPM's own order.
std::vector<uint8_t> writePpm(const RgbPicture& p) {
    std::string head = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    std::vector<uint8_t> o(head.begin(), head.end());
    o.insert(o.end(), p.rgb.begin(), p.rgb.end());
    return o;
}

std::vector<uint8_t> writeTarga(const RgbPicture& p) {
    // A 12-byte header with no ID field and no colour map; type 2 is uncompressed true-colour and
    // the origin fields stay zero.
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
    // Each row is rounded up to a multiple of four bytes: width 5 takes 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const uint32_t stride = (uint32_t(p.width) * 3 + 3) & ~3u;
    const uint32_t image = stride * uint32_t(p.height);
    std::vector<uint8_t> o = {'B', 'M'};
    // The total is the 14-byte file header plus the 40-byte info header (54) plus the padded rows;
    // the third field is where the pixels start, also 54.
    put32(o, 54 + image);
    put32(o, 0);
    put32(o, 54);
    put32(o, 40);
    put32(o, uint32_t(p.width));
    // A positive height means the rows are stored bottom-up, which the loop below writes.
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
    // The palette is padded with zeros, or cut, to exactly 256 entries.
    for (int i = 0; i < 256 * 3; ++i) o.push_back(size_t(i) < palette.size() ? palette[size_t(i)] : 0);
    o.push_back(',');
    put16(o, 0);
    put16(o, 0);
    put16(o, uint32_t(width));
    put16(o, uint32_t(height));
    // Flag 0x40 marks interlaced rows; no local colour table follows.
    o.push_back(interlaced ? 0x40 : 0);
    o.push_back(8);  // minimum code size

    // Rows in file order.
    std::vector<int> order;
    if (interlaced) {
        // Four passes; for a height of 10 the row order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) order.push_back(y);
    }
    std::vector<uint8_t> bits;
    uint32_t acc = 0;
    int filled = 0;
    // Packs 9-bit codes into bytes low bit first; acc never holds more than 7 left-over bits plus
    // 9 new ones.
    auto code = [&](uint32_t c) {
        acc |= c << filled;
        filled += 9;
        while (filled >= 8) {
            bits.push_back(uint8_t(acc));
            acc >>= 8;
            filled -= 8;
        }
    };
    // With a minimum code size of 8, code 256 clears the table and 257 ends the data.
    const uint32_t clear = 256, end = 257;
    int sinceClear = 0;
    code(clear);
    for (int y : order)
        for (int x = 0; x < width; ++x) {
            // Every code after a clear makes the decoder add a table entry; after 250 literals the
            // next free code is 507, so clearing here keeps the table under 512 and the codes at 9
            // bits.
            if (sinceClear == 250) {
                code(clear);
                sinceClear = 0;
            }
            code(indices[size_t(y) * width + x]);
            ++sinceClear;
        }
    code(end);
    // Writes out the last partial byte, its unused high bits zero.
    if (filled > 0) bits.push_back(uint8_t(acc));
    // Sub-blocks of at most 255 bytes, each led by its length; a zero-length block ends the data
    // and ';' ends the file.
    for (size_t i = 0; i < bits.size(); i += 255) {
        size_t n = std::min<size_t>(255, bits.size() - i);
        o.push_back(uint8_t(n));
        o.insert(o.end(), bits.begin() + long(i), bits.begin() + long(i + n));
    }
    o.push_back(0);
    o.push_back(';');
    return o;
}

namespace {

// A box of the 5-bit-per-channel colour histogram, for the median cut.
struct ColourBox {
    std::vector<uint16_t> bins;  // 15-bit colours r << 10 | g << 5 | b
    // The inclusive range of each channel over the bins, recomputed by measure; an empty box keeps
    // lo 31 and hi 0.
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
};

// Channel 0 is bits 10 to 14 (red), 1 is bits 5 to 9, 2 is bits 0 to 4.
int channelOf(uint16_t bin, int c) { return (bin >> (10 - 5 * c)) & 31; }

void measure(ColourBox& b) {
    for (int c = 0; c < 3; ++c) b.lo[c] = 31, b.hi[c] = 0;
    for (uint16_t bin : b.bins)
        for (int c = 0; c < 3; ++c) {
            b.lo[c] = std::min(b.lo[c], channelOf(bin, c));
            b.hi[c] = std::max(b.hi[c], channelOf(bin, c));
        }
}

// Median cut over the picture's colours: photographs keep their dark gradients, which a fixed
// palette turns into bands of black.
std::vector<uint8_t> medianCutPalette(const std::vector<uint32_t>& counts) {
    std::vector<ColourBox> boxes(1);
    for (uint32_t bin = 0; bin < counts.size(); ++bin)
        if (counts[bin]) boxes[0].bins.push_back(uint16_t(bin));
    measure(boxes[0]);
    // Splitting stops at 256 boxes or when every box holds one colour: only boxes with two or more
    // bins are chosen, and two distinct bins always differ in some channel.
    while (boxes.size() < 256) {
        // The box with the widest single-channel range is split; on a tie the earlier box wins.
        int best = -1, bestRange = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].bins.size() < 2) continue;
            for (int c = 0; c < 3; ++c)
                if (boxes[i].hi[c] - boxes[i].lo[c] > bestRange)
                    best = int(i), bestRange = boxes[i].hi[c] - boxes[i].lo[c];
        }
        if (best < 0) break;
        ColourBox& b = boxes[size_t(best)];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (b.hi[c] - b.lo[c] > b.hi[axis] - b.lo[axis]) axis = c;
        std::sort(b.bins.begin(), b.bins.end(),
                  [axis](uint16_t x, uint16_t y) { return channelOf(x, axis) < channelOf(y, axis); });
        uint64_t total = 0, half = 0;
        for (uint16_t bin : b.bins) total += counts[bin];
        // The cut falls at the first point where the bins before it hold at least half the box's
        // pixels, bounded to 1 through size - 1 so both halves keep a bin. With counts 1, 1, 10
        // the half is never reached, so cut is 2 and the heavy bin stands alone.
        size_t cut = 1;
        for (; cut < b.bins.size() - 1; ++cut) {
            half += counts[b.bins[cut - 1]];
            if (half * 2 >= total) break;
        }
        ColourBox other;
        other.bins.assign(b.bins.begin() + long(cut), b.bins.end());
        b.bins.resize(cut);
        measure(b);
        measure(other);
        boxes.push_back(std::move(other));
    }
    // Entries past the last box stay black.
    std::vector<uint8_t> palette(256 * 3, 0);
    for (size_t i = 0; i < boxes.size(); ++i) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (uint16_t bin : boxes[i].bins) {
            // A bin stands for the centre of its 8-wide cell (31 gives 252), and each entry is the
            // count-weighted mean of these centres.
            for (int c = 0; c < 3; ++c) sum[c] += uint64_t(channelOf(bin, c) * 8 + 4) * counts[bin];
            n += counts[bin];
        }
        for (int c = 0; c < 3; ++c) palette[i * 3 + size_t(c)] = uint8_t(n ? sum[c] / n : 0);
    }
    return palette;
}

}  // namespace

std::vector<uint8_t> writeGifFromRgb(const RgbPicture& p) {
    // A histogram over the 32768 colours made of each channel's top 5 bits.
    std::vector<uint32_t> counts(32768, 0);
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
        const uint8_t* c = &p.rgb[i * 3];
        ++counts[size_t((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3))];
    }
    std::vector<uint8_t> palette = medianCutPalette(counts);

    // Nearest palette entry per 15-bit colour, found once; Floyd-Steinberg spreads the error.
    std::vector<int16_t> nearest(32768, -1);
    // Cached per 15-bit cell: the first colour looked up in a cell decides the entry for every
    // later colour in it. The distance is squared RGB distance, and ties go to the lowest index.
    auto lookup = [&](int r, int g, int b) {
        size_t key = size_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        if (nearest[key] < 0) {
            int best = 0;
            long bestDistance = -1;
            for (int i = 0; i < 256; ++i) {
                long dr = r - palette[size_t(i) * 3], dg = g - palette[size_t(i) * 3 + 1],
                     db = b - palette[size_t(i) * 3 + 2];
                long d = dr * dr + dg * dg + db * db;
                if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
            }
            nearest[key] = int16_t(best);
        }
        return nearest[key];
    };
    std::vector<uint8_t> indices(size_t(p.width) * p.height);
    // Two rows of carried error, each with a spare slot at both ends so the neighbours x - 1 and x
    // + 1 need no bounds check; pixel x sits at slot x + 1. Errors are held 16 times too large and
    // divided when read.
    std::vector<int> error(size_t(p.width + 2) * 3 * 2, 0);
    int* cur = error.data();
    int* next = error.data() + size_t(p.width + 2) * 3;
    for (int y = 0; y < p.height; ++y) {
        std::fill(next, next + size_t(p.width + 2) * 3, 0);
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            int v[3];
            // The carried error is added and the result clamped to 0..255 before the lookup.
            for (int k = 0; k < 3; ++k) v[k] = std::clamp(c[k] + cur[(x + 1) * 3 + k] / 16, 0, 255);
            int16_t i = lookup(v[0], v[1], v[2]);
            indices[size_t(y) * p.width + x] = uint8_t(i);
            // The error is spread with weights 7 to the right, 3 below-left, 5 below and 1
            // below-right, out of 16.
            for (int k = 0; k < 3; ++k) {
                int e = v[k] - palette[size_t(i) * 3 + size_t(k)];
                cur[(x + 2) * 3 + k] += e * 7;
                next[x * 3 + k] += e * 3;
                next[(x + 1) * 3 + k] += e * 5;
                next[(x + 2) * 3 + k] += e;
            }
        }
        // The filled next row becomes the current one, and the old current row is cleared at the
        // start of the next pass.
        std::swap(cur, next);
    }
    return writeGif(p.width, p.height, indices, palette);
}

bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may hold no buffer at all, and fwrite must not be given a null one.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a failed write, and true means both the write and the close
    // worked.
    return std::fclose(f) == 0 && ok;
}

}  // namespace tools
