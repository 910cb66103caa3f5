// One whole decode of a JPEG held in memory through our decoder, in this process, set up as the
// viewer sets it up; the benches choose the output and take the rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"

namespace bench {

struct JpegOutput {
    void (*select)(sources::DecodeSession&) = nullptr;
    void (*writeRows)(sources::DecodeSession&, int, sources::RowSet&) = nullptr;
};

// Processor seconds of the decode, or -1 with the decoder's message in `failure`. `startedAt` gets
// the processor time the decode itself starts at, after the set-up.
inline double decodeJpegInMemory(const std::vector<uint8_t>& file, const JpegOutput& output, std::string& failure,
                                 double* startedAt = nullptr) {
    sources::DecodeLimits limits;
    limits.memoryBytes = 4000000000ull;
    sources::PicturePool pool(limits);
    sources::DecodeServices sv;
    sources::initDecodeServices(sv, pool);
    sources::DecodeOps ops;
    ops.selectOutput = output.select;
    ops.startPicture = [](sources::DecodeSession&) {};
    ops.endPicture = [](sources::DecodeSession&) {};
    ops.setColormap = [](sources::DecodeSession&, int, sources::Colormap) {};
    ops.writeRows = output.writeRows;
    sources::MemoryInput in(file.data(), file.size());
    sources::DecodeSession s;
    s.ops = &ops;
    s.services = &sv;
    s.input = &in;
    sources::setDecodingDefaults(s);
    sources::globals = {};
    const double t0 = cpuNow();
    if (startedAt) *startedAt = t0;
    bool ok = sources::runAtRecoveryPoint(
        s,
        [&] {
            sources::sourceKindOf(s);
            sources::decodeJpeg(s);
        },
        &failure);
    const double t = cpuNow() - t0;
    return ok ? t : -1;
}

}  // namespace bench
