// Display colour conversion. The inner loops are templates over the sample layout and the pixel
// format so each picture runs one tight loop without per-pixel decisions.
#include "sources/colour_convert.h"

#include <cstring>

#include "sources/picture_pool.h"

namespace sources {

JpegDisplay jpegDisplay;
int32_t localKeptRowCounter = 0;

namespace {

uint8_t* scratchRow = nullptr;

// Clamps -256..511 to 0..255; every sum of a sample and a table entry lies in that range.
struct ClampTable {
    uint8_t v[768];
    ClampTable() {
        for (int i = 0; i < 768; ++i) v[i] = uint8_t(i < 256 ? 0 : (i > 511 ? 255 : i - 256));
    }
};
const ClampTable clampTable;
inline uint8_t clampSample(int v) { return clampTable.v[v + 256]; }

int32_t& keptCounter() { return jpegDisplay.keptRowCounter ? *jpegDisplay.keptRowCounter : localKeptRowCounter; }

enum Packing { pack15, pack16, pack24Bgr, pack24Rgb };

template <Packing P>
inline uint8_t* storePixel(uint8_t* out, int r, int g, int b) {
    if constexpr (P == pack15) {
        uint16_t w = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        out[0] = uint8_t(w);
        out[1] = uint8_t(w >> 8);
        return out + 2;
    } else if constexpr (P == pack16) {
        uint16_t w = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        out[0] = uint8_t(w);
        out[1] = uint8_t(w >> 8);
        return out + 2;
    } else if constexpr (P == pack24Bgr) {
        out[0] = uint8_t(b);
        out[1] = uint8_t(g);
        out[2] = uint8_t(r);
        return out + 3;
    } else {
        out[0] = uint8_t(r);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        return out + 3;
    }
}

template <int Step, Packing P>
void packFull(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out) {
    const uint8_t* y = in.y;
    const uint8_t* cb = in.cb;
    const uint8_t* cr = in.cr;
    const int16_t* rT = t.redFromCr;
    const int16_t* gT = t.greenFromChroma;
    const int16_t* bT = t.blueFromCb;
    for (uint32_t x = 0; x < width; ++x) {
        int Y = y[x * Step], Cb = cb[x * Step], Cr = cr[x * Step];
        out = storePixel<P>(out, clampSample(Y + rT[Cr]), clampSample(Y + gT[Cr + (Cb >> 1)]),
                            clampSample(Y + bT[Cb]));
    }
}

// Half-chroma form: pixels in pairs sharing one chroma sample; the last pixel of an odd width
// takes the chroma sample of its pair all the same.
template <Packing P>
void packHalf(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out) {
    const uint8_t* y = in.y;
    const int16_t* rT = t.redFromCr;
    const int16_t* gT = t.greenFromChroma;
    const int16_t* bT = t.blueFromCb;
    uint32_t x = 0;
    for (uint32_t c = 0; x + 1 < width; ++c, x += 2) {
        int Cb = in.cb[c], Cr = in.cr[c];
        int dr = rT[Cr], dg = gT[Cr + (Cb >> 1)], db = bT[Cb];
        int Y0 = y[x], Y1 = y[x + 1];
        out = storePixel<P>(out, clampSample(Y0 + dr), clampSample(Y0 + dg), clampSample(Y0 + db));
        out = storePixel<P>(out, clampSample(Y1 + dr), clampSample(Y1 + dg), clampSample(Y1 + db));
    }
    if (x < width) {
        int Cb = in.cb[x >> 1], Cr = in.cr[x >> 1];
        int Y = y[x];
        storePixel<P>(out, clampSample(Y + rT[Cr]), clampSample(Y + gT[Cr + (Cb >> 1)]), clampSample(Y + bT[Cb]));
    }
}

template <Packing P>
void packAdjusted(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out,
                  bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = in.halfChroma ? x >> 1 : x;
        int Y = in.y[x * in.step], Cb = in.cb[c * in.step], Cr = in.cr[c * in.step];
        uint8_t r = clampSample(Y + t.redFromCr[Cr]);
        uint8_t g = clampSample(Y + t.greenFromChroma[Cr + (Cb >> 1)]);
        uint8_t b = clampSample(Y + t.blueFromCb[Cb]);
        uint8_t ar = r, ag = g, ab = b;
        if (adjust(ar, ag, ab)) r = ar, g = ag, b = ab;
        out = storePixel<P>(out, r, g, b);
    }
}

template <Packing P>
void packAny(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* out,
             bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    if (adjust)
        packAdjusted<P>(t, in, width, out, adjust);
    else if (in.halfChroma)
        packHalf<P>(t, in, width, out);
    else if (in.step == 3)
        packFull<3, P>(t, in, width, out);
    else
        packFull<1, P>(t, in, width, out);
}

}  // namespace

int16_t redFromCrEntry(int i) { return int16_t((45941 * (2 * i - 255) + 32768) >> 16); }
int16_t blueFromCbEntry(int i) { return int16_t((58065 * (2 * i - 255) + 32768) >> 16); }
int16_t greenFromChromaEntry(int i) { return int16_t((9018752 - 46802 * i) >> 16); }

