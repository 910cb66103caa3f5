// The byte layer of glimt.cfg: version check, the two readers of the body and the writer.
// Nothing here touches the DOS layer, so the format can be checked on buffers.
#include <algorithm>

#include "settings/config_file.h"

namespace settings {

State state;

void resetState() {
    state = State{};
    state.vs.modeList.fill(display::VideoMode{});
    state.usableSlots.fill(-1);
    state.workingSlots.fill(-1);
    state.selectedRows.fill(-1);
}

namespace {

// One settings word: where it goes and which values are sound. A value outside the range keeps
// what the field held before loading.
struct WordField {
    int16_t ViewerSettings::*field;
    uint16_t ViewerSettings::*flags;
    int lo, hi;
};

constexpr int kAny = -1;  // flag words: every bit pattern is sound

const WordField kWords[14] = {
    {&ViewerSettings::lockedHeight, nullptr, -1, 4096}, {&ViewerSettings::sortKey, nullptr, 0, 4},
    {nullptr, &ViewerSettings::viewFlags, kAny, kAny},  {&ViewerSettings::textMode, nullptr, 0, 0x7F},
    {&ViewerSettings::textColumns, nullptr, 40, 132},   {&ViewerSettings::textRows, nullptr, 12, 64},
    {&ViewerSettings::slidePause, nullptr, 0, 30},      {&ViewerSettings::maxFiles, nullptr, 50, 2000},
    {nullptr, &ViewerSettings::listFlags, kAny, kAny},  {&ViewerSettings::lockedShrink, nullptr, 1, 7},
    {&ViewerSettings::readBufferKB, nullptr, 1, 63},    {&ViewerSettings::twiddle, nullptr, 0, 16},
    {nullptr, &ViewerSettings::extraFlags, kAny, kAny}, {&ViewerSettings::descriptionWidth, nullptr, 14, 68},
};

bool soundValue(const WordField& f, int16_t v) {
    if (f.flags) return true;
    // A locked height is -1 or a real height; 0 and other negatives are not.
    if (f.field == &ViewerSettings::lockedHeight && v == 0) return false;
    return v >= f.lo && v <= f.hi;
}

// Words 1 to 14 and the spare word. Stops quietly where the data ends.
bool readWords(LeReader& in) {
    ViewerSettings& vs = state.vs;
    for (const WordField& f : kWords) {
        int16_t v;
        if (!in.word(v)) return false;
        if (!soundValue(f, v)) continue;
        if (f.flags)
            vs.*f.flags = uint16_t(v);
        else
            vs.*f.field = v;
    }
    int16_t spare;
    return in.word(spare);
}

// Mask lines up to the empty line that closes the list. At most eight are kept; the slots after
// the last one are emptied. A line cut off by the end of the data is not a mask.
bool readMasks(LeReader& in) {
    ViewerSettings& vs = state.vs;
    vs.clearMasks();
    int count = 0;
    std::string line;
    for (;;) {
        if (!in.line(line, kMaskLength)) return false;
        if (line.empty()) return true;
        if (count < kMaskCount) vs.masks[count++] = line;
    }
}

bool readStartPath(LeReader& in, size_t keep) {
    std::string line;
    if (!in.line(line, keep)) return false;
    state.vs.startPath = line;
    return true;
}

bool readMode(LeReader& in, display::VideoMode& m) {
    return in.word(m.card) && in.word(m.width) && in.word(m.height) && in.word(m.depth) && in.word(m.modeAX) &&
           in.word(m.modeBX) && in.word(m.bytesPerLine);
}

// A record the display code can use without harm: a known card and depth and a real size.
bool soundMode(const display::VideoMode& m) {
    return m.card >= 0 && m.card < display::cardCount && m.width > 0 && m.height > 0 && m.depth >= 0 &&
           m.depth <= display::depth24 && m.bytesPerLine > 0;
}

// A damaged file could hold millions of records; no real configuration has more than a few
// dozen, so reading stops long before a huge file could keep the program busy.
constexpr int kMaxRecords = 4096;

}  // namespace

bool readVersion(LeReader& in) {
    int16_t version;
    uint8_t letter;
    return in.word(version) && version == kConfigVersion && in.byte(letter) && letter == kConfigLetter;
}

int readViewerBody(LeReader& in) {
    if (!readWords(in) || !readMasks(in) || !readStartPath(in, 78)) return 0;

    int filled = 0, skipped = 0;
    for (int k = 0; k < kMaxRecords; ++k) {
        int16_t row;
        if (!in.word(row) || row == -1) break;
        display::VideoMode m;
        if (!readMode(in, m)) break;
        if (!soundMode(m)) {
            ++skipped;
            continue;
        }
        // Records beyond the 25th all land in the last slot.
        int slot = std::min(filled, display::kModeListSlots - 1);
        state.vs.modeList[slot] = m;
        if (filled < display::kModeListSlots) ++filled;
        if (m.depth > display::depth8) state.hasHiColourModes = 1;
    }
    for (int i = 0; i < display::kModeListSlots; ++i) state.workingSlots[i] = int16_t(i < filled ? i : -1);
    return skipped;
}

int readSetupBody(LeReader& in, std::span<display::VideoMode> catalogue) {
    bool ok = readWords(in);
    state.currentShrink = state.vs.lockedShrink;
    if (!ok || !readMasks(in) || !readStartPath(in, 77)) return 0;

    int selected = 0, skipped = 0;
    for (int k = 0; k < kMaxRecords; ++k) {
        int16_t row;
        if (!in.word(row) || row == -1) break;
        display::VideoMode m;
        if (!readMode(in, m)) break;
        // Only rows of the catalogue count; the closing row and anything past it do not.
        if (row < 0 || size_t(row) >= catalogue.size() || catalogue[row].card < 0) {
            ++skipped;
            continue;
        }
        display::VideoMode& r = catalogue[row];
        if (r.width == 0) {
            // A free row: the record restores the user's custom mode.
            if (!soundMode(m)) {
                ++skipped;
                continue;
            }
            r = m;
        }
        // A built-in row keeps the catalogue's words whatever the record says.
        if (selected < display::kModeListSlots) state.selectedRows[selected++] = row;
    }
    return skipped;
}

void writeConfiguration(LeWriter& out, std::span<const display::VideoMode> catalogue) {
    const ViewerSettings& vs = state.vs;
    out.word(kConfigVersion);
    out.byte(kConfigLetter);
    for (const WordField& f : kWords) out.word(f.flags ? int16_t(vs.*f.flags) : vs.*f.field);
    out.word(0);
    for (const std::string& mask : vs.masks) {
        if (mask.empty()) break;
        out.text(mask.substr(0, kMaskLength));
        out.byte('\n');
    }
    out.byte('\n');
    out.text(vs.startPath.substr(0, 77));
    out.byte('\n');
    for (int16_t row : state.selectedRows) {
        if (row < 0 || size_t(row) >= catalogue.size()) continue;
        const display::VideoMode& m = catalogue[row];
        out.word(row);
        for (int16_t w : {m.card, m.width, m.height, m.depth, m.modeAX, m.modeBX, m.bytesPerLine}) out.word(w);
    }
    out.word(-1);
}

void setSetupDefaults(bool startedWithFiftyLines) {
    ViewerSettings& vs = state.vs;
    vs.lockedHeight = -1;
    vs.sortKey = 0;
    vs.viewFlags = uint16_t(0x027A | (startedWithFiftyLines ? fiftyLines : 0));
    vs.slidePause = 3;
    vs.listFlags = 0x00BE;
    vs.lockedShrink = 1;
    vs.readBufferKB = 8;
    vs.twiddle = 2;
    vs.extraFlags = 0x0006;
    vs.descriptionWidth = 14;
    vs.masks = {"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""};
    vs.startPath.clear();
    state.selectedRows.fill(-1);
}

}  // namespace settings
