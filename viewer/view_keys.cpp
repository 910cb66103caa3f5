// endPicture: finishes the picture on the screen, then reads view keys until the user leaves it.
// The keys are a table of bindings (key, handler, argument). A handler only changes values and
// says what it changed (pan, geometry, colour); the loop then recomputes the view once,
// reprograms or rewrites the colours once and redraws once.
#include <algorithm>

#include "display/card_driver.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "display/view_geometry.h"
#include "filelist/list_file.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "sources/decode_session.h"
#include "viewer/picture.h"

namespace viewer {

namespace {

settings::ViewerSettings& vs() { return settings::state.vs; }
display::ViewGeometry& geo() { return display::viewGeometry; }
display::PaletteState& pal() { return display::palette; }

bool keeping() { return display::screenWriter.keepRows; }
bool modeSteppingAllowed() { return vs().lockedHeight == -1 && !vs().has(settings::lockModeForShrink); }

// Moves a centre by `step` towards an edge; at the edge it stops there and the redraw runs whole.
unsigned pan(int32_t& centre, int32_t half, int32_t extent, int32_t step, bool towardsStart) {
    if (!keeping()) return changedNothing;
    const int32_t edge = towardsStart ? half : extent - half;
    const bool room = towardsStart ? centre - half - step > 0 : centre + step + half < extent;
    if (room) {
        centre += towardsStart ? -step : step;
        return changedPan;
    }
    if (centre == edge) return changedNothing;
    centre = edge;
    display::screenWriter.redrawInterruptible = 0;
    return changedPan;
}

unsigned limitedAdd(int16_t& value, int delta) {
    const int before = value;
    value = int16_t(std::clamp(before + delta, -64, 64));
    // Reaching a limit (not only passing it) lets the redraw after this key run to its end.
    if (value == -64 || value == 64) display::screenWriter.redrawInterruptible = 0;
    return value != before ? unsigned(changedColour) : unsigned(changedNothing);
}

unsigned setOffset(int16_t& value, int to) {
    const int16_t before = value;
    value = int16_t(to);
    return value != before ? unsigned(changedColour) : unsigned(changedNothing);
}

// An offset moved by `step` x m, or back to 0 when the step is 0.
unsigned stepOffset(int16_t& value, int step, int m) { return setOffset(value, step ? value + step * m : 0); }

// The nearest used slot of the chosen slot's depth before (direction -1) or after (+1) it.
int neighbourSlot(int direction) {
    const int depth = vs().modeList[size_t(picture.chosenSlot)].depth;
    for (int slot = picture.chosenSlot + direction; slot >= 0 && slot < display::kModeListSlots; slot += direction) {
        const display::VideoMode& m = vs().modeList[size_t(slot)];
        if (m.card >= 0 && m.depth == depth) return slot;
    }
    return -1;
}

unsigned switchToSlot(int slot) {
    picture.chosenSlot = int16_t(slot);
    display::refreshMode(vs().modeList, slot, vs().has(settings::clearBeforeDraw));
    return changedGeometry;
}

unsigned zoomIn() {
    if (!keeping()) return changedNothing;
    auto& g = geo();
    if (g.shrink > 1) {
        --g.shrink;
        return changedGeometry;
    }
    if (modeSteppingAllowed()) {
        int slot = neighbourSlot(-1);
        if (slot >= 0) return switchToSlot(slot);
    }
    if (g.zoomStep > 0) {
        --g.zoomStep;
        return changedGeometry;
    }
    return changedNothing;
}

unsigned zoomOut() {
    if (!keeping()) return changedNothing;
    auto& g = geo();
    unsigned changed = changedNothing;
    bool modeChanged = false;
    if (g.shrink == 1 && g.zoomStep < 4) {
        ++g.zoomStep;
        changed = changedGeometry;
    } else if (g.shrink == 1 && modeSteppingAllowed() && neighbourSlot(+1) >= 0) {
        changed = switchToSlot(neighbourSlot(+1));
        modeChanged = true;
    } else if (g.shrink < 7) {
        ++g.shrink;
        changed = changedGeometry;
    }
    if (changed && !modeChanged && vs().has(settings::clearDuringPan)) display::clearScreen();
    return changed;
}

void saveSettings() {
    filelist::ListFileRecord r;
    filelist::setRecordName(r, picture.pictureName);
    const auto& g = geo();
    const auto& p = pal();
    r.depth = int8_t(display::screenState.currentDepth);
    r.shrink = int8_t(g.shrink);
    r.offset1 = int8_t(p.offset1);
    r.offset2 = int8_t(p.offset2);
    r.offset3 = int8_t(p.offset3);
    r.contrast = int8_t(p.contrast);
    r.brightness = int8_t(p.brightness);
    r.firstColumn = uint16_t(g.firstColumn);
    r.firstRow = uint16_t(g.firstRow);
    r.screenWidth = uint16_t(g.screenWidth);
    r.screenHeight = uint16_t(g.screenHeight);
    filelist::saveListRecord(r);
}

unsigned refresh() {
    if (keeping()) {
        display::refreshMode(vs().modeList, picture.chosenSlot, vs().has(settings::clearBeforeDraw));
        return changedGeometry | changedColour;
    }
    return changedColour;
}

bool sameAs(const display::ShownAdjustment& a, const display::ShownAdjustment& b) {
    return a.gain == b.gain && a.offset1 == b.offset1 && a.offset2 == b.offset2 && a.offset3 == b.offset3;
}

display::ShownAdjustment currentAdjustment() {
    const auto& p = pal();
    return {int32_t(p.brightness) + p.contrast, p.offset1, p.offset2, p.offset3};
}

display::ShownAdjustment keptAdjustment() {
    return {int32_t(picture.keptBrightness) + picture.keptContrast, picture.keptOffset[0], picture.keptOffset[1],
            picture.keptOffset[2]};
}

bool fullColour() { return display::screenState.currentDepth >= display::depth15; }

display::RowPlacement placement() {
    display::RowPlacement r;
    r.rowOrder = int16_t(sources::globals.rowOrder);
    r.rowMap = sources::globals.rowMap;
    r.gifSource = sources::globals.sourceKind == sources::SourceKind::gif;
    return r;
}

// Full-colour modes with kept rows: the window drawn again from the kept rows with the adjustment
// made since the rows were kept.
void redrawAdjusted() {
    const display::ShownAdjustment kept = keptAdjustment();
    const bool adjusted = !sameAs(kept, currentAdjustment());
    if (adjusted) display::fillColourDeltas(kept);
    display::redrawPicture(placement(), adjusted);
}

// ---- The bindings ------------------------------------------------------------------------------
// A handler takes its binding's argument and the step multiplier m (the last of F1..F10 pressed)
// and returns what it changed.
using ViewKeyHandler = unsigned (*)(int argument, int m);

struct ViewKeyBinding {
    uint16_t key;
    ViewKeyHandler handler;
    int argument;
};

// N, P and Enter leave in their direction for the viewing run.
unsigned leaveTowards(int direction, int) {
    sources::globals.viewDirection = int16_t(direction);
    return leavePicture;
}
// Esc leaves the direction as it was: the run stops.
unsigned leaveRun(int, int) { return leavePicture; }

unsigned saveKey(int, int) {
    saveSettings();
    return changedNothing;
}

unsigned forgetKey(int, int) {
    filelist::removeListRecords(picture.pictureName.c_str());
    return changedNothing;
}

unsigned resetColoursKey(int, int) {
    auto& p = pal();
    p.brightness = p.contrast = p.offset1 = p.offset2 = p.offset3 = 0;
    return refresh() | changedColour;
}

unsigned refreshKey(int, int) { return refresh(); }

enum PanDirection { panUp, panDown, panLeft, panRight };

// Both directions step by m sixteenths of the visible rows, in 32 bits.
unsigned panKey(int direction, int m) {
    auto& g = geo();
    const int32_t step = int32_t((int64_t(m) * g.visibleRows) / 16);
    const int32_t halfRows = g.visibleRows / 2, halfColumns = g.visibleColumns / 2;
    switch (direction) {
        case panUp: return pan(g.centreY, halfRows, g.pictureHeight, step, true);
        case panDown: return pan(g.centreY, halfRows, g.pictureHeight, step, false);
        case panLeft: return pan(g.centreX, halfColumns, g.pictureWidth, step, true);
        default: return pan(g.centreX, halfColumns, g.pictureWidth, step, false);
    }
}

unsigned brightnessKey(int step, int m) { return limitedAdd(pal().brightness, step * m); }
unsigned contrastKey(int step, int m) { return limitedAdd(pal().contrast, step * m); }
unsigned offset1Key(int step, int m) { return stepOffset(pal().offset1, step, m); }
unsigned offset2Key(int step, int m) { return stepOffset(pal().offset2, step, m); }
unsigned offset3Key(int step, int m) { return stepOffset(pal().offset3, step, m); }
unsigned zoomInKey(int, int) { return zoomIn(); }
unsigned zoomOutKey(int, int) { return zoomOut(); }

// The numeric keypad's columns move the three offsets: up a row adds, down subtracts, the middle
// row puts the offset back to 0.
constexpr ViewKeyBinding kViewKeys[] = {
    {settings::kKeyEnter, leaveTowards, +1},
    {'N', leaveTowards, +1},
    {'n', leaveTowards, +1},
    {'P', leaveTowards, -1},
    {'p', leaveTowards, -1},
    {settings::kKeyEsc, leaveRun, 0},
    {'S', saveKey, 0},
    {'s', saveKey, 0},
    {'D', forgetKey, 0},
    {'d', forgetKey, 0},
    {'R', resetColoursKey, 0},
    {'r', refreshKey, 0},
    {settings::kKeyUp, panKey, panUp},
    {settings::kKeyDown, panKey, panDown},
    {settings::kKeyLeft, panKey, panLeft},
    {settings::kKeyRight, panKey, panRight},
    {settings::kKeyPgUp, brightnessKey, +1},
    {settings::kKeyPgDn, brightnessKey, -1},
    {settings::kKeyHome, contrastKey, +4},
    {settings::kKeyEnd, contrastKey, -4},
    {'7', offset1Key, +4},
    {'1', offset1Key, -4},
    {'4', offset1Key, 0},
    {'8', offset2Key, +4},
    {'2', offset2Key, -4},
    {'5', offset2Key, 0},
    {'9', offset3Key, +4},
    {'3', offset3Key, -4},
    {'6', offset3Key, 0},
    {'+', zoomInKey, 0},
    {'-', zoomOutKey, 0},
};

}  // namespace

unsigned actOnViewKey(uint16_t key, int m) {
    for (const ViewKeyBinding& b : kViewKeys)
        if (b.key == key) return b.handler(b.argument, m);
    return changedNothing;
}

void endPicture(sources::DecodeSession&) {
    auto& w = display::screenWriter;
    auto& g = geo();
    // 1.
    w.pictureComplete = 1;
    picture.pictureNearFree = pc::coreLeft();
    picture.pictureFarFree = pc::farCoreLeft();
    // The adjustment the screen shows: at first the kept rows', then each rewrite's.
    display::ShownAdjustment shown = keptAdjustment();
    // 2.
    if (vs().has(settings::useBuffer)) {
        waitSlidePause();
        display::refreshMode(vs().modeList, picture.chosenSlot, vs().has(settings::clearBeforeDraw));
        display::redrawPicture(placement());
    }
    // 3.
    if (vs().has(settings::textLine)) display::drawText(5, g.screenHeight - 20, picture.nameText.c_str());
    if (vs().has(settings::titleLine))
        display::drawText(g.screenWidth / 2 - 4 * int32_t(picture.titleText.size()), 10, picture.titleText.c_str());
    // 4-5.
    if (vs().has(settings::beep)) pc::tone(1500, 150);
    if (settings::state.slideMode) return;
    // 6.
    int m = 1;
    for (;;) {
        w.redrawInterruptible = 1;
        uint16_t key = settings::readKey();
        if (key >= settings::kKeyF1 && key <= settings::kKeyF10 && (key & 0xFF) == 0)
            m = (key >> 8) - (settings::kKeyF1 >> 8) + 1;
        unsigned changed = actOnViewKey(key, m);
        if (changed & leavePicture) return;
        if (changed & changedGeometry) w.redrawInterruptible = 0;
        display::computeViewGeometry();
        const bool redraw = keeping() && (changed & (changedPan | changedGeometry));
        if (fullColour() && keeping()) {
            // The window always shows the kept rows through the change of adjustment since they
            // were kept, applied row by row as they are drawn: after a colour key, a pan or a
            // redraw cut short by a key, every pixel is the adjusted picture's, and what stays in
            // view keeps its colours exactly.
            if (redraw || (changed & changedColour)) redrawAdjusted();
            continue;
        }
        if (changed & changedColour) {
            if (fullColour()) {
                display::buildColourDeltas(shown);
            } else {
                display::programPalette();
            }
        }
        if (redraw) display::redrawPicture(placement());
    }
}

}  // namespace viewer
