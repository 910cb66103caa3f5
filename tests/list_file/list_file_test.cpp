// glimt.vu records and DESCRIPT.ION lines on real directories of the DOS layer.
#include "filelist/list_file.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "../settings/machine_fixture.h"
#include "filelist/descriptions.h"
#include "filelist/file_list.h"
#include "platform/dos.h"
#include "settings/settings.h"

using namespace filelist;

namespace {

class ListFile : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        boot();
        settings::resetState();
        filelist::resetState();
        settings::state.currentPath = "C:\\PICS\\";
        settings::state.startDirectory = "C:\\";
        fs::create_directories(root_ / "pics");
    }
    void TearDown() override {
        filelist::resetState();
        MachineTest::TearDown();
    }
    static ListFileRecord record(const char* name, int offset1 = 0, int contrast = 0, int brightness = 0) {
        ListFileRecord r;
        setRecordName(r, name);
        r.depth = 4;
        r.shrink = 2;
        r.offset1 = int8_t(offset1);
        r.offset2 = 5;
        r.offset3 = -7;
        r.contrast = int8_t(contrast);
        r.brightness = int8_t(brightness);
        r.firstColumn = 0x1234;
        r.screenWidth = 640;
        r.screenHeight = 480;
        return r;
    }
    // The record found for `name` in the current directory's file (0 when none).
    int lookUp(const char* name, SavedColours& c) {
        pc::DosFile* f = pc::fileOpen("C:\\PICS\\glimt.vu", "rb");
        if (!f) return 0;
        int found = readListRecord(f, name, c);
        pc::fileClose(f);
        return found;
    }
    std::vector<uint8_t> vu() { return read(root_ / "pics" / "glimt.vu"); }
};

TEST_F(ListFile, RecordLayoutFieldByField) {
    uint8_t bytes[kListRecordBytes];
    encodeListRecord(record("PIC.GIF", 200, -64, 64), bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "PIC.GIF");
    EXPECT_EQ(bytes[12], 0);
    EXPECT_EQ(bytes[13], 4);     // depth
    EXPECT_EQ(bytes[14], 2);     // shrink
    EXPECT_EQ(bytes[15], 0xC8);  // an offset of 200 keeps its low 8 bits
    EXPECT_EQ(bytes[16], 5);
    EXPECT_EQ(bytes[17], 0xF9);
    EXPECT_EQ(bytes[18], 0xC0);  // contrast -64
    EXPECT_EQ(bytes[19], 64);
    EXPECT_EQ(bytes[20], 0x34);  // little-endian words
    EXPECT_EQ(bytes[21], 0x12);
    EXPECT_EQ(bytes[24] | bytes[25] << 8, 640);
    EXPECT_EQ(bytes[26] | bytes[27] << 8, 480);
}

TEST_F(ListFile, OffsetByteC8ComesBackAsMinus56) {
    appendListRecord(record("PIC.GIF", 200));
    SavedColours c;
    ASSERT_EQ(lookUp("pic.gif", c), 1);  // names differ in case only
    EXPECT_EQ(c.offset1, -56);
    EXPECT_EQ(c.offset2, 5);
    EXPECT_EQ(c.offset3, -7);
}

TEST_F(ListFile, LastRecordOfANameCountsAndAStrayTailIsIgnored) {
    appendListRecord(record("A.GIF", 10));
    appendListRecord(record("B.GIF", 20));
    appendListRecord(record("a.gif", 30));
    SavedColours c;
    ASSERT_EQ(lookUp("A.GIF", c), 1);
    EXPECT_EQ(c.offset1, 30);

    // One record and two stray bytes: the first record only.
    std::vector<uint8_t> bytes(kListRecordBytes);
    encodeListRecord(record("ONE.GIF", 12), bytes.data());
    bytes.push_back('O');
    bytes.push_back('N');
    write(root_ / "pics" / "glimt.vu", bytes);
    ASSERT_EQ(vu().size(), 30u);
    SavedColours d;
    ASSERT_EQ(lookUp("ONE.GIF", d), 1);
    EXPECT_EQ(d.offset1, 12);
    SavedColours e;
    EXPECT_EQ(lookUp("OTHER.GIF", e), 0);
    EXPECT_EQ(e.offset1, 0);
}

