// The road of one picture: viewFile sets up the decode record, finds the picture's description and
// saved colours, opens the file and hands it to the source the first byte names. The source calls
// back into selectOutput (mode choice), startPicture / setColormap (the mode is entered as late as
// the picture allows), writeRows (the screen writer) and endPicture (the view keys).
//
// Recovery: fail throws sources::DecodeFailure after reporting; the try blocks in viewFile and
// readPictureSize are the only places that catch it. The rows drawn so far stay on the screen.
#include <algorithm>
#include <cstring>
#include <memory>

#include "display/card_driver.h"
#include "display/palette.h"
#include "display/screen_writer.h"
#include "display/view_geometry.h"
#include "filelist/descriptions.h"
#include "filelist/file_list.h"
#include "filelist/list_file.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "sources/byte_input.h"
#include "sources/colour_convert.h"
#include "sources/jpeg_decoder.h"
#include "sources/picture_pool.h"
#include "sources/pool_row_store.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace viewer {

PictureState picture;

namespace {

using sources::ColorSpace;
using sources::DecodeSession;
using sources::SourceKind;

settings::ViewerSettings& vs() { return settings::state.vs; }

// The decode record, its operation table and services live for the whole run.
struct Decoding {
    sources::DecodeOps ops;
    sources::DecodeServices services;
    DecodeSession session;
    std::unique_ptr<sources::PicturePool> pool;
};
Decoding& decoding() {
    static Decoding d;
    return d;
}

// The kept rows as the screen writer sees them: the picture pool's image array.
sources::PoolRowStore keptRowStore;

bool isJpeg() { return sources::globals.sourceKind == SourceKind::jpeg; }
const display::VideoMode& slotMode(int slot) { return vs().modeList[size_t(slot)]; }
bool slotUsed(int slot) { return slot >= 0 && slot < display::kModeListSlots && slotMode(slot).card >= 0; }

void resetPicture() {
    PictureState kept = picture;
    picture = PictureState{};
    picture.pictureDoneTime = kept.pictureDoneTime;
    picture.pictureNearFree = kept.pictureNearFree;
    picture.pictureFarFree = kept.pictureFarFree;
    picture.modeCandidates.fill(kNoCandidate);
}

// ---- writeRows variants -------------------------------------------------------------------------
void writeIndexRowsOp(DecodeSession&, int n, sources::RowSet& rows) {
    display::writeIndexRows(n, rows.component[0], sources::globals.outputRow);
}
void writeColourRowsOp(DecodeSession&, int n, sources::RowSet& rows) {
    display::ComponentRows c;
    for (int i = 0; i < 3; ++i) c.component[i] = rows.component[i];
    display::writeColourRows(n, c, sources::globals.outputRow);
}
void writeNoRowsOp(DecodeSession&, int n, sources::RowSet&) { display::writeNoRows(n); }

// ---- The video-mode menu --------------------------------------------------------------------------
void showMenuHelp() {
    pc::clrscr();
    pc::cputs("up/down arrow - select a video mode\r\n");
    pc::cputs("enter - check out that picture\r\n");
    pc::cputs("escape - exit\r\n");
    pc::cputs("P - Panning\r\n");
    pc::cputs("S - adjust Shrinking\r\n");
    pc::cputs("D - Dithering\r\n");
    pc::cputs("G - Grayscale colorspace\r\n");
    pc::cputs("Q - one / two pass Quantizer\r\n");
    pc::cputs("M - this menu on/off\r\n");
    pc::cputs("E - End of pic. beep\r\n");
    pc::cputs("K - lock a video mode\r\n");
    if (settings::state.hasHiColourModes) pc::cputs("L - Lockout of SVGA modes for jpegs\r\n");
    settings::readKey();
}

int lastUsedCandidate() {
    int last = 0;
    for (int i = 0; i < display::kModeListSlots; ++i)
        if (picture.modeCandidates[size_t(i)] != kNoCandidate) last = i;
    return last;
}

void videoModeMenu(DecodeSession& s) {
    bool redisplay = true;
    const bool menuRuns = vs().has(settings::previewMenu) && picture.lastMenuKey != settings::kKeyEnter;
    // The menu is a text screen; a picture before this one may have left a graphics mode. Without
    // the menu that picture stays on the screen until this one enters its own mode (a slide during the pause).
    if (menuRuns && display::screenState.currentModeIndex != -1) setupTextScreen();
    while (vs().has(settings::previewMenu) && picture.lastMenuKey != settings::kKeyEnter) {
        auto& cands = picture.modeCandidates;
        if (redisplay) {
            openTextBox(60, 21);
            pc::textcolor(pc::white);
            pc::cprintf("File: %10s, %4i * %4i, ", picture.pictureName.c_str(), int(int16_t(s.width)),
                        int(int16_t(s.height)));
            if (sources::globals.sourceKind == SourceKind::gif)
                pc::cprintf("%i colors", int(s.colormapSize));
            else
                pc::cputs(s.outColorSpace == ColorSpace::rgb ? "color" : "greyscale");
            if (isJpeg()) {
                switch (sources::globals.samplingCode) {
                    case 0: pc::cputs(", h1v1"); break;
                    case 2: pc::cputs(", h2v1"); break;
                    case 3: pc::cputs(", h2v2"); break;
                    default: break;
                }
            }
            if (!picture.pictureDescription.empty()) {
                pc::textcolor(pc::lightGreen);
                pc::cprintf("\r\n%-s\r\n", picture.pictureDescription.substr(0, 56).c_str());
            }
            redisplay = false;
        }
        decideKeepRows(cands[size_t(picture.candidateCursor)]);
        pc::gotoxy(1, 3);
        settings::PictureFacts facts;
        facts.jpeg = isJpeg();
        facts.panningInEffect = display::screenWriter.keepRows != 0;
        // The menu shows and steps this picture's divisor (as currentShrink), not one left by an
        // earlier picture or key.
        settings::state.currentShrink = int16_t(display::viewGeometry.shrink);
        pc::textcolor(pc::lightGrey);
        previewMenuScreen(0, isJpeg() ? 1 : 0, &facts);
        pc::cputs(vs().lockedHeight == -1 ? "\r\nVideo modes (K locks):  \r\n" : "\r\nVideo modes (K unlocks):\r\n");
        for (int i = 0; i < display::kModeListSlots; ++i) {
            int slot = cands[size_t(i)];
            if (slot == kNoCandidate) continue;
            const display::VideoMode& m = slotMode(slot);
            int colour = (i == picture.candidateCursor && vs().lockedHeight == -1) ? pc::lightMagenta : pc::lightGrey;
            if (m.height == vs().lockedHeight) colour = pc::lightRed;
            pc::textcolor(colour);
            pc::cprintf("     %15s    %4i   %5i %10s\r\n", display::cardName(m.card), int(m.width), int(m.height),
                        display::viewerDepthLabel(m.depth));
        }
        uint16_t key = settings::readKey();
        picture.lastMenuKey = key;
        int last = lastUsedCandidate();
        switch (key) {
            case settings::kKeyEnter: break;
            case settings::kKeyEsc: failPicture(s, "");
            case 'K':
            case 'k':
                vs().lockedHeight =
                    vs().lockedHeight != -1 ? int16_t(-1) : slotMode(cands[size_t(picture.candidateCursor)]).height;
                break;
            case settings::kKeyF1:
                showMenuHelp();
                redisplay = true;
                break;
            case settings::kKeyUp:
                picture.candidateCursor = int16_t(picture.candidateCursor > 0 ? picture.candidateCursor - 1 : last);
                break;
            case settings::kKeyDown:
                picture.candidateCursor = int16_t(picture.candidateCursor < last ? picture.candidateCursor + 1 : 0);
                break;
            default: {
                int r = previewMenuKey(key, 0, &facts);
                display::viewGeometry.shrink = settings::state.currentShrink;
                if (r >= 1) redisplay = true;
                if (r >= 2) {
                    display::viewGeometry.shrink = 1;
                    buildModeCandidates(s);
                    picture.candidateCursor = int16_t(pickBestMode());
                    computeShrink(cands[size_t(picture.candidateCursor)]);
                }
                break;
            }
        }
        picture.chosenSlot = cands[size_t(picture.candidateCursor)];
    }
}

// ---- The error box ----------------------------------------------------------------------------
void showErrorBox(DecodeSession& s, const char* message) {
    setupTextScreen();
    drawTitleLine();
    openTextBox(50, 12);
    pc::textcolor(pc::lightGrey);
    std::string text =
        sources::formatMessage(message, s.services ? s.services->messageParams : nullptr, s.services ? 8 : 0);
    pc::cputs(text.c_str());
    pc::cprintf("\n\r\nMemory left in near heap:\r\n    %lu bytes\r\n", (unsigned long)pc::coreLeft());
    pc::cprintf("Bytes above highest block in far heap:\r\n    %lu bytes\r\n", (unsigned long)pc::farCoreLeft());
    pc::cputs("Hit any key.\r\n");
    settings::readKey();
}

// ---- Session set-up -----------------------------------------------------------------------------
void linkSession(Decoding& d) {
    if (!d.pool) d.pool = std::make_unique<sources::PicturePool>();
    sources::initDecodeServices(d.services, *d.pool);
    // A picture's memory is the far heap: the error box shows what the pool still allows.
    const sources::PicturePool* pool = d.pool.get();
    pc::setFarCoreSource([pool] {
        uint64_t limit = pool->limits().memoryBytes, used = pool->memoryInUse();
        return uint32_t(std::min<uint64_t>(used < limit ? limit - used : 0, UINT32_MAX));
    });
    d.services.fail = failPicture;
    d.services.trace = tracePicture;
    d.session.ops = &d.ops;
    d.session.services = &d.services;
    d.session.keyboard = &sources::biosKeyboard();
    d.ops.selectOutput = selectOutput;
    sources::setDecodingDefaults(d.session);
    d.session.colormap = nullptr;
    d.session.hasColormap = 0;
    display::viewGeometry.zoomStep = 4;
    sources::globals.rowOrder = sources::RowOrder::topDown;
}

void loadSavedColours() {
    std::string name = picture.pictureName;
    pc::DosFile* f = pc::fileOpen((settings::state.currentPath + filelist::kListFileName).c_str(), "rb");
    if (!f) f = pc::fileOpen((settings::state.startDirectory + filelist::kListFileName).c_str(), "rb");
    if (!f) return;
    filelist::SavedColours c;
    picture.listRecordFound = int16_t(filelist::readListRecord(f, name.c_str(), c));
    pc::fileClose(f);
    if (!picture.listRecordFound) return;
    display::PaletteState& p = display::palette;
    p.offset1 = c.offset1;
    p.offset2 = c.offset2;
    p.offset3 = c.offset3;
    p.contrast = c.contrast;
    p.brightness = c.brightness;
}

}  // namespace

