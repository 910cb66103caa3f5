// How a row reaches the screen: writeRow drops rows the geometry does not show, then either hands
// the row straight to copyLine (no shrink, no zoom, packed mode) or builds the screen line in the
// line buffer (repeating each pixel Z times, stepping S pixels, or gathering 4-bit pixels into
// one 16-bit accumulator per plane) and copies that line Z times. copyLine and copyPlanarLine split
// a line where it crosses a 64 KB bank boundary; they always switch the bank at the line's start.
#include "display/screen_writer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLIMT_X86_VECTORS 1
#endif

#include "display/card_driver.h"
#include "display/palette.h"
#include "display/view_geometry.h"
#include "platform/pc.h"
#include "platform/vector_paths.h"

namespace display {

ScreenWriter screenWriter;

namespace {

constexpr uint16_t kWindow = 0xA000;
constexpr size_t kMinimumLineBuffer = 2400;

// The factors of zoomFactor and shrinkFactor, inline: writeRow runs once per screen line.
inline int32_t zoomOf(const ViewGeometry& g) { return 5 - std::clamp<int32_t>(g.zoomStep, 0, 4); }
inline int32_t shrinkOf(const ViewGeometry& g) { return std::clamp<int32_t>(g.shrink, 1, 7); }

inline bool shownRowOf(const ViewGeometry& g, int32_t a, int32_t S) {
    if (!g.drawable) return false;
    if (a < g.firstRow || a >= g.endRow || (S != 1 && a % S != 0)) return false;
    return !(screenWriter.useBuffer && screenWriter.pictureComplete == 0);
}

bool shownRow(int32_t a) { return shownRowOf(viewGeometry, a, shrinkOf(viewGeometry)); }

// Copies `count` bytes to video memory at the 32-bit byte offset `o`, switching the bank at the
// start and again at every 64 KB boundary the copy crosses.
void copyAcrossBanks(uint32_t o, const uint8_t* data, uint32_t count) {
    int32_t bank = int32_t(o >> 16);
    uint32_t offset = o & 0xFFFF;
    switchBank(int16_t(bank));
    while (count > 0) {
        uint32_t piece = std::min<uint32_t>(count, 0x10000 - offset);
        pc::copyToWindow(uint16_t(offset), data, piece);
        data += piece;
        count -= piece;
        if (count > 0) {
            switchBank(int16_t(++bank));
            offset = 0;
        }
    }
}

// Builds one screen line of a packed mode in `out`: usedWidth columns, each source pixel repeated
// Z times, the source advancing S pixels. The factors the view keys reach alone (a shrink without
// zoom, a zoom without shrink) get loops with constant steps, which the compiler turns into vector
// code; other combinations take the general loop.
// One pixel moved as a unit. Three-byte pixels move as four bytes where a fourth byte may be read
// and written (every pixel but the last of a line), which lets the compiler use plain word moves.
template <int Bytes>
inline void movePixel(const uint8_t* src, uint8_t* out, bool last) {
    if constexpr (Bytes == 3) {
        if (!last) {
            uint32_t v;
            std::memcpy(&v, src, 4);
            std::memcpy(out, &v, 4);
            return;
        }
    }
    std::memcpy(out, src, Bytes);
}

// Shrink 2, the step the view keys reach first, in vector code: every other byte or word is kept
// by masking and narrowing, every other 3-byte pixel by a byte shuffle where the processor has
// one. Each returns the columns it did (the caller finishes the line). A block is taken only when
// every byte it reads belongs to a pixel up to the line's last one, so nothing past a row of
// exact size is read, and when every byte it stores lies inside the line.
#ifdef GLIMT_X86_VECTORS
// The source bytes a line of `columns` pixels at shrink 2 may read: up to its last pixel's.
inline size_t halvedSourceBytes(int32_t columns, int bytes) { return (size_t(columns - 1) * 2 + 1) * bytes; }

// The vector path in use (the processor's widest unless a test lowers it): sse2 has the byte and
// word halvings, ssse3 adds the shuffles of 3-byte pixels, avx2 the 32-byte forms.
inline bool pathHas(pc::VectorPath path) { return pc::vectorPath() >= path; }

// 32-byte forms of the 16-byte loops below, where the processor has them: they stop where a whole
// wide block no longer fits and the 16-byte loops go on from there.
inline bool wideVectors() { return pathHas(pc::VectorPath::avx2); }

__attribute__((target("avx2"))) int32_t halveBytesWide(const uint8_t* src, uint8_t* out, size_t readable) {
    const __m256i low = _mm256_set1_epi16(0x00FF);
    int32_t x = 0;
    for (; 2 * size_t(x) + 64 <= readable; x += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * size_t(x)));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * size_t(x) + 32));
        // The pack works per 16-byte half: put the four 8-byte results back in order.
        const __m256i packed = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return x;
}

