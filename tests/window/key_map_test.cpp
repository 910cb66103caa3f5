/*
 * Checks that KeyTranslator turns the SDL events of one key press into BIOS-style 16-bit key words
 * (scan code in the high byte, character in the low byte, as 0x1E61 holds 0x61 for "a"), into
 * window actions such as toggling full screen, or into nothing. Printable keys are expected to
 * come from the text event rather than the key-down, while keypad digits with Num Lock take their
 * word from the key-down and drop the text that follows. Each case feeds its events, in order, to
 * a fresh translator and compares every action's kind and code.
 */
#include "frontends/window/key_map.h"

#include <gtest/gtest.h>

#include <cstring>

namespace frontend {
namespace {

// The event is zeroed first; modifiers default to none and the scan code to unknown, which only
// the Ctrl+Break case overrides.
SDL_Event keyDown(SDL_Keycode sym, uint16_t mod = KMOD_NONE, SDL_Scancode scan = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.keysym.scancode = scan;
    return e;
}

// strncpy copies at most one byte less than the buffer, and the zeroed event keeps the last byte a
// terminator, so the text is always terminated.
SDL_Event text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, s, sizeof e.text.text - 1);
    return e;
}

// A plain key action carrying the given BIOS word.
KeyAction word(uint16_t w) { return {KeyAction::key, w}; }

// One press may need several SDL events, and may give zero, one or several actions, as in the
// two-character text case.
struct Case {
    const char* name;
    std::vector<SDL_Event> events;  // what SDL sends for one press
    std::vector<KeyAction> expected;
};

