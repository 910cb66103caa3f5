// The built glimt, run headless on a temporary drive C: exit codes, the setup offer with a
// stand-in setup program, and what the screen shows when the program has ended.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/config_file.h"
#include "tests/common/files.h"
#include "tests/common/run_program.h"

namespace fs = std::filesystem;

namespace {

using testrun::Outcome;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testfiles::makeTempDir("glimt-e2e");
        ASSERT_FALSE(base_.empty());
        fs::create_directories(base_ / "prog");
        fs::create_directories(base_ / "c");
        fs::create_directories(base_ / "shots");
        // The viewer finds "cardprep" beside itself, so both are copied into one directory.
        fs::copy_file(GLIMT_VIEWER_PATH, base_ / "prog" / "glimt");
        fs::copy_file(GLIMT_STANDIN_PATH, base_ / "prog" / "cardprep");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    Outcome run(const std::string& keys, const std::vector<std::string>& args) {
        return testrun::runHeadless((base_ / "prog" / "glimt").string(), base_, keys, args, "", base_);
    }
    void writeConfig() {
        std::vector<display::VideoMode> catalogue{{19, 320, 200, display::depth8, 0x13, 0, 320},
                                                  {-1, 0, 0, 0, 0, 0, 0}};
        settings::resetState();
        settings::setSetupDefaults(false);
        settings::state.selectedRows[0] = 0;
        settings::MemorySink sink;
        settings::LeWriter out(sink);
        settings::writeConfiguration(out, catalogue);
        std::ofstream(base_ / "c" / "glimt.cfg", std::ios::binary)
            .write(reinterpret_cast<const char*>(sink.bytes.data()), std::streamsize(sink.bytes.size()));
    }
    static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

    fs::path base_;
};

const char* kBanner = "Glimt version 3.0l, Feburary 15, 1994";

TEST_F(EndToEnd, EscAtTheSetupOfferEndsWith255AndTheBanner) {
    Outcome r = run("@text=offer Esc", {});
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_TRUE(has(r.out, kBanner)) << r.out;
    EXPECT_TRUE(has(r.out, "JPEG code version: 4A 18-Feb-93")) << r.out;
    EXPECT_FALSE(fs::exists(base_ / "c" / "cardprep-args.txt"));  // the setup program never ran
    std::ifstream dump(base_ / "shots" / "offer.txt");
    std::string screen((std::istreambuf_iterator<char>(dump)), {});
    EXPECT_TRUE(has(screen, "Glimt configuration file has not been found")) << screen;
    EXPECT_TRUE(has(screen, "If you have a Paradise video card please hit ESC now.")) << screen;
    EXPECT_TRUE(has(screen, "To run the video setup program, hit any other key.")) << screen;
}

TEST_F(EndToEnd, SetupOfferRunsTheSetupProgramAndLoadsWhatItWrote) {
    Outcome r = run("x Esc", {});
    EXPECT_EQ(r.code, 1) << r.out;  // Esc leaves the file screen
    std::ifstream args(base_ / "c" / "cardprep-args.txt");
    std::string given((std::istreambuf_iterator<char>(args)), {});
    EXPECT_EQ(given, "-quiet\n");
    EXPECT_TRUE(fs::exists(base_ / "c" / "glimt.cfg"));
    EXPECT_FALSE(has(r.out, "You must run cardprep")) << r.out;
    EXPECT_TRUE(has(r.out, kBanner)) << r.out;
}

TEST_F(EndToEnd, NoConfigurationAfterTheOfferEndsWith255) {
    fs::remove(base_ / "prog" / "cardprep");
    Outcome r = run("x", {});
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_TRUE(has(r.out, "You must run cardprep before you can use glimt")) << r.out;
}

TEST_F(EndToEnd, ExitCodes) {
    writeConfig();
    struct Case {
        std::string keys;
        std::vector<std::string> args;
        int code;
        bool banner;
    } cases[] = {
        {"Esc", {}, 1, true},
        {"", {"pic.jpg", "+exit"}, 0, true},
        {"", {"+notext", "+exit"}, 0, false},
        // Nothing to view: the file screen ends at once, without waiting for a key.
        {"", {"+nolist"}, 1, false},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.keys, c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(has(r.out, kBanner), c.banner) << r.out;
    }
}

TEST_F(EndToEnd, HostPathsAndResponseFiles) {
    writeConfig();
    fs::create_directories(base_ / "c" / "pics");
    // A response file given by its host path; its last line ends the program with code 0.
    std::ofstream(base_ / "c" / "pics" / "run.rsp") << "+delay 5\n+exit\n";
    Outcome r = run("", {"@" + (base_ / "c" / "pics" / "run.rsp").string()});
    EXPECT_EQ(r.code, 0) << r.out;
}

// The host option reaches the program: a PNG is refused as not a JPEG (error tone) without it
// and shown with it.
TEST_F(EndToEnd, ModernOptionLetsThePngBeShown) {
    writeConfig();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 16;
    image.height = 8;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 2);
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), 0, nullptr));
    std::vector<uint8_t> file(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, grey.data(), 0, nullptr));
    std::ofstream(base_ / "c" / "pic.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(size));
    auto tones = [&] { return testfiles::readText(base_ / "shots" / "tones.log"); };
    for (const char* modern : {"--modern=off", "--modern=on"}) {
        SCOPED_TRACE(modern);
        fs::remove(base_ / "shots" / "tones.log");
        // The refusal waits for a key, and the error box for one more.
        Outcome r = run("Esc Esc Esc", {modern, "pic.png", "+exit"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(has(tones(), "45 450"), std::string(modern) == "--modern=off") << tones();
    }
}

}  // namespace
