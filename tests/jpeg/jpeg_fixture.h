// Test pictures made with libjpeg's compressor, and a screen sink that records what the decoder
// hands over: the order of the sink calls, every colormap, and every row in picture position.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/decode_session.h"
#include "sources/picture_pool.h"

namespace jpegtest {

struct Sampling {
    int h[3] = {1, 1, 1};
    int v[3] = {1, 1, 1};
};
inline Sampling s444() { return {}; }
inline Sampling s422() { return {{2, 1, 1}, {1, 1, 1}}; }
inline Sampling s420() { return {{2, 1, 1}, {2, 1, 1}}; }

struct EncodeOptions {
    int components = 3;  // 1 grey, 3 YCbCr, 4 CMYK
    Sampling sampling;
    int quality = 100;
    bool jfif = true;
    int ids[3] = {1, 2, 3};
    bool progressive = false;
    bool arithmetic = false;
    bool separateScans = false;  // one scan per component (sequential, multi-scan)
};

// Samples of component c at (x, y): a smooth picture with distinct channels.
uint8_t sampleAt(int c, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, const EncodeOptions& o = {});

// libjpeg's own decode to RGB (interleaved), for comparisons.
std::vector<uint8_t> libjpegRgb(const std::vector<uint8_t>& file, uint32_t* width = nullptr,
                                uint32_t* height = nullptr);

struct Request {
    sources::DisplayDepth depth = sources::DisplayDepth::depth24;
    bool highQuality = true;
    bool grayscale = false;
    bool twoPass = false;
    bool dither = true;
    bool redFirst = false;
    bool keepRows = true;
    bool recordFound = false;
    bool (*adjust)(uint8_t&, uint8_t&, uint8_t&) = nullptr;
};

struct ScriptedKeys : sources::KeyboardSource {
    // Key delivered at the poll with this number (counting from 1); 0: never.
    int atPoll = 0;
    uint16_t key = 0x011B;
    int polls = 0;
    bool keyWaiting() override { return ++polls == atPoll; }
    uint16_t readKey() override { return key; }
};

struct Result {
    bool ok = false;
    std::string failure;
    std::vector<std::string> events;    // "select", "start", "colormap N", "rows N", "end"
    std::vector<std::string> messages;  // what trace showed
    uint32_t width = 0, height = 0;
    int bytesPerPixel = 3;
    std::vector<uint8_t> pixels;                  // picture rows as written (packed, grey or indices)
    std::vector<int> rowWrites;                   // times each picture row was written
    std::vector<std::vector<uint8_t>> colormaps;  // r,g,b triples of each setColormap
    int32_t keptRowCounterMax = 0;
    int32_t warningCount = 0;
    int16_t samplingCode = -1;
    sources::ColorSpace sourceColorSpace = sources::ColorSpace::unknown;
    bool keptMatchesWritten = true;
    // RGB of pixel (x, y) for 24-bit BGR output or through the last colormap for index output.
    int channel(uint32_t x, uint32_t y, int c) const;
};

struct Harness {
    Request request;
    ScriptedKeys keys;
    int16_t traceLevel = 0;
    sources::DecodeLimits limits;
    sources::ByteInput* input = nullptr;  // when set, the file is read through it, not from memory
    Result run(const std::vector<uint8_t>& file);
};

}  // namespace jpegtest
