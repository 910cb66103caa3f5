// Every catalogue row on its own card's model: the mode set gives the row's screen, and a
// pattern written through the window with the addressing rule and switchBank lands in video
// memory where the scan-out shows it. Lines cross bank boundaries wherever 64 KB is not a
// multiple of the stride, so a routine that maps a bank wrongly moves whole stripes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/display_hw/hw_support.h"

using namespace display;
using namespace hwtest;

namespace {

uint8_t pattern(uint32_t y, uint32_t byte, uint32_t plane) {
    uint32_t k = y * 65521u + byte * 2654435761u + plane * 40503u;
    return uint8_t((k >> 13) ^ (k >> 5) ^ k);
}

int depthBits(int depth) {
    const int bits[] = {4, 8, 15, 16, 24};
    return bits[depth];
}

// The smallest memory size of a real board that holds the mode.
uint32_t memoryFor(const VideoMode& m) {
    uint64_t bytes = uint64_t(uint16_t(m.bytesPerLine)) * uint64_t(m.height) * (m.depth == depth4 ? 4 : 1);
    for (uint32_t kb : {256u, 512u, 1024u, 2048u, 4096u})
        if (uint64_t(kb) * 1024 >= bytes) return kb;
    return 4096;
}

// Walks one line's bytes through the window in pieces that stop at bank boundaries, switching
// banks only when the needed one differs from the current one, as the screen writer does.
template <typename Piece>
void forEachPiece(uint32_t y, uint32_t lineBytes, Piece piece) {
    uint32_t start = y * cardDriver.lineStride;
    uint32_t done = 0;
    while (done < lineBytes) {
        uint32_t offset = start + done;
        int16_t bank = int16_t(offset >> 16);
        if (bank != cardDriver.currentBank) switchBank(bank);
        uint32_t inBank = 0x10000 - (offset & 0xFFFF);
        uint32_t count = std::min(inBank, lineBytes - done);
        piece(uint16_t(offset), done, count);
        done += count;
    }
}

void selectPlane(uint32_t plane) {
    pc::outw(0x3C4, uint16_t(0x02 | ((1u << plane) << 8)));  // map mask: write this plane
    pc::outw(0x3CE, uint16_t(0x04 | (plane << 8)));          // read map select
}

// DAC entry i gets a colour from which i can be told back: red i & 63, green i >> 2.
void loadTellingPalette() {
    pc::outb(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        pc::outb(0x3C9, uint8_t(i & 63));
        pc::outb(0x3C9, uint8_t(i >> 2));
        pc::outb(0x3C9, 0);
    }
    for (uint8_t i = 0; i < 16; ++i) {  // attribute palette: identity
        pc::Regs r;
        r.ax = 0x1000;
        r.bx = uint16_t(i | (i << 8));
        pc::int10(r);
    }
}

// Rows whose register sequences or mode numbers, issued as the programs must issue them, do not
// give the row's screen on the real chip. The test holds them to exactly that outcome.
struct KnownFault {
    int row;
    int shownDepthBits;  // -1: the screen is right but the banks wrap; 0: text; else the depth shown
    const char* why;
};
const KnownFault kKnownFaults[] = {
    {30, 0, "AX = 0002h is the standard BIOS mode 02h, an 80x25 text mode, on every VGA BIOS"},
    {35, -1, "Everex has two bank bits (SR 08h bit 7, Misc bit 5): the window reaches 256 KB"},
    {36, -1, "Everex: 256 KB reachable, as above"},
    {90, -1, "the ET3000's segment register has three bank bits: 512 KB, the most that chip carries"},
    {161, -1, "S3 CR 35h holds bank bits 0-3 (1 MB); the routine never writes the high bits in CR 51h"},
    {162, 15, "S3's BIOS mode 0301h is 640x480 in 32k colours, the number the 15-bit row uses too"},
};

const KnownFault* knownFault(int row) {
    for (const KnownFault& k : kKnownFaults)
        if (k.row == row) return &k;
    return nullptr;
}

class CatalogueRow : public MachineTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {}
};

