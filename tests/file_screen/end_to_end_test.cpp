// The built glimt, headless, on its file selection screen: text dumps of the list, of every box
// and of a directory change, a viewing run, and noList's wrap-around and exit code.
#include "tests/viewing/viewing_fixture.h"

namespace viewing_test {
namespace {

class FileScreenRun : public Viewing {
protected:
    void SetUp() override {
        Viewing::SetUp();
        writeConfig({k640x480x8}, [](settings::ViewerSettings& v) {
            v.set(settings::showDrives, false);
            v.set(settings::dirTree, true);
            v.set(settings::showFileSize, true);
            v.set(settings::descriptions, false);
            v.set(settings::fileInfo, true);
            v.sortKey = 1;
            v.set(settings::ascending, true);
        });
        fs::create_directories(base_ / "c" / "holiday");
        put("red.gif", tools::writeGifFromRgb(solid(640, 480, 255, 0, 0)));
        put("blue.gif", tools::writeGifFromRgb(solid(640, 480, 0, 0, 255)));
        put("holiday/beach.gif", tools::writeGifFromRgb(solid(100, 50, 0, 255, 0)));
    }
    static tools::RgbPicture solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        tools::RgbPicture p;
        p.width = w;
        p.height = h;
        for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
        return p;
    }
    Outcome glimt(const std::string& keys, std::vector<std::string> args = {}) {
        args.insert(args.begin(), "--time=1994-02-15T10:00:00");
        return run(keys, args);
    }
    // The dump's lines 3 to `last` (the list rows), trailing blank lines dropped.
    std::string rows(const std::string& name, int first = 1, int last = 25) {
        std::istringstream in(text(name));
        std::string line, out;
        for (int n = 1; std::getline(in, line); ++n)
            if (n >= first && n <= last) out += line + "\n";
        while (out.size() >= 2 && out.ends_with("\n\n")) out.pop_back();
        return out;
    }
};

TEST_F(FileScreenRun, ListScreenAndDirectoryChange) {
    Outcome r = glimt("@text=list Enter @text=holiday Enter @text=back Esc");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(rows("list"),
              "Select a file      (15- 2-1994)           (F1 = help)             GLIMT 3.0l\n"
              "\n"
              "      HOLIDAY\n"
              "     BLUE.GIF [ 640* 480] (341k)\n"
              "      RED.GIF [ 640* 480] (341k)\n");
    EXPECT_EQ(rows("holiday", 3),
              "           ..\n"
              "    BEACH.GIF [ 100*  50] (6k)\n");
    EXPECT_EQ(rows("back", 3), rows("list", 3));
    // The banner follows on standard output when the screen has been left.
    EXPECT_TRUE(has(r.out, "Glimt version 3.0l")) << r.out;
}

TEST_F(FileScreenRun, EveryBox) {
    struct Case {
        const char* keys;
        const char* name;
        std::vector<std::string> lines;  // each must be on the dump
    } cases[] = {
        {"F1 @text=box x",
         "help",
         {"█ up/down arrow - select a file        █", "█ F6 - change file path                █", "█ Memory: "}},
        {"F2 @text=box x",
         "drive",
         {"█ Current drive is C                   █", "█ What is the new drive?               █"}},
        {"F3 @text=box x",
         "preview",
         {"█ preview Menu: off                          █", "█ Panning: enabled     Shrink: automatic     █"}},
        {"F4 @text=box Esc",
         "masks",
         {"█ Enter, Del to continue or delete     █", "█ Mask #1 :        *.gif               █"}},
        {"F5 @text=box Esc",
         "sort",
         {"█ File list sorting: name              █", "█ choose: {U,N P,F,D,RTN}              █"}},
        {"F6 @text=box Esc",
         "path",
         {"█ The file path is:                       C:\\    █",
          "█ What is the new path (ie d:\\gifs)?             █"}},
        {"F7 @text=box q",
         "other",
         {"█ Maximum # of files in list ( 500)?   █", "█ 4DOS width(H) = 14                   █"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = glimt(std::string(c.keys) + " @text=after Esc");
        EXPECT_EQ(r.code, 1) << r.out;
        const std::string box = text("box");
        for (const std::string& line : c.lines) EXPECT_TRUE(has(box, line)) << box;
        // Leaving the box draws the list again.
        EXPECT_TRUE(has(text("after"), "      RED.GIF [ 640* 480] (341k)")) << text("after");
        EXPECT_FALSE(has(text("after"), "█")) << text("after");
    }
}

TEST_F(FileScreenRun, PathBoxAndDriveBoxChangeTheList) {
    Outcome r = glimt("F6 Enter F2 @text=empty x F6 \"c:\\holiday\" Enter @text=path F2 c @text=drive Esc");
    EXPECT_EQ(r.code, 1) << r.out;
    // An empty line keeps the path (and its drive letter).
    EXPECT_TRUE(has(text("empty"), "█ Current drive is C ")) << text("empty");
    EXPECT_TRUE(has(text("path"), "    BEACH.GIF [ 100*  50] (6k)")) << text("path");
    // F2 with C: that drive's current directory, the root.
    EXPECT_TRUE(has(text("drive"), "      RED.GIF")) << text("drive");
}

TEST_F(FileScreenRun, EnterThenNThroughTheListAndBack) {
    // Down to BLUE.GIF, Enter, N to RED.GIF, N past the end: the list again, cursor on RED.GIF.
    Outcome r = glimt("Down Enter @shot=blue N @shot=red N @text=list @shot=list Esc");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(shot("blue").at(320, 240)[2], 255);
    EXPECT_EQ(shot("red").at(320, 240)[0], 255);
    // The pictures left the bank register at their last bank; the text font must still be where
    // the text mode reads it: the title line has lit pixels.
    Image list = shot("list");
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < list.width; ++x) lit += list.at(x, y)[0] > 128;
    EXPECT_GT(lit, 500);
    std::ifstream attr(base_ / "shots" / "list.attr");
    std::string line;
    for (int i = 0; i < 5; ++i) std::getline(attr, line);  // row 5: RED.GIF, yellow
    EXPECT_EQ(line.substr(0, 2 * 13), "0e0e0e0e0e0e0e0e0e0e0e0e0e");
}

TEST_F(FileScreenRun, NoListWrapsAroundAndEndsWithCode1) {
    // BLUE.GIF first; P shows the last (RED.GIF), N the first again; Esc ends the program.
    Outcome r = glimt("@shot=first P @shot=wrapped N @shot=again Esc", {"+nolist"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(shot("first").at(320, 240)[2], 255);
    EXPECT_EQ(shot("wrapped").at(320, 240)[0], 255);
    EXPECT_EQ(shot("again").at(320, 240)[2], 255);
    EXPECT_FALSE(has(r.out, "Glimt version")) << r.out;  // no banner with noList
}

}  // namespace
}  // namespace viewing_test
