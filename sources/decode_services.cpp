// The standard DecodeServices: messages with their levels and warning counting, the pool's memory
// operations with "Insufficient memory (case %d)" on failure, and the fail that throws.
#include <cstdio>
#include <cstring>

#include "sources/colour_convert.h"
#include "sources/decode_session.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"
#include "sources/readers.h"

namespace sources {

// The single instance that decode_session.h declares extern. resetState value-initialises it, so
// every field returns to its member default.
SourceGlobals globals;

// Puts each module record back to its start-up value. globals and jpegOutput take their member
// initialisers, the JPEG input buffer returns to the viewing size, and PNG checksums are checked
// again.
void resetState() {
    globals = {};
    jpegOutput = {};
    setJpegInputBufferSize(kJpegViewBufferBytes);
    pngChecksumsIgnored = false;
}

// Walks the text once. Plain characters are copied and %% becomes one %. Every other directive
// takes the next parameter in order. For example, "%ux%u" with {640, 480} gives "640x480".
std::string formatMessage(const char* message, const int64_t* params, int count) {
    std::string out;
    int next = 0;
    for (const char* p = message; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // Copy one conversion: flags, width, length modifiers, then the conversion letter.
        const char* start = p++;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        while (*p == 'l' || *p == 'h') ++p;
        char conv = *p;
        // A % at the end of the text has no conversion letter, so the rest of the text is copied
        // as it stands and the walk stops.
        if (!conv) {
            out.append(start);
            break;
        }
        std::string directive(start, size_t(p - start));
        // Drop length modifiers: the value is passed as an int or an unsigned of its own width.
        std::string clean;
        for (char c : directive)
            if (c != 'l' && c != 'h') clean += c;
        // Parameters beyond count read as 0, so a message with more placeholders than numbers
        // still formats.
        int64_t v = next < count ? params[next] : 0;
        ++next;
        char buf[64];
        switch (conv) {
            case 'd':
            // The cleaned flags and width get a long long length so that the 64-bit value prints
            // whole. For example, "%5d" with 42 becomes "%5lld" and prints "   42".
            case 'i': std::snprintf(buf, sizeof buf, (clean + "lld").c_str(), (long long)v); break;
            case 'u': std::snprintf(buf, sizeof buf, (clean + "llu").c_str(), (unsigned long long)(uint64_t)v); break;
            case 'x':
            case 'X':
                std::snprintf(buf, sizeof buf, (clean + "ll" + conv).c_str(), (unsigned long long)(uint64_t)v);
                break;
            // Only the low byte of the parameter is printed as the character.
            case 'c': std::snprintf(buf, sizeof buf, (clean + "c").c_str(), int(uint8_t(v))); break;
            default:
                // Not a numeric conversion: shown as written, so no text can reach printf's %s or %n.
                std::snprintf(buf, sizeof buf, "%s%c", directive.c_str(), conv);
                // This directive consumed no number, so the next directive takes the same
                // parameter.
                --next;
                break;
        }
        out += buf;
    }
    return out;
}

void throwDecodeFailure(DecodeSession& s, const char* message) {
    // Without services there are no parameters, and count 0 makes every placeholder print 0. The
    // text is built before releaseAll runs, and the pool is released before the exception leaves
    // for the recovery point.
    std::string text = formatMessage(message, s.services ? s.services->messageParams : nullptr, s.services ? 8 : 0);
    if (s.services && s.services->releaseAll) s.services->releaseAll(s);
    throw DecodeFailure{text};
}

void failWith(DecodeSession& s, const char* message) {
    if (s.services && s.services->fail) s.services->fail(s, message);
    // A fail operation must not return; if one does, the picture ends all the same.
    throwDecodeFailure(s, message);
}

void failWith(DecodeSession& s, const char* message, std::initializer_list<int64_t> params) {
    int i = 0;
    // Only the first eight numbers are stored and the rest are dropped. Unlike the plain failWith,
    // this overload needs services to be set.
    for (int64_t p : params)
        if (i < 8) s.services->messageParams[i++] = p;
    failWith(s, message);
}

void traceMessage(DecodeSession& s, int level, const char* message, std::initializer_list<int64_t> params) {
    DecodeServices& sv = *s.services;
    // A message above traceLevel returns before messageParams is written, so the numbers stored
    // for another message stay intact.
    if (sv.traceLevel < level) return;
    int i = 0;
    for (int64_t p : params)
        if (i < 8) sv.messageParams[i++] = p;
    if (sv.trace) sv.trace(s, message);
}

void warnCorrupt(DecodeSession& s, const char* message) {
    DecodeServices& sv = *s.services;
    ++sv.warningCount;
    // With the viewer's levels (first 0, later 3) and traceLevel 0, the first warning is shown and
    // later ones are only counted.
    int16_t needed = sv.warningCount == 1 ? sv.firstWarningLevel : sv.laterWarningLevel;
    if (sv.traceLevel >= needed && sv.trace) sv.trace(s, message);
    // Without a pool the limit is 1000. The warning that pushes the count past the limit ends the
    // picture, for example the 1001st.
    int32_t limit = sv.pool ? sv.pool->limits().maxWarnings : 1000;
    if (sv.warningCount > limit) failWith(s, "Too much corrupt data: more than %d warnings", {limit});
}

void checkPictureSize(DecodeSession& s, uint64_t width, uint64_t height) {
    DecodeLimits l = s.services->pool ? s.services->pool->limits() : DecodeLimits{};
    if (width > l.maxSide || height > l.maxSide)
        failWith(s, "Picture too large: %ux%u pixels, a side may be at most %u",
                 {int64_t(width), int64_t(height), int64_t(l.maxSide)});
    // failWith never returns, so this check runs only when both sides have passed. The product is
    // computed in 64 bits; for example, 5000x4000 gives 20,000,000, which is compared with
    // maxPixels.
    if (width * height > l.maxPixels)
        failWith(s, "Picture too large: %ux%u pixels, at most %u allowed",
                 {int64_t(width), int64_t(height), int64_t(l.maxPixels)});
}

// ---- Standard operations -------------------------------------------------------------------

static void standardFail(DecodeSession& s, const char* message) { throwDecodeFailure(s, message); }

static void standardTrace(DecodeSession& s, const char* message) {
    // Every stored message is formatted with all eight parameters.
    if (s.services->traceLog) s.services->traceLog->push_back(formatMessage(message, s.services->messageParams));
}

[[noreturn]] static void poolFail(DecodeSession& s) {
    // The pool's failure code fills the %d, so the message says which allocation failed.
    failWith(s, "Insufficient memory (case %d)", {int64_t(s.services->pool->failure())});
}

static void* standardAllocSmall(DecodeSession& s, size_t bytes) {
    void* p = s.services->pool->allocSmall(bytes);
    // A null block from the pool ends the picture, so callers never receive null.
    if (!p) poolFail(s);
    return p;
}

static RowArray standardAllocRows(DecodeSession& s, uint32_t samplesPerRow, uint32_t rowCount) {
    RowArray r = s.services->pool->allocRows(samplesPerRow, rowCount);
    if (!r) poolFail(s);
    return r;
}

static ImageArray* standardRequestImageArray(DecodeSession& s, uint32_t samplesPerRow, uint32_t rowCount,
                                             uint32_t unitHeight) {
    return s.services->pool->requestImageArray(samplesPerRow, rowCount, unitHeight);
}

// The three numbers are not used. A false result from the pool ends the picture.
static void standardRealizeArrays(DecodeSession& s, uint32_t, uint32_t, uint32_t) {
    if (!s.services->pool->realizeArrays()) poolFail(s);
}

static uint8_t* standardAccessArrayRow(DecodeSession& s, ImageArray* a, uint32_t row, bool writable) {
    uint8_t* p = s.services->pool->accessArrayRow(a, row, writable);
    if (!p) poolFail(s);
    return p;
}

static void standardReleaseAll(DecodeSession& s) {
    s.services->pool->release();
    // Pool memory is gone: nothing may point into it any more.
    s.colormap = nullptr;
    s.hasColormap = 0;
    s.sourceState = nullptr;
    globals.rowMap = nullptr;
}

// Each standard memory operation dereferences sv.pool, so this must run before a source allocates
// anything.
void initDecodeServices(DecodeServices& sv, PicturePool& pool) {
    sv.fail = standardFail;
    sv.trace = standardTrace;
    sv.traceLevel = 0;
    sv.warningCount = 0;
    sv.firstWarningLevel = 0;
    sv.laterWarningLevel = 3;
    for (auto& p : sv.messageParams) p = 0;
    sv.allocSmall = standardAllocSmall;
    sv.allocRows = standardAllocRows;
    sv.requestImageArray = standardRequestImageArray;
    sv.realizeArrays = standardRealizeArrays;
    sv.accessArrayRow = standardAccessArrayRow;
    sv.releaseAll = standardReleaseAll;
    sv.pool = &pool;
}

void setDecodingDefaults(DecodeSession& s) {
    s.outColorSpace = ColorSpace::rgb;
    s.sourceColorSpace = ColorSpace::unknown;
    s.gamma = 1.0;
    s.quantize = 0;
    s.twoPass = 1;
    s.dither = 1;
    s.colorCount = 256;
    s.blockSmoothing = 0;
    s.colormap = nullptr;
    s.hasColormap = 0;
    s.colormapSize = 0;
    s.sourceState = nullptr;
    // The row order lives in globals rather than in the session, so it is reset here for each
    // picture.
    globals.rowOrder = RowOrder::topDown;
}

}  // namespace sources