__attribute__((target("avx2"))) int32_t halveWordsWide(const uint8_t* src, uint8_t* out, size_t readable) {
    int32_t x = 0;
    for (; 4 * size_t(x) + 64 <= readable; x += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * size_t(x)));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * size_t(x) + 32));
        const __m256i a16 = _mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16);
        const __m256i b16 = _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * size_t(x)),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(a16, b16), 0xD8));
    }
    return x;
}

// Eight pixels per step: each 16-byte half does what one step of the 16-byte loop does, then the
// two 12-byte results are joined (24 bytes stored of 32, the rest overwritten by the next step).
__attribute__((target("avx2"))) int32_t halveTriplesWide(const uint8_t* src, uint8_t* out, size_t readable,
                                                         size_t writable) {
    const __m256i first = _mm256_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 6, 7, 8,
                                           12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m256i second = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    int32_t x = 0;
    for (; 6 * size_t(x) + 48 <= readable && 3 * size_t(x) + 32 <= writable; x += 8) {
        const uint8_t* from = src + 6 * size_t(x);
        // Halves: source bytes 0-15 and 24-39, then 8-23 and 32-47.
        const __m256i a =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 24)), 1);
        const __m256i b =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32)), 1);
        const __m256i both = _mm256_or_si256(_mm256_shuffle_epi8(a, first), _mm256_shuffle_epi8(b, second));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * size_t(x)), _mm256_permutevar8x32_epi32(both, join));
    }
    return x;
}

int32_t halveBytes(const uint8_t* src, uint8_t* out, int32_t columns) {
    if (columns <= 0 || !pathHas(pc::VectorPath::sse2)) return 0;
    const size_t readable = halvedSourceBytes(columns, 1);
    const __m128i low = _mm_set1_epi16(0x00FF);
    int32_t x = wideVectors() ? halveBytesWide(src, out, readable) : 0;
    for (; 2 * size_t(x) + 32 <= readable; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * size_t(x)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * size_t(x) + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    }
    return x;
}

int32_t halveWords(const uint8_t* src, uint8_t* out, int32_t columns) {
    if (columns <= 0 || !pathHas(pc::VectorPath::sse2)) return 0;
    const size_t readable = halvedSourceBytes(columns, 2);
    int32_t x = wideVectors() ? halveWordsWide(src, out, readable) : 0;
    for (; 4 * size_t(x) + 32 <= readable; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * size_t(x)));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * size_t(x) + 16));
        // Sign-extending the low word of each double word makes the saturating pack exact.
        const __m128i a16 = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        const __m128i b16 = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * size_t(x)), _mm_packs_epi32(a16, b16));
    }
    return x;
}

// Four pixels (12 bytes) per step from source bytes 0-23; 16 bytes are stored, the last four
// overwritten by the next step, so the final steps are left to the caller.
__attribute__((target("ssse3"))) int32_t halveTriplesShuffled(const uint8_t* src, uint8_t* out, int32_t columns) {
    if (columns <= 0) return 0;
    const size_t readable = halvedSourceBytes(columns, 3);
    const size_t writable = size_t(columns) * 3;
    const __m128i first = _mm_setr_epi8(0, 1, 2, 6, 7, 8, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, 10, 11, 12, -1, -1, -1, -1);
    int32_t x = wideVectors() ? halveTriplesWide(src, out, readable, writable) : 0;
    for (; 6 * size_t(x) + 24 <= readable && 3 * size_t(x) + 16 <= writable; x += 4) {
        const uint8_t* from = src + 6 * size_t(x);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * size_t(x)),
                         _mm_or_si128(_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, second)));
    }
    return x;
}

