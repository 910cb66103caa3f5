// The command line and response files, run in-process on a fresh virtual PC: what each argument
// does to the settings, the path, the masks and the list, and which pictures reach viewFile.
#include <vector>

#include "../settings/machine_fixture.h"
#include "filelist/file_list.h"
#include "settings/settings.h"
#include "viewer/viewer.h"

namespace {

struct Shown {
    std::string path;  // currentPath + name at the time of the call
    // Whether the previewMenu setting was on while that picture was passed to viewFile.
    bool previewMenu;
};
// Filled by recordViewFile and emptied by resetViewer and by the loops that need a count for each
// case.
std::vector<Shown> g_shown;

// Installed as viewer::state.seams.viewFile, so each picture the start-up code would show is
// recorded here instead.
void recordViewFile(const char* name) {
    g_shown.push_back({settings::state.currentPath + name, settings::state.vs.has(settings::previewMenu)});
}

// Builds a configuration file image. Every value goes through word as a 16-bit little-endian pair,
// apart from the single 'k' byte and the mask text. maxFiles is the eighth word of the list, and
// ConSelectsConfigBeforeControlsAndContinous reads it back as vs().maxFiles.
std::vector<uint8_t> goodConfig(int maxFiles) {
    std::vector<uint8_t> v;
    // Low byte first: 650 (0x028A) becomes 0x8A, 0x02, and -1 becomes 0xFF, 0xFF.
    auto word = [&](int w) {
        v.push_back(uint8_t(w & 0xFF));
        v.push_back(uint8_t((w >> 8) & 0xFF));
    };
    word(30);
    v.push_back('k');
    for (int w : {-1, 1, 0x7E, 3, 80, 25, 3, maxFiles, 0xBE, 1, 8, 2, 6, 14, 0}) word(w);
    // Copies the mask text and its line ends byte by byte, with no terminating zero.
    for (char c : std::string("*.gif\n\n\n")) v.push_back(uint8_t(c));
    word(-1);
    return v;
}

class CommandLine : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The host directory root_ is drive C:, so root_/work is C:\WORK and root_/work/pics is
        // C:\WORK\pics.
        fs::create_directories(root_ / "work" / "pics");
        boot();
        resetViewer();
    }
    // Called again before each case of a table test, because the settings and viewer state carry
    // over between runs.
    void resetViewer() {
        viewer::resetProgram();
        viewer::state.seams.viewFile = recordViewFile;
        // A non-zero configFound lets picture arguments reach viewFile.
        // PictureWithoutConfigurationEndsTheProgram sets it to 0 to get the refusal.
        viewer::state.configFound = 1;
        settings::state.currentPath = "C:\\WORK\\";
        settings::state.vs.clearMasks();
        g_shown.clear();
    }
    void TearDown() override {
        viewer::resetProgram();
        MachineTest::TearDown();
    }
    // Runs the arguments as the start-up loop does; returns the exit code when one ended the program.
    std::optional<int> run(std::vector<std::string> args) {
        args.insert(args.begin(), "glimt");
        std::vector<char*> argv;
        // The char pointers point into args, which outlives the loop.
        for (auto& a : args) argv.push_back(a.data());
        try {
            // parseArgument returns the index of the last argument it used, and the loop's ++i
            // moves past it. For "-delay 5" it gets 1, returns 2 and the loop ends at 3, so "5" is
            // not also treated as a picture.
            for (int i = 1; i < int(argv.size()); ++i) {
                // A leading '@' names a response file, and the '@' is dropped from the name passed
                // on.
                if (argv[i][0] == '@')
                    viewer::processResponseFile(argv[i] + 1);
                else
                    i = viewer::parseArgument(int(argv.size()), argv.data(), i);
            }
        } catch (const pc::ProgramExit& e) {
            // +exit or a refused start throws ProgramExit, and its code becomes the result.
            // nullopt means every argument was processed, which is what EXPECT_FALSE(run(...))
            // checks.
            return e.code;
        }
        return std::nullopt;
    }
    std::vector<std::string> shownPaths() const {
        std::vector<std::string> out;
        for (auto& s : g_shown) out.push_back(s.path);
        return out;
    }
    settings::ViewerSettings& vs() { return settings::state.vs; }
};

// A word matches when it is at least 3 characters long, is no longer than the keyword and is a
// case-insensitive prefix of it. "co" is too short, "configx" too long and "conx" differs at its
// fourth letter.
TEST_F(CommandLine, MatchKeyword) {
    struct Case {
        const char* word;
        const char* keyword;
        bool match;
    } cases[] = {
        {"con", "config", true},      {"CONF", "config", true},  {"co", "config", false},
        {"configx", "config", false}, {"conx", "config", false}, {"config", "config", true},
    };
    for (const Case& c : cases) EXPECT_EQ(viewer::matchKeyword(c.word, c.keyword, 3), c.match) << c.word;
}