TEST_F(ListFile, SaveThreeTimesLeavesOneRecordAndRemovingTheOnlyOneLeavesAnEmptyFile) {
    appendListRecord(record("KEEP.GIF", 1));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(removeListRecords("PIC.GIF"));
        appendListRecord(record("PIC.GIF", 40 + i));
    }
    ASSERT_EQ(vu().size(), 2 * kListRecordBytes);
    SavedColours c;
    ASSERT_EQ(lookUp("PIC.GIF", c), 1);
    EXPECT_EQ(c.offset1, 42);
    ASSERT_EQ(lookUp("KEEP.GIF", c), 1);

    ASSERT_TRUE(removeListRecords("keep.gif"));
    ASSERT_TRUE(removeListRecords("PIC.GIF"));
    EXPECT_TRUE(fs::exists(root_ / "pics" / "glimt.vu"));
    EXPECT_EQ(vu().size(), 0u);
    EXPECT_FALSE(fs::exists(root_ / "pics" / "glimt.vuu"));
}

TEST_F(ListFile, NoListFileGivesAnEmptyOne) {
    ASSERT_TRUE(removeListRecords("PIC.GIF"));
    EXPECT_TRUE(fs::exists(root_ / "pics" / "glimt.vu"));
    EXPECT_EQ(vu().size(), 0u);
}

TEST_F(ListFile, TemporaryFileThatCannotBeMadeLeavesTheListFileIntact) {
    // Tests run as root, so permissions cannot stop a write; a directory in the temporary
    // file's place can.
    appendListRecord(record("PIC.GIF", 1));
    appendListRecord(record("B.GIF", 2));
    const std::vector<uint8_t> before = vu();
    fs::create_directory(root_ / "pics" / "glimt.vuu");
    EXPECT_FALSE(removeListRecords("PIC.GIF"));
    EXPECT_EQ(vu(), before);
}

TEST_F(ListFile, HostileLinksInTheFolderAreReplacedNeverWrittenThrough) {
    // glimt.vu and glimt.vuu as links to a file outside, as an unpacked archive may hold them:
    // S and D leave that file as it was and end with a plain glimt.vu of the folder's own.
    const fs::path outside = base_ / "outside";
    const std::vector<uint8_t> precious(70, 0x41);
    write(outside, precious);
    fs::create_symlink(outside, root_ / "pics" / "glimt.vu");
    fs::create_symlink(outside, root_ / "pics" / "glimt.vuu");

    ASSERT_TRUE(removeListRecords("PIC.GIF"));  // S: the old records go, then the new one
    appendListRecord(record("PIC.GIF", 9));
    EXPECT_EQ(read(outside), precious);
    EXPECT_FALSE(fs::is_symlink(root_ / "pics" / "glimt.vu"));
    SavedColours c;
    ASSERT_EQ(lookUp("PIC.GIF", c), 1);
    EXPECT_EQ(c.offset1, 9);

    fs::create_symlink(outside, root_ / "pics" / "glimt.vuu");
    ASSERT_TRUE(removeListRecords("PIC.GIF"));  // D
    EXPECT_EQ(read(outside), precious);
    EXPECT_EQ(vu().size(), 0u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "pics" / "glimt.vuu")));
}

TEST_F(ListFile, LongNamesAreCutToTwelveCharacters) {
    ListFileRecord r;
    setRecordName(r, "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(r.name, "ABCDEFGHIJKL");

    // A name given with its directory: saved, found, saved again in its place and forgotten.
    const char* longName = "PHOTOS\\SUNSET.JPG";
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(removeListRecords(longName));
        appendListRecord(record(longName, 30 + i));
    }
    EXPECT_EQ(vu().size(), kListRecordBytes);
    SavedColours c;
    ASSERT_EQ(lookUp(longName, c), 1);
    EXPECT_EQ(c.offset1, 31);
    ASSERT_TRUE(removeListRecords(longName));
    EXPECT_EQ(vu().size(), 0u);
}

// Runs `work` in a child process, traced, and kills it with SIGKILL when it reaches its
// `killAt`-th system-call stop (each call stops on entry and on exit). Returns the number of stops
// of a run that ended by itself, or -1 when the child was killed.
int runKilledAt(int killAt, const std::function<void()>& work) {
    pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(90);
        raise(SIGSTOP);
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSTOPPED(status)) << "the child could not be traced";
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int stops = 0, deliver = 0;
    for (;;) {
        if (stops == killAt) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(intptr_t(deliver)));
        deliver = 0;
        if (waitpid(pid, &status, 0) != pid || WIFEXITED(status) || WIFSIGNALED(status)) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            return stops;
        }
        if (WSTOPSIG(status) == (SIGTRAP | 0x80))
            ++stops;
        else
            deliver = WSTOPSIG(status);  // a signal meant for the child goes on to it
    }
}