int32_t halveTriples(const uint8_t* src, uint8_t* out, int32_t columns) {
    return pathHas(pc::VectorPath::ssse3) ? halveTriplesShuffled(src, out, columns) : 0;
}
#endif

template <int Bytes, int S>
void shrinkLine(const uint8_t* src, uint8_t* out, int32_t columns) {
#ifdef GLIMT_X86_VECTORS
    if constexpr (S == 2) {
        const int32_t done = Bytes == 1   ? halveBytes(src, out, columns)
                             : Bytes == 2 ? halveWords(src, out, columns)
                                          : halveTriples(src, out, columns);
        src += size_t(done) * S * Bytes;
        out += size_t(done) * Bytes;
        columns -= done;
    }
#endif
    if constexpr (Bytes < 3) {
        // Byte moves with constant strides: the compiler gathers them with vector shuffles.
        for (int32_t x = 0; x < columns; ++x)
            for (int b = 0; b < Bytes; ++b) out[x * Bytes + b] = src[size_t(x) * S * Bytes + b];
        return;
    }
    for (int32_t x = 0; x + 1 < columns; ++x)
        movePixel<Bytes>(src + size_t(x) * S * Bytes, out + size_t(x) * Bytes, false);
    if (columns > 0) movePixel<Bytes>(src + size_t(columns - 1) * S * Bytes, out + size_t(columns - 1) * Bytes, true);
}

#ifdef GLIMT_X86_VECTORS
// Zoom x2 of 3-byte pixels: four source pixels (one 16-byte load) become eight, by two byte
// shuffles. Blocks stay below the line's last source pixel, whose bytes end the row; returns the
// source pixels done.
__attribute__((target("ssse3"))) int32_t doubleTriplesShuffled(const uint8_t* src, uint8_t* out, int32_t last) {
    const __m128i low = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
    const __m128i high = _mm_setr_epi8(7, 8, 9, 10, 11, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    int32_t x = 0;
    for (; 3 * size_t(x) + 16 <= 3 * size_t(last); x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * size_t(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6 * size_t(x)), _mm_shuffle_epi8(a, low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6 * size_t(x) + 16), _mm_shuffle_epi8(a, high));
    }
    return x;
}

int32_t doubleTriples(const uint8_t* src, uint8_t* out, int32_t last) {
    return pathHas(pc::VectorPath::ssse3) && last > 0 ? doubleTriplesShuffled(src, out, last) : 0;
}
#endif

template <int Bytes, int Z>
void zoomLine(const uint8_t* src, uint8_t* out, int32_t columns) {
    // The line's last source pixel is the last of the row it reads: it moves without a spare byte.
    const int32_t last = (columns - 1) / Z;
    int32_t first = 0;
#ifdef GLIMT_X86_VECTORS
    if constexpr (Bytes == 3 && Z == 2) first = doubleTriples(src, out, last);
#endif
    for (int32_t x = first; x < last; ++x)
        for (int z = 0; z < Z; ++z) movePixel<Bytes>(src + size_t(x) * Bytes, out + size_t(x * Z + z) * Bytes, false);
    for (int32_t x = last * Z; x < columns; ++x)
        movePixel<Bytes>(src + size_t(last) * Bytes, out + size_t(x) * Bytes, true);
}

template <int Bytes>
void generalLine(const uint8_t* src, uint8_t* out, int32_t columns, int32_t Z, int32_t S) {
    const size_t step = size_t(S) * Bytes;
    for (int32_t x = 0; x < columns; src += step) {
        int32_t run = std::min(Z, columns - x);
        for (int32_t i = 0; i < run; ++i, out += Bytes) std::memcpy(out, src, Bytes);
        x += run;
    }
}

