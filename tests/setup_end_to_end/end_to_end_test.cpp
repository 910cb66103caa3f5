// The built cardprep (and glimt) run headless: quiet mode on every adapter model, a whole
// interactive session driven by a key script, the save question, damaged files, and the viewer's
// first run that starts the setup program.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "platform/machine.h"
#include "settings/config_file.h"
#include "setup/detect.h"
#include "tests/common/files.h"
#include "tests/common/run_program.h"

namespace fs = std::filesystem;
using display::VideoMode;

namespace {

using testrun::Outcome;

// The mode records of a glimt.cfg as the viewer's loader sees them: the filled ModeList slots.
std::vector<VideoMode> viewerModes(const std::vector<uint8_t>& bytes, int16_t* lockedHeight = nullptr) {
    settings::resetState();
    settings::MemorySource src(bytes);
    settings::LeReader in(src);
    std::vector<VideoMode> out;
    if (!settings::readVersion(in)) return out;
    settings::readViewerBody(in);
    for (int16_t slot : settings::state.workingSlots)
        if (slot >= 0) out.push_back(settings::state.vs.modeList[size_t(slot)]);
    if (lockedHeight) *lockedHeight = settings::state.vs.lockedHeight;
    return out;
}

// The catalogue row of a built-in mode.
VideoMode catalogueMode(int card, int width, int height, int depth) {
    for (const VideoMode& m : display::builtInCatalogue())
        if (m.card == card && m.width == width && m.height == height && m.depth == depth) return m;
    ADD_FAILURE() << "no catalogue row " << card << " " << width << "x" << height << " depth " << depth;
    return {};
}

// What detection and the automatic choice give on a model, worked out on a virtual PC of that
// model in this process.
std::vector<VideoMode> automaticChoice(const std::string& adapter) {
    pc::MachineConfig cfg;
    cfg.adapter = adapter;
    cfg.virtualClock = true;
    auto machine = std::make_unique<pc::Machine>(cfg);
    pc::Machine::install(machine.get());
    setup::detection = {};
    setup::detection.quiet = true;
    display::modeCatalogue = display::builtInCatalogue();
    display::cardDriver = {};
    setup::autoSelectModes();
    std::vector<VideoMode> out;
    for (int16_t row : setup::detection.selectedModes)
        if (row >= 0) out.push_back(display::modeCatalogue[size_t(row)]);
    pc::Machine::install(nullptr);
    return out;
}

struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool readPng(const fs::path& path, Png& img) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str())) return false;
    p.format = PNG_FORMAT_RGB;
    img.width = p.width;
    img.height = p.height;
    img.rgb.resize(PNG_IMAGE_SIZE(p));
    return png_image_finish_read(&p, nullptr, img.rgb.data(), 0, nullptr) != 0;
}

class SetupEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testfiles::makeTempDir("cardprep-e2e");
        ASSERT_FALSE(base_.empty());
        for (const char* d : {"prog", "c", "shots"}) fs::create_directories(base_ / d);
        // cardprep writes a new glimt.cfg beside itself and glimt finds cardprep beside itself,
        // so both live in one programs' directory of the test's own.
        fs::copy_file(GLIMT_CARDPREP_PATH, base_ / "prog" / "cardprep");
        fs::copy_file(GLIMT_VIEWER_PATH, base_ / "prog" / "glimt");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    Outcome run(const char* program, const std::string& keys, const std::vector<std::string>& args,
                const std::string& adapter = "vesa") {
        return testrun::runHeadless((base_ / "prog" / program).string(), base_, keys, args, adapter, base_ / "c");
    }
    std::vector<std::string> dirEntries(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

    fs::path base_;
};

const char* const kModels[] = {"vga",    "ahead-a", "ahead-b",  "ati",     "chips",     "everex",    "oak",
                               "genoa",  "ncr",     "paradise", "trident", "tseng",     "tseng4000", "video7",
                               "cirrus", "compaq",  "vesa",     "s3",      "speedstar", "realtek"};

TEST_F(SetupEndToEnd, QuietModeWritesTheAutomaticChoiceOfEveryModelWithoutShowingAnything) {
    for (const char* model : kModels) {
        SCOPED_TRACE(model);
        fs::remove(base_ / "prog" / "glimt.cfg");
        Outcome r = run("cardprep", "", {"-quiet"}, model);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");  // no question, no message, nothing left on the screen
        // With no configuration anywhere, the name last tried is the one beside the program.
        std::vector<uint8_t> bytes = testfiles::readBytes(base_ / "prog" / "glimt.cfg");
        ASSERT_FALSE(bytes.empty());
        std::vector<VideoMode> expected = automaticChoice(model);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(viewerModes(bytes), expected);
        EXPECT_FALSE(fs::exists(base_ / "c" / "glimt.cfg"));
    }
}