// How many records of each name the current directory's glimt.vu holds.
std::map<std::string, int> recordCounts(const std::vector<uint8_t>& bytes) {
    std::map<std::string, int> out;
    for (size_t at = 0; at + kListRecordBytes <= bytes.size(); at += kListRecordBytes)
        ++out[decodeListRecord(bytes.data() + at).name];
    return out;
}

TEST_F(ListFile, KilledAtAnyPointSHasTheOldOrTheNewRecordAndTheNextSaveWorks) {
    std::vector<uint8_t> start;
    for (const char* name : {"A.GIF", "PIC.GIF", "B.GIF"}) {
        uint8_t bytes[kListRecordBytes];
        encodeListRecord(record(name, 1), bytes);
        start.insert(start.end(), bytes, bytes + kListRecordBytes);
    }
    const fs::path vuPath = root_ / "pics" / "glimt.vu";
    auto reset = [&] {
        write(vuPath, start);
        fs::remove(root_ / "pics" / "glimt.vuu");
    };
    reset();
    const int stops = runKilledAt(INT_MAX, [] { saveListRecord(record("PIC.GIF", 2)); });
    ASSERT_GT(stops, 4);
    // Every stop of the save, in turn: a kill lands before or after each host call.
    for (int killAt = 0; killAt < stops; ++killAt) {
        SCOPED_TRACE("killed at stop " + std::to_string(killAt) + " of " + std::to_string(stops));
        reset();
        // (The parent's saves warm its directory tables, so a later run may take fewer calls and
        // end before the kill: that point is then simply past the end.)
        runKilledAt(killAt, [] { saveListRecord(record("PIC.GIF", 2)); });
        auto counts = recordCounts(vu());
        EXPECT_EQ(counts, (std::map<std::string, int>{{"A.GIF", 1}, {"B.GIF", 1}, {"PIC.GIF", 1}}));
        SavedColours c;
        ASSERT_EQ(lookUp("PIC.GIF", c), 1);
        EXPECT_TRUE(c.offset1 == 1 || c.offset1 == 2) << c.offset1;
        // Whatever the killed save left behind, the next one works and tidies up.
        ASSERT_TRUE(saveListRecord(record("PIC.GIF", 3)));
        ASSERT_EQ(lookUp("PIC.GIF", c), 1);
        EXPECT_EQ(c.offset1, 3);
        EXPECT_EQ(vu().size(), 3 * kListRecordBytes);
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "pics" / "glimt.vuu")));
        if (HasFailure()) break;
    }
}

TEST_F(ListFile, SavesOfSeveralProcessesAtOnceAllSurvive) {
    appendListRecord(record("OLD.GIF", 1));
    constexpr int kProcesses = 4, kSaves = 30;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char c;
            if (::read(go[0], &c, 1) != 0) _exit(91);  // all start when the pipe closes
            int failed = 0;
            for (int i = 0; i < kSaves; ++i) {
                // Every process saves its own pictures, and every one of them the shared one.
                std::string name = "P" + std::to_string(p) + "_" + std::to_string(i) + ".GIF";
                if (!saveListRecord(record(name.c_str(), i))) ++failed;
                if (!saveListRecord(record("SHARED.GIF", p))) ++failed;
            }
            _exit(failed);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saves failed: " << WEXITSTATUS(status);
    }
    std::map<std::string, int> expected{{"OLD.GIF", 1}, {"SHARED.GIF", 1}};
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kSaves; ++i) expected["P" + std::to_string(p) + "_" + std::to_string(i) + ".GIF"] = 1;
    EXPECT_EQ(recordCounts(vu()), expected);
    EXPECT_EQ(vu().size(), expected.size() * kListRecordBytes);
    EXPECT_FALSE(fs::exists(root_ / "pics" / "glimt.vuu"));
}

