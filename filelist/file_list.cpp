/*
 * Holds the program's single list in one block of `capacity` fixed-size slots: used slots sit
 * together at the front and a non-empty name marks them. allocateList gets the block (through the
 * allocateBlock hook when one is set, else malloc) and clears every slot. insertEntry
 * binary-searches a place and shifts the slots after it down by one. sortList reorders only the
 * files after the last drive or directory. compareEntries is the ordering that both use, and the
 * ascending setting flips it.
 */
#include "filelist/file_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "settings/settings.h"

namespace filelist {

State state;

namespace {

// clearEntry zeroes every byte, so an unused slot has an empty name and the first byte is enough
// to tell.
bool used(const FileEntry& e) { return e.name[0] != '\0'; }

void clearEntry(FileEntry& e) { std::memset(&e, 0, sizeof e); }

// Copies at most size - 1 bytes and always terminates, and a null source gives "". Example: size
// 13 and a 20-character source keep the first 12 characters.
void copyText(char* dst, size_t size, const char* src) {
    size_t n = src ? std::min(std::strlen(src), size - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Only ASCII letters are folded, so byName ignores case. Every other byte compares by its unsigned
// value.
int foldCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// DOS packed date: bits 9-15 hold the year offset, 5-8 the month and 0-4 the day. Example: 0x5A21
// gives 45, 1 and 1.
int yearOf(uint16_t d) { return d >> 9; }
int monthOf(uint16_t d) { return (d >> 5) & 0x0F; }
int dayOf(uint16_t d) { return d & 0x1F; }

}  // namespace

// The list is freed before the assignment clears state.list; otherwise the block would be lost.
void resetState() {
    freeList();
    state = State{};
}

// Example: maxFiles 400 fails and 200 succeeds, so capacity and the kept maxFiles are both 200.
// The loop also stops once maxFiles is 1.
int allocateList() {
    int16_t& maxFiles = settings::state.vs.maxFiles;
    while (!state.list && maxFiles > 1) {
        size_t bytes = size_t(maxFiles) * sizeof(FileEntry);
        void* block = state.hooks.allocateBlock ? state.hooks.allocateBlock(bytes) : std::malloc(bytes);
        if (block) {
            state.list = static_cast<FileEntry*>(block);
            state.capacity = maxFiles;
        } else {
            // The smaller size stays in force for the rest of the run.
            maxFiles = int16_t(std::max(maxFiles >> 1, 1));
        }
    }
    if (!state.list) return 0;
    // Clearing happens even when a block was already held, so each scan starts from an empty list.
    for (int i = 0; i < state.capacity; ++i) clearEntry(state.list[i]);
    // The count is of used slots, and none is left.
    state.entryCount = 0;
    return 1;
}

void freeList() {
    std::free(state.list);
    state.list = nullptr;
    state.capacity = 0;
}

// The sign says which entry comes first. Example byFileSize: a = 100 and b = 300 give d = -200, so
// -1 (a after b); larger files therefore come first unless ascending flips the sign.
int compareEntries(const FileEntry& a, int16_t key, const FileEntry& b) {
    int64_t d = 0;
    switch (key) {
        case unsorted: d = 1; break;
        case byName:
            for (size_t i = 0; i < sizeof a.name; ++i) {
                int ca = foldCase(uint8_t(a.name[i])), cb = foldCase(uint8_t(b.name[i]));
                if (ca != cb) {
                    d = ca - cb;
                    break;
                }
                // Both names ended at the same place with no difference, so d stays 0.
                if (ca == 0) break;
            }
            break;
        case byDate:
            d = yearOf(a.fileDate) - yearOf(b.fileDate);
            if (d == 0) d = monthOf(a.fileDate) - monthOf(b.fileDate);
            if (d == 0) d = dayOf(a.fileDate) - dayOf(b.fileDate);
            break;
        case byFileSize: d = int64_t(a.fileSize) - b.fileSize; break;
        case byPictureSize:
            // Each product of two 16-bit values fits in 32 bits, and the difference is taken in
            // 64.
            d = int64_t(int32_t(a.pictureWidth) * a.pictureHeight) - int32_t(b.pictureWidth) * b.pictureHeight;
            break;
        default: break;
    }
    if (settings::state.vs.has(settings::ascending)) d = -d;
    // A file never goes before a drive or a directory.
    if (b.fileSize == 0 && a.fileSize != 0) d = -1;
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

int insertEntry(const FileEntry& entry, const char* description, int16_t key, int16_t lowerBound, int16_t slideNumber) {
    const int n = state.capacity;
    // A used last slot means the list is full. Refusing here also means the memmove below only
    // ever drops an unused slot.
    if (!state.list || n < 1 || used(state.list[n - 1])) return 0;
    FileEntry* list = state.list;

    // Binary search as the list has always done it: an unused slot counts as one the new entry
    // belongs before, and a search step ending on an equal entry stops there.
    int hi = n, lo = std::clamp<int>(lowerBound, 0, n - 1);
    int step = (hi - lo) / 2, p = lo + step, r;
    do {
        // A probe past the last slot (possible only when lowerBound is the last slot) is unused too.
        r = (p < n && used(list[p])) ? compareEntries(entry, key, list[p]) : 1;
        if (r > 0) hi -= step;
        if (r < 0) lo += step;
        step = (hi - lo + 1) / 2;
        p = lo + step;
    } while (step > 0 && r != 0);
    // Keeps the position a real slot index when the search ended at n.
    p = std::min(p, n - 1);
    // The search can end one slot early, on an entry the new one belongs after, so it steps past
    // it.
    if (used(list[p]) && compareEntries(entry, key, list[p]) < 0) p = std::min(p + 1, n - 1);

    // Slots p to n - 2 move down one place, and the unused last slot is overwritten.
    std::memmove(&list[p + 1], &list[p], size_t(n - 1 - p) * sizeof(FileEntry));
    FileEntry& slot = list[p];
    // The slot is cleared first so no bytes of the shifted entry remain in the fields that are not
    // copied. The description is cut to 29 characters.
    clearEntry(slot);
    copyText(slot.name, sizeof slot.name, entry.name);
    slot.fileSize = entry.fileSize;
    slot.fileDate = entry.fileDate;
    slot.pictureWidth = entry.pictureWidth;
    slot.pictureHeight = entry.pictureHeight;
    copyText(slot.description, sizeof slot.description, description);
    slot.slideNumber = slideNumber;
    return 1;
}

// Bubble sort over the used slots from `first` on. `first` is one past the last entry of size 0,
// so every drive and directory before it keeps its place. A pass without a swap ends the sort
// early.
void sortList(int16_t key) {
    if (!state.list) return;
    FileEntry* list = state.list;
    int n = 0, first = 0;
    while (n < state.capacity && used(list[n])) {
        if (list[n].fileSize == 0) first = n + 1;
        ++n;
    }
    for (int last = n - 1; last >= first; --last) {
        bool swapped = false;
        for (int j = first; j < last; ++j) {
            // Swaps when list[j + 1] belongs before list[j] under the current key and direction.
            if (compareEntries(list[j + 1], key, list[j]) > 0) {
                std::swap(list[j], list[j + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

int16_t entryCount() { return state.entryCount; }

}  // namespace filelist
