// The command interpreter: del and rename on hostile host names, DOS's messages, and starting a
// program of the programs' directory.
#include <csignal>

#include "dos_fixture.h"
#include "platform/bda.h"

namespace {

// Host names that a shell would read as quoting, command separators or substitutions.
const std::vector<std::string> kHostile = {"a b.gif",           "quote\"d.gif", "it's.gif",
                                           "semi;colon.gif",    "amp&er.gif",   "$(touch pwned).gif",
                                           "`touch pwned`.gif", "star*.gif",    "back\\slash.gif"};

class Commands : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        dir_ = root_ / "pics";
        for (const std::string& n : kHostile) write(dir_ / n, n);
        write(dir_ / "keep.gif", "keep");
        boot();
    }
    // The DOS name under which the host file is listed (through the host-path translation).
    std::string dosName(const std::string& host) { return pc::hostArgumentToDos((dir_ / host).string()); }
    fs::path dir_;
};

TEST_F(Commands, DelRemovesExactlyTheNamedFile) {
    for (const std::string& victim : kHostile) {
        std::set<std::string> before = names(dir_);
        std::string dos = dosName(victim);
        ASSERT_EQ(dos.rfind("C:\\PICS\\", 0), 0u) << victim << " -> " << dos;
        EXPECT_EQ(dos.find(' '), std::string::npos);
        printed_.clear();
        EXPECT_EQ(pc::runCommand(("del " + dos).c_str()), 0) << victim;
        EXPECT_EQ(printed_, "");
        before.erase(victim);
        EXPECT_EQ(names(dir_), before) << "deleting " << victim;
    }
    EXPECT_EQ(names(dir_), std::set<std::string>{"keep.gif"});
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(Commands, RenameRenamesExactlyTheNamedFile) {
    int n = 0;
    for (const std::string& victim : kHostile) {
        std::set<std::string> before = names(dir_);
        std::string to = "NEW" + std::to_string(n++) + ".GIF";
        EXPECT_EQ(pc::runCommand(("rename " + dosName(victim) + " " + to).c_str()), 0) << victim;
        before.erase(victim);
        before.insert(to);
        EXPECT_EQ(names(dir_), before) << "renaming " << victim;
        EXPECT_EQ(read(dir_ / to), victim);
    }
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(Commands, HostNamesTypedIntoACommandNeverReachAShell) {
    std::set<std::string> before = names(dir_);
    for (std::string line : {"del C:\\PICS\\$(touch pwned).gif", "del \"C:\\PICS\\a b.gif\"", "del C:\\PICS\\a b.gif",
                             "del C:\\PICS\\keep.gif;rm", "del C:\\PICS\\keep.gif && del C:\\PICS\\AB~1.GIF",
                             "rename C:\\PICS\\KEEP.GIF `touch pwned`", "rename C:\\PICS\\KEEP.GIF ..\\KEEP.GIF",
                             "touch pwned", "/bin/sh -c true", "C:\\PICS\\KEEP.GIF"}) {
        pc::runCommand(line.c_str());
        EXPECT_EQ(names(dir_), before) << line;
    }
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(Commands, FailuresPrintWhatDosPrints) {
    write(dir_ / ".hidden.gif", "hidden");
    std::set<std::string> before = names(dir_);
    struct Case {
        std::string line, printed;
    } cases[] = {
        {"del C:\\PICS\\MISSING.GIF", "File not found\r\n"},
        {"DEL c:\\pics\\missing.gif", "File not found\r\n"},
        {"del C:\\NOWHERE\\A.GIF", "Path not found\r\n"},
        {"del Q:\\A.GIF", "Invalid drive specification\r\n"},
        {"del", "Required parameter missing\r\n"},
        {"del C:\\PICS\\KEEP.GIF C:\\PICS\\AB~1.GIF", "Too many parameters - C:\\PICS\\AB~1.GIF\r\n"},
        {"del C:\\PICS\\*.XYZ", "File not found\r\n"},
        {"del C:\\PICS\\HIDDEN~1.GIF", "File not found\r\n"},
        {"rename C:\\PICS\\MISSING.GIF NEW.GIF", "Duplicate file name or file not found\r\n"},
        {"rename C:\\PICS\\KEEP.GIF AB~1.GIF", "Duplicate file name or file not found\r\n"},
        {"rename C:\\PICS\\KEEP.GIF BAD NAME.GIF", "Too many parameters - NAME.GIF\r\n"},
        {"ren C:\\PICS\\KEEP.GIF C:\\KEEP.GIF", "Invalid parameter - C:\\KEEP.GIF\r\n"},
        {"nosuchprogram -quiet", "Bad command or file name\r\n"},
        {"del C:\\PICS\\" + std::string(130, 'A'), "Bad command or file name\r\n"},
    };
    for (const Case& c : cases) {
        printed_.clear();
        EXPECT_NE(pc::runCommand(c.line.c_str()), 0) << c.line;
        EXPECT_EQ(printed_, c.printed) << c.line;
        EXPECT_EQ(names(dir_), before) << c.line;
    }
    EXPECT_EQ(pc::runCommand(""), 0);
}

TEST_F(Commands, DelWithWildcardsLeavesOtherAndHiddenFiles) {
    write(dir_ / "x.jpg", "x");
    write(dir_ / ".y.jpg", "y");
    write(dir_ / "z.jpeg", "z");
    EXPECT_EQ(pc::runCommand("del C:\\PICS\\*.JPG"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "x.jpg"));
    EXPECT_TRUE(fs::exists(dir_ / ".y.jpg"));
    EXPECT_TRUE(fs::exists(dir_ / "keep.gif"));
    EXPECT_TRUE(fs::exists(dir_ / "z.jpeg")) << "its 8.3 name Z~1.JPE is no match for *.JPG";
}

TEST_F(Commands, DelOfAllFilesAsksFirst) {
    std::set<std::string> before = names(dir_);
    const std::string question = "All files in directory will be deleted!\r\nAre you sure (Y/N)?";
    machine_->bda().pushKey('x');  // not an answer: asked again
    machine_->bda().pushKey('n');
    EXPECT_EQ(pc::runCommand("del C:\\PICS\\*.*"), 0);
    EXPECT_EQ(printed_, question + "\r\n");
    EXPECT_EQ(names(dir_), before);
    machine_->bda().pushKey('Y');
    EXPECT_EQ(pc::runCommand("del C:\\PICS"), 0) << "a directory stands for its files";
    EXPECT_EQ(names(dir_), std::set<std::string>{});
}

// The programs' directory holds the test helper "dosecho"; it records its arguments.
class Programs : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        fs::create_directories(root_ / "pics" / "Holiday Photos");
        boot();
        machine_->dos().setProgramFile(DOSECHO_PATH);
        out_ = base_ / "echo.out";
        setenv("DOSECHO_OUT", out_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DOSECHO_OUT");
        DosTest::TearDown();
    }
    std::string programDirectory() {
        std::string p = pc::programInvocationPath();
        return p.substr(0, p.rfind('\\') + 1);
    }
    fs::path out_;
};

TEST_F(Programs, StartedWithItsArgumentsAndExitCode) {
    std::string dir = programDirectory();
    EXPECT_EQ(dir, "D:\\") << "the build folder lies outside drive C:, so it gets drive D:";
    ASSERT_EQ(pc::changeDirectory("C:\\PICS\\HOLIDA~1"), 0);
    EXPECT_EQ(pc::runCommand((dir + "dosecho code=42 -quiet \"two words\" $(x) ;&`y`").c_str()), 42);
    EXPECT_EQ(read(out_), "cwd=" + (root_ / "pics" / "Holiday Photos").string() + "\ndrives=C=" + root_.string() +
                              "\narg=code=42\narg=-quiet\narg=two words\narg=$(x)\narg=;&`y`\n");
    // Found in the programs' directory by its bare name, with or without ".EXE", in any case.
    EXPECT_EQ(pc::runCommand("DOSECHO.EXE code=3"), 3);
    EXPECT_EQ(pc::runCommand((dir + "DosEcho").c_str()), 0);
    EXPECT_EQ(printed_, "");
}

TEST_F(Programs, CtrlCWhileTheChildRunsIsTheChilds) {
    // Were the interrupt not ignored while waiting, it would end this test program.
    EXPECT_EQ(pc::runCommand((programDirectory() + "dosecho interrupt-parent code=4").c_str()), 4);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_IGN) << "the old handling is back";
}

TEST_F(Programs, OnlyProgramsOfTheProgramsDirectoryRun) {
    // An executable elsewhere on a drive is not started.
    fs::copy_file(DOSECHO_PATH, root_ / "dosecho");
    fs::permissions(root_ / "dosecho", fs::perms::owner_exec, fs::perm_options::add);
    for (const char* line : {"C:\\DOSECHO code=5", "C:\\PICS\\..\\DOSECHO code=5", "D:\\..\\NOSUCH"}) {
        printed_.clear();
        EXPECT_EQ(pc::runCommand(line), 1) << line;
        EXPECT_EQ(printed_, "Bad command or file name\r\n") << line;
    }
    EXPECT_FALSE(fs::exists(out_));
}

}  // namespace

