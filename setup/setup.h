// The setup program: start-up (load or detect), the three-panel screen with its keys, the mode
// test, the custom mode dialogs and leaving with the save. Card detection is in detect.h.
//
// The setup state lives in `setup::session`; the selected modes are detection.selectedModes, the
// settings and the configuration path are settings::state, and custom modes go into the free
// rows of display::modeCatalogue. resetProgram() puts every module record of the
// program back, for programMain and for every test.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "setup/detect.h"

namespace setup {

constexpr int16_t kPanelSelected = 0, kPanelModes = 1, kPanelCards = 2;

struct Session {
    bool changed = false;
    int16_t focusPanel = kPanelCards;
    int16_t currentCard = 19;  // "VGA"
    // Rows of currentCard with a width, in catalogue order, -1 after the last.
    std::array<int16_t, kSelectedSlots + 1> cardModes = Detection::filledWithEmpty();
    int16_t modeCursor = 0;
    int16_t selectedCursor = 0;
    bool fillColourOn = false;
    int16_t fillRed = 0, fillGreen = 0, fillBlue = 0;
    int16_t extraRows = 0;
    // A box was shown over the panels: the next redraw clears the screen first.
    bool boxShown = false;
};

extern Session session;

// Every module record of the program as at start-up, in one list: the settings, the display
// records (card driver, screen, catalogue, ...), the session, detection and the configuration name.
void resetProgram();

// The program's entry after the host runner; returns the exit code.
int programMain(int argc, char** argv);

// A typed number as the setup program reads it: signed, decimal, hexadecimal after 0x, octal
// after a leading 0; no range check, the value kept as a 16-bit word keeps it.
int16_t parseNumber(const char* text);

// The line width the custom mode dialog proposes for a width and depth.
int16_t estimateLineWidth(int16_t width, int16_t depth);

// The test pattern's palette of a depth (without or with the fill colour of `session`), 256
// entries of three components.
using TestPalette = std::array<std::array<uint8_t, 3>, 256>;
TestPalette testPalette(int depth);

// Shows the test pattern of catalogue row `row` until a key is pressed.
void testMode(int row);

// Rebuilds cardModes for currentCard.
void buildCardModes();
// The number of rows in cardModes.
int16_t countCardModes();
// Draws the whole screen from the session.
void drawScreen();
// Applies one key; false when the program ends (Esc in the card list).
bool handleKey(uint16_t key);

// Removes slot `slot` of the selected modes (the following ones move down).
void removeSelectedSlot(int slot);

// Start-up up to the first screen (steps before the key loop); the key loop; leaving.
void startUp(int argc, char** argv);
void keyLoop();
void leave();

}  // namespace setup
