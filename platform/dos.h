// The DOS services the programs use, over the host file system: drives shown as host
// directories, 8.3 names (aliases for host names that are not valid DOS names), directory
// searches, buffered streams in binary and text mode, the environment, free-memory figures and
// a command interpreter of our own (del, rename, running a program of the programs' directory).
//
// Paths are DOS paths ("C:\PICS\A.JPG", relative ones resolved against the current drive and
// its current directory). Every call reaches the installed Machine's Dos object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

// ---- Streams ---------------------------------------------------------------------------------
struct DosFile;  // opaque

// `mode` as the C library takes it: "rb", "wb", "ab", "r+b", "rt", "wt", "at" ("r" alone is text).
// Two more letters for the programs' own files: "x" (with "w") makes the file only where nothing
// has the name, failing with "file exists" otherwise; "n" never follows a host link at the last
// component (a link there fails with "access denied"). Links to directories on the way are
// followed. Returns nullptr when the file cannot be opened.
DosFile* fileOpen(const char* path, const char* mode);
int fileClose(DosFile* f);  // 0, or -1 when buffered data could not be written
size_t fileRead(void* dst, size_t size, size_t count, DosFile* f);
size_t fileWrite(const void* src, size_t size, size_t count, DosFile* f);
int fileGetc(DosFile* f);              // next byte, or -1 at end of file or error
int fileUngetc(int byte, DosFile* f);  // pushes one byte back; returns it, or -1
// Reads up to n - 1 bytes through the first line end (kept, as "\n" in text mode); null ends.
char* fileGets(char* dst, int n, DosFile* f);
int filePuts(const char* s, DosFile* f);
int fileSeek(DosFile* f, long offset, int whence);  // whence as SEEK_SET / SEEK_CUR / SEEK_END
long fileTell(DosFile* f);
bool fileEof(DosFile* f);
bool fileError(DosFile* f);
// Sets the stream's buffer size (before the first read or write).
int fileSetBuffer(DosFile* f, size_t size);

// ---- Directory search ------------------------------------------------------------------------
namespace attr {
constexpr uint8_t readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20;
}

struct FindData {
    char name[13] = {};  // 8.3 name, upper case
    uint8_t attrib = 0;
    uint16_t time = 0;  // DOS packed: hour << 11 | minute << 5 | second / 2
    uint16_t date = 0;  // DOS packed: (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;
    int handle = -1;  // search state, owned by the DOS layer
};

// Starts a search for `pathMask` ("C:\PICS\*.JPG"); normal files always match, directories,
// hidden and system files only when their bit is in `attrib`. 0 on a match, -1 when none.
int findFirst(const char* pathMask, FindData& found, uint8_t attrib);
int findNext(FindData& found);
void findClose(FindData& found);  // frees the search state early (findNext frees it at the end)

// ---- Drives and directories ------------------------------------------------------------------
int currentDrive();  // 0 = A:
// 0 = A:; a drive that is not configured leaves the current drive. Returns the number of
// logical drives as DOS's LASTDRIVE gives it: at least 5 (A: to E:), else up to the highest
// drive in use.
int selectDrive(int drive);
// Current directory of drive (1 = A:, 0 = current drive), without drive and leading backslash.
int getCurrentDirectory(int drive, char* dst, size_t size);  // 0, or -1 for a bad drive
int changeDirectory(const char* path);                       // 0, or -1
int makeDirectory(const char* path);
// 0, or -1 (errno-like code in lastDosError). A host link is removed itself, never its target.
int removeFile(const char* path);
int renameFile(const char* from, const char* to);
// Moves `from` onto `to` in one step, replacing a file of that name: the programs' own way to put a
// finished file in place of the old one, so that no failure leaves neither. A host link named
// `to` is replaced itself; its target stays as it was. Not a DOS command.
int replaceFile(const char* from, const char* to);
int lastDosError();

// An advisory lock on a directory, shared with every other program of the project on this host
// (another glimt in the same folder): held from construction to destruction, so that reading a
// file of the directory, writing its replacement and renaming it happen as one step for them.
// Waits while another holds it, a few seconds at most; `held` says whether it was had.
class DirectoryLock {
public:
    explicit DirectoryLock(const char* dosDirectory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// ---- Environment, memory, commands -----------------------------------------------------------
const char* getEnv(const char* name);  // nullptr when unset
uint32_t coreLeft();                   // bytes free on the data-segment heap
uint32_t farCoreLeft();                // bytes free on the far heap
// Where the two figures come from. The far heap's default is the host's MemAvailable (clamped to
// 32 bits); the code that owns the picture pool plugs in its remaining budget. The data segment's
// default is a fixed figure (64 KB less room for static data and stack).
void setFarCoreSource(std::function<uint32_t()> source);
void setCoreSource(std::function<uint32_t()> source);
// Runs one command line through the command interpreter (del, rename, or a program of the
// programs' own directory). Returns the program's exit code, 0 for a built-in that worked, and a
// nonzero value when the command failed; messages go to the console as DOS prints them.
// Words are split at blanks; a word in double quotes stays whole. A program gets its words as
// an argument list (no host shell), the machine's drives and adapter in its environment, and
// the host directory of the current DOS directory as its own; we wait until it ends.
int runCommand(const char* commandLine);

// ---- Host boundary ---------------------------------------------------------------------------
// Translates a command-line argument that names a host path (it contains "/" or names an existing
// host file or directory) into its DOS form; anything else comes back unchanged. An existing
// directory gets a closing backslash; missing components keep their name (upper case when it is
// a DOS name or mask). Arguments that begin with "+", "-", ";" or "*" are the programs' own
// words and stay; "@" keeps its at sign. A path outside every drive, or one whose DOS form would
// pass 79 characters, stays as it was.
std::string hostArgumentToDos(const std::string& argument);
// The host path that a DOS path names (for diagnostics and the front-ends); empty when none.
std::string dosPathToHost(const std::string& dosPath);
// The running program's own path in DOS form ("C:\GLIMT\GLIMT"), its invocation path as DOS
// would pass it; the programs' directory is this cut after its last backslash.
std::string programInvocationPath();
// An environment variable given to programs the command interpreter starts, besides the
// inherited environment and the machine's own GLIMT_DRIVES and GLIMT_ADAPTER (the host
// options use this so that a child sees the same machine).
void setChildVariable(const std::string& name, const std::string& value);
// An entry of the running program's own DOS environment, set by the host (GLIMT_MODERN): getEnv
// answers it before the host's environment, and programs it starts inherit it.
void setEnvironmentEntry(const std::string& name, const std::string& value);

}  // namespace pc
