// The list's storage, comparison, sorted insertion and re-sorting, without a disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelist/file_list.h"
#include "settings/settings.h"

using namespace filelist;

namespace {

// Packs a date the way fileDate holds it: years since 1980 from bit 9 up, month in bits 5 to 8,
// day in the low five bits. For example, 1994-02-15 gives 14 << 9 | 2 << 5 | 15 = 7247.
uint16_t dosDate(int year, int month, int day) { return uint16_t((year - 1980) << 9 | month << 5 | day); }

// Builds an entry from a zeroed one, so any name shorter than 12 bytes ends in a NUL. The defaults
// of size 100 and a 1 x 1 picture keep it a file.
FileEntry file(const char* name, int32_t size = 100, uint16_t date = 0, int16_t w = 1, int16_t h = 1) {
    FileEntry e{};
    std::strncpy(e.name, name, 12);
    e.fileSize = size;
    e.fileDate = date;
    e.pictureWidth = w;
    e.pictureHeight = h;
    return e;
}

// In these tests a directory is an entry with size 0 and a 0 x 0 picture. CompareEntriesByKey
// expects such an entry to stay ahead of any file.
FileEntry directory(const char* name) { return file(name, 0, 0, 0, 0); }

// Reads slots in order and stops at capacity or at the first empty name, so a gap left at slot 0
// hides everything after it.
std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < state.capacity && state.list[i].name[0]; ++i) out.push_back(state.list[i].name);
    return out;
}

class ListOrder : public ::testing::Test {
protected:
    // Both the settings and the list are reset, and the hooks are cleared so the default
    // allocation is used. Capacity is held at 8 and the order starts descending. Inserts need
    // allocateList to have returned 1.
    void SetUp() override {
        settings::resetState();
        resetState();
        state.hooks = {};
        settings::state.vs.maxFiles = 8;
        settings::state.vs.set(settings::ascending, false);
        ASSERT_EQ(allocateList(), 1);
    }
    void TearDown() override { resetState(); }
    void ascending(bool on) { settings::state.vs.set(settings::ascending, on); }
};

TEST_F(ListOrder, CompareEntriesByKey) {
    struct Case {
        const char* what;
        FileEntry a;
        int key;
        FileEntry b;
        int descendingResult;  // with ascending the sign flips
    } cases[] = {
        {"names ignore case", file("b.gif"), byName, file("A.GIF"), 1},
        {"equal names", file("a.gif"), byName, file("A.GIF"), 0},
        {"shorter name is smaller", file("AB"), byName, file("ABC"), -1},
        {"bytes above 127 are unsigned", file("\xC0"), byName, file("Z"), 1},
        {"year decides before month", file("x", 1, dosDate(1993, 12, 31)), byDate, file("y", 1, dosDate(1994, 1, 1)),
         -1},
        {"day decides last", file("x", 1, dosDate(1994, 3, 2)), byDate, file("y", 1, dosDate(1994, 3, 1)), 1},
        {"file size", file("x", 10), byFileSize, file("y", 2000000000), -1},
        {"picture area", file("x", 1, 0, 100, 100), byPictureSize, file("y", 1, 0, 200, 40), 1},
        {"large areas do not wrap", file("x", 1, 0, 32767, 32767), byPictureSize, file("y", 1, 0, 1, 1), 1},
        {"unsorted puts the new one first", file("x"), unsorted, file("y"), 1},
    };
    // Each case runs in both orders. Worked values: 0xC0 read unsigned lies above 'Z' (0x5A); an
    // area of 100 * 100 = 10000 beats 200 * 40 = 8000; and 32767 * 32767 = 1073676289 still
    // compares above 1.
    for (const Case& c : cases) {
        ascending(false);
        EXPECT_EQ(compareEntries(c.a, int16_t(c.key), c.b), c.descendingResult) << c.what;
        ascending(true);
        EXPECT_EQ(compareEntries(c.a, int16_t(c.key), c.b), -c.descendingResult) << c.what;
    }
    // A file never goes before a directory, in either order.
    for (bool asc : {false, true}) {
        ascending(asc);
        EXPECT_EQ(compareEntries(file("A"), byName, directory("Z")), -1);
    }
}

TEST_F(ListOrder, EqualEntriesLandWhereTheSearchStops) {
    // All 1 x 1: every comparison is equal, so each entry goes directly before the first slot
    // the search probes that is used, or where its probes of empty slots end.
    for (const char* n : {"A", "B", "C", "D", "E", "F"}) ASSERT_EQ(insertEntry(file(n), "", byPictureSize, 0, 0), 1);
    const std::vector<std::string> searchOrder{"B", "C", "E", "D", "F", "A"};
    EXPECT_EQ(names(), searchOrder);
    // Re-sorting entries that all compare equal leaves the order the inserts produced.
    sortList(byPictureSize);
    EXPECT_EQ(names(), searchOrder);
}

