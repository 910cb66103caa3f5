// Runs the console demo program through the host runner as a separate process, the way a person
// or a script starts the real programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/common/files.h"

// Inherited environment, read to build the child's own.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// code stays -1 unless the child exited normally; killedBy is the signal that ended it, or 0.
struct Outcome {
    int code = -1;
    int killedBy = 0;
    std::string out, err;
};

struct RunnerTest : testing::Test {
    fs::path dir = fs::temp_directory_path() / ("glimt-runner-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
    RunnerTest() { fs::create_directories(dir); }
    ~RunnerTest() override { fs::remove_all(dir); }

    // Every inherited GLIMT_ variable is dropped, so the host's own settings cannot change a test,
    // and env is added in their place. Standard input is /dev/null, so the program cannot read a
    // terminal. Standard output and error go to files that are read back after waitpid.
    Outcome run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("GLIMT_", 0) != 0) envStrings.push_back(*e);
        for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
        args.insert(args.begin(), CONSOLE_DEMO);
        std::vector<char*> argv, envp;
        // The pointers refer into args and envStrings, which stay alive until posix_spawn has
        // returned.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        std::string outPath = (dir / "stdout").string(), errPath = (dir / "stderr").string();
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid;
        Outcome r;
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        // On a failed spawn, the Outcome keeps code -1 and killedBy 0.
        if (rc != 0) return r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        r.out = testfiles::readText(outPath);
        r.err = testfiles::readText(errPath);
        return r;
    }
};

TEST_F(RunnerTest, KeysReachTheProgramAndTheScreenIsLeftOnStandardOutput) {
    // a prints key 61. F1 arrives as 0 followed by scan code 3B, printed as ext 3B. "Z" prints key
    // 5A, and q ends with 5. The six lines are the title, arg0, arg1 and three keys.
    Outcome r = run({"--keys=a F1 \"Z\" q", "--shots=" + dir.string(), "+opt"});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.err, "");
    std::stringstream ss(r.out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "console demo");
    EXPECT_EQ(lines[1].substr(0, 5), "arg0=");
    EXPECT_EQ(lines[2], "arg1=+opt") << "host options are gone, the program's own stay";
    EXPECT_EQ(lines[3], "key 61");
    EXPECT_EQ(lines[4], "ext 3B");
    EXPECT_EQ(lines[5], "key 5A");
}

