// Card detection for the setup program: the probes that name the super-VGA chip set and estimate
// its memory, the choice of the card to highlight, and the automatic first choice of modes kept
// in `selectedModes` (catalogue row numbers ordered by depth, then height).
//
// All probing happens in text mode, before any graphics mode is set. Probes restore what they
// change, except the unlock registers that identification needs (NCR SR 05h, the Tseng 4000 key,
// the Ahead and Paradise GR 0Fh), which stay as the probe left them.
#pragma once

#include <array>
#include <cstdint>

namespace setup {

// All flags 0 or 1. `found` is indexed by VideoCard 0..15 (Ahead A .. VESA); found[tseng4000]
// is the Tseng 4000 flag and comes with found[tseng].
struct DetectionResult {
    std::array<int16_t, 16> found{};
    int16_t tridentNewChip = 0;
    int16_t memoryAtLeast512K = 0;
    int16_t memoryAtLeast1M = 0;
    int16_t result = 0;
};

constexpr int kSelectedSlots = 25;

// The setup program's detection state; reset with `detection = {};`.
struct Detection {
    DetectionResult flags;
    bool probed = false;  // detectCard has run; later calls answer from `flags`
    // 25 catalogue row numbers or -1, then a sentinel -1 that shifting a removed entry pulls in.
    std::array<int16_t, kSelectedSlots + 1> selectedModes = filledWithEmpty();
    int16_t detectedCard = 19;  // "VGA"
    // From the command line and the start-up question: quiet mode, and the user's wish to skip
    // the probes.
    bool quiet = false;
    bool avoidDetection = false;

    static constexpr std::array<int16_t, kSelectedSlots + 1> filledWithEmpty() {
        std::array<int16_t, kSelectedSlots + 1> a{};
        a.fill(-1);
        return a;
    }
};

extern Detection detection;

// True when the register's bits in `mask` can be written as 1 and as 0 and read back so. The
// register's first value is written back at the end.
bool testRegisterBits(uint16_t indexPort, uint8_t index, uint8_t mask);
// The same for a port without an index register.
bool testPortBits(uint16_t port, uint8_t mask);
// True when Paradise banks 0 and 1 are really different memory (tested at B800:0000 with the
// words 1234h and 4321h; the bytes there are put back and bank 0 is left selected).
bool testBankAliasing();

// Probes once and remembers: 1 when some chip set was identified, else 0.
int16_t detectCard();
// The card the flags name (the card list highlights it first). Only meaningful after a
// detection that returned 1.
int16_t cardFromFlags(const DetectionResult& flags);
// Detects (unless avoided), chooses `detectedCard` and fills `selectedModes`; always 1.
int16_t autoSelectModes();
// Inserts catalogue row `row` into `selectedModes` in depth-then-height order. With
// `sameHeightBlocks`, a row is left out when a selected row already has its height.
void insertSelectedMode(int row, bool sameHeightBlocks);

}  // namespace setup