ColourTables buildColourTables(DecodeSession& s) {
    ColourTables t;
    t.redFromCr = static_cast<int16_t*>(s.services->allocSmall(s, 256 * sizeof(int16_t)));
    t.blueFromCb = static_cast<int16_t*>(s.services->allocSmall(s, 256 * sizeof(int16_t)));
    t.greenFromChroma = static_cast<int16_t*>(s.services->allocSmall(s, 385 * sizeof(int16_t)));
    for (int i = 0; i < 256; ++i) {
        t.redFromCr[i] = redFromCrEntry(i);
        t.blueFromCb[i] = blueFromCbEntry(i);
    }
    for (int i = 0; i < 385; ++i) t.greenFromChroma[i] = greenFromChromaEntry(i);
    return t;
}

ConversionChoice chooseConversion(DecodeSession& s, const JpegDisplay& display, int16_t samplingCode) {
    int n = s.componentCount;
    switch (s.sourceColorSpace) {
        case ColorSpace::grey:
            if (n != 1) failWith(s, "Bogus JPEG colorspace");
            break;
        case ColorSpace::rgb:
        case ColorSpace::ycc:
        case ColorSpace::yiq:
            if (n != 3) failWith(s, "Bogus JPEG colorspace");
            break;
        case ColorSpace::cmyk:
            if (n != 4) failWith(s, "Bogus JPEG colorspace");
            break;
        default:
            failWith(s, "Unsupported JPEG colorspace");
    }

    ConversionChoice c;
    ColorSpace src = s.sourceColorSpace;
    if (s.outColorSpace == ColorSpace::grey) {
        if (src == ColorSpace::grey || src == ColorSpace::ycc || src == ColorSpace::yiq) {
            c.variant = ConversionVariant::grey;
            return c;
        }
        failWith(s, "Unsupported color conversion request");
    }
    if (s.outColorSpace == ColorSpace::rgb && src == ColorSpace::ycc) {
        bool half = !display.highQuality && samplingCode == 3;
        switch (display.depth) {
            case DisplayDepth::depth15: c.variant = ConversionVariant::direct15; break;
            case DisplayDepth::depth16: c.variant = ConversionVariant::direct16; break;
            case DisplayDepth::depth24: c.variant = ConversionVariant::direct24; break;
            default:
                c.variant = ConversionVariant::palette;
                half = half && !s.twoPass;
                break;
        }
        c.halfChroma = half;
        return c;
    }
    if (s.outColorSpace == src) {
        // Nothing in the header reading produces this; the first row refuses it.
        c.variant = ConversionVariant::refuse;
        return c;
    }
    failWith(s, "Unsupported color conversion request");
}

void convertToRgbRows(const ColourTables& t, const YccRow& in, uint32_t width, uint8_t* red, uint8_t* green,
                      uint8_t* blue) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t c = in.halfChroma ? x >> 1 : x;
        int Y = in.y[x * in.step], Cb = in.cb[c * in.step], Cr = in.cr[c * in.step];
        red[x] = clampSample(Y + t.redFromCr[Cr]);
        green[x] = clampSample(Y + t.greenFromChroma[Cr + (Cb >> 1)]);
        blue[x] = clampSample(Y + t.blueFromCb[Cb]);
    }
}

void packDirectRow(const ColourTables& t, ConversionVariant variant, bool redFirst, const YccRow& in, uint32_t width,
                   uint8_t* out, bool (*adjust)(uint8_t&, uint8_t&, uint8_t&)) {
    // The half-chroma forms never adjust.
    if (in.halfChroma) adjust = nullptr;
    switch (variant) {
        case ConversionVariant::direct15: packAny<pack15>(t, in, width, out, adjust); break;
        case ConversionVariant::direct16: packAny<pack16>(t, in, width, out, adjust); break;
        case ConversionVariant::direct24:
            if (redFirst)
                packAny<pack24Rgb>(t, in, width, out, adjust);
            else
                packAny<pack24Bgr>(t, in, width, out, adjust);
            break;
        default: break;
    }
}

void startRowOutput(DecodeSession& s, uint32_t rowBytes) {
    scratchRow = nullptr;
    if (!jpegDisplay.keptRows) scratchRow = static_cast<uint8_t*>(s.services->allocSmall(s, rowBytes ? rowBytes : 1));
}

uint8_t* nextKeptRow(DecodeSession& s) {
    int32_t& counter = keptCounter();
    if (!jpegDisplay.keptRows) return scratchRow;
    if (!jpegDisplay.keepRows) counter = 0;  // row 0 is scratch space
    uint8_t* row = s.services->accessArrayRow(s, jpegDisplay.keptRows, uint32_t(counter), true);
    ++counter;
    return row;
}

void finishRow(const uint8_t* row) {
    if (jpegDisplay.writeRow) jpegDisplay.writeRow(globals.outputRow, row, jpegDisplay.Lbuffer);
    ++globals.outputRow;
}

void emitGreyRow(DecodeSession& s, const uint8_t* y, uint32_t width) {
    if (jpegDisplay.keepRows && jpegDisplay.keptRows) {
        int32_t& counter = keptCounter();
        uint8_t* row = s.services->accessArrayRow(s, jpegDisplay.keptRows, uint32_t(counter), true);
        std::memcpy(row, y, width);
        ++counter;
    }
    finishRow(y);
}

}  // namespace sources
