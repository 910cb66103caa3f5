// The command line and response files: options by keyword table, paths and masks, pictures.
//
// parseArgument looks at one argument and returns the index of the last argument it used, so
// an option that takes a value consumes the next argument whatever it looks like. Response-file
// lines are handed over as a vector of their first word and the rest of the line, so a value
// always stands on the same line as its option.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "filelist/file_list.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "settings/config_file.h"
#include "settings/dos_print.h"
#include "settings/keyboard.h"
#include "settings/settings.h"
#include "viewer/slide_show.h"
#include "viewer/viewer.h"

namespace viewer {

namespace {

settings::ViewerSettings& vs() { return settings::state.vs; }

// The decimal number at the start of `s` (an optional sign, then digits), as the C library's
// atoi reads it but held within 16 bits instead of overflowing.
int16_t decimal(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) v = std::min<long>(v * 10 + (*s - '0'), 100000);
    v = negative ? -v : v;
    return int16_t(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

std::string limited(const char* s) { return std::string(s).substr(0, settings::kPathLength); }

[[noreturn]] void mustRunCardprep() {
    closeDown();
    settings::dosPrintf("\nYou must run cardprep before you can use glimt\n");
    pc::exitProgram(kExitFailure);
}

// Everything an option handler needs: the sign, and the next argument when there is one.
struct OptionCall {
    bool plus;
    const char* next;  // nullptr at the end of the vector
    bool consumed = false;
    const char* take() {
        consumed = next != nullptr;
        return next;
    }
};

void flagOption(settings::ListFlag f, OptionCall& c) { vs().set(f, c.plus); }
void flagOption(settings::ViewFlag f, OptionCall& c) { vs().set(f, c.plus); }

// "+name" / "+title": the line on, the override cleared, and a following "*text" taken.
void overrideOption(settings::ListFlag line, std::string& text, OptionCall& c) {
    vs().set(line, c.plus);
    text.clear();
    if (c.plus && c.next && c.next[0] == '*') text = limited(c.take() + 1);
}

void lastSlideNumbers(int16_t& largest) {
    largest = 0;
    for (int i = 0; i < filelist::state.capacity; ++i) largest = std::max(largest, filelist::state.list[i].slideNumber);
}

// A path before the name is accepted when it leads to the current directory, as a host path
// given for a file of the current drive does.
std::string slideName(const char* argument) {
    std::string a = argument;
    size_t cut = a.find_last_of("\\:");
    if (cut == std::string::npos) return a;
    std::string dir = a.substr(0, cut + 1), path = settings::state.currentPath;
    if (dir.back() == ':') dir += '\\';
    return strcasecmp(dir.c_str(), path.c_str()) == 0 ? a.substr(cut + 1) : std::string();
}

void addSlide(const char* argument) {
    if (!filelist::state.list) return;
    const std::string given = slideName(argument);
    const char* name = given.c_str();
    // A slide names a file of the current directory: at most an 8.3 name.
    if (std::strlen(name) > settings::kMaskLength || !*name) return;
    filelist::FileEntry e{};
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.fileSize = 10;
    int16_t largest;
    lastSlideNumbers(largest);
    if (filelist::insertEntry(e, nullptr, filelist::unsorted, 0, int16_t(largest + 1))) ++filelist::state.entryCount;
}

void storeMask(const char* mask) {
    if (std::strlen(mask) > settings::kMaskLength) return;  // a mask longer than an 8.3 name matches nothing
    auto& masks = vs().masks;
    auto empty = std::find_if(masks.begin(), masks.end(), [](const std::string& m) { return m.empty(); });
    (empty == masks.end() ? masks[0] : *empty) = mask;
}

struct Option {
    const char* keyword;
    void (*apply)(OptionCall&);
};

// Matched in this order; the first keyword the word abbreviates wins.
const Option kOptions[] = {
    {"clscreen",
     [](OptionCall&) {
         setupTextScreen();
         drawTitleLine();
     }},
    {"notext", [](OptionCall& c) { flagOption(settings::noText, c); }},
    {"name", [](OptionCall& c) { overrideOption(settings::textLine, state.nameOverride, c); }},
    {"title", [](OptionCall& c) { overrideOption(settings::titleLine, state.titleOverride, c); }},
    {"tree", [](OptionCall& c) { flagOption(settings::dirTree, c); }},
    {"drives", [](OptionCall& c) { flagOption(settings::showDrives, c); }},
    {"fifty", [](OptionCall& c) { flagOption(settings::fiftyLines, c); }},
    {"clgr", [](OptionCall& c) { flagOption(settings::clearBeforeDraw, c); }},
    {"usefiles", [](OptionCall& c) { flagOption(settings::useFiles, c); }},
    {"long", [](OptionCall& c) { flagOption(settings::showFileSize, c); }},
    {"delay",
     [](OptionCall& c) {
         if (const char* v = c.take()) vs().slidePause = decimal(v);
     }},
    {"keypress", [](OptionCall&) { settings::readKey(); }},
    {"config",
     [](OptionCall& c) {
         if (const char* v = c.take()) state.configFound |= settings::loadConfiguration(v);
     }},
    {"exit",
     [](OptionCall&) {
         closeDown();
         pc::exitProgram(kExitOption);
     }},
    {"grayscale", [](OptionCall& c) { flagOption(settings::grayscale, c); }},
    {"quantize", [](OptionCall& c) { flagOption(settings::twoPassQuantizer, c); }},
    {"dithering", [](OptionCall& c) { flagOption(settings::dithering, c); }},
    {"controls", [](OptionCall& c) { settings::state.slideMode = c.plus ? 1 : 0; }},
    {"lock",
     [](OptionCall& c) {
         vs().lockedHeight = -1;
         if (!c.plus) return;
         if (const char* v = c.take()) {
             int16_t h = decimal(v);
             if (h > 0) vs().lockedHeight = h;
         }
     }},
    {"menu", [](OptionCall& c) { flagOption(settings::previewMenu, c); }},
    {"beep", [](OptionCall& c) { flagOption(settings::beep, c); }},
    {"mask",
     [](OptionCall& c) {
         if (!c.plus) {
             vs().clearMasks();
         } else if (const char* v = c.take()) {
             storeMask(v);
         }
     }},
    {"shrink",
     [](OptionCall& c) {
         vs().set(settings::shrinkEnabled, c.plus);
         if (!c.plus) return;
         if (const char* v = c.take()) {
             int d = uint8_t(v[0]) - '0';
             vs().set(settings::shrinkLocked, d != 0);
             d = std::clamp(d, 1, 7);
             if (vs().has(settings::shrinkLocked)) vs().lockedShrink = int16_t(d);
         }
     }},
    {"panning", [](OptionCall& c) { flagOption(settings::panning, c); }},
    {"slideshow",
     [](OptionCall&) {
         if (filelist::state.list) runSlideShow();
     }},
    {"nolist",
     [](OptionCall&) {
         vs().set(settings::noList, true);
         vs().set(settings::showDrives, false);
         vs().set(settings::dirTree, false);
     }},
    {"continous", [](OptionCall&) { vs().set(settings::continuousShow, true); }},
    {"initshow",
     [](OptionCall&) {
         filelist::allocateList();
         settings::state.slideMode = 1;
     }},
    {"addslide",
     [](OptionCall& c) {
         if (const char* v = c.take()) addSlide(v);
     }},
    {"path",
     [](OptionCall& c) {
         if (const char* v = c.take()) applyPathArgument(v);
     }},
};

void showPicture(const std::string& name) {
    if (state.configFound == 0) mustRunCardprep();
    // A picture named on the command line skips the video-mode menu; the rest of what its menu
    // could change stays.
    const bool menu = vs().has(settings::previewMenu);
    vs().set(settings::previewMenu, false);
    openPicture(name.c_str());
    vs().set(settings::previewMenu, menu);
}

}  // namespace

std::string parentOf(const std::string& path) {
    if (path.size() <= 3) return path;
    size_t cut = path.find_last_of('\\', path.size() - 2);
    return cut == std::string::npos ? path : path.substr(0, cut + 1);
}

bool matchKeyword(const char* word, const char* keyword, size_t minimum) {
    size_t n = std::strlen(word);
    if (n < minimum || n > std::strlen(keyword)) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(uint8_t(word[i])) != uint8_t(keyword[i])) return false;
    return true;
}

std::optional<std::string> applyPathArgument(const std::string& argument) {
    std::string a = argument;
    if (a.size() <= 1) return std::nullopt;
    std::string path = settings::state.currentPath;

    if (a[0] == '\\') {
        path = path.substr(0, 3);
        a.erase(0, 1);
    }
    if (a.compare(0, 2, "..") == 0) {
        path = parentOf(path);
        a.erase(0, 2);
        if (!a.empty() && a[0] == '\\') a.erase(0, 1);
    } else if (a.size() >= 2 && a[1] == ':') {
        path = std::string(1, char(std::toupper(uint8_t(a[0])))) + ":\\";
        // "D:name" is taken as "D:\name": drop the drive and a backslash if there is one, never
        // a character of the name.
        a.erase(0, 2);
        if (!a.empty() && a[0] == '\\') a.erase(0, 1);
    }
    size_t slash = a.find_last_of('\\');
    if (slash != std::string::npos) {
        path += a.substr(0, slash + 1);
        a.erase(0, slash + 1);
    }
    // DOS paths stop at 79 characters; a longer one names nothing, so the argument is dropped
    // rather than cut into another directory's name.
    if (path.size() > settings::kPathLength) return std::nullopt;
    settings::state.currentPath = path;

    if (a.find_first_of("*?") != std::string::npos) {
        if (a.size() > settings::kMaskLength) return std::nullopt;
        vs().clearMasks();
        vs().masks[0] = a;
        if (settings::state.slideMode) {
            filelist::scanDirectory();
            int16_t largest = 0;
            if (filelist::state.list) lastSlideNumbers(largest);
            for (int i = 0; i < filelist::state.entryCount; ++i) {
                filelist::FileEntry& e = filelist::state.list[i];
                if (e.fileSize > 0) e.slideNumber = ++largest;
            }
        }
        return std::nullopt;
    }
    // A path with nothing after its last backslash names a directory, not a picture.
    if (a.empty()) return std::nullopt;
    return a;
}

int parseArgument(int argc, char** argv, int index) {
    const char* arg = argv[index];
    switch (arg[0]) {
        case '\0':
        case ';': return index;
        case '+':
        case '-': {
            OptionCall call{arg[0] == '+', index + 1 < argc ? argv[index + 1] : nullptr};
            for (const Option& o : kOptions) {
                if (matchKeyword(arg + 1, o.keyword, 3)) {
                    o.apply(call);
                    break;
                }
            }
            return call.consumed ? index + 1 : index;
        }
        default: break;
    }
    std::string name = arg;
    if (name.find_first_of("\\:*?") != std::string::npos) {
        std::optional<std::string> rest = applyPathArgument(name);
        if (!rest) return index;
        name = *rest;
    }
    showPicture(name);
    return index;
}

void processResponseFile(const char* name) {
    pc::DosFile* f = pc::fileOpen(name, "rt");
    if (!f) return;
    for (;;) {
        // One line, its end dropped; characters past the 80th are not part of the argument.
        std::string line;
        int c;
        bool any = false;
        while ((c = pc::fileGetc(f)) >= 0) {
            any = true;
            if (c == '\n') break;
            if (line.size() < 80) line.push_back(char(c));
        }
        if (!any) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;

        // Host paths in the file are translated as on the command line; options, comments and
        // override texts stay as written.
        auto translate = [](std::string w) {
            if (w.empty() || std::strchr("+-;*@", w[0])) return w;
            return pc::hostArgumentToDos(w);
        };
        size_t blank = line.find(' ');
        std::string first = translate(line.substr(0, blank));
        std::string rest = blank == std::string::npos ? std::string() : translate(line.substr(blank + 1));
        char program[] = "glimt";
        char* words[3] = {program, first.data(), rest.data()};
        parseArgument(blank == std::string::npos ? 2 : 3, words, 1);
    }
    pc::fileClose(f);
}

}  // namespace viewer
