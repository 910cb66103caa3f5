// Inside of the DOS file layer, shared by its source files (not part of the programs' API).
//
// How a DOS path reaches a host file: the drive letter names a host directory (its canonical
// path); each component is looked up among the 8.3 names of its directory's host entries
// (dosname::assignNames), so the host path is built only from names the host directory really
// holds. ".." is taken on the DOS components before any lookup and stops at the root, so no
// path can leave its drive. The 8.3 tables of directories are cached and checked against the
// directory's identity and change times on every use.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_layer.h"

namespace pc {

// DOS error codes, as lastDosError reports them.
namespace doserr {
constexpr int fileNotFound = 2, pathNotFound = 3, tooManyOpenFiles = 4, accessDenied = 5, invalidHandle = 6,
              invalidAccess = 12, invalidDrive = 15, notSameDevice = 17, noMoreFiles = 18, fileExists = 80;
}

struct DosDirEntry {
    std::string host;  // the host name, as it is on disk
    std::string dos;   // its 8.3 name, upper case
    bool directory = false;
};

struct DosDirTable {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{}, ctime{};
    std::vector<DosDirEntry> entries;  // in host byte order
    // Indexes into `entries`, so that opening every file of a large directory stays linear.
    std::unordered_map<std::string, size_t> byDos, byHost;
    const DosDirEntry* find(const std::string& dosUpper) const;
    const DosDirEntry* findHost(const std::string& host) const;
};

struct DosDrive {
    bool present = false;
    std::string root;              // canonical host directory
    std::vector<std::string> cwd;  // current directory, 8.3 components
};

// A DOS path taken apart and looked up.
struct DosResolved {
    int error = 0;                   // 0, or a doserr code
    int drive = -1;                  // 0 = A:
    std::vector<std::string> comps;  // 8.3 components below the root, upper case
    std::string lastGiven;           // the last component as the caller wrote it
    std::string parentHost;          // host directory holding the last component
    std::string host;                // host path of the whole path (when it exists: the real one)
    bool exists = false;
    bool directory = false;       // exists and is a directory (the root is one)
    std::string dosPath() const;  // "C:\PICS\A.JPG"
};

struct DosSearch {
    std::vector<FindData> results;
    size_t next = 0;
};

struct Dos::State {
    Machine* machine = nullptr;
    DosDrive drives[26];
    int current = 2;
    int lastError = 0;

    std::string programDir;   // canonical host directory of the programs
    std::string programName;  // host name of the running program
    int programDrive = -1;    // extra drive that shows programDir when no drive holds it

    std::unordered_map<std::string, std::unique_ptr<DosDirTable>> dirCache;
    std::map<int, DosSearch> searches;
    int nextSearch = 1;
    std::unordered_set<DosFile*> files;

    // getEnv's answers; a value the host changed is retired, not freed, so old pointers stay good.
    std::map<std::string, std::unique_ptr<std::string>> envCache;
    std::vector<std::unique_ptr<std::string>> envRetired;
    std::vector<std::pair<std::string, std::string>> childVariables;
    std::map<std::string, std::string> environmentEntries;  // set by the host, ahead of its own
    std::function<uint32_t()> farCoreSource, coreSource;
    std::function<void(const std::string&)> output;

    int fail(int code) {
        lastError = code;
        return -1;
    }
    // The 8.3 table of a host directory, or nullptr when it cannot be read.
    const DosDirTable* table(const std::string& hostDir);
    void forgetTables() { dirCache.clear(); }
    // Looks a DOS path up; `wildLast` allows "*" and "?" in the last component.
    DosResolved resolve(const std::string& path, bool wildLast = false);
    // DOS form of a canonical host path under a drive ("" when none holds it). Components that
    // do not exist are kept (upper case when they are valid 8.3 names or masks).
    std::string hostToDos(const std::string& canonicalHost, bool trailingSlashForDir);
    int driveCount() const;
    void print(const std::string& text);
    void placeProgramDirectory();
};

// Flushes and closes a stream and forgets it; 0, or -1 when its data could not be written.
int closeStream(Dos::State& s, DosFile* f);
bool hostReadOnly(const std::string& host);
std::string hostCanonical(const std::string& path);  // realpath, "" on failure
std::string joinHost(const std::string& dir, const std::string& name);

}  // namespace pc
