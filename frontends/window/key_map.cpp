#include "frontends/window/key_map.h"

#include "frontends/window/text_codec.h"
#include "platform/keyboard.h"

namespace frontend {

namespace {

constexpr uint16_t scanWord(uint8_t scan, uint8_t ch = 0) { return uint16_t(scan << 8 | ch); }

// Function keys: plain, Shift, Ctrl, Alt scan codes (F1..F10 in one run, F11/F12 apart).
struct FunctionKey {
    SDL_Keycode sym;
    uint8_t plain, shift, ctrl, alt;
};
constexpr FunctionKey kFunctionKeys[] = {
    {SDLK_F1, 0x3B, 0x54, 0x5E, 0x68},  {SDLK_F2, 0x3C, 0x55, 0x5F, 0x69},  {SDLK_F3, 0x3D, 0x56, 0x60, 0x6A},
    {SDLK_F4, 0x3E, 0x57, 0x61, 0x6B},  {SDLK_F5, 0x3F, 0x58, 0x62, 0x6C},  {SDLK_F6, 0x40, 0x59, 0x63, 0x6D},
    {SDLK_F7, 0x41, 0x5A, 0x64, 0x6E},  {SDLK_F8, 0x42, 0x5B, 0x65, 0x6F},  {SDLK_F9, 0x43, 0x5C, 0x66, 0x70},
    {SDLK_F10, 0x44, 0x5D, 0x67, 0x71}, {SDLK_F11, 0x85, 0x87, 0x89, 0x8B}, {SDLK_F12, 0x86, 0x88, 0x8A, 0x8C},
};

// The grey cursor block: plain and Ctrl scan codes (0 where the BIOS gives Ctrl nothing).
struct CursorKey {
    SDL_Keycode sym;
    uint8_t plain, ctrl;
};
constexpr CursorKey kCursorKeys[] = {
    {SDLK_UP, 0x48, 0x8D},     {SDLK_DOWN, 0x50, 0x91},     {SDLK_LEFT, 0x4B, 0x73}, {SDLK_RIGHT, 0x4D, 0x74},
    {SDLK_PAGEUP, 0x49, 0x84}, {SDLK_PAGEDOWN, 0x51, 0x76}, {SDLK_HOME, 0x47, 0x77}, {SDLK_END, 0x4F, 0x75},
    {SDLK_INSERT, 0x52, 0x92}, {SDLK_DELETE, 0x53, 0x93},
};

// The numeric keypad: scan code, the digit it types with Num Lock, and the cursor key it is
// without (0: keypad 5 gives nothing then).
struct PadKey {
    SDL_Keycode sym;
    uint8_t scan;
    char digit;
    SDL_Keycode cursor;
};
constexpr PadKey kPadKeys[] = {
    {SDLK_KP_7, 0x47, '7', SDLK_HOME},
    {SDLK_KP_8, 0x48, '8', SDLK_UP},
    {SDLK_KP_9, 0x49, '9', SDLK_PAGEUP},
    {SDLK_KP_4, 0x4B, '4', SDLK_LEFT},
    {SDLK_KP_5, 0x4C, '5', 0},
    {SDLK_KP_6, 0x4D, '6', SDLK_RIGHT},
    {SDLK_KP_1, 0x4F, '1', SDLK_END},
    {SDLK_KP_2, 0x50, '2', SDLK_DOWN},
    {SDLK_KP_3, 0x51, '3', SDLK_PAGEDOWN},
    {SDLK_KP_0, 0x52, '0', SDLK_INSERT},
    {SDLK_KP_PERIOD, 0x53, '.', SDLK_DELETE},
};

}  // namespace

uint16_t biosWordForCodePoint(uint32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return pc::biosWordForChar(uint8_t(cp));
    int c = cp437FromUnicode(cp);
    // Below 80h code page 437 shows pictures for control codes; typed, they would act as controls.
    return c >= 0x80 ? uint16_t(c) : 0;
}

std::vector<KeyAction> KeyTranslator::translate(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
        dropNextText_ = false;
        return keyDown(e.key.keysym);
    }
    if (e.type == SDL_TEXTINPUT) {
        if (dropNextText_) {
            dropNextText_ = false;
            return {};
        }
        std::vector<KeyAction> out;
        for (uint32_t cp : decodeUtf8(e.text.text))
            if (uint16_t w = biosWordForCodePoint(cp)) out.push_back({KeyAction::key, w});
        return out;
    }
    return {};
}

