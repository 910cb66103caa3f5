// Runs one of our programs as a child process, the way a user would, and collects what it printed
// (standard output and error together) and its exit code. The argument list goes to the program as
// it is, never through a shell; the GLIMT_* variables a developer may have set are taken away so
// that only the test's own host options count.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testrun {

struct Outcome {
    int code = -1;    // exit code; -1 when the program could not run or died of a signal
    std::string out;  // standard output and error: the last text screen, messages
};

inline Outcome runProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory) {
    Outcome r;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        if (chdir(directory.c_str()) != 0) _exit(127);
        for (const char* v : {"GLIMT_DRIVES", "GLIMT_KEYS", "GLIMT_DISPLAY", "GLIMT_ADAPTER", "GLIMT_SHOTS",
                              "GLIMT_TIME", "GLIMT_MODERN"})
            unsetenv(v);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) r.out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The program on the headless display, typing the key script `keys`: drive C: is `base`/c and the
// screenshots go to `base`/shots; on this display adapter unless it is empty (the program's own
// choice then); `args` after those; run in `directory`.
inline Outcome runHeadless(const std::string& program, const std::filesystem::path& base, const std::string& keys,
                           const std::vector<std::string>& args, const std::string& adapter,
                           const std::filesystem::path& directory) {
    std::vector<std::string> argv = {"--display=headless"};
    if (!adapter.empty()) argv.push_back("--adapter=" + adapter);
    for (const std::string& a :
         {"--drive=C=" + (base / "c").string(), "--shots=" + (base / "shots").string(), "--keys=" + keys})
        argv.push_back(a);
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(program, argv, directory.string());
}

}  // namespace testrun
