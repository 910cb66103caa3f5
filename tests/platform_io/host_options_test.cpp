/*
 * Tests parseHostOptions, which takes the emulator's own options out of the program's arguments,
 * checks each value and falls back to GLIMT_ environment variables. It also tests the
 * control-character escaping used in its messages and the ISO time parsing it relies on. Each test
 * calls parse with a map as its environment, so real variables never affect the result. Failures
 * are checked by a phrase the error must contain rather than by its full text.
 */
#include "platform/host_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/clock.h"

namespace {

namespace fs = std::filesystem;

struct Parsed {
    bool ok;
    pc::HostOptions o;
    std::string error;
};

// The lookup lambda returns nullptr for any name missing from the map, which stands for an unset
// variable.
Parsed parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    Parsed p;
    p.ok = pc::parseHostOptions(
        args,
        [&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        p.o, p.error);
    return p;
}

TEST(HostOptions, ControlCharactersInMessagesAreEscaped) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain C:\\PICS ok", "plain C:\\PICS ok"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J\x07\x7f", "\\x1b[2J\\x07\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8 text stays
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b"
         "2J"},  // C1 CSI as UTF-8
        {"\x9b"
         "2J \xff \xc3",
         "\\x9b"
         "2J \\xff \\xc3"},  // not UTF-8
    };
    // Valid UTF-8 sequences pass unchanged, while a UTF-8-encoded C1 control, a stray high byte
    // and a truncated sequence are all escaped byte by byte.
    for (const Case& c : cases) EXPECT_EQ(pc::escapeControls(c.in), c.out) << c.in;

    Parsed p = parse({"--display=\x1b]0;title\x07\nnext"});
    ASSERT_FALSE(p.ok);
    // A rejected value appears in the error only in escaped form, so it cannot act on the terminal
    // that shows the message.
    EXPECT_NE(p.error.find("\\x1b]0;title\\x07\\nnext"), std::string::npos) << p.error;
}

TEST(HostOptions, TakenAwayFromTheProgramsArguments) {
    Parsed p = parse({"+exit", "--adapter=tseng4000:1024", "pic.jpg", "--keys=a Enter", "-quiet", "--", "--display=x"});
    ASSERT_TRUE(p.ok) << p.error;
    // Host options are removed and everything else keeps its order. Anything after "--" passes
    // through even when it looks like a host option, and "--" itself is dropped.
    EXPECT_EQ(p.o.programArgs, (std::vector<std::string>{"+exit", "pic.jpg", "-quiet", "--display=x"}));
    EXPECT_EQ(p.o.adapter, "tseng4000");
    // An adapter value of NAME:KB splits into the adapter name and the video memory size.
    EXPECT_EQ(p.o.videoKB, 1024u);
    EXPECT_TRUE(p.o.haveKeys);
    EXPECT_EQ(p.o.keys, "a Enter");
    // An empty display leaves the choice of front-end to the runner.
    EXPECT_EQ(p.o.display, "") << "the runner chooses when nothing is said";
    EXPECT_EQ(p.o.shotsDir, ".");
}

TEST(HostOptions, Defaults) {
    Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.o.adapter, "vesa");
    EXPECT_EQ(p.o.videoKB, 4096u);
    EXPECT_EQ(p.o.drives, "");
    EXPECT_FALSE(p.o.haveKeys);
    // A start time of -1 means that no start time was given.
    EXPECT_EQ(p.o.startLocalSeconds, -1);
}

TEST(HostOptions, BadValuesAreRefusedWithTheirName) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--adapter=nosuch"}, "unknown adapter \"nosuch\""},
        {{"--adapter=vga:300"}, "256 to 4096"},
        {{"--adapter=vga:8192"}, "256 to 4096"},
        {{"--adapter=vga:"}, "256 to 4096"},
        {{"--display=tty"}, "\"tty\" is no front-end"},
        {{"--display"}, "--display needs a value"},
        {{"--shots="}, "--shots needs a value"},
        {{"--time=2024-02-30"}, "no such day"},
        {{"--time=1979-12-31T23:00"}, "1980 to 2107"},
        {{"--time=2024-05-01T25:00"}, "out of range"},
        {{"--time=yesterday"}, "--time:"},
        {{"--drive=C"}, "LETTER=DIRECTORY"},
        {{"--drive=1=/"}, "LETTER=DIRECTORY"},
        {{"--drive=D=/no/such/dir/here"}, "is not a directory"},
        {{"--drive=C=/", "--drive=c=/tmp"}, "given twice"},
        {{"--verbose"}, "unknown host option \"--verbose\""},
        {{"--help=me"}, "takes no value"},
    };
    // Each case fails on its first argument, and the listed phrase names the option or the rule it
    // broke.
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.args[0];
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << p.error;
    }
}