DecodeSession& session() { return decoding().session; }

void abandonPicture() {
    Decoding& d = decoding();
    if (d.services.releaseAll && d.session.services) d.services.releaseAll(d.session);
}

void resetPictureViewing() {
    // The decode records are linked afresh for every picture and every header read; only the
    // picture's own record and the kept rows carry anything from one picture to the next.
    picture = PictureState{};
    picture.modeCandidates.fill(kNoCandidate);
    keptRowStore.attach(nullptr, nullptr);
}

// ---- viewFile ---------------------------------------------------------------------------------
void viewFile(const char* name) {
    Decoding& d = decoding();
    resetPicture();
    // 1-3.
    linkSession(d);
    pc::setSignalHandler(pc::kSigInt, signal_catcher);
    pc::setSignalHandler(pc::kSigTerm, signal_catcher);
    // 4.
    picture.nameText = state.nameOverride.empty() ? std::string(name) : state.nameOverride;
    display::PaletteState& p = display::palette;
    p.offset1 = p.offset2 = p.offset3 = p.contrast = p.brightness = 0;
    picture.pictureName = std::string(name).substr(0, 19);
    picture.pictureDescription = filelist::readDescription(name).substr(0, settings::kPathLength);
    picture.titleText = state.titleOverride.empty() ? picture.pictureDescription : state.titleOverride;
    // 5.
    if (vs().has(settings::useDefaultsFile)) loadSavedColours();
    picture.keptOffset[0] = p.offset1;
    picture.keptOffset[1] = p.offset2;
    picture.keptOffset[2] = p.offset3;
    picture.keptContrast = p.contrast;
    picture.keptBrightness = p.brightness;
    // 6.
    pc::DosFile* f = pc::fileOpen((settings::state.currentPath + name).c_str(), "rb");
    if (!f) return;
    // 7: the readers' stream buffer (the JPEG decoder reads through its own).
    if (!isJpeg()) pc::fileSetBuffer(f, size_t(std::clamp<int>(vs().readBufferKB, 1, 64)) * 1024);
    sources::DosInput input(f);
    d.session.input = &input;
    // 8-10.
    try {
        sources::sourceKindOf(d.session);
        sources::globals.keyWasPressed = 0;
        sources::globals.outputRow = 0;
        display::screenWriter.keptRowCounter = 0;
        if (isJpeg())
            sources::decodeJpeg(d.session);
        else
            sources::decodeOtherSource(d.session);
    } catch (const sources::DecodeFailure&) {
        // fail has reported and released the pool.
    }
    // 11.
    keptRowStore.attach(nullptr, nullptr);
    display::screenWriter.keptRows = nullptr;
    d.session.input = nullptr;
    pc::fileClose(f);
}