TEST_F(ListOrder, NamesInsertCaseInsensitively) {
    ascending(true);
    // Under ascending order, "bird.gif" falls between "ALPHA.GIF" and "CAT.GIF" because case is
    // ignored.
    for (const char* n : {"ALPHA.GIF", "CAT.GIF", "bird.gif"}) insertEntry(file(n), "", byName, 0, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"ALPHA.GIF", "bird.gif", "CAT.GIF"}));
}

TEST_F(ListOrder, FullListRefusesAndKeepsItsEntries) {
    // Eight inserts fill all eight slots; a null description is accepted.
    for (int i = 0; i < 8; ++i) {
        std::string n = "F" + std::to_string(i);
        EXPECT_EQ(insertEntry(file(n.c_str()), nullptr, byName, 0, 0), 1);
    }
    auto before = names();
    // The ninth insert returns 0, and names() shows the earlier entries untouched.
    EXPECT_EQ(insertEntry(file("ZZZ"), nullptr, byName, 0, 0), 0);
    EXPECT_EQ(names(), before);
}

TEST_F(ListOrder, InsertCopiesFieldsAndCutsLongDescriptions) {
    // The 40-character description is kept as its first 29 characters.
    std::string longText(40, 'd');
    ASSERT_EQ(insertEntry(file("PIC.JPG", 1234, dosDate(1994, 2, 15), 640, 480), longText.c_str(), byName, 0, 7), 1);
    const FileEntry& e = state.list[0];
    EXPECT_STREQ(e.name, "PIC.JPG");
    EXPECT_EQ(e.fileSize, 1234);
    EXPECT_EQ(e.fileDate, dosDate(1994, 2, 15));
    EXPECT_EQ(e.pictureWidth, 640);
    EXPECT_EQ(e.pictureHeight, 480);
    EXPECT_EQ(e.slideNumber, 7);
    EXPECT_EQ(std::string(e.description), std::string(29, 'd'));
}

TEST_F(ListOrder, LowerBoundOnTheLastSlotStaysInside) {
    // The list is reallocated after resetState so that it picks up the two-slot limit.
    settings::state.vs.maxFiles = 2;
    resetState();
    ASSERT_EQ(allocateList(), 1);
    // With a lower bound of 1, the last slot is the only one the search may use. Slot 0 stays
    // empty, so the slot is read directly rather than through names().
    EXPECT_EQ(insertEntry(file("A"), nullptr, byName, 1, 0), 1);
    EXPECT_STREQ(state.list[1].name, "A");
}

TEST_F(ListOrder, SortListMovesOnlyFiles) {
    // The drive goes unsorted into slot 0. A lower bound of 1 keeps it there while ".." and the
    // files are placed after it. The files cannot precede "..", since a file never goes before a
    // directory.
    insertEntry(directory("[C]"), nullptr, unsorted, 0, 0);
    insertEntry(directory(".."), nullptr, byName, 1, 0);
    for (const char* n : {"A.GIF", "B.GIF", "C.GIF"}) insertEntry(file(n), nullptr, byName, 1, 0);
    ascending(true);
    sortList(byName);
    EXPECT_EQ(names(), (std::vector<std::string>{"[C]", "..", "A.GIF", "B.GIF", "C.GIF"}));
    sortList(unsorted);  // ascending: nothing moves
    EXPECT_EQ(names(), (std::vector<std::string>{"[C]", "..", "A.GIF", "B.GIF", "C.GIF"}));
    ascending(false);
    sortList(unsorted);  // descending: the files are reversed
    EXPECT_EQ(names(), (std::vector<std::string>{"[C]", "..", "C.GIF", "B.GIF", "A.GIF"}));
}

TEST_F(ListOrder, AllocationHalvesMaxFilesUntilItFits) {
    resetState();
    // The hook grants at most 130 entries, so 500 is halved to 250 and then to 125, which fits.
    state.hooks.allocateBlock = [](size_t bytes) -> void* {
        return bytes <= 130 * sizeof(FileEntry) ? std::malloc(bytes) : nullptr;
    };
    settings::state.vs.maxFiles = 500;
    EXPECT_EQ(allocateList(), 1);
    EXPECT_EQ(settings::state.vs.maxFiles, 125);  // 500 -> 250 -> 125
    EXPECT_EQ(state.capacity, 125);

    resetState();
    // Every allocation fails here, so allocateList returns 0 and a later insert is refused with 0.
    state.hooks.allocateBlock = [](size_t) -> void* { return nullptr; };
    settings::state.vs.maxFiles = 500;
    EXPECT_EQ(allocateList(), 0);
    EXPECT_EQ(insertEntry(file("A"), nullptr, byName, 0, 0), 0);
    // The hooks are cleared so that the default allocation is back for later code.
    state.hooks = {};
}

}  // namespace
