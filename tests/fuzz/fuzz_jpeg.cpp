// The JPEG decoder under libFuzzer: every input is dispatched and decoded through each output
// road (direct 24-bit, medium-quality half chroma, one-pass and two-pass 256 colours, grey),
// chosen by the input's length, under lowered limits.
#include <cstring>

#include "display/card_driver.h"
#include "display/screen_writer.h"
#include "sources/colour_convert.h"
#include "sources/jpeg_decoder.h"
#include "sources/pool_row_store.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

int road = 0;
uint8_t* rowSink = nullptr;

sources::PoolRowStore keptRows;

void writeRowSink(int32_t row, const uint8_t* pixels) {
    // Touch the row so a stale pointer shows under the sanitizers.
    if (row < 0) __builtin_trap();
    rowSink[0] = pixels[0];
}

void select(sources::DecodeSession& s) {
    sources::jpegOutput = {};
    sources::jpegOutput.writeRow = writeRowSink;
    sources::jpegOutput.highQuality = road != 1;
    display::screenState.currentDepth = display::depth24;
    s.quantize = 0;
    s.twoPass = 0;
    if (s.sourceColorSpace == sources::ColorSpace::grey || road == 4) s.outColorSpace = sources::ColorSpace::grey;
    if ((road == 2 || road == 3) && s.outColorSpace != sources::ColorSpace::grey) {
        display::screenState.currentDepth = display::depth8;
        s.quantize = 1;
        s.colorCount = 256;
        s.twoPass = road == 3;
    }
    display::ScreenWriter& w = display::screenWriter;
    w.keepRows = false;
    keptRows.attach(&s, s.services->requestImageArray(s, s.width * 3 + 1, 1, 1));
    w.keptRows = &keptRows;
    w.keptRowCounter = 0;
}

void rows(sources::DecodeSession& s, int count, sources::RowSet& set) {
    for (int i = 0; i < count; ++i)
        if (s.width) rowSink[0] = set.component[0][i][s.width - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sources::DecodeLimits limits = [] {
        sources::DecodeLimits l;
        l.maxPixels = 1 << 20;
        l.maxSide = 4096;
        l.maxWarnings = 100;
        return l;
    }();
    static uint8_t sink[4];
    rowSink = sink;
    road = int(size % 5);
    return fuzz::runDecode(data, size, limits, select, rows, [](sources::DecodeSession& s) {
        if (sources::globals.sourceKind == sources::SourceKind::jpeg) sources::decodeJpeg(s);
    });
}