bool readPictureSize(const char* name, int16_t* width, int16_t* height) {
    // A record of its own, so a scan never disturbs the picture being shown. A header read is
    // silent: a broken file sounds no tone, shows no message and waits for no key; it only fails.
    static Decoding own;
    linkSession(own);
    own.session.keyboard = nullptr;
    own.services.fail = [](DecodeSession& s, const char* message) { sources::throwDecodeFailure(s, message); };
    own.services.trace = [](DecodeSession&, const char*) {};
    const int16_t failing = picture.failing;
    picture.failing = 0;
    pc::DosFile* f = pc::fileOpen((settings::state.currentPath + name).c_str(), "rb");
    if (!f) {
        picture.failing = failing;
        return false;
    }
    // The kind is not known before the first byte: every header is read through the small buffer,
    // the JPEG decoder's included (a header sits at the start; most of a big file is never read).
    pc::fileSetBuffer(f, size_t(std::clamp<int>(vs().readBufferKB, 1, 64)) * 1024);
    sources::setJpegInputBufferSize(sources::kJpegListBufferBytes);
    sources::DosInput input(f);
    own.session.input = &input;
    bool ok = true;
    try {
        sources::sourceKindOf(own.session);
        sources::globals.keyWasPressed = 0;
        own.ops.openImage(own.session);
        if (width) *width = int16_t(own.session.width);
        if (height) *height = int16_t(own.session.height);
        own.services.releaseAll(own.session);
    } catch (const sources::DecodeFailure&) {
        ok = false;
    }
    sources::setJpegInputBufferSize(sources::kJpegViewBufferBytes);
    own.session.input = nullptr;
    pc::fileClose(f);
    picture.failing = failing;
    return ok;
}