template <int Bytes>
void buildPackedLine(const uint8_t* src, uint8_t* out, int32_t columns, int32_t Z, int32_t S) {
    using Kernel = void (*)(const uint8_t*, uint8_t*, int32_t);
    static constexpr Kernel kShrink[8] = {nullptr,
                                          shrinkLine<Bytes, 1>,
                                          shrinkLine<Bytes, 2>,
                                          shrinkLine<Bytes, 3>,
                                          shrinkLine<Bytes, 4>,
                                          shrinkLine<Bytes, 5>,
                                          shrinkLine<Bytes, 6>,
                                          shrinkLine<Bytes, 7>};
    static constexpr Kernel kZoom[6] = {
        nullptr, zoomLine<Bytes, 1>, zoomLine<Bytes, 2>, zoomLine<Bytes, 3>, zoomLine<Bytes, 4>, zoomLine<Bytes, 5>};
    if (Z == 1 && S >= 1 && S <= 7) {
        kShrink[S](src, out, columns);
    } else if (S == 1 && Z >= 1 && Z <= 5) {
        kZoom[Z](src, out, columns);
    } else {
        generalLine<Bytes>(src, out, columns, Z, S);
    }
}

// 4-bit: plane k's bit of each column's colour number goes into accumulator k, leftmost pixel in
// bit 15; full accumulators are stored high byte first at plane k's part of the buffer.
void buildPlanarLine(const uint8_t* src, uint8_t* out, int32_t columns, int32_t Z, int32_t S, uint32_t stride) {
    const uint8_t* table = screenWriter.fourBitTable;
    uint32_t acc[4] = {0, 0, 0, 0};
    int filled = 0;
    size_t position = 0;
    auto store = [&](int shift) {
        for (int k = 0; k < 4; ++k) {
            uint32_t word = (acc[k] << shift) & 0xFFFF;
            out[k * size_t(stride) + position] = uint8_t(word >> 8);
            out[k * size_t(stride) + position + 1] = uint8_t(word);
            acc[k] = 0;
        }
        position += 2;
        filled = 0;
    };
    int32_t repeat = 0;
    for (int32_t x = 0; x < columns; ++x) {
        uint8_t colour = table[*src];
        for (int k = 0; k < 4; ++k) acc[k] = (acc[k] << 1) | ((colour >> k) & 1);
        if (++filled == 16) store(0);
        if (++repeat == Z) {
            repeat = 0;
            src += S;
        }
    }
    if (filled > 0) store(16 - filled);
}

}  // namespace

ScreenWriter::ScreenWriter() {
    for (int i = 0; i < 256; ++i) fourBitTable[i] = uint8_t(i);
}

MemoryRowStore::MemoryRowStore(uint32_t rowCount, uint32_t rowBytes)
    : rowCount_(rowCount), rowBytes_(rowBytes), data_(size_t(rowCount) * rowBytes) {}

uint8_t* MemoryRowStore::accessRow(uint32_t row, bool) {
    if (row >= rowCount_ || rowBytes_ == 0) return nullptr;
    return data_.data() + size_t(row) * rowBytes_;
}

size_t lineBufferBytesFor(const ModeList& modes) {
    size_t widest = kMinimumLineBuffer;
    for (const VideoMode& m : modes) {
        if (m.card < 0 || m.width <= 0) continue;
        size_t width = size_t(m.width), stride = m.bytesPerLine > 0 ? size_t(m.bytesPerLine) : 0;
        size_t need = m.depth == depth4 ? 3 * stride + std::max((width + 15) / 16 * 2, stride)
                                        : width * size_t(std::max(bytesPerPixel(m.depth), 1));
        widest = std::max(widest, need);
    }
    return widest;
}

void sizeLineBuffer(const ModeList& modes) { screenWriter.Lbuffer.assign(lineBufferBytesFor(modes), 0); }

