// glimt.vu: the per-picture settings file of a directory. A plain run of 28-byte records, appended
// in order; the last record of a name counts. Records are read field by field (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {
struct DosFile;
}

namespace filelist {

constexpr size_t kListRecordBytes = 28;
constexpr const char* kListFileName = "glimt.vu";
constexpr const char* kListTempName = "glimt.vuu";

struct ListFileRecord {
    char name[13] = {};
    int8_t depth = 0;
    int8_t shrink = 1;
    int8_t offset1 = 0, offset2 = 0, offset3 = 0;
    int8_t contrast = 0, brightness = 0;
    uint16_t firstColumn = 0, firstRow = 0, screenWidth = 0, screenHeight = 0;
};

// The five colour values a record brings back, sign-extended.
struct SavedColours {
    int16_t offset1 = 0, offset2 = 0, offset3 = 0, contrast = 0, brightness = 0;
};

void encodeListRecord(const ListFileRecord& r, uint8_t out[kListRecordBytes]);
ListFileRecord decodeListRecord(const uint8_t in[kListRecordBytes]);
// Names in records hold at most 12 characters; a longer picture name keeps its first 12.
void setRecordName(ListFileRecord& r, const std::string& name);

// Searches the open file for the last complete record of `name` (case-insensitive). 1 and the
// colours when found; 0 and the colours untouched otherwise. A damaged record (a value outside
// its range: depth, shrink 1..7, contrast or brightness -64..64, an unterminated name) is skipped.
int readListRecord(pc::DosFile* file, const char* name, SavedColours& colours);
// Appends the record to currentPath + "glimt.vu"; silently nothing when it cannot be written.
// S does not use it: an append is not one step (a kill or a full disk can tear it).
void appendListRecord(const ListFileRecord& record);
// S: the record becomes the only one of its name in currentPath + "glimt.vu", written with the
// others into "glimt.vuu" that then replaces "glimt.vu" in one step (so no kill between removing
// and appending can lose it). False when it could not be saved; glimt.vu then stays as it was.
bool saveListRecord(const ListFileRecord& record);
// Removes every record of `name` from currentPath + "glimt.vu" by writing the others to
// "glimt.vuu" and putting that file in its place. When "glimt.vuu" cannot be made, "glimt.vu"
// stays as it is and the result is false.
bool removeListRecords(const char* name);

}  // namespace filelist
