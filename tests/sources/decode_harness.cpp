/*
 * Runs one picture through dispatch and the row driver against recording callbacks, and returns
 * what they saw as a DecodeResult. decodeInput points the file-scope current at its result and
 * wires the five callbacks into the operation table. It readies the session and the source state,
 * then runs dispatch and decode inside a recovery point that turns a failure into ok false plus
 * its message. The callbacks write only through current, so only one decode can run at a time.
 * TempDir gives the DOS tests a scratch directory that mkdtemp creates and the destructor removes
 * with its contents.
 */
#include "tests/sources/decode_harness.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace sources_test {

using namespace sources;

namespace {

DecodeResult* current = nullptr;

void onSelectOutput(DecodeSession& s) {
    current->calls.push_back("selectOutput");
    // The buffer is zero-filled here, so rows the reader never delivers read back as 0, which the
    // early-end GIF tests rely on.
    current->samples.assign(size_t(s.width) * s.height * 3, 0);
    current->width = s.width;
    current->height = s.height;
    current->components = s.componentCount;
    current->hasColormap = s.hasColormap != 0;
    current->colormapSize = s.colormapSize;
    current->rowOrder = globals.rowOrder;
}
void onStartPicture(DecodeSession&) { current->calls.push_back("startPicture"); }
// The map is component-major (map[c][i]). All 256 entries are copied into interleaved RGB whatever
// count says, and count is recorded separately.
void onSetColormap(DecodeSession&, int count, Colormap map) {
    current->calls.push_back("setColormap");
    current->setColormapCount = count;
    current->colormap.assign(256 * 3, 0);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) current->colormap[size_t(i) * 3 + c] = map[c][i];
}
void onWriteRows(DecodeSession& s, int count, RowSet& rows) {
    current->calls.push_back("writeRows");
    // True when the three component pointers are one buffer, as for one-component pictures.
    current->sharedComponentRows = rows.component[0] == rows.component[1] && rows.component[1] == rows.component[2];
    for (int k = 0; k < count; ++k) {
        // Each row lands at globals.outputRow, and the harness advances it by one per row, so a
        // batch of count rows fills consecutive picture rows from where it starts. Rows outside
        // 0..height-1 are logged in placedRows but not written.
        int32_t row = globals.outputRow;
        current->placedRows.push_back(row);
        if (row >= 0 && uint32_t(row) < s.height) {
            uint8_t* dst = current->samples.data() + size_t(row) * s.width * 3;
            for (uint32_t x = 0; x < s.width; ++x)
                for (int c = 0; c < 3; ++c) dst[size_t(x) * 3 + c] = rows.component[c][k][x];
        }
        ++globals.outputRow;
    }
}
void onEndPicture(DecodeSession& s) {
    current->calls.push_back("endPicture");
    // Only mapped pictures are copied here, taking height entries.
    if (globals.rowOrder == RowOrder::mapped && globals.rowMap)
        current->rowMap.assign(globals.rowMap, globals.rowMap + s.height);
}

}  // namespace

std::vector<uint8_t> DecodeResult::rgb() const {
    std::vector<uint8_t> out(samples.size());
    // The loop steps by three. A colormapped sample is an index in component 0, so index 1 gives
    // colormap bytes 3..5. A one-component grey value of 5 becomes 5,5,5, and anything else is
    // copied as is.
    for (size_t p = 0; p + 2 < samples.size(); p += 3) {
        if (hasColormap) {
            uint8_t i = samples[p];
            for (int c = 0; c < 3; ++c) out[p + c] = colormap[size_t(i) * 3 + c];
        } else if (components == 1) {
            out[p] = out[p + 1] = out[p + 2] = samples[p];
        } else {
            for (int c = 0; c < 3; ++c) out[p + c] = samples[p + c];
        }
    }
    return out;
}

DecodeResult decodeInput(ByteInput& input, const DecodeOptions& options) {
    DecodeResult result;
    current = &result;
    // The pool lives only for this call, so the temp-file check at the end sees only this
    // picture's files.
    PicturePool pool(options.limits);
    DecodeServices services;
    initDecodeServices(services, pool);
    services.traceLevel = int16_t(options.traceLevel);
    services.traceLog = &result.trace;
    DecodeOps ops;
    ops.selectOutput = onSelectOutput;
    ops.startPicture = onStartPicture;
    ops.setColormap = onSetColormap;
    ops.writeRows = onWriteRows;
    ops.endPicture = onEndPicture;

    DecodeSession session;
    session.ops = &ops;
    session.services = &services;
    session.input = &input;
    session.keyboard = options.keyboard;
    setDecodingDefaults(session);
    sources::resetState();

    std::string message;
    // Returns false and fills message when the lambda ends by failWith.
    result.ok = runAtRecoveryPoint(
        session,
        [&] {
            sourceKindOf(session);
            result.kind = globals.sourceKind;
            // A JPEG source is ended with a failure because this harness has no JPEG decoder; kind
            // stays jpeg so callers can tell this case apart.
            if (globals.sourceKind == SourceKind::jpeg) failWith(session, "JPEG decoder not linked");
            // A header-only run stops after openImage with the size, releases what was allocated
            // and delivers no rows.
            if (options.headerOnly) {
                ops.openImage(session);
                result.width = session.width;
                result.height = session.height;
                services.releaseAll(session);
                return;
            }
            decodeOtherSource(session);
        },
        &message);
    // Read again after the run, so kind holds what globals hold even when sourceKindOf itself
    // failed.
    result.kind = globals.sourceKind;
    result.message = message;
    result.warnings = services.warningCount;
    // Every run, whether it ended normally or by failure, must leave the pool with no open
    // temporary file.
    EXPECT_EQ(pool.openTempFiles(), 0) << "the pool kept a temporary file after the picture";
    current = nullptr;
    return result;
}

DecodeResult decodeBytes(const std::vector<uint8_t>& bytes, const DecodeOptions& options) {
    MemoryInput input(bytes.data(), bytes.size());
    return decodeInput(input, options);
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/glimt-test-XXXXXX";
    char* p = mkdtemp(tmpl);
    // If mkdtemp fails, path stays empty: the destructor removes nothing and fileCount finds no
    // directory and returns 0.
    if (p) path = p;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

int TempDir::fileCount() const {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(path, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace sources_test
