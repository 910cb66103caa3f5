// The decoding contract every picture source shares: the per-picture DecodeSession record, the
// operation table, the error/message/memory services, the row and colormap shapes, and the
// globals through which a source tells the screen writer where its rows belong.
//
// Failure: services->fail never returns. The standard one throws DecodeFailure, which only the
// recovery points catch (picture viewing, readPictureSize, and runAtRecoveryPoint below for
// tools and tests). Sources call failWith(), which also covers a fail operation that returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace sources {

class ByteInput;
class PicturePool;
struct ImageArray;
struct DecodeSession;

enum class ColorSpace : int16_t { unknown = 0, grey = 1, rgb = 2, ycc = 3, yiq = 4, cmyk = 5 };
// png only when today's files are read (sources/modern.h).
enum class SourceKind : int16_t { gif = 0, ppm = 1, jpeg = 2, targa = 3, bmp = 4, png = 5 };
enum class RowOrder : int16_t { topDown = 0, bottomUp = 1, mapped = 2 };

using SampleRow = uint8_t*;
using RowArray = SampleRow*;  // an array of pointers to rows of 8-bit samples
// Three rows (red, green, blue) of up to 256 entries; colormap[c][index].
using Colormap = RowArray;

// How rows travel: one row array per component. With fewer than three components the three
// entries designate the same rows.
struct RowSet {
    RowArray component[3] = {nullptr, nullptr, nullptr};
};

struct DecodeOps {
    void (*selectOutput)(DecodeSession&) = nullptr;
    void (*openImage)(DecodeSession&) = nullptr;
    void (*readRow)(DecodeSession&, RowSet&) = nullptr;
    void (*startPicture)(DecodeSession&) = nullptr;
    void (*setColormap)(DecodeSession&, int count, Colormap map) = nullptr;
    void (*writeRows)(DecodeSession&, int count, RowSet&) = nullptr;
    void (*endPicture)(DecodeSession&) = nullptr;
};

struct DecodeServices {
    // Abandons the picture with a message; must not return.
    void (*fail)(DecodeSession&, const char* message) = nullptr;
    // Shows an informational message or a warning (already filtered by level).
    void (*trace)(DecodeSession&, const char* message) = nullptr;
    int16_t traceLevel = 0;
    int32_t warningCount = 0;
    int16_t firstWarningLevel = 0;
    int16_t laterWarningLevel = 3;
    // Numbers for the placeholders of the next message, first placeholder first. Wider than
    // 16 bits so that sizes in the limit messages print whole.
    int64_t messageParams[8] = {};

    void* (*allocSmall)(DecodeSession&, size_t bytes) = nullptr;
    RowArray (*allocRows)(DecodeSession&, uint32_t samplesPerRow, uint32_t rowCount) = nullptr;
    ImageArray* (*requestImageArray)(DecodeSession&, uint32_t samplesPerRow, uint32_t rowCount,
                                     uint32_t unitHeight) = nullptr;
    void (*realizeArrays)(DecodeSession&, uint32_t, uint32_t, uint32_t) = nullptr;
    uint8_t* (*accessArrayRow)(DecodeSession&, ImageArray*, uint32_t row, bool writable) = nullptr;
    void (*releaseAll)(DecodeSession&) = nullptr;

    // The pool behind the memory operations above.
    PicturePool* pool = nullptr;
    // Where the standard trace operation keeps the messages it is given (none: dropped).
    std::vector<std::string>* traceLog = nullptr;
};

// Keys for the abort poll: the BIOS keyboard in the program (biosKeyboard()), a script in tests.
struct KeyboardSource {
    virtual ~KeyboardSource() = default;
    virtual bool keyWaiting() = 0;
    virtual uint16_t readKey() = 0;  // raw BIOS word: scan code << 8 | character
};

struct DecodeSession {
    DecodeOps* ops = nullptr;
    DecodeServices* services = nullptr;
    ByteInput* input = nullptr;
    KeyboardSource* keyboard = nullptr;  // none: the abort poll sees no keys

    ColorSpace outColorSpace = ColorSpace::rgb;
    double gamma = 1.0;
    int16_t hasColormap = 0;
    int16_t quantize = 0;
    int16_t twoPass = 1;
    int16_t dither = 1;
    int16_t colorCount = 256;
    int16_t blockSmoothing = 0;

