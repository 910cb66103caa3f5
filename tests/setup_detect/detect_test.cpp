// Card detection on the chip-set models. What is found follows from how each real board answers
// the probes; where a board is found as another kind, the table says why.
#include "setup/detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "platform/bda.h"
#include "setup/setup.h"
#include "tests/display_hw/hw_support.h"

using namespace display;
using namespace hwtest;
using setup::detection;

namespace {

class DetectTest : public MachineTest {
protected:
    // Resets the program's detection records and then boots the named adapter with the given
    // memory in KB; the loops below call it for every model and size, so no flags or selected
    // modes carry over from the previous board.
    void bootFresh(const std::string& adapter, uint32_t kb) {
        // The program's records first: boot then puts the BIOS recorder in.
        setup::resetProgram();
        boot(adapter, kb);
    }
    // Each test starts on a plain VGA with 256 KB, the board on which no chip-set probe answers;
    // tests that need another model boot again.
    void SetUp() override { bootFresh("vga", 256); }
};

struct Board {
    const char* model;
    // Index s here matches sizes[s] in the test, so card[1] is the card expected on a 512 KB
    // board.
    int16_t card[3];  // at 256 KB, 512 KB, 1 MB; -1: nothing identified
    // tseng4000Flag is checked against found[tseng4000] for every model, not only the Tseng ones,
    // so a stray flag on any board fails.
    bool tseng4000Flag, tridentNewChip;
    // Memory flags at 256 KB, 512 KB and 1 MB.
    bool m512[3], m1M[3];
    const char* why;
};

// Each row runs at all three sizes; for example compaq at 256 KB expects -1, so detectCard must
// return 0 there while its memory flags are still checked as all zero.
const Board kBoards[] = {
    {"vga", {-1, -1, -1}, false, false, {0, 0, 0}, {0, 0, 0}, "no chip-set register answers"},
    {"ahead-a", {aheadA, aheadA, aheadA}, false, false, {1, 1, 1}, {0, 0, 0}, "memory is assumed"},
    {"ahead-b", {aheadB, aheadB, aheadB}, false, false, {1, 1, 1}, {0, 0, 0}, "memory is assumed"},
    {"ati", {ati, ati, ati}, false, false, {0, 1, 1}, {0, 0, 0}, "extended register BBh bit 5"},
    {"chips",
     {chipsTech, chipsTech, chipsTech},
     false,
     false,
     {0, 1, 1},
     {0, 0, 0},
     "BIOS 5F00h answers the memory in BH"},
    {"everex", {everex, everex, everex}, false, false, {0, 1, 1}, {0, 0, 0}, "BIOS 7000h answers the memory in CH"},
    {"oak", {oakTek, oakTek, oakTek}, false, false, {0, 1, 1}, {0, 0, 0}, "OTI register 0Dh bit 7"},
    {"genoa", {genoa, genoa, genoa}, false, false, {1, 1, 1}, {0, 0, 0}, "memory is assumed"},
    {"ncr", {ncr, ncr, ncr}, false, false, {1, 1, 1}, {0, 0, 0}, "memory is assumed"},
    {"paradise", {paradise, paradise, paradise}, false, false, {0, 1, 1}, {0, 0, 0}, "PR1 (GR 0Bh) bit 7"},
    {"trident", {trident, trident, trident}, false, true, {0, 1, 1}, {0, 0, 0}, "a new chip: CR 1Fh bits 0-1"},
    {"tseng", {tseng, tseng, tseng}, false, false, {1, 1, 1}, {0, 0, 0}, "memory is assumed for the older chip"},
    {"tseng4000", {tseng4000, tseng4000, tseng4000}, true, false, {0, 1, 1}, {0, 0, 0}, "CR 37h"},
    {"video7", {video7, video7, video7}, false, false, {0, 1, 1}, {0, 0, 1}, "BIOS 6F07h answers 256 KB units in AH"},
    {"cirrus",
     {cirrus, cirrus, cirrus},
     false,
     false,
     {0, 0, 0},
     {0, 0, 0},
     "the Cirrus probe sets no memory flag, so the card gets only the VGA modes"},
    {"compaq",
     {-1, compaq, compaq},
     false,
     false,
     {0, 1, 1},
     {0, 0, 0},
     "BF03h CL bit 6 tells the 256-colour mode (480 KB) is there; a 256 KB board lacks it and is not taken"},
    {"vesa", {vesa, vesa, vesa}, false, false, {1, 1, 1}, {0, 0, 0}, "a VESA BIOS is taken with 512 KB only"},
    {"s3",
     {vesa, vesa, vesa},
     false,
     false,
     {1, 1, 1},
     {0, 0, 0},
     "an S3 board carries a VESA BIOS, which answers before any chip is probed"},
    {"speedstar",
     {paradise, paradise, paradise},
     false,
     false,
     {0, 1, 1},
     {0, 0, 0},
     "its chip is Paradise-compatible and answers the Paradise probe"},
    {"realtek", {-1, -1, -1}, false, false, {0, 0, 0}, {0, 0, 0}, "no probe knows the RealTek chip"},
};

TEST_F(DetectTest, EachBoardIsFoundAsTheRealOneWouldBe) {
    const uint32_t sizes[] = {256, 512, 1024};
    for (const Board& b : kBoards) {
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(std::string(b.model) + ":" + std::to_string(sizes[s]) + " (" + b.why + ")");
            bootFresh(b.model, sizes[s]);
            // detectCard answers 1 when some card is identified and 0 otherwise, and must leave
            // the same value in the stored flags' result.
            int16_t result = setup::detectCard();
            const setup::DetectionResult& d = detection.flags;
            EXPECT_EQ(result, b.card[s] >= 0 ? 1 : 0);
            EXPECT_EQ(d.result, result);
            // The card is asked of cardFromFlags only when one is expected, because with no flag
            // set that function still names a card (s3Chips).
            if (b.card[s] >= 0) {
                EXPECT_EQ(setup::cardFromFlags(d), b.card[s]);
            }
            EXPECT_EQ(d.found[tseng4000], b.tseng4000Flag ? 1 : 0);
            EXPECT_EQ(d.tridentNewChip, b.tridentNewChip ? 1 : 0);
            EXPECT_EQ(d.memoryAtLeast512K, b.m512[s] ? 1 : 0);
            EXPECT_EQ(d.memoryAtLeast1M, b.m1M[s] ? 1 : 0);
        }
    }
}