TEST(KeyMap, SdlEventsBecomeBiosWords) {
    const Case cases[] = {
        // Printable keys: the key-down is silent, the text event carries the character.
        {"letter", {keyDown(SDLK_a), text("a")}, {word(0x1E61)}},
        {"shifted letter", {keyDown(SDLK_a, KMOD_LSHIFT), text("A")}, {word(0x1E41)}},
        {"shifted digit", {keyDown(SDLK_1, KMOD_LSHIFT), text("!")}, {word(0x0221)}},
        {"plus on the main block", {keyDown(SDLK_EQUALS, KMOD_LSHIFT), text("+")}, {word(0x0D2B)}},
        {"space", {keyDown(SDLK_SPACE), text(" ")}, {word(0x3920)}},
        {"code page 437 letter", {text("é")}, {word(0x0082)}},
        {"no code page 437 form", {text("€")}, {}},
        {"two characters in one text event", {text("nP")}, {word(0x316E), word(0x1950)}},
        {"Enter", {keyDown(SDLK_RETURN)}, {word(0x1C0D)}},
        {"keypad Enter", {keyDown(SDLK_KP_ENTER)}, {word(0x1C0D)}},
        {"Esc", {keyDown(SDLK_ESCAPE)}, {word(0x011B)}},
        {"Backspace", {keyDown(SDLK_BACKSPACE)}, {word(0x0E08)}},
        {"Tab", {keyDown(SDLK_TAB)}, {word(0x0F09)}},
        {"Shift+Tab", {keyDown(SDLK_TAB, KMOD_LSHIFT)}, {word(0x0F00)}},
        {"F1", {keyDown(SDLK_F1)}, {word(0x3B00)}},
        {"F7", {keyDown(SDLK_F7)}, {word(0x4100)}},
        {"F10", {keyDown(SDLK_F10)}, {word(0x4400)}},
        {"F11", {keyDown(SDLK_F11)}, {word(0x8500)}},
        {"F12", {keyDown(SDLK_F12)}, {word(0x8600)}},
        {"Shift+F1", {keyDown(SDLK_F1, KMOD_RSHIFT)}, {word(0x5400)}},
        {"Alt+F4", {keyDown(SDLK_F4, KMOD_LALT)}, {word(0x6B00)}},
        {"Up", {keyDown(SDLK_UP)}, {word(0x4800)}},
        {"Down", {keyDown(SDLK_DOWN)}, {word(0x5000)}},
        {"Left", {keyDown(SDLK_LEFT)}, {word(0x4B00)}},
        {"Right", {keyDown(SDLK_RIGHT)}, {word(0x4D00)}},
        {"PgUp", {keyDown(SDLK_PAGEUP)}, {word(0x4900)}},
        {"PgDn", {keyDown(SDLK_PAGEDOWN)}, {word(0x5100)}},
        {"Home", {keyDown(SDLK_HOME)}, {word(0x4700)}},
        {"End", {keyDown(SDLK_END)}, {word(0x4F00)}},
        {"Ins", {keyDown(SDLK_INSERT)}, {word(0x5200)}},
        {"Del", {keyDown(SDLK_DELETE)}, {word(0x5300)}},
        {"Ctrl+Left", {keyDown(SDLK_LEFT, KMOD_LCTRL)}, {word(0x7300)}},
        // The keypad: digits with Num Lock (their text event is not a second key), cursor keys without.
        {"keypad 7 with Num Lock", {keyDown(SDLK_KP_7, KMOD_NUM), text("7")}, {word(0x4737)}},
        {"keypad 1 with Num Lock", {keyDown(SDLK_KP_1, KMOD_NUM), text("1")}, {word(0x4F31)}},
        {"keypad 7 without Num Lock", {keyDown(SDLK_KP_7)}, {word(0x4700)}},
        {"keypad 2 without Num Lock", {keyDown(SDLK_KP_2)}, {word(0x5000)}},
        {"keypad 8 with Num Lock and Shift", {keyDown(SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT)}, {word(0x4800)}},
        {"keypad 5 without Num Lock", {keyDown(SDLK_KP_5)}, {}},
        {"keypad plus", {keyDown(SDLK_KP_PLUS), text("+")}, {word(0x4E2B)}},
        {"keypad minus", {keyDown(SDLK_KP_MINUS, KMOD_NUM), text("-")}, {word(0x4A2D)}},
        // Control and Alt combinations.
        {"Ctrl+A", {keyDown(SDLK_a, KMOD_LCTRL)}, {word(0x1E01)}},
        {"Alt+X", {keyDown(SDLK_x, KMOD_LALT), text("x")}, {word(0x2D00)}},
        {"Alt+1", {keyDown(SDLK_1, KMOD_LALT)}, {word(0x7800)}},
        {"Ctrl+C", {keyDown(SDLK_c, KMOD_LCTRL)}, {{KeyAction::interrupt}}},
        {"Ctrl+Break", {keyDown(SDLK_PAUSE, KMOD_RCTRL, SDL_SCANCODE_PAUSE)}, {{KeyAction::interrupt}}},
        // Keys the window keeps for itself.
        {"Alt+Enter", {keyDown(SDLK_RETURN, KMOD_LALT)}, {{KeyAction::toggleFullScreen}}},
        {"PrintScreen", {keyDown(SDLK_PRINTSCREEN)}, {{KeyAction::printScreen}}},
        // Held keys repeat as further key-downs; each is a key.
        {"repeat",
         {keyDown(SDLK_DOWN), keyDown(SDLK_DOWN), keyDown(SDLK_DOWN)},
         {word(0x5000), word(0x5000), word(0x5000)}},
        // A swallowed text event belongs to its own key-down only.
        {"keypad digit then a letter",
         {keyDown(SDLK_KP_4, KMOD_NUM), keyDown(SDLK_b), text("b")},
         {word(0x4B34), word(0x3062)}},
    };
    // A new translator per case keeps state from an earlier case (such as a pending keypad text to
    // drop) out of the next one; the last case checks that this state covers only the key-down
    // that set it.
    for (const Case& c : cases) {
        KeyTranslator t;
        std::vector<KeyAction> got;
        for (const SDL_Event& e : c.events)
            for (const KeyAction& a : t.translate(e)) got.push_back(a);
        // ASSERT returns from the whole test, so a count mismatch stops every case after this one
        // too.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.name;
            // The code actually got is printed in hex to match the table.
            EXPECT_EQ(got[i].code, c.expected[i].code) << c.name << " #" << i << " got " << std::hex << got[i].code;
        }
    }
}

// Key releases, even of keys that give a word when pressed, produce no action.
TEST(KeyMap, ReleasesGiveNothing) {
    KeyTranslator t;
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_RETURN;
    EXPECT_TRUE(t.translate(up).empty());
}

}  // namespace
}  // namespace frontend
