// Picture viewing: the road of one picture from opening the file to leaving it with a key. The
// viewer's side of the decoding contract lives here (selectOutput with the mode choice and the
// video-mode menu, the ScreenSink operations, fail and trace with the error box), beside the view
// keys that endPicture reads.
//
// Control flow: viewFile marks the recovery point with a try block; `fail` reports and throws
// sources::DecodeFailure, which only viewFile and readPictureSize catch. Everything a picture
// allocated lives in the picture pool and goes with releaseAll.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "display/video_mode.h"
#include "settings/menus.h"
#include "sources/decode_session.h"

namespace viewer {

constexpr int kNoCandidate = -1;

// Per-picture state, reset for every picture (`picture`).
struct PictureState {
    std::string pictureName;         // at most 19 characters
    std::string pictureDescription;  // at most 79
    std::string nameText;
    std::string titleText;
    int16_t listRecordFound = 0;
    std::array<int16_t, display::kModeListSlots> modeCandidates{};
    int16_t candidateCursor = 0;
    int16_t chosenSlot = 0;
    int16_t failing = 0;
    uint16_t lastMenuKey = 0;
    // Free memory when the picture was complete (shown by the file screen's help box).
    uint32_t pictureNearFree = 0;
    uint32_t pictureFarFree = 0;
    // Milliseconds (clock of the machine) at which the previous slide was complete; 0 = none.
    uint32_t pictureDoneTime = 0;
    // The adjustment the kept rows hold: a redraw in a full-colour mode brings these colours back.
    int16_t keptOffset[3] = {0, 0, 0};
    int16_t keptContrast = 0, keptBrightness = 0;
};

extern PictureState picture;

// The program's one decode record and its services, alive for the whole run.
sources::DecodeSession& session();

// ---- The road of one picture ------------------------------------------------------------------
void viewFile(const char* name);
// Width and height from the header only (low 16 bits); false when unreadable.
bool readPictureSize(const char* name, int16_t* width, int16_t* height);
// signal_catcher's clean-up of the decoder: the picture pool released.
void abandonPicture();
// The picture's record and the kept rows as at start-up (part of resetState).
void resetPictureViewing();

// ---- Mode choice (selectOutput's steps, public for tests) --------------------------------------
void selectOutput(sources::DecodeSession& s);
void buildModeCandidates(sources::DecodeSession& s);
void addModeCandidate(int slot);
int pickBestMode();
void decideKeepRows(int slot);
void computeShrink(int slot);
int32_t twiddleTolerance();

// ---- ScreenSink -------------------------------------------------------------------------------
void makeGreyColormap(sources::DecodeSession& s, int n);
void makeSixteenGreys(sources::DecodeSession& s);
void startPicture(sources::DecodeSession& s);
void setColormap(sources::DecodeSession& s, int count, sources::Colormap map);
void endPicture(sources::DecodeSession& s);
void waitSlidePause();

// ---- Services ---------------------------------------------------------------------------------
[[noreturn]] void failPicture(sources::DecodeSession& s, const char* message);
void tracePicture(sources::DecodeSession& s, const char* message);

// ---- Text-screen furniture --------------------------------------------------------------------
// The framed box and the preview menu are shared with the setup program (settings/menus.h).
using settings::openTextBox;
using settings::previewMenuKey;
using settings::previewMenuScreen;

// ---- View keys --------------------------------------------------------------------------------
// What a view key changed; the loop redraws once for all of it.
enum ViewChange : unsigned {
    changedNothing = 0,
    changedPan = 1,
    changedGeometry = 2,
    changedColour = 4,
    leavePicture = 8,
};
// Acts on one key (multiplier m already applied to the step); returns what changed.
unsigned actOnViewKey(uint16_t key, int m);

}  // namespace viewer