// ---- selectOutput -------------------------------------------------------------------------------
int32_t twiddleTolerance() { return int32_t((int64_t(display::viewGeometry.pictureWidth) * vs().twiddle) / 32); }

void addModeCandidate(int slot) {
    auto& c = picture.modeCandidates;
    const int16_t h = slotMode(slot).height;
    size_t pos = 0;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] != kNoCandidate && slotMode(c[i]).height < h) pos = i + 1;
    if (pos >= c.size()) return;
    if (c[pos] != kNoCandidate && slotMode(c[pos]).height == h) return;
    for (size_t i = c.size() - 1; i > pos; --i) c[i] = c[i - 1];
    c[pos] = int16_t(slot);
}

void buildModeCandidates(DecodeSession& s) {
    picture.modeCandidates.fill(kNoCandidate);
    const bool palette = (vs().has(settings::grayscale) && isJpeg()) || s.hasColormap ||
                         s.outColorSpace == ColorSpace::grey || settings::state.hasHiColourModes == 0;
    if (palette) {
        bool any = false;
        for (int depth : {display::depth8, display::depth4})
            for (int slot = 0; slot < display::kModeListSlots; ++slot)
                if (slotUsed(slot) && slotMode(slot).depth == depth) {
                    addModeCandidate(slot);
                    any = true;
                }
        if (!any) failPicture(s, "Need SVGA modes for GIFs");
        return;
    }
    const int lowest = vs().has(settings::svgaLockout) ? display::depth15 : display::depth4;
    int minimumHeight = 9999;
    for (int depth = display::depth24; depth >= lowest; --depth) {
        for (int slot = 0; slot < display::kModeListSlots; ++slot) {
            if (!slotUsed(slot) || slotMode(slot).depth != depth) continue;
            const int h = slotMode(slot).height;
            if (depth >= display::depth15 && h < minimumHeight) minimumHeight = h;
            if (vs().has(settings::lowerModes) && depth <= display::depth8 && h <= minimumHeight) continue;
            addModeCandidate(slot);
        }
    }
    // A mode list that lost its full-colour modes (a damaged glimt.cfg) can leave nothing to show
    // the picture in; without a candidate there is no mode to enter.
    if (picture.modeCandidates[0] == kNoCandidate) failPicture(s, "Need SVGA modes for GIFs");
}

