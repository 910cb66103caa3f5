// Display colour conversion. The inner loops are templates over the sample layout and the pixel
// format so each picture runs one tight loop without per-pixel decisions. On x86 processors with
// SSSE3, 16 pixels at a time are computed with vector arithmetic that gives exactly the table
// values (the tables' own formulas, then the same clamp); the tables serve the remaining pixels.
#include "sources/colour_convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only x86 builds compile the 16-pixel paths; on other targets every pixel goes through the table
// loops.
#define GLIMT_VECTOR_CONVERT 1
#endif

#include "display/card_driver.h"
#include "display/palette.h"
#include "platform/vector_paths.h"
#include "sources/picture_pool.h"

namespace sources {

// The conversion's output state: storedRows decides where rows are kept, writeRow receives each
// finished row when rows are not stored, and highQuality and recordAdjusts steer chooseConversion.
JpegOutput jpegOutput;

namespace {

// The single row buffer used when there are no kept rows; startRowOutput allocates it from the
// session, and nextKeptRow returns this same buffer on every call.
uint8_t* scratchRow = nullptr;

// Clamps -256..511 to 0..255; every sum of a sample and a table entry lies in that range.
struct ClampTable {
    // Index i stands for the value i - 256.
    uint8_t v[768];
    ClampTable() {
        // Worked values: index 200 (value -56) gives 0, index 300 (value 44) gives 44, and index
        // 600 (value 344) gives 255.
        for (int i = 0; i < 768; ++i) v[i] = uint8_t(i < 256 ? 0 : (i > 511 ? 255 : i - 256));
    }
};
const ClampTable clampTable;
// The caller must keep v within -256..511, because any other value indexes outside the 768-entry
// array.
inline uint8_t clampSample(int v) { return clampTable.v[v + 256]; }

// Where the conversion keeps its rows: the stored picture's array while an Exif-turned picture is
// decoded, else the screen writer's kept rows.
bool haveKeptRows() { return jpegOutput.storedRows || display::screenWriter.keptRows; }
// When this is true, each nextKeptRow call takes a fresh row; when it is false, row 0 is reused
// for every row.
bool keepAllRows() { return jpegOutput.storedRows || display::screenWriter.keepRows; }
// Returns the counter of whichever target haveKeptRows picks, so that startOutputPass and
// nextKeptRow advance the same counter.
int32_t& keptCounter() {
    return jpegOutput.storedRows ? jpegOutput.storedCounter : display::screenWriter.keptRowCounter;
}
// Precondition: haveKeptRows() is true. Without stored rows this dereferences
// screenWriter.keptRows.
uint8_t* keptRow(DecodeSession& s, int32_t counter) {
    if (jpegOutput.storedRows) return s.services->accessArrayRow(s, jpegOutput.storedRows, uint32_t(counter), true);
    return display::screenWriter.keptRows->accessRow(uint32_t(counter), true);
}

// pack15 and pack16 write two bytes per pixel, and the 24-bit forms write three; in pack24Bgr,
// blue is the first byte.
enum Packing { pack15, pack16, pack24Bgr, pack24Rgb };

// Returns the pointer just past the pixel so that loops can chain calls. Example with pack16 and
// r=255, g=128, b=0: (31<<11)|(32<<5)|0 = 0xFC00, stored as the bytes 0x00 then 0xFC.
template <Packing P>
inline uint8_t* storePixel(uint8_t* out, int r, int g, int b) {
    if constexpr (P == pack15) {
        // The top bit stays zero. White (255, 255, 255) gives 0x7FFF.
        uint16_t w = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        out[0] = uint8_t(w);
        out[1] = uint8_t(w >> 8);
        return out + 2;
    } else if constexpr (P == pack16) {
        uint16_t w = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        out[0] = uint8_t(w);
        out[1] = uint8_t(w >> 8);
        return out + 2;
    } else if constexpr (P == pack24Bgr) {
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        return out + 3;
    } else {
        out[0] = uint8_t(r);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        return out + 3;
    }
}

// Step is the distance between two samples of one component: 1 for separate rows, 3 for rows of
// interleaved Y, Cb, Cr triples. The green index Cr + Cb/2 runs from 0 to 382.
template <int Step, Packing P>
void packFull(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out) {
    const uint8_t* y = in.y;
    const uint8_t* cb = in.cb;
    const uint8_t* cr = in.cr;
    const int16_t* rT = t.redFromCr;
    const int16_t* gT = t.greenFromChroma;
    const int16_t* bT = t.blueFromCb;
    for (uint32_t x = 0; x < width; ++x) {
        int Y = y[x * Step], Cb = cb[x * Step], Cr = cr[x * Step];
        out = storePixel<P>(out, clampSample(Y + rT[Cr]), clampSample(Y + gT[Cr + (Cb >> 1)]), clampSample(Y + bT[Cb]));
    }
}

// Half-chroma form: pixels in pairs sharing one chroma sample; the last pixel of an odd width
// takes the chroma sample of its pair all the same.
template <Packing P>
void packHalf(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out) {
    const uint8_t* y = in.y;
    const int16_t* rT = t.redFromCr;
    const int16_t* gT = t.greenFromChroma;
    const int16_t* bT = t.blueFromCb;
    uint32_t x = 0;
    // The condition x + 1 < width keeps both pixels of a pair inside the row. With width 5, pairs
    // start at x=0 and x=2, which leaves x=4 for the tail.
    for (uint32_t c = 0; x + 1 < width; ++c, x += 2) {
        int Cb = in.cb[c], Cr = in.cr[c];
        int dr = rT[Cr], dg = gT[Cr + (Cb >> 1)], db = bT[Cb];
        int Y0 = y[x], Y1 = y[x + 1];
        out = storePixel<P>(out, clampSample(Y0 + dr), clampSample(Y0 + dg), clampSample(Y0 + db));
        out = storePixel<P>(out, clampSample(Y1 + dr), clampSample(Y1 + dg), clampSample(Y1 + db));
    }
    // The tail of an odd width reads chroma sample x>>1. For width 5 that is sample 2, the third
    // one.
    if (x < width) {
        int Cb = in.cb[x >> 1], Cr = in.cr[x >> 1];
        int Y = y[x];
        storePixel<P>(out, clampSample(Y + rT[Cr]), clampSample(Y + gT[Cr + (Cb >> 1)]), clampSample(Y + bT[Cb]));
    }
}

// Handles every layout and chroma form pixel by pixel. adjust works on copies, and its result is
// taken only when it returns true; otherwise the table colour is stored.
template <Packing P>
void packAdjusted(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out,
                  bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = in.halfChroma ? x >> 1 : x;
        int Y = in.y[x * in.step], Cb = in.cb[c * in.step], Cr = in.cr[c * in.step];
        uint8_t r = clampSample(Y + t.redFromCr[Cr]);
        uint8_t g = clampSample(Y + t.greenFromChroma[Cr + (Cb >> 1)]);
        uint8_t b = clampSample(Y + t.blueFromCb[Cb]);
        uint8_t ar = r, ag = g, ab = b;
        if (adjust(ar, ag, ab)) r = ar, g = ag, b = ab;
        out = storePixel<P>(out, r, g, b);
    }
}

#ifdef GLIMT_VECTOR_CONVERT

// ---- 16 pixels at a time ----------------------------------------------------------------------
//
// The table formulas in 32-bit lanes: redFromCr = (45941 * (2 Cr - 255) + 32768) >> 16 (and blue
// with 58065), greenFromChroma = (9018752 - 46802 * (Cr + Cb / 2)) >> 16. The multipliers do not
// fit a 16-bit lane, so each product is a pair sum of madd (d * 22971 + d * 22970). Adding Y and
// packing with unsigned saturation is the clamp to 0..255.

#define GLIMT_SSSE3 __attribute__((target("ssse3")))

// Duplicates each 16-bit d into two adjacent lanes, so madd yields d*lo + d*hi, which is d times
// the full multiplier (22971 + 22970 = 45941). Adding the bias and shifting right arithmetically
// by 16 then reproduces the scalar formula.
GLIMT_SSSE3 inline __m128i tableTerm(__m128i d16, __m128i pair, __m128i bias, bool high) {
    __m128i twice = high ? _mm_unpackhi_epi16(d16, d16) : _mm_unpacklo_epi16(d16, d16);
    return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(twice, pair), bias), 16);
}

