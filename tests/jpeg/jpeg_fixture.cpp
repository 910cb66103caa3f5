/*
 * Builds JPEG test files with libjpeg's compressor, decodes them with libjpeg for reference, and
 * runs the project's own decoder under a recording sink. Harness::run wires a fresh pool, services
 * and session to the file-local callbacks. Those callbacks reach the running harness and its
 * Result through file-scope pointers that are set only while the run lasts. The decoder calls
 * selectOutput first, which sizes the Result and points the screen writer's row hook at
 * captureRow. Rows then land in Result::pixels either through that hook or, for colour-index
 * output, through writeRows, and endPicture checks the kept rows against them.
 */
#include "tests/jpeg/jpeg_fixture.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "display/card_driver.h"
#include "display/display_state.h"
#include "display/screen_writer.h"
#include "sources/jpeg_decoder.h"
#include "sources/pool_row_store.h"

namespace jpegtest {

// Each channel is its own ramp, so a mixup between channels shows. For c 0 at width 45, x runs
// 0..44 over w 44, giving 40 at the left edge and 210 at the right. A width or height of 1 divides
// by 1 instead of 0. Any c above 2 gets a repeating pattern from 30 to 93.
uint8_t sampleAt(int c, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    uint32_t w = width > 1 ? width - 1 : 1, h = height > 1 ? height - 1 : 1;
    switch (c) {
        case 0: return uint8_t(40 + 170 * x / w);
        case 1: return uint8_t(60 + 120 * y / h);
        case 2: return uint8_t(200 - 130 * (x + y) / (w + h));
        default: return uint8_t(30 + (x * 7 + y * 3) % 64);
    }
}

std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, const EncodeOptions& o) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = width;
    c.image_height = height;
    c.input_components = o.components;
    // Three components are handed over already as YCbCr, so the ramps are stored without an RGB
    // conversion.
    c.in_color_space = o.components == 1 ? JCS_GRAYSCALE : (o.components == 4 ? JCS_CMYK : JCS_YCbCr);
    // jpeg_set_defaults reads the colour space and component count, so both must come before it;
    // it also resets comp_info, which is why sampling and ids follow it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, o.quality, TRUE);
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    if (o.components == 3)
        for (int i = 0; i < 3; ++i) {
            c.comp_info[i].h_samp_factor = o.sampling.h[i];
            c.comp_info[i].v_samp_factor = o.sampling.v[i];
            c.comp_info[i].component_id = o.ids[i];
        }
    c.arith_code = o.arithmetic ? TRUE : FALSE;
    if (o.progressive) jpeg_simple_progression(&c);
    // Static so the table scan_info points at still exists while compression reads it. Each entry
    // covers one component over the whole spectrum 0..63 with no successive approximation, and it
    // replaces any progression set just above.
    static jpeg_scan_info scans[4];
    if (o.separateScans) {
        for (int i = 0; i < o.components; ++i) scans[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
        c.scan_info = scans;
        c.num_scans = o.components;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * o.components);
    while (c.next_scanline < height) {
        uint32_t y = c.next_scanline;
        for (uint32_t x = 0; x < width; ++x)
            for (int k = 0; k < o.components; ++k) row[x * o.components + k] = sampleAt(k, x, y, width, height);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated the buffer with malloc, so it is copied out and released with free.
    std::vector<uint8_t> file(out, out + outSize);
    free(out);
    return file;
}

// Decodes the whole picture as interleaved RGB, reading each row straight into its place; width
// and height are reported only through pointers that are given.
std::vector<uint8_t> libjpegRgb(const std::vector<uint8_t>& file, uint32_t* width, uint32_t* height) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, file.data(), file.size());
    jpeg_read_header(&c, TRUE);
    // Set after jpeg_read_header, which fills in the defaults, and before jpeg_start_decompress,
    // which fixes the output format.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    std::vector<uint8_t> rgb(size_t(c.output_width) * c.output_height * 3);
    while (c.output_scanline < c.output_height) {
        JSAMPROW p = rgb.data() + size_t(c.output_scanline) * c.output_width * 3;
        jpeg_read_scanlines(&c, &p, 1);
    }
    if (width) *width = c.output_width;
    if (height) *height = c.output_height;
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return rgb;
}

