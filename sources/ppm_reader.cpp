// PPM/PGM reader: text and binary greymaps and pixmaps (P2, P3, P5, P6), samples rescaled to
// 0..255 when maxval is not 255, rows delivered top-down.
//
// Numbers are read wide, so "99999" is seen as too large rather than wrapping into a small number. Binary files with
// maxval above 255 carry two bytes per sample, most significant first. A sample above maxval gives 255.
#include <cstring>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/readers.h"

namespace sources {

namespace {

struct PpmState {
    uint32_t maxval;
    uint8_t* rescale;  // maxval + 1 entries, or none when maxval is 255
    uint8_t* rowBuffer;
    int bytesPerSample;
};

PpmState& state(DecodeSession& s) { return *static_cast<PpmState*>(s.sourceState); }

// A comment runs from '#' to the end of the line and counts as the line feed that ends it.
int readChar(DecodeSession& s) {
    int c = s.input->getc();
    if (c == '#') {
        do {
            c = s.input->getc();
        } while (c >= 0 && c != '\n');
    }
    return c;
}

struct Number {
    uint64_t value;  // the number as written, held at 2^32 when larger
    uint32_t low;    // its low bits (a text sample with maxval 255 keeps its low 8 bits)
    bool overflow() const { return value > 65535; }
};

Number readNumber(DecodeSession& s) {
    int c;
    do {
        c = readChar(s);
        if (c < 0) failWith(s, "Premature EOF in PPM file");
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (c < '0' || c > '9') failWith(s, "Bogus data in PPM file");
    Number n{0, 0};
    while (c >= '0' && c <= '9') {
        n.value = n.value * 10 + uint64_t(c - '0');
        if (n.value > (uint64_t(1) << 32)) n.value = uint64_t(1) << 32;
        n.low = n.low * 10 + uint32_t(c - '0');
        c = readChar(s);
    }
    return n;
}

uint8_t scaleSample(const PpmState& p, const Number& n) {
    if (!p.rescale) return uint8_t(n.low);  // maxval 255: the low 8 bits as read
    if (n.value > p.maxval) return 255;
    return p.rescale[n.value];
}

uint8_t scaleBinary(const PpmState& p, uint32_t v) {
    if (!p.rescale) return uint8_t(v);
    return v > p.maxval ? 255 : p.rescale[v];
}

void readRowP2(DecodeSession& s, RowSet& rows) {
    PpmState& p = state(s);
    uint8_t* out = rows.component[0][0];
    for (uint32_t x = 0; x < s.width; ++x) out[x] = scaleSample(p, readNumber(s));
}

void readRowP3(DecodeSession& s, RowSet& rows) {
    PpmState& p = state(s);
    uint8_t *r = rows.component[0][0], *g = rows.component[1][0], *b = rows.component[2][0];
    for (uint32_t x = 0; x < s.width; ++x) {
        r[x] = scaleSample(p, readNumber(s));
        g[x] = scaleSample(p, readNumber(s));
        b[x] = scaleSample(p, readNumber(s));
    }
}

void readBinary(DecodeSession& s, PpmState& p, size_t samples) {
    size_t bytes = samples * size_t(p.bytesPerSample);
    if (s.input->read(p.rowBuffer, bytes) != bytes) failWith(s, "Premature EOF in PPM file");
}

uint32_t sampleAt(const PpmState& p, size_t i) {
    if (p.bytesPerSample == 1) return p.rowBuffer[i];
    return uint32_t(p.rowBuffer[2 * i]) << 8 | p.rowBuffer[2 * i + 1];
}

void readRowP5(DecodeSession& s, RowSet& rows) {
    PpmState& p = state(s);
    readBinary(s, p, s.width);
    uint8_t* out = rows.component[0][0];
    if (!p.rescale) {
        std::memcpy(out, p.rowBuffer, s.width);
        return;
    }
    for (uint32_t x = 0; x < s.width; ++x) out[x] = scaleBinary(p, sampleAt(p, x));
}

void readRowP6(DecodeSession& s, RowSet& rows) {
    PpmState& p = state(s);
    readBinary(s, p, size_t(s.width) * 3);
    uint8_t *r = rows.component[0][0], *g = rows.component[1][0], *b = rows.component[2][0];
    if (!p.rescale) {
        // Stored red, green, blue per pixel: where the components share one buffer, blue remains.
        const uint8_t* in = p.rowBuffer;
        for (uint32_t x = 0; x < s.width; ++x, in += 3) {
            r[x] = in[0];
            g[x] = in[1];
            b[x] = in[2];
        }
        return;
    }
    for (uint32_t x = 0; x < s.width; ++x) {
        r[x] = scaleBinary(p, sampleAt(p, 3 * size_t(x)));
        g[x] = scaleBinary(p, sampleAt(p, 3 * size_t(x) + 1));
        b[x] = scaleBinary(p, sampleAt(p, 3 * size_t(x) + 2));
    }
}

void openPpm(DecodeSession& s) {
    if (s.input->getc() != 'P') failWith(s, "Not a PPM file");
    int format = s.input->getc();
    // The format is checked before the numbers: a bitmap's binary data would otherwise be read
    // as its maxval and refused with a message that does not say what is wrong.
    if (format != '2' && format != '3' && format != '5' && format != '6') failWith(s, "Not a PPM file");
    Number w = readNumber(s);
    Number h = readNumber(s);
    Number m = readNumber(s);
    if (w.value == 0 || h.value == 0 || m.value == 0) failWith(s, "Not a PPM file");
    // A maxval past 65535 is no PPM maxval at all.
    if (m.overflow()) failWith(s, "Not a PPM file");

    int components;
    void (*routine)(DecodeSession&, RowSet&);
    const char* message;
    switch (format) {
        case '2': components = 1, routine = readRowP2, message = "%ux%u text PGM image"; break;
        case '3': components = 3, routine = readRowP3, message = "%ux%u text PPM image"; break;
        case '5': components = 1, routine = readRowP5, message = "%ux%u PGM image"; break;
        case '6': components = 3, routine = readRowP6, message = "%ux%u PPM image"; break;
        default: failWith(s, "Not a PPM file");
    }
    // Sizes are checked as written, never as their low 16 bits.
    uint64_t width = w.value;
    uint64_t height = h.value;
    checkPictureSize(s, width, height);
    traceMessage(s, 1, message, {int64_t(width), int64_t(height)});

    PpmState& p = *poolNew<PpmState>(s);
    s.sourceState = &p;
    p.maxval = m.value;
    p.bytesPerSample = p.maxval > 255 ? 2 : 1;
    if (p.maxval != 255) {
        p.rescale = static_cast<uint8_t*>(s.services->allocSmall(s, p.maxval + 1));
        for (uint32_t i = 0; i <= p.maxval; ++i) p.rescale[i] = uint8_t((i * 255 + p.maxval / 2) / p.maxval);
    }
    if (format == '5' || format == '6')
        p.rowBuffer = static_cast<uint8_t*>(
            s.services->allocSmall(s, size_t(width) * size_t(components) * size_t(p.bytesPerSample)));

    s.ops->readRow = routine;
    s.width = uint32_t(width);
    s.height = uint32_t(height);
    s.precision = 8;
    s.componentCount = int16_t(components);
    s.sourceColorSpace = components == 1 ? ColorSpace::grey : ColorSpace::rgb;
}

}  // namespace

void installPpmSource(DecodeSession& s) {
    s.ops->openImage = openPpm;
    s.outColorSpace = ColorSpace::rgb;
}

}  // namespace sources
