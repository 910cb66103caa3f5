// BMP reader: uncompressed 8-bit colormapped and 24-bit files with the Windows (40-byte) or OS/2
// (12-byte) information header. The whole picture is first loaded into an image array of the
// picture pool (the backing store takes large ones), then handed out top row first as red, green
// and blue rows; the reader applies the colour map itself.
//
// Sizes are computed in 64 bits (a 21846-pixel 24-bit row is 65540 bytes). A negative height
// marks a top-down file. Pixel data starts at the file header's offset when that lies past the
// colour map (some writers leave a gap), else right after the map.
#include <cstring>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/readers.h"

namespace sources {

namespace {

struct BmpState {
    int bitCount;
    Colormap map;  // 256 entries whatever the length: an index past the map reads black
    uint32_t stride;
    bool topDown;
    ImageArray* array;
    bool loaded;
    uint32_t nextRow;
};

BmpState& state(DecodeSession& s) { return *static_cast<BmpState*>(s.sourceState); }

uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int readChecked(DecodeSession& s) {
    int c = s.input->getc();
    if (c < 0) failWith(s, "Premature EOF in BMP file");
    return c;
}

void convertRow(DecodeSession& s, BmpState& b, const uint8_t* in, RowSet& rows) {
    uint8_t *r = rows.component[0][0], *g = rows.component[1][0], *bl = rows.component[2][0];
    if (b.bitCount == 8) {
        for (uint32_t x = 0; x < s.width; ++x) {
            uint8_t i = in[x];
            r[x] = b.map[0][i];
            g[x] = b.map[1][i];
            bl[x] = b.map[2][i];
        }
    } else {
        // Blue first, red last: where the components share one buffer, red remains.
        for (uint32_t x = 0; x < s.width; ++x) {
            bl[x] = in[3 * size_t(x)];
            g[x] = in[3 * size_t(x) + 1];
            r[x] = in[3 * size_t(x) + 2];
        }
    }
}

void readRowBmp(DecodeSession& s, RowSet& rows) {
    BmpState& b = state(s);
    DecodeServices& sv = *s.services;
    if (!b.loaded) {
        // The abort keys are not polled while the picture loads.
        for (uint32_t i = 0; i < s.height; ++i) {
            uint8_t* row = sv.accessArrayRow(s, b.array, i, true);
            if (s.input->read(row, b.stride) != b.stride) failWith(s, "Premature EOF in BMP file");
        }
        b.loaded = true;
        b.nextRow = s.height;
    }
    if (b.nextRow == 0) failWith(s, "Premature EOF in BMP file");  // more rows asked than the picture has
    uint32_t k = --b.nextRow;
    // Stored bottom row first, unless the file is top-down.
    uint32_t stored = b.topDown ? s.height - 1 - k : k;
    const uint8_t* in = sv.accessArrayRow(s, b.array, stored, false);
    convertRow(s, b, in, rows);
}

void openBmp(DecodeSession& s) {
    uint8_t fh[14];
    if (s.input->read(fh, 14) != 14) failWith(s, "Unexpected end of file");
    if (fh[0] != 'B' || fh[1] != 'M') failWith(s, "Not a BMP file - does not start with BM");
    uint32_t dataOffset = le32(fh + 10);

    uint8_t ih[40];
    if (s.input->read(ih, 12) != 12) failWith(s, "Unexpected end of file");
    uint32_t headerLength = le32(ih);
    uint64_t consumed = 14 + 12;
    uint64_t width;
    int64_t height;
    uint32_t planes, bitCount, compression = 0, colorsUsed = 0;
    int entrySize;
    bool windows;
    if (headerLength == 12) {
        windows = false;
        width = le16(ih + 4);
        height = le16(ih + 6);
        planes = le16(ih + 8);
        bitCount = le16(ih + 10);
        entrySize = 3;
    } else if (headerLength == 40) {
        windows = true;
        if (s.input->read(ih + 12, 28) != 28) failWith(s, "Unexpected end of file");
        consumed += 28;
        width = le32(ih + 4);  // a negative width reads as a huge one, which the limits refuse
        height = int32_t(le32(ih + 8));
        planes = le16(ih + 12);
        bitCount = le16(ih + 14);
        compression = le32(ih + 16);
        colorsUsed = le32(ih + 32);
        entrySize = 4;
    } else {
        failWith(s, "Not a BMP file - invalid header length");
    }

    if (bitCount != 8 && bitCount != 24) failWith(s, "Only 8 and 24 bit BMP files are supported");
    if (planes != 1) failWith(s, "Invalid BMP file: biPlanes not equal to 1");
    if (windows && compression != 0) failWith(s, "Sorry, compressed BMPs not yet supported");

    bool topDown = height < 0;
    uint64_t rows = uint64_t(topDown ? -height : height);
    checkPictureSize(s, width, rows);

    BmpState& b = *poolNew<BmpState>(s);
    s.sourceState = &b;
    b.bitCount = int(bitCount);
    b.topDown = topDown;

    if (bitCount == 8) {
        uint32_t mapLength = windows ? (colorsUsed == 0 ? 256 : colorsUsed) : 256;
        if (mapLength > 256) failWith(s, "Invalid BMP file: bad colormap size");
        b.map = s.services->allocRows(s, 256, 3);
        if (entrySize != 3 && entrySize != 4) failWith(s, "Unsupported BMP colormap format");
        for (uint32_t i = 0; i < mapLength; ++i) {
            b.map[2][i] = uint8_t(readChecked(s));
            b.map[1][i] = uint8_t(readChecked(s));
            b.map[0][i] = uint8_t(readChecked(s));
            if (entrySize == 4) readChecked(s);
        }
        consumed += uint64_t(mapLength) * uint64_t(entrySize);
    }
    // Skip a gap between the map and the pixels (read, not sought: the stream may not seek).
    for (; consumed < dataOffset; ++consumed) readChecked(s);

    uint64_t stride = (width * (bitCount / 8) + 3) & ~uint64_t(3);
    b.stride = uint32_t(stride);
    b.array = s.services->requestImageArray(s, b.stride, uint32_t(rows), 1);

    if (windows) {
        uint32_t xppm = le32(ih + 24), yppm = le32(ih + 28);
        if (int32_t(xppm) > 0 && int32_t(yppm) > 0) {
            s.densityUnit = 2;  // dots per centimetre
            s.xDensity = uint16_t(xppm / 100);
            s.yDensity = uint16_t(yppm / 100);
        }
    }
    const char* message =
        bitCount == 8 ? (windows ? "%ux%u 8-bit colormapped BMP image" : "%ux%u 8-bit colormapped OS2 BMP image")
                      : (windows ? "%ux%u 24-bit RGB BMP image" : "%ux%u 24-bit RGB OS2 BMP image");
    traceMessage(s, 1, message, {int64_t(width), int64_t(rows)});

    s.width = uint32_t(width);
    s.height = uint32_t(rows);
    s.precision = 8;
    s.componentCount = 3;
    s.outColorSpace = ColorSpace::rgb;
}

}  // namespace

void installBmpSource(DecodeSession& s) {
    s.ops->openImage = openBmp;
    s.ops->readRow = readRowBmp;
}

}  // namespace sources
