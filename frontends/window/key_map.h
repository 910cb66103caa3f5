// SDL keyboard events to BIOS key words (scan code << 8 | character), as an AT keyboard's BIOS
// would put them into its buffer, plus the few keys the window keeps for itself.
//
// Printable characters come from SDL's text events, so shifted characters follow the user's
// keyboard layout; everything else (function and cursor keys, the keypad, Ctrl and Alt
// combinations) comes from the key-down events. A key-down that SDL will follow with a text event
// for the same key (keypad digits, Alt+letter) marks that text event to be dropped, so one press
// gives one word.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace frontend {

struct KeyAction {
    enum Kind { key, interrupt, toggleFullScreen, printScreen };
    Kind kind = key;
    uint16_t code = 0;  // the BIOS word, for `key`
    bool operator==(const KeyAction&) const = default;
};

class KeyTranslator {
public:
    // The actions one event causes (none for key releases and keys the programs cannot read).
    std::vector<KeyAction> translate(const SDL_Event& e);

private:
    std::vector<KeyAction> keyDown(const SDL_Keysym& k);
    bool dropNextText_ = false;
};

// The BIOS word for a Unicode character typed as text: ASCII with its US-keyboard scan code,
// other characters of code page 437 with scan code 0; 0 when code page 437 has no such character.
uint16_t biosWordForCodePoint(uint32_t cp);

}  // namespace frontend
