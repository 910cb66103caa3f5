// The card driver: selecting a card kind, setting its graphics modes through the video BIOS,
// switching 64 KB banks through the chip's own registers, clearing the screen, and going back to
// the text mode found at start-up. Both programs share it; the viewer also enters its ModeList
// slots through enterMode.
#pragma once

#include <cstdint>

#include "display/video_mode.h"
#include "platform/pc.h"

namespace display {

// Every video BIOS call of the display layer and of card detection goes through this pointer, so
// that a test can watch the calls or answer them; it is pc::int10 unless a test replaces it.
extern void (*videoBios)(pc::Regs&);

// A card's bank routine. Entered with interrupts disabled; only the low 8 bits of the bank count;
// it programs the chip's registers and enables interrupts as its last step.
using BankRoutine = void (*)(uint16_t bank);

// The routine that writes no register and only enables interrupts (plain VGA, unknown kinds).
void defaultBankRoutine(uint16_t bank);

// The driver state, one instance per program (`cardDriver`); reset with `cardDriver = {};`.
struct CardDriver {
    BankRoutine bankRoutine = defaultBankRoutine;
    int16_t currentBank = -1;
    uint16_t lineStride = 0;
    uint8_t windowFactor = 1;  // VESA: window-granularity units per 64 KB bank
    uint16_t atiPort = 0;      // ATI: extended-register index port from C000:0010
    uint8_t savedTextMode = 3;
    uint16_t savedFiftyLine = 0;
};

extern CardDriver cardDriver;

// The viewer's screen: which ModeList slot is on the adapter and its geometry. Reset with
// `screenState = {};` (also what returning to the viewer's text screen does to the index).
struct ScreenState {
    int16_t currentModeIndex = -1;
    int16_t currentDepth = 0;
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    // The slot in effect; clearScreen takes its height and bytesPerLine.
    VideoMode currentMode{};
    // Called at the end of enterMode in place of the screen writer's computeViewGeometry, so that
    // tests can watch the step. Unset, enterMode lays out the view with computeViewGeometry itself.
    void (*computeViewGeometry)() = nullptr;
};

extern ScreenState screenState;

// The routine of a card kind; the default routine for "VGA" and any other value.
BankRoutine bankRoutineFor(int card);

void selectCardDriver(int card);
void setVideoMode(uint16_t modeAX, uint16_t modeBX, uint16_t bytesPerLine, int card);
void switchBank(int16_t bank);

// Where pixel (x, y) lies: bank (high 16 bits of the 32-bit byte offset) and window offset (low
// 16 bits). In 4-bit modes x counts pixels and the byte is x / 8 within each plane.
struct WindowAddress {
    uint16_t bank;
    uint16_t offset;
};
WindowAddress pixelAddress(uint32_t x, uint32_t y, int depth);
uint32_t pixelByteOffset(uint32_t x, uint32_t y, int depth);

// Zeroes every bank the current slot's height x bytesPerLine covers.
void clearScreen();
// The same for an explicit geometry; returns the number of banks cleared.
uint32_t clearBanks(int16_t height, int16_t bytesPerLine);
// Number of 64 KB banks a screen of height x bytesPerLine fills (0 for a meaningless geometry).
uint32_t banksFor(int16_t height, int16_t bytesPerLine);

// Remembers the start-up text mode; returns 1 when that screen had 50 rows.
uint16_t saveTextMode();
void restoreTextMode();

// Enters ModeList slot `index` of `modes` (viewer only). `clearBeforeDraw` is the viewer's
// setting of that name. A slot outside the list or not in use is ignored.
void enterMode(const ModeList& modes, int index, bool clearBeforeDraw);

}  // namespace display