// Logging starts and the BIOS call list is cleared only after the first call, so any port access
// or BIOS call made by the second call would show up in the empty checks below.
TEST_F(DetectTest, ASecondCallAnswersFromMemory) {
    bootFresh("tseng4000", 1024);
    int16_t first = setup::detectCard();
    // A copy, not a reference, so the comparison afterwards sees whether the second call rewrote
    // the found flags.
    auto flags = detection.flags;
    startLog();
    BiosRecorder::calls.clear();
    EXPECT_EQ(setup::detectCard(), first);
    EXPECT_TRUE(ports().log().empty());
    EXPECT_TRUE(BiosRecorder::calls.empty());
    EXPECT_EQ(detection.flags.found, flags.found);
}

// Reads the 80x25 colour text page at segment B800h, where each cell is a character byte followed
// by an attribute byte; only the even offsets are taken, so string index 81 is row 1, column 1
// (offset 162).
std::string screenText() {
    std::string text;
    for (uint16_t cell = 0; cell < 80 * 25; ++cell) text += char(pc::peekb(0xB800, uint16_t(cell * 2)));
    return text;
}

// The lines the no-card path is expected to print, each searched for verbatim in the screen text.
const char* const kNoCardMessages[] = {"No super VGA video card detected.",
                                       "However, this program supports several that that it can't detect.",
                                       "Defaulting to VGA modes.", "Hit any key."};

// Only card, size and depth are compared, so the mode call numbers and line widths of a catalogue
// row do not affect these tests.
struct Shown {
    int16_t card, width, height, depth;
    bool operator==(const Shown&) const = default;
};

// Selected slots hold catalogue row numbers; negative entries are unused slots and are skipped,
// keeping the list in slot order.
std::vector<Shown> selectedShown() {
    std::vector<Shown> out;
    for (int16_t r : detection.selectedModes)
        if (r >= 0) {
            const VideoMode& m = modeCatalogue[size_t(r)];
            out.push_back({m.card, m.width, m.height, m.depth});
        }
    return out;
}

