// The command interpreter: "del", "rename" and starting a program of the programs' own
// directory. It is our own code, never a host shell: a command line is split into words here,
// files are named only through the DOS layer's lookup, and a program gets its arguments as a
// list, so nothing a file is called can change what a command does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_state.h"
#include "platform/machine.h"
#include "platform/text_console.h"

extern char** environ;

namespace pc {

namespace {

constexpr size_t kMaxCommandLine = 127;  // what DOS's command buffer holds

const char* const kBadCommand = "Bad command or file name\r\n";
const char* const kFileNotFound = "File not found\r\n";
const char* const kDuplicate = "Duplicate file name or file not found\r\n";

Dos::State& st() { return Machine::current().dos().state(); }

// Words split at blanks and tabs; a word in double quotes stays whole (the quotes go).
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

const char* messageFor(int error) {
    switch (error) {
        case doserr::invalidDrive: return "Invalid drive specification\r\n";
        case doserr::pathNotFound: return "Path not found\r\n";
        case doserr::accessDenied: return "Access denied\r\n";
        default: return kFileNotFound;
    }
}

bool confirmAll(Dos::State& s) {
    s.print("All files in directory will be deleted!\r\nAre you sure (Y/N)?");
    for (;;) {
        int k = s.machine->console().readKey(true);
        if (k == 'y' || k == 'Y' || k == 'n' || k == 'N') {
            s.print("\r\n");
            return k == 'y' || k == 'Y';
        }
    }
}

int commandDel(Dos::State& s, const std::vector<std::string>& words) {
    if (words.size() < 2) {
        s.print("Required parameter missing\r\n");
        return 1;
    }
    if (words.size() > 2) {
        s.print("Too many parameters - " + words[2] + "\r\n");
        return 1;
    }
    DosResolved r = s.resolve(words[1], true);
    if (r.error) {
        s.print(messageFor(r.error));
        return 1;
    }
    std::string dirDos, dirHost, mask;
    if (r.exists && !r.directory) {
        // Named exactly, a hidden file is still not found, as with a wildcard below.
        if (r.host.compare(r.host.rfind('/') + 1, 1, ".") == 0) {
            s.print(kFileNotFound);
            return 1;
        }
        if (removeFile(r.dosPath().c_str()) == 0) return 0;
        s.print(messageFor(s.lastError));
        return 1;
    }
    if (r.directory) {  // a directory stands for all its files
        dirDos = r.dosPath(), dirHost = r.host, mask = "*.*";
    } else {
        std::vector<std::string> parent(r.comps.begin(), r.comps.end() - 1);
        DosResolved p;
        p.drive = r.drive, p.comps = parent;
        dirDos = p.dosPath(), dirHost = r.parentHost, mask = r.comps.back();
    }
    if (mask.find_first_of("*?") == std::string::npos) {
        s.print(kFileNotFound);
        return 1;
    }
    const DosDirTable* t = s.table(dirHost);
    std::vector<std::string> victims;
    // DOS's del leaves hidden files and directories alone.
    if (t)
        for (const DosDirEntry& e : t->entries)
            if (!e.directory && e.host[0] != '.' && dosname::matchesMask(e.dos, mask)) victims.push_back(e.dos);
    if (victims.empty()) {
        s.print(kFileNotFound);
        return 1;
    }
    if (dosname::toFcb(mask, true) == std::string(11, '?') && !confirmAll(s)) return 0;
    int failed = 0;
    for (const std::string& v : victims) {
        std::string path = dirDos + (dirDos.back() == '\\' ? "" : "\\") + v;
        if (removeFile(path.c_str()) != 0) failed = s.lastError;
    }
    if (failed) {
        s.print(messageFor(failed));
        return 1;
    }
    return 0;
}

int commandRename(Dos::State& s, const std::vector<std::string>& words) {
    if (words.size() < 3) {
        s.print(words.size() < 2 ? "Required parameter missing\r\n" : "Invalid number of parameters\r\n");
        return 1;
    }
    if (words.size() > 3) {
        s.print("Too many parameters - " + words[3] + "\r\n");
        return 1;
    }
    const std::string& to = words[2];
    // The new name is a name, never a path: a rename does not move a file.
    if (to.find_first_of(":\\/") != std::string::npos) {
        s.print("Invalid parameter - " + to + "\r\n");
        return 1;
    }
    DosResolved r = s.resolve(words[1]);
    if (r.error == doserr::invalidDrive || r.error == doserr::pathNotFound) {
        s.print(messageFor(r.error));
        return 1;
    }
    if (r.error || !r.exists || r.directory || !dosname::isValid83(to)) {
        s.print(kDuplicate);
        return 1;
    }
    std::vector<std::string> target = r.comps;
    target.back() = to;
    DosResolved t;
    t.drive = r.drive, t.comps = target;
    if (renameFile(r.dosPath().c_str(), t.dosPath().c_str()) != 0) {
        s.print(kDuplicate);
        return 1;
    }
    return 0;
}

// The host file of a program of the programs' directory named by `word`, or "".
std::string findProgram(Dos::State& s, const std::string& word) {
    if (s.programDir.empty()) return "";
    std::string name = word;
    if (word.find_first_of(":\\/") != std::string::npos) {
        DosResolved r = s.resolve(word);
        if (r.error || r.comps.empty() || hostCanonical(r.parentHost) != s.programDir) return "";
        name = r.comps.back();
    }
    if (!dosname::isValid83(name)) return "";
    name = dosname::upper(name);
    std::string bare = name;
    for (const char* ext : {".EXE", ".COM"})
        if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ext) == 0) bare.resize(bare.size() - 4);
    const DosDirTable* t = s.table(s.programDir);
    if (!t) return "";
    for (const DosDirEntry& e : t->entries) {
        if (e.directory || (e.dos != name && e.dos != bare)) continue;
        std::string host = joinHost(s.programDir, e.host);
        struct stat sb {};
        if (stat(host.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && access(host.c_str(), X_OK) == 0) return host;
    }
    return "";
}

std::string machineDrives(const Dos::State& s) {
    std::string out;
    for (int d = 0; d < 26; ++d) {
        if (!s.drives[d].present || d == s.programDrive) continue;
        if (!out.empty()) out += ",";
        out += std::string(1, char('A' + d)) + "=" + s.drives[d].root;
    }
    return out;
}

int runProgram(Dos::State& s, const std::string& host, const std::vector<std::string>& words) {
    // Everything the child needs is built before fork: after it only exec-safe calls remain.
    std::vector<std::string> args{host};
    args.insert(args.end(), words.begin() + 1, words.end());
    std::vector<std::pair<std::string, std::string>> set = {
        {"GLIMT_DRIVES", machineDrives(s)},
        {"GLIMT_ADAPTER", s.machine->config().adapter + ":" + std::to_string(s.machine->config().videoKB)}};
    set.insert(set.end(), s.childVariables.begin(), s.childVariables.end());
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string v(*e);
        bool replaced = false;
        for (auto& kv : set)
            if (v.compare(0, kv.first.size() + 1, kv.first + "=") == 0) replaced = true;
        if (!replaced) env.push_back(v);
    }
    for (auto& kv : set) env.push_back(kv.first + "=" + kv.second);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child starts in the host directory of the current DOS directory, so it starts there too.
    DosResolved here = s.resolve(std::string(1, char('A' + s.current)) + ":.");
    std::string cwd = here.error ? std::string() : here.host;

    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) {
        s.print(kBadCommand);
        return 1;
    }
    std::fflush(nullptr);
    // Ctrl-C while the child runs is the child's, as on DOS: we ignore it until the child ends
    // (the child gets the old handling back before exec).
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t pid = fork();
    if (pid < 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        close(pipefd[0]);
        close(pipefd[1]);
        s.print("Insufficient memory\r\n");
        return 1;
    }
    if (pid == 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            // Stay where we are; the child then starts in the parent's host directory.
        }
        execve(argv[0], argv.data(), envp.data());
        int e = errno;
        ssize_t ignored = write(pipefd[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    close(pipefd[1]);
    int execErr = 0;
    ssize_t n;
    do n = read(pipefd[0], &execErr, sizeof execErr);
    while (n < 0 && errno == EINTR);
    close(pipefd[0]);
    int status = 0;
    // The child owns the screen and keyboard until it ends; we only wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (n > 0) {
        s.print(kBadCommand);
        return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return 1;
}

}  // namespace

int runCommand(const char* commandLine) {
    Dos::State& s = st();
    if (!commandLine) return 0;
    std::string line(commandLine);
    if (line.size() > kMaxCommandLine) {  // refused, never cut
        s.print(kBadCommand);
        return 1;
    }
    std::vector<std::string> words = splitWords(line);
    if (words.empty()) return 0;
    std::string verb = lower(words[0]);
    if (verb == "del" || verb == "erase") return commandDel(s, words);
    if (verb == "rename" || verb == "ren") return commandRename(s, words);
    std::string host = findProgram(s, words[0]);
    if (host.empty()) {
        s.print(kBadCommand);
        return 1;
    }
    return runProgram(s, host, words);
}

}  // namespace pc