// Eight pixels' channel: table term for d (eight 16-bit lanes) plus Y, still 16-bit.
GLIMT_SSSE3 inline __m128i channel8(__m128i y16, __m128i d16, __m128i pair, __m128i bias) {
    // Packs the two 32-bit halves back to 16-bit lanes with signed saturation, then adds Y. The
    // clamp to 0..255 happens later.
    __m128i lo = tableTerm(d16, pair, bias, false), hi = tableTerm(d16, pair, bias, true);
    return _mm_add_epi16(y16, _mm_packs_epi32(lo, hi));
}

struct Rgb16 {
    __m128i r, g, b;
};

// Widens each 16-byte input into two halves of eight 16-bit lanes. The final unsigned-saturating
// packs do the same 0..255 clamp that clampSample does.
GLIMT_SSSE3 inline Rgb16 convert16(__m128i y, __m128i cb, __m128i cr) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i redPair = _mm_set1_epi32((22970 << 16) | 22971);
    const __m128i bluePair = _mm_set1_epi32((29032 << 16) | 29033);
    // In 16-bit lanes -23401 is the same value in both halves of each pair, so the pair sum is
    // -46802, the green multiplier.
    const __m128i greenPair = _mm_set1_epi16(-23401);
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i greenBias = _mm_set1_epi32(9018752);
    Rgb16 out;
    __m128i r[2], g[2], b[2];
    for (int h = 0; h < 2; ++h) {
        __m128i Y = h ? _mm_unpackhi_epi8(y, zero) : _mm_unpacklo_epi8(y, zero);
        __m128i Cb = h ? _mm_unpackhi_epi8(cb, zero) : _mm_unpacklo_epi8(cb, zero);
        __m128i Cr = h ? _mm_unpackhi_epi8(cr, zero) : _mm_unpacklo_epi8(cr, zero);
        // 2Cr - 255 lies in -255..255, so it fits a signed 16-bit lane.
        __m128i dr = _mm_sub_epi16(_mm_add_epi16(Cr, Cr), k255);
        __m128i db = _mm_sub_epi16(_mm_add_epi16(Cb, Cb), k255);
        // Same index as the scalar greenFromChroma lookup, Cr + (Cb >> 1), at most 382.
        __m128i k = _mm_add_epi16(Cr, _mm_srli_epi16(Cb, 1));
        r[h] = channel8(Y, dr, redPair, half);
        b[h] = channel8(Y, db, bluePair, half);
        g[h] = channel8(Y, k, greenPair, greenBias);
    }
    out.r = _mm_packus_epi16(r[0], r[1]);
    out.g = _mm_packus_epi16(g[0], g[1]);
    out.b = _mm_packus_epi16(b[0], b[1]);
    return out;
}

