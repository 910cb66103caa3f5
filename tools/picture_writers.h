// Small writers for the formats the viewer reads: the sample converter and the tests make their
// pictures with them. Rows are top-down RGB triples (grey: one byte per pixel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3
};

std::vector<uint8_t> writePpm(const RgbPicture& p);
// True-colour Targa, uncompressed, 24 bits, bottom-up as the format's default.
std::vector<uint8_t> writeTarga(const RgbPicture& p);
// 24-bit BMP, bottom-up, rows padded to four bytes.
std::vector<uint8_t> writeBmp(const RgbPicture& p);
// GIF of up to 256 colours: `indices` width x height, `palette` 3 bytes per colour. The codes are
// written without compression (a clear code before the table would grow), which every decoder reads.
std::vector<uint8_t> writeGif(int width, int height, const std::vector<uint8_t>& indices,
                              const std::vector<uint8_t>& palette, bool interlaced = false);
// A GIF from an RGB picture through a fixed 3-3-2 colour cube (the samples need no better).
std::vector<uint8_t> writeGifFromRgb(const RgbPicture& p);

bool saveFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace tools