TEST_F(SetupEndToEnd, QuietModeWithAValidConfigurationWritesNothing) {
    ASSERT_EQ(run("cardprep", "", {"-quiet"}).code, 0);
    fs::rename(base_ / "prog" / "glimt.cfg", base_ / "c" / "glimt.cfg");
    const std::vector<uint8_t> before = testfiles::readBytes(base_ / "c" / "glimt.cfg");
    const auto stamp = fs::last_write_time(base_ / "c" / "glimt.cfg");

    Outcome r = run("cardprep", "", {"-quiet"}, "tseng4000");  // another card changes nothing
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(testfiles::readBytes(base_ / "c" / "glimt.cfg"), before);
    EXPECT_EQ(fs::last_write_time(base_ / "c" / "glimt.cfg"), stamp);
    EXPECT_EQ(dirEntries(base_ / "c"), std::vector<std::string>{"glimt.cfg"});
    EXPECT_FALSE(fs::exists(base_ / "prog" / "glimt.cfg"));
}

// One session through every panel on the VESA model, starting without a configuration. The
// automatic choice there is: VGA 640x350 16, VESA 1024x768 16, 1280x1024 16, VGA 320x200 256,
// VESA 640x400, 640x480 and 800x600 256.
TEST_F(SetupEndToEnd, InteractiveSessionSavesExactlyTheModesTheViewerThenLoads) {
    const std::string keys =
        "n "                                                                // Paradise question: run the detection
        "Down Up @text=cards "                                              // card list: S3 chips and back to VESA
        "Enter "                                                            // the VESA modes
        "Right Right Del "                                                  // take 1280x1024 16-colour out of the list
        "Right Right Right Right Right Right Right Right Right Right Ins "  // add 640x480 64k
        "F \"31\" Enter \"0\" Enter \"0\" Enter "                           // fill colour (31, 0, 0)
        "Left Left Left Left Left Left Left Left Space @shot=fill Esc "     // test 640x480 256
        "C \"800\" Enter \"600\" Enter \"3\" Enter \"20226\" Enter \"276\" Enter @text=custom "
        "\"1600\" Enter "                            // the custom 800x600 64k mode
        "Enter Down Down Down Down K @text=locked "  // lock the 480-line height
        "Esc Esc Esc y";
    Outcome r = run("cardprep", keys, {});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Do you want to save it (Y or N)?")) << r.out;

    std::ifstream cards(base_ / "shots" / "cards.txt");
    std::string cardScreen((std::istreambuf_iterator<char>(cards)), {});
    EXPECT_TRUE(has(cardScreen, "Video Modes for           VESA")) << cardScreen;

    std::ifstream custom(base_ / "shots" / "custom.txt");
    std::string customScreen((std::istreambuf_iterator<char>(custom)), {});
    EXPECT_TRUE(has(customScreen, "Line width in bytes (est.  1600)")) << customScreen;

    // The whole 256-colour screen in entry 0 of the DAC, (62, 0, 0): 251 in the 8-bit shot.
    Png shot;
    ASSERT_TRUE(readPng(base_ / "shots" / "fill.png", shot));
    EXPECT_EQ(shot.width, 640u);
    EXPECT_EQ(shot.height, 480u);
    size_t red = 0;
    for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
        if (shot.rgb[i] == 251 && shot.rgb[i + 1] == 0 && shot.rgb[i + 2] == 0) ++red;
    EXPECT_EQ(red, size_t(640) * 480);

    // The locked height's rows are yellow (attribute 0Eh, 07h under the cursor's grey: 7Eh).
    std::ifstream lockedText(base_ / "shots" / "locked.txt"), lockedAttr(base_ / "shots" / "locked.attr");
    std::vector<std::string> lines, attrs;
    for (std::string l; std::getline(lockedText, l);) lines.push_back(l);
    for (std::string l; std::getline(lockedAttr, l);) attrs.push_back(l);
    int yellowRows = 0;
    for (size_t y = 0; y < lines.size() && y < attrs.size(); ++y) {
        if (!has(lines[y], "VESA") || attrs[y].size() < 2 * 30) continue;
        std::string cell = attrs[y].substr(2 * 30, 2);  // a cell of the entry's text
        bool yellow = cell == "0e" || cell == "7e";
        EXPECT_EQ(yellow, has(lines[y], " 480 ")) << lines[y];
        yellowRows += yellow;
    }
    EXPECT_EQ(yellowRows, 2);

    // Saved beside the program (no configuration was found), and the viewer's loader gets
    // exactly this list, in depth-then-height order.
    int16_t locked = 0;
    std::vector<VideoMode> modes = viewerModes(testfiles::readBytes(base_ / "prog" / "glimt.cfg"), &locked);
    using namespace display;
    std::vector<VideoMode> expected = {
        catalogueMode(plainVga, 640, 350, depth4), catalogueMode(vesa, 1024, 768, depth4),
        catalogueMode(plainVga, 320, 200, depth8), catalogueMode(vesa, 640, 400, depth8),
        catalogueMode(vesa, 640, 480, depth8),     catalogueMode(vesa, 800, 600, depth8),
        catalogueMode(vesa, 640, 480, depth16),    VideoMode{vesa, 800, 600, depth16, 20226, 276, 1600},
    };
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(locked, 480);

    // The viewer itself starts on that file without a word about it.
    fs::rename(base_ / "prog" / "glimt.cfg", base_ / "c" / "glimt.cfg");
    Outcome viewer = run("glimt", "Esc", {});
    EXPECT_EQ(viewer.code, 1) << viewer.out;  // Esc on the file selection screen
    EXPECT_FALSE(has(viewer.out, "unusable")) << viewer.out;
    EXPECT_FALSE(has(viewer.out, "You must run cardprep")) << viewer.out;
}