namespace {

class Replace : public DosTest {};

// The programs put a finished file in place of the old one with replaceFile; whatever fails, one of
// the two stays under the name.
TEST_F(Replace, PutsTheNewFileInPlaceOfTheOldOrLeavesBoth) {
    write(root_ / "glimt.cfg", "old");
    write(root_ / "GLIMT.$$$", "new");
    write(root_ / "ro.cfg", "kept");
    write(root_ / "ro.$$$", "lost?");
    fs::permissions(root_ / "ro.cfg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(root_ / "dir.cfg");
    write(root_ / "dir.$$$", "x");
    boot();

    EXPECT_EQ(pc::replaceFile("C:\\GLIMT.$$$", "c:\\glimt.cfg"), 0);
    EXPECT_EQ(read(root_ / "glimt.cfg"), "new");
    EXPECT_FALSE(fs::exists(root_ / "GLIMT.$$$"));

    // With no file of that name it is a plain rename.
    write(root_ / "A.$$$", "a");
    EXPECT_EQ(pc::replaceFile("C:\\A.$$$", "C:\\A.CFG"), 0);
    EXPECT_EQ(read(root_ / "A.CFG"), "a");

    // A read-only file or a directory is never replaced; both names stay as they were.
    EXPECT_NE(pc::replaceFile("C:\\RO.$$$", "C:\\RO.CFG"), 0);
    EXPECT_EQ(read(root_ / "ro.cfg"), "kept");
    EXPECT_EQ(read(root_ / "ro.$$$"), "lost?");
    EXPECT_NE(pc::replaceFile("C:\\DIR.$$$", "C:\\DIR.CFG"), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "dir.cfg"));
    EXPECT_EQ(read(root_ / "dir.$$$"), "x");

    // A missing source changes nothing.
    EXPECT_NE(pc::replaceFile("C:\\NONE.$$$", "C:\\GLIMT.CFG"), 0);
    EXPECT_EQ(read(root_ / "glimt.cfg"), "new");
}

}  // namespace