// Byte-shuffle masks between three separate 16-byte rows and 48 interleaved bytes.
struct ShuffleMasks {
    // A mask byte of -128 makes the byte shuffle write zero, so the three shuffled registers can
    // be ORed together without overlap.
    alignas(16) int8_t interleave[3][3][16];    // [output register][channel][byte]
    alignas(16) int8_t deinterleave[3][3][16];  // [channel][input register][byte]
    ShuffleMasks() {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 16; ++j) {
                    int at = 16 * k + j;
                    // Output byte at = 16k + j belongs to channel at % 3 of pixel at / 3. For
                    // example, output byte 4 is channel 1 of pixel 1.
                    interleave[k][c][j] = int8_t(at % 3 == c ? at / 3 : -128);
                    int from = 3 * j + c;
                    // Channel c of pixel j sits at input byte 3j + c, which is in register (3j +
                    // c)/16. For example, Cr of pixel 6 is byte 20, found at byte 4 of register 1.
                    deinterleave[c][k][j] = int8_t(from / 16 == k ? from % 16 : -128);
                }
    }
};
// Built once at start-up. The alignas on its arrays is needed because mask() uses an aligned load.
const ShuffleMasks shuffleMasks;

GLIMT_SSSE3 inline __m128i mask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// Stores 16 pixels as 48 bytes, first, second and third channel of each pixel in turn.
GLIMT_SSSE3 inline void store48(uint8_t* out, __m128i first, __m128i second, __m128i third) {
    // Each of the three 16-byte outputs gathers its bytes from all three channels.
    for (int k = 0; k < 3; ++k) {
        const auto& m = shuffleMasks.interleave[k];
        __m128i v =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(first, mask(m[0])), _mm_shuffle_epi8(second, mask(m[1]))),
                         _mm_shuffle_epi8(third, mask(m[2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), v);
    }
}

