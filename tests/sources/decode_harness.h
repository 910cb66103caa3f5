// A test recovery point and a sink that places every delivered row where rowOrder, outputRow and
// rowMap say, as the screen writer does, and records the order of the operations it sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"

namespace sources_test {

struct DecodeResult {
    bool ok = false;
    std::string message;  // the failure message when !ok
    sources::SourceKind kind = sources::SourceKind::jpeg;
    uint32_t width = 0, height = 0;
    int components = 0;
    bool hasColormap = false;
    int colormapSize = 0;
    std::vector<uint8_t> colormap;    // 256 x RGB as handed to setColormap
    int setColormapCount = -1;        // the entry count setColormap was given
    std::vector<uint8_t> samples;     // width x height x 3 as delivered (component 0..2)
    std::vector<int32_t> placedRows;  // picture row of each delivered row, in delivery order
    std::vector<std::string> calls;   // operation names in order
    std::vector<std::string> trace;   // messages the trace operation showed
    int32_t warnings = 0;
    sources::RowOrder rowOrder = sources::RowOrder::topDown;
    std::vector<uint16_t> rowMap;      // copy of rowMap for mapped pictures, taken at endPicture
    bool sharedComponentRows = false;  // the three RowSet entries were one buffer

    // The picture as RGB: colormapped pictures through their map, grey replicated.
    std::vector<uint8_t> rgb() const;
};

struct DecodeOptions {
    sources::DecodeLimits limits = [] {
        sources::DecodeLimits l;
        l.tempDirectory = "/nonexistent-unless-set";
        return l;
    }();
    int traceLevel = 0;
    bool headerOnly = false;  // openImage alone, as a size query does
    sources::KeyboardSource* keyboard = nullptr;
};

DecodeResult decodeBytes(const std::vector<uint8_t>& bytes, const DecodeOptions& options = {});
DecodeResult decodeInput(sources::ByteInput& input, const DecodeOptions& options = {});

// A temporary directory removed with its contents when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    int fileCount() const;
};

}  // namespace sources_test

namespace sources_test {

// Little-endian byte building for inline test files.
struct Bytes : std::vector<uint8_t> {
    Bytes& u8(int v) {
        push_back(uint8_t(v));
        return *this;
    }
    Bytes& le16(int v) {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    Bytes& le32(uint32_t v) {
        le16(int(v & 0xFFFF));
        return le16(int(v >> 16));
    }
    Bytes& str(const std::string& s) {
        insert(end(), s.begin(), s.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v) {
        insert(end(), n, v);
        return *this;
    }
    Bytes& add(const std::vector<uint8_t>& b) {
        insert(end(), b.begin(), b.end());
        return *this;
    }
};

}  // namespace sources_test
