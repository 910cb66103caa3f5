// Targa reader: uncompressed and run-length encoded colormapped, true-colour and grey files.
// Bottom-up files are delivered in file order (bottom row first) with rowOrder bottomUp and
// outputRow naming each row's place, so no whole-picture buffer is needed.
#include <cstring>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/readers.h"

namespace sources {

namespace {

struct TargaState {
    int pixelBytes;
    bool rle;
    int repeatLeft, rawLeft;
    uint8_t pixel[4];
    bool ended;       // the pixel data ran out: every byte left reads as FFh without asking the file
    int32_t nextRow;  // bottom-up: picture row of the next row read
    void (*readRowRoutine)(DecodeSession&, RowSet&);
};

TargaState& state(DecodeSession& s) { return *static_cast<TargaState*>(s.sourceState); }

// Header, identification, colour map and packet headers: end of file is an error here.
int readChecked(DecodeSession& s) {
    int c = s.input->getc();
    if (c < 0) failWith(s, "Premature EOF in Targa file");
    return c;
}

// Pixel bytes are read unchecked: a file cut short ends in bytes of FFh.
void readPixel(DecodeSession& s, TargaState& t) {
    if (t.rle) {
        if (t.repeatLeft > 0) {
            --t.repeatLeft;
            return;  // the previous pixel again
        }
        if (--t.rawLeft < 0) {
            int h = readChecked(s);
            if (h & 0x80) {
                t.repeatLeft = h & 0x7F;
                t.rawLeft = 0;
            } else {
                t.rawLeft = h & 0x7F;
            }
        }
    }
    for (int i = 0; i < t.pixelBytes; ++i) {
        int c = t.ended ? -1 : s.input->getc();
        t.ended = c < 0;
        t.pixel[i] = uint8_t(c);
    }
}

// A plain file that has ended gives rows of FFh bytes, which every row routine turns into 255
// in each component it fills: such rows are filled at once, not pixel by pixel.
bool fillEndedRow(DecodeSession& s, const TargaState& t, RowSet& rows, int components) {
    if (!t.ended || t.rle) return false;
    for (int c = 0; c < components; ++c) std::memset(rows.component[c][0], 0xFF, s.width);
    return true;
}

constexpr uint8_t expand5(int v) { return uint8_t(v * 255 / 31); }

void readRow8(DecodeSession& s, RowSet& rows) {
    TargaState& t = state(s);
    if (fillEndedRow(s, t, rows, 1)) return;
    uint8_t* out = rows.component[0][0];
    for (uint32_t x = 0; x < s.width; ++x) {
        readPixel(s, t);
        out[x] = t.pixel[0];
    }
}

void readRow16(DecodeSession& s, RowSet& rows) {
    TargaState& t = state(s);
    if (fillEndedRow(s, t, rows, 3)) return;
    uint8_t *r = rows.component[0][0], *g = rows.component[1][0], *b = rows.component[2][0];
    for (uint32_t x = 0; x < s.width; ++x) {
        readPixel(s, t);
        int v = t.pixel[0] | t.pixel[1] << 8;
        // Blue first, red last: where the components share one buffer, red remains.
        b[x] = expand5(v & 31);
        g[x] = expand5((v >> 5) & 31);
        r[x] = expand5((v >> 10) & 31);
    }
}

void readRow24(DecodeSession& s, RowSet& rows) {
    TargaState& t = state(s);
    if (fillEndedRow(s, t, rows, 3)) return;
    uint8_t *r = rows.component[0][0], *g = rows.component[1][0], *b = rows.component[2][0];
    for (uint32_t x = 0; x < s.width; ++x) {
        readPixel(s, t);
        r[x] = t.pixel[2];
        g[x] = t.pixel[1];
        b[x] = t.pixel[0];
    }
}

void readRowBottomUp(DecodeSession& s, RowSet& rows) {
    TargaState& t = state(s);
    globals.outputRow = t.nextRow--;
    t.readRowRoutine(s, rows);
}

void openTarga(DecodeSession& s) {
    uint8_t h[18];
    if (s.input->read(h, 18) != 18) failWith(s, "Unexpected end of file");
    int idLength = h[0];
    int mapType = h[1];
    int imageType = h[2];
    int mapFirst = h[3] | h[4] << 8;
    int mapLength = h[5] | h[6] << 8;
    int mapEntryBits = h[7];
    uint32_t width = uint32_t(h[12] | h[13] << 8);
    uint32_t height = uint32_t(h[14] | h[15] << 8);
    int bits = h[16] == 15 ? 16 : h[16];
    int descriptor = h[17];
    int pixelBytes = bits / 8;

    if (mapType > 1 || pixelBytes < 1 || pixelBytes > 4 || bits % 8 != 0 || (descriptor & 0xC0) != 0)
        failWith(s, "Invalid or unsupported Targa file");

    TargaState& t = *poolNew<TargaState>(s);
    s.sourceState = &t;
    t.pixelBytes = pixelBytes;
    t.rle = imageType > 8;
    if (t.rle) imageType -= 8;

    int components = 3;
    switch (imageType) {
        case 1:
            if (pixelBytes != 1 || mapType != 1) failWith(s, "Invalid or unsupported Targa file");
            traceMessage(s, 1, "%ux%u colormapped Targa image", {width, height});
            t.readRowRoutine = readRow8;
            break;
        case 2:
            if (pixelBytes == 2)
                t.readRowRoutine = readRow16;
            else if (pixelBytes >= 3)
                t.readRowRoutine = readRow24;
            else
                failWith(s, "Invalid or unsupported Targa file");
            traceMessage(s, 1, "%ux%u RGB Targa image", {width, height});
            break;
        case 3:
            if (pixelBytes != 1) failWith(s, "Invalid or unsupported Targa file");
            traceMessage(s, 1, "%ux%u grayscale Targa image", {width, height});
            t.readRowRoutine = readRow8;
            components = 1;
            break;
        default: failWith(s, "Invalid or unsupported Targa file");
    }
    checkPictureSize(s, width, height);

    if ((descriptor & 0x20) == 0) {
        globals.rowOrder = RowOrder::bottomUp;
        t.nextRow = int32_t(height) - 1;
        s.ops->readRow = readRowBottomUp;
    } else {
        s.ops->readRow = t.readRowRoutine;
    }

    for (int i = 0; i < idLength; ++i) readChecked(s);

    if (mapLength > 0 && imageType != 1) {
        // Only index pictures use the map. A true-colour or grey picture may legally carry one of
        // any entry size; it is shown from its own samples, so the map's bytes are only skipped.
        const long mapBytes = long(mapLength) * ((mapEntryBits + 7) / 8);
        for (long i = 0; i < mapBytes; ++i) readChecked(s);
    } else if (mapLength > 0) {
        if (mapLength > 256 || mapFirst != 0) failWith(s, "Colormap too large");
        // 256 entries whatever the length: an index past the map reads a zero (black) entry.
        Colormap map = s.services->allocRows(s, 256, 3);
        if (mapEntryBits != 24) failWith(s, "Unsupported Targa colormap format");
        for (int i = 0; i < mapLength; ++i) {
            map[2][i] = uint8_t(readChecked(s));
            map[1][i] = uint8_t(readChecked(s));
            map[0][i] = uint8_t(readChecked(s));
        }
        s.colormap = map;
        s.colormapSize = int16_t(mapLength);
        s.hasColormap = 1;
    } else if (mapType == 1) {
        failWith(s, "Invalid or unsupported Targa file");
    }

    s.componentCount = int16_t(components);
    s.width = width;
    s.height = height;
    s.precision = 8;
}

}  // namespace

void installTargaSource(DecodeSession& s) {
    s.ops->openImage = openTarga;
    s.outColorSpace = ColorSpace::rgb;
}

}  // namespace sources
