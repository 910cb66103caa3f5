// The probe helpers, the card choice from the flags and the ordered list of selected modes.
#include <gtest/gtest.h>

#include <vector>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "setup/detect.h"
#include "setup/setup.h"
#include "tests/display_hw/hw_support.h"

using namespace display;
using namespace hwtest;
using setup::detection;

namespace {

class ProbeTest : public MachineTest {
protected:
    void SetUp() override {
        // The program's records first: boot then puts the BIOS recorder in.
        setup::resetProgram();
        MachineTest::SetUp();
    }
};

TEST_F(ProbeTest, RegisterBitsAreTriedBothWaysAndTheFirstValueWrittenBack) {
    // SR 02h (map mask) keeps its four plane bits on every VGA; bits above read back as written
    // or not depending on the core, so only the mask's bits are asked for.
    pc::outw(0x3C4, 0x0502);
    startLog();
    EXPECT_TRUE(setup::testRegisterBits(0x3C4, 0x02, 0x0F));
    const auto& log = ports().log();
    expectSteps(log, {outB(0x3C4, 0x02), inB(0x3C5), outW(0x3C4, 0x0F02), outB(0x3C4, 0x02), inB(0x3C5),
                      outW(0x3C4, 0x0002), outB(0x3C4, 0x02), inB(0x3C5),
                      outW(0x3C4, [](const std::vector<uint8_t>& r) { return uint16_t(0x02 | (r[0] << 8)); })});
    EXPECT_EQ(log[1].value & 0x0F, 0x05);

    // A register the plain VGA does not have reads open bus and fails.
    EXPECT_FALSE(setup::testRegisterBits(0x3C4, 0x10, 0xFF));
    EXPECT_FALSE(setup::testRegisterBits(0x3D4, 0x33, 0x0F));
}

TEST_F(ProbeTest, PortBitsFailOnAnOpenBus) {
    startLog();
    EXPECT_FALSE(setup::testPortBits(0x3CD, 0x3F));
    expectSteps(ports().log(), {inB(0x3CD), outB(0x3CD, 0x3F), inB(0x3CD), outB(0x3CD, 0x00), inB(0x3CD),
                                outB(0x3CD, [](const std::vector<uint8_t>& r) { return r[0]; })});
}

TEST_F(ProbeTest, BankAliasingOnAPlainVgaFindsOneMemoryAndRestoresTheScreen) {
    // Without a Paradise bank register both "banks" are the same byte: not independent.
    pc::pokeb(0xB800, 0, 'G');
    EXPECT_FALSE(setup::testBankAliasing());
    EXPECT_EQ(pc::peekb(0xB800, 0), 'G');
}

TEST(CardChoice, LaterFlagsOverwriteEarlierOnes) {
    struct Case {
        const char* what;
        std::vector<int> found;
        bool tridentNewChip;
        int16_t card;
    };
    const Case cases[] = {
        {"Everex board with a Trident chip", {everex, trident}, false, trident},
        {"Trident known only by its new-chip flag", {}, true, trident},
        {"Tseng 4000", {tseng, tseng4000}, false, tseng4000},
        {"older Tseng", {tseng}, false, tseng},
        {"Ahead A stays Ahead A", {aheadA}, false, aheadA},
        {"VESA", {vesa}, false, vesa},
        {"no flag at all", {}, false, s3Chips},
    };
    for (const Case& c : cases) {
        setup::DetectionResult d;
        for (int f : c.found) d.found[size_t(f)] = 1;
        d.tridentNewChip = c.tridentNewChip;
        EXPECT_EQ(setup::cardFromFlags(d), c.card) << c.what;
    }
}

// Catalogue rows used below.
constexpr int kVga320x200x8 = 0, kVga320x200x4 = 1, kVga640x350x4 = 2, kVga640x480x4 = 3;
constexpr int kVesa640x480x8 = 138, kVesa640x480x24 = 150, kVesa800x600x8 = 139, kVesa640x480x16 = 146;

std::vector<int16_t> selected() {
    std::vector<int16_t> rows;
    for (int16_t r : detection.selectedModes)
        if (r >= 0) rows.push_back(r);
    return rows;
}

TEST_F(ProbeTest, CatalogueRowsUsedHereAreTheOnesMeant) {
    const ModeCatalogue& c = builtInCatalogue();
    EXPECT_EQ(c[kVesa640x480x8], (VideoMode{vesa, 640, 480, depth8, 0x4F02, 0x0101, 640}));
    EXPECT_EQ(c[kVesa800x600x8], (VideoMode{vesa, 800, 600, depth8, 0x4F02, 0x0103, 800}));
    EXPECT_EQ(c[kVesa640x480x16], (VideoMode{vesa, 640, 480, depth16, 0x4F02, 0x0111, 1280}));
    EXPECT_EQ(c[kVesa640x480x24], (VideoMode{vesa, 640, 480, depth24, 0x4F02, 0x0112, 2048}));
}

TEST_F(ProbeTest, InsertKeepsDepthThenHeightOrder) {
    setup::insertSelectedMode(kVesa640x480x8, false);
    setup::insertSelectedMode(kVga640x480x4, false);
    setup::insertSelectedMode(kVesa640x480x24, false);  // a 24-bit mode goes after the others
    setup::insertSelectedMode(kVga320x200x8, false);
    setup::insertSelectedMode(kVga640x350x4, false);
    setup::insertSelectedMode(kVesa640x480x16, false);
    setup::insertSelectedMode(kVesa800x600x8, false);
    setup::insertSelectedMode(kVesa640x480x8, false);  // already there: nothing happens
    EXPECT_EQ(selected(), (std::vector<int16_t>{kVga640x350x4, kVga640x480x4, kVga320x200x8, kVesa640x480x8,
                                                kVesa800x600x8, kVesa640x480x16, kVesa640x480x24}));
    EXPECT_EQ(detection.selectedModes[setup::kSelectedSlots], -1);
}

TEST_F(ProbeTest, SameHeightBlocksOnlyDuringTheAutomaticChoice) {
    setup::insertSelectedMode(kVga320x200x8, true);
    setup::insertSelectedMode(kVga320x200x4, true);  // height 200 is taken
    EXPECT_EQ(selected(), (std::vector<int16_t>{kVga320x200x8}));
    setup::insertSelectedMode(kVga320x200x4, false);
    EXPECT_EQ(selected(), (std::vector<int16_t>{kVga320x200x4, kVga320x200x8}));
}

TEST_F(ProbeTest, AFullListDropsItsLastEntryAndNeverTouchesTheSentinel) {
    // The first 25 8-bit rows of the chip sets, then a 4-bit row that belongs in front.
    for (int row = 4, taken = 0; taken < 25; ++row)
        if (builtInCatalogue()[size_t(row)].depth == depth8) {
            setup::insertSelectedMode(row, false);
            ++taken;
        }
    ASSERT_EQ(selected().size(), 25u);
    std::vector<int16_t> before = selected();
    setup::insertSelectedMode(kVga640x350x4, false);
    std::vector<int16_t> after = selected();
    ASSERT_EQ(after.size(), 25u);
    EXPECT_EQ(after[0], kVga640x350x4);
    EXPECT_EQ(std::vector<int16_t>(after.begin() + 1, after.end()),
              std::vector<int16_t>(before.begin(), before.end() - 1));
    EXPECT_EQ(detection.selectedModes[25], -1);
    // A row that would go last finds no place.
    setup::insertSelectedMode(kVesa640x480x24, false);
    EXPECT_EQ(selected(), after);
}

TEST_F(ProbeTest, RowNumbersOutsideTheCatalogueAreIgnored) {
    for (int row : {-1, 181, 182, 5000}) setup::insertSelectedMode(row, false);
    setup::insertSelectedMode(176, false);  // a free row: card 0, width 0, inserted as the user asked
    EXPECT_EQ(selected(), (std::vector<int16_t>{176}));
}

}  // namespace
