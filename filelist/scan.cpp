// Filling the list from the disk: drives, directories, then the files of every mask.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "filelist/descriptions.h"
#include "filelist/file_list.h"
#include "filelist/todays_masks.h"
#include "platform/dos.h"
#include "settings/settings.h"

namespace filelist {

namespace {

void clearEntry(FileEntry& e) { std::memset(&e, 0, sizeof e); }

// Truncates to 12 characters and terminates at byte 12, which fits FileEntry::name.
void copyName(char* dst, const char* src) {
    std::strncpy(dst, src, 12);
    dst[12] = '\0';
}

}  // namespace

// The order matters. Drives go in first, unsorted; then directories by name; then the files of
// each mask by the configured key. Each later insertEntry gets `drives` as its lower bound, so its
// search starts past the drive entries.
void scanDirectory() {
    auto& vs = settings::state.vs;
    // allocateList clears any list it already holds. Without a list the function returns with the
    // count at 0.
    allocateList();
    FileEntry work;
    clearEntry(work);
    state.entryCount = 0;
    if (!state.list) return;

    int16_t drives = 0;
    if (vs.has(settings::showDrives)) {
        copyName(work.name, "[A]");
        for (int16_t letter : state.driveList) {
            if (!letter) continue;
            work.name[1] = char(letter);
            // Each drive is "[A]" with its letter in place of A. Its fileSize of 0 is what marks
            // it as a drive or directory.
            if (insertEntry(work, nullptr, unsorted, 0, 0)) ++drives;
        }
        state.entryCount = drives;
    }

    const std::string& path = settings::state.currentPath;
    pc::FindData found;
    if (vs.has(settings::dirTree)) {
        clearEntry(work);
        for (int rc = pc::findFirst((path + "*.*").c_str(), found, pc::attr::directory); rc == 0;
             rc = pc::findNext(found)) {
            // Only "." is skipped, so ".." stays in the list as a way to the parent directory.
            if (!(found.attrib & pc::attr::directory) || std::strcmp(found.name, ".") == 0) continue;
            copyName(work.name, found.name);
            // Directories count like every other entry, so the screen can reach all of them.
            if (insertEntry(work, nullptr, byName, drives, 0)) ++state.entryCount;
        }
    }

    // Header reads are made cheap and silent for the length of the file part.
    const int16_t savedReadBuffer = vs.readBufferKB;
    // Every value changed here is put back after the file loop, before the descriptions are read.
    const bool savedErrors = vs.has(settings::showErrors), savedBeep = vs.has(settings::beep);
    vs.readBufferKB = 1;
    vs.set(settings::showErrors, false);
    vs.set(settings::beep, false);
    const int16_t savedSlideMode = settings::state.slideMode;
    settings::state.slideMode = 1;

    clearEntry(work);
    bool full = false;
    std::vector<std::string> masks;
    // The configured masks end at the first empty one. todaysMasks then adds only masks that none
    // of them already covers.
    for (int m = 0; m < settings::kMaskCount && !vs.masks[m].empty(); ++m) masks.push_back(vs.masks[m]);
    for (const std::string& extra : todaysMasks(masks)) masks.push_back(extra);
    for (size_t m = 0; m < masks.size() && !full; ++m) {
        for (int rc = pc::findFirst((path + masks[m]).c_str(), found, pc::attr::system); rc == 0;
             rc = pc::findNext(found)) {
            // The search handle is closed here because the loop is left before findNext reports
            // the end. `full` also stops the outer mask loop.
            if (state.entryCount >= state.capacity) {
                pc::findClose(found);
                full = true;
                break;
            }
            // Example: a 0-byte file becomes 1, so it is never taken for a directory; 3 GB becomes
            // INT32_MAX.
            work.fileSize = int32_t(std::clamp<uint32_t>(found.size, 1, INT32_MAX));
            work.pictureWidth = work.pictureHeight = 1;
            // When the hook is missing or fails, the entry keeps 1 x 1.
            if (vs.has(settings::fileInfo) && state.hooks.readPictureSize) {
                int16_t w = 1, h = 1;
                if (state.hooks.readPictureSize(found.name, &w, &h)) {
                    work.pictureWidth = w;
                    work.pictureHeight = h;
                }
            }
            copyName(work.name, found.name);
            work.fileDate = found.date;
            // Files start with an empty description; readDescriptions fills them in afterwards.
            if (insertEntry(work, "", vs.sortKey, drives, 0)) ++state.entryCount;
        }
    }

    // A first visible entry past the new count would show nothing, so the view goes back to the
    // top.
    if (state.firstVisible > state.entryCount) state.firstVisible = 0;
    vs.set(settings::showErrors, savedErrors);
    vs.set(settings::beep, savedBeep);
    // A scan started by a mask after +initshow leaves the pictures that follow unattended.
    settings::state.slideMode = savedSlideMode;
    vs.readBufferKB = savedReadBuffer;

    if (vs.has(settings::descriptions)) readDescriptions();
}

void changeDrive(char letter) {
    // Example: 'C' gives index 2, which is passed to DOS as drive 3 (1-based). A byte below 'A'
    // wraps to a large unsigned value and is refused.
    unsigned index = unsigned(uint8_t(letter)) - 'A';
    if (index >= unsigned(state.driveCount)) return;
    char dir[80] = {};
    std::string path = std::string(1, letter) + ":\\";
    // When DOS gives no directory, the path stays the root, "C:\".
    if (pc::getCurrentDirectory(int(index) + 1, dir, sizeof dir) == 0) path += dir;
    // Example: "C:\" + "PICS" becomes "C:\PICS\", while the root alone stays "C:\" without a
    // second separator.
    if (path.size() > 3) path += "\\";
    settings::state.currentPath = path;
    scanDirectory();
}

void scanDrives() {
    const int noted = pc::currentDrive();
    state.driveList.fill(0);
    state.driveCount = int16_t(pc::selectDrive(noted));
    int places = 0;
    for (int d = 1; d <= 9 && d <= state.driveCount; ++d) {
        // driveCount is refreshed from every selection, so the loop bound follows the latest
        // report.
        state.driveCount = int16_t(pc::selectDrive(d - 1));
        if (pc::currentDrive() == d - 1) state.driveList[places++] = int16_t('A' + d - 1);
    }
    pc::selectDrive(noted);
}

}  // namespace filelist
