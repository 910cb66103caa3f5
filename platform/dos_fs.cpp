// Drives, path lookup, directory searches and the directory calls of the DOS file layer.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/dos_names.h"
#include "platform/dos_state.h"
#include "platform/machine.h"
#include "platform/text_console.h"

namespace pc {

namespace {

constexpr size_t kMaxDosPath = 79;
constexpr size_t kMaxInputPath = 255;
constexpr size_t kMaxTableEntries = 65536;  // a FAT directory holds no more
constexpr size_t kMaxNamesRead = 1u << 20;
constexpr size_t kMaxCachedTables = 64;
constexpr size_t kMaxSearches = 32;  // DOS searches are never closed; the oldest are dropped

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::string join(const std::vector<std::string>& comps, const char* sep) {
    std::string out;
    for (size_t i = 0; i < comps.size(); ++i) out += (i ? sep : "") + comps[i];
    return out;
}

bool under(const std::string& root, const std::string& path) {
    if (root == "/") return !path.empty() && path[0] == '/';
    return path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

int errnoToDos(int e) {
    switch (e) {
        case ENOENT: return doserr::fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return doserr::pathNotFound;
        case EMFILE:
        case ENFILE: return doserr::tooManyOpenFiles;
        case EXDEV: return doserr::notSameDevice;
        default: return doserr::accessDenied;
    }
}

// Splits "C=/,D=/srv/pics" at the commas that start a new "L=" entry, so that a directory
// name may itself hold a comma.
std::vector<std::string> splitDriveList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        bool boundary = i == text.size() || (text[i] == ',' && i + 2 < text.size() &&
                                             std::isalpha(uint8_t(text[i + 1])) && text[i + 2] == '=');
        if (boundary) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// Parses a drive list into `drives`; "" or the message of the first fault.
std::string parseDrives(const std::string& given, DosDrive (&drives)[26]) {
    std::string list = given.empty() ? "C=/" : given;
    for (const std::string& item : splitDriveList(list)) {
        if (item.size() < 3 || !std::isalpha(uint8_t(item[0])) || item[1] != '=')
            return "bad drive \"" + item + "\": expected L=DIRECTORY, as in C=/srv/pics";
        int d = std::toupper(uint8_t(item[0])) - 'A';
        if (drives[d].present) return std::string("drive ") + char('A' + d) + ": is given twice";
        std::string dir = item.substr(2);
        std::string root = hostCanonical(dir);
        struct stat st {};
        if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::string("drive ") + char('A' + d) + ": \"" + dir + "\" is not a directory";
        drives[d].present = true;
        drives[d].root = root;
        drives[d].cwd.clear();
    }
    return "";
}

std::string fileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Dos::State& st() { return Machine::current().dos().state(); }

}  // namespace

// Read-only: the host would not let us write it, or nobody may write it (which also holds for
// a program run by root, to whom the host refuses nothing).
bool hostReadOnly(const std::string& host) {
    struct stat sb {};
    if (stat(host.c_str(), &sb) != 0) return false;
    return (sb.st_mode & 0222) == 0 || access(host.c_str(), W_OK) != 0;
}

// Read-only as a directory entry: a host link is the entry itself, and removing or replacing it
// leaves its target alone, so the target's protection does not count.
static bool entryReadOnly(const std::string& host) {
    struct stat sb {};
    if (lstat(host.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) return false;
    return hostReadOnly(host);
}

std::string hostCanonical(const std::string& path) {
    if (path.empty()) return "";
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return "";
    std::string out(r);
    std::free(r);
    return out;
}

std::string joinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

const DosDirEntry* DosDirTable::find(const std::string& dosUpper) const {
    auto it = byDos.find(dosUpper);
    return it == byDos.end() ? nullptr : &entries[it->second];
}

const DosDirEntry* DosDirTable::findHost(const std::string& host) const {
    auto it = byHost.find(host);
    return it == byHost.end() ? nullptr : &entries[it->second];
}

std::string DosResolved::dosPath() const { return std::string(1, char('A' + drive)) + ":\\" + join(comps, "\\"); }

const DosDirTable* Dos::State::table(const std::string& hostDir) {
    struct stat sd {};
    if (stat(hostDir.c_str(), &sd) != 0 || !S_ISDIR(sd.st_mode)) return nullptr;
    auto it = dirCache.find(hostDir);
    if (it != dirCache.end()) {
        const DosDirTable& t = *it->second;
        if (t.dev == sd.st_dev && t.ino == sd.st_ino && sameTime(t.mtime, sd.st_mtim) && sameTime(t.ctime, sd.st_ctim))
            return &t;
    }
    DIR* dir = opendir(hostDir.c_str());
    if (!dir) return nullptr;
    std::vector<std::string> names;
    while (dirent* de = readdir(dir)) {
        if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
        if (names.size() >= kMaxNamesRead) break;
        names.emplace_back(de->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    auto t = std::make_unique<DosDirTable>();
    t->dev = sd.st_dev, t->ino = sd.st_ino, t->mtime = sd.st_mtim, t->ctime = sd.st_ctim;
    std::vector<std::string> reachable;
    std::vector<bool> isDir;
    // Only files and directories are shown: a pipe or device opened by a picture viewer could
    // block it, and a dangling link leads nowhere.
    for (const std::string& n : names) {
        if (reachable.size() >= kMaxTableEntries) break;
        struct stat se {};
        if (stat(joinHost(hostDir, n).c_str(), &se) != 0) continue;
        if (!S_ISREG(se.st_mode) && !S_ISDIR(se.st_mode)) continue;
        reachable.push_back(n);
        isDir.push_back(S_ISDIR(se.st_mode));
    }
    std::vector<std::string> dos = dosname::assignNames(reachable);
    for (size_t i = 0; i < reachable.size(); ++i) {
        t->entries.push_back({reachable[i], dos[i], isDir[i]});
        t->byDos.emplace(dos[i], i);
        t->byHost.emplace(reachable[i], i);
    }
    if (dirCache.size() >= kMaxCachedTables) dirCache.clear();
    const DosDirTable* result = t.get();
    dirCache[hostDir] = std::move(t);
    return result;
}

DosResolved Dos::State::resolve(const std::string& path, bool wildLast) {
    DosResolved r;
    if (path.size() > kMaxInputPath) {
        r.error = doserr::pathNotFound;
        return r;
    }
    size_t i = 0;
    int drive = current;
    if (path.size() >= 2 && path[1] == ':') {
        if (!std::isalpha(uint8_t(path[0]))) {
            r.error = doserr::invalidDrive;
            return r;
        }
        drive = std::toupper(uint8_t(path[0])) - 'A';
        i = 2;
    }
    if (drive < 0 || drive >= 26 || !drives[drive].present) {
        r.error = doserr::invalidDrive;
        return r;
    }
    r.drive = drive;
    std::string rest = path.substr(i);
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/'))
        r.comps.clear();
    else
        r.comps = drives[drive].cwd;

    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t k = 0; k <= rest.size(); ++k) {
        if (k == rest.size() || rest[k] == '\\' || rest[k] == '/') {
            if (k > start) pieces.push_back(rest.substr(start, k - start));
            start = k + 1;
        }
    }
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& p = pieces[k];
        bool last = k + 1 == pieces.size();
        r.lastGiven.clear();
        if (p == ".") continue;
        if (p == "..") {
            if (!r.comps.empty()) r.comps.pop_back();  // the root's parent is the root
            continue;
        }
        bool ok = (last && wildLast) ? dosname::isValidMask(p) : dosname::isValid83(p);
        if (!ok) {
            r.error = last ? doserr::fileNotFound : doserr::pathNotFound;
            return r;
        }
        r.comps.push_back(dosname::upper(p));
        r.lastGiven = p;
    }
    // Paths that do not fit DOS's buffers are refused, never cut.
    if (r.dosPath().size() > kMaxDosPath) {
        r.error = doserr::pathNotFound;
        return r;
    }
    std::string host = drives[drive].root;
    for (size_t k = 0; k + 1 < r.comps.size(); ++k) {
        const DosDirTable* t = table(host);
        const DosDirEntry* e = t ? t->find(r.comps[k]) : nullptr;
        if (!e || !e->directory) {
            r.error = doserr::pathNotFound;
            return r;
        }
        host = joinHost(host, e->host);
    }
    if (r.comps.empty()) {
        struct stat sd {};
        if (stat(host.c_str(), &sd) != 0) {
            r.error = doserr::pathNotFound;
            return r;
        }
        r.parentHost = r.host = host;
        r.exists = r.directory = true;
        return r;
    }
    r.parentHost = host;
    const DosDirTable* t = table(host);
    if (!t) {
        r.error = doserr::pathNotFound;
        return r;
    }
    if (const DosDirEntry* e = t->find(r.comps.back())) {
        r.exists = true;
        r.directory = e->directory;
        r.host = joinHost(host, e->host);
    } else {
        r.host = joinHost(host, r.lastGiven.empty() ? r.comps.back() : r.lastGiven);
    }
    return r;
}

std::string Dos::State::hostToDos(const std::string& canonical, bool trailingSlashForDir) {
    int best = -1;
    for (int d = 0; d < 26; ++d)
        if (drives[d].present && under(drives[d].root, canonical) &&
            (best < 0 || drives[d].root.size() > drives[best].root.size()))
            best = d;
    if (best < 0) return "";
    std::string rel = canonical.substr(std::min(canonical.size(), drives[best].root.size()));
    std::vector<std::string> comps;
    std::string host = drives[best].root;
    bool found = true, isDir = true;
    size_t start = 0;
    for (size_t k = 0; k <= rel.size(); ++k) {
        if (k < rel.size() && rel[k] != '/') continue;
        std::string piece = rel.substr(start, k - start);
        start = k + 1;
        if (piece.empty()) continue;
        const DosDirEntry* e = nullptr;
        if (found) {
            const DosDirTable* t = table(host);
            e = t ? t->findHost(piece) : nullptr;
        }
        if (e) {
            comps.push_back(e->dos);
            host = joinHost(host, e->host);
            isDir = e->directory;
        } else {
            // Not there (yet): keep the name, in DOS's case when it is a DOS name or a mask.
            found = false;
            isDir = false;
            comps.push_back(dosname::isValidMask(piece) ? dosname::upper(piece) : piece);
        }
    }
    std::string out = std::string(1, char('A' + best)) + ":\\" + join(comps, "\\");
    if (trailingSlashForDir && found && isDir && !comps.empty()) out += "\\";
    return out;
}

int Dos::State::driveCount() const {
    // Like LASTDRIVE: DOS reserves A: to E: at least, and more when a higher letter is in use.
    int count = 5;
    for (int d = 0; d < 26; ++d)
        if (drives[d].present) count = std::max(count, d + 1);
    return count;
}

void Dos::State::print(const std::string& text) {
    if (output)
        output(text);
    else
        machine->console().write(text.data(), text.size());
}

void Dos::State::placeProgramDirectory() {
    if (programDrive >= 0) drives[programDrive] = DosDrive{};
    programDrive = -1;
    if (programDir.empty()) return;
    std::string dos = hostToDos(programDir, false);
    // Room for a backslash and an 8.3 name behind it, so every program file stays reachable.
    if (!dos.empty() && dos.size() + 1 + 12 <= kMaxDosPath) return;
    int highest = 0;
    for (int d = 0; d < 26; ++d)
        if (drives[d].present) highest = d;
    for (int n = 0; n < 26; ++n) {
        int d = (highest + 1 + n) % 26;
        if (d < 2 || drives[d].present) continue;
        drives[d].present = true;
        drives[d].root = programDir;
        programDrive = d;
        return;
    }
}

// ---- The Dos object --------------------------------------------------------------------------

std::string Dos::checkDrives(const std::string& drives) {
    DosDrive tmp[26];
    return parseDrives(drives, tmp);
}

Dos::Dos(Machine& m, const std::string& drives) : s_(std::make_unique<State>()) {
    s_->machine = &m;
    std::string err = parseDrives(drives, s_->drives);
    if (!err.empty()) throw std::invalid_argument(err);
    // DOS starts on C: when there is one, else on the first drive given.
    s_->current = -1;
    for (int d : {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25})
        if (s_->current < 0 && s_->drives[d].present) s_->current = d;
    // The host's current directory becomes the current directory of the drive that shows it
    // (the nearest one), so a program started in a folder starts there.
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
        std::string dos = s_->hostToDos(hostCanonical(cwd), false);
        std::free(cwd);
        if (!dos.empty()) {
            DosResolved r = s_->resolve(dos);
            if (!r.error && r.exists && r.directory) {
                s_->drives[r.drive].cwd = r.comps;
                s_->current = r.drive;
            }
        }
    }
    setProgramFile("/proc/self/exe");
}

Dos::~Dos() {
    // Streams the program left open are written out, as DOS does when a program ends.
    for (DosFile* f : std::vector<DosFile*>(s_->files.begin(), s_->files.end())) closeStream(*s_, f);
}

void Dos::setProgramFile(const std::string& hostPath) {
    std::string exe = hostCanonical(hostPath);
    if (exe.empty()) exe = hostPath;
    size_t slash = exe.rfind('/');
    s_->programName = fileName(exe);
    s_->programDir = slash == std::string::npos ? "" : hostCanonical(exe.substr(0, slash ? slash : 1));
    s_->placeProgramDirectory();
}

void Dos::setOutput(std::function<void(const std::string&)> sink) { s_->output = std::move(sink); }

// ---- Drives and directories ------------------------------------------------------------------

int currentDrive() { return st().current; }

int selectDrive(int drive) {
    Dos::State& s = st();
    if (drive >= 0 && drive < 26 && s.drives[drive].present)
        s.current = drive;
    else
        s.lastError = doserr::invalidDrive;
    return s.driveCount();
}

int getCurrentDirectory(int drive, char* dst, size_t size) {
    Dos::State& s = st();
    int d = drive == 0 ? s.current : drive - 1;
    if (d < 0 || d >= 26 || !s.drives[d].present) return s.fail(doserr::invalidDrive);
    std::string dir = join(s.drives[d].cwd, "\\");
    if (!dst || dir.size() + 1 > size) return s.fail(doserr::pathNotFound);
    std::memcpy(dst, dir.c_str(), dir.size() + 1);
    return 0;
}

int changeDirectory(const char* path) {
    Dos::State& s = st();
    if (!path) return s.fail(doserr::pathNotFound);
    DosResolved r = s.resolve(path);
    if (r.error) return s.fail(r.error == doserr::invalidDrive ? r.error : doserr::pathNotFound);
    if (!r.exists || !r.directory) return s.fail(doserr::pathNotFound);
    // The programs keep "X:\DIR\" in 79 characters; a deeper current directory could not be kept.
    if (!r.comps.empty() && r.dosPath().size() + 1 > kMaxDosPath) return s.fail(doserr::pathNotFound);
    s.drives[r.drive].cwd = r.comps;
    return 0;
}

int makeDirectory(const char* path) {
    Dos::State& s = st();
    if (!path) return s.fail(doserr::pathNotFound);
    DosResolved r = s.resolve(path);
    if (r.error) return s.fail(r.error == doserr::fileNotFound ? doserr::pathNotFound : r.error);
    if (r.exists || r.lastGiven.empty()) return s.fail(doserr::accessDenied);
    if (mkdir(r.host.c_str(), 0777) != 0) return s.fail(errnoToDos(errno));
    s.forgetTables();
    return 0;
}

int removeFile(const char* path) {
    Dos::State& s = st();
    if (!path) return s.fail(doserr::fileNotFound);
    DosResolved r = s.resolve(path);
    if (r.error) return s.fail(r.error);
    if (!r.exists) return s.fail(doserr::fileNotFound);
    // A read-only file stays, as on DOS.
    if (r.directory || entryReadOnly(r.host)) return s.fail(doserr::accessDenied);
    if (unlink(r.host.c_str()) != 0) return s.fail(errnoToDos(errno));
    s.forgetTables();
    return 0;
}

int renameFile(const char* from, const char* to) {
    Dos::State& s = st();
    if (!from || !to) return s.fail(doserr::fileNotFound);
    DosResolved a = s.resolve(from);
    if (a.error) return s.fail(a.error);
    if (!a.exists || a.comps.empty()) return s.fail(doserr::fileNotFound);
    DosResolved b = s.resolve(to);
    if (b.error) return s.fail(b.error == doserr::fileNotFound ? doserr::accessDenied : b.error);
    if (b.drive != a.drive) return s.fail(doserr::notSameDevice);
    // DOS never replaces a file by renaming onto it.
    if (b.exists || b.lastGiven.empty()) return s.fail(doserr::accessDenied);
    if (renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e != EINVAL && e != ENOSYS) return s.fail(errnoToDos(e));
        // A file system without the no-replace rename: check, then rename.
        struct stat sb {};
        if (lstat(b.host.c_str(), &sb) == 0) return s.fail(doserr::accessDenied);
        if (rename(a.host.c_str(), b.host.c_str()) != 0) return s.fail(errnoToDos(errno));
    }
    s.forgetTables();
    return 0;
}

int replaceFile(const char* from, const char* to) {
    Dos::State& s = st();
    if (!from || !to) return s.fail(doserr::fileNotFound);
    DosResolved a = s.resolve(from);
    if (a.error) return s.fail(a.error);
    if (!a.exists || a.comps.empty() || a.directory) return s.fail(doserr::fileNotFound);
    DosResolved b = s.resolve(to);
    if (b.error) return s.fail(b.error == doserr::fileNotFound ? doserr::accessDenied : b.error);
    if (b.drive != a.drive) return s.fail(doserr::notSameDevice);
    if (b.lastGiven.empty()) return s.fail(doserr::accessDenied);
    // The file being replaced follows the same rules as a delete: never a directory or a read-only file.
    if (b.exists && (b.directory || entryReadOnly(b.host))) return s.fail(doserr::accessDenied);
    // One host rename: at every moment either the old or the new file carries the name.
    if (rename(a.host.c_str(), b.host.c_str()) != 0) return s.fail(errnoToDos(errno));
    s.forgetTables();
    return 0;
}

int lastDosError() { return st().lastError; }

DirectoryLock::DirectoryLock(const char* dosDirectory) {
    Dos::State& s = st();
    DosResolved r = s.resolve(dosDirectory && *dosDirectory ? dosDirectory : ".");
    if (r.error || !r.exists || !r.directory) {
        s.fail(r.error ? r.error : doserr::pathNotFound);
        return;
    }
    int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        s.fail(errnoToDos(errno));
        return;
    }
    // flock on the directory itself: nothing is added to the user's folder, and the lock goes
    // with the descriptor when a holder is killed. A holder that never lets go (a stopped
    // process) costs a few seconds, not a hang.
    constexpr int kTries = 500;
    for (int i = 0; i < kTries; ++i) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        usleep(10000);
    }
    ::close(fd);
    s.fail(doserr::accessDenied);
}

