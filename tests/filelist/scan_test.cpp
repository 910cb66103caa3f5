// The directory scan and the drive change on real directories of the DOS layer.
#include <utime.h>

#include <array>
#include <ctime>
#include <string>

#include "../settings/machine_fixture.h"
#include "filelist/file_list.h"
#include "platform/dos.h"
#include "settings/settings.h"

using namespace filelist;

namespace {

// Files written under root_/pics are what the scan finds at C:\PICS\. SetUp lists only "*.gif" and
// "*.jpg", turns drives, the directory tree, file info and descriptions off, and sorts by name
// ascending.
class Scan : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        settings::resetState();
        filelist::resetState();
        state.hooks = {};
        auto& vs = settings::state.vs;
        // There are eight mask slots, and an empty one matches nothing.
        vs.masks = {"*.gif", "*.jpg", "", "", "", "", "", ""};
        vs.set(settings::showDrives, false);
        vs.set(settings::dirTree, false);
        vs.set(settings::fileInfo, false);
        vs.set(settings::descriptions, false);
        vs.sortKey = byName;
        vs.set(settings::ascending, true);
        settings::state.currentPath = "C:\\PICS\\";
    }
    void TearDown() override {
        filelist::resetState();
        MachineTest::TearDown();
    }
    // A file with a last-write date (local noon of that day).
    void file(const std::string& name, int year = 1994, int month = 2, int day = 15, size_t size = 100) {
        fs::path p = root_ / "pics" / name;
        write(p, std::string(size, 'x'));
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = 12;
        // Access and write times both get the same local-noon value.
        utimbuf times{std::mktime(&t), std::mktime(&t)};
        // The scan reads the last-write time back as the entry's packed fileDate.
        utime(p.c_str(), &times);
    }
    // Unlike the list-order helper, this one trusts entryCount rather than stopping at an empty
    // name.
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < state.entryCount; ++i) out.push_back(state.list[i].name);
        return out;
    }
};

