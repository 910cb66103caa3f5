// Host paths given on the command line, translated into their DOS form.
#include <unistd.h>

#include "dos_fixture.h"

namespace {

class HostPaths : public DosTest {
protected:
    // Same sample names as SampleDir, including the pic.jpg/PIC.JPG clash and a directory with a
    // blank. "elsewhere.jpg" lies beside the drive, outside every drive.
    void SetUp() override {
        DosTest::SetUp();
        pics_ = root_ / "pics";
        write(pics_ / "IMG_20240101_120000.jpeg", "");
        write(pics_ / "pic.jpg", "");
        write(pics_ / "PIC.JPG", "");
        fs::create_directories(pics_ / "Holiday Photos");
        write(base_ / "elsewhere.jpg", "");
        boot();
    }
    fs::path pics_;
};

TEST_F(HostPaths, AbsoluteRelativeAndMissingPaths) {
    // A host path relative to the process's working directory, so the relative cases name the same
    // files.
    std::string rel = fs::relative(pics_, fs::current_path()).string();
    // Existing host names become aliases, and existing directories gain a trailing backslash.
    // Missing parts that are valid 8.3 names, and masks, are uppercased, while "new file.jpeg" is
    // left as given. A leading "@" is kept in front of the translated path. Arguments that are not
    // host paths inside a drive pass through unchanged.
    struct Case {
        std::string argument, dos;
    } cases[] = {
        {(pics_ / "IMG_20240101_120000.jpeg").string(), "C:\\PICS\\IMG_20~1.JPE"},
        {(pics_ / "pic.jpg").string(), "C:\\PICS\\PIC~1.JPG"},
        {(pics_ / "PIC.JPG").string(), "C:\\PICS\\PIC.JPG"},
        {rel + "/pic.jpg", "C:\\PICS\\PIC~1.JPG"},
        {rel + "/../pics/./PIC.JPG", "C:\\PICS\\PIC.JPG"},
        {(pics_ / "Holiday Photos").string(), "C:\\PICS\\HOLIDA~1\\"},  // a directory to go into
        {pics_.string() + "/", "C:\\PICS\\"},
        {root_.string(), "C:\\"},
        {(pics_ / "new.jpg").string(), "C:\\PICS\\NEW.JPG"},
        {(pics_ / "*.jpg").string(), "C:\\PICS\\*.JPG"},
        {(pics_ / "new file.jpeg").string(), "C:\\PICS\\new file.jpeg"},
        {(pics_ / "Holiday Photos" / "gone" / "x.jpg").string(), "C:\\PICS\\HOLIDA~1\\GONE\\X.JPG"},
        {"@" + (pics_ / "list.txt").string(), "@C:\\PICS\\LIST.TXT"},
        // Outside every drive, or no host path at all: unchanged.
        {(base_ / "elsewhere.jpg").string(), (base_ / "elsewhere.jpg").string()},
        {"pic.jpg", "pic.jpg"},
        {"C:\\PICS\\PIC.JPG", "C:\\PICS\\PIC.JPG"},
        {"..\\pics\\a.jpg", "..\\pics\\a.jpg"},
        {"+exit", "+exit"},
        {"-lock", "-lock"},
        {"*Holiday/2024", "*Holiday/2024"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::hostArgumentToDos(c.argument), c.dos) << c.argument;
}

TEST_F(HostPaths, HostCurrentDirectoryIsWhereDosStarts) {
    fs::path before = fs::current_path();
    // The working directory is changed before the reboot, so the new machine starts in it.
    fs::current_path(pics_ / "Holiday Photos");
    // Uninstalls before the reset, the same order TearDown uses.
    pc::Machine::install(nullptr);
    machine_.reset();
    boot();
    char dir[80] = "?";
    pc::getCurrentDirectory(0, dir, sizeof dir);
    // A bare name that exists in the host's current directory is a host path too.
    write(pics_ / "Holiday Photos" / "sea.jpg", "sea");
    // The bare name counts as a host path because the file exists in the host's working directory.
    std::string sea = pc::hostArgumentToDos("sea.jpg");
    // Restores the host's working directory before any check.
    fs::current_path(before);
    EXPECT_EQ(pc::currentDrive(), 2);
    EXPECT_STREQ(dir, "PICS\\HOLIDA~1");
    EXPECT_EQ(sea, "C:\\PICS\\HOLIDA~1\\SEA.JPG");
    // The relative DOS name resolves in the DOS current directory taken from the host's.
    EXPECT_EQ(dosRead("SEA.JPG"), "sea");
}

TEST_F(HostPaths, TranslatedPathsOpenTheSameFile) {
    write(pics_ / "Holiday Photos" / "Beach Day.jpeg", "sand");
    std::string dos = pc::hostArgumentToDos((pics_ / "Holiday Photos" / "Beach Day.jpeg").string());
    // The blank is dropped and the base cut to six characters plus "~1", and the extension to
    // three.
    EXPECT_EQ(dos, "C:\\PICS\\HOLIDA~1\\BEACHD~1.JPE");
    EXPECT_EQ(dosRead(dos), "sand");
}

TEST_F(HostPaths, NearestDriveWinsAndTooLongFormsStayAsTheyAre) {
    pc::Machine::install(nullptr);
    machine_.reset();
    fs::path deep = pics_;
    // Seven "dddddddd" levels take 7 × 9 = 63 characters in DOS form.
    for (int i = 0; i < 7; ++i) deep /= "dddddddd";
    write(deep / "abcdefgh.jpg", "");
    // P: shows pics_, which also lies inside C:. The deeper drive, P:, is the one used.
    boot("P=" + pics_.string());
    EXPECT_EQ(pc::hostArgumentToDos((pics_ / "pic.jpg").string()), "P:\\PIC~1.JPG");
    // On C: the DOS form would take 8 + 63 + 12 = 83 characters; on P: 3 + 63 + 12 = 78 fit.
    EXPECT_EQ(pc::hostArgumentToDos((deep / "abcdefgh.jpg").string()).size(), 78u);
    pc::Machine::install(nullptr);
    machine_.reset();
    boot();
    // With only C:, the 83-character form exceeds 79, so the host path is returned unchanged.
    EXPECT_EQ(pc::hostArgumentToDos((deep / "abcdefgh.jpg").string()), (deep / "abcdefgh.jpg").string());
}

}  // namespace
