#include "display/card_driver.h"

#include <array>

#include "display/view_geometry.h"
#include "platform/pc.h"

namespace display {

CardDriver cardDriver;
ScreenState screenState;
void (*videoBios)(pc::Regs&) = pc::int10;

namespace {

constexpr uint16_t kRomSegment = 0xC000;
constexpr uint16_t kAtiPortWord = 0x0010;

// A VBE 1.x BIOS writes a 256-byte mode-information block, a VBE 2.0 or later one 256 or 512
// bytes; the buffer holds the largest so that no BIOS writes past it.
constexpr size_t kModeInfoBytes = 512;

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void vesaModeInformation(uint16_t vesaMode, uint16_t bytesPerLine) {
    std::array<uint8_t, kModeInfoBytes> info{};
    pc::Regs r;
    r.ax = 0x4F01;
    r.cx = vesaMode;
    r.esPtr = info.data();
    videoBios(r);
    cardDriver.windowFactor = 1;
    // The block is undefined when the call fails; the row's own values are then kept.
    if (r.ax != 0x004F) return;
    uint16_t granularityKB = word(&info[4]);
    // 8-bit quotient. A granularity above 64 KB would make it 0 and map every bank onto the
    // first; 1 keeps the window moving.
    uint8_t factor = granularityKB == 0 ? 1 : uint8_t(64 / granularityKB);
    cardDriver.windowFactor = factor == 0 ? 1 : factor;
    uint16_t reportedStride = word(&info[16]);
    if (reportedStride >= uint16_t(bytesPerLine / 2)) cardDriver.lineStride = reportedStride;
}

}  // namespace

void selectCardDriver(int card) {
    cardDriver.bankRoutine = defaultBankRoutine;
    if (card < 0 || card >= plainVga) return;
    cardDriver.bankRoutine = bankRoutineFor(card);
    if (card == ati) {
        cardDriver.atiPort = pc::peekw(kRomSegment, kAtiPortWord);
    } else if (card == cirrus) {
        // SR 06h (the extension key) and SR 12h (the hardware cursor) go back to 0 before the
        // BIOS sets a mode of this card.
        pc::outw(0x3C4, 0x0006);
        pc::outw(0x3C4, 0x0012);
    }
}

void setVideoMode(uint16_t modeAX, uint16_t modeBX, uint16_t bytesPerLine, int card) {
    pc::Regs r;
    if ((modeAX & 0xFFF0) == 0xFFF0) {
        // Tseng 4000 hi-colour: set the 256-colour base mode, then switch the DAC to the
        // pixel format named in the low bits.
        r.ax = 0x10F0;
        r.bx = modeBX;
        videoBios(r);
        r = pc::Regs{};
        r.ax = 0x10F2;
        r.bx = uint16_t(modeAX & 7);
        videoBios(r);
    } else {
        r.ax = modeAX;
        r.bx = modeBX;
        videoBios(r);
    }
    cardDriver.currentBank = -1;
    cardDriver.lineStride = bytesPerLine;
    if (card == vesa) vesaModeInformation(modeBX, bytesPerLine);
}

void switchBank(int16_t bank) {
    pc::disableInterrupts();
    cardDriver.currentBank = bank;
    BankRoutine routine = cardDriver.bankRoutine ? cardDriver.bankRoutine : defaultBankRoutine;
    routine(uint16_t(bank));
}

uint32_t pixelByteOffset(uint32_t x, uint32_t y, int depth) {
    uint32_t xBytes = depth == depth4 ? x / 8 : x * uint32_t(bytesPerPixel(depth));
    return y * cardDriver.lineStride + xBytes;
}

WindowAddress pixelAddress(uint32_t x, uint32_t y, int depth) {
    uint32_t offset = pixelByteOffset(x, y, depth);
    return {uint16_t(offset >> 16), uint16_t(offset)};
}

uint32_t banksFor(int16_t height, int16_t bytesPerLine) {
    // Custom modes are typed without range checks; a negative or zero size covers nothing.
    if (height <= 0 || bytesPerLine <= 0) return 0;
    uint32_t bytes = uint32_t(height) * uint32_t(bytesPerLine);
    return (bytes + 0xFFFF) >> 16;
}

uint32_t clearBanks(int16_t height, int16_t bytesPerLine) {
    uint32_t banks = banksFor(height, bytesPerLine);
    for (uint32_t bank = 0; bank < banks; ++bank) {
        switchBank(int16_t(bank));
        // Same effect as 32768 zero word stores from A000:0000.
        pc::fillWindow(0, 0, 0x10000);
    }
    return banks;
}

void clearScreen() { clearBanks(screenState.currentMode.height, screenState.currentMode.bytesPerLine); }

uint16_t saveTextMode() {
    pc::Regs r;
    r.ax = 0x0F00;
    videoBios(r);
    cardDriver.savedTextMode = uint8_t(r.al() & 0x7F);
    r = pc::Regs{};
    r.ax = 0x1130;
    r.bx = 0x0000;
    r.dx = 0x0000;
    videoBios(r);
    // DL is rows - 1: only 50 rows are remembered; 43 rows come back as 25.
    cardDriver.savedFiftyLine = r.dl() == 49 ? 1 : 0;
    return cardDriver.savedFiftyLine;
}

void restoreTextMode() {
    pc::Regs r;
    r.ax = cardDriver.savedTextMode;  // AH = 00h: set mode
    videoBios(r);
    if (cardDriver.savedFiftyLine == 1) {
        r = pc::Regs{};
        r.ax = 0x1112;  // 8x8 font: 50 rows on a 400-line text mode
        r.bx = 0x0000;
        videoBios(r);
    }
}

void enterMode(const ModeList& modes, int index, bool clearBeforeDraw) {
    if (index < 0 || index >= kModeListSlots || modes[size_t(index)].card < 0) return;
    const VideoMode& mode = modes[size_t(index)];
    screenState.currentDepth = mode.depth;
    if (index == screenState.currentModeIndex && mode.depth != depth4) {
        // Same packed mode: the adapter stays in it, only the picture goes.
        clearScreen();
    } else {
        // A planar mode is set afresh, since the mode set itself clears it.
        screenState.currentModeIndex = int16_t(index);
        screenState.currentMode = mode;
        selectCardDriver(mode.card);
        setVideoMode(uint16_t(mode.modeAX), uint16_t(mode.modeBX), uint16_t(mode.bytesPerLine), mode.card);
        screenState.screenWidth = mode.width;
        screenState.screenHeight = mode.height;
        if (clearBeforeDraw) clearScreen();
    }
    // Lay out the view for the new screen; a test may watch this step through the hook.
    if (screenState.computeViewGeometry) {
        screenState.computeViewGeometry();
    } else {
        computeViewGeometry();
    }
}

}  // namespace display
