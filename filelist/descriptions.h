// The 4DOS descriptions of a directory (DESCRIPT.ION, read only) and the deletion of a file from
// the file screen.
#pragma once

#include <string>

namespace filelist {

constexpr const char* kDescriptionFileName = "DESCRIPT.ION";
constexpr size_t kListDescriptionLength = 29;

// Gives every entry of the list the description DESCRIPT.ION has for it (the last line wins).
void readDescriptions();
// The description of one file of the current path (the first line wins); empty when none.
std::string readDescription(const char* name);
// Deletes the file at `index` through the command interpreter and scans again; drives and
// directories are left alone.
void deleteFile(int index);

}  // namespace filelist
