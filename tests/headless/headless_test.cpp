/*
 * Tests the key-script parser and the headless front-end. The parser tests turn script text into
 * tokens and check their key codes, poll flags, directives and error messages. The HeadlessTest
 * fixture builds a VGA machine with a virtual clock and installs it as the current machine. play()
 * then attaches a new front-end that is fed by a parsed script and writes its dumps to a per-test
 * temporary folder, so pc:: calls draw their keys, directives and signals from that script.
 * expectScriptEnd catches the ProgramExit that ends a run once the script or one of its limits
 * runs out.
 */
#include "frontends/headless/headless.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/headless/dumps.h"
#include "frontends/headless/key_script.h"
#include "platform/bda.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/signals.h"
#include "platform/vga.h"
#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;
using headless::ScriptToken;

// A failed parse fails the current test through EXPECT_TRUE with the parser's message, but
// whatever tokens were produced are still returned so the test can go on.
std::vector<ScriptToken> script(const std::string& s) {
    std::vector<ScriptToken> t;
    std::string error;
    EXPECT_TRUE(headless::parseKeyScript(s, t, error)) << error;
    return t;
}

// Each expected code carries the typed character in its low byte, so 'a' gives 0x1E61 with 0x61
// low. Key names match regardless of case (f12, ENTER). A quoted run gives one key per character,
// its blank included. An empty pair of quotes gives no keys at all.
TEST(KeyScript, Tokens) {
    struct Case {
        const char* text;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"a N + 7", {0x1E61, 0x314E, 0x0D2B, 0x0837}},
        {"Enter Esc Space Tab Backspace", {0x1C0D, 0x011B, 0x3920, 0x0F09, 0x0E08}},
        {"Up Down Left Right PgUp PgDn Home End Ins Del",
         {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4900, 0x5100, 0x4700, 0x4F00, 0x5200, 0x5300}},
        {"F1 F10 F11 f12 ENTER", {0x3B00, 0x4400, 0x8500, 0x8600, 0x1C0D}},
        {"\"a b\"  \t\n x", {0x1E61, 0x3920, 0x3062, 0x2D78}},
        {"\" ~ @", {0x2822, 0x297E, 0x0340}},  // lone ", ~ and @ are characters
        {"\"\"", {}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> got;
        for (const ScriptToken& t : script(c.text)) {
            // Tokens without a leading ~ are keys delivered when the program waits, never at a
            // poll.
            EXPECT_EQ(t.kind, ScriptToken::key) << c.text;
            EXPECT_FALSE(t.atPoll) << c.text;
            got.push_back(t.code);
        }
        EXPECT_EQ(got, c.codes) << c.text;
    }
}

TEST(KeyScript, PollKeysAndDirectives) {
    // The ~ applies to every character of a quoted run, so ~"ab" gives two poll keys: t[0] to t[3]
    // are n, Esc, a and b, and the five directives follow, nine tokens in all.
    std::vector<ScriptToken> t = script("~n ~Esc ~\"ab\" @shot=pic-1 @text=s.2 @wait=1500 @sigint @sigterm");
    ASSERT_EQ(t.size(), 9u);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(t[size_t(i)].atPoll);
    EXPECT_EQ(t[1].code, pc::key::esc);
    EXPECT_EQ(t[3].code, 0x3062);
    EXPECT_EQ(t[4].kind, ScriptToken::shot);
    EXPECT_EQ(t[4].name, "pic-1");
    EXPECT_EQ(t[5].kind, ScriptToken::text);
    EXPECT_EQ(t[5].name, "s.2");
    EXPECT_EQ(t[6].kind, ScriptToken::wait);
    EXPECT_EQ(t[6].ms, 1500u);
    EXPECT_EQ(t[7].kind, ScriptToken::sigint);
    EXPECT_EQ(t[8].kind, ScriptToken::sigterm);
}