// Splits 48 interleaved bytes (Y, Cb, Cr of 16 pixels) into the three components.
GLIMT_SSSE3 inline void load48(const uint8_t* in, __m128i& y, __m128i& cb, __m128i& cr) {
    // Reads 48 bytes from in, so at least that many must be readable.
    __m128i a[3];
    for (int k = 0; k < 3; ++k) a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
    __m128i* outs[3] = {&y, &cb, &cr};
    for (int c = 0; c < 3; ++c) {
        const auto& m = shuffleMasks.deinterleave[c];
        *outs[c] = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a[0], mask(m[0])), _mm_shuffle_epi8(a[1], mask(m[1]))),
                                _mm_shuffle_epi8(a[2], mask(m[2])));
    }
}

// 15/16-bit words of 8 pixels (one half of the 16), little-endian as the screen takes them.
template <Packing P>
GLIMT_SSSE3 inline __m128i words8(__m128i r, __m128i g, __m128i b, bool high) {
    // Mirrors storePixel's pack15 and pack16 bit layout. The 16-bit lanes are stored low byte
    // first, which matches storePixel's byte order.
    const __m128i zero = _mm_setzero_si128();
    __m128i R = high ? _mm_unpackhi_epi8(r, zero) : _mm_unpacklo_epi8(r, zero);
    __m128i G = high ? _mm_unpackhi_epi8(g, zero) : _mm_unpacklo_epi8(g, zero);
    __m128i B = high ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
    if constexpr (P == pack15)
        return _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(R, 3), 10), _mm_slli_epi16(_mm_srli_epi16(G, 3), 5)),
            _mm_srli_epi16(B, 3));
    else
        return _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(R, 3), 11), _mm_slli_epi16(_mm_srli_epi16(G, 2), 5)),
            _mm_srli_epi16(B, 3));
}

// Loads the chroma of 16 pixels: 16 samples, or 8 each used twice (half chroma).
template <int Step, bool Half>
GLIMT_SSSE3 inline void load16(const YccRow& in, uint32_t x, __m128i& y, __m128i& cb, __m128i& cr) {
    // For interleaved rows, in.cb - 1 is the start of the chroma triples. When they are not in Y's
    // row, a second split keeps Y from the first load and replaces Cb and Cr from the other row.
    if constexpr (Step == 3) {
        // Interleaved rows: Cr follows Cb; the chroma may come from another row than Y.
        __m128i unused;
        load48(in.y + 3 * x, y, cb, cr);
        if (in.cb != in.y + 1) load48(in.cb - 1 + 3 * x, unused, cb, cr);
    } else if constexpr (Half) {
        // Half chroma: eight chroma bytes are each doubled by unpacking with themselves, so pixels
        // 2i and 2i+1 both get sample i, as x>>1 does in the table loops.
        y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.y + x));
        __m128i b8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in.cb + x / 2));
        __m128i r8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in.cr + x / 2));
        cb = _mm_unpacklo_epi8(b8, b8);
        cr = _mm_unpacklo_epi8(r8, r8);
    } else {
        y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.y + x));
        cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.cb + x));
        cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.cr + x));
    }
}