int pickBestMode() {
    const auto& g = display::viewGeometry;
    const int32_t t = twiddleTolerance();
    const int32_t shrink = std::max<int32_t>(g.shrink, 1);
    const int32_t needW = g.pictureWidth / shrink - t, needH = g.pictureHeight / shrink - t;
    for (int depth = display::depth24; depth >= display::depth4; --depth) {
        for (int i = 0; i < display::kModeListSlots; ++i) {
            int slot = picture.modeCandidates[size_t(i)];
            if (slot == kNoCandidate) continue;
            const display::VideoMode& m = slotMode(slot);
            if (m.depth == depth && m.width >= needW && m.height >= needH) return i;
        }
    }
    return lastUsedCandidate();
}

void decideKeepRows(int slot) {
    bool keep;
    if (vs().has(settings::panAlways) || vs().has(settings::useBuffer)) {
        keep = true;
    } else {
        keep = vs().has(settings::panning);
        const int32_t t = twiddleTolerance();
        const auto& g = display::viewGeometry;
        if (slotUsed(slot) && slotMode(slot).height >= g.pictureHeight - t &&
            slotMode(slot).width >= g.pictureWidth - t)
            keep = false;
    }
    display::screenWriter.keepRows = keep;
}

void computeShrink(int slot) {
    auto& g = display::viewGeometry;
    if (vs().has(settings::shrinkLocked)) {
        g.shrink = std::clamp<int32_t>(vs().lockedShrink, 1, 7);
        return;
    }
    g.shrink = 1;
    if (!vs().has(settings::shrinkEnabled) || !slotUsed(slot)) return;
    const int32_t t = twiddleTolerance();
    const display::VideoMode& m = slotMode(slot);
    auto factor = [t](int32_t picture, int32_t screen) {
        if (screen <= 0) return int32_t(7);
        return picture / screen + (picture % screen > t ? 1 : 0);
    };
    g.shrink = std::clamp<int32_t>(std::max(factor(g.pictureHeight, m.height), factor(g.pictureWidth, m.width)), 1, 7);
}