// Each failing script must report the token at fault. @shot and @text names may hold no / or ..,
// @wait must be a number in range, and a non-ASCII UTF-8 character is refused as untypeable.
TEST(KeyScript, ErrorsNameTheToken) {
    struct Case {
        const char* text;
        const char* mentions;
    } cases[] = {
        {"a Foo", "unknown key \"Foo\""},   {"@shot=../escape", "no folders"},  {"@text=", "@text="},
        {"@shot=a/b", "no folders"},        {"@wait=abc", "milliseconds"},      {"@wait=99999999999", "milliseconds"},
        {"@bogus", "unknown directive"},    {"@sigint=3", "unknown directive"}, {"\"open", "unclosed quote"},
        {"\"ab\"c", "a blank must follow"}, {"\xc3\xa9", "cannot be typed"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptToken> t;
        std::string error;
        EXPECT_FALSE(headless::parseKeyScript(c.text, t, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << ": " << error;
    }
}

// The folder name holds the process id and the test name, so parallel runs and separate tests
// never share dump files.
struct HeadlessTest : testing::Test {
    fs::path dir = fs::temp_directory_path() / ("glimt-headless-" + std::to_string(::getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
    // With the virtual clock, millis() moves only when waits, delays or tones advance it; that is
    // why later tests can expect exactly 500 or 600.
    pc::MachineConfig cfg = [] {
        pc::MachineConfig c;
        c.adapter = "vga";
        c.videoKB = 256;
        c.virtualClock = true;
        return c;
    }();
    // m is declared after cfg, so cfg is already built when m's constructor reads it.
    pc::Machine m{cfg};
    std::unique_ptr<headless::HeadlessFrontend> front;

    HeadlessTest() {
        fs::create_directories(dir);
        // Installing m makes the pc:: free functions act on this machine; the destructor removes
        // it before deleting the folder.
        pc::Machine::install(&m);
    }
    ~HeadlessTest() override {
        pc::Machine::install(nullptr);
        fs::remove_all(dir);
    }
    // Each call starts a fresh script. The signal test calls it twice and reads the second script
    // with the handler set before the first.
    void play(const std::string& s) {
        front = std::make_unique<headless::HeadlessFrontend>(script(s), dir.string(), "test");
        m.setFrontend(front.get());
    }
    // Expects the run to end with exit code 3 and a message on standard error.
    template <typename F>
    std::string expectScriptEnd(F&& f) {
        // If f returns without throwing ProgramExit, code stays -1 and the EXPECT_EQ below fails.
        testing::internal::CaptureStderr();
        int code = -1;
        try {
            f();
        } catch (const pc::ProgramExit& e) {
            code = e.code;
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 3);
        EXPECT_NE(err.find("test: "), std::string::npos) << err;
        return err;
    }
};

// "a" is handed over at a blocking read. "~b" is handed over at the next poll, and keyWaiting
// counts as one. "c" waits through any number of polls until the next blocking read. After that
// the script is empty, so the following read ends the run with exit code 3.
TEST_F(HeadlessTest, PlainKeysAtWaitsTildeKeysAtPolls) {
    play("a ~b c");
    EXPECT_EQ(pc::readBiosKey(), 0x1E61);
    EXPECT_TRUE(pc::keyWaiting()) << "~b is typed at the next poll";
    EXPECT_EQ(pc::readBiosKey(), 0x3062);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(pc::keyWaiting()) << "c waits until the program blocks";
    EXPECT_EQ(pc::readBiosKey(), 0x2E63);
    std::string err = expectScriptEnd([] { pc::readBiosKey(); });
    EXPECT_NE(err.find("ran out while the program waited for a key"), std::string::npos);
}

// Sixteen ~x keys and a ~y, with one ~x typed per poll. The buffer takes only fifteen, so the
// sixteenth x stays in the script until a key is removed. It arrives at the next poll, and the y
// arrives at the poll after that.
TEST_F(HeadlessTest, TildeKeysWaitWhileTheBufferIsFull) {
    std::string s;
    for (int i = 0; i < 16; ++i) s += "~x ";
    play(s + "~y");
    for (int i = 0; i < 16; ++i) pc::poll();
    for (int i = 0; i < 15; ++i) ASSERT_EQ(m.bda().popKey(), 0x2D78);
    EXPECT_FALSE(m.bda().keyWaiting()) << "fifteen keys fill the buffer";
    pc::poll();
    EXPECT_EQ(pc::readBiosKey(), 0x2D78) << "the sixteenth was kept, not lost";
    pc::poll();
    EXPECT_EQ(pc::readBiosKey(), 0x1579);
}

// @wait advances the clock by 500 ms before 'a' is delivered. @text=after sits before ~b, so the
// dump is taken when ~b's turn comes at the keyWaiting poll. By then both lines have been printed:
// "before\nnow\n" is 11 bytes.
TEST_F(HeadlessTest, DirectivesRunBeforeTheNextKey) {
    play("@wait=500 a @text=after ~b");
    pc::cputs("before");
    EXPECT_EQ(pc::readBiosKey(), 0x1E61);
    EXPECT_EQ(pc::millis(), 500u);
    EXPECT_FALSE(fs::exists(dir / "after.txt")) << "the dump waits for the next key's turn";
    pc::cputs("\r\nnow");
    EXPECT_TRUE(pc::keyWaiting());
    EXPECT_EQ(testfiles::readText(dir / "after.txt").substr(0, 11), "before\nnow\n");
}

// gotoxy counts from 1, so (80, 25) is the bottom-right cell.
TEST_F(HeadlessTest, TextDumpShowsExactlyWhatWasPrinted) {
    play("@text=screen");
    pc::textattr(0x1E);
    pc::cputs("Hi \xC4\x82 ");  // box line and e-acute in code page 437, a trailing blank
    pc::gotoxy(80, 25);
    pc::textattr(0x4F);
    pc::putch('Z');  // the last cell: the screen scrolls up one line
    expectScriptEnd([] { pc::readBiosKey(); });
    std::string txt = testfiles::readText(dir / "screen.txt");
    std::vector<std::string> lines;
    std::stringstream ss(txt);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    // Rows are written without trailing blanks: row 0 is now empty, and row 23 keeps 79 blanks
    // because the Z follows them.
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[23], std::string(79, ' ') + "Z");
    EXPECT_EQ(lines[24], "");
    // Before the scroll the greeting was on the first row; now it is gone, and nothing else moved.
    std::string attr = testfiles::readText(dir / "screen.attr");
    // Each row holds 80 cells as two hex digits each plus a newline, 161 bytes. Offset 23 * 161 +
    // 158 is the Z's attribute followed by its newline.
    ASSERT_EQ(attr.size(), 25u * 161);
    EXPECT_EQ(attr.substr(23 * 161 + 158, 3), "4f\n");
    EXPECT_EQ(attr.substr(24 * 161, 2), "4f") << "the new bottom line takes the current attribute";
}

TEST_F(HeadlessTest, TextDumpMapsCodePage437) {
    play("@text=cp");
    pc::textattr(0x1E);
    // Seven cells take attribute 1E: H, i, blank, the three code page 437 bytes and the trailing
    // blank.
    pc::cputs("Hi \xC4\x82\x01 ");
    expectScriptEnd([] { pc::readBiosKey(); });
    // The 12 bytes are "Hi " (3), U+2500 (3), U+00E9 (2), U+263A (3) and the newline. The trailing
    // blank is dropped from the text but keeps its attribute.
    EXPECT_EQ(testfiles::readText(dir / "cp.txt").substr(0, 12), "Hi \u2500\u00e9\u263a\n");
    std::string attr = testfiles::readText(dir / "cp.attr");
    // Fourteen digits cover the seven written cells; the eighth cell keeps attribute 07.
    EXPECT_EQ(attr.substr(0, 16), "1e1e1e1e1e1e1e07");
}

TEST_F(HeadlessTest, ShotIsAnRgbPngOfTheScreen) {
    play("@shot=s");
    pc::textattr(0x1F);
    pc::clrscr();
    expectScriptEnd([] { pc::readBiosKey(); });
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, (dir / "s.png").c_str()));
    // 720 by 400 is the 80 by 25 text mode drawn in 9 by 16 character cells.
    EXPECT_EQ(img.width, 720u);
    EXPECT_EQ(img.height, 400u);
    EXPECT_EQ(img.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
    EXPECT_EQ(img.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    pc::Screen s = m.scanOut();
    // The file must match the machine's own scan-out byte for byte.
    EXPECT_EQ(px, s.rgb);
    // Blue background of the default palette: DAC 0,0,2Ah widened to 8 bits.
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0);
    // The 6-bit DAC value is shifted left by 2, and its top two bits fill the low two: 0x2A gives
    // 0xA8 | 0x02 = 0xAA.
    EXPECT_EQ(px[2], (0x2A << 2) | (0x2A >> 4));
    // No temporary file may be left beside the picture.
    EXPECT_FALSE(fs::exists(dir / "s.png.tmp"));
}

TEST_F(HeadlessTest, SignalDirectivesReachTheProgramBeforeTheNextKey) {
    // The handler is a captureless lambda passed as a plain function, so it can only record into a
    // static.
    static std::vector<int> caught;
    caught.clear();
    pc::setSignalHandler(pc::kSigInt, [](int s) { caught.push_back(s); });
    play("@sigint a");
    EXPECT_EQ(pc::readBiosKey(), 0x1E61);
    EXPECT_EQ(caught, std::vector<int>{2});
    play("@sigterm a");
    try {
        pc::readBiosKey();
        FAIL() << "no handler for 15: the program ends";
    } catch (const pc::ProgramExit& e) {
        // With no handler installed for signal 15, the program ends with the signal number as its
        // exit code.
        EXPECT_EQ(e.code, 15);
    }
}

// The script still holds "x", but the program never blocks, so the poll limit ends the run rather
// than the empty script.
TEST_F(HeadlessTest, PollingForeverEndsTheRun) {
    play("x");
    std::string err = expectScriptEnd([] {
        for (;;) pc::poll();
    });
    EXPECT_NE(err.find("million polls"), std::string::npos);
}

TEST_F(HeadlessTest, TenMinutesWithoutWaitingEndTheRun) {
    play("");
    expectScriptEnd([] {
        // Each step advances one second, so the run stops at most 2000 ms past the limit.
        for (;;) pc::delayMs(1000);
    });
    EXPECT_GE(pc::millis(), headless::kMaxMsWithoutWait);
    EXPECT_LT(pc::millis(), headless::kMaxMsWithoutWait + 2000);
}

// That is 27 minutes in all, but each key read resets the count, so no stretch goes past 9
// minutes.
TEST_F(HeadlessTest, WaitingForKeysResetsTheLimits) {
    std::string s;
    for (int i = 0; i < 3; ++i) s += "a ";
    play(s);
    for (int i = 0; i < 3; ++i) {
        pc::delayMs(9 * 60 * 1000);
        EXPECT_EQ(pc::readBiosKey(), 0x1E61);
    }
}

// Each tone is logged as frequency and length, and it advances the clock by its length: 150 + 450
// = 600.
TEST_F(HeadlessTest, TonesLog) {
    play("");
    pc::tone(1500, 150);
    pc::tone(45, 450);
    EXPECT_EQ(testfiles::readText(dir / "tones.log"), "1500 150\n45 450\n");
    EXPECT_EQ(pc::millis(), 600u);
}

// finish prints the text screen with trailing blanks dropped and leading ones kept, and it stops
// after the last row that is not empty. The B0 byte comes out as U+2591. It also runs @text=last,
// which follows the only key and so would otherwise never run.
TEST_F(HeadlessTest, FinishCopiesTheTextScreenAndRunsTrailingDirectives) {
    play("Esc @text=last");
    pc::cputs("  first  \r\n\r\nthird \xB0");
    pc::readBiosKey();
    std::FILE* out = std::tmpfile();
    front->setOutput(out);
    front->finish(m, 1);
    std::rewind(out);
    char buf[256] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n), "  first\n\nthird \u2591\n");
    EXPECT_TRUE(fs::exists(dir / "last.txt"));
}

TEST_F(HeadlessTest, FinishPrintsNothingInAGraphicsMode) {
    play("");
    pc::cputs("text");
    pc::Regs r;
    // BIOS video function 00h with mode 13h switches to a graphics mode, so there is no text
    // screen left to copy.
    r.ax = 0x0013;
    pc::int10(r);
    std::FILE* out = std::tmpfile();
    front->setOutput(out);
    front->finish(m, 0);
    EXPECT_EQ(std::ftell(out), 0);
    std::fclose(out);
}

}  // namespace