TEST_F(RunnerTest, ProgramPathAndHostPathsArriveInDosForm) {
    fs::create_directories(dir / "Pictures");
    std::ofstream(dir / "Pictures" / "holiday_2024.jpeg") << "x";
    // The host file becomes an 8.3 name on the mapped drive, HOLIDA~1.JPE. "*.gif" is not a host
    // path, so it is passed through unchanged.
    Outcome r =
        run({"--keys=q", "--drive=C=" + dir.string(), (dir / "Pictures" / "holiday_2024.jpeg").string(), "*.gif"});
    EXPECT_EQ(r.code, 5);
    EXPECT_NE(r.out.find("arg1=C:\\PICTURES\\HOLIDA~1.JPE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("arg2=*.gif"), std::string::npos);
    std::string argv0 = r.out.substr(r.out.find("arg0=") + 5);
    argv0 = argv0.substr(0, argv0.find('\n'));
    // The program's folder lies outside drive C: here; the DOS layer shows it on a drive of its own.
    ASSERT_GE(argv0.size(), 3u);
    EXPECT_TRUE(std::isupper(uint8_t(argv0[0])) && argv0.compare(1, 2, ":\\") == 0) << argv0;
    EXPECT_NE(argv0.find("\\CONSOL"), std::string::npos) << argv0;
    EXPECT_EQ(argv0.find('/'), std::string::npos) << argv0;
}

TEST_F(RunnerTest, ExhaustedScriptEndsWithThree) {
    Outcome r = run({"--keys=a", "--shots=" + dir.string()});
    EXPECT_EQ(r.code, 3);
    // The screen is still written to standard output after the script runs out.
    EXPECT_NE(r.err.find("console_demo: the key script ran out while the program waited for a key"), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("key 61"), std::string::npos) << "the screen is still shown";
}

TEST_F(RunnerTest, NoScriptAtAllEndsWithThreeToo) {
    // Headless on purpose: on a desktop the default would open a window.
    Outcome r = run({}, {{"GLIMT_SHOTS", dir.string()}, {"GLIMT_DISPLAY", "headless"}});
    EXPECT_EQ(r.code, 3);
}

TEST_F(RunnerTest, ProgramThatNeverWaitsIsStopped) {
    // l polls forever, so Esc is never consumed and the poll limit ends the run.
    Outcome r = run({"--keys=l Esc", "--shots=" + dir.string()});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("million polls"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, TildeKeysArriveWhileTheProgramPolls) {
    // w checks keyWaiting, and ~x arrives at that first poll, so the count stops at 1 and getch
    // then reads x (78).
    Outcome r = run({"--keys=w ~x q", "--shots=" + dir.string()});
    EXPECT_EQ(r.code, 5);
    EXPECT_NE(r.out.find("polls 1\nkey 78"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, TonesAndDumpsLandInTheShotsFolder) {
    // t logs 440 200, and the bell is logged as the tone 800 100. Both dumps run when q's turn
    // comes, while the title is still on screen in attribute 1F.
    Outcome r = run({"--keys=t b @text=scr @shot=scr q"}, {{"GLIMT_SHOTS", dir.string()}});
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(testfiles::readText(dir / "tones.log"), "440 200\n800 100\n");
    EXPECT_EQ(testfiles::readText(dir / "scr.txt").substr(0, 13), "console demo\n");
    EXPECT_EQ(testfiles::readText(dir / "scr.attr").substr(0, 4), "1f1f");
    EXPECT_TRUE(fs::exists(dir / "scr.png"));
}

TEST_F(RunnerTest, SignalsFromTheScriptAndFromTheHost) {
    struct Case {
        const char* keys;
        int code;
        const char* shows;
    } cases[] = {
        {"--keys=@sigint a", 2, nullptr},           // no handler: the signal number
        {"--keys=s @sigterm a", 115, "caught 15"},  // the program's handler ends it
        {"--keys=s @sigint a", 102, "caught 2"},
        {"--keys=k", 15, nullptr},  // host SIGTERM, delivered at the next poll
        {"--keys=s k", 115, "caught 15"},
    };
    // For every case the host turns the signal into an exit code, so the process is never killed.
    // k's poll delivers the SIGTERM before "still here" can be printed.
    for (const Case& c : cases) {
        Outcome r = run({c.keys, "--shots=" + dir.string()});
        EXPECT_EQ(r.code, c.code) << c.keys << "\n" << r.err;
        if (c.shows) {
            EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.keys << "\n" << r.out;
        }
        EXPECT_EQ(r.out.find("still here"), std::string::npos) << c.keys;
        EXPECT_EQ(r.killedBy, 0) << c.keys;
    }
}

TEST_F(RunnerTest, SecondHostSignalBeforeASafePointEndsTheProcess) {
    // The program has not reached a safe point since the first: the person means it.
    Outcome r = run({"--keys=s K", "--shots=" + dir.string()});
    EXPECT_EQ(r.killedBy, SIGTERM);
    EXPECT_EQ(r.out.find("still here"), std::string::npos);
}

TEST_F(RunnerTest, ChildProgramSeesTheSameMachineButNotTheKeys) {
    // The child starts in the current DOS directory; the dump folder still reaches it.
    Outcome r = run({"--keys=c q", "--shots=" + dir.string(), "--adapter=paradise:512"});
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_NE(r.out.find("child 3"), std::string::npos) << "the child got no keys\n" << r.out;
    EXPECT_EQ(testfiles::readText(dir / "tones.log"), "1000 10\n");
    EXPECT_NE(r.err.find("ran out"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, BadHostOptionsAndScriptsGiveTwo) {
    // Each case is a bad adapter, a bad key name, an unknown option and a bad --time value. Each
    // must end with 2 and one stderr line starting with the program name, before anything is
    // printed.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--adapter=nosuch"}, {"--keys=a Bogus"}, {"--frobnicate"}, {"--time=2024-13-01"}}) {
        Outcome r = run(args, {{"GLIMT_SHOTS", dir.string()}});
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(r.err.rfind("console_demo: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "") << "the program never ran";
        // One line, as the README says, pointing at the usage text.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("(see \"console_demo --help\")\n"), std::string::npos) << r.err;
    }
    // A value holding control characters (an escape sequence, a line end) is shown escaped: none
    // of them reaches the terminal.
    for (std::vector<std::string> args : {std::vector<std::string>{"--adapter=\x1b[2J\x1b]0;owned\x07\nx"},
                                          {"--keys=a \x1b[31mred\r"},
                                          {"--bad\x1b[1m=\x9b"
                                           "2J"},
                                          {"--shots=/proc/no\x1b[5m\n"}}) {
        Outcome r = run(args, {{"GLIMT_SHOTS", dir.string()}});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        bool controls = false;
        // The final byte, the newline, is skipped. C0 controls, DEL and C1 bytes 80h to 9Fh must
        // all appear only in escaped form, like the literal \x1b text checked below.
        for (size_t i = 0; i + 1 < r.err.size(); ++i) {
            auto c = uint8_t(r.err[i]);
            if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) controls = true;
        }
        EXPECT_FALSE(controls) << r.err;
        EXPECT_NE(r.err.find("\\x1b"), std::string::npos) << r.err;
    }
    // A bad value in the environment also gives 2, and the message names the variable it came
    // from.
    Outcome r = run({}, {{"GLIMT_ADAPTER", "vga:100"}, {"GLIMT_DISPLAY", "headless"}});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("GLIMT_ADAPTER"), std::string::npos);
}

TEST_F(RunnerTest, HelpVersionAndDisplayFallback) {
    Outcome help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--adapter=NAME[:KB]"), std::string::npos);
    Outcome version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "console_demo version 3.0l\n");
    // Asking for a window still completes the run, with a note on standard error that it is
    // running headless.
    Outcome window = run({"--display=window", "--keys=q", "--shots=" + dir.string()});
    EXPECT_EQ(window.code, 5);
    EXPECT_NE(window.err.find("running headless"), std::string::npos);
}

}  // namespace
