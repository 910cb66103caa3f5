// The terminal front-end driven through a pseudo-terminal, as a person's terminal would: what the
// program writes appears as text, typed keys reach it, its exit code comes through, and the
// terminal's settings afterwards are those it had before, however the program ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class PtyRun {
public:
    explicit PtyRun(const char* mode, int cols = 80, int rows = 25) : PtyRun({TERMINAL_PROBE, mode}, cols, rows) {}
    // Runs `argv` in a fresh pseudo-terminal, in `dir` when given.
    PtyRun(std::vector<std::string> argv, int cols, int rows, const std::string& dir = "") {
        winsize ws{};
        ws.ws_col = uint16_t(cols);
        ws.ws_row = uint16_t(rows);
        // The settings a fresh terminal has, taken before the child can change them.
        int m = -1, sl = -1;
        if (openpty(&m, &sl, nullptr, nullptr, nullptr) == 0) {
            tcgetattr(sl, &before);
            close(m);
            close(sl);
        }
        pid = forkpty(&master, nullptr, &before, &ws);
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            for (const char* v : {"COLORTERM", "TMUX", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GLIMT_KEYS",
                                  "GLIMT_DISPLAY", "GLIMT_TERMINAL_NESTED"})
                unsetenv(v);
            if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyRun() {
        if (pid > 0 && !reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }
    // Reads until `text` has appeared or the time is up.
    bool waitFor(const std::string& text, int ms = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (output.find(text) == std::string::npos) {
            int left = int(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0 || !readSome(left)) return output.find(text) != std::string::npos;
        }
        return true;
    }
    bool readSome(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, size_t(n));
        return true;
    }
    void type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Waits for the program to end and drains what it wrote last.
    int wait() {
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            readSome(20);
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
        }
        reaped = true;
        while (readSome(50)) {
        }
        tcgetattr(master, &after);
        return status;
    }

    int master = -1;
    pid_t pid = -1;
    bool reaped = false;
    termios before{}, after{};
    std::string output;
};

TEST(TerminalPty, TextAppearsKeysArriveAndTheTerminalIsRestored) {
    PtyRun run("keys");
    ASSERT_TRUE(run.waitFor("PROBE READY")) << run.output;
    // While it runs the terminal is raw: no echo, no line editing, no signals from keys.
    termios during{};
    tcgetattr(run.master, &during);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos) << "alternate screen";

    run.type("a");
    ASSERT_TRUE(run.waitFor("key 1E61")) << run.output;
    run.type("\x1b[A");  // Up
    ASSERT_TRUE(run.waitFor("key 4800"));
    run.type("\x1b[6~");  // PgDn
    ASSERT_TRUE(run.waitFor("key 5100"));
    run.type("\x1bOP");  // F1
    ASSERT_TRUE(run.waitFor("key 3B00"));
    run.type("\x1b");  // a lone Esc, told apart by the pause after it
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_TRUE(sameModes(run.before, run.after));
    // Left behind: main screen, cursor shown, colours reset, and the screen's lines as text.
    size_t leave = run.output.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_NE(run.output.find("\x1b[?25h", run.output.rfind("\x1b[0m", leave)), std::string::npos);
    EXPECT_NE(run.output.find("PROBE READY\r\nkey 1E61\r\nkey 4800", leave), std::string::npos);
}

TEST(TerminalPty, CtrlCIsTheInterruptSignal) {
    PtyRun run("wait");
    ASSERT_TRUE(run.waitFor("PROBE READY"));
    run.type("\x03");
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << run.output;
    EXPECT_EQ(WEXITSTATUS(status), 2);  // the program's exit code for signal 2
    EXPECT_TRUE(sameModes(run.before, run.after));
}

TEST(TerminalPty, RestoredWhenTheProgramDiesOfASignal) {
    for (const char* how : {"abort", "term"}) {
        PtyRun run(std::strcmp(how, "abort") == 0 ? "abort" : "wait");
        ASSERT_TRUE(run.waitFor("PROBE READY")) << how;
        if (std::strcmp(how, "term") == 0) {
            run.type("x");  // one key read: the program is at its safe points
            ASSERT_TRUE(run.waitFor("key 2D78"));
            kill(run.pid, SIGTERM);
        }
        int status = run.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << how;
        EXPECT_EQ(WTERMSIG(status), std::strcmp(how, "abort") == 0 ? SIGABRT : SIGTERM);
        EXPECT_TRUE(sameModes(run.before, run.after)) << how;
        EXPECT_NE(run.output.rfind("\x1b[?1049l"), std::string::npos) << how;
    }
}

TEST(TerminalPty, PicturesAreDrawnAsSymbolsThenTextReturns) {
    PtyRun run("graphics", 80, 25);
    ASSERT_TRUE(run.waitFor("PROBE READY"));
    // The mode set clears the screen and the picture arrives as coloured cells (xterm's 256).
    ASSERT_TRUE(run.waitFor("\x1b[38;5;")) << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
    run.type("\r");
    ASSERT_TRUE(run.waitFor("BACK IN TEXT"));
    int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(sameModes(run.before, run.after));
}

#ifdef CONSOLE_DEMO
// The runner's own choice: no display and a terminal on standard output give the terminal
// front-end; a key script gives a headless run even then.
TEST(TerminalPty, RunnerChoosesTheTerminalWithoutADisplay) {
    {
        PtyRun run(std::vector<std::string>{CONSOLE_DEMO}, 80, 25);
        ASSERT_TRUE(run.waitFor("console demo")) << run.output;
        EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos);
        run.type("q");
        int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 5);
        EXPECT_TRUE(sameModes(run.before, run.after));
    }
    {
        PtyRun run(std::vector<std::string>{CONSOLE_DEMO, "--keys=q"}, 80, 25);
        int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 5);
        EXPECT_EQ(run.output.find("\x1b[?1049h"), std::string::npos) << "a key script ran in the terminal";
        EXPECT_NE(run.output.find("console demo"), std::string::npos);  // the screen left on standard output
    }
}
#endif

#ifdef GLIMT_VIEWER
// glimt itself, chosen as a person would get it: no display, standard output a terminal.
TEST(TerminalPty, GlimtOffersSetupAndLeavesItsBanner) {
    char tmpl[] = "/tmp/terminal-glimt-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string dir = tmpl;
    {
        PtyRun run({GLIMT_VIEWER, "--drive=C=" + dir}, 80, 25, dir);
        ASSERT_TRUE(run.waitFor("To run the video setup program, hit any other key.")) << run.output;
        EXPECT_NE(run.output.find("Glimt configuration file has not been found"), std::string::npos);
        EXPECT_NE(run.output.find("\x1b[?1049h"), std::string::npos);
        run.type("\x1b");  // Esc: no setup
        int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(status), 255);
        EXPECT_TRUE(sameModes(run.before, run.after));
        size_t leave = run.output.rfind("\x1b[?1049l");
        ASSERT_NE(leave, std::string::npos);
        EXPECT_NE(run.output.find("Glimt version 3.0l", leave), std::string::npos) << run.output.substr(leave);
    }
    std::filesystem::remove_all(dir);
}
#endif

}  // namespace