// Packs the first (width & ~15) pixels; returns how many were done.
template <int Step, bool Half, Packing P>
GLIMT_SSSE3 uint32_t packVector(const YccRow& in, uint32_t width, uint8_t* out) {
    // Returns a multiple of 16: width 37 gives 32, which leaves 5 pixels for the tables.
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i y, cb, cr;
        load16<Step, Half>(in, x, y, cb, cr);
        Rgb16 c = convert16(y, cb, cr);
        if constexpr (P == pack24Bgr) {
            store48(out + 3 * x, c.b, c.g, c.r);
        } else if constexpr (P == pack24Rgb) {
            store48(out + 3 * x, c.r, c.g, c.b);
        } else {
            // Sixteen 2-byte pixels fill two 16-byte stores: the low eight pixels at out + 2x and
            // the high eight 16 bytes later.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), words8<P>(c.r, c.g, c.b, false));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 16), words8<P>(c.r, c.g, c.b, true));
        }
    }
    return x;
}

template <int Step, bool Half>
GLIMT_SSSE3 uint32_t splitVector(const YccRow& in, uint32_t width, uint8_t* red, uint8_t* green, uint8_t* blue) {
    // Same loop as packVector, but it writes the three channels to separate rows instead of
    // packing them.
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i y, cb, cr;
        load16<Step, Half>(in, x, y, cb, cr);
        Rgb16 c = convert16(y, cb, cr);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(red + x), c.r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(green + x), c.g);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(blue + x), c.b);
    }
    return x;
}

// The 16-pixel loops need SSSE3's byte shuffles; a test may lower the path to check the tables.
inline bool haveVector() { return pc::vectorPath() >= pc::VectorPath::ssse3; }

// The vector loops read interleaved rows as Y, Cb, Cr triples.
bool vectorLayout(const YccRow& in) { return in.step == 1 || (in.step == 3 && in.cr == in.cb + 1); }

// The row from pixel x on, for the table loops to finish.
YccRow rowFrom(const YccRow& in, uint32_t x) {
    // The chroma offset is halved for half chroma. For example, x=32 moves y by 32 and cb and cr
    // by 16, times step.
    YccRow r = in;
    uint32_t c = in.halfChroma ? x / 2 : x;
    r.y += x * uint32_t(in.step);
    r.cb += c * uint32_t(in.step);
    r.cr += c * uint32_t(in.step);
    return r;
}

#endif  // GLIMT_VECTOR_CONVERT

template <Packing P>
void packAny(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out,
             bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    // Any adjust function forces the per-pixel scalar loop, so the vector path never runs with an
    // adjust.
    if (adjust) {
        packAdjusted<P>(t, in, width, out, adjust);
        return;
    }
#ifdef GLIMT_VECTOR_CONVERT
    // Only separate rows, or triples with Cr right after Cb, take the vector path; every other
    // layout goes to the table loops.
    if (haveVector() && vectorLayout(in)) {
        uint32_t done = 0;
        if (in.halfChroma)
            done = packVector<1, true, P>(in, width, out);
        else if (in.step == 3)
            done = packVector<3, false, P>(in, width, out);
        else if (in.step == 1)
            done = packVector<1, false, P>(in, width, out);
        // done is 0 when width < 16, and that case falls through to the tables. Otherwise the
        // recursive call gets fewer than 16 pixels and so uses the tables. Example at 24 bits,
        // width 37: that call starts at out + 96 for the last 5 pixels.
        if (done) {
            constexpr uint32_t bytes = P == pack15 || P == pack16 ? 2 : 3;
            packAny<P>(t, rowFrom(in, done), width - done, out + bytes * done, nullptr);
            return;
        }
    }
#endif
    if (in.halfChroma)
        packHalf<P>(t, in, width, out);
    else if (in.step == 3)
        packFull<3, P>(t, in, width, out);
    else
        packFull<1, P>(t, in, width, out);
}

}  // namespace

// packAdjusted passes red, green and blue as high, middle and low. They reach adjustColour
// reversed, and c1..c3 come back into low, middle and high. On false, all three are left as they
// were.
bool adjustWithPalette(uint8_t& high, uint8_t& middle, uint8_t& low) {
    display::AdjustedColour a = display::adjustColour(low, middle, high);
    if (!a.valid) return false;
    low = uint8_t(a.c1);
    middle = uint8_t(a.c2);
    high = uint8_t(a.c3);
    return true;
}

