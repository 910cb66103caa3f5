// PNG reader (today's files only): rows through libpng, composited over black and reduced to 8 bits.
//
// Palette files go the colormapped road (indices, the palette as colormap, palette alpha applied
// to the colormap entries), grey files the grey road, true colour files the full-colour road.
// Non-interlaced files stream one row per readRow; an interlaced file is read whole, on the first
// readRow, into an image array of the picture pool, and delivered from there top-down.
//
// libpng is C and reports errors by long-jumping: every libpng call sits in a small guarded*
// function that places the setjmp and owns no C++ object with a destructor; when it comes back
// false, ordinary C++ hands the recorded message to fail. libpng's memory comes from the picture
// pool (its frees do nothing), so it goes with releaseAll like every other reader's, however the
// picture ends; no closing operation is needed.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/pc.h"
#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"
#include "sources/readers.h"

namespace sources {

bool pngChecksumsIgnored = false;

namespace {

struct PngState {
    DecodeSession* session;
    png_structp png;
    png_infop info;
    bool endOfFile;      // the read callback ran out of file
    char failText[160];  // what the error callback recorded
    int channels;        // after libpng's transforms: 1 grey, 2 grey+alpha, 3 rgb, 4 rgba (or index)
    int bytesPerSample;  // 1 or 2
    bool palette;
    png_size_t rowBytes;
    uint8_t* rowBuffer;  // one row as libpng delivers it (non-interlaced)
    ImageArray* whole;   // interlaced: the whole picture as libpng delivers it
    bool wholeRead;
    uint32_t nextRow;
    // The program's exit, reached inside a read: ended from ordinary code after libpng's call.
    bool exiting;
    int exitCode;
};

PngState& state(DecodeSession& s) { return *static_cast<PngState*>(s.sourceState); }

// ---- libpng callbacks: noexcept, nothing thrown through libpng's frames ------------------------

void readData(png_structp png, png_bytep data, png_size_t length) noexcept {
    PngState* p = static_cast<PngState*>(png_get_io_ptr(png));
    size_t n = 0;
    try {
        n = p->session->input->read(data, length);
    } catch (const pc::ProgramExit& e) {
        p->exiting = true;
        p->exitCode = e.code;
    } catch (...) {
        n = 0;  // a failing stream reads as its end
    }
    // Out of the handler first, so the exception is finished before libpng's frames are left.
    if (p->exiting) png_longjmp(png, 1);
    if (n != length) {
        p->endOfFile = true;
        png_error(png, "end of file");
    }
}

[[noreturn]] void onError(png_structp png, png_const_charp message) noexcept {
    PngState* p = static_cast<PngState*>(png_get_error_ptr(png));
    if (p->endOfFile) {
        std::snprintf(p->failText, sizeof p->failText, "Premature EOF in PNG file");
    } else {
        // libpng's text goes inside our message; a '%' in it must stay a '%'.
        size_t o = std::snprintf(p->failText, sizeof p->failText, "Corrupt PNG data: ");
        for (const char* c = message ? message : ""; *c && o + 2 < sizeof p->failText; ++c) {
            if (*c == '%') p->failText[o++] = '%';
            p->failText[o++] = *c;
        }
        p->failText[o] = 0;
    }
    png_longjmp(png, 1);
}

// libpng's warnings (a damaged ancillary chunk, an odd profile) do not affect the picture.
void onWarning(png_structp, png_const_charp) noexcept {}

png_voidp poolMalloc(png_structp png, png_alloc_size_t size) noexcept {
    PngState* p = static_cast<PngState*>(png_get_mem_ptr(png));
    DecodeSession& s = *p->session;
    // The pool fails by calling fail; that must not unwind through libpng: a null block makes
    // libpng raise its own "Out of memory" error instead.
    PicturePool* pool = s.services->pool;
    if (!pool) return nullptr;
    return pool->allocSmall(size_t(size));
}

void poolFree(png_structp, png_voidp) noexcept {}  // the pool frees everything at once

// ---- Guarded libpng calls: setjmp here, nothing with a destructor in these frames -------------

bool guardedReadInfo(PngState* p) {
    if (setjmp(png_jmpbuf(p->png))) return false;
    png_read_info(p->png, p->info);
    return true;
}

bool guardedSetUp(PngState* p, int* passes) {
    if (setjmp(png_jmpbuf(p->png))) return false;
    png_structp png = p->png;
    png_infop info = p->info;
    int colourType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        if (depth < 8) png_set_packing(png);  // one index per byte
    } else {
        if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        // A colour key becomes an alpha channel, composited over black below.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    }
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    p->rowBytes = png_get_rowbytes(png, info);
    p->channels = png_get_channels(png, info);
    p->bytesPerSample = png_get_bit_depth(png, info) > 8 ? 2 : 1;
    return true;
}

bool guardedReadRow(PngState* p, uint8_t* row) {
    if (setjmp(png_jmpbuf(p->png))) return false;
    png_read_row(p->png, row, nullptr);
    return true;
}

[[noreturn]] void raiseFailure(DecodeSession& s, PngState& p) {
    if (p.exiting) pc::exitProgram(p.exitCode);
    char text[sizeof p.failText];
    std::memcpy(text, p.failText, sizeof text);
    failWith(s, text);
}

// ---- Rows --------------------------------------------------------------------------------------

// Sample i of a row as 16 bits or 8 bits.
inline uint32_t sampleAt(const uint8_t* row, size_t i, int bytes) {
    return bytes == 1 ? row[i] : (uint32_t(row[2 * i]) << 8 | row[2 * i + 1]);
}

// A sample of maxval m (255 or 65535) weighted by alpha and brought to 0..255, rounded once.
inline uint8_t toEight(uint64_t v, uint64_t alpha, uint64_t m) {
    // v * alpha / m is the composited sample at the file's depth; / (m / 255) brings it to 8 bits.
    uint64_t scale = m * (m / 255);
    return uint8_t((v * alpha + scale / 2) / scale);
}

// The sample size is a template parameter so that toEight divides by a constant in the pixel loops.
template <int Bytes>
void deliverSamples(int channels, uint32_t w, const uint8_t* in, uint8_t* r, uint8_t* g, uint8_t* b) {
    constexpr uint64_t m = Bytes == 1 ? 255 : 65535;
    switch (channels) {
        case 1:
            for (uint32_t x = 0; x < w; ++x) r[x] = Bytes == 1 ? in[x] : toEight(sampleAt(in, x, 2), m, m);
            break;
        case 2:
            for (uint32_t x = 0; x < w; ++x)
                r[x] = toEight(sampleAt(in, 2 * size_t(x), Bytes), sampleAt(in, 2 * size_t(x) + 1, Bytes), m);
            break;
        case 3:
            if (Bytes == 1) {
                // Stored red, green, blue per pixel: where the components share one buffer, blue remains.
                for (uint32_t x = 0; x < w; ++x, in += 3) {
                    r[x] = in[0];
                    g[x] = in[1];
                    b[x] = in[2];
                }
            } else {
                for (uint32_t x = 0; x < w; ++x) {
                    r[x] = toEight(sampleAt(in, 3 * size_t(x), 2), m, m);
                    g[x] = toEight(sampleAt(in, 3 * size_t(x) + 1, 2), m, m);
                    b[x] = toEight(sampleAt(in, 3 * size_t(x) + 2, 2), m, m);
                }
            }
            break;
        default:
            for (uint32_t x = 0; x < w; ++x) {
                size_t i = 4 * size_t(x);
                uint32_t a = sampleAt(in, i + 3, Bytes);
                r[x] = toEight(sampleAt(in, i, Bytes), a, m);
                g[x] = toEight(sampleAt(in, i + 1, Bytes), a, m);
                b[x] = toEight(sampleAt(in, i + 2, Bytes), a, m);
            }
            break;
    }
}

void deliver(DecodeSession& s, PngState& p, const uint8_t* in, RowSet& rows) {
    uint8_t* r = rows.component[0][0];
    uint8_t* g = rows.component[1][0];
    uint8_t* b = rows.component[2][0];
    const uint32_t w = s.width;
    if (p.palette) {
        std::memcpy(r, in, w);
        return;
    }
    if (p.bytesPerSample == 1)
        deliverSamples<1>(p.channels, w, in, r, g, b);
    else
        deliverSamples<2>(p.channels, w, in, r, g, b);
}

void readRowStreaming(DecodeSession& s, RowSet& rows) {
    PngState& p = state(s);
    if (!guardedReadRow(&p, p.rowBuffer)) raiseFailure(s, p);
    deliver(s, p, p.rowBuffer, rows);
}

void readRowInterlaced(DecodeSession& s, RowSet& rows) {
    PngState& p = state(s);
    DecodeServices& sv = *s.services;
    if (!p.wholeRead) {
        // libpng fills in each pass's pixels over what the earlier passes left in the row.
        for (int pass = 0; pass < 7; ++pass)
            for (uint32_t y = 0; y < s.height; ++y) {
                pollAbortKeys(s, "E");
                uint8_t* row = sv.accessArrayRow(s, p.whole, y, true);
                if (!guardedReadRow(&p, row)) raiseFailure(s, p);
            }
        p.wholeRead = true;
    }
    const uint8_t* row = sv.accessArrayRow(s, p.whole, p.nextRow++, false);
    deliver(s, p, row, rows);
}

void openPng(DecodeSession& s) {
    uint8_t signature[8];
    if (s.input->read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) failWith(s, "Not a PNG file");

    PngState& p = *poolNew<PngState>(s);
    s.sourceState = &p;
    p.session = &s;
    p.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &p, onError, onWarning, &p, poolMalloc, poolFree);
    if (!p.png) failWith(s, "Insufficient memory (case %d)", {int64_t(PoolFailure::smallBlock)});
    p.info = png_create_info_struct(p.png);
    if (!p.info) failWith(s, "Insufficient memory (case %d)", {int64_t(PoolFailure::smallBlock)});
    png_set_read_fn(p.png, &p, readData);
    png_set_sig_bytes(p.png, 8);
    if (pngChecksumsIgnored) png_set_crc_action(p.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    // Only the chunks that make the picture are kept; text, profiles and the rest are skipped
    // unread, so no chunk can take memory.
    png_set_keep_unknown_chunks(p.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Our own limits decide the picture size, with our message.
    png_set_user_limits(p.png, 0x7FFFFFFF, 0x7FFFFFFF);

    if (!guardedReadInfo(&p)) raiseFailure(s, p);
    uint64_t width = png_get_image_width(p.png, p.info);
    uint64_t height = png_get_image_height(p.png, p.info);
    checkPictureSize(s, width, height);
    traceMessage(s, 1, "%ux%u PNG image", {int64_t(width), int64_t(height)});

    int colourType = png_get_color_type(p.png, p.info);
    p.palette = colourType == PNG_COLOR_TYPE_PALETTE;
    int passes = 1;
    if (!guardedSetUp(&p, &passes)) raiseFailure(s, p);

    s.width = uint32_t(width);
    s.height = uint32_t(height);
    s.precision = 8;
    if (p.palette) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(p.png, p.info, &entries, &count);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_get_tRNS(p.png, p.info, &alpha, &alphaCount, nullptr);
        // Indices past the palette show black: the map has all 256 entries, zero-filled.
        s.colormap = s.services->allocRows(s, 256, 3);
        for (int i = 0; i < count && i < 256; ++i) {
            uint32_t a = (alpha && i < alphaCount) ? alpha[i] : 255;
            s.colormap[0][i] = toEight(entries[i].red, a, 255);
            s.colormap[1][i] = toEight(entries[i].green, a, 255);
            s.colormap[2][i] = toEight(entries[i].blue, a, 255);
        }
        s.colormapSize = int16_t(count > 0 ? count : 1);
        s.hasColormap = 1;
        s.componentCount = 1;
        s.sourceColorSpace = ColorSpace::rgb;
        s.outColorSpace = ColorSpace::rgb;
    } else if (p.channels <= 2) {
        s.componentCount = 1;
        s.sourceColorSpace = ColorSpace::grey;
        s.outColorSpace = ColorSpace::grey;
    } else {
        s.componentCount = 3;
        s.sourceColorSpace = ColorSpace::rgb;
        s.outColorSpace = ColorSpace::rgb;
    }

    if (passes > 1) {
        p.whole = s.services->requestImageArray(s, uint32_t(p.rowBytes), s.height, 1);
        s.ops->readRow = readRowInterlaced;
    } else {
        p.rowBuffer = static_cast<uint8_t*>(s.services->allocSmall(s, p.rowBytes));
        s.ops->readRow = readRowStreaming;
    }
}

}  // namespace

void installPngSource(DecodeSession& s) {
    s.ops->openImage = openPng;
    s.outColorSpace = ColorSpace::rgb;
}

}  // namespace sources