std::vector<KeyAction> KeyTranslator::keyDown(const SDL_Keysym& k) {
    const bool shift = k.mod & KMOD_SHIFT, ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
    const bool numLock = k.mod & KMOD_NUM;
    const SDL_Keycode sym = k.sym;
    auto one = [](uint16_t w) { return std::vector<KeyAction>{{KeyAction::key, w}}; };

    if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) return {{KeyAction::toggleFullScreen}};
    if (sym == SDLK_PRINTSCREEN) return {{KeyAction::printScreen}};
    if (ctrl && !alt && (sym == SDLK_c || sym == SDLK_PAUSE || k.scancode == SDL_SCANCODE_PAUSE))
        return {{KeyAction::interrupt}};

    switch (sym) {
        case SDLK_ESCAPE: return one(pc::key::esc);
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return one(ctrl ? scanWord(0x1C, 0x0A) : pc::key::enter);
        case SDLK_BACKSPACE: return one(ctrl ? scanWord(0x0E, 0x7F) : pc::key::backspace);
        case SDLK_TAB: return one(shift ? scanWord(0x0F) : pc::key::tab);
        default: break;
    }
    for (const FunctionKey& f : kFunctionKeys)
        if (f.sym == sym) return one(scanWord(alt ? f.alt : ctrl ? f.ctrl : shift ? f.shift : f.plain));
    for (const CursorKey& c : kCursorKeys)
        if (c.sym == sym) return one(scanWord(ctrl && c.ctrl ? c.ctrl : c.plain));

    for (const PadKey& p : kPadKeys) {
        if (p.sym != sym) continue;
        // Shift inverts Num Lock on the keypad, as on the real keyboard.
        if (numLock != shift) {
            dropNextText_ = true;
            return one(scanWord(p.scan, uint8_t(p.digit)));
        }
        if (!p.cursor) return {};
        SDL_Keysym moved = k;
        moved.sym = p.cursor;
        moved.mod = uint16_t(k.mod & ~KMOD_SHIFT);
        return keyDown(moved);
    }
    // The keypad's operators type their character whatever Num Lock says.
    uint16_t pad = sym == SDLK_KP_PLUS       ? scanWord(0x4E, '+')
                   : sym == SDLK_KP_MINUS    ? scanWord(0x4A, '-')
                   : sym == SDLK_KP_MULTIPLY ? scanWord(0x37, '*')
                   : sym == SDLK_KP_DIVIDE   ? scanWord(0x35, '/')
                                             : 0;
    if (pad) {
        dropNextText_ = true;
        return one(pad);
    }

    const bool letter = sym >= SDLK_a && sym <= SDLK_z;
    if (alt && !ctrl && (letter || (sym >= SDLK_0 && sym <= SDLK_9))) {
        // Alt+letter gives the key's scan code alone; Alt+digit has scan codes of its own.
        dropNextText_ = true;
        if (letter) return one(scanWord(uint8_t(pc::biosWordForChar(uint8_t(sym)) >> 8)));
        int digit = sym == SDLK_0 ? 10 : int(sym - SDLK_1 + 1);
        return one(scanWord(uint8_t(0x77 + digit)));
    }
    if (ctrl && !alt && letter) return one(pc::biosWordForChar(uint8_t(sym - SDLK_a + 1)));
    // Printable keys arrive as text events.
    return {};
}

}  // namespace frontend