TEST_F(ListFile, ASaveThatCannotBeWrittenWholeLeavesTheListFileAsItWas) {
    for (int i = 0; i < 20; ++i) appendListRecord(record(("P" + std::to_string(i) + ".GIF").c_str(), i));
    const std::vector<uint8_t> before = vu();
    // A full disk, as a file-size limit of the saving process: room for 10 bytes more.
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of killing us
        rlimit limit{before.size() + 10, before.size() + 10};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(92);
        _exit(saveListRecord(record("NEW.GIF", 5)) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must report that it failed";
    EXPECT_EQ(vu(), before);
    EXPECT_FALSE(fs::exists(root_ / "pics" / "glimt.vuu"));
}

TEST_F(ListFile, RecordsWithValuesOutOfRangeAreDamagedAndNeverApplied) {
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"depth above 24-bit", 13, 5}, {"negative depth", 13, 0xFF},  {"shrink 0", 14, 0},
        {"shrink 8", 14, 8},           {"contrast 65", 18, 65},       {"contrast -65", 18, 0xBF},
        {"brightness 74", 19, 74},     {"brightness -128", 19, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(2 * kListRecordBytes);
        encodeListRecord(record("PIC.GIF", 7, 64, -64), bytes.data());  // the edges are good
        encodeListRecord(record("PIC.GIF", 99), bytes.data() + kListRecordBytes);
        bytes[kListRecordBytes + c.offset] = c.value;
        write(root_ / "pics" / "glimt.vu", bytes);
        SavedColours colours;
        ASSERT_EQ(lookUp("PIC.GIF", colours), 1);
        EXPECT_EQ(colours.offset1, 7);  // the damaged later record is skipped
        EXPECT_EQ(colours.contrast, 64);

        // Alone, it gives no record and leaves the colours neutral.
        write(root_ / "pics" / "glimt.vu", std::vector<uint8_t>(bytes.begin() + kListRecordBytes, bytes.end()));
        SavedColours none;
        EXPECT_EQ(lookUp("PIC.GIF", none), 0);
        EXPECT_EQ(none.offset1, 0);
    }
}

class Descriptions : public ListFile {};

TEST_F(Descriptions, ListTakesTheLastLineAndPictureTheFirst) {
    const std::string forty = "0123456789012345678901234567890123456789";
    write(root_ / "pics" / "DESCRIPT.ION",
          "pic.gif three little words\r\n"
          "only.gif\r\n"
          "two.gif first one\r\n"
          "two.gif second one\r\n"
          "long.gif " +
              forty +
              "\r\n"
              "last.gif no line end");
    settings::state.vs.maxFiles = 8;
    ASSERT_EQ(allocateList(), 1);
    const char* names[] = {"PIC.GIF", "ONLY.GIF", "TWO.GIF", "LONG.GIF", "LAST.GIF"};
    for (int i = 0; i < 5; ++i) {
        std::strcpy(state.list[i].name, names[i]);
        state.list[i].fileSize = 10;
    }
    state.entryCount = 5;
    readDescriptions();
    EXPECT_STREQ(state.list[0].description, "three little words");
    EXPECT_STREQ(state.list[1].description, "");
    EXPECT_STREQ(state.list[2].description, "second one");
    EXPECT_EQ(std::string(state.list[3].description), forty.substr(0, 29));
    EXPECT_STREQ(state.list[4].description, "no line end");

    EXPECT_EQ(readDescription("TWO.GIF"), "first one");
    EXPECT_EQ(readDescription("long.gif"), forty);
    EXPECT_EQ(readDescription("ONLY.GIF"), "");
    EXPECT_EQ(readDescription("LAST.GIF"), "no line end");
    EXPECT_EQ(readDescription("NONE.GIF"), "");
}

TEST_F(Descriptions, NoDescriptionFileLeavesEverythingEmpty) {
    EXPECT_EQ(readDescription("PIC.GIF"), "");
    readDescriptions();  // no list, no file: nothing to do and nothing breaks
}

TEST_F(Descriptions, DeleteRemovesFilesButNotDirectories) {
    write(root_ / "pics" / "A.GIF", std::string("GIF"));
    fs::create_directory(root_ / "pics" / "SUB");
    settings::state.vs.maxFiles = 8;
    settings::state.vs.masks = {"*.gif", "", "", "", "", "", "", ""};
    settings::state.vs.set(settings::showDrives, false);
    settings::state.vs.set(settings::fileInfo, false);
    settings::state.vs.set(settings::descriptions, false);
    allocateList();
    scanDirectory();
    int file = -1, dir = -1;
    for (int i = 0; i < state.entryCount; ++i) {
        if (std::strcmp(state.list[i].name, "A.GIF") == 0) file = i;
        if (std::strcmp(state.list[i].name, "SUB") == 0) dir = i;
    }
    ASSERT_GE(file, 0);
    ASSERT_GE(dir, 0);
    deleteFile(dir);
    EXPECT_TRUE(fs::exists(root_ / "pics" / "SUB"));
    deleteFile(file);
    EXPECT_FALSE(fs::exists(root_ / "pics" / "A.GIF"));
    for (int i = 0; i < state.entryCount; ++i) EXPECT_STRNE(state.list[i].name, "A.GIF");
}

}  // namespace