namespace {

// A folder unpacked from somewhere else may hold links where the programs keep their own files.
// Writes never follow a link at the last component, a new file is made only where nothing is,
// and replacing or deleting a link acts on the link; links to directories are followed.
class Links : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        write(base_ / "outside", "secret");
        // Read-only, as a file of another user would be to us (tests may run as root).
        fs::permissions(base_ / "outside", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::create_symlink(base_ / "outside", root_ / "link.cfg");
        fs::create_symlink(base_ / "outside", root_ / "other.cfg");
        fs::create_symlink(base_ / "notyet", root_ / "DANGLING.TMP");  // as DOS would spell a new name
        fs::create_directory(base_ / "outdir");
        fs::create_directory_symlink(base_ / "outdir", root_ / "dirlink");
        boot();
    }
    void expectOutsideUntouched() {
        EXPECT_EQ(read(base_ / "outside"), "secret");
        EXPECT_FALSE(fs::exists(base_ / "notyet"));
    }
};

TEST_F(Links, WritesNeverFollowALinkAtTheLastComponent) {
    for (const char* mode : {"wbn", "abn", "r+bn", "wbxn", "wbx"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(pc::fileOpen("C:\\LINK.CFG", mode), nullptr);
    }
    EXPECT_EQ(pc::fileOpen("C:\\DANGLING.TMP", "wbxn"), nullptr);
    EXPECT_EQ(pc::fileOpen("C:\\DANGLING.TMP", "wbn"), nullptr);
    // An existing plain file is refused by "x" as well.
    write(root_ / "plain.tmp", "p");
    EXPECT_EQ(pc::fileOpen("C:\\PLAIN.TMP", "wbxn"), nullptr);
    EXPECT_EQ(pc::lastDosError(), 80);
    EXPECT_EQ(read(root_ / "plain.tmp"), "p");
    // Reading follows the link: the programs read pictures through the user's links.
    EXPECT_EQ(dosRead("C:\\LINK.CFG"), "secret");
    expectOutsideUntouched();
    EXPECT_TRUE(fs::is_symlink(root_ / "link.cfg"));
}

TEST_F(Links, ReplaceAndDeleteActOnTheLinkAndDirectoryLinksAreFollowed) {
    pc::DosFile* f = pc::fileOpen("C:\\NEW.$$$", "wbxn");
    ASSERT_NE(f, nullptr);
    pc::filePuts("new", f);
    ASSERT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(pc::replaceFile("C:\\NEW.$$$", "C:\\LINK.CFG"), 0);
    EXPECT_FALSE(fs::is_symlink(root_ / "link.cfg"));
    EXPECT_EQ(read(root_ / "link.cfg"), "new");

    EXPECT_EQ(pc::runCommand("del C:\\OTHER.CFG"), 0) << printed_;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "other.cfg")));
    EXPECT_NE(pc::runCommand("del C:\\DANGLING.TMP"), 0);  // a dangling link is no file
    expectOutsideUntouched();

    f = pc::fileOpen("C:\\DIRLINK\\A.TXT", "wbxn");
    ASSERT_NE(f, nullptr);
    pc::fileClose(f);
    EXPECT_TRUE(fs::exists(base_ / "outdir" / "A.TXT"));
}

}  // namespace