TEST_F(Scan, DrivesThenDirectoriesByNameThenFiles) {
    file("b.gif");
    file("a.jpg");
    file("c.gif");
    file("notes.txt");
    fs::create_directories(root_ / "pics" / "zoo");
    fs::create_directories(root_ / "pics" / "art");
    boot();
    // Only the letters before the first 0 become drive entries.
    state.driveList = {'A', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto& vs = settings::state.vs;
    vs.set(settings::showDrives, true);
    vs.set(settings::dirTree, true);
    scanDirectory();
    // Drives come first, in driveList order, then ".." and the directories, then the files. The
    // scan reports names in upper case, and "notes.txt" matches no mask.
    EXPECT_EQ(names(), (std::vector<std::string>{"[A]", "[C]", "..", "ART", "ZOO", "A.JPG", "B.GIF", "C.GIF"}));
    // Slot 3 is "ART": two drives and ".." come before it.
    const FileEntry& dir = state.list[3];
    EXPECT_EQ(dir.fileSize, 0);
    EXPECT_EQ(dir.pictureWidth, 0);
    const FileEntry& f = state.list[5];
    EXPECT_STREQ(f.name, "A.JPG");
    EXPECT_EQ(f.fileSize, 100);
    EXPECT_EQ(f.pictureWidth, 1);
    EXPECT_EQ(f.pictureHeight, 1);
    // The expected value is 14 << 9 | 2 << 5 | 15 = 7247.
    EXPECT_EQ(f.fileDate, uint16_t((1994 - 1980) << 9 | 2 << 5 | 15));
    // Descending, the drives (unsorted) and the directories turn round too; files stay behind them.
    vs.set(settings::ascending, false);
    // In descending order each group is reversed within its own range, and every file still
    // follows every directory.
    scanDirectory();
    EXPECT_EQ(names(), (std::vector<std::string>{"[C]", "[A]", "ZOO", "ART", "..", "C.GIF", "B.GIF", "A.JPG"}));
    // The scan's silence is lifted again.
    EXPECT_EQ(settings::state.slideMode, 0);
    // After the scan, slide mode reads 0 and the read buffer reads 8 KB again.
    EXPECT_EQ(vs.readBufferKB, 8);
}

TEST_F(Scan, DatesAcrossTheYearEnd) {
    file("new.gif", 1994, 1, 1);
    file("old.gif", 1993, 12, 31);
    boot();
    settings::state.vs.sortKey = byDate;
    scanDirectory();
    // The year is compared before the month, so 1993-12-31 sorts ahead of 1994-01-01 when
    // ascending.
    EXPECT_EQ(names(), (std::vector<std::string>{"OLD.GIF", "NEW.GIF"}));
    settings::state.vs.set(settings::ascending, false);
    scanDirectory();
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW.GIF", "OLD.GIF"}));
}

TEST_F(Scan, EmptyFilesCountOneByte) {
    // A zero-byte file is recorded as 1 byte, which still sorts it before the 2-byte file.
    file("empty.gif", 1994, 2, 15, 0);
    file("two.gif", 1994, 2, 15, 2);
    boot();
    settings::state.vs.sortKey = byFileSize;
    scanDirectory();
    ASSERT_EQ(names(), (std::vector<std::string>{"EMPTY.GIF", "TWO.GIF"}));
    EXPECT_EQ(state.list[0].fileSize, 1);
}

TEST_F(Scan, MaxFilesLimitsTheList) {
    // There are 60 files, one subdirectory, one drive and "..", so 63 candidates compete for 50
    // slots.
    for (int i = 0; i < 60; ++i) file("f" + std::to_string(100 + i) + ".gif");
    fs::create_directories(root_ / "pics" / "sub");
    boot();
    state.driveList = {'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    settings::state.vs.maxFiles = 50;
    settings::state.vs.set(settings::showDrives, true);
    settings::state.vs.set(settings::dirTree, true);
    scanDirectory();
    // The list stops at exactly 50 entries. Drives and directories keep the front slots, and the
    // files are cut at the end.
    EXPECT_EQ(state.entryCount, 50);
    EXPECT_EQ(state.list[49].name[0] != '\0', true);
    EXPECT_EQ(names()[0], "[C]");
    EXPECT_EQ(names()[1], "..");
    EXPECT_EQ(names()[2], "SUB");
}

TEST_F(Scan, TwoMasksMatchingOneFileListItTwice) {
    file("a.gif");
    file("b.jpg");
    file("c.gif");
    boot();
    // The second mask's files still sort among the first mask's.
    settings::state.vs.masks = {"*.gif", "*.g?f", "*.jpg", "", "", "", "", ""};
    scanDirectory();
    EXPECT_EQ(names(), (std::vector<std::string>{"A.GIF", "A.GIF", "B.JPG", "C.GIF", "C.GIF"}));
}

TEST_F(Scan, PictureSizesComeFromTheHookWhenFileInfoIsOn) {
    file("a.gif");
    file("b.gif");
    boot();
    // A false return leaves the default 1 x 1 size in place; "A.GIF" sorts into slot 0 by name.
    state.hooks.readPictureSize = [](const char* name, int16_t* w, int16_t* h) {
        if (name[0] == 'B') return false;  // an unreadable header
        *w = 640;
        *h = 480;
        return true;
    };
    settings::state.vs.set(settings::fileInfo, true);
    scanDirectory();
    ASSERT_EQ(state.entryCount, 2);
    EXPECT_EQ(state.list[0].pictureWidth, 640);
    EXPECT_EQ(state.list[0].pictureHeight, 480);
    EXPECT_EQ(state.list[1].pictureWidth, 1);
    EXPECT_EQ(state.list[1].pictureHeight, 1);
}

TEST_F(Scan, MissingDirectoryGivesAnEmptyList) {
    boot();
    settings::state.currentPath = "C:\\NOPE\\";
    // A path that does not exist leaves an empty list instead of failing.
    scanDirectory();
    EXPECT_EQ(state.entryCount, 0);
}

TEST_F(Scan, ChangeDrive) {
    file("x.gif");
    fs::create_directories(base_ / "d" / "pics");
    // The boot maps drive D to base_/d. scanDrives then lists the logical drives, with C first and
    // D after it.
    boot("D=" + (base_ / "d").string());
    scanDrives();
    ASSERT_GE(state.driveCount, 4);
    EXPECT_EQ(state.driveList[0], 'C');
    EXPECT_EQ(state.driveList[1], 'D');

    // A drive letter beyond the last logical drive changes nothing.
    settings::state.currentPath = "C:\\PICS\\";
    // With driveCount drives, the letter 'A' + driveCount is one past the last; for example, 4
    // drives give 'E'.
    changeDrive(char('A' + state.driveCount));
    EXPECT_EQ(settings::state.currentPath, "C:\\PICS\\");

    // Drive number 3 is D. Its current directory is set to \PICS before C is selected again.
    pc::selectDrive(3);
    ASSERT_EQ(pc::changeDirectory("\\PICS"), 0);
    pc::selectDrive(2);
    changeDrive('D');
    EXPECT_EQ(settings::state.currentPath, "D:\\PICS\\");
    changeDrive('C');
    EXPECT_EQ(settings::state.currentPath, "C:\\");
}

}  // namespace

namespace {

// With GLIMT_MODERN set to "on", PNG and JPE files are added unless a mask already covers them.
// The last case lists B.PNG twice because "b*.png" does not cover every PNG file.
TEST_F(Scan, TodaysFilesAddPngAndJpeUnlessAMaskCoversThem) {
    file("a.gif");
    file("b.png");
    file("c.jpg");
    file("photo.jpeg");  // DOS names it PHOTO~1.JPE
    boot();
    auto& vs = settings::state.vs;
    struct Case {
        const char* modern;
        std::array<std::string, settings::kMaskCount> masks;
        std::vector<std::string> listed;
    } cases[] = {
        {"off", {"*.gif", "*.jpg", "", "", "", "", "", ""}, {"A.GIF", "C.JPG"}},
        {"on", {"*.gif", "*.jpg", "", "", "", "", "", ""}, {"A.GIF", "B.PNG", "C.JPG", "PHOTO~1.JPE"}},
        // Covered already: nothing is listed twice.
        {"on", {"*.gif", "*.p?g", "*.jp?", "", "", "", "", ""}, {"A.GIF", "B.PNG", "C.JPG", "PHOTO~1.JPE"}},
        {"on", {"*.*", "", "", "", "", "", "", ""}, {"A.GIF", "B.PNG", "C.JPG", "PHOTO~1.JPE"}},
        // A mask for some names only covers nothing.
        {"on", {"b*.png", "", "", "", "", "", "", ""}, {"B.PNG", "B.PNG", "PHOTO~1.JPE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.modern) + " " + c.masks[0] + " " + c.masks[1] + " " + c.masks[2]);
        // The environment entry is set before each scan, so every case sees its own value.
        pc::setEnvironmentEntry("GLIMT_MODERN", c.modern);
        vs.masks = c.masks;
        scanDirectory();
        EXPECT_EQ(names(), c.listed);
    }
}

}  // namespace
