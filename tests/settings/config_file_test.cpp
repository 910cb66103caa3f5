// Finding, loading and saving glimt.cfg on a real drive of the virtual PC.
#include "settings/config_file.h"

#include <sys/stat.h>

#include "display/mode_catalogue.h"
#include "machine_fixture.h"

using namespace settings;

namespace {

// A configuration whose maxFiles word tells the files apart.
std::vector<uint8_t> config(int maxFiles, const std::string& startPath = "", uint8_t letter = 'k', int version = 30) {
    // The bytes follow the layout the readers expect: a version word and a letter, fifteen setting
    // words, mask lines closed by an empty line, a start path line, then mode records (a row word
    // and seven mode words each) ended by -1.
    std::vector<uint8_t> v;
    // Each word goes out low byte first, so 300 becomes 0x2C then 0x01.
    auto word = [&](int w) {
        v.push_back(uint8_t(w & 0xFF));
        v.push_back(uint8_t((w >> 8) & 0xFF));
    };
    word(version);
    v.push_back(letter);
    // maxFiles is the eighth of these words, and the final 0 fills the spare word.
    for (int w : {-1, 1, 0x7E, 3, 80, 25, 3, maxFiles, 0xBE, 1, 8, 2, 6, 14, 0}) word(w);
    // One mask, then an empty line that closes the mask list, then the start path line. With no
    // start path this gives "*.gif\n\n\n".
    for (char c : std::string("*.gif\n\n" + startPath + "\n")) v.push_back(uint8_t(c));
    word(120);  // one VESA 640x480x8 record
    // The seven words are card, width, height, depth, modeAX, modeBX and bytes per line. Row 120
    // is the catalogue row that later tests compare against.
    for (int w : {15, 640, 480, 1, 0x4F02, 0x101, 640}) word(w);
    // The -1 row word ends the record list.
    word(-1);
    return v;
}

// Drive C: gets START and PROG directories, which back the state's start and program directories.
class ConfigFile : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        fs::create_directories(root_ / "start");
        fs::create_directories(root_ / "prog");
        boot();
        // The paths are set only after resetState, and the tests set them again after each of
        // their own resets.
        resetState();
        state.startDirectory = "C:\\START\\";
        state.programDirectory = "C:\\PROG\\";
        state.currentPath = "C:\\START\\";
        // Each test gets its own copy of the catalogue, because the setup reader can write records
        // into catalogue rows.
        catalogue_ = display::builtInCatalogue();
    }
    int16_t loadSetup(const char* name) { return loadSetupConfiguration(name, catalogue_, false); }
    display::ModeCatalogue catalogue_;
};

// The viewer falls back from START\glimt.cfg to PROG\glimt.cfg and then to START\glimt.cf. The
// setup loader tries only the two .cfg files. When it finds none, it returns 0 and points
// configPath at the program directory.
TEST_F(ConfigFile, SearchOrder) {
    struct Case {
        bool start, prog, shortName;
        int viewerResult, viewerMaxFiles;
        int setupResult;
    } cases[] = {
        {true, true, true, 1, 100, 1},
        {false, true, true, 1, 200, 1},
        {false, false, true, 1, 300, 0},  // "glimt.cf" is the viewer's alone
        {false, false, false, 0, -1, 0},
    };
    // Every case rebuilds both directories from nothing. write() creates a directory only when it
    // puts a file there, so the create_directories calls after it restore any directory that is
    // still missing.
    for (const Case& c : cases) {
        fs::remove_all(root_ / "start");
        fs::remove_all(root_ / "prog");
        if (c.start) write(root_ / "start" / "glimt.cfg", config(100));
        if (c.prog) write(root_ / "prog" / "glimt.cfg", config(200));
        if (c.shortName) write(root_ / "start" / "glimt.cf", config(300));
        fs::create_directories(root_ / "start");
        fs::create_directories(root_ / "prog");
        SCOPED_TRACE(std::to_string(c.start) + std::to_string(c.prog) + std::to_string(c.shortName));

        // State is reset for every case, so a maxFiles value from the previous case cannot pass
        // the check by accident.
        resetState();
        state.startDirectory = "C:\\START\\";
        state.programDirectory = "C:\\PROG\\";
        EXPECT_EQ(loadConfiguration(nullptr), c.viewerResult);
        // In the case with no file, viewerMaxFiles is -1, which skips the check.
        if (c.viewerMaxFiles > 0) {
            EXPECT_EQ(state.vs.maxFiles, c.viewerMaxFiles);
        }
        EXPECT_EQ(loadSetup(nullptr), c.setupResult);
        if (c.setupResult == 0) {
            EXPECT_EQ(state.configPath, "C:\\PROG\\glimt.cfg");
        }
    }
}

