// GIF reader: the first image of a GIF87a/GIF89a file as rows of colour indices, with the file's
// colour table as the colormap. Interlaced images are delivered in file order, each row placed
// through rowOrder mapped, outputRow and rowMap, so no whole-picture buffer is needed.
//
// The LZW decoder keeps a code buffer of two carried bytes plus one data sub-block; codes are
// taken least significant bit first from a 24-bit window, so the buffer has one spare zero byte.
#include <cstring>

#include "sources/byte_input.h"
#include "sources/decode_session.h"
#include "sources/readers.h"

namespace sources {

namespace {

constexpr int kMaxCodes = 4096;

struct GifState {
    Colormap colormap;
    int colormapLength;

    uint16_t* prefix;  // kMaxCodes entries
    uint8_t* suffix;   // kMaxCodes entries
    uint8_t* stack;    // kMaxCodes + 1 entries
    int stackDepth;

    int minCodeSize, clearCode, endCode;
    int codeSize, limit, nextFree;
    bool firstTime;
    int oldCode, firstByte;
    bool streamEnded;  // an end code was met: every further pixel is 0

    uint8_t codeBuffer[2 + 255 + 3];  // the 24-bit window may reach two bytes past the data
    int bitPosition, lastBit, validBytes;
    bool outOfBlocks;