TEST_F(DetectTest, VgaAloneSaysSoWaitsForAKeyAndChoosesTheVgaModes) {
    // The key is queued before the call so the wait after the message returns at once instead of
    // blocking the test.
    machine->bda().pushKey(0x1C0D);
    EXPECT_EQ(setup::autoSelectModes(), 1);
    // Each message on a line of its own, from the first column.
    for (const char* line : kNoCardMessages) {
        size_t at = screenText().find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // One screen cell per string character makes a multiple of 80 mean the message starts at
        // column 0 of some row.
        EXPECT_EQ(at % 80, 0u) << line;
    }
    EXPECT_FALSE(pc::keyWaiting());  // the key was taken
    EXPECT_EQ(detection.detectedCard, plainVga);
    // 320x200 16 colours is left out beside the 256-colour mode of the same height.
    EXPECT_EQ(
        selectedShown(),
        (std::vector<Shown>{{plainVga, 640, 350, depth4}, {plainVga, 640, 480, depth4}, {plainVga, 320, 200, depth8}}));
}

// Quiet alone suppresses the message and the key wait, so the queued key is still waiting
// afterwards; skipping detection shows the message even in quiet mode.
TEST_F(DetectTest, QuietModeSaysNothingUnlessTheUserSkippedTheTest) {
    struct Case {
        bool quiet, avoid, shown;
    };
    const Case cases[] = {{true, false, false}, {true, true, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quiet) + "/" + std::to_string(c.avoid));
        bootFresh("tseng4000", 1024);
        detection.quiet = c.quiet;
        detection.avoidDetection = c.avoid;
        machine->bda().pushKey(0x1C0D);
        startLog();
        setup::autoSelectModes();
        EXPECT_EQ(screenText().find(kNoCardMessages[0]) != std::string::npos, c.shown);
        // The key is consumed only where the message and its wait appear, so a waiting key marks a
        // run that showed nothing.
        EXPECT_EQ(pc::keyWaiting(), !c.shown);
        if (c.avoid) {
            // Skipping the test means no probe at all, and the VGA modes.
            EXPECT_FALSE(detection.probed);
            EXPECT_EQ(detection.detectedCard, plainVga);
            EXPECT_EQ(selectedShown().size(), 3u);
        }
    }
}

TEST_F(DetectTest, VesaAt512KTakesModesUpTo512K) {
    // A VESA BIOS sets the 512 KB flag regardless of the board's memory (table above), so the 512
    // KB size here is the limit the selection must respect.
    bootFresh("vesa", 512);
    detection.quiet = true;
    setup::autoSelectModes();
    EXPECT_EQ(detection.detectedCard, vesa);
    // 800x600 in 256 colours (480000 bytes) fits, 1024x768 (786432) does not; 16-colour modes
    // only at heights no 256-colour mode has.
    EXPECT_EQ(selectedShown(), (std::vector<Shown>{{plainVga, 640, 350, depth4},
                                                   {vesa, 1024, 768, depth4},
                                                   {vesa, 1280, 1024, depth4},
                                                   {plainVga, 320, 200, depth8},
                                                   {vesa, 640, 400, depth8},
                                                   {vesa, 640, 480, depth8},
                                                   {vesa, 800, 600, depth8}}));
}

TEST_F(DetectTest, Video7With1MTakesEveryModeUpTo1M) {
    bootFresh("video7", 1024);
    detection.quiet = true;
    setup::autoSelectModes();
    EXPECT_EQ(detection.detectedCard, video7);
    EXPECT_EQ(detection.flags.memoryAtLeast1M, 1);
    EXPECT_EQ(selectedShown(), (std::vector<Shown>{{plainVga, 640, 350, depth4},
                                                   {plainVga, 320, 200, depth8},
                                                   {video7, 640, 400, depth8},
                                                   {video7, 640, 480, depth8},
                                                   {video7, 800, 600, depth8},
                                                   {video7, 1024, 768, depth8}}));
}

TEST_F(DetectTest, ACardWithoutMemoryFlagsGetsOnlyTheVgaModes) {
    // The Cirrus probe identifies the card but sets neither memory flag, so even a 1 MB board gets
    // only the three plain VGA modes.
    bootFresh("cirrus", 1024);
    detection.quiet = true;
    setup::autoSelectModes();
    EXPECT_EQ(detection.detectedCard, cirrus);
    for (const Shown& s : selectedShown()) EXPECT_EQ(s.card, plainVga);
    EXPECT_EQ(selectedShown().size(), 3u);
}

}  // namespace
