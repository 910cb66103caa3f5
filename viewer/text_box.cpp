// The framed text box the menus and the error box print into, and the preview menu (the viewing
// defaults) in its two forms: the defaults form of the file screen and the setup program, and the
// per-picture form inside the video-mode menu.
#include <cctype>

#include "platform/console.h"
#include "settings/settings.h"
#include "viewer/picture.h"

namespace viewer {

PreviewContext previewContext;

namespace {

settings::ViewerSettings& vs() { return settings::state.vs; }

// Steps the caller's own shrink value when `previewContext.shrink` points to one; otherwise it
// steps the shared `settings::state.currentShrink`.
int16_t& currentShrink() { return previewContext.shrink ? *previewContext.shrink : settings::state.currentShrink; }

}  // namespace

// The outer window starts at column 12, row 4. The border runs along rows 1 and height+1 and
// columns 1 and width. The second window is inset inside that border, so the caller's text never
// overwrites the frame.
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
    for (int y = 2; y <= height; ++y) {
        pc::gotoxy(1, y);
        pc::putch(block);
        pc::gotoxy(width, y);
        pc::putch(block);
    }
    pc::textWindow(14, 6, width + 10, height + 2);
    pc::gotoxy(1, 1);
}

void previewMenuScreen(int isDefaults, int full) {
    // "on " is padded to the width of "off", and the other labels are padded to equal widths as
    // well. The menu is redrawn in place from a `gotoxy` with no clear, so a shorter label would
    // leave old letters behind.
    auto on = [](bool b) { return b ? "on " : "off"; };
    if (isDefaults) {
        pc::cputs("preview Menu: ");
        pc::cputs(on(vs().has(settings::previewMenu)));
        pc::cputs("\r\nPanning: ");
        // These three states follow the cycle of the 'P' key: off, then enabled, then always on,
        // then back to off.
        pc::cputs(vs().has(settings::panAlways) ? "always on" : vs().has(settings::panning) ? "enabled  " : "off      ");
    } else {
        pc::cputs("Panning: ");
        // In the per-picture form, "disabled" means the setting is off. "off" means panning is
        // allowed, but `previewContext` says it is not in effect for this picture.
        if (!vs().has(settings::panning))
            pc::cputs("disabled ");
        else if (!previewContext.panningInEffect)
            pc::cputs("off      ");
        else
            pc::cputs(vs().has(settings::panAlways) ? "always on" : "on       ");
    }
    pc::cputs("   Shrink: ");
    if (!vs().has(settings::shrinkEnabled))
        pc::cputs("disabled");
    else if (vs().has(settings::shrinkLocked))
        pc::cprintf("locked 1/%i", int(vs().lockedShrink));
    else if (isDefaults)
        pc::cputs("automatic");
    else
        pc::cprintf("1/%i     ", int(currentShrink()));
    // The short form stops after the panning and shrink lines. The JPEG-only options and the SVGA
    // options are shown only when `full` is nonzero.
    if (!full) {
        pc::cputs("\r\n");
        return;
    }
    pc::cputs("\r\nDithering: ");
    pc::cputs(on(vs().has(settings::dithering)));
    pc::cputs("       Quantize ");
    pc::cputs(vs().has(settings::twoPassQuantizer) ? "two" : "one");
    pc::cputs(" pass\r\n");
    pc::cputs(vs().has(settings::highQuality) ? "high quAlity jpeg    " : "medium quAlity jpeg  ");
    pc::cputs(vs().has(settings::grayscale) ? "show jpeg as Grayscale\r\n" : "show jpeG as stored   \r\n");
    if (settings::state.hasHiColourModes) {
        pc::cputs("svga Lockout: ");
        pc::cputs(on(vs().has(settings::svgaLockout)));
        pc::cputs(" & loWer: ");
        pc::cputs(vs().has(settings::lowerModes) ? "on \r\n" : "off\r\n");
    }
}

// Returns 0 for a key it does not handle and 1 when the screen must be redrawn. It returns 2 for
// G, L and W, which change which video modes can show the picture, so the caller rebuilds the mode
// list.
int previewMenuKey(uint16_t key, int isDefaults) {
    auto& v = vs();
    // For a non-JPEG picture in the per-picture form, D, G and Q change nothing, but they still
    // return their codes.
    const bool jpegKeys = isDefaults == 1 || previewContext.jpeg;
    auto toggle = [&](auto flag) { v.set(flag, !v.has(flag)); };
    // Keys of 0x100 and above fall through to default and return 0.
    const int c = key < 0x100 ? std::toupper(key) : 0;
    switch (c) {
        case 'A':
            toggle(settings::highQuality);
            return 1;
        case 'D':
            if (jpegKeys) toggle(settings::dithering);
            return 1;
        case 'G':
            if (jpegKeys) toggle(settings::grayscale);
            return 2;
        case 'L':
            toggle(settings::svgaLockout);
            return 2;
        case 'M':
            toggle(settings::previewMenu);
            return 1;
        case 'P':
            if (v.has(settings::panAlways)) {
                v.set(settings::panAlways, false);
                v.set(settings::panning, false);
            } else if (v.has(settings::panning)) {
                v.set(settings::panAlways, true);
            } else {
                v.set(settings::panning, true);
            }
            return 1;
        case 'Q':
            if (jpegKeys) toggle(settings::twoPassQuantizer);
            return 1;
        // The first press only enables shrinking. Per picture with auto shrink: 7 steps to 8 and
        // wraps to locked 1/1; the next wrap from 7 disables shrinking and unlocks. The defaults
        // form locks before stepping.
        case 'S': {
            int16_t& shrink = currentShrink();
            if (!v.has(settings::shrinkEnabled)) {
                v.set(settings::shrinkEnabled, true);
                return 1;
            }
            if (isDefaults) v.set(settings::shrinkLocked, true);
            ++shrink;
            if (shrink > 7) {
                if (v.has(settings::shrinkLocked)) v.set(settings::shrinkEnabled, false);
                shrink = 1;
                toggle(settings::shrinkLocked);
            }
            // `lockedShrink` follows every step, so a later lock keeps the divisor last shown.
            v.lockedShrink = shrink;
            return 1;
        }
        case 'W':
            toggle(settings::lowerModes);
            return 2;
        default:
            return 0;
    }
}

}  // namespace viewer