    int pass, step;
    int32_t row;
    uint32_t delivered;
};

GifState& state(DecodeSession& s) { return *static_cast<GifState*>(s.sourceState); }

int readByte(DecodeSession& s) {
    int c = s.input->getc();
    if (c < 0) failWith(s, "Premature EOF in GIF file");
    return c;
}

void readBytes(DecodeSession& s, uint8_t* dst, size_t n) {
    if (s.input->read(dst, n) != n) failWith(s, "Premature EOF in GIF file");
}

// One data sub-block into dst; returns its length (0 ends a block sequence).
int readSubBlock(DecodeSession& s, uint8_t* dst) {
    int n = readByte(s);
    if (n > 0) readBytes(s, dst, size_t(n));
    return n;
}

void skipSubBlocks(DecodeSession& s) {
    uint8_t scratch[256];
    while (readSubBlock(s, scratch) != 0) {
    }
}

void readColorTable(DecodeSession& s, GifState& g, int length) {
    for (int i = 0; i < length; ++i) {
        uint8_t rgb[3];
        readBytes(s, rgb, 3);
        g.colormap[0][i] = rgb[0];
        g.colormap[1][i] = rgb[1];
        g.colormap[2][i] = rgb[2];
    }
}

void resetCodeState(GifState& g) {
    g.codeSize = g.minCodeSize + 1;
    g.limit = g.clearCode << 1;
    g.nextFree = g.clearCode + 2;
    g.stackDepth = 0;
}

int readCode(DecodeSession& s, GifState& g) {
    // Sub-blocks may be as short as one byte, so a 9- to 12-bit code can span more than one of
    // them: keep reading until the code is whole. The bits still needed always lie in the last
    // two bytes, which are carried over.
    while (g.bitPosition + g.codeSize > g.lastBit) {
        if (g.outOfBlocks) {
            warnCorrupt(s, "Ran out of GIF bits");
            return g.endCode;
        }
        g.codeBuffer[0] = g.codeBuffer[g.validBytes - 2];
        g.codeBuffer[1] = g.codeBuffer[g.validBytes - 1];
        int n = readSubBlock(s, g.codeBuffer + 2);
        if (n == 0) {
            g.outOfBlocks = true;
            warnCorrupt(s, "Ran out of GIF bits");
            return g.endCode;
        }
        g.bitPosition = g.bitPosition - g.lastBit + 16;
        g.validBytes = 2 + n;
        g.lastBit = 8 * g.validBytes;
        g.codeBuffer[g.validBytes] = 0;  // the window's third byte past the data reads as zero
    }
    int byte = g.bitPosition >> 3;
    uint32_t window =
        uint32_t(g.codeBuffer[byte]) | uint32_t(g.codeBuffer[byte + 1]) << 8 | uint32_t(g.codeBuffer[byte + 2]) << 16;
    int code = int((window >> (g.bitPosition & 7)) & ((1u << g.codeSize) - 1));
    g.bitPosition += g.codeSize;
    return code;
}

int nextPixel(DecodeSession& s, GifState& g) {
    if (g.streamEnded) return 0;
    int code;
    if (g.firstTime) {
        g.firstTime = false;
        code = g.clearCode;
    } else {
        if (g.stackDepth > 0) return g.stack[--g.stackDepth];
        code = readCode(s, g);
    }

    if (code == g.clearCode) {
        resetCodeState(g);
        do {
            code = readCode(s, g);
        } while (code == g.clearCode);
        if (code > g.clearCode) {
            warnCorrupt(s, "Corrupt data in GIF file");
            code = 0;
        }
        g.firstByte = g.oldCode = code;
        return code;
    }

    if (code == g.endCode) {
        if (!g.outOfBlocks) {
            skipSubBlocks(s);
            g.outOfBlocks = true;
        }
        warnCorrupt(s, "Premature end of GIF image");
        // One warning is enough: the rest of the picture is index 0.
        g.streamEnded = true;
        return 0;
    }

    int incoming = code;
    if (code >= g.nextFree) {
        if (code > g.nextFree) {
            warnCorrupt(s, "Corrupt data in GIF file");
            incoming = 0;
        }
        g.stack[g.stackDepth++] = uint8_t(g.firstByte);
        code = g.oldCode;
    }
    // Every prefix points below its own code, so the chain ends within the table's size; the
    // depth check only guards against a state the decoder cannot reach.
    while (code >= g.clearCode && g.stackDepth < kMaxCodes) {
        g.stack[g.stackDepth++] = g.suffix[code];
        code = g.prefix[code];
    }
    if (code >= g.clearCode) code = 0;
    g.firstByte = code;

    if (g.nextFree < kMaxCodes) {
        g.prefix[g.nextFree] = uint16_t(g.oldCode);
        g.suffix[g.nextFree] = uint8_t(g.firstByte);
        ++g.nextFree;
        if (g.nextFree >= g.limit && g.codeSize < 12) {
            ++g.codeSize;
            g.limit <<= 1;
        }
    }
    g.oldCode = incoming;
    return g.firstByte;
}

void readPlainRow(DecodeSession& s, RowSet& rows) {
    GifState& g = state(s);
    uint8_t* out = rows.component[0][0];
    for (uint32_t x = 0; x < s.width; ++x) out[x] = uint8_t(nextPixel(s, g));
}

void readInterlacedRow(DecodeSession& s, RowSet& rows) {
    GifState& g = state(s);
    readPlainRow(s, rows);
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    g.row += g.step;
    while (g.row >= int32_t(s.height) && g.pass < 3) {
        ++g.pass;
        g.row = kStart[g.pass];
        g.step = kStep[g.pass];
    }
    globals.outputRow = g.row;
    if (g.delivered < s.height) globals.rowMap[g.delivered] = uint16_t(g.row);
    ++g.delivered;
}

void openGif(DecodeSession& s) {
    GifState& g = *poolNew<GifState>(s);
    s.sourceState = &g;
    g.colormap = s.services->allocRows(s, 256, 3);  // zero-filled: entries no table fills stay black

    uint8_t sig[6];
    if (s.input->read(sig, 6) != 6 || std::memcmp(sig, "GIF", 3) != 0) failWith(s, "Not a GIF file");
    if (std::memcmp(sig + 3, "87a", 3) != 0 && std::memcmp(sig + 3, "89a", 3) != 0)
        traceMessage(s, 1, "Warning: unexpected GIF version number '%c%c%c'", {sig[3], sig[4], sig[5]});

    uint8_t screen[7];
    readBytes(s, screen, 7);
    int n = screen[4] & 7;
    g.colormapLength = 2 << n;
    if (screen[6] != 0 && screen[6] != 49) traceMessage(s, 1, "Warning: nonsquare pixels in input");
    if (screen[4] & 0x80) readColorTable(s, g, g.colormapLength);

    for (;;) {
        int c = readByte(s);
        if (c == ';') failWith(s, "Too few images in GIF file");
        if (c == '!') {
            int label = readByte(s);
            traceMessage(s, 1, "Ignoring GIF extension block of type 0x%02x", {label});
            skipSubBlocks(s);
            continue;
        }
        if (c == ',') break;
        traceMessage(s, 1, "Bogus input char 0x%02x, ignoring", {c});
    }

    uint8_t desc[9];
    readBytes(s, desc, 9);
    uint32_t width = uint32_t(desc[4] | desc[5] << 8);
    uint32_t height = uint32_t(desc[6] | desc[7] << 8);
    bool interlaced = (desc[8] & 0x40) != 0;
    if (desc[8] & 0x80) {
        g.colormapLength = 2 << (desc[8] & 7);
        readColorTable(s, g, g.colormapLength);
    }

    int codeSize = readByte(s);
    if (codeSize < 2 || codeSize > 11) failWith(s, "Bogus codesize %d", {codeSize});
    checkPictureSize(s, width, height);

    g.prefix = static_cast<uint16_t*>(s.services->allocSmall(s, kMaxCodes * sizeof(uint16_t)));
    g.suffix = static_cast<uint8_t*>(s.services->allocSmall(s, kMaxCodes));
    g.stack = static_cast<uint8_t*>(s.services->allocSmall(s, kMaxCodes + 1));
    g.bitPosition = 0;
    g.lastBit = 0;
    g.validBytes = 2;
    g.outOfBlocks = false;
    g.minCodeSize = codeSize;
    g.clearCode = 1 << codeSize;
    g.endCode = g.clearCode + 1;
    g.firstTime = true;
    resetCodeState(g);

    if (interlaced) {
        globals.rowOrder = RowOrder::mapped;
        s.ops->readRow = readInterlacedRow;
        globals.rowMap = static_cast<uint16_t*>(s.services->allocSmall(s, 2 * size_t(height)));
        g.step = 8;
        g.row = -8;
        g.pass = 0;
        g.delivered = 0;
    }

    s.width = width;
    s.height = height;
    s.precision = 8;
    s.componentCount = 1;
    s.colormap = g.colormap;
    s.hasColormap = 1;
    s.colormapSize = int16_t(g.colormapLength);
    traceMessage(s, 1, "%ux%ux%d GIF image", {width, height, g.colormapLength});
}

}  // namespace

void installGifSource(DecodeSession& s) {
    s.ops->openImage = openGif;
    s.ops->readRow = readPlainRow;
    s.componentCount = 1;
    s.sourceColorSpace = ColorSpace::rgb;
    s.outColorSpace = ColorSpace::rgb;
}

}  // namespace sources
