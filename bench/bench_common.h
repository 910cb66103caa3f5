// What the benches share: processor time, whole files, finding a peer program, a temporary
// directory, and running a program as a child process with its costs.
//
// Processor time (user + system) rather than wall time: the machine is shared, and other loads
// stretch wall time without changing the work done.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double cpuSeconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// This process's processor time so far.
inline double cpuNow() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Ends the bench when the file cannot be written.
inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The program's path in the usual places, then on PATH; "" when it is not installed.
inline std::string findProgram(const char* name) {
    std::string dirs = "/usr/bin:/usr/local/bin:/bin";
    if (const char* path = std::getenv("PATH")) dirs = dirs + ":" + path;
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string p = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(p.c_str(), X_OK) == 0) return p;
        start = end + 1;
    }
    return "";
}

// A new directory of its own below the system's temporary directory; ends the bench if it cannot.
inline std::filesystem::path makeTempDir(const char* tag) {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string("glimt-bench-") + tag + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return tmpl;
}

struct Child {
    std::vector<std::string> environment;  // added to ours
    bool onlyThisEnvironment = false;      // instead of ours
    std::string directory;                 // where it runs; ours when empty
    bool showErrors = false;               // its standard error to ours, else to /dev/null
};

struct ChildCosts {
    int exitCode = -1;    // -1 when it could not start or died of a signal
    double seconds = -1;  // processor time, user + system
    double wallSeconds = -1;
    long peakKB = 0;              // peak resident memory
    long long writtenBytes = -1;  // what it wrote through write calls (/proc/PID/io wchar)
};

inline long long writtenBytes(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// Runs the program words[0] with these arguments (no shell), standard input from and output to
// /dev/null, and waits for it.
inline ChildCosts runChild(const std::vector<std::string>& words, const Child& how = {}) {
    std::vector<std::string> w = words, env;
    std::vector<char*> argv, envp;
    for (auto& s : w) argv.push_back(s.data());
    argv.push_back(nullptr);
    if (!how.onlyThisEnvironment)
        for (char** p = environ; p && *p; ++p) env.push_back(*p);
    env.insert(env.end(), how.environment.begin(), how.environment.end());
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!how.showErrors) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!how.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.directory.c_str());
    ChildCosts c;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return c;
    // Wait without reaping first, so the finished child's I/O counters can still be read.
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) c.writtenBytes = writtenBytes(pid);
    int status = 0;
    rusage u;
    if (wait4(pid, &status, 0, &u) != pid) return c;
    c.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.seconds = cpuSeconds(u);
    c.peakKB = long(u.ru_maxrss);
    return c;
}

}  // namespace bench