namespace {

// The mode comes first, since everything after depends on its depth: the picture's size goes into
// the view, the candidates are the used slots that can show it, the best one is picked (again
// after the shrink it asks for), the video-mode menu may change it, and a locked height has the
// last word. Returns the chosen slot.
int chooseMode(DecodeSession& s) {
    auto& g = display::viewGeometry;
    g.pictureWidth = int32_t(s.width);
    g.centreX = g.pictureWidth / 2;
    g.pictureHeight = int32_t(s.height);
    g.centreY = g.pictureHeight / 2;
    g.shrink = 1;
    display::screenWriter.pictureComplete = 0;
    if (s.sourceColorSpace == ColorSpace::grey) s.outColorSpace = ColorSpace::grey;
    buildModeCandidates(s);
    picture.candidateCursor = int16_t(pickBestMode());
    picture.chosenSlot = picture.modeCandidates[size_t(picture.candidateCursor)];
    decideKeepRows(picture.chosenSlot);
    computeShrink(picture.chosenSlot);
    picture.candidateCursor = int16_t(pickBestMode());
    picture.chosenSlot = picture.modeCandidates[size_t(picture.candidateCursor)];
    picture.lastMenuKey = 0;
    videoModeMenu(s);
    // The last candidate of the locked height wins; shrink and keepRows stay.
    if (vs().lockedHeight != -1)
        for (int16_t slot : picture.modeCandidates)
            if (slot != kNoCandidate && slotMode(slot).height == vs().lockedHeight) picture.chosenSlot = slot;
    settings::state.currentShrink = int16_t(g.shrink);
    return picture.chosenSlot;
}

// The decoder delivers what the mode's depth takes: colour indices from the quantizer in palette
// modes (a JPEG in 16 colours is quantized from RGB), the settings' dithering, smoothing and
// grey, and the JPEG conversion's own options (quality, and whether saved colours must be shown).
void setDecoderOptions(DecodeSession& s, int depth) {
    const bool jpeg = isJpeg();
    s.quantize = 0;
    s.twoPass = 0;
    s.dither = vs().has(settings::dithering) ? 1 : 0;
    s.blockSmoothing = vs().has(settings::jpegSmoothing) ? 1 : 0;
    if (vs().has(settings::grayscale) && jpeg) s.outColorSpace = ColorSpace::grey;
    if (depth == display::depth4 && jpeg && s.outColorSpace != ColorSpace::grey) {
        s.outColorSpace = ColorSpace::rgb;
        s.quantize = 1;
        s.colorCount = 16;
        s.twoPass = vs().has(settings::twoPassQuantizer) ? 1 : 0;
    }
    if (depth == display::depth8 && s.outColorSpace != ColorSpace::grey) {
        s.quantize = 1;
        s.twoPass = vs().has(settings::twoPassQuantizer) ? 1 : 0;
        s.colorCount = 256;
    }
    auto& j = sources::jpegOutput;
    j.highQuality = vs().has(settings::highQuality);
    const display::PaletteState& p = display::palette;
    j.recordAdjusts = p.offset1 || p.offset2 || p.offset3 || p.contrast || p.brightness;
}

// The delivered rows reach the screen: the sink operations take over the picture's start, colour
// map and end, the screen writer gets the mode's depth, its settings and the kept rows, and the
// row operation (with a grey colour map where the picture brings none) matches the depth. The
// JPEG conversion writes its rows itself, reading the screen writer's record.
void connectScreen(DecodeSession& s, int depth) {
    auto& g = display::viewGeometry;
    auto& w = display::screenWriter;
    s.ops->startPicture = startPicture;
    s.ops->setColormap = setColormap;
    s.ops->endPicture = endPicture;
    display::screenState.currentDepth = int16_t(depth);
    w.redFirst = settings::state.vs.has(settings::redFirst);
    w.useBuffer = vs().has(settings::useBuffer);
    w.adjustRows = picture.listRecordFound != 0;
    display::computeViewGeometry();
    const uint32_t bpp = uint32_t(std::max(display::bytesPerPixel(depth), 1));
    sources::ImageArray* array = s.services->requestImageArray(s, uint32_t(g.pictureWidth) * bpp,
                                                               w.keepRows ? uint32_t(g.pictureHeight) : 1u, 1);
    keptRowStore.attach(&s, array);
    w.keptRows = &keptRowStore;
    w.keptRowCounter = 0;
    const bool jpeg = isJpeg();
    switch (depth) {
        case display::depth4:
            s.ops->writeRows = writeIndexRowsOp;
            for (int i = 0; i < 256; ++i) w.fourBitTable[i] = uint8_t(i);
            if (!s.hasColormap && (!s.quantize || !jpeg)) makeGreyColormap(s, 16);
            if (vs().has(settings::previewMenu) && !s.hasColormap) pc::cputs("quantizing down to 16 colors\r\n");
            if (jpeg && s.outColorSpace == ColorSpace::grey) s.ops->writeRows = writeNoRowsOp;
            break;
        case display::depth8:
            s.ops->writeRows = writeIndexRowsOp;
            if (s.outColorSpace == ColorSpace::grey && jpeg) {
                makeGreyColormap(s, 256);
                s.ops->writeRows = writeNoRowsOp;
            }
            if (!s.hasColormap && !jpeg) makeGreyColormap(s, 256);
            if (vs().has(settings::previewMenu) && !s.hasColormap) pc::cputs("quantizing down to 256 colors\r\n");
            break;
        default: s.ops->writeRows = jpeg ? writeNoRowsOp : writeColourRowsOp; break;
    }
}

}  // namespace

void selectOutput(DecodeSession& s) {
    const int depth = slotMode(chooseMode(s)).depth;
    setDecoderOptions(s, depth);
    connectScreen(s, depth);
}

// ---- ScreenSink -------------------------------------------------------------------------------
void makeGreyColormap(DecodeSession& s, int n) {
    s.colormap = s.services->allocRows(s, 256, 3);
    if (!isJpeg()) s.componentCount = 1;
    for (int i = 0; i < 256; ++i) s.colormap[0][i] = uint8_t(i);
    s.outColorSpace = ColorSpace::grey;
    s.hasColormap = 1;
    s.colormapSize = int16_t(n);
    display::palette.paletteCount = int16_t(n);
}