namespace {
// copyLine's body, inline in writeRow's loops.
inline void copyPackedLine(const ViewGeometry& g, int32_t y, const uint8_t* data) {
    if (y < 0 || g.screenRowBytes <= 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(g.screenX0) * uint32_t(g.bytesPerPixel);
    copyAcrossBanks(o, data, uint32_t(g.screenRowBytes));
}
}  // namespace

void copyLine(int32_t y, const uint8_t* data) { copyPackedLine(viewGeometry, y, data); }

void copyPlanarLine(int32_t y, const uint8_t* planes) {
    const ViewGeometry& g = viewGeometry;
    if (y < 0 || g.screenRowBytes <= 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(g.screenX0) / 8;
    uint32_t n = (uint32_t(g.screenRowBytes) + 7) / 8;
    for (int k = 0; k < 4; ++k) {
        pc::outw(0x3C4, uint16_t(((1u << k) << 8) | 0x02));  // SR 02h map mask: plane k only
        copyAcrossBanks(o, planes + size_t(k) * cardDriver.lineStride, n);
    }
    // All planes again, so that pixel writes after the picture (the name and title text) reach
    // every plane.
    pc::outw(0x3C4, 0x0F02);
}

void writeRow(int32_t row, const uint8_t* pixels) {
    const ViewGeometry& g = viewGeometry;
    const int32_t Z = zoomOf(g), S = shrinkOf(g);
    if (!pixels || !shownRowOf(g, row, S)) return;
    const int depth = screenState.currentDepth;
    const int32_t shownIndex = S == 1 ? row - g.firstRow : (row - g.firstRow) / S;
    const int32_t y = shownIndex * Z + g.screenY0;
    const uint8_t* p = pixels + size_t(g.firstColumn) * g.bytesPerPixel;
    // Lines past the bottom of the screen belong to no pixel of it.
    const int32_t lines = std::min(Z, g.screenHeight - y);
    if (lines <= 0) return;

    if (Z == 1 && S == 1 && depth != depth4) {
        copyPackedLine(g, y, p);
        return;
    }
    uint8_t* line = screenWriter.Lbuffer.data();
    switch (depth) {
        case depth4: buildPlanarLine(p, line, g.usedWidth, Z, S, cardDriver.lineStride); break;
        case depth15:
        case depth16: buildPackedLine<2>(p, line, g.usedWidth, Z, S); break;
        case depth24: buildPackedLine<3>(p, line, g.usedWidth, Z, S); break;
        default: buildPackedLine<1>(p, line, g.usedWidth, Z, S); break;
    }
    for (int32_t i = 0; i < lines; ++i) {
        if (depth == depth4) {
            copyPlanarLine(y + i, line);
        } else {
            copyPackedLine(g, y + i, line);
        }
    }
}

void writeIndexRows(int n, const uint8_t* const* rows, int32_t& outputRow) {
    ScreenWriter& w = screenWriter;
    for (int i = 0; i < n; ++i) {
        const uint8_t* row = rows[i];
        if (w.keepRows && w.keptRows) {
            uint8_t* kept = w.keptRowCounter >= 0 ? w.keptRows->accessRow(uint32_t(w.keptRowCounter), true) : nullptr;
            size_t bytes = std::min<size_t>(size_t(std::max(viewGeometry.pictureRowBytes, 0)), w.keptRows->rowBytes());
            if (kept && row) std::memcpy(kept, row, bytes);
            ++w.keptRowCounter;
        }
        writeRow(outputRow, row);
        ++outputRow;
    }
}

void packColourRow(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t width, uint8_t* out) {
    const int depth = screenState.currentDepth;
    const uint8_t* lowRow = screenWriter.redFirst ? red : blue;
    const uint8_t* highRow = screenWriter.redFirst ? blue : red;
    const bool adjust = screenWriter.adjustRows;
    for (int32_t x = 0; x < width; ++x) {
        int32_t low = lowRow[x], middle = green[x], high = highRow[x];
        if (adjust) {
            AdjustedColour a = adjustColour(low, middle, high);
            if (a.valid) {
                low = a.c1;
                middle = a.c2;
                high = a.c3;
            }
        }
        switch (depth) {
            case depth15: {
                uint16_t word = uint16_t((low >> 3) | ((middle >> 3) << 5) | ((high >> 3) << 10));
                *out++ = uint8_t(word);
                *out++ = uint8_t(word >> 8);
                break;
            }
            case depth16: {
                uint16_t word = uint16_t((low >> 3) | ((middle >> 2) << 5) | ((high >> 3) << 11));
                *out++ = uint8_t(word);
                *out++ = uint8_t(word >> 8);
                break;
            }
            default:
                *out++ = uint8_t(low);
                *out++ = uint8_t(middle);
                *out++ = uint8_t(high);
                break;
        }
    }
}

void writeColourRows(int n, const ComponentRows& rows, int32_t& outputRow) {
    ScreenWriter& w = screenWriter;
    const ViewGeometry& g = viewGeometry;
    const size_t rowBytes = size_t(std::max(g.pictureRowBytes, 0));
    for (int i = 0; i < n; ++i) {
        // Without kept rows, row 0 of the store is the packing scratch.
        if (!w.keepRows) w.keptRowCounter = 0;
        uint8_t* packed = nullptr;
        if (w.keptRows && w.keptRowCounter >= 0 && w.keptRows->rowBytes() >= rowBytes)
            packed = w.keptRows->accessRow(uint32_t(w.keptRowCounter), true);
        if (!packed) {
            w.scratchRow.resize(rowBytes);
            packed = w.scratchRow.data();
        }
        ++w.keptRowCounter;
        const uint8_t* red = rows.component[0] ? rows.component[0][i] : nullptr;
        const uint8_t* green = rows.component[1] ? rows.component[1][i] : nullptr;
        const uint8_t* blue = rows.component[2] ? rows.component[2][i] : nullptr;
        if (red && green && blue && rowBytes > 0) {
            packColourRow(red, green, blue, g.pictureWidth, packed);
            // Every row is shown and counted: a call with several rows loses none of them.
            writeRow(outputRow, packed);
        }
        ++outputRow;
    }
}

void writeNoRows(int) {}

int32_t mapRow(int32_t i, const RowPlacement& placement) {
    const int32_t height = viewGeometry.pictureHeight;
    switch (placement.rowOrder) {
        case rowsTopDown: return i;
        case rowsBottomUp: return height - i - 1;
        case rowsMapped: return placement.rowMap && i >= 0 && i < height ? placement.rowMap[i] : 0;
        default: return 0;
    }
}

bool redrawPicture(const RowPlacement& placement, bool adjusted) {
    ScreenWriter& w = screenWriter;
    const ViewGeometry& g = viewGeometry;
    if (!w.keptRows || !g.drawable) return true;
    const uint32_t kept = w.keptRows->rowCount();
    auto keyStops = [&] { return w.redrawInterruptible && pc::peekw(0x40, 0x1A) != pc::peekw(0x40, 0x1C); };
    const int depth = screenState.currentDepth;
    adjusted = adjusted && (depth == depth15 || depth == depth16 || depth == depth24);
    // The columns writeRow reads: the first shown one to the last one the zoom and shrink reach.
    const int32_t lastColumn = lastReadColumn(g);
    auto writeKept = [&](int32_t row, const uint8_t* pixels) {
        if (adjusted && pixels) {
            const size_t bytes = w.keptRows->rowBytes();
            w.scratchRow.assign(pixels, pixels + bytes);
            adjustPackedPixels(w.scratchRow.data() + size_t(g.firstColumn) * size_t(g.bytesPerPixel),
                               lastColumn - g.firstColumn + 1);
            pixels = w.scratchRow.data();
        }
        writeRow(row, pixels);
    };
    if (placement.gifSource && placement.rowOrder == rowsMapped) {
        // The rows of an interlaced picture were kept in delivery order: visit them all.
        const int32_t rows = std::min<int64_t>(g.pictureHeight, kept);
        for (int32_t i = 0; i < rows; ++i) {
            int32_t a = mapRow(i, placement);
            if (shownRow(a)) writeKept(a, w.keptRows->accessRow(uint32_t(i), false));
            if (keyStops()) return false;
        }
        return true;
    }
    for (int32_t a = g.firstRow; a < g.endRow; ++a) {
        // A row the shrink skips costs no kept-row access, but a waiting key still stops here.
        if (shownRow(a)) {
            int32_t k = mapRow(a, placement);
            if (k >= 0 && uint32_t(k) < kept) writeKept(a, w.keptRows->accessRow(uint32_t(k), false));
        }
        if (keyStops()) return false;
    }
    return true;
}

void putPixel8(int32_t x, int32_t y, uint8_t colour) {
    if (x < 0 || y < 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(x);
    if (int16_t(o >> 16) != cardDriver.currentBank) switchBank(int16_t(o >> 16));
    pc::pokeb(kWindow, uint16_t(o), colour);
}

void putPixel16(int32_t x, int32_t y, uint16_t colour) {
    if (x < 0 || y < 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(x) * 2;
    if (int16_t(o >> 16) != cardDriver.currentBank) switchBank(int16_t(o >> 16));
    pc::pokew(kWindow, uint16_t(o), colour);
}

void putPixel24(int32_t x, int32_t y, uint16_t lowWord, uint8_t highByte) {
    if (x < 0 || y < 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(x) * 3;
    if ((o & 0xFFFF) >= 0xFFFD) return;  // a pixel at the end of a bank is skipped
    if (int16_t(o >> 16) != cardDriver.currentBank) switchBank(int16_t(o >> 16));
    pc::pokew(kWindow, uint16_t(o), lowWord);
    pc::pokeb(kWindow, uint16_t(o + 2), highByte);
}

void putPixel4(int32_t x, int32_t y, uint8_t colour) {
    if (x < 0 || y < 0) return;
    uint32_t o = uint32_t(y) * cardDriver.lineStride + uint32_t(x) / 8;
    if (int16_t(o >> 16) != cardDriver.currentBank) switchBank(int16_t(o >> 16));
    pc::outw(0x3CE, uint16_t(((0x80u >> (x % 8)) << 8) | 0x08));  // GR 08h bit mask: this pixel
    pc::outw(0x3CE, 0x0205);                                      // GR 05h write mode 2
    pc::outw(0x3CE, 0x0003);                                      // GR 03h replace, no rotate
    (void)pc::peekb(kWindow, uint16_t(o));                        // loads the latches
    pc::pokeb(kWindow, uint16_t(o), colour);
    pc::outw(0x3CE, 0xFF08);
    pc::outw(0x3CE, 0x0005);
    pc::outw(0x3CE, 0x0003);
}

void drawText(int32_t x, int32_t y, const char* text) {
    if (!text) return;
    pc::Regs r;
    r.ax = 0x1130;
    r.bx = 0x0600;  // BH 06h: the 8x16 set
    videoBios(r);
    const uint8_t* font = r.esPtr;
    if (!font) return;
    const int depth = screenState.currentDepth;
    const int32_t width = screenState.screenWidth, height = screenState.screenHeight;
    const uint8_t fore = uint8_t(palette.brightestIndex), back = uint8_t(palette.darkestIndex);
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        const uint8_t* glyph = font + size_t(uint8_t(text[i])) * 16;
        for (int32_t row = 0; row < 16; ++row) {
            const int32_t py = y + row;
            if (py < 0 || (height > 0 && py >= height)) continue;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const int32_t px = x + 8 * i + bit;
                // A long title starts left of the screen; such pixels are not drawn.
                if (px < 0 || (width > 0 && px >= width)) continue;
                const bool on = (glyph[row] & (0x80 >> bit)) != 0;
                switch (depth) {
                    case depth4: putPixel4(px, py, on ? fore : back); break;
                    case depth15:
                    case depth16: putPixel16(px, py, on ? 0xFFFF : 0x0000); break;
                    case depth24: putPixel24(px, py, on ? 0xFFFF : 0x0000, on ? 0xFF : 0x00); break;
                    default: putPixel8(px, py, on ? fore : back); break;
                }
            }
        }
    }
}

}  // namespace display