// Fixed point with 16 fraction bits, rounded by adding 32768. For example, i=0 gives -179, i=128
// gives 1 and i=255 gives 179.
int16_t redFromCrEntry(int i) { return int16_t((45941 * (2 * i - 255) + 32768) >> 16); }
int16_t blueFromCbEntry(int i) { return int16_t((58065 * (2 * i - 255) + 32768) >> 16); }
// The right shift floors: i=0 gives 137, and i=382 gives -136 (9018752 - 17878364 = -8859612).
int16_t greenFromChromaEntry(int i) { return int16_t((9018752 - 46802 * i) >> 16); }

// The tables come from the session's small allocations. The green table's 385 entries cover every
// index Cr + Cb/2 up to 382.
ColourTables buildColourTables(DecodeSession& s) {
    ColourTables t;
    t.redFromCr = static_cast<int16_t*>(s.services->allocSmall(s, 256 * sizeof(int16_t)));
    t.blueFromCb = static_cast<int16_t*>(s.services->allocSmall(s, 256 * sizeof(int16_t)));
    t.greenFromChroma = static_cast<int16_t*>(s.services->allocSmall(s, 385 * sizeof(int16_t)));
    for (int i = 0; i < 256; ++i) {
        t.redFromCr[i] = redFromCrEntry(i);
        t.blueFromCb[i] = blueFromCbEntry(i);
    }
    for (int i = 0; i < 385; ++i) t.greenFromChroma[i] = greenFromChromaEntry(i);
    return t;
}

// First checks that the component count fits the source colour space: 1 for grey, 3 for RGB, YCC
// and YIQ, 4 for CMYK. Then it picks the variant from the output space and, for YCC to RGB, from
// the screen depth.
ConversionChoice chooseConversion(DecodeSession& s, int16_t samplingCode) {
    int n = s.componentCount;
    switch (s.sourceColorSpace) {
        case ColorSpace::grey:
            if (n != 1) failWith(s, "Bogus JPEG colorspace");
            break;
        case ColorSpace::rgb:
        case ColorSpace::ycc:
        case ColorSpace::yiq:
            if (n != 3) failWith(s, "Bogus JPEG colorspace");
            break;
        case ColorSpace::cmyk:
            if (n != 4) failWith(s, "Bogus JPEG colorspace");
            break;
        default: failWith(s, "Unsupported JPEG colorspace");
    }

    ConversionChoice c;
    ColorSpace src = s.sourceColorSpace;
    if (s.outColorSpace == ColorSpace::grey) {
        if (src == ColorSpace::grey || src == ColorSpace::ycc || src == ColorSpace::yiq) {
            c.variant = ConversionVariant::grey;
            return c;
        }
        failWith(s, "Unsupported color conversion request");
    }
    if (s.outColorSpace == ColorSpace::rgb && src == ColorSpace::ycc) {
        // Half chroma is considered only when samplingCode is 3 and highQuality is off.
        bool half = !jpegOutput.highQuality && samplingCode == 3;
        switch (DisplayDepth(display::screenState.currentDepth)) {
            case DisplayDepth::depth15: c.variant = ConversionVariant::direct15; break;
            case DisplayDepth::depth16: c.variant = ConversionVariant::direct16; break;
            case DisplayDepth::depth24: c.variant = ConversionVariant::direct24; break;
            default:
                c.variant = ConversionVariant::palette;
                // The palette variant drops half chroma for two-pass decoding.
                half = half && !s.twoPass;
                break;
        }
        // The half-chroma forms never adjust: saved colours need the full form to be shown.
        if (c.variant != ConversionVariant::palette && display::screenWriter.adjustRows && jpegOutput.recordAdjusts)
            half = false;
        c.halfChroma = half;
        return c;
    }
    // Equal source and output spaces (other than grey) are accepted here but marked refuse.
    if (s.outColorSpace == src) {
        // Nothing in the header reading produces this; the first row refuses it.
        c.variant = ConversionVariant::refuse;
        return c;
    }
    failWith(s, "Unsupported color conversion request");
}

