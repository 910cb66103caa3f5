// The host boundary of the DOS layer: host paths given on the command line, the program's own
// path, the environment and the free-memory figures.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_names.h"
#include "platform/dos_state.h"
#include "platform/machine.h"

namespace pc {

namespace {

constexpr size_t kMaxDosPath = 79;
// 64 KB data segment less what static data and the stack take in a program of this size.
constexpr uint32_t kDefaultCoreLeft = 65536 - 16384;

Dos::State& st() { return Machine::current().dos().state(); }

std::vector<std::string> splitSlash(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t k = 0; k <= path.size(); ++k) {
        if (k < path.size() && path[k] != '/') continue;
        if (k > start) out.push_back(path.substr(start, k - start));
        start = k + 1;
    }
    return out;
}

// The canonical form of a host path whose last components may not exist yet: the longest
// existing prefix resolved by the host, the rest kept as written ("." and ".." taken lexically).
std::string canonicalLoose(const std::string& absolute) {
    std::string whole = hostCanonical(absolute);
    if (!whole.empty()) return whole;
    std::vector<std::string> comps;
    for (const std::string& c : splitSlash(absolute)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!comps.empty()) comps.pop_back();
        } else {
            comps.push_back(c);
        }
    }
    for (size_t k = comps.size(); k-- > 0;) {
        std::string prefix;
        for (size_t i = 0; i < k; ++i) prefix += "/" + comps[i];
        std::string base = hostCanonical(prefix.empty() ? "/" : prefix);
        if (base.empty()) continue;
        for (size_t i = k; i < comps.size(); ++i) base = joinHost(base, comps[i]);
        return base;
    }
    return "";
}

uint32_t hostMemAvailable() {
    uint64_t bytes = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kb = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                bytes = uint64_t(kb) * 1024;
                break;
            }
        std::fclose(f);
    }
    if (bytes == 0) {
        long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) bytes = uint64_t(pages) * uint64_t(size);
    }
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

}  // namespace

std::string hostArgumentToDos(const std::string& argument) {
    if (argument.empty() || !Machine::hasCurrent()) return argument;
    // A response file keeps its at sign; the name behind it is translated like any path.
    if (argument[0] == '@' && argument.size() > 1) return "@" + hostArgumentToDos(argument.substr(1));
    // Options, comments and "*" texts are the programs' own words, never host paths.
    if (std::strchr("+-;*", argument[0])) return argument;
    struct stat sb {};
    bool named = argument.find('/') != std::string::npos || stat(argument.c_str(), &sb) == 0;
    if (!named) return argument;
    std::string absolute = argument;
    if (argument[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        if (!cwd) return argument;
        absolute = joinHost(cwd, argument);
        std::free(cwd);
    }
    std::string canonical = canonicalLoose(absolute);
    if (canonical.empty()) return argument;
    std::string dos = st().hostToDos(canonical, true);
    // Out of every drive, or too long for DOS: the argument stays as it was (never cut).
    if (dos.empty() || dos.size() > kMaxDosPath) return argument;
    return dos;
}

std::string programInvocationPath() {
    Dos::State& s = st();
    std::string name = dosname::upper(s.programName);
    if (const DosDirTable* t = s.programDir.empty() ? nullptr : s.table(s.programDir))
        if (const DosDirEntry* e = t->findHost(s.programName)) name = e->dos;
    std::string dir = s.programDir.empty() ? "" : s.hostToDos(s.programDir, false);
    if (dir.empty()) return name;
    return dir + (dir.back() == '\\' ? "" : "\\") + name;
}

void setChildVariable(const std::string& name, const std::string& value) {
    Dos::State& s = st();
    for (auto& kv : s.childVariables)
        if (kv.first == name) {
            kv.second = value;
            return;
        }
    s.childVariables.emplace_back(name, value);
}

void setEnvironmentEntry(const std::string& name, const std::string& value) {
    st().environmentEntries[name] = value;
    setChildVariable(name, value);
}

const char* getEnv(const char* name) {
    if (!name) return nullptr;
    Dos::State& s = st();
    std::string value;
    if (std::strcmp(name, "COMSPEC") == 0) {
        // The interpreter is built in; COMSPEC names it where DOS keeps it, on the boot drive.
        int d = 2;
        while (d < 26 && !s.drives[d].present) ++d;
        if (d == 26) d = s.current;
        value = std::string(1, char('A' + d)) + ":\\COMMAND.COM";
    } else if (auto e = s.environmentEntries.find(name); e != s.environmentEntries.end()) {
        value = e->second;
    } else {
        const char* v = std::getenv(name);
        if (!v) return nullptr;
        value = v;
    }
    // Answers stay valid for the machine's life, as pointers into DOS's environment do.
    auto& slot = s.envCache[name];
    if (slot && *slot == value) return slot->c_str();
    if (slot) s.envRetired.push_back(std::move(slot));
    slot = std::make_unique<std::string>(value);
    return slot->c_str();
}

uint32_t coreLeft() {
    Dos::State& s = st();
    return s.coreSource ? s.coreSource() : kDefaultCoreLeft;
}

uint32_t farCoreLeft() {
    Dos::State& s = st();
    return s.farCoreSource ? s.farCoreSource() : hostMemAvailable();
}

void setFarCoreSource(std::function<uint32_t()> source) { st().farCoreSource = std::move(source); }
void setCoreSource(std::function<uint32_t()> source) { st().coreSource = std::move(source); }

}  // namespace pc