TEST_P(CatalogueRow, ShowsAPatternWrittenThroughTheBanks) {
    const int rowNumber = GetParam();
    const VideoMode m = builtInCatalogue()[size_t(rowNumber)];
    const uint32_t kb = memoryFor(m);
    SCOPED_TRACE(std::string(cardName(m.card)) + " " + std::to_string(m.width) + "x" + std::to_string(m.height) + "/" +
                 std::to_string(depthBits(m.depth)) + " on " + modelName(m.card) + ":" + std::to_string(kb));
    boot(modelName(m.card), kb);

    selectCardDriver(m.card);
    setVideoMode(uint16_t(m.modeAX), uint16_t(m.modeBX), uint16_t(m.bytesPerLine), m.card);
    pc::Screen screen = machine->scanOut();
    const KnownFault* known = knownFault(rowNumber);
    if (known && known->shownDepthBits >= 0) {
        EXPECT_EQ(screen.text ? 0 : screen.depthBits, known->shownDepthBits) << known->why;
        return;
    }
    ASSERT_FALSE(screen.text);
    ASSERT_EQ(screen.width, m.width);
    ASSERT_EQ(screen.height, m.height);
    ASSERT_EQ(screen.depthBits, depthBits(m.depth));

    const uint32_t height = uint32_t(m.height);
    const uint32_t lineBytes = cardDriver.lineStride;
    const uint32_t planes = m.depth == depth4 ? 4 : 1;
    if (m.depth <= depth8) loadTellingPalette();

    std::vector<uint8_t> line(lineBytes), back(lineBytes);
    for (uint32_t plane = 0; plane < planes; ++plane) {
        if (planes > 1) selectPlane(plane);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t b = 0; b < lineBytes; ++b) line[b] = pattern(y, b, plane);
            forEachPiece(y, lineBytes, [&](uint16_t offset, uint32_t at, uint32_t count) {
                pc::copyToWindow(offset, &line[at], count);
            });
        }
    }
    int wrong = 0;
    std::string firstWrong;
    for (uint32_t plane = 0; plane < planes; ++plane) {
        if (planes > 1) selectPlane(plane);
        for (uint32_t y = 0; y < height; ++y) {
            forEachPiece(y, lineBytes, [&](uint16_t offset, uint32_t at, uint32_t count) {
                pc::copyFromWindow(offset, &back[at], count);
            });
            for (uint32_t b = 0; b < lineBytes; ++b)
                if (back[b] != pattern(y, b, plane) && wrong++ == 0)
                    firstWrong =
                        "plane " + std::to_string(plane) + " line " + std::to_string(y) + " byte " + std::to_string(b);
        }
    }
    if (known) {
        EXPECT_GT(wrong, 0) << known->why;
        return;
    }
    ASSERT_EQ(wrong, 0) << "first wrong byte read back: " << firstWrong;
    if (planes > 1) pc::outw(0x3C4, 0x0F02);

    screen = machine->scanOut();
    for (uint32_t y = 0; y < height && wrong == 0; ++y) {
        for (uint32_t x = 0; x < uint32_t(m.width); ++x) {
            const uint8_t* px = &screen.rgb[(size_t(y) * screen.width + x) * 3];
            // What the pixel must show, as the top bits of each channel.
            uint32_t want[3], got[3];
            int shift[3];
            switch (m.depth) {
                case depth4: {
                    uint32_t index = 0;
                    for (uint32_t p = 0; p < 4; ++p) index |= ((pattern(y, x / 8, p) >> (7 - x % 8)) & 1u) << p;
                    want[0] = index & 63, want[1] = index >> 2, want[2] = 0;
                    shift[0] = shift[1] = shift[2] = 2;
                    break;
                }
                case depth8: {
                    uint32_t v = pattern(y, x, 0);
                    want[0] = v & 63, want[1] = v >> 2, want[2] = 0;
                    shift[0] = shift[1] = shift[2] = 2;
                    break;
                }
                case depth15:
                case depth16: {
                    uint32_t w = pattern(y, 2 * x, 0) | (pattern(y, 2 * x + 1, 0) << 8);
                    bool five = m.depth == depth15;
                    want[0] = five ? (w >> 10) & 31 : w >> 11;
                    want[1] = five ? (w >> 5) & 31 : (w >> 5) & 63;
                    want[2] = w & 31;
                    shift[0] = shift[2] = 3;
                    shift[1] = five ? 3 : 2;
                    break;
                }
                default:  // 24-bit: blue, green, red in memory
                    want[0] = pattern(y, 3 * x + 2, 0), want[1] = pattern(y, 3 * x + 1, 0),
                    want[2] = pattern(y, 3 * x, 0);
                    shift[0] = shift[1] = shift[2] = 0;
            }
            for (int c = 0; c < 3; ++c) got[c] = px[c] >> shift[c];
            if ((got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) && wrong++ == 0)
                ADD_FAILURE() << "scan-out pixel " << x << "," << y << ": got " << got[0] << "/" << got[1] << "/"
                              << got[2] << " want " << want[0] << "/" << want[1] << "/" << want[2];
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::string rowName(const ::testing::TestParamInfo<int>& info) {
    const VideoMode& m = builtInCatalogue()[size_t(info.param)];
    std::string card = modelName(m.card);
    card.erase(std::remove(card.begin(), card.end(), '-'), card.end());
    return "row" + std::to_string(info.param) + "_" + card + "_" + std::to_string(m.width) + "x" +
           std::to_string(m.height) + "_" + std::to_string(depthBits(m.depth));
}

INSTANTIATE_TEST_SUITE_P(AllRows, CatalogueRow, ::testing::Range(0, kBuiltInModes), rowName);

}  // namespace
