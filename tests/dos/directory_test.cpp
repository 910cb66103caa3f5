// Directory searches, lookups by 8.3 name, drives and current directories on a real host tree.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <map>

#include "dos_fixture.h"
#include "platform/dos_names.h"

namespace {

// The sample directory, at C:\PICS, plus a few names for the masks. Every file holds
// its own host name, so reading it back shows which file was opened.
class SampleDir : public DosTest {
protected:
    // Lays out the sample directory and then boots, so the machine is built over these files. Each
    // file holds its own host name, so a read shows which of "pic.jpg" and "PIC.JPG" an alias
    // reached.
    void SetUp() override {
        DosTest::SetUp();
        pics_ = root_ / "pics";
        for (const char* n : {"IMG_20240101_120000.jpeg", "pic.jpg", "PIC.JPG", "a b.gif", ".hidden.bmp", "notes.txt",
                              "x.ppm", "y.pgm", "w.png", "readme"})
            write(pics_ / n, n);
        // The blank in this directory name gives it the alias HOLIDA~1, and searches show it only
        // when the directory attribute is asked for.
        fs::create_directory(pics_ / "Holiday Photos");
        boot();
    }
    // name -> attributes of every search result
    static std::map<std::string, int> search(const std::string& mask, uint8_t attrib) {
        // Keyed by name, so results come back sorted and two equal names would fold into one
        // entry. The expected lists in MasksAndAttributeFilters are alphabetical for this reason.
        std::map<std::string, int> out;
        pc::FindData f;
        // findFirst starts the search and findNext continues it on the same FindData; any nonzero
        // code ends the loop.
        for (int rc = pc::findFirst(mask.c_str(), f, attrib); rc == 0; rc = pc::findNext(f)) out[f.name] = f.attrib;
        return out;
    }
    fs::path pics_;
};

using Names = std::map<std::string, int>;
// Short forms of the attribute bits, used to spell the expected search results.
constexpr int D = pc::attr::directory, H = pc::attr::hidden;

TEST_F(SampleDir, SearchShowsAliasesAndAttributes) {
    Names all = search("C:\\PICS\\*.*", pc::attr::directory | pc::attr::hidden);
    // "PIC.JPG" is already a valid 8.3 name and keeps it, so the lowercase "pic.jpg" takes
    // PIC~1.JPG. "." and ".." appear only because the directory attribute was asked for.
    // HIDDEN~1.BMP carries H because its host name starts with a dot.
    Names want = {{".", D},        {"..", D},           {"IMG_20~1.JPE", 0}, {"PIC.JPG", 0}, {"PIC~1.JPG", 0},
                  {"AB~1.GIF", 0}, {"HIDDEN~1.BMP", H}, {"NOTES.TXT", 0},    {"X.PPM", 0},   {"Y.PGM", 0},
                  {"W.PNG", 0},    {"README", 0},       {"HOLIDA~1", D}};
    EXPECT_EQ(all, want);
}

TEST_F(SampleDir, MasksAndAttributeFilters) {
    // Attribute 0 lists plain files only: directories and dot-named files need their bit in the
    // request. The system bit adds nothing here. "*" and "*." match only names without an
    // extension, and "holida~1" names a directory, so it needs the directory bit.
    struct Case {
        const char* mask;
        uint8_t attrib;
        std::vector<std::string> names;
    } cases[] = {
        {"*.jpg", 0, {"PIC.JPG", "PIC~1.JPG"}},
        {"*.JPG", pc::attr::directory, {"PIC.JPG", "PIC~1.JPG"}},
        {"*.*",
         0,
         {"AB~1.GIF", "IMG_20~1.JPE", "NOTES.TXT", "PIC.JPG", "PIC~1.JPG", "README", "W.PNG", "X.PPM", "Y.PGM"}},
        {"*.*",
         pc::attr::system,
         {"AB~1.GIF", "IMG_20~1.JPE", "NOTES.TXT", "PIC.JPG", "PIC~1.JPG", "README", "W.PNG", "X.PPM", "Y.PGM"}},
        {"*.p?m", 0, {"X.PPM", "Y.PGM"}},
        {"*", 0, {"README"}},
        {"*", pc::attr::directory, {".", "..", "HOLIDA~1", "README"}},
        {"*.", 0, {"README"}},
        {"*.", pc::attr::directory, {".", "..", "HOLIDA~1", "README"}},
        {"*.bmp", 0, {}},
        {"*.bmp", pc::attr::hidden, {"HIDDEN~1.BMP"}},
        {"holida~1", 0, {}},
        {"holida~1", pc::attr::directory, {"HOLIDA~1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The mask is lowercase here, so these cases also show that matching ignores case.
        for (auto& [name, a] : search(std::string("c:\\pics\\") + c.mask, c.attrib)) got.push_back(name);
        EXPECT_EQ(got, c.names) << c.mask << " attrib " << int(c.attrib);
    }
    pc::FindData f;
    // A mask that matches nothing in an existing directory makes findFirst return -1.
    EXPECT_EQ(pc::findFirst("C:\\PICS\\*.XYZ", f, 0), -1);
    EXPECT_EQ(pc::findFirst("C:\\NOWHERE\\*.*", f, 0), -1);
    // 3 is the DOS code for "path not found": the directory is missing, not just the files.
    EXPECT_EQ(pc::lastDosError(), 3);
}

TEST_F(SampleDir, EveryFileOpensByItsAliasInAnyCase) {
    // Each alias maps to the host name stored as the file's content. The list covers the clash
    // between "pic.jpg" and "PIC.JPG" as well as blank, dot-prefixed and overlong host names.
    std::map<std::string, std::string> byAlias = {{"IMG_20~1.JPE", "IMG_20240101_120000.jpeg"},
                                                  {"PIC.JPG", "PIC.JPG"},
                                                  {"PIC~1.JPG", "pic.jpg"},
                                                  {"AB~1.GIF", "a b.gif"},
                                                  {"HIDDEN~1.BMP", ".hidden.bmp"},
                                                  {"NOTES.TXT", "notes.txt"}};
    for (auto& [alias, host] : byAlias) {
        std::string lower = alias;
        // The cast to uint8_t keeps std::tolower defined for bytes above 127.
        for (char& c : lower) c = char(std::tolower(uint8_t(c)));
        std::string mixed = lower;
        mixed[0] = char(std::toupper(uint8_t(mixed[0])));
        // Each name is tried three ways, for example "PIC~1.JPG", "pic~1.jpg" and "Pic~1.jpg", and
        // all three must reach the same host file.
        for (const std::string& n : {alias, lower, mixed}) EXPECT_EQ(dosRead("C:\\PICS\\" + n), host) << n;
    }
    // ".." after an alias directory leads back to PICS.
    EXPECT_EQ(dosRead("C:\\PICS\\HOLIDA~1\\..\\NOTES.TXT"), "notes.txt");
    // The host's own long names are no DOS names.
    EXPECT_EQ(dosRead("C:\\PICS\\IMG_20240101_120000.jpeg"), "<none>");
    EXPECT_EQ(dosRead("C:\\PICS\\a b.gif"), "<none>");
}

TEST_F(SampleDir, SearchGivesSizeDateAndReadOnly) {
    write(pics_ / "ro.jpg", "12345");
    chmod((pics_ / "ro.jpg").c_str(), 0444);
    std::tm tm{};
    // Years count from 1900 and months from 0, so this is 31 December 1993 at 23:59:58 local time.
    tm.tm_year = 93, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 59, tm.tm_sec = 58;
    // -1 lets mktime decide daylight saving, so the local time comes back as written.
    tm.tm_isdst = -1;
    timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    // Sets both access and modification time, the first and second entries of times.
    ASSERT_EQ(utimensat(AT_FDCWD, (pics_ / "ro.jpg").c_str(), times, 0), 0);
    // A file beyond 4 GB (sparse, so it costs no disk) shows the largest 32-bit size.
    {
        // The file is extended with ftruncate and never written, so it stays sparse.
        int fd = open((pics_ / "huge.jpg").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5 << 30 is 5 GiB, past the 32-bit size field.
        ASSERT_EQ(ftruncate(fd, (off_t(5) << 30)), 0);
        close(fd);
    }
    pc::FindData f;
    ASSERT_EQ(pc::findFirst("C:\\PICS\\RO.JPG", f, 0), 0);
    EXPECT_EQ(f.size, 5u);
    // Mode 0444 leaves no write bit, so read-only is the only attribute reported.
    EXPECT_EQ(f.attrib, pc::attr::readOnly);
    // DOS date: (1993 - 1980) << 9, month 12 << 5, day 31.
    EXPECT_EQ(f.date, (13 << 9) | (12 << 5) | 31);
    // DOS time keeps seconds in two-second steps, so 58 seconds is stored as 29.
    EXPECT_EQ(f.time, (23 << 11) | (59 << 5) | 29);
    ASSERT_EQ(pc::findFirst("C:\\PICS\\HUGE.JPG", f, 0), 0);
    EXPECT_EQ(f.size, 0xFFFFFFFFu);
    // DOS refuses to write or delete a read-only file.
    EXPECT_EQ(pc::fileOpen("C:\\PICS\\RO.JPG", "ab"), nullptr);
    EXPECT_EQ(dosRead("C:\\PICS\\RO.JPG"), "12345");
    EXPECT_EQ(pc::removeFile("C:\\PICS\\RO.JPG"), -1);
    // 5 is the DOS code for "access denied".
    EXPECT_EQ(pc::lastDosError(), 5);
    EXPECT_TRUE(fs::exists(pics_ / "ro.jpg"));
}

TEST_F(SampleDir, NoPathLeavesTheDrive) {
    // base_ is the parent of the drive root, so this file lies just outside C:.
    write(base_ / "outside.txt", "secret");
    EXPECT_EQ(dosRead("C:\\..\\OUTSIDE.TXT"), "<none>");
    EXPECT_EQ(dosRead("C:\\..\\..\\PICS\\NOTES.TXT"), "notes.txt");  // the root's parent is the root
    // Extra ".." steps stop at the root instead of failing, so the change succeeds.
    EXPECT_EQ(pc::changeDirectory("C:\\PICS\\..\\..\\.."), 0);
    char dir[80];
    // Drive 3 is C: here (0 means the current drive), and an empty string means the root.
    ASSERT_EQ(pc::getCurrentDirectory(3, dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(dosRead("..\\OUTSIDE.TXT"), "<none>");
    // Past the root, the path still resolves to the drive's host directory.
    EXPECT_EQ(pc::dosPathToHost("C:\\..\\.."), root_.string());
    EXPECT_EQ(pc::dosPathToHost("C:\\PICS\\AB~1.GIF"), (pics_ / "a b.gif").string());
}

TEST_F(DosTest, PathsOver79CharactersAreRefusedNeverCut) {
    // "C:\" + eight "DDDDDDDD\" = 75 characters; a 4-character name makes 79, five make 80.
    fs::path deep = root_;
    std::string dos = "C:\\";
    for (int i = 0; i < 8; ++i) deep /= "dddddddd", dos += "DDDDDDDD\\";
    // "abcd" makes exactly 79 characters. "abcde" (80) and "abcd.e" (81) go one and two past.
    write(deep / "abcd", "fits");
    write(deep / "abcde", "too long");
    write(deep / "abcd.e", "too long");
    boot();
    EXPECT_EQ(dosRead(dos + "ABCD"), "fits");
    EXPECT_EQ(dosRead(dos + "ABCDE"), "<none>");
    // An overlong path fails like a missing one, with DOS error 3.
    EXPECT_EQ(pc::lastDosError(), 3);
    EXPECT_EQ(dosRead(dos + "ABCD.E"), "<none>");
    EXPECT_EQ(pc::fileOpen((dos + "NEWFILE").c_str(), "wb"), nullptr);
    EXPECT_FALSE(fs::exists(deep / "NEWFILE"));
    // Neither the full name nor a cut-down one is created on the host.
    EXPECT_FALSE(fs::exists(deep / "NEWFIL"));
    // A long path that names a short one after ".." is fine: what counts is the path reached.
    EXPECT_EQ(dosRead(dos + "..\\..\\..\\..\\..\\..\\..\\..\\DDDDDDDD\\.."
                            "\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\DDDDDDDD\\ABCD"),
              "fits");
}

TEST_F(DosTest, DrivesAndCurrentDirectories) {
    fs::path other = base_ / "other";
    fs::create_directories(other / "sub");
    fs::create_directories(root_ / "pics" / "Holiday Photos");
    // F: shows a second host directory next to C:.
    boot("F=" + other.string());
    machine_->dos().setProgramFile((root_ / "glimt").string());  // programs on C:, no extra drive
    EXPECT_EQ(pc::currentDrive(), 2);
    // The return value counts drive letters, six for A: to F:. Selecting the missing D: still
    // returns that count but leaves the current drive alone.
    EXPECT_EQ(pc::selectDrive(3), 6) << "A: to F: as with LASTDRIVE";
    EXPECT_EQ(pc::currentDrive(), 2) << "D: is not there, C: stays";
    EXPECT_EQ(pc::selectDrive(5), 6);
    EXPECT_EQ(pc::currentDrive(), 5);
    // The relative name starts from F:'s current directory, since F: is current.
    EXPECT_EQ(pc::changeDirectory("sub"), 0);
    EXPECT_EQ(pc::changeDirectory("C:pics\\holida~1"), 0);  // C:'s directory; F: stays current
    EXPECT_EQ(pc::currentDrive(), 5);
    char dir[80];
    // Drive 0 means the current drive, F:. The result has no drive letter and no leading
    // backslash.
    ASSERT_EQ(pc::getCurrentDirectory(0, dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "SUB");
    ASSERT_EQ(pc::getCurrentDirectory(3, dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "PICS\\HOLIDA~1");
    // Drive 4 is D:, which does not exist.
    EXPECT_EQ(pc::getCurrentDirectory(4, dir, sizeof dir), -1);
    // "PICS\HOLIDA~1" needs 14 bytes with its terminator, so 5 bytes fail instead of returning a
    // cut string.
    EXPECT_EQ(pc::getCurrentDirectory(3, dir, 5), -1) << "a short buffer is refused, not cut";
    EXPECT_EQ(pc::changeDirectory("C:\\NOWHERE"), -1);
    // The failed change above left C:'s directory as it was.
    ASSERT_EQ(pc::getCurrentDirectory(3, dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "PICS\\HOLIDA~1");
    // Relative paths on C: start from C:'s own current directory.
    write(root_ / "pics" / "Holiday Photos" / "beach.jpg", "beach");
    // With no backslash after "C:", the name resolves in C:'s current directory, PICS\HOLIDA~1.
    EXPECT_EQ(dosRead("C:BEACH.JPG"), "beach");
    EXPECT_EQ(dosRead("C:..\\HOLIDA~1\\BEACH.JPG"), "beach");
}

TEST_F(DosTest, ProgramsOutsideEveryDriveGetADriveOfTheirOwn) {
    boot();
    // base_/bin lies outside the drive root, so no drive shows this program.
    fs::path prog = base_ / "bin" / "glimt";
    write(prog, "");
    machine_->dos().setProgramFile(prog.string());
    // The program's directory becomes D:, the first letter after C:.
    EXPECT_EQ(pc::programInvocationPath(), "D:\\GLIMT");
    // With C: and the program's D:, the call reports five drives.
    EXPECT_EQ(pc::selectDrive(2), 5);
    write(base_ / "bin" / "glimt.cfg", "cfg");
    EXPECT_EQ(dosRead("D:\\GLIMT.CFG"), "cfg");
    write(root_ / "tools" / "glimt", "");
    // Moving the program inside C: gives it a C: path, and D: disappears.
    machine_->dos().setProgramFile((root_ / "tools" / "glimt").string());
    EXPECT_EQ(pc::programInvocationPath(), "C:\\TOOLS\\GLIMT");
    EXPECT_EQ(dosRead("D:\\GLIMT.CFG"), "<none>") << "the extra drive is gone";
}

TEST_F(DosTest, CreatingKeepsTheNameAndFindsExistingOnesInAnyCase) {
    write(root_ / "glimt.cfg", "old");
    boot();
    // The uppercase name finds the existing lowercase "glimt.cfg" and overwrites it instead of
    // adding GLIMT.CFG. The names() check confirms that only one file exists.
    pc::DosFile* f = pc::fileOpen("C:\\GLIMT.CFG", "wb");
    ASSERT_NE(f, nullptr);
    pc::filePuts("new", f);
    EXPECT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(names(root_), std::set<std::string>{"glimt.cfg"});
    EXPECT_EQ(read(root_ / "glimt.cfg"), "new");
    // A new file is created in exactly the case given.
    f = pc::fileOpen("C:\\glimt.vu", "ab");
    ASSERT_NE(f, nullptr);
    pc::fileClose(f);
    EXPECT_TRUE(fs::exists(root_ / "glimt.vu"));
    // A name DOS cannot hold is refused rather than cut to something else.
    EXPECT_EQ(pc::fileOpen("C:\\verylongname.txt", "wb"), nullptr);
    EXPECT_EQ(pc::fileOpen("C:\\a b.txt", "wb"), nullptr);
    // "rq" is not an accepted mode, so the open fails even though the file exists.
    EXPECT_EQ(pc::fileOpen("C:\\glimt.cfg", "rq"), nullptr);
    EXPECT_EQ(pc::makeDirectory("C:\\NEWDIR"), 0);
    EXPECT_TRUE(fs::is_directory(root_ / "NEWDIR"));
    // A rename can also move a file to another directory, and the target keeps the case written.
    EXPECT_EQ(pc::renameFile("C:\\GLIMT.VU", "C:\\NEWDIR\\KEEP.VU"), 0);
    EXPECT_TRUE(fs::exists(root_ / "NEWDIR" / "KEEP.VU"));
    // The target matches the existing glimt.cfg without regard to case, so the rename fails and
    // the file keeps "new".
    EXPECT_EQ(pc::renameFile("C:\\NEWDIR\\KEEP.VU", "C:\\glimt.CFG"), -1) << "DOS never renames onto a file";
    EXPECT_EQ(read(root_ / "glimt.cfg"), "new");
}

TEST_F(DosTest, PipesAndDevicesAreNeitherListedNorOpened) {
    // The FIFO is made before boot and carries a matching .JPG name, so only its file type keeps
    // it out of the search.
    ASSERT_EQ(mkfifo((root_ / "fifo.jpg").c_str(), 0644), 0);
    write(root_ / "real.jpg", "r");
    boot();
    pc::FindData f;
    ASSERT_EQ(pc::findFirst("C:\\*.JPG", f, 0), 0);
    EXPECT_STREQ(f.name, "REAL.JPG");
    EXPECT_EQ(pc::findNext(f), -1);
    // Opening a FIFO for reading blocks until a writer appears, so neither mode may open it.
    EXPECT_EQ(pc::fileOpen("C:\\FIFO.JPG", "rb"), nullptr);  // would block if it were opened
    EXPECT_EQ(pc::fileOpen("C:\\fifo.jpg", "wb"), nullptr);
}

TEST(DosDrives, BadDriveListsAreRefusedWithAMessage) {
    // An empty string means the list is accepted; any other text is the message.
    EXPECT_EQ(pc::Dos::checkDrives("C=/"), "");
    EXPECT_EQ(pc::Dos::checkDrives(""), "");
    // The rejected lists hold a repeated letter, a missing "=", a letter that is not a drive
    // letter, and a host directory that does not exist.
    EXPECT_NE(pc::Dos::checkDrives("C=/,C=/tmp"), "");
    EXPECT_NE(pc::Dos::checkDrives("C"), "");
    EXPECT_NE(pc::Dos::checkDrives("1=/"), "");
    EXPECT_NE(pc::Dos::checkDrives("C=/no/such/directory/here"), "");
    pc::MachineConfig cfg;
    cfg.drives = "Q=/no/such/directory/here";
    // The Machine constructor checks the same drive list and throws when it is bad.
    EXPECT_THROW(pc::Machine m(cfg), std::invalid_argument);
}

}  // namespace