DirectoryLock::~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
}

std::string dosPathToHost(const std::string& dosPath) {
    DosResolved r = st().resolve(dosPath);
    return r.error ? std::string() : r.host;
}

// ---- Directory search ------------------------------------------------------------------------

namespace {

void fillTimes(FindData& f, const struct stat& sb) {
    f.date = dosname::packedDate(sb.st_mtime);
    f.time = dosname::packedTime(sb.st_mtime);
}

}  // namespace

int findFirst(const char* pathMask, FindData& found, uint8_t attrib) {
    Dos::State& s = st();
    found.handle = -1;
    if (!pathMask) return s.fail(doserr::pathNotFound);
    DosResolved r = s.resolve(pathMask, true);
    if (r.error) return s.fail(r.error == doserr::fileNotFound ? doserr::noMoreFiles : r.error);
    // Volume labels are asked for alone; the host has none. The root itself is no entry.
    if (attrib == attr::volume || r.comps.empty()) return s.fail(doserr::noMoreFiles);
    const std::string& mask = r.comps.back();
    const DosDirTable* t = s.table(r.parentHost);
    if (!t) return s.fail(doserr::pathNotFound);

    // DOS's rule: normal files always; hidden, system and directories only when asked for.
    auto wanted = [&](uint8_t a) { return (a & (attr::hidden | attr::system | attr::directory) & ~attrib) == 0; };
    DosSearch search;
    if (r.comps.size() > 1 && wanted(attr::directory)) {
        for (const char* dot : {".", ".."}) {
            struct stat sb {};
            if (!dosname::matchesMask(dot, mask)) continue;
            if (stat(joinHost(r.parentHost, dot[1] ? ".." : ".").c_str(), &sb) != 0) continue;
            FindData f;
            std::strcpy(f.name, dot);
            f.attrib = attr::directory;
            fillTimes(f, sb);
            search.results.push_back(f);
        }
    }
    for (const DosDirEntry& e : t->entries) {
        uint8_t a = e.directory ? attr::directory : 0;
        if (e.host[0] == '.') a |= attr::hidden;
        if (!wanted(a) || !dosname::matchesMask(e.dos, mask)) continue;
        std::string host = joinHost(r.parentHost, e.host);
        struct stat sb {};
        if (stat(host.c_str(), &sb) != 0) continue;
        FindData f;
        std::snprintf(f.name, sizeof f.name, "%s", e.dos.c_str());
        if (!e.directory) {
            if (hostReadOnly(host)) a |= attr::readOnly;
            f.size = sb.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(sb.st_size);
        }
        f.attrib = a;
        fillTimes(f, sb);
        search.results.push_back(f);
    }
    if (search.results.empty()) return s.fail(doserr::noMoreFiles);
    if (s.searches.size() >= kMaxSearches) s.searches.erase(s.searches.begin());
    int id = s.nextSearch++;
    if (s.nextSearch <= 0) s.nextSearch = 1;
    found = search.results[0];
    found.handle = id;
    search.next = 1;
    s.searches[id] = std::move(search);
    return 0;
}

int findNext(FindData& found) {
    Dos::State& s = st();
    auto it = s.searches.find(found.handle);
    if (it == s.searches.end()) return s.fail(doserr::noMoreFiles);
    DosSearch& search = it->second;
    if (search.next >= search.results.size()) {
        s.searches.erase(it);
        found.handle = -1;
        return s.fail(doserr::noMoreFiles);
    }
    int id = found.handle;
    found = search.results[search.next++];
    found.handle = id;
    return 0;
}

void findClose(FindData& found) {
    if (Machine::hasCurrent()) st().searches.erase(found.handle);
    found.handle = -1;
}

}  // namespace pc
