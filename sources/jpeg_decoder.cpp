// How the JPEG driver talks to libjpeg.
//
// libjpeg is C and reports errors by calling the error manager's exit, which must not return.
// Ours long-jumps back to a setjmp placed in a small guarded* function around each libjpeg call;
// those functions own no C++ object with a destructor, and nothing is ever thrown through
// libjpeg's frames. When a guarded call comes back false, the driver (ordinary C++ again) hands
// the recorded message to fail. The progress hook polls the abort keys during libjpeg's first
// pass; it catches the poll's failure inside its own frame and long-jumps the same way.
//
// A poll is also where the program can be ended (a signal's handler, the headless run limit):
// the exit unwinds as pc::ProgramExit. Every callback that can reach a poll (the progress hook,
// the message path with its tone, the input) catches it in its own frame, records the exit code
// and long-jumps; the driver then ends the program from ordinary code after the guarded call.
//
// The libjpeg structs live in one JpegDecoder per decoding (on the driver's stack); a guard
// destroys them however the decoding ends.
//
// Rows reach the display conversion by one of three roads:
//   - scanlines in YCbCr (or grey), when libjpeg's upsampling is what we want: no upsampling at
//     all, or h2v2 chroma in high quality (its triangle filter);
//   - raw component rows, upsampled here, for every other sampling: our h2v1 triangle filter,
//     replication, and the medium-quality half-chroma forms;
//   - libjpeg's two-pass quantizer, told the file is RGB so that it works on the YCbCr samples.
#include "sources/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "platform/pc.h"
#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/exif.h"
#include "sources/jpeg_orientation.h"
#include "sources/jpeg_quantize.h"
#include "sources/limits.h"
#include "sources/modern.h"
#include "sources/picture_pool.h"