TEST(HostOptions, AdapterNamesAreCaseBlindAndKbIsOptional) {
    Parsed p = parse({"--adapter=Paradise"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.o.adapter, "paradise");
    // With no KB given, the size keeps its 4096 default.
    EXPECT_EQ(p.o.videoKB, 4096u);
}

TEST(HostOptions, EnvironmentIsTheFallback) {
    std::string tmp = fs::temp_directory_path().string();
    std::map<std::string, std::string> env = {{"GLIMT_ADAPTER", "ati:512"},     {"GLIMT_DISPLAY", "headless"},
                                              {"GLIMT_DRIVES", "c=/,D=" + tmp}, {"GLIMT_KEYS", "Esc"},
                                              {"GLIMT_SHOTS", "/tmp/dumps"},    {"GLIMT_TIME", "2001-02-03T04:05:06"}};
    Parsed p = parse({}, env);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.o.adapter, "ati");
    EXPECT_EQ(p.o.videoKB, 512u);
    EXPECT_EQ(p.o.display, "headless");
    // Drive letters are upper-cased and their directories normalized.
    EXPECT_EQ(p.o.drives, "C=/,D=" + fs::path(tmp).lexically_normal().string());
    EXPECT_EQ(p.o.keys, "Esc");
    EXPECT_EQ(p.o.shotsDir, "/tmp/dumps");
    pc::DateTime d = pc::dateTimeFromLocalSeconds(p.o.startLocalSeconds);
    EXPECT_EQ(d.year, 2001);
    EXPECT_EQ(d.second, 6);

    // The command line wins, drive by drive list as a whole.
    p = parse({"--adapter=vga", "--drive=E=/", "--keys=", "--time=2010-01-01"}, env);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.o.adapter, "vga");
    EXPECT_EQ(p.o.drives, "E=/");
    EXPECT_TRUE(p.o.haveKeys);
    // An empty --keys still sets haveKeys, which tells an empty script apart from no script.
    EXPECT_EQ(p.o.keys, "") << "an empty script given on purpose";
    EXPECT_EQ(pc::dateTimeFromLocalSeconds(p.o.startLocalSeconds).year, 2010);

    env["GLIMT_ADAPTER"] = "bogus";
    p = parse({}, env);
    EXPECT_FALSE(p.ok);
    // An error that comes from the environment names the variable it came from.
    EXPECT_NE(p.error.find("GLIMT_ADAPTER"), std::string::npos);
}

TEST(HostOptions, DrivesBecomeAbsoluteAndCommasAreRefused) {
    fs::path base = fs::temp_directory_path() / "glimt-hostopt-test";
    fs::create_directories(base / "a,b");
    fs::path old = fs::current_path();
    fs::current_path(base);
    Parsed rel = parse({"--drive=d=."});
    Parsed comma = parse({"--drive=D=a,b"});
    // The working directory is restored and the folder removed before any ASSERT, so a failure
    // cannot leave the process in a deleted directory.
    fs::current_path(old);
    fs::remove_all(base);
    ASSERT_TRUE(rel.ok) << rel.error;
    EXPECT_EQ(rel.o.drives, "D=" + base.string());
    EXPECT_FALSE(comma.ok);
    // Commas separate drives in the list, so a directory name containing one is refused.
    EXPECT_NE(comma.error.find("comma"), std::string::npos);
}

TEST(IsoTime, ZonedTimesAreShownInLocalTime) {
    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "EST5", 1);  // five hours behind UTC, no daylight saving
    tzset();
    int64_t s = 0;
    std::string error;
    ASSERT_TRUE(pc::parseIsoTime("2024-05-01T12:00:00Z", s, error)) << error;
    // Under EST5 (UTC minus five hours), 12:00Z is 07:00 local, and 12:00+02:00 is 10:00Z, which
    // is 05:00 local.
    EXPECT_EQ(pc::dateTimeFromLocalSeconds(s).hour, 7);
    ASSERT_TRUE(pc::parseIsoTime("2024-05-01T12:00+02:00", s, error)) << error;
    EXPECT_EQ(pc::dateTimeFromLocalSeconds(s).hour, 5);
    ASSERT_TRUE(pc::parseIsoTime("2024-05-01 12:00", s, error)) << error;
    EXPECT_EQ(pc::dateTimeFromLocalSeconds(s).hour, 12) << "without a zone the time is local as given";
    // An offset must be written as hours and minutes; "+2" alone is refused.
    EXPECT_FALSE(pc::parseIsoTime("2024-05-01T12:00+2", s, error));
    // TZ is restored so that later tests see the original zone.
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace

TEST(HostOptions, ModernIsOffUnlessSaidOn) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool ok, modern;
    } cases[] = {
        {{}, {}, true, false},
        {{"--modern=on"}, {}, true, true},
        {{"--modern=off"}, {{"GLIMT_MODERN", "on"}}, true, false},  // the command line wins
        {{}, {{"GLIMT_MODERN", "on"}}, true, true},
        {{}, {{"GLIMT_MODERN", "off"}}, true, false},
        {{"--modern=yes"}, {}, false, false},
        {{"--modern"}, {}, false, false},
        {{}, {{"GLIMT_MODERN", "1"}}, false, false},
    };
    // Only "on" and "off" are accepted, whether on the command line or in GLIMT_MODERN. A bare
    // --modern and any other value are refused, with an error that names the option or the
    // variable.
    for (const Case& c : cases) {
        Parsed p = parse(c.args, c.env);
        SCOPED_TRACE(c.args.empty() ? "(env)" : c.args[0]);
        EXPECT_EQ(p.ok, c.ok) << p.error;
        if (c.ok) {
            EXPECT_EQ(p.o.modern, c.modern);
        } else {
            EXPECT_TRUE(p.error.find("modern") != std::string::npos || p.error.find("MODERN") != std::string::npos)
                << p.error;
        }
    }
}