    uint32_t width = 0;
    uint32_t height = 0;
    int16_t precision = 8;
    ColorSpace sourceColorSpace = ColorSpace::unknown;
    int16_t componentCount = 0;
    int16_t colormapSize = 0;
    Colormap colormap = nullptr;

    // Pixel density, set from a BMP's pixels per metre (dots per centimetre); not used for display.
    uint8_t densityUnit = 0;
    uint16_t xDensity = 1, yDensity = 1;

    // The state of the source reading this picture; lives in the picture pool.
    void* sourceState = nullptr;
};

// Globals shared with picture viewing and the screen writer; one instance, reset in one line.
struct SourceGlobals {
    SourceKind sourceKind = SourceKind::jpeg;
    RowOrder rowOrder = RowOrder::topDown;
    // Picture row the next writeRows call fills. 32 bits: sides may exceed 32767 when the side
    // limit is raised.
    int32_t outputRow = 0;
    uint16_t* rowMap = nullptr;  // for RowOrder::mapped: picture row of the k-th delivered row
    int16_t samplingCode = 0;
    int16_t viewDirection = 0;
    int16_t keyWasPressed = 0;
};
extern SourceGlobals globals;

// Every record of this module as at start-up: the globals, the conversion's JPEG output record, the
// JPEG input buffer size and the PNG checksum switch.
void resetState();

// The exception the standard fail throws; caught only at recovery points.
struct DecodeFailure {
    std::string message;  // placeholders filled from messageParams
};

// ---- Set-up --------------------------------------------------------------------------------
// Links the services to the pool's memory operations and the standard fail and trace, with the
// viewer's levels (traceLevel 0, first warning 0, later warnings 3) and warningCount 0.
void initDecodeServices(DecodeServices& services, PicturePool& pool);
// The per-picture defaults (rgb out, unknown source space, gamma 1.0, quantize off, two-pass on,
// dither on, 256 colours, smoothing off, no colormap) and rowOrder topDown.
void setDecodingDefaults(DecodeSession& session);

// ---- Services used by sources --------------------------------------------------------------
[[noreturn]] void failWith(DecodeSession& s, const char* message);
[[noreturn]] void failWith(DecodeSession& s, const char* message, std::initializer_list<int64_t> params);
// An informational message of the given level (shown when traceLevel >= level).
void traceMessage(DecodeSession& s, int level, const char* message, std::initializer_list<int64_t> params = {});
// A corrupt-data warning: counted, shown by the first/later levels, and fatal past the limit.
void warnCorrupt(DecodeSession& s, const char* message);
// The text of a message with its placeholders filled from params (d, u, x, X, c, with flags and
// width); used by fail and trace implementations.
std::string formatMessage(const char* message, const int64_t* params, int count = 8);
// The standard fail: releases the pool and throws DecodeFailure. Picture viewing's fail ends here.
[[noreturn]] void throwDecodeFailure(DecodeSession& s, const char* message);

// Pool helpers: a zero-filled block of the pool holding a T (T must need no destructor).
template <class T>
T* poolNew(DecodeSession& s) {
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = s.services->allocSmall(s, sizeof(T));
    return new (p) T();
}

// Refuses a picture whose size passes the limits (pixels, side) before anything large is allocated.
void checkPictureSize(DecodeSession& s, uint64_t width, uint64_t height);

// ---- Dispatch and driving ------------------------------------------------------------------
// Reads the first byte, installs the matching source, sets sourceKind, pushes the byte back.
void sourceKindOf(DecodeSession& s);
// The non-JPEG row driver: header, selectOutput, startPicture, colormap, rows, endPicture, release.
void decodeOtherSource(DecodeSession& s);
// The keyboard poll between rows: Enter/N/n next, P/p previous (empty message), Esc fails with
// escMessage, any other key is dropped.
void pollAbortKeys(DecodeSession& s, const char* escMessage);

// A recovery point for tools and tests: runs body; on a DecodeFailure releases the pool and
// returns false with the message. Other exceptions pass through.
template <class F>
bool runAtRecoveryPoint(DecodeSession& s, F&& body, std::string* failureMessage = nullptr) {
    try {
        body();
        return true;
    } catch (const DecodeFailure& f) {
        if (s.services && s.services->releaseAll) s.services->releaseAll(s);
        if (failureMessage) *failureMessage = f.message;
        return false;
    }
}

// The program's keyboard: the BIOS data area's head/tail words and the BIOS key read.
KeyboardSource& biosKeyboard();

}  // namespace sources
