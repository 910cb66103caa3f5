// The viewer's list of drives, directories and pictures: its storage, the directory scan through
// the masks, sorted insertion, re-sorting and the change of drive. One instance per program in
// `filelist::state`; `filelist::resetState()` puts it back (and frees the list).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace filelist {

struct FileEntry {
    char name[13];         // 8.3 name as the directory search gives it, "[A]" for a drive; "" = unused
    int16_t slideNumber;   // 1, 2, ... in the slide show; 0 = not selected
    uint16_t fileDate;     // DOS packed date; 0 for drives and directories
    int32_t fileSize;      // bytes (an empty file counts 1); 0 marks drives and directories
    int16_t pictureWidth;  // from the header; 1 when not read; 0 for drives and directories
    int16_t pictureHeight;
    char description[30];  // 4DOS description, at most 29 characters
};

// Sort keys.
enum SortKey : int16_t { unsorted, byName, byDate, byFileSize, byPictureSize };

// Where the list reaches the code above it. The scan works without them: entries then get 1 x 1.
struct Hooks {
    // Reads the header of `name` in the current path; false when it cannot. The viewer's program
    // reset installs its picture reading here.
    bool (*readPictureSize)(const char* name, int16_t* width, int16_t* height) = nullptr;
    // Obtains the list's memory; a test can make it fail to see the halving retry.
    void* (*allocateBlock)(size_t bytes) = nullptr;
};

constexpr int kDrivePlaces = 11;

struct State {
    FileEntry* list = nullptr;  // the FileList, `capacity` slots
    int16_t capacity = 0;
    int16_t entryCount = 0;
    int16_t firstVisible = 0;                       // first entry shown on the file screen
    std::array<int16_t, kDrivePlaces> driveList{};  // letters, 0 = unused place
    int16_t driveCount = 0;                         // logical drives DOS reported
    Hooks hooks;
};

extern State state;

// The list freed and every field, the hooks included, as at start-up.
void resetState();

// Obtains the block if none is held (halving maxFiles while the request fails), then clears
// every slot. Non-zero when a list exists.
int allocateList();
void freeList();
// Rebuilds the list for settings::state.currentPath.
void scanDirectory();
// Inserts at the entry's sorted place. 1 when inserted, 0 without a list or when it is full.
int insertEntry(const FileEntry& entry, const char* description, int16_t key, int16_t lowerBound, int16_t slideNumber);
// +1 when `a` belongs before `b` in list order, 0 when equal, -1 when after.
int compareEntries(const FileEntry& a, int16_t key, const FileEntry& b);
// Re-sorts the files; drives and directories keep their places.
void sortList(int16_t key);
// Switches the current path to the drive's current directory and scans; letters beyond the last
// logical drive change nothing.
void changeDrive(char letter);
int16_t entryCount();
// Fills the drive table with the drives A to I that DOS accepts as current, and driveCount.
void scanDrives();

}  // namespace filelist
