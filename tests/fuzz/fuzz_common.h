// Shared body of the reader harnesses: dispatch, header and every row through a sink that
// discards them, under lowered limits so a hostile header cannot make a run slow or large.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"

namespace fuzz {

inline void ignore(sources::DecodeSession&) {}
inline void ignoreMap(sources::DecodeSession&, int, sources::Colormap) {}
inline void discardRows(sources::DecodeSession& s, int count, sources::RowSet& rows) {
    // Read every sample a sink would read, so a short row or a stale pointer shows under the
    // sanitizers, and trap on a row placed outside the picture.
    unsigned sum = 0;
    for (int c = 0; c < 3; ++c)
        for (uint32_t x = 0; x < s.width; ++x) sum += rows.component[c][0][x];
    // Using the sum keeps the reads from being optimised away.
    if (sum == 0xFFFFFFFFu) __builtin_trap();
    if (sources::globals.outputRow < 0 || uint32_t(sources::globals.outputRow) >= s.height) __builtin_trap();
    sources::globals.outputRow += count;
}

// One input through dispatch and `decode`, with the given output choice and row sink; the pool
// keeps `limits` and is released after every run.
template <typename Decode>
int runDecode(sources::ByteInput& input, const sources::DecodeLimits& limits,
              void (*selectOutput)(sources::DecodeSession&),
              void (*writeRows)(sources::DecodeSession&, int, sources::RowSet&), Decode decode) {
    static sources::PicturePool pool(limits);
    static sources::DecodeServices services;
    static sources::DecodeOps ops;
    sources::initDecodeServices(services, pool);
    ops = {};
    ops.selectOutput = selectOutput;
    ops.startPicture = ignore;
    ops.endPicture = ignore;
    ops.setColormap = ignoreMap;
    ops.writeRows = writeRows;

    sources::DecodeSession session;
    session.ops = &ops;
    session.services = &services;
    session.input = &input;
    sources::setDecodingDefaults(session);
    sources::globals = {};
    sources::runAtRecoveryPoint(session, [&] {
        sources::sourceKindOf(session);
        decode(session);
    });
    pool.release();
    return 0;
}

template <typename Decode>
int runDecode(const uint8_t* data, size_t size, const sources::DecodeLimits& limits,
              void (*selectOutput)(sources::DecodeSession&),
              void (*writeRows)(sources::DecodeSession&, int, sources::RowSet&), Decode decode) {
    sources::MemoryInput input(data, size);
    return runDecode(input, limits, selectOutput, writeRows, decode);
}

// The readers' lowered limits, and every row of a non-JPEG picture read from `input`.
inline int runReaderFrom(sources::ByteInput& input) {
    static const sources::DecodeLimits limits = [] {
        sources::DecodeLimits l;
        l.maxPixels = 1 << 20;
        l.maxSide = 4096;
        l.memoryBytes = 1 << 20;  // past this, image arrays go to the backing store
        l.backingBytes = 8 << 20;
        l.maxWarnings = 100;
        return l;
    }();
    return runDecode(input, limits, ignore, discardRows, [](sources::DecodeSession& s) {
        if (sources::globals.sourceKind != sources::SourceKind::jpeg) sources::decodeOtherSource(s);
    });
}

inline int runReader(const uint8_t* data, size_t size, uint8_t firstByte) {
    // Each harness owns one reader: inputs not starting with its byte would only test dispatch.
    if (size == 0 || data[0] != firstByte) return -1;
    sources::MemoryInput input(data, size);
    return runReaderFrom(input);
}

}  // namespace fuzz
