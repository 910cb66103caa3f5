#include "viewer/slide_show.h"

#include <algorithm>
#include <string>

#include "display/screen_writer.h"
#include "filelist/file_list.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "sources/decode_session.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

bool canOpen(const char* name) {
    pc::DosFile* f = pc::fileOpen((settings::state.currentPath + name).c_str(), "rb");
    if (!f) return false;
    pc::fileClose(f);
    return true;
}

}  // namespace

int findSlide(int16_t number) {
    const auto& l = filelist::state;
    if (!l.list) return -1;
    for (int i = std::min<int>(l.entryCount, l.capacity) - 1; i >= 0; --i)
        if (l.list[i].slideNumber == number) return i;
    return -1;
}

void runSlideShow() {
    auto& vs = settings::state.vs;
    auto& g = sources::globals;
    // 1.
    int16_t slideCounter = 1;
    g.keyWasPressed = 0;
    picture.pictureDoneTime = 0;
    settings::state.slideMode = 1;
    // 2.
    int found = findSlide(1);
    const uint16_t savedViewFlags = vs.viewFlags;
    if (found >= 0) {
        g.viewDirection = 1;
        // 3.
        vs.set(settings::previewMenu, false);
        vs.set(settings::panning, false);
        // A continuous show in which no slide completes in a whole round (every file gone or
        // broken before its first row) would go round forever without reading a key.
        bool completedThisRound = false;
        // 4.
        while (g.viewDirection != 0 && g.keyWasPressed == 0) {
            if (found >= 0) {
                const char* name = filelist::state.list[found].name;
                // A slide that cannot be opened is passed over; the previous one keeps its time.
                if (canOpen(name)) {
                    display::screenWriter.pictureComplete = 0;
                    openPicture(name);
                    if (display::screenWriter.pictureComplete) completedThisRound = true;
                    // Milliseconds, so the pause is whole from the moment the picture was complete.
                    picture.pictureDoneTime = g.keyWasPressed ? 0 : std::max<uint32_t>(pc::millis(), 1);
                }
                ++slideCounter;
            }
            found = findSlide(slideCounter);
            if (found >= 0) {
                g.viewDirection = 1;
            } else if (vs.has(settings::continuousShow)) {
                if (!completedThisRound) break;
                completedThisRound = false;
                slideCounter = 1;
                found = findSlide(1);
                g.viewDirection = 1;
            } else {
                // The last picture stays on the screen until a key.
                settings::readKey();
                g.viewDirection = 0;
            }
        }
    }
    // 6.
    vs.set(settings::continuousShow, false);
    vs.viewFlags = savedViewFlags;
    settings::state.slideMode = 0;
    picture.pictureDoneTime = 0;
}

}  // namespace viewer