void makeSixteenGreys(DecodeSession& s) {
    // A grey colormap holds its level in the first row alone; a GIF's colour table (one component
    // per pixel, but three per entry) is turned into greys from all three of its colours.
    const bool oneComponent = (!isJpeg() && s.outColorSpace == ColorSpace::grey) || (isJpeg() && !s.quantize);
    s.outColorSpace = ColorSpace::grey;
    s.colormapSize = 16;
    display::palette.paletteCount = 16;
    for (int i = 0; i < 256; ++i) {
        int g;
        if (oneComponent) {
            g = s.colormap[0][i] >> 4;
        } else {
            g = int((30 * int32_t(s.colormap[0][i]) + 59 * int32_t(s.colormap[1][i]) + 11 * int32_t(s.colormap[2][i])) /
                    1594);
        }
        display::screenWriter.fourBitTable[i] = uint8_t(std::clamp(g, 0, 15));
        s.colormap[0][i] = uint8_t(16 * (i % 16) + 8);
    }
}

void waitSlidePause() {
    if (!settings::state.slideMode || picture.pictureDoneTime == 0) return;
    // Counted in milliseconds: whole seconds would cut the pause short by the part of a second
    // that had passed when the picture was complete.
    if (pc::millis() - picture.pictureDoneTime > 120u * 1000) return;
    const uint32_t pause = uint32_t(std::max<int16_t>(vs().slidePause, 0)) * 1000;
    // A key ends the pause, so a show is not held up for the rest of a long one; the poll after
    // the pause then sees the key.
    for (;;) {
        const uint32_t elapsed = pc::millis() - picture.pictureDoneTime;
        if (elapsed >= pause || sources::biosKeyboard().keyWaiting()) return;
        pc::delayMs(std::min<uint32_t>(pause - elapsed, 50));
    }
}

namespace {
void enterPictureMode(DecodeSession& s) {
    waitSlidePause();
    // A key typed during the pause ends the show before this picture replaces the last one.
    if (settings::state.slideMode) sources::pollAbortKeys(s, "");
    display::enterMode(vs().modeList, picture.chosenSlot, vs().has(settings::clearBeforeDraw));
    const int depth = display::screenState.currentDepth;
    if (depth == display::depth4 || depth == display::depth8) display::programPalette();
    display::drawText(5, display::screenState.screenHeight - 20, picture.nameText.c_str());
}
}  // namespace

void startPicture(DecodeSession& s) {
    sources::pollAbortKeys(s, "");
    if (s.colormap) {
        if (slotMode(picture.chosenSlot).depth == display::depth4) makeSixteenGreys(s);
        if (s.outColorSpace == ColorSpace::grey)
            for (int i = 0; i < 256; ++i)
                for (int c = 0; c < 3; ++c) display::palette.paletteBuffer[i][c] = s.colormap[0][i];
    }
    if (!s.quantize && !vs().has(settings::useBuffer)) enterPictureMode(s);
}

void setColormap(DecodeSession& s, int count, sources::Colormap map) {
    display::palette.paletteCount = int16_t(std::clamp(count, 0, 256));
    if (!map) failPicture(s, "color map pointer is NULL");
    if (!s.quantize) return;
    const int n = std::clamp(count, 0, 256);
    for (int i = 0; i < n; ++i) {
        auto& e = display::palette.paletteBuffer[i];
        if (s.outColorSpace == ColorSpace::rgb) {
            e[0] = map[0][i];
            e[1] = map[1][i];
            e[2] = map[2][i];
        } else {
            e[0] = e[1] = e[2] = map[0][i];
        }
    }
    if (!vs().has(settings::useBuffer)) enterPictureMode(s);
}

// ---- fail and trace -----------------------------------------------------------------------------
void failPicture(DecodeSession& s, const char* message) {
    picture.failing = 1;
    tracePicture(s, message);
    sources::throwDecodeFailure(s, message);
}

void tracePicture(DecodeSession& s, const char* message) {
    const size_t length = message ? std::strlen(message) : 0;
    const bool slide = settings::state.slideMode != 0;
    if (length > 1 || (length == 1 && vs().has(settings::beep) && !slide)) pc::tone(45, 450);
    if (slide) {
        picture.failing = 0;
        return;
    }
    if (picture.failing) {
        if (length > 0) settings::readKey();
        if (vs().has(settings::showErrors) && length > 1) showErrorBox(s, message);
    }
    picture.failing = 0;
}

}  // namespace viewer