namespace sources {

namespace {

size_t viewBufferBytes = kJpegViewBufferBytes;

struct JpegDecoder;

struct ErrorManager {
    jpeg_error_mgr pub;
    JpegDecoder* owner;
};

struct SourceManager {
    jpeg_source_mgr pub;
    JpegDecoder* owner;
};

struct ProgressManager {
    jpeg_progress_mgr pub;
    JpegDecoder* owner;
};

struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    SourceManager src;
    ProgressManager progress;
    std::jmp_buf jump;
    bool created = false;
    DecodeSession* session = nullptr;
    uint8_t* buffer = nullptr;
    size_t bufferBytes = 0;
    // The failure a guarded call came back with.
    char failText[200] = {};
    int64_t failParams[8] = {};
    // Poll the abort keys from the progress hook (libjpeg's first pass), with this Esc message.
    bool pollInHook = false;
    bool twoPass = false;
    bool suppliedEoi = false;  // the file ended and we supplied its end-of-image marker
    bool inHeader = false;
    bool modern = false;  // today's files are read (progressive and arithmetic frames, Exif orientation)
    int orientation = 0;  // from the first Exif block; 0 or 1: as stored
    // The program's exit, reached inside a callback: ended from ordinary code after the call.
    bool exiting = false;
    int exitCode = 0;
};

// Destroys the libjpeg structs however the decoding ends.
struct DecoderGuard {
    JpegDecoder& d;
    ~DecoderGuard() {
        if (d.created) jpeg_destroy_decompress(&d.cinfo);
        d.created = false;
    }
};

JpegDecoder* ownerOf(j_common_ptr cinfo) { return reinterpret_cast<ErrorManager*>(cinfo->err)->owner; }

void recordFailure(JpegDecoder* d, const char* text, std::initializer_list<int64_t> params = {}) {
    std::snprintf(d->failText, sizeof d->failText, "%s", text);
    int i = 0;
    for (auto& p : d->failParams) p = 0;
    for (int64_t p : params)
        if (i < 8) d->failParams[i++] = p;
}

// The texts we show in place of the library's.
const char* replacementText(JpegDecoder* d, int code) {
    switch (code) {
        case JERR_NO_SOI: return "Not a JPEG file";
        case JERR_BAD_HUFF_TABLE: return "Bogus DHT counts";
        case JERR_BAD_COMPONENT_ID: return "Invalid component number in SOS";
        case JERR_NO_IMAGE:
        case JERR_SOF_NO_SOS: return "Empty JPEG file";
        case JERR_SOF_UNSUPPORTED: return "Unsupported SOF marker type 0x%02x";
        case JERR_ARITH_NOTIMPL: return "Arithmetic coding not supported";
        case JERR_QUANT_FEW_COLORS: return "Cannot request less than 8 quantized colors";
        case JERR_QUANT_MANY_COLORS: return "Cannot request more than %d quantized colors";
        case JWRN_JPEG_EOF: return "Premature EOF in JPEG file";
        case JWRN_EXTRANEOUS_DATA: return "Corrupt JPEG data: %d extraneous bytes before marker 0x%02x";
        case JERR_BAD_LENGTH: {
            // The marker being read is still in unread_marker while its segment is parsed.
            int m = d->cinfo.unread_marker;
            bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            return sof ? "Bogus SOF length" : nullptr;
        }
        default: return nullptr;
    }
}

// The message of libjpeg's current code as a format of ours plus numbers. Library texts that
// carry a string are formatted here, with any '%' left in them made literal.
void describeMessage(JpegDecoder* d, char* text, size_t size, int64_t* params) {
    jpeg_error_mgr& e = d->err.pub;
    int code = e.msg_code;
    for (int i = 0; i < 8; ++i) params[i] = e.msg_parm.i[i];
    if (code == JERR_NO_BACKING_STORE) {
        // There is no backing store: the memory limit refuses the picture.
        std::snprintf(text, size, "Insufficient memory (case %%d)");
        params[0] = 10;
        return;
    }
    const char* replaced = replacementText(d, code);
    if (replaced) {
        std::snprintf(text, size, "%s", replaced);
        return;
    }
    const char* libraryText = nullptr;
    if (code > 0 && code <= e.last_jpeg_message) libraryText = e.jpeg_message_table[code];
    if (!libraryText) {
        std::snprintf(text, size, "Bogus message code %%d");
        params[0] = code;
        return;
    }
    if (!std::strstr(libraryText, "%s")) {
        std::snprintf(text, size, "%s", libraryText);
        return;
    }
    char formatted[JMSG_LENGTH_MAX];
    e.format_message(reinterpret_cast<j_common_ptr>(&d->cinfo), formatted);
    size_t o = 0;
    for (const char* p = formatted; *p && o + 2 < size; ++p) {
        if (*p == '%') text[o++] = '%';
        text[o++] = *p;
    }
    text[o] = 0;
}

[[noreturn]] void errorExit(j_common_ptr cinfo) noexcept {
    JpegDecoder* d = ownerOf(cinfo);
    if (d->inHeader && d->cinfo.progressive_mode && !d->modern) {
        // The frame type is refused as soon as its header is read, whatever comes after it.
        recordFailure(d, "Unsupported SOF marker type 0x%02x", {d->cinfo.arith_code ? 0xCA : 0xC2});
    } else {
        describeMessage(d, d->failText, sizeof d->failText, d->failParams);
    }
    std::longjmp(d->jump, 1);
}

// Records the program's exit when a callback's work reached it; the callback then long-jumps.
void recordExit(JpegDecoder* d, const pc::ProgramExit& e) noexcept {
    d->exiting = true;
    d->exitCode = e.code;
}

// Shows a message (its tone is a poll); false when the program's exit was reached meanwhile.
bool showMessage(JpegDecoder* d) noexcept {
    DecodeSession& s = *d->session;
    char text[200];
    int64_t params[8];
    describeMessage(d, text, sizeof text, params);
    for (int i = 0; i < 8; ++i) s.services->messageParams[i] = params[i];
    try {
        if (s.services->trace) s.services->trace(s, text);
    } catch (const pc::ProgramExit& e) {
        recordExit(d, e);
        return false;
    } catch (...) {
        // A message that cannot be shown is dropped; it must not unwind through libjpeg.
    }
    return true;
}

void emitMessage(j_common_ptr cinfo, int level) noexcept {
    JpegDecoder* d = ownerOf(cinfo);
    DecodeServices& sv = *d->session->services;
    if (level < 0) {
        // Running into the end-of-image we supplied is the same damage as the end of file.
        if (d->suppliedEoi && d->err.pub.msg_code == JWRN_HIT_MARKER) return;
        ++sv.warningCount;
        int16_t needed = sv.warningCount == 1 ? sv.firstWarningLevel : sv.laterWarningLevel;
        if (sv.traceLevel >= needed && !showMessage(d)) std::longjmp(d->jump, 1);
        // A file that is nothing but damage would otherwise keep us busy for a long time.
        int32_t limit = sv.pool ? sv.pool->limits().maxWarnings : 1000;
        if (sv.warningCount > limit) {
            recordFailure(d, "Too much corrupt data: more than %d warnings", {limit});
            std::longjmp(d->jump, 1);
        }
        return;
    }
    // Our own identification of the colour space reports unknown identifiers itself.
    if (d->err.pub.msg_code == JTRC_UNKNOWN_IDS) return;
    if (sv.traceLevel >= level && !showMessage(d)) std::longjmp(d->jump, 1);
}

void outputMessage(j_common_ptr) noexcept {}

void initSource(j_decompress_ptr) noexcept {}

boolean fillInputBuffer(j_decompress_ptr cinfo) noexcept {
    JpegDecoder* d = reinterpret_cast<SourceManager*>(cinfo->src)->owner;
    size_t n = 0;
    try {
        n = d->session->input->read(d->buffer, d->bufferBytes);
    } catch (const pc::ProgramExit& e) {
        recordExit(d, e);
    } catch (...) {
        n = 0;  // a failing stream reads as its end
    }
    // Out of the handler first, so the exception is finished before libjpeg's frames are left.
    if (d->exiting) std::longjmp(d->jump, 1);
    if (n == 0) {
        // Finish the picture with what was read: warn once and supply an end-of-image marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        d->suppliedEoi = true;
        d->buffer[0] = 0xFF;
        d->buffer[1] = JPEG_EOI;
        n = 2;
    }
    cinfo->src->next_input_byte = d->buffer;
    cinfo->src->bytes_in_buffer = n;
    return TRUE;
}

// Segments the decoder does not keep (camera APP1/XMP blocks of many kilobytes) are passed over
// by the input, which seeks in a file; libjpeg refills the buffer when it next needs a byte.
void skipInputData(j_decompress_ptr cinfo, long count) noexcept {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (count <= long(src->bytes_in_buffer)) {
        src->next_input_byte += count;
        src->bytes_in_buffer -= size_t(count);
        return;
    }
    JpegDecoder* d = reinterpret_cast<SourceManager*>(cinfo->src)->owner;
    const size_t beyond = size_t(count) - src->bytes_in_buffer;
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    // An input that ends early reads as its end: the next refill warns and supplies EOI.
    try {
        d->session->input->skip(beyond);
    } catch (const pc::ProgramExit& e) {
        recordExit(d, e);
    } catch (...) {
    }
    // Out of the handler first, as in the refill.
    if (d->exiting) std::longjmp(d->jump, 1);
}

void termSource(j_decompress_ptr) noexcept {}

struct HookAbort {
    const char* message;
};

void throwHookAbort(DecodeSession&, const char* message) { throw HookAbort{message}; }

void progressMonitor(j_common_ptr cinfo) noexcept {
    JpegDecoder* d = ownerOf(cinfo);
    if (d->cinfo.input_scan_number > kJpegMaxScans) {
        recordFailure(d, "Too many scans in JPEG file: more than %d", {kJpegMaxScans});
        std::longjmp(d->jump, 1);
    }
    if (!d->pollInHook) return;
    // The poll fails by calling the services' fail; here that must come back to this frame.
    DecodeSession& s = *d->session;
    auto realFail = s.services->fail;
    s.services->fail = throwHookAbort;
    bool aborted = false;
    try {
        pollAbortKeys(s, "");
    } catch (const HookAbort& a) {
        recordFailure(d, a.message);
        aborted = true;
    } catch (const DecodeFailure&) {
        recordFailure(d, "");
        aborted = true;
    } catch (const pc::ProgramExit& e) {
        // A signal's handler or the run limit, reached at the poll.
        recordExit(d, e);
        aborted = true;
    }
    s.services->fail = realFail;
    if (aborted) std::longjmp(d->jump, 1);
}

// ---- Guarded libjpeg calls: setjmp here, nothing with a destructor in these frames -------------

bool guardedCreate(JpegDecoder* d) {
    if (setjmp(d->jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    return true;
}

bool guardedReadHeader(JpegDecoder* d) {
    d->inHeader = true;
    if (setjmp(d->jump)) return false;
    jpeg_read_header(&d->cinfo, TRUE);
    d->inHeader = false;
    return true;
}

bool guardedStart(JpegDecoder* d) {
    if (setjmp(d->jump)) return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

bool guardedReadScanlines(JpegDecoder* d, JSAMPARRAY rows, JDIMENSION max, JDIMENSION* got) {
    if (setjmp(d->jump)) return false;
    *got = jpeg_read_scanlines(&d->cinfo, rows, max);
    return true;
}

bool guardedReadRaw(JpegDecoder* d, JSAMPIMAGE planes, JDIMENSION max, JDIMENSION* got) {
    if (setjmp(d->jump)) return false;
    *got = jpeg_read_raw_data(&d->cinfo, planes, max);
    return true;
}

bool guardedConsume(JpegDecoder* d, int* result) {
    if (setjmp(d->jump)) return false;
    *result = jpeg_consume_input(&d->cinfo);
    return true;
}

bool guardedStartOutput(JpegDecoder* d, int scan) {
    if (setjmp(d->jump)) return false;
    jpeg_start_output(&d->cinfo, scan);
    return true;
}

bool guardedFinishOutput(JpegDecoder* d) {
    if (setjmp(d->jump)) return false;
    jpeg_finish_output(&d->cinfo);
    return true;
}

[[noreturn]] void raiseFailure(JpegDecoder& d) {
    // The program's exit, reached in a callback, goes on from here: out of libjpeg's frames.
    if (d.exiting) pc::exitProgram(d.exitCode);
    DecodeSession& s = *d.session;
    for (int i = 0; i < 8; ++i) s.services->messageParams[i] = d.failParams[i];
    char text[sizeof d.failText];
    std::memcpy(text, d.failText, sizeof text);
    failWith(s, text);
}

void openDecoder(JpegDecoder& d, DecodeSession& s, size_t bufferBytes) {
    d.session = &s;
    d.modern = modernFiles();
    std::memset(&d.cinfo, 0, sizeof d.cinfo);
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.owner = &d;
    d.err.pub.error_exit = errorExit;
    d.err.pub.emit_message = emitMessage;
    d.err.pub.output_message = outputMessage;
    d.err.pub.trace_level = 3;  // every message reaches emitMessage; our levels decide
    if (!guardedCreate(&d)) raiseFailure(d);

    // libjpeg reads JPEGMEM itself too; without it the limit is ours.
    long limit = kJpegDefaultMemoryBytes;
    if (const char* env = std::getenv("JPEGMEM"))
        if (auto v = parseMemorySize(env)) limit = long(*v);
    d.cinfo.mem->max_memory_to_use = limit;

    d.bufferBytes = bufferBytes;
    d.buffer = static_cast<uint8_t*>(s.services->allocSmall(s, bufferBytes + 4));
    d.src.owner = &d;
    d.src.pub.init_source = initSource;
    d.src.pub.fill_input_buffer = fillInputBuffer;
    d.src.pub.skip_input_data = skipInputData;
    d.src.pub.resync_to_restart = jpeg_resync_to_restart;
    d.src.pub.term_source = termSource;
    d.src.pub.bytes_in_buffer = 0;
    d.src.pub.next_input_byte = nullptr;
    d.cinfo.src = &d.src.pub;

    d.progress.owner = &d;
    d.progress.pub.progress_monitor = progressMonitor;
    d.cinfo.progress = &d.progress.pub;
    if (d.modern) installExifReader(d.cinfo, &d.orientation);
}

// Today's files: a picture the camera took turned is shown turned back, so its size is the turned one.
bool turnedByExif(const JpegDecoder& d) { return d.modern && d.orientation >= 2 && d.orientation <= 8; }
void takeTurnedSize(const JpegDecoder& d, DecodeSession& s) {
    if (turnedByExif(d) && orientationTransposes(d.orientation)) std::swap(s.width, s.height);
}

// The header fields, our colour-space rule and samplingCode.
void takeHeader(JpegDecoder& d, DecodeSession& s) {
    jpeg_decompress_struct& c = d.cinfo;
    s.width = c.image_width;
    s.height = c.image_height;
    s.precision = int16_t(c.data_precision);
    s.componentCount = int16_t(c.num_components);
    s.densityUnit = c.density_unit;
    s.xDensity = c.X_density;
    s.yDensity = c.Y_density;

    switch (c.num_components) {
        case 1: s.sourceColorSpace = ColorSpace::grey; break;
        case 3: {
            int a = c.comp_info[0].component_id, b = c.comp_info[1].component_id, e = c.comp_info[2].component_id;
            if (c.saw_JFIF_marker || (a == 1 && b == 2 && e == 3)) {
                s.sourceColorSpace = ColorSpace::ycc;
            } else if (a == 1 && b == 4 && e == 5) {
                s.sourceColorSpace = ColorSpace::yiq;
            } else {
                traceMessage(s, 1, "Unrecognized component IDs %d %d %d, assuming YCbCr", {a, b, e});
                s.sourceColorSpace = ColorSpace::ycc;
            }
            break;
        }
        case 4: s.sourceColorSpace = ColorSpace::cmyk; break;
        default: s.sourceColorSpace = ColorSpace::unknown; break;
    }

    int maxH = 0, maxV = 0;
    for (int i = 0; i < c.num_components; ++i) {
        if (c.comp_info[i].h_samp_factor > maxH) maxH = c.comp_info[i].h_samp_factor;
        if (c.comp_info[i].v_samp_factor > maxV) maxV = c.comp_info[i].v_samp_factor;
    }
    unsigned half = 0, full = 0;
    for (int i = 0; i < c.num_components && i < 16; ++i) {
        int h = c.comp_info[i].h_samp_factor, v = c.comp_info[i].v_samp_factor;
        if (h * 2 == maxH && v * 2 == maxV) half |= 1u << i;
        if (h == maxH && v == maxV) full |= 1u << i;
    }
    if (half == 0b110 && c.num_components == 3)
        globals.samplingCode = 3;
    else if (full == 0b111)  // exactly components 0, 1 and 2 at full size, whatever the count
        globals.samplingCode = 0;
    else
        globals.samplingCode = 2;
}

void jpegOpenImage(DecodeSession& s) {
    JpegDecoder d;
    DecoderGuard guard{d};
    // A header read goes through the buffer size in force: 512 bytes during a directory scan.
    openDecoder(d, s, viewBufferBytes);
    if (!guardedReadHeader(&d)) raiseFailure(d);
    takeHeader(d, s);
    takeTurnedSize(d, s);
}

// How one component reaches full size.
enum class Upsample { none, triangle, replicate, keepHalf };

struct ComponentPlan {
    Upsample how = Upsample::none;
    int hRatio = 1, vRatio = 1;
    uint8_t* scratch = nullptr;  // full-width row for triangle and replication
};

// Our h2v1 filter: each output pair takes 3/4 of the nearer and 1/4 of the farther input sample
// (+2, then /4); the first and last outputs copy the edge samples.
void triangleRow(const uint8_t* in, uint32_t inWidth, uint8_t* out, uint32_t outWidth) {
    for (uint32_t i = 0; i < inWidth && 2 * i < outWidth; ++i) {
        int a = in[i];
        out[2 * i] = uint8_t(i == 0 ? a : (3 * a + in[i - 1] + 2) >> 2);
        if (2 * i + 1 < outWidth) out[2 * i + 1] = uint8_t(i + 1 >= inWidth ? a : (3 * a + in[i + 1] + 2) >> 2);
    }
}

void replicateRow(const uint8_t* in, int ratio, uint8_t* out, uint32_t outWidth) {
    for (uint32_t x = 0; x < outWidth; ++x) out[x] = in[x / uint32_t(ratio)];
}

struct Pipeline {
    JpegDecoder* d = nullptr;
    DecodeSession* s = nullptr;
    ConversionChoice choice;
    ColourTables tables;
    OnePassQuantizer quantizer;
    bool quantizing = false;
    bool oddRowChroma = false;  // medium-quality one-pass: odd rows take the chroma above
    uint32_t width = 0;
    uint32_t groupRows = 0;
    uint8_t* rgb[3] = {};  // one row each, for the palette conversion
    RowArray indexRows = nullptr;
    RowSet indexSet;

    // One converted row of the picture.
    void convertRow(const YccRow& in, uint32_t rowInGroup) {
        switch (choice.variant) {
            case ConversionVariant::direct15:
            case ConversionVariant::direct16:
            case ConversionVariant::direct24: {
                uint8_t* out = nextKeptRow(*s);
                packDirectRow(tables, choice.variant, display::screenWriter.redFirst, in, width, out,
                              display::screenWriter.adjustRows ? jpegOutput.adjustColour : nullptr);
                finishRow(out);
                break;
            }
            case ConversionVariant::palette:
                convertToRgbRows(tables, in, width, rgb[0], rgb[1], rgb[2]);
                quantizeRow(quantizer, rgb[0], rgb[1], rgb[2], indexRows[rowInGroup]);
                break;
            default: break;
        }
    }

    void handOverGroup(uint32_t count) {
        if (quantizing && count) s->ops->writeRows(*s, int(count), indexSet);
    }
};

void pollGroup(DecodeSession& s) { pollAbortKeys(s, "E"); }

// Reads up to `want` scanlines into rows; returns how many arrived.
uint32_t readScanlineGroup(JpegDecoder& d, RowArray rows, uint32_t want) {
    uint32_t got = 0;
    while (got < want && d.cinfo.output_scanline < d.cinfo.output_height) {
        JDIMENSION n = 0;
        if (!guardedReadScanlines(&d, rows + got, want - got, &n)) raiseFailure(d);
        if (n == 0) break;
        got += n;
    }
    return got;
}

void runGrey(JpegDecoder& d, DecodeSession& s, uint32_t groupRows) {
    RowArray rows = s.services->allocRows(s, d.cinfo.output_width ? d.cinfo.output_width : 1, groupRows);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        uint32_t n = readScanlineGroup(d, rows, groupRows);
        if (!n) break;
        pollGroup(s);
        for (uint32_t r = 0; r < n; ++r) emitGreyRow(s, rows[r], s.width);
    }
}

void runScanlines(JpegDecoder& d, Pipeline& p) {
    DecodeSession& s = *p.s;
    RowArray rows = s.services->allocRows(s, d.cinfo.output_width * 3 + 3, p.groupRows);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        uint32_t n = readScanlineGroup(d, rows, p.groupRows);
        if (!n) break;
        pollGroup(s);
        for (uint32_t r = 0; r < n; ++r) {
            const uint8_t* chroma = rows[p.oddRowChroma ? (r & ~1u) : r];
            YccRow in{rows[r], chroma + 1, chroma + 2, 3, false};
            p.convertRow(in, r);
        }
        p.handOverGroup(n);
    }
}

void runRaw(JpegDecoder& d, Pipeline& p, int maxH, int maxV) {
    DecodeSession& s = *p.s;
    jpeg_decompress_struct& c = d.cinfo;
    int comps = c.num_components;
    JSAMPARRAY planes[3] = {};
    ComponentPlan plan[3];
    for (int ci = 0; ci < comps && ci < 3; ++ci) {
        jpeg_component_info& comp = c.comp_info[ci];
        uint32_t rowWidth = comp.width_in_blocks * DCTSIZE + 1;
        planes[ci] = s.services->allocRows(s, rowWidth, uint32_t(comp.v_samp_factor * DCTSIZE));
        ComponentPlan& pl = plan[ci];
        pl.hRatio = maxH / comp.h_samp_factor;
        pl.vRatio = maxV / comp.v_samp_factor;
        if (ci > 0 && p.choice.halfChroma)
            pl.how = Upsample::keepHalf;
        else if (pl.hRatio == 1)
            pl.how = Upsample::none;
        else if (pl.hRatio == 2 && pl.vRatio == 1)
            pl.how = Upsample::triangle;
        else
            pl.how = Upsample::replicate;
        if (pl.how == Upsample::triangle || pl.how == Upsample::replicate)
            pl.scratch = static_cast<uint8_t*>(s.services->allocSmall(s, p.width + 2));
    }
    uint32_t groupRows = uint32_t(maxV * DCTSIZE);
    uint32_t done = 0;
    while (c.output_scanline < c.output_height) {
        JDIMENSION got = 0;
        if (!guardedReadRaw(&d, planes, groupRows, &got)) raiseFailure(d);
        if (got == 0) break;
        uint32_t n = groupRows;
        if (done + n > c.output_height) n = c.output_height - done;
        pollGroup(s);
        for (uint32_t r = 0; r < n; ++r) {
            const uint8_t* row[3];
            for (int ci = 0; ci < 3; ++ci) {
                ComponentPlan& pl = plan[ci];
                uint32_t pictureRow = (ci > 0 && p.oddRowChroma) ? (r & ~1u) : r;
                const uint8_t* in = planes[ci][pictureRow / uint32_t(pl.vRatio)];
                switch (pl.how) {
                    case Upsample::none:
                    case Upsample::keepHalf: row[ci] = in; break;
                    case Upsample::triangle:
                        triangleRow(in, c.comp_info[ci].downsampled_width, pl.scratch, p.width);
                        row[ci] = pl.scratch;
                        break;
                    case Upsample::replicate:
                        replicateRow(in, pl.hRatio, pl.scratch, p.width);
                        row[ci] = pl.scratch;
                        break;
                }
            }
            YccRow in{row[0], row[1], row[2], 1, p.choice.halfChroma};
            p.convertRow(in, r);
        }
        p.handOverGroup(n);
        done += n;
    }
}

void runTwoPass(JpegDecoder& d, DecodeSession& s, const ColourTables& tables, uint32_t groupRows) {
    jpeg_decompress_struct& c = d.cinfo;
    // The quantizer chose its colours in YCbCr: convert them as one row of entries.
    int count = c.actual_number_of_colors;
    Colormap map = s.services->allocRows(s, 256, 3);
    YccRow entries{c.colormap[0], c.colormap[1], c.colormap[2], 1, false};
    convertToRgbRows(tables, entries, uint32_t(count), map[0], map[1], map[2]);
    s.colormap = map;
    s.colormapSize = int16_t(count);
    s.hasColormap = 1;
    s.ops->setColormap(s, count, map);

    RowArray rows = s.services->allocRows(s, c.output_width ? c.output_width : 1, groupRows);
    RowSet set;
    set.component[0] = set.component[1] = set.component[2] = rows;
    while (c.output_scanline < c.output_height) {
        uint32_t n = readScanlineGroup(d, rows, groupRows);
        if (!n) break;
        pollGroup(s);
        s.ops->writeRows(s, int(n), set);
    }
}

// ---- Today's progressive files: the first scan on the screen at once --------------------------
// A large progressive picture shown in a full-colour mode is read in libjpeg's buffered-image
// mode: as soon as the first scan is in, the picture it gives is drawn; then the rest of the file
// is read and the final picture drawn over it. Smaller pictures are read whole first, as always.
constexpr uint64_t kEarlyPassPixels = uint64_t(1) << 20;

// Reads scans: up to the end of the current one, or to the end of the file. Every scan counts
// against the scan limit, and the abort keys are polled between scans.
void absorbInput(JpegDecoder& d, bool wholeFile) {
    jpeg_decompress_struct& c = d.cinfo;
    DecodeSession& s = *d.session;
    for (;;) {
        int r = 0;
        if (!guardedConsume(&d, &r)) raiseFailure(d);
        if (c.input_scan_number > kJpegMaxScans)
            failWith(s, "Too many scans in JPEG file: more than %d", {kJpegMaxScans});
        if (r == JPEG_REACHED_EOI || r == JPEG_SUSPENDED) return;
        if (r == JPEG_SCAN_COMPLETED && !wholeFile) return;
        if (r == JPEG_REACHED_SOS) pollAbortKeys(s, "");
    }
}

// One output pass of what has been read so far, drawn from the picture's first row.
void outputPass(JpegDecoder& d, Pipeline& p, bool scanlines, int maxH, int maxV) {
    if (!guardedStartOutput(&d, d.cinfo.input_scan_number)) raiseFailure(d);
    globals.outputRow = 0;
    startOutputPass();
    if (scanlines)
        runScanlines(d, p);
    else
        runRaw(d, p, maxH, maxV);
    if (!guardedFinishOutput(&d)) raiseFailure(d);
}

void runEarlyAndFinal(JpegDecoder& d, Pipeline& p, bool scanlines, int maxH, int maxV) {
    absorbInput(d, false);
    // The first scan's picture is drawn over at once: the fast inverse DCT and no smoothing keep
    // its cost small; the final picture is made with the settings the request chose.
    jpeg_decompress_struct& c = d.cinfo;
    const boolean smoothing = c.do_block_smoothing;
    const J_DCT_METHOD dct = c.dct_method;
    c.do_block_smoothing = FALSE;
    c.dct_method = JDCT_IFAST;
    outputPass(d, p, scanlines, maxH, maxV);
    c.do_block_smoothing = smoothing;
    c.dct_method = dct;
    if (jpeg_input_complete(&c)) return;
    absorbInput(d, true);
    outputPass(d, p, scanlines, maxH, maxV);
}

}  // namespace

void setJpegInputBufferSize(size_t bytes) { viewBufferBytes = bytes ? bytes : kJpegViewBufferBytes; }

void installJpegSource(DecodeSession& s) { s.ops->openImage = jpegOpenImage; }

void decodeJpeg(DecodeSession& s) {
    JpegDecoder d;
    DecoderGuard guard{d};
    jpeg_decompress_struct& c = d.cinfo;
    // A picture that failed while turned leaves its stored array behind, freed with the pool.
    jpegOutput.storedRows = nullptr;

    // Header: markers up to the first scan header.
    openDecoder(d, s, viewBufferBytes);
    if (!guardedReadHeader(&d)) raiseFailure(d);
    takeHeader(d, s);
    takeTurnedSize(d, s);
    checkPictureSize(s, s.width, s.height);
    if (c.progressive_mode && !d.modern)
        failWith(s, "Unsupported SOF marker type 0x%02x", {c.arith_code ? 0xCA : 0xC2});

    s.ops->selectOutput(s);

    // Sampling: whole-number ratios only.
    int maxH = 1, maxV = 1;
    for (int i = 0; i < c.num_components; ++i) {
        jpeg_component_info& comp = c.comp_info[i];
        if (comp.h_samp_factor < 1 || comp.h_samp_factor > 4 || comp.v_samp_factor < 1 || comp.v_samp_factor > 4)
            failWith(s, "Bogus sampling factors");
        if (comp.h_samp_factor > maxH) maxH = comp.h_samp_factor;
        if (comp.v_samp_factor > maxV) maxV = comp.v_samp_factor;
    }

    // Adjust the request.
    bool grey = s.outColorSpace == ColorSpace::grey;
    if (grey || !(s.componentCount == 3 && s.sourceColorSpace == ColorSpace::ycc)) s.twoPass = 0;
    ConversionChoice choice = chooseConversion(s, globals.samplingCode);
    s.blockSmoothing = 0;
    if (c.arith_code && !d.modern) failWith(s, "Arithmetic coding not supported");
    bool quantizing = s.quantize && !grey && choice.variant == ConversionVariant::palette;
    bool twoPass = quantizing && s.twoPass;
    if (choice.variant == ConversionVariant::palette && !quantizing)
        failWith(s, "Unsupported color conversion request");  // nothing would take the rows
    // Upsampling is chosen as the pipeline starts, after the checks above, and only for the
    // components that are decoded: the grey path decodes component 0 alone.
    for (int i = 0; i < (grey ? 1 : c.num_components); ++i)
        if (maxH % c.comp_info[i].h_samp_factor || maxV % c.comp_info[i].v_samp_factor)
            failWith(s, "Fractional upsampling not implemented yet");

    // Which road the rows take.
    bool allFull = true, fancyWanted = true;
    for (int i = 0; i < c.num_components; ++i) {
        int h = c.comp_info[i].h_samp_factor, v = c.comp_info[i].v_samp_factor;
        if (h != maxH || v != maxV) allFull = false;
        if (!((h == maxH && v == maxV) || (h * 2 == maxH && v * 2 == maxV))) fancyWanted = false;
    }
    bool useScanlines = grey || twoPass || allFull || (fancyWanted && jpegOutput.highQuality);
    // A progressive file cut short after some scans looks far better with libjpeg's smoothing of
    // the missing coefficients; a complete file is not changed by it.
    c.do_block_smoothing = d.modern && c.progressive_mode ? TRUE : FALSE;
    c.dct_method = JDCT_ISLOW;
    if (grey) {
        c.jpeg_color_space = s.sourceColorSpace == ColorSpace::grey ? JCS_GRAYSCALE : JCS_YCbCr;
        c.out_color_space = JCS_GRAYSCALE;
    } else if (twoPass) {
        // Told the file is RGB, libjpeg converts nothing: its quantizer sees the YCbCr samples.
        c.jpeg_color_space = JCS_RGB;
        c.out_color_space = JCS_RGB;
        c.quantize_colors = TRUE;
        c.two_pass_quantize = TRUE;
        c.desired_number_of_colors = s.colorCount;
        c.dither_mode = s.dither ? JDITHER_FS : JDITHER_NONE;
        // The quantizer reads libjpeg's own upsampling, switched for the whole picture: its
        // triangle filter for h2v1 chroma (either quality) and for h2v2 chroma in high quality,
        // replication for every other ratio. The quality setting changes only h2v2 pictures.
        bool fancy = false;
        for (int i = 0; i < c.num_components; ++i) {
            int h = c.comp_info[i].h_samp_factor, v = c.comp_info[i].v_samp_factor;
            if (h * 2 == maxH && v == maxV) fancy = true;
            if (h * 2 == maxH && v * 2 == maxV && jpegOutput.highQuality) fancy = true;
        }
        c.do_fancy_upsampling = fancy ? TRUE : FALSE;
        d.twoPass = true;
    } else {
        c.jpeg_color_space = JCS_YCbCr;
        c.out_color_space = JCS_YCbCr;
        c.do_fancy_upsampling = TRUE;
        c.raw_data_out = useScanlines ? FALSE : TRUE;
    }

    const bool direct = choice.variant == ConversionVariant::direct15 ||
                        choice.variant == ConversionVariant::direct16 || choice.variant == ConversionVariant::direct24;
    // A direct variant's packed pixel; grey and index rows take one byte.
    const uint32_t bytesPerPixel = choice.variant == ConversionVariant::direct24 ? 3 : 2;
    const bool turned = turnedByExif(d);
    const bool earlyPass = d.modern && c.progressive_mode && direct && !grey && !turned &&
                           uint64_t(s.width) * s.height >= kEarlyPassPixels;
    if (earlyPass) c.buffered_image = TRUE;

    s.ops->startPicture(s);
    // The kept rows selectOutput may have announced become usable now.
    s.services->realizeArrays(s, 0, 0, 0);
    TurnedOutput turning;
    if (turned) startTurning(s, turning, d.orientation, direct ? bytesPerPixel : 1, quantizing, grey);

    // Start the conversion and the quantizer.
    Pipeline p;
    p.d = &d;
    p.s = &s;
    p.choice = choice;
    p.width = s.width;
    p.quantizing = quantizing && !twoPass;
    if (!grey) p.tables = buildColourTables(s);
    if (direct) startRowOutput(s, s.width * bytesPerPixel);
    uint32_t groupRows = uint32_t(maxV * DCTSIZE);
    p.groupRows = groupRows;
    if (p.quantizing) {
        startOnePassQuantizer(s, p.quantizer, s.colorCount, s.dither != 0, s.width);
        s.colormap = p.quantizer.colormap;
        s.colormapSize = int16_t(p.quantizer.split.total);
        s.hasColormap = 1;
        s.ops->setColormap(s, p.quantizer.split.total, p.quantizer.colormap);
        for (int i = 0; i < 3; ++i) p.rgb[i] = static_cast<uint8_t*>(s.services->allocSmall(s, s.width + 1));
        p.indexRows = s.services->allocRows(s, s.width + 1, groupRows);
        p.indexSet.component[0] = p.indexSet.component[1] = p.indexSet.component[2] = p.indexRows;
        p.oddRowChroma = !jpegOutput.highQuality && !choice.halfChroma;
    }

    // libjpeg's first pass (all scans of a multi-scan file, the two-pass histogram) runs inside
    // its start; Esc there ends the picture with an empty message.
    d.pollInHook = true;
    if (!guardedStart(&d)) raiseFailure(d);
    d.pollInHook = false;

    if (choice.variant == ConversionVariant::refuse) failWith(s, "Unsupported viewer colorspace");

    if (grey)
        runGrey(d, s, groupRows);
    else if (twoPass)
        runTwoPass(d, s, p.tables, groupRows);
    else if (earlyPass)
        runEarlyAndFinal(d, p, useScanlines, maxH, maxV);
    else if (useScanlines)
        runScanlines(d, p);
    else
        runRaw(d, p, maxH, maxV);
    if (turned) finishTurning(s, turning);

    s.ops->endPicture(s);
    // The trailer is not read: nothing after the last row matters to the picture.
    s.services->releaseAll(s);
}

}  // namespace sources