TEST_F(SetupEndToEnd, AnsweringNLeavesTheFileAsItWas) {
    ASSERT_EQ(run("cardprep", "", {"-quiet"}).code, 0);
    fs::rename(base_ / "prog" / "glimt.cfg", base_ / "c" / "glimt.cfg");
    const std::vector<uint8_t> before = testfiles::readBytes(base_ / "c" / "glimt.cfg");

    Outcome r = run("cardprep", "Enter Ins Right Ins Enter Del K Esc Esc Esc n", {});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "The video information has changed.")) << r.out;
    EXPECT_EQ(testfiles::readBytes(base_ / "c" / "glimt.cfg"), before);
    EXPECT_EQ(dirEntries(base_ / "c"), std::vector<std::string>{"glimt.cfg"});
}

TEST_F(SetupEndToEnd, ADamagedNamedFileLoadsWhatIsSoundAndIsNeverOverwrittenWithoutY) {
    ASSERT_EQ(run("cardprep", "", {"-quiet"}).code, 0);
    std::vector<uint8_t> good = testfiles::readBytes(base_ / "prog" / "glimt.cfg");
    fs::remove(base_ / "prog" / "glimt.cfg");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* keys;  // what the user does; never Y
    };
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> badRecord = good;
    // The first record's catalogue row becomes 9999, a row that does not exist.
    const size_t firstRecord = good.size() - 2 - 16 * size_t(viewerModes(good).size());
    badRecord[firstRecord] = 0x0F;
    badRecord[firstRecord + 1] = 0x27;
    std::vector<uint8_t> foreign = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    const Case cases[] = {
        {"cut", cut, "Esc"},
        {"badrow", badRecord, "@text=message x Enter Ins Esc Esc n"},  // a key for the message first
        {"foreign", foreign, "x n Esc n"},                             // wrong version, then detection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = base_ / "c" / "my.cfg";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), long(c.bytes.size()));
        Outcome r = run("cardprep", c.keys, {"MY.CFG"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(testfiles::readBytes(file), c.bytes);
        if (std::string(c.name) == "badrow") {
            std::ifstream message(base_ / "shots" / "message.txt");
            std::string text((std::istreambuf_iterator<char>(message)), {});
            EXPECT_TRUE(has(text, "1 unusable mode record(s) in MY.CFG skipped")) << text;
        }
        fs::remove(file);
        fs::remove(base_ / "prog" / "glimt.cfg");
    }
}

TEST_F(SetupEndToEnd, AFailedSaveSaysSoAndLeavesTheOldFileWhole) {
    ASSERT_EQ(run("cardprep", "", {"-quiet"}).code, 0);
    fs::rename(base_ / "prog" / "glimt.cfg", base_ / "c" / "glimt.cfg");
    const std::vector<uint8_t> before = testfiles::readBytes(base_ / "c" / "glimt.cfg");
    // The temporary file cannot be made where a directory of its name stands.
    fs::create_directory(base_ / "c" / "GLIMT.$$$");

    Outcome r = run("cardprep", "Enter Ins Esc Esc y", {});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Error saving the file.")) << r.out;
    EXPECT_EQ(testfiles::readBytes(base_ / "c" / "glimt.cfg"), before);
}

TEST_F(SetupEndToEnd, TheViewersFirstRunStartsTheSetupProgramAndGoesOn) {
    Outcome r = run("glimt", "x Esc", {});
    // The file selection screen opens on the new configuration; Esc there is the normal end.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_FALSE(has(r.out, "You must run cardprep")) << r.out;
    EXPECT_FALSE(has(r.out, "Bad command or file name")) << r.out;
    std::vector<uint8_t> bytes = testfiles::readBytes(base_ / "prog" / "glimt.cfg");
    EXPECT_EQ(viewerModes(bytes), automaticChoice("vesa"));
}

}  // namespace
