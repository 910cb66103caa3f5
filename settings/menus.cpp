/*
 * Provides the defaults menus as pairs: a screen function prints the current values, and a key
 * function applies one key to the shared record reached through vs() and returns a code saying
 * what the caller must redo. Keys below 0x100 are upper-cased, and extended keys become 0, which
 * falls to each default case. Printed values are padded to equal widths, so a redisplay over the
 * same place covers the earlier text.
 */
#include "settings/menus.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "settings/keyboard.h"
#include "settings/settings.h"

namespace settings {

namespace {

ViewerSettings& vs() { return state.vs; }

const char* onOff(bool b) { return b ? "on " : "off"; }
// The answer also closes the parenthesis the caller's label opened, as in "show Drives (Y)".
const char* yesNo(bool b) { return b ? "Y)" : "N)"; }

// Gives the picture's own divisor when the facts carry one, else state.currentShrink; the S key
// writes through the returned reference.
int16_t& shrinkOf(const PictureFacts* picture) {
    return picture && picture->shrink ? *picture->shrink : state.currentShrink;
}

// The flag's enum type picks the has/set overload, and so which of the three flag words is
// flipped.
template <typename Flag>
void toggle(Flag flag) {
    vs().set(flag, !vs().has(flag));
}

}  // namespace

// Draws the frame with character 219, then narrows the window inside it so later output stays
// within the frame. Example: width 40 and height 12 give a frame window of 12,4 to 52,16 and an
// inner window of 14,6 to 50,14.
void openTextBox(int width, int height) {
    pc::textWindow(12, 4, width + 12, height + 4);
    pc::clrscr();
    pc::textcolor(pc::white);
    const char block = char(219);
    for (int x = 1; x <= width; ++x) {
        pc::gotoxy(x, 1);
        pc::putch(block);
        pc::gotoxy(x, height + 1);
        pc::putch(block);
    }
    // The top and bottom rows are already drawn, so the sides need only rows 2 to height.
    for (int y = 2; y <= height; ++y) {
        pc::gotoxy(1, y);
        pc::putch(block);
        pc::gotoxy(width, y);
        pc::putch(block);
    }
    pc::textWindow(14, 6, width + 10, height + 2);
    pc::gotoxy(1, 1);
}

// ---- Preview menu -------------------------------------------------------------------------------

void previewMenuScreen(int isDefaults, int full, const PictureFacts* picture) {
    // The defaults form shows the stored three-way panning choice; the picture form reports
    // whether panning applies to this picture.
    if (isDefaults) {
        pc::cputs("preview Menu: ");
        pc::cputs(onOff(vs().has(previewMenu)));
        pc::cputs("\r\nPanning: ");
        pc::cputs(vs().has(panAlways) ? "always on" : vs().has(panning) ? "enabled  " : "off      ");
    } else {
        pc::cputs("Panning: ");
        if (!vs().has(panning))
            pc::cputs("disabled ");
        else if (!(picture && picture->panningInEffect))
            pc::cputs("off      ");
        else
            pc::cputs(vs().has(panAlways) ? "always on" : "on       ");
    }
    pc::cputs("   Shrink: ");
    if (!vs().has(shrinkEnabled))
        pc::cputs("disabled");
    else if (vs().has(shrinkLocked))
        pc::cprintf("locked 1/%i", int(vs().lockedShrink));
    else if (isDefaults)
        pc::cputs("automatic");
    else
        pc::cprintf("1/%i     ", int(shrinkOf(picture)));
    // Without full, the JPEG and SVGA lines are left out and the shrink line is ended here.
    if (!full) {
        pc::cputs("\r\n");
        return;
    }
    pc::cputs("\r\nDithering: ");
    pc::cputs(onOff(vs().has(dithering)));
    pc::cputs("       Quantize ");
    pc::cputs(vs().has(twoPassQuantizer) ? "two" : "one");
    pc::cputs(" pass\r\n");
    pc::cputs(vs().has(highQuality) ? "high quAlity jpeg    " : "medium quAlity jpeg  ");
    pc::cputs(vs().has(grayscale) ? "show jpeg as Grayscale\r\n" : "show jpeG as stored   \r\n");
    // The SVGA lines appear only when the viewer's loader found hi-colour modes.
    if (state.hasHiColourModes) {
        pc::cputs("svga Lockout: ");
        pc::cputs(onOff(vs().has(svgaLockout)));
        pc::cputs(" & loWer: ");
        pc::cputs(vs().has(lowerModes) ? "on \r\n" : "off\r\n");
    }
}

int previewMenuKey(uint16_t key, int isDefaults, const PictureFacts* picture) {
    auto& v = vs();
    // In the picture form only a JPEG makes D, G and Q act, yet they still return their codes.
    const bool jpegKeys = isDefaults == 1 || (picture && picture->jpeg);
    const int c = key < 0x100 ? std::toupper(key) : 0;
    switch (c) {
        case 'A': toggle(highQuality); return 1;
        case 'D':
            if (jpegKeys) toggle(dithering);
            return 1;
        case 'G':
            if (jpegKeys) toggle(grayscale);
            return 2;
        case 'L': toggle(svgaLockout); return 2;
        case 'M': toggle(previewMenu); return 1;
        case 'P':
            // off -> enabled -> always on -> off
            if (v.has(panAlways)) {
                v.set(panAlways, false);
                v.set(panning, false);
            } else if (v.has(panning)) {
                v.set(panAlways, true);
            } else {
                v.set(panning, true);
            }
            return 1;
        case 'Q':
            if (jpegKeys) toggle(twoPassQuantizer);
            return 1;
        // S steps the divisor from 1 to 7, and in the defaults form each step also sets the lock.
        // Past 7 the divisor returns to 1 and the lock flips; a locked divisor also turns shrink
        // off. Example, defaults form at locked 1/7: S makes 8, so shrink is disabled, the divisor
        // becomes 1 and the lock is cleared; the next S only enables shrink.
        case 'S': {
            int16_t& shrink = shrinkOf(picture);
            if (!v.has(shrinkEnabled)) {
                v.set(shrinkEnabled, true);
                return 1;
            }
            if (isDefaults) v.set(shrinkLocked, true);
            ++shrink;
            if (shrink > 7) {
                if (v.has(shrinkLocked)) v.set(shrinkEnabled, false);
                shrink = 1;
                toggle(shrinkLocked);
            }
            v.lockedShrink = shrink;
            return 1;
        }
        case 'W': toggle(lowerModes); return 2;
        default: return 0;
    }
}

// ---- Other defaults -------------------------------------------------------------------------------

void otherDefaultsScreen() {
    const auto& v = vs();
    pc::gotoxy(1, 1);
    pc::cprintf("Maximum # of files in list (%4i)?\r\n", int(v.maxFiles));
    pc::cputs("show Drives (");
    pc::cputs(yesNo(v.has(showDrives)));
    pc::cputs(" | dir Tree (");
    pc::cputs(yesNo(v.has(dirTree)));
    pc::cputs("\r\nshow fiLe size? (");
    pc::cputs(yesNo(v.has(showFileSize)));
    pc::cputs("\r\nfile Order is (");
    pc::cputs(v.has(ascending) ? "ascending) " : "descending)");
    pc::cputs("\r\nuse defaults File (");
    pc::cputs(yesNo(v.has(useDefaultsFile)));
    pc::cputs("\r\nshow Error messages? (");
    pc::cputs(yesNo(v.has(showErrors)));
    pc::cputs("\r\nbeeP: ");
    pc::cputs(onOff(v.has(beep)));
    pc::cputs(" | use buffer [I]: ");
    pc::cputs(onOff(v.has(useBuffer)));
    pc::cprintf("\r\nslideshow Pause (+,-) = %2i sec", int(v.slidePause));
    pc::cputs("\r\nClear screen before draw is ");
    pc::cputs(onOff(v.has(clearBeforeDraw)));
    pc::cputs("\r\norder is ");
    pc::cputs(v.has(redFirst) ? "bgR" : "Rgb");
    pc::cputs(" | 50 line teXt: ");
    pc::cputs(onOff(v.has(fiftyLines)));
    // twiddle is kept as 0 to 16 and shown times three: 2 prints "6%", and 16 prints "48%".
    pc::cprintf("\r\ntWiddle = %2i%%", int(v.twiddle) * 3);
    pc::cputs(" | file liSt is ");
    pc::cputs(v.has(noList) ? "off" : "on ");
    pc::cputs("\r\nclear during panning is (V) ");
    pc::cputs(onOff(v.has(clearDuringPan)));
    pc::cputs("\r\nlock video mode for shrink (G) ");
    pc::cputs(onOff(v.has(lockModeForShrink)));
    pc::cputs("\r\ntext line(Y) ");
    pc::cputs(onOff(v.has(textLine)));
    pc::cputs(" | title is(Z) ");
    pc::cputs(onOff(v.has(titleLine)));
    pc::cputs("\r\nfile info(A):");
    pc::cputs(onOff(v.has(fileInfo)));
    pc::cputs(" | 4DOS info(B):");
    pc::cputs(onOff(v.has(descriptions)));
    pc::cprintf("\r\n4DOS width(H) = %i", int(v.descriptionWidth));
}

// Flags change at once in the settings record; the returned MenuEffect bits only tell the caller
// what to redo.
int otherDefaultsKey(uint16_t key, void (*releaseList)()) {
    auto& v = vs();
    const int c = key < 0x100 ? std::toupper(key) : 0;
    switch (c) {
        // The pause counts up to 30 and then wraps to 0, while - stops at 0.
        case '+': v.slidePause = int16_t(v.slidePause + 1 > 30 ? 0 : v.slidePause + 1); return menuRedisplay;
        case '-':
            if (v.slidePause > 0) --v.slidePause;
            return menuRedisplay;
        case 'A': toggle(fileInfo); return menuRescan | menuLayoutText;
        case 'B': toggle(descriptions); return menuRescan | menuLayoutText;
        case 'C': toggle(clearBeforeDraw); return menuRedisplay;
        case 'D': toggle(showDrives); return menuRescan;
        case 'E': toggle(showErrors); return menuRedisplay;
        case 'F': toggle(useDefaultsFile); return menuRedisplay;
        case 'G': toggle(lockModeForShrink); return menuRedisplay;
        case 'H':
            // The width runs 14, 16, ... 68 and then wraps: 68 + 2 reaches 70, so it goes back to
            // 14.
            v.descriptionWidth = int16_t(v.descriptionWidth + 2 >= 70 ? 14 : v.descriptionWidth + 2);
            // The entry size follows the width, so the list must be obtained again.
            if (releaseList) releaseList();
            return menuRescan | menuLayoutText;
        case 'I': toggle(useBuffer); return menuRedisplay;
        case 'L': toggle(showFileSize); return menuLayoutText;
        case 'M':
            // maxFiles runs from 50 to 2000 in steps of 50: 1950 becomes 2000, and 2000 wraps to
            // 50.
            v.maxFiles = int16_t(v.maxFiles + 50 > 2000 ? 50 : v.maxFiles + 50);
            if (releaseList) releaseList();
            return menuRescan | menuLayoutText;
        case 'O': toggle(ascending); return menuSortAgain;
        case 'P': toggle(beep); return menuRedisplay;
        case 'R': toggle(redFirst); return menuRedisplay;
        case 'S': toggle(noList); return menuRedisplay;
        case 'T': toggle(dirTree); return menuRescan;
        case 'V': toggle(clearDuringPan); return menuRedisplay;
        case 'W': v.twiddle = int16_t(v.twiddle + 1 > 16 ? 0 : v.twiddle + 1); return menuRedisplay;
        case 'X': toggle(fiftyLines); return menuLayoutText;
        case 'Y': toggle(textLine); return menuRedisplay;
        case 'Z': toggle(titleLine); return menuRedisplay;
        default: return 0;
    }
}

// ---- Sort order ---------------------------------------------------------------------------------

const char* sortKeyLabel(int16_t key) {
    // Each label is nine characters wide, and the index order matches the letters in
    // sortKeyChoice.
    static const char* const labels[] = {"unsorted ", "name     ", "date     ", "file size", "pic. size"};
    return key >= 0 && key < 5 ? labels[key] : nullptr;
}

int16_t sortKeyChoice(uint16_t key) {
    const char* const letters = "UNDFP";  // in the order of the sort keys
    const int c = key < 0x100 ? std::toupper(key) : 0;
    // The check on c matters: strchr also finds the terminating zero, so a 0 from an extended key
    // would otherwise give index 5. Example: 'd' becomes 'D', found at index 2.
    const char* at = c ? std::strchr(letters, c) : nullptr;
    return at ? int16_t(at - letters) : int16_t(-1);
}

// ---- Masks ------------------------------------------------------------------------------------------

int editMasks() {
    // Edits in place; i advances only after an Enter, so a deletion offers the same place again.
    auto& masks = vs().masks;
    int changed = 0;
    int i = 0;
    while (i < kMaskCount) {
        pc::clrscr();
        pc::cputs("Enter, Del to continue or delete\r\n");
        pc::cprintf("Mask #%i :%13s\r\n", i + 1, masks[size_t(i)].c_str());
        // readLine needs limit + 1 bytes, here 14 for a limit of 13, and keeps at most 12
        // characters.
        char buffer[kMaskLength + 2] = {};
        const int16_t r = readLine(buffer, int(kMaskLength) + 1);
        // After Enter, a line of fewer than two characters, the empty line included, leaves the
        // mask as it was.
        if (r > 0 && std::strlen(buffer) > 1) {
            masks[size_t(i)] = buffer;
            changed = 1;
        }
        // Esc ends editing; changes already made are kept and reported.
        if (r == 0) break;
        if (r == -1) {
            // The masks after this one move down; the same place offers the next one.
            changed = 1;
            for (int k = i; k + 1 < kMaskCount; ++k) masks[size_t(k)] = masks[size_t(k + 1)];
            masks[size_t(kMaskCount - 1)].clear();
            continue;
        }
        ++i;
    }
    return changed;
}

}  // namespace settings