// Three-byte pixels are stored B, G, R, so c 0 (red) reads byte 2. Any other size is read as a
// one-byte index into the most recent colormap.
int Result::channel(uint32_t x, uint32_t y, int c) const {
    const uint8_t* p = pixels.data() + (size_t(y) * width + x) * bytesPerPixel;
    if (bytesPerPixel == 3) return p[2 - c];  // B, G, R in memory
    const std::vector<uint8_t>& map = colormaps.back();
    return map[size_t(p[0]) * 3 + c];
}

namespace {

// The callbacks are plain function pointers with no context argument, so run sets these for its
// duration; only one run can be active at a time.
Harness* current = nullptr;
Result* result = nullptr;
sources::DecodeSession* session = nullptr;
sources::PoolRowStore keptRows;

// Grey is one byte at any depth; 15- and 16-bit take two, 24-bit three, palette depths one index.
int bppFor(const sources::DecodeSession& s, const Request& r) {
    if (s.outColorSpace == sources::ColorSpace::grey) return 1;
    switch (r.depth) {
        case sources::DisplayDepth::depth15:
        case sources::DisplayDepth::depth16: return 2;
        case sources::DisplayDepth::depth24: return 3;
        default: return 1;
    }
}

// Rejects any row outside 0..height-1, copies one full row into place and counts writes per row,
// so a test can see a row that was missed or drawn twice.
void captureRow(int32_t row, const uint8_t* pixels) {
    if (row < 0 || uint32_t(row) >= result->height) throw std::runtime_error("row outside the picture");
    std::memcpy(result->pixels.data() + size_t(row) * result->width * result->bytesPerPixel, pixels,
                size_t(result->width) * result->bytesPerPixel);
    ++result->rowWrites[size_t(row)];
    int32_t counter = display::screenWriter.keptRowCounter;
    if (counter > result->keptRowCounterMax) result->keptRowCounterMax = counter;
}

// Grey is chosen when the file or the request is grey, and only colour output at 4 or 8 bits is
// quantized, to 16 or 256 colours. The Result is sized from the session, which already holds the
// turned size for Exif-rotated files.
void selectOutput(sources::DecodeSession& s) {
    const Request& r = current->request;
    result->events.push_back("select");
    result->samplingCode = sources::globals.samplingCode;
    result->sourceColorSpace = s.sourceColorSpace;
    if (s.sourceColorSpace == sources::ColorSpace::grey || r.grayscale) s.outColorSpace = sources::ColorSpace::grey;
    s.quantize = 0;
    s.twoPass = 0;
    s.dither = r.dither;
    bool grey = s.outColorSpace == sources::ColorSpace::grey;
    if (!grey && (r.depth == sources::DisplayDepth::depth4 || r.depth == sources::DisplayDepth::depth8)) {
        s.quantize = 1;
        s.twoPass = r.twoPass;
        s.colorCount = r.depth == sources::DisplayDepth::depth4 ? 16 : 256;
    }
    result->width = s.width;
    result->height = s.height;
    result->bytesPerPixel = bppFor(s, r);
    result->pixels.assign(size_t(s.width) * s.height * result->bytesPerPixel, 0);
    result->rowWrites.assign(s.height, 0);

    // The screen writer's record as picture viewing leaves it; the rows are caught on their way
    // to the screen.
    display::screenState.currentDepth = int16_t(r.depth);
    display::ScreenWriter& w = display::screenWriter;
    w.redFirst = r.redFirst;
    w.adjustRows = r.recordFound;
    w.keepRows = r.keepRows;
    // The array holds every row when keepRows is set and a single row otherwise, taken from this
    // run's pool.
    keptRows.attach(
        &s, s.services->requestImageArray(s, s.width * uint32_t(result->bytesPerPixel), r.keepRows ? s.height : 1, 1));
    w.keptRows = &keptRows;
    w.keptRowCounter = 0;
    sources::JpegOutput& j = sources::jpegOutput;
    j.highQuality = r.highQuality;
    j.adjustColour = r.adjust;
    j.writeRow = captureRow;
}

void startPicture(sources::DecodeSession&) { result->events.push_back("start"); }

// The map arrives as three channel arrays and is stored as r, g, b triples; each call appends, so
// Result::channel uses the last.
void setColormap(sources::DecodeSession&, int count, sources::Colormap map) {
    result->events.push_back("colormap " + std::to_string(count));
    std::vector<uint8_t> m;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) m.push_back(map[c][i]);
    result->colormaps.push_back(m);
}

