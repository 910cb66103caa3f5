/*
 * Holds the built-in table of graphics modes that each card kind offers, plus a writable copy of
 * it. Each row gives the card kind, width, height and pixel depth, the AX and BX values for the
 * video BIOS, and the bytes per scan line. setVideoMode takes exactly that AX, BX and
 * bytes-per-line triple; it keeps the last as the line stride, and together with the height that
 * stride decides how many 64 KB banks a clear covers. Rows are grouped by card, followed by free
 * rows for custom modes and one row with card -1. resetState copies the constant table over the
 * working one again.
 */
#include "display/mode_catalogue.h"

namespace display {

namespace {

// Builds one row at compile time, narrowing each number to a 16-bit field. Because modeAX passes
// through uint16_t first, 0xFFF1 is stored as -15. setVideoMode's uint16_t cast then turns it back
// into FFF1h, which matches the FFF0h mask and takes the Tseng 4000 hi-colour path with DAC format
// FFF1h & 7 = 1. Rows written as 0x10F0 or 0x10E0 miss that mask and reach the BIOS unchanged.
// Strides up to 2560 fit an int16_t as they are.
constexpr VideoMode row(VideoCard card, int width, int height, PixelDepth depth, int modeAX, int modeBX,
                        int bytesPerLine) {
    // modeAX values FFF0h..FFFFh do not fit a signed word; they are kept as their bit pattern.
    return VideoMode{card,
                     int16_t(width),
                     int16_t(height),
                     depth,
                     int16_t(uint16_t(modeAX)),
                     int16_t(uint16_t(modeBX)),
                     int16_t(bytesPerLine)};
}

// A free row, with every field zero. Since its height and bytesPerLine are 0, banksFor returns 0
// for it, so clearing that geometry touches no bank; negative sizes typed into a custom row also
// give 0. As a worked case, a custom row of 600 lines at 800 bytes gives 480,000 bytes, and
// (480000 + 65535) >> 16 = 8 banks.
constexpr VideoMode kFree{0, 0, 0, 0, 0, 0, 0};
// The closing row, whose card of -1 marks the end of the table. enterMode ignores any slot whose
// card is below zero. The benches append this same row to their mode lists before
// writeConfiguration writes them out.
constexpr VideoMode kClosing{-1, 0, 0, 0, 0, 0, 0};

// Plain VGA first, then cards 0 to 18. Tseng 4000 24-bit rows with BX = xxFFh pass FFh in BL and
// the mode number in BH; two ways of reaching 640x350 and 640x480 true colour are offered and the
// user keeps whichever works.
constexpr ModeCatalogue kCatalogue = {
    // VGA
    row(plainVga, 320, 200, depth8, 0x0013, 0x0000, 320),
    row(plainVga, 320, 200, depth4, 0x000D, 0x0000, 40),
    row(plainVga, 640, 350, depth4, 0x0010, 0x0000, 80),
    row(plainVga, 640, 480, depth4, 0x0012, 0x0000, 80),
    // Ahead A
    row(aheadA, 800, 600, depth4, 0x0071, 0x0000, 100),
    row(aheadA, 1024, 768, depth4, 0x0074, 0x0000, 128),
    row(aheadA, 640, 400, depth8, 0x0060, 0x0000, 640),
    row(aheadA, 640, 480, depth8, 0x0061, 0x0000, 640),
    row(aheadA, 800, 600, depth8, 0x0062, 0x0000, 800),
    // Ahead B
    row(aheadB, 800, 600, depth4, 0x0071, 0x0000, 100),
    row(aheadB, 1024, 768, depth4, 0x0074, 0x0000, 128),
    row(aheadB, 640, 400, depth8, 0x0060, 0x0000, 640),
    row(aheadB, 640, 480, depth8, 0x0061, 0x0000, 640),
    row(aheadB, 800, 600, depth8, 0x0062, 0x0000, 800),
    row(aheadB, 1024, 768, depth8, 0x0063, 0x0000, 1024),
    // ATI
    row(ati, 640, 480, depth4, 0x0012, 0x0000, 80),
    row(ati, 800, 600, depth4, 0x0054, 0x0000, 100),
    row(ati, 1024, 768, depth4, 0x0055, 0x0000, 128),
    row(ati, 640, 400, depth8, 0x0061, 0x0000, 640),
    row(ati, 640, 480, depth8, 0x0062, 0x0000, 640),
    row(ati, 800, 600, depth8, 0x0063, 0x0000, 800),
    row(ati, 1024, 768, depth8, 0x0064, 0x0000, 1024),
    row(ati, 640, 480, depth15, 0x0072, 0x0000, 1280),
    row(ati, 800, 600, depth15, 0x0073, 0x0000, 1600),
    row(ati, 640, 480, depth24, 0x0075, 0x0000, 2048),
    // Chips & tech
    row(chipsTech, 800, 600, depth4, 0x0070, 0x0000, 100),
    row(chipsTech, 1024, 768, depth4, 0x0072, 0x0000, 128),
    row(chipsTech, 640, 400, depth8, 0x0078, 0x0000, 640),
    row(chipsTech, 640, 480, depth8, 0x0079, 0x0000, 640),
    row(chipsTech, 800, 600, depth8, 0x007B, 0x0000, 800),
    // Everex
    row(everex, 800, 600, depth4, 0x0002, 0x0000, 100),
    row(everex, 1024, 768, depth4, 0x0020, 0x0000, 128),
    row(everex, 1280, 1024, depth4, 0x0021, 0x0000, 160),
    row(everex, 640, 400, depth8, 0x0014, 0x0030, 640),
    row(everex, 512, 480, depth8, 0x0015, 0x0030, 512),
    row(everex, 640, 480, depth8, 0x0030, 0x0030, 640),
    row(everex, 800, 600, depth8, 0x0031, 0x0030, 800),
    // Oak-tek
    row(oakTek, 800, 600, depth4, 0x0052, 0x0000, 100),
    row(oakTek, 1024, 768, depth4, 0x0056, 0x0000, 128),
    row(oakTek, 1280, 1024, depth4, 0x0058, 0x0000, 160),
    row(oakTek, 640, 480, depth8, 0x0053, 0x0000, 640),
    row(oakTek, 800, 600, depth8, 0x0054, 0x0000, 800),
    row(oakTek, 1024, 768, depth8, 0x0059, 0x0000, 1024),
    row(oakTek, 640, 400, depth15, 0x005B, 0x0000, 1280),
    row(oakTek, 640, 480, depth15, 0x005C, 0x0000, 1280),
    // Genoa
    row(genoa, 800, 600, depth4, 0x0079, 0x0000, 100),
    row(genoa, 1024, 768, depth4, 0x005F, 0x0000, 128),
    row(genoa, 640, 400, depth8, 0x007E, 0x0000, 640),
    row(genoa, 640, 480, depth8, 0x005C, 0x0000, 640),
    row(genoa, 720, 512, depth8, 0x005D, 0x0000, 720),
    row(genoa, 800, 600, depth8, 0x005E, 0x0000, 800),
    // NCR
    row(ncr, 800, 600, depth4, 0x0058, 0x0000, 100),
    row(ncr, 1024, 768, depth4, 0x005D, 0x0000, 128),
    row(ncr, 1280, 1024, depth4, 0x0067, 0x0000, 160),
    row(ncr, 640, 400, depth8, 0x005E, 0x0000, 640),
    row(ncr, 640, 480, depth8, 0x005F, 0x0000, 640),
    row(ncr, 800, 600, depth8, 0x005C, 0x0000, 800),
    row(ncr, 1024, 768, depth8, 0x0061, 0x0000, 1024),
    row(ncr, 1280, 1024, depth8, 0x006A, 0x0000, 1280),
    row(ncr, 640, 480, depth15, 0x0071, 0x0000, 1280),
    row(ncr, 800, 600, depth15, 0x0072, 0x0000, 1600),
    row(ncr, 640, 480, depth16, 0x0078, 0x0000, 1280),
    row(ncr, 800, 600, depth16, 0x0079, 0x0000, 1600),
    // Paradise
    row(paradise, 800, 600, depth4, 0x0058, 0x0000, 100),
    row(paradise, 1024, 768, depth4, 0x005D, 0x0000, 128),
    row(paradise, 1280, 1024, depth4, 0x0064, 0x0000, 160),
    row(paradise, 640, 400, depth8, 0x005E, 0x0000, 640),
    row(paradise, 640, 480, depth8, 0x005F, 0x0000, 640),
    row(paradise, 800, 600, depth8, 0x005C, 0x0000, 800),
    row(paradise, 1024, 768, depth8, 0x0060, 0x0000, 1024),
    row(paradise, 320, 200, depth15, 0x0068, 0x0000, 640),
    row(paradise, 640, 400, depth15, 0x0061, 0x0000, 1280),
    row(paradise, 640, 480, depth15, 0x0062, 0x0000, 1280),
    row(paradise, 800, 600, depth15, 0x0063, 0x0000, 1600),
    // Trident
    row(trident, 800, 600, depth4, 0x005B, 0x0000, 100),
    row(trident, 1024, 768, depth4, 0x005F, 0x0000, 128),
    row(trident, 640, 400, depth8, 0x005C, 0x0000, 640),
    row(trident, 640, 480, depth8, 0x005D, 0x0000, 640),
    row(trident, 800, 600, depth8, 0x005E, 0x0000, 800),
    row(trident, 1024, 768, depth8, 0x0062, 0x0000, 1024),
    row(trident, 640, 480, depth15, 0x0074, 0x0000, 1280),
    row(trident, 800, 600, depth15, 0x0076, 0x0000, 1600),
    row(trident, 640, 480, depth16, 0x0075, 0x0000, 1280),
    row(trident, 800, 600, depth16, 0x0077, 0x0000, 1600),
    // Tseng
    row(tseng, 800, 600, depth4, 0x0029, 0x0000, 100),
    row(tseng, 1024, 768, depth4, 0x0037, 0x0000, 128),
    row(tseng, 1280, 1024, depth4, 0x003D, 0x0000, 160),
    row(tseng, 640, 350, depth8, 0x002D, 0x0000, 640),
    row(tseng, 640, 480, depth8, 0x002E, 0x0000, 640),
    row(tseng, 800, 600, depth8, 0x0030, 0x0000, 800),
    row(tseng, 1024, 768, depth8, 0x0038, 0x0000, 1024),
    // Tseng 4000
    row(tseng4000, 800, 600, depth4, 0x0029, 0x0000, 100),
    row(tseng4000, 1024, 768, depth4, 0x0037, 0x0000, 128),
    row(tseng4000, 1280, 1024, depth4, 0x003D, 0x0000, 160),
    row(tseng4000, 640, 350, depth8, 0x002D, 0x0000, 640),
    row(tseng4000, 640, 400, depth8, 0x002F, 0x0000, 640),
    row(tseng4000, 640, 480, depth8, 0x002E, 0x0000, 640),
    row(tseng4000, 800, 600, depth8, 0x0030, 0x0000, 800),
    row(tseng4000, 1024, 768, depth8, 0x0038, 0x0000, 1024),
    row(tseng4000, 640, 350, depth15, 0xFFF1, 0x002D, 1280),
    row(tseng4000, 640, 400, depth15, 0xFFF1, 0x002F, 1280),
    row(tseng4000, 640, 480, depth15, 0xFFF1, 0x002E, 1280),
    row(tseng4000, 800, 600, depth15, 0xFFF1, 0x0030, 1600),
    row(tseng4000, 1024, 768, depth15, 0xFFF1, 0x0038, 2048),
    row(tseng4000, 640, 400, depth16, 0xFFF2, 0x002F, 1280),
    row(tseng4000, 640, 480, depth16, 0xFFF2, 0x002E, 1280),
    row(tseng4000, 800, 600, depth16, 0xFFF2, 0x0030, 1600),
    row(tseng4000, 1024, 768, depth16, 0xFFF2, 0x0038, 2048),
    row(tseng4000, 640, 350, depth24, 0xFFF3, 0x2DFF, 2048),
    row(tseng4000, 640, 350, depth24, 0x10F0, 0x2DFF, 1920),
    row(tseng4000, 640, 400, depth24, 0x10F0, 0x2FFF, 1920),
    row(tseng4000, 640, 480, depth24, 0x10F0, 0x2EFF, 1920),
    row(tseng4000, 640, 480, depth24, 0x10F0, 0x003E, 2048),
    row(tseng4000, 640, 480, depth24, 0x10E0, 0x002E, 2048),
    // Video 7
    row(video7, 800, 600, depth4, 0x0062, 0x0000, 100),
    row(video7, 1024, 768, depth4, 0x0065, 0x0000, 128),
    row(video7, 640, 400, depth8, 0x0066, 0x0067, 640),
    row(video7, 640, 480, depth8, 0x0067, 0x0067, 640),
    row(video7, 800, 600, depth8, 0x0069, 0x0067, 800),
    row(video7, 1024, 768, depth8, 0x006A, 0x0067, 1024),
    // Cirrus
    row(cirrus, 800, 600, depth4, 0x0058, 0x0000, 100),
    row(cirrus, 1024, 768, depth4, 0x005D, 0x0000, 128),
    row(cirrus, 1280, 1024, depth4, 0x006C, 0x0000, 160),
    row(cirrus, 640, 480, depth8, 0x005F, 0x0000, 640),
    row(cirrus, 800, 600, depth8, 0x005C, 0x0000, 800),
    row(cirrus, 1024, 768, depth8, 0x0060, 0x0000, 1024),
    row(cirrus, 640, 480, depth15, 0x0066, 0x0000, 1280),
    row(cirrus, 800, 600, depth15, 0x0067, 0x0000, 1600),
    row(cirrus, 320, 200, depth16, 0x006F, 0x0000, 640),
    row(cirrus, 640, 480, depth16, 0x0064, 0x0000, 1280),
    row(cirrus, 800, 600, depth16, 0x0065, 0x0000, 1600),
    row(cirrus, 320, 200, depth24, 0x0070, 0x0000, 960),
    row(cirrus, 640, 480, depth24, 0x0071, 0x0000, 2048),
    // Compaq
    row(compaq, 640, 480, depth8, 0x002E, 0x0000, 1024),
    // VESA
    row(vesa, 800, 600, depth4, 0x4F02, 0x0102, 100),
    row(vesa, 1024, 768, depth4, 0x4F02, 0x0104, 128),
    row(vesa, 1280, 1024, depth4, 0x4F02, 0x0106, 160),
    row(vesa, 640, 400, depth8, 0x4F02, 0x0100, 640),
    row(vesa, 640, 480, depth8, 0x4F02, 0x0101, 640),
    row(vesa, 800, 600, depth8, 0x4F02, 0x0103, 800),
    row(vesa, 1024, 768, depth8, 0x4F02, 0x0105, 1024),
    row(vesa, 1280, 1024, depth8, 0x4F02, 0x0107, 1280),
    row(vesa, 640, 480, depth15, 0x4F02, 0x0110, 1280),
    row(vesa, 800, 600, depth15, 0x4F02, 0x0113, 1600),
    row(vesa, 1024, 768, depth15, 0x4F02, 0x0116, 2048),
    row(vesa, 1280, 1024, depth15, 0x4F02, 0x0119, 2560),
    row(vesa, 640, 480, depth16, 0x4F02, 0x0111, 1280),
    row(vesa, 800, 600, depth16, 0x4F02, 0x0114, 1600),
    row(vesa, 1024, 768, depth16, 0x4F02, 0x0117, 2048),
    row(vesa, 1280, 1024, depth16, 0x4F02, 0x011A, 2560),
    row(vesa, 640, 480, depth24, 0x4F02, 0x0112, 2048),
    row(vesa, 800, 600, depth24, 0x4F02, 0x0115, 2400),
    // S3 chips
    row(s3Chips, 800, 600, depth4, 0x4F02, 0x0102, 100),
    row(s3Chips, 1024, 768, depth4, 0x4F02, 0x0104, 128),
    row(s3Chips, 1280, 1024, depth4, 0x4F02, 0x0106, 160),
    row(s3Chips, 640, 480, depth8, 0x4F02, 0x0201, 640),
    row(s3Chips, 800, 600, depth8, 0x4F02, 0x0203, 800),
    row(s3Chips, 1024, 768, depth8, 0x4F02, 0x0205, 1024),
    row(s3Chips, 640, 480, depth15, 0x4F02, 0x0301, 1280),
    row(s3Chips, 640, 480, depth16, 0x4F02, 0x0211, 1280),
    row(s3Chips, 800, 600, depth16, 0x4F02, 0x0214, 1600),
    row(s3Chips, 1280, 1024, depth16, 0x4F02, 0x021A, 2560),
    row(s3Chips, 640, 480, depth24, 0x4F02, 0x0301, 2048),
    // Speedstar 24X
    row(speedstar24x, 640, 400, depth8, 0x005E, 0x0000, 640),
    row(speedstar24x, 640, 480, depth8, 0x005F, 0x0000, 640),
    row(speedstar24x, 800, 600, depth8, 0x005C, 0x0000, 800),
    row(speedstar24x, 1024, 768, depth8, 0x0060, 0x0000, 1024),
    row(speedstar24x, 640, 480, depth15, 0x0062, 0x0000, 1280),
    row(speedstar24x, 800, 600, depth15, 0x0063, 0x0000, 1600),
    row(speedstar24x, 640, 480, depth24, 0x0072, 0x0000, 1920),
    // RealTek 3106
    row(realtek3106, 640, 400, depth8, 0x0025, 0x0000, 640),
    row(realtek3106, 640, 480, depth8, 0x0026, 0x0000, 640),
    row(realtek3106, 800, 600, depth8, 0x0027, 0x0000, 800),
    row(realtek3106, 1024, 768, depth8, 0x0028, 0x0000, 1024),
    row(realtek3106, 1280, 1024, depth8, 0x0037, 0x0000, 1280),
    // Free rows for custom modes.
    kFree,
    kFree,
    kFree,
    kFree,
    kFree,
    kFree,
    kClosing,
};

}  // namespace

// Returns the constant table itself rather than a copy. resetState copies it into modeCatalogue,
// so any custom rows stored in the working table are lost there, while this table stays as built.
// As a worked case, the VESA 1280x1024 16-bit row covers 2560 x 1024 = 2,621,440 bytes, which is
// exactly 40 banks of 65536.
const ModeCatalogue& builtInCatalogue() { return kCatalogue; }

// The working table, initialised from kCatalogue before main and writable, unlike the constant. A
// 640x480 8-bit row fills 307,200 bytes, and banksFor rounds that up: (307200 + 65535) >> 16 = 5
// banks, with the last only partly used. In 4-bit rows the bytes per line count one plane, width /
// 8 (800 / 8 = 100), which matches pixelByteOffset's x / 8. Some strides are wider than width
// times pixel bytes, such as Compaq's 1024 for 640 pixels or 2048 for 640-wide 24-bit rows. They
// leave unused bytes at the end of each line, and those bytes still count toward the banks
// cleared.
ModeCatalogue modeCatalogue = kCatalogue;

}  // namespace display