// Same split as packAny: 16-pixel blocks go through the vector path, and the remainder goes
// through the table loop below, including any row shorter than 16 pixels.
void convertToRgbRows(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* red, uint8_t* green,
                      uint8_t* blue) {
#ifdef GLIMT_VECTOR_CONVERT
    if (haveVector() && vectorLayout(in)) {
        uint32_t done = 0;
        if (in.halfChroma)
            done = splitVector<1, true>(in, width, red, green, blue);
        else if (in.step == 3)
            done = splitVector<3, false>(in, width, red, green, blue);
        else if (in.step == 1)
            done = splitVector<1, false>(in, width, red, green, blue);
        if (done) {
            // The remainder is fewer than 16 pixels, so this recursive call always ends in the
            // table loop.
            convertToRgbRows(t, rowFrom(in, done), width - done, red + done, green + done, blue + done);
            return;
        }
    }
#endif
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = in.halfChroma ? x >> 1 : x;
        int Y = in.y[x * in.step], Cb = in.cb[c * in.step], Cr = in.cr[c * in.step];
        red[x] = clampSample(Y + t.redFromCr[Cr]);
        green[x] = clampSample(Y + t.greenFromChroma[Cr + (Cb >> 1)]);
        blue[x] = clampSample(Y + t.blueFromCb[Cb]);
    }
}

void packDirectRow(const ColourTables& t, ConversionVariant variant, bool redFirst, const YccRow& in, uint32_t width,
                   uint8_t* out, bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    // The half-chroma forms never adjust.
    if (in.halfChroma) adjust = nullptr;
    // Any variant other than the three direct ones writes nothing to out.
    switch (variant) {
        case ConversionVariant::direct15: packAny<pack15>(t, in, width, out, adjust); break;
        case ConversionVariant::direct16: packAny<pack16>(t, in, width, out, adjust); break;
        case ConversionVariant::direct24:
            // redFirst picks the byte order of 24-bit pixels: red in the first byte, or blue.
            if (redFirst)
                packAny<pack24Rgb>(t, in, width, out, adjust);
            else
                packAny<pack24Bgr>(t, in, width, out, adjust);
            break;
        default: break;
    }
}

// Clears scratchRow first so that no pointer from an earlier session survives when kept rows
// exist. A rowBytes of 0 still gets a one-byte allocation.
void startRowOutput(DecodeSession& s, uint32_t rowBytes) {
    scratchRow = nullptr;
    if (!haveKeptRows()) scratchRow = static_cast<uint8_t*>(s.services->allocSmall(s, rowBytes ? rowBytes : 1));
}

// Resets the counter of the current target, so storedRows must be set before this call, because
// keptCounter chooses by it.
void startOutputPass() { keptCounter() = 0; }

// When not all rows are kept, the counter is forced to 0 and then advanced to 1, so every call
// returns row 0. Without kept rows, the scratch row is returned and no counter moves.
uint8_t* nextKeptRow(DecodeSession& s) {
    int32_t& counter = keptCounter();
    if (!haveKeptRows()) return scratchRow;
    if (!keepAllRows()) counter = 0;  // row 0 is scratch space
    uint8_t* row = keptRow(s, counter);
    ++counter;
    return row;
}

// Rows going into the stored array are not passed to writeRow, but globals.outputRow advances in
// both cases.
void finishRow(const uint8_t* row) {
    if (!jpegOutput.storedRows && jpegOutput.writeRow) jpegOutput.writeRow(globals.outputRow, row);
    ++globals.outputRow;
}

// Grey rows need no conversion. The Y row is copied into the next kept row only when all rows are
// kept, and finishRow is given the Y row itself.
void emitGreyRow(DecodeSession& s, const uint8_t* y, uint32_t width) {
    if (keepAllRows() && haveKeptRows()) {
        int32_t& counter = keptCounter();
        uint8_t* row = keptRow(s, counter);
        std::memcpy(row, y, width);
        ++counter;
    }
    finishRow(y);
}

}  // namespace sources