void writeRows(sources::DecodeSession& s, int count, sources::RowSet& rows) {
    result->events.push_back("rows " + std::to_string(count));
    // Index rows: the sink places them itself; grey and direct rows arrive through writeRow.
    if (!s.quantize || s.outColorSpace == sources::ColorSpace::grey) return;
    // Each index row is placed at the decoder's current output row, which is then advanced to the
    // next.
    for (int i = 0; i < count; ++i) captureRow(sources::globals.outputRow++, rows.component[0][i]);
}

// Only direct or grey output with keepRows is checked: any kept row that differs from the captured
// row clears keptMatchesWritten.
void endPicture(sources::DecodeSession& s) {
    result->events.push_back("end");
    bool direct = !s.quantize || s.outColorSpace == sources::ColorSpace::grey;
    if (display::screenWriter.keepRows && direct) {
        size_t rowBytes = size_t(s.width) * result->bytesPerPixel;
        for (uint32_t y = 0; y < s.height; ++y) {
            uint8_t* kept = keptRows.accessRow(y, false);
            if (std::memcmp(kept, result->pixels.data() + y * rowBytes, rowBytes) != 0)
                result->keptMatchesWritten = false;
        }
    }
}

void traceToResult(sources::DecodeSession& s, const char* message) {
    result->messages.push_back(sources::formatMessage(message, s.services->messageParams));
}

}  // namespace

// Resets the decoder's and the display's global state, then decodes inside a recovery point, so a
// decoder error comes back here as ok false with its message in failure.
Result Harness::run(const std::vector<uint8_t>& file) {
    Result r;
    current = this;
    result = &r;
    sources::PicturePool pool(limits);
    sources::DecodeServices services;
    sources::initDecodeServices(services, pool);
    services.trace = traceToResult;
    services.traceLevel = traceLevel;
    sources::DecodeOps ops;
    ops.selectOutput = selectOutput;
    ops.startPicture = startPicture;
    ops.setColormap = setColormap;
    ops.writeRows = writeRows;
    ops.endPicture = endPicture;
    sources::MemoryInput memory(file.data(), file.size());
    sources::DecodeSession s;
    s.ops = &ops;
    s.services = &services;
    s.input = input ? input : &memory;
    s.keyboard = &keys;
    session = &s;
    sources::setDecodingDefaults(s);
    sources::resetState();
    display::resetState();
    r.ok = sources::runAtRecoveryPoint(
        s,
        [&] {
            sources::sourceKindOf(s);
            sources::decodeJpeg(s);
        },
        &r.failure);
    r.warningCount = services.warningCount;
    // The pool goes with this run.
    keptRows.attach(nullptr, nullptr);
    // screenWriter is global and outlives the run, so it must stop pointing at the row store.
    display::screenWriter.keptRows = nullptr;
    current = nullptr;
    result = nullptr;
    return r;
}

}  // namespace jpegtest
