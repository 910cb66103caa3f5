// Finding, loading and saving glimt.cfg through the DOS layer.
#include "settings/config_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "settings/dos_print.h"
#include "settings/keyboard.h"

namespace settings {

namespace {

class FileSource : public ByteSource {
public:
    explicit FileSource(pc::DosFile* f) : f_(f) {}
    int get() override { return pc::fileGetc(f_); }

private:
    pc::DosFile* f_;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(pc::DosFile* f) : f_(f) {}
    bool put(const uint8_t* data, size_t count) override { return pc::fileWrite(data, 1, count, f_) == count; }

private:
    pc::DosFile* f_;
};

bool versionOk(pc::DosFile* f) {
    FileSource src(f);
    LeReader in(src);
    return readVersion(in);
}

// Opens `path` for reading and records it as the name last tried.
pc::DosFile* tryOpen(const std::string& path) {
    state.configPath = path;
    return pc::fileOpen(path.c_str(), "rb");
}

// The directory part of a DOS path, through its last backslash or colon.
std::string directoryOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

int16_t loadConfiguration(const char* name) {
    ViewerSettings& vs = state.vs;
    vs.modeList.fill(display::VideoMode{});
    state.workingSlots.fill(-1);
    state.currentShrink = 1;
    vs.viewFlags = 0x007E;
    state.hasHiColourModes = 0;
    vs.lockedHeight = -1;

    pc::DosFile* f = nullptr;
    int16_t result = kConfigStandard;
    if (name && *name) {
        f = tryOpen(name);
        if (f && !versionOk(f)) {
            pc::fileClose(f);
            f = nullptr;
            dosPrintf("%s file is wrong version\n", name);
        } else if (f) {
            result = kConfigNamed;
        }
    }
    if (!f) {
        for (const std::string& candidate : {state.startDirectory + kConfigName, state.programDirectory + kConfigName,
                                             state.startDirectory + kShortConfigName}) {
            f = tryOpen(candidate);
            if (f) break;
        }
        if (!f) return kConfigNone;
        if (!versionOk(f)) {
            pc::fileClose(f);
            dosPrintf("%s file is wrong version\n", state.configPath.c_str());
            return kConfigNone;
        }
    }

    // The version has been read; the body follows directly.
    FileSource src(f);
    LeReader in(src);
    int skipped = readViewerBody(in);
    pc::fileClose(f);
    if (skipped > 0) dosPrintf(kSkippedRecords, skipped, state.configPath.c_str());

    if (!vs.startPath.empty()) state.currentPath = vs.startPath + "\\";
    state.usableSlots = state.workingSlots;
    return result;
}

int16_t loadSetupConfiguration(const char* name, std::span<display::VideoMode> catalogue, bool startedWithFiftyLines) {
    setSetupDefaults(startedWithFiftyLines);

    auto wrongVersion = [](const std::string& path) {
        if (state.quiet) return;
        dosPrintf("\n%s file is wrong version\nFile will be overwritten if the data is saved.\nHit any key\n",
                  path.c_str());
        readKey();
    };

    pc::DosFile* f = nullptr;
    int16_t result = kConfigStandard;
    if (name && *name) {
        f = tryOpen(name);
        if (f && !versionOk(f)) {
            pc::fileClose(f);
            f = nullptr;
            wrongVersion(name);
        } else if (f) {
            result = kConfigNamed;
        }
    }
    if (!f) {
        for (const std::string& candidate :
             {state.startDirectory + kConfigName, state.programDirectory + kConfigName}) {
            f = tryOpen(candidate);
            if (f) break;
        }
        if (!f) return kConfigNone;
        if (!versionOk(f)) {
            pc::fileClose(f);
            wrongVersion(state.configPath);
            return kConfigNone;
        }
    }

    FileSource src(f);
    LeReader in(src);
    int skipped = readSetupBody(in, catalogue);
    pc::fileClose(f);
    if (skipped > 0 && !state.quiet) {
        dosPrintf(kSkippedRecords, skipped, state.configPath.c_str());
        dosPrintf("Hit any key\n");
        readKey();
    }

    int16_t first = state.selectedRows[0];
    if (first >= 0 && size_t(first) < catalogue.size()) state.highlightedCard = catalogue[first].card;
    return result;
}

bool saveConfiguration(std::span<const display::VideoMode> catalogue) {
    const std::string& target = state.configPath;
    const std::string temp = directoryOf(target) + kSaveTempName;

    // Everything goes to a temporary file first; the old file is replaced only when the new one
    // is complete, so a full disk or a refused write never leaves a cut-off configuration.
    // A temporary file left by a save that was cut short (or a link put in its place) goes
    // first; the new one is made only where nothing is, so no write can go through a link.
    // The directory's lock keeps a second program saving here from taking our temporary file.
    pc::DirectoryLock lock(directoryOf(target).c_str());
    if (lock.held()) pc::removeFile(temp.c_str());
    pc::DosFile* f = lock.held() ? pc::fileOpen(temp.c_str(), "wbxn") : nullptr;
    if (!f) {
        dosPrintf("Error saving the file.\r\n");
        return false;
    }
    FileSink sink(f);
    LeWriter out(sink);
    writeConfiguration(out, catalogue);
    bool written = out.ok() && !pc::fileError(f);
    written = (pc::fileClose(f) == 0) && written;

    // The finished file takes the old one's place in one step, so the old file stays whole until then.
    bool replaced = written && pc::replaceFile(temp.c_str(), target.c_str()) == 0;
    if (!replaced) {
        pc::removeFile(temp.c_str());
        dosPrintf("Error saving the file.\r\n");
        return false;
    }
    return true;
}

}  // namespace settings
