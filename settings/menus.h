// The defaults menus both programs show: the preview menu (viewing defaults, and the per-picture
// form inside the viewer's video-mode menu), the other-defaults menu and the masks editor, with the
// framed text box they print into. Each menu is a pair: one operation prints the current state,
// the other applies one key and says what the caller must redo. The menus keep no state: every
// change goes straight into settings::state.vs.
#pragma once

#include <cstdint>

namespace settings {

// A framed box of width x height at the file screen's place; the window is left inside the frame.
void openTextBox(int width, int height);

// What the per-picture form of the preview menu knows about the picture being opened. The
// defaults form passes none.
struct PictureFacts {
    bool jpeg = false;             // the JPEG keys (D, G, Q) act
    bool panningInEffect = false;  // the picture is larger than the mode, rows are kept
    int16_t* shrink = nullptr;     // the current shrink divisor; none: settings::state.currentShrink
};

// isDefaults = 1 on the file screen and in the setup program, 0 in a picture's video-mode menu;
// full adds the JPEG lines.
void previewMenuScreen(int isDefaults, int full, const PictureFacts* picture = nullptr);
// 0 unknown key, 1 redisplay, 2 choose the modes again.
int previewMenuKey(uint16_t key, int isDefaults, const PictureFacts* picture = nullptr);

// What a key of the other-defaults menu asks of its caller (bits, OR-ed over a menu visit).
enum MenuEffect : int {
    menuRedisplay = 1,
    menuRescan = 2,      // scan the directory again
    menuLayoutText = 4,  // set the text screen up again
    menuSortAgain = 8,
};

// Prints the other-defaults menu from the window's top left corner.
void otherDefaultsScreen();
// Applies one key; a MenuEffect mask, 0 for a key the menu does not know. releaseList is the
// viewer's way to give up its list storage when M or H change its size; the setup program has
// none and passes nullptr.
int otherDefaultsKey(uint16_t key, void (*releaseList)() = nullptr);

// The sort menu's label of a sort key (nine characters), nullptr for a value outside the keys.
const char* sortKeyLabel(int16_t key);
// The sort key a typed letter chooses (U, N, D, F, P), -1 for any other key.
int16_t sortKeyChoice(uint16_t key);

// Edits the eight masks in place; 1 when a mask was changed or deleted.
int editMasks();

}  // namespace settings