// A named file that loads returns 2 and becomes configPath. A missing file or one with the wrong
// version falls back to the standard file, which returns 1. Only the wrong version prints a
// message naming the file.
TEST_F(ConfigFile, NamedFiles) {
    write(root_ / "start" / "glimt.cfg", config(100));
    write(root_ / "other.cfg", config(400));
    // Version 29 instead of 30.
    write(root_ / "bad.cfg", config(400, "", 'k', 29));

    EXPECT_EQ(loadConfiguration("C:\\OTHER.CFG"), 2);
    EXPECT_EQ(state.vs.maxFiles, 400);
    EXPECT_EQ(state.configPath, "C:\\OTHER.CFG");

    EXPECT_EQ(loadConfiguration("C:\\MISSING.CFG"), 1);  // silently falls back
    EXPECT_EQ(state.vs.maxFiles, 100);
    EXPECT_EQ(screenText().find("wrong version"), std::string::npos);

    // The BAD.CFG load also ends on the standard file's result, and its maxFiles of 100 shows
    // which file was read.
    EXPECT_EQ(loadConfiguration("C:\\BAD.CFG"), 1);
    EXPECT_EQ(state.vs.maxFiles, 100);
    EXPECT_NE(screenText().find("C:\\BAD.CFG file is wrong version"), std::string::npos) << screenText();
}

// The three cases are the wrong letter, version 31, and a file cut off after the version's low
// byte. Each returns 0, keeps the 777 marker and names the file on screen.
TEST_F(ConfigFile, WrongVersionOfTheStandardFile) {
    for (auto bytes : {config(100, "", 'K'), config(100, "", 'k', 31), std::vector<uint8_t>{0x1E}}) {
        write(root_ / "start" / "glimt.cfg", bytes);
        resetState();
        state.startDirectory = "C:\\START\\";
        state.vs.maxFiles = 777;
        EXPECT_EQ(loadConfiguration(nullptr), 0);
        EXPECT_EQ(state.vs.maxFiles, 777);  // nothing read past the check
        EXPECT_NE(screenText().find("C:\\START\\glimt.cfg file is wrong version"), std::string::npos);
    }
    // The setup program says what will happen and waits for a key; in quiet mode it does neither.
    machine_->bda().pushKey(0x1C0D);
    state.startDirectory = "C:\\START\\";
    // Unlike the no-file case, a wrong-version file stays the save target, so configPath keeps its
    // path in the start directory.
    EXPECT_EQ(loadSetup(nullptr), 0);
    EXPECT_NE(screenText().find("File will be overwritten if the data is saved."), std::string::npos);
    EXPECT_FALSE(machine_->bda().keyWaiting());  // the key was read
    EXPECT_EQ(state.configPath, "C:\\START\\glimt.cfg");
}

// A start path gets a trailing backslash and becomes currentPath. An empty start path leaves
// currentPath as it was.
TEST_F(ConfigFile, StartPathBecomesTheCurrentPath) {
    write(root_ / "start" / "glimt.cfg", config(100, "d:\\gifs"));
    ASSERT_EQ(loadConfiguration(nullptr), 1);
    EXPECT_EQ(state.currentPath, "d:\\gifs\\");

    write(root_ / "start" / "glimt.cfg", config(100, ""));
    // The first load changed currentPath, so it is put back before the empty-path check.
    state.currentPath = "C:\\START\\";
    ASSERT_EQ(loadConfiguration(nullptr), 1);
    EXPECT_EQ(state.currentPath, "C:\\START\\");
    // The single record fills usable slot 0, and -1 in slot 1 ends the list.
    EXPECT_EQ(state.usableSlots[0], 0);
    EXPECT_EQ(state.usableSlots[1], -1);
}