// "+con" is resolved as config, not as the options for controls or continuous show, and takes the
// next argument as the file. configFound 2 marks a file loaded this way. Zero slideMode and no
// continuousShow show that neither other option was applied.
TEST_F(CommandLine, ConSelectsConfigBeforeControlsAndContinous) {
    write(root_ / "my.cfg", goodConfig(650));
    viewer::state.configFound = 0;
    EXPECT_FALSE(run({"+con", "C:\\MY.CFG"}));
    EXPECT_EQ(viewer::state.configFound, 2);
    EXPECT_EQ(vs().maxFiles, 650);
    EXPECT_EQ(settings::state.slideMode, 0);
    EXPECT_FALSE(vs().has(settings::continuousShow));
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(CommandLine, OptionValues) {
    struct Case {
        std::vector<std::string> args;
        int16_t lockedHeight, slidePause, lockedShrink;
        bool shrinkLocked;
        std::vector<std::string> shown;
    } cases[] = {
        {{"-delay", "5"}, -1, 5, 1, false, {}},
        {{"+lock"}, -1, 3, 1, false, {}},
        {{"+lock", "480"}, 480, 3, 1, false, {}},
        {{"+lock", "480", "-lock", "480"}, -1, 3, 1, false, {"C:\\WORK\\480"}},
        {{"+shrink", "0"}, -1, 3, 1, false, {}},
        {{"+shrink", "3"}, -1, 3, 3, true, {}},
        {{"+shrink", "9"}, -1, 3, 7, true, {}},
        {{"+delay", "+lock"}, -1, 0, 1, false, {}},  // a value is taken whatever it looks like
    };
    // The default slidePause is 3 and lockedHeight is -1. "-lock" takes no value, so the "480"
    // after it becomes a picture name. A shrink of 0 leaves shrinking unlocked, and 9 is stored as
    // 7.
    for (const Case& c : cases) {
        // Each case starts from reset settings, because options accumulate between runs.
        resetViewer();
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_FALSE(run(c.args));
        EXPECT_EQ(vs().lockedHeight, c.lockedHeight);
        EXPECT_EQ(vs().slidePause, c.slidePause);
        EXPECT_EQ(vs().has(settings::shrinkLocked), c.shrinkLocked);
        // shrinkEnabled is set after every case shown here.
        EXPECT_TRUE(vs().has(settings::shrinkEnabled));
        if (c.shrinkLocked) {
            EXPECT_EQ(vs().lockedShrink, c.lockedShrink);
        }
        EXPECT_EQ(shownPaths(), c.shown);
    }
}

TEST_F(CommandLine, NameAndTitleOverrides) {
    // A leading '*' marks the value as a name override: the '*' is dropped and the text line is
    // switched on.
    EXPECT_FALSE(run({"+name", "*Holiday"}));
    EXPECT_EQ(viewer::state.nameOverride, "Holiday");
    EXPECT_TRUE(vs().has(settings::textLine));
    EXPECT_TRUE(g_shown.empty());

    // Without '*', the value is taken as a picture and viewed, and the override is emptied.
    EXPECT_FALSE(run({"+name", "pic.jpg"}));
    EXPECT_EQ(viewer::state.nameOverride, "");
    EXPECT_EQ(shownPaths(), std::vector<std::string>{"C:\\WORK\\pic.jpg"});

    // "-title" switches the title line off and empties the override, even though a '*' value
    // follows.
    EXPECT_FALSE(run({"-title", "*x"}));
    EXPECT_FALSE(vs().has(settings::titleLine));
    EXPECT_EQ(viewer::state.titleOverride, "");
}

TEST_F(CommandLine, ResponseFileLines) {
    write(root_ / "work" / "show.rsp",
          "+title *Summer 1993\n"
          "\n"
          "; a comment\n"
          "+delay\n"
          "7\n"
          "+lock 600\n"
          "pics\\b.gif\r\n"
          "last.gif");  // no line end at the end of the file
    EXPECT_FALSE(run({"@C:\\WORK\\SHOW.RSP"}));
    // The rest of the line is the option's value, space included.
    EXPECT_EQ(viewer::state.titleOverride, "Summer 1993");
    EXPECT_EQ(vs().slidePause, 3);  // a value on the next line is not the option's
    EXPECT_EQ(vs().lockedHeight, 600);
    // "7" on its own line is viewed as a picture. "pics\b.gif" moves the current path to
    // C:\WORK\pics\, so "last.gif" resolves there. The CRLF line and the last line without an end
    // both work.
    EXPECT_EQ(shownPaths(),
              (std::vector<std::string>{"C:\\WORK\\7", "C:\\WORK\\pics\\b.gif", "C:\\WORK\\pics\\last.gif"}));

    EXPECT_FALSE(run({"@C:\\WORK\\NONE.RSP"}));  // unreadable: ignored
}

TEST_F(CommandLine, PathsAndMasks) {
    settings::state.currentPath = "C:\\WORK\\SUB\\";
    // ".." goes up from SUB, and the picture's directory becomes the current path.
    EXPECT_FALSE(run({"..\\pics\\a.jpg"}));
    EXPECT_EQ(settings::state.currentPath, "C:\\WORK\\pics\\");
    EXPECT_EQ(shownPaths(), std::vector<std::string>{"C:\\WORK\\pics\\a.jpg"});

    struct Case {
        std::string arg;
        std::string path;  // from C:\WORK\SUB\ (the mask is then mask 1)
        std::string mask;
        bool shown;
    } cases[] = {
        {"*", "C:\\WORK\\SUB\\", "", false},  // one character: ignored
        {"*.gif", "C:\\WORK\\SUB\\", "*.gif", false},
        {"\\x\\*.tga", "C:\\x\\", "*.tga", false},
        {"d:\\pics\\*.jpg", "D:\\pics\\", "*.jpg", false},
        {"d:a.jpg", "D:\\", "", true},  // read as d:\a.jpg, keeping the name whole
        {"c:\\", "C:\\", "", false},    // a path alone shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        g_shown.clear();
        vs().clearMasks();
        // A preset second mask shows that a mask argument clears the other slots.
        vs().masks[1] = "*.old";
        settings::state.currentPath = "C:\\WORK\\SUB\\";
        EXPECT_FALSE(run({c.arg}));
        EXPECT_EQ(settings::state.currentPath, c.path);
        if (!c.mask.empty()) {  // the mask becomes mask 1 and the others go
            EXPECT_EQ(vs().masks[0], c.mask);
            EXPECT_EQ(vs().masks[1], "");
        }
        EXPECT_EQ(g_shown.size(), c.shown ? 1u : 0u);
    }

    // A path DOS could not hold is refused, not cut.
    settings::state.currentPath = "C:\\WORK\\";
    // A 90-character directory name is too long, so the current path is left as it was.
    EXPECT_FALSE(run({std::string(90, 'a') + "\\b.gif"}));
    EXPECT_EQ(settings::state.currentPath, "C:\\WORK\\");
}

TEST_F(CommandLine, MaskOption) {
    std::vector<std::string> args;
    // Nine +mask options, each storing "*.1" to "*.9" in turn.
    for (int i = 1; i <= 9; ++i) args.insert(args.end(), {"+mask", "*." + std::to_string(i)});
    EXPECT_FALSE(run(args));
    EXPECT_EQ(vs().masks[0], "*.9");  // the ninth overwrites slot 1
    // Masks fill the eight slots in order, so "*.8" is in the last slot.
    EXPECT_EQ(vs().masks[7], "*.8");
    // "-mask" clears all eight and takes no value: the "*.gif" after it is a mask argument.
    EXPECT_FALSE(run({"-mask", "*.gif"}));
    EXPECT_EQ(vs().masks[0], "*.gif");
    for (int i = 1; i < 8; ++i) EXPECT_EQ(vs().masks[i], "");
    // A mask longer than an 8.3 name is not stored.
    EXPECT_FALSE(run({"+mask", "averyverylongname*.gif"}));
    EXPECT_EQ(vs().masks[1], "");
    EXPECT_TRUE(g_shown.empty());
}

TEST_F(CommandLine, InitShowNumbersMatchingFilesAndAddSlideBuildsAList) {
    // Three files in C:\WORK, of which only two match "*.gif".
    write(root_ / "work" / "a.gif", "x");
    write(root_ / "work" / "b.gif", "x");
    write(root_ / "work" / "c.jpg", "x");
    vs().sortKey = 1;
    vs().set(settings::ascending, true);
    // With drives and the directory tree switched off, the count of 2 is only the matching files.
    vs().set(settings::showDrives, false);
    vs().set(settings::dirTree, false);
    EXPECT_FALSE(run({"+initshow", "*.gif"}));
    ASSERT_NE(filelist::state.list, nullptr);
    ASSERT_EQ(filelist::state.entryCount, 2);
    // Names from the directory listing come out in upper case, sorted ascending by sortKey 1.
    EXPECT_STREQ(filelist::state.list[0].name, "A.GIF");
    EXPECT_EQ(filelist::state.list[0].slideNumber, 1);
    EXPECT_EQ(filelist::state.list[1].slideNumber, 2);

    filelist::resetState();
    // +addslide names are kept as written, in the given order, and numbered from 1.
    EXPECT_FALSE(run({"+initshow", "+usefiles", "+addslide", "a.jpg", "+addslide", "b.jpg"}));
    EXPECT_TRUE(vs().has(settings::useFiles));
    ASSERT_EQ(filelist::state.entryCount, 2);
    EXPECT_STREQ(filelist::state.list[0].name, "a.jpg");
    EXPECT_EQ(filelist::state.list[0].slideNumber, 1);
    EXPECT_STREQ(filelist::state.list[1].name, "b.jpg");
    EXPECT_EQ(filelist::state.list[1].slideNumber, 2);
    EXPECT_EQ(filelist::state.list[1].fileSize, 10);
    EXPECT_TRUE(g_shown.empty());

    // A second +initshow starts an empty list: the entries of the earlier one are not counted.
    EXPECT_FALSE(run({"+initshow", "+addslide", "c.jpg"}));
    EXPECT_EQ(filelist::state.entryCount, 1);
    EXPECT_STREQ(filelist::state.list[0].name, "c.jpg");
    EXPECT_EQ(filelist::state.list[0].slideNumber, 1);
}

// The picture is viewed with previewMenu off, and the setting is back on afterwards.
TEST_F(CommandLine, CommandLinePictureSkipsTheMenuAndKeepsTheSetting) {
    vs().set(settings::previewMenu, true);
    EXPECT_FALSE(run({"pic.jpg"}));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_FALSE(g_shown[0].previewMenu);
    EXPECT_TRUE(vs().has(settings::previewMenu));
}

TEST_F(CommandLine, PictureWithoutConfigurationEndsTheProgram) {
    viewer::state.configFound = 0;
    // "+delay 4" is processed first. The picture then ends the program with 255, so "+exit" is
    // never reached and nothing is shown.
    EXPECT_EQ(run({"+delay", "4", "pic.jpg", "+exit"}), 255);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_NE(screenText().find("You must run cardprep before you can use glimt"), std::string::npos);
}

TEST_F(CommandLine, ExitOptionEndsWithZero) {
    // "+exit" ends with code 0 at once, so "other.jpg" is never viewed.
    EXPECT_EQ(run({"pic.jpg", "+exit", "other.jpg"}), 0);
    EXPECT_EQ(shownPaths(), std::vector<std::string>{"C:\\WORK\\pic.jpg"});
}

// The text screen's row count comes from the BIOS byte of rows minus one, and the list geometry
// follows from it: 25 rows leave 21 list rows under the title.
TEST_F(CommandLine, TextScreenSetsRowsAndListGeometry) {
    struct Case {
        bool fileSize, fifty;
        int16_t textRows, rowsPerColumn, entryWidth, entriesPerScreen, columnWidth;
    } cases[] = {
        {false, false, 24, 21, 13, 126, 13},
        {true, false, 24, 21, 20, 63, 26},
        {false, true, 49, 46, 13, 276, 13},
    };
    // entriesPerScreen is rowsPerColumn times the columns that fit in the usable width of 78. At
    // width 13 that is 6 columns: 21 × 6 = 126, and 46 × 6 = 276. At width 26 it is 3 columns: 21
    // × 3 = 63. rowsPerColumn is textRows minus 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fileSize " << c.fileSize << " fifty " << c.fifty);
        resetViewer();
        // Mode 3 with 80 columns gives the usable width of 78 checked below.
        vs().textMode = 3;
        vs().textColumns = 80;
        vs().extraFlags = 0;
        vs().set(settings::showFileSize, c.fileSize);
        vs().set(settings::fiftyLines, c.fifty);
        // Both calls run before the layout is read.
        viewer::setupTextScreen();
        viewer::drawTitleLine();
        const viewer::ListLayout& l = viewer::state.layout;
        EXPECT_EQ(vs().textRows, c.textRows);
        EXPECT_EQ(l.rowsPerColumn, c.rowsPerColumn);
        EXPECT_EQ(l.usableWidth, 78);
        EXPECT_EQ(l.entryWidth, c.entryWidth);
        EXPECT_EQ(l.entriesPerScreen, c.entriesPerScreen);
        EXPECT_EQ(l.columnWidth, c.columnWidth);
    }
}

}  // namespace
