// DESCRIPT.ION lines are "NAME description": the name runs to the first blank. Lines are read in
// pieces of at most 79 characters, so the rest of a longer line counts as a line of its own.
#include "filelist/descriptions.h"

#include <strings.h>

#include <cstring>

#include "filelist/file_list.h"
#include "platform/dos.h"
#include "settings/settings.h"

namespace filelist {

namespace {

struct DescriptionLine {
    const char* name;
    const char* text;
};

// Splits the line in place; false for a line without a blank (it carries no description).
bool parseLine(char* line, DescriptionLine& out) {
    size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') line[--n] = 0;
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    char* blank = std::strchr(line, ' ');
    if (!blank) return false;
    *blank = 0;
    out.name = line;
    out.text = blank + 1;
    return true;
}

pc::DosFile* openDescriptions() {
    return pc::fileOpen((settings::state.currentPath + kDescriptionFileName).c_str(), "rt");
}

}  // namespace

void readDescriptions() {
    pc::DosFile* f = openDescriptions();
    if (!f) return;
    char line[80];
    while (pc::fileGets(line, sizeof line, f)) {
        DescriptionLine d;
        if (!parseLine(line, d)) continue;
        for (int i = 0; state.list && i < state.capacity; ++i) {
            FileEntry& e = state.list[i];
            if (e.name[0] == 0 || strcasecmp(e.name, d.name) != 0) continue;
            std::strncpy(e.description, d.text, kListDescriptionLength);
            e.description[kListDescriptionLength] = 0;
        }
    }
    pc::fileClose(f);
}

std::string readDescription(const char* name) {
    pc::DosFile* f = openDescriptions();
    if (!f) return {};
    std::string text;
    char line[80];
    while (pc::fileGets(line, sizeof line, f)) {
        DescriptionLine d;
        if (parseLine(line, d) && strcasecmp(d.name, name) == 0) {
            text = d.text;
            break;
        }
    }
    pc::fileClose(f);
    return text;
}

void deleteFile(int index) {
    if (!state.list || index < 0 || index >= state.entryCount) return;
    const FileEntry& e = state.list[index];
    if (e.fileSize == 0) return;  // a drive or a directory
    // The interpreter takes the path as one argument; no shell ever sees it.
    pc::runCommand(("del " + settings::state.currentPath + e.name).c_str());
    scanDirectory();
}

}  // namespace filelist