// Loading through the setup loader first makes the start directory's glimt.cfg the save target.
// The save goes through the GLIMT.$$$ temporary name, which must be gone afterwards.
TEST_F(ConfigFile, SaveReplacesTheFileAndLoadsBackInBothPrograms) {
    write(root_ / "start" / "glimt.cfg", config(100));
    ASSERT_EQ(loadSetup(nullptr), 1);
    state.vs.maxFiles = 1000;
    state.vs.masks = {"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "*.pcx", "a*.*", "*.x"};
    state.vs.startPath = "c:\\pics";
    ASSERT_TRUE(saveConfiguration(catalogue_));
    EXPECT_FALSE(fs::exists(root_ / "start" / "GLIMT.$$$"));

    // The masks are copied before resetState puts the defaults back.
    auto masks = state.vs.masks;
    resetState();
    state.startDirectory = "C:\\START\\";
    EXPECT_EQ(loadConfiguration(nullptr), 1);
    EXPECT_EQ(state.vs.maxFiles, 1000);
    EXPECT_EQ(state.vs.masks, masks);
    EXPECT_EQ(state.vs.modeList[0], catalogue_[120]);
    EXPECT_EQ(loadSetup(nullptr), 1);
    EXPECT_EQ(state.vs.masks, masks);
    // The setup reader restores the selected row 120 and highlights that row's card.
    EXPECT_EQ(state.selectedRows[0], 120);
    EXPECT_EQ(state.highlightedCard, catalogue_[120].card);
}

// A directory placed at the temporary name makes the save fail before the old file is touched. A
// save into a directory that does not exist must fail without creating it.
TEST_F(ConfigFile, FailedSaveLeavesTheOldFile) {
    const auto old = config(100);
    write(root_ / "start" / "glimt.cfg", old);
    ASSERT_EQ(loadSetup(nullptr), 1);
    state.vs.maxFiles = 1000;
    // The temporary file cannot be created: its name is taken by a directory.
    fs::create_directory(root_ / "start" / "GLIMT.$$$");
    EXPECT_FALSE(saveConfiguration(catalogue_));
    EXPECT_NE(screenText().find("Error saving the file."), std::string::npos);
    EXPECT_EQ(read(root_ / "start" / "glimt.cfg"), old);

    // A directory that does not exist at all.
    state.configPath = "C:\\NOWHERE\\glimt.cfg";
    EXPECT_FALSE(saveConfiguration(catalogue_));
    EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

TEST_F(ConfigFile, SaveThroughHostileLinksLeavesTheirTargetsAlone) {
    // A folder from elsewhere: the configuration and its temporary name are links to a file
    // outside. The save replaces the link and writes nothing through either.
    write(base_ / "outside", std::string("precious"));
    write(root_ / "start" / "real.cfg", config(100));
    fs::create_symlink(root_ / "start" / "real.cfg", root_ / "start" / "glimt.cfg");
    fs::create_symlink(base_ / "outside", root_ / "start" / "GLIMT.$$$");
    ASSERT_EQ(loadSetup(nullptr), 1);  // reading follows the link
    state.vs.maxFiles = 1000;
    // glimt.cfg is relinked to the outside file only after the load, so reading went through
    // real.cfg while the save meets a link to the outside file.
    fs::remove(root_ / "start" / "glimt.cfg");
    fs::create_symlink(base_ / "outside", root_ / "start" / "glimt.cfg");
    ASSERT_TRUE(saveConfiguration(catalogue_));
    EXPECT_EQ(read(base_ / "outside"), std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_FALSE(fs::is_symlink(root_ / "start" / "glimt.cfg"));
    // symlink_status checks the link itself. exists() on the plain path would follow the link to
    // the outside file and report true.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "start" / "GLIMT.$$$")));
    resetState();
    state.startDirectory = "C:\\START\\";
    EXPECT_EQ(loadConfiguration(nullptr), 1);
    EXPECT_EQ(state.vs.maxFiles, 1000);
}

}  // namespace

namespace {

TEST_F(ConfigFile, UnusableModeRecordsAreLeftOutWithAMessage) {
    // The record of config() plus a custom mode typed as width 0, depth 9, line width 0.
    std::vector<uint8_t> v = config(100);
    // The two 0xFF bytes of the end marker are dropped so that another record can follow.
    v.resize(v.size() - 2);  // without the end marker
    // The appended record goes to row 176 and is followed by its seven mode words.
    for (int w : {176, 15, 0, 480, 9, 0x4F02, 0x101, 0}) {
        v.push_back(uint8_t(w & 0xFF));
        v.push_back(uint8_t((w >> 8) & 0xFF));
    }
    v.push_back(0xFF);
    v.push_back(0xFF);
    write(root_ / "start" / "glimt.cfg", v);

    EXPECT_EQ(loadConfiguration(nullptr), 1);
    EXPECT_EQ(state.vs.modeList[0].width, 640);
    // Only the first record reaches the mode list. The -1 card in slot 1 ends the list.
    EXPECT_EQ(state.vs.modeList[1].card, -1);
    EXPECT_NE(screenText().find("1 unusable mode record(s) in C:\\START\\glimt.cfg skipped"), std::string::npos)
        << screenText();

    // The setup program keeps the sound part too; in quiet mode it says nothing.
    state.quiet = true;
    EXPECT_EQ(loadSetup(nullptr), 1);
    // Row 176 is not selected, yet catalogue_[176] now holds the record's width of 0.
    EXPECT_EQ(state.selectedRows[0], 120);
    EXPECT_EQ(state.selectedRows[1], -1);
    EXPECT_EQ(catalogue_[176].width, 0);
}

}  // namespace
