// The file selection screen in-process: the list's geometry, the cursor keys and scrolling, marks,
// the sort box, Del, viewing runs and noList. Pictures are "shown" by a stand-in that records what
// it was asked to show and answers with the direction the test scripted, so a run's walk through
// the list is checked without decoding; one test shows real pictures.
#include "viewer/file_screen.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "filelist/file_list.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

constexpr uint16_t kLeft = 0x4B00, kRight = 0x4D00, kPgUp = 0x4900, kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00,
                   kDel = 0x5300, kF5 = 0x3F00, kSpace = ' ';

// What the stand-in for viewFile saw, and the directions it answers with (0 when they run out).
struct Shown {
    std::string name;
    bool menu;  // the video-mode menu would have been shown
};
std::vector<Shown> shown;
std::deque<int16_t> directions;
void recordViewFile(const char* name) {
    shown.push_back({name, settings::state.vs.has(settings::previewMenu)});
    sources::globals.viewDirection = 0;
    if (!directions.empty()) {
        sources::globals.viewDirection = directions.front();
        directions.pop_front();
    }
}

// The text colour of the first non-blank character of `what` on the screen, or -1.
int colourOf(const pc::Screen& s, const std::string& what) {
    const std::string text = screenText(s);
    const size_t at = text.find(what);
    if (at == std::string::npos) return -1;
    const size_t lineStart = text.rfind('\n', at);
    const int row = int(std::count(text.begin(), text.begin() + long(at), '\n'));
    const size_t col = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + what.find_first_not_of(' ');
    return (s.cells[size_t(row) * size_t(s.columns) + col] >> 8) & 0x0F;
}

std::vector<std::string> names(const std::vector<Shown>& s) {
    std::vector<std::string> out;
    for (auto& x : s) out.push_back(x.name);
    return out;
}

class FileScreen : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        shown.clear();
        directions.clear();
    }
    // glimt.cfg with names only (no picture sizes, drives, directories, descriptions), then `tweak`.
    void configure(const std::function<void(settings::ViewerSettings&)>& tweak = nullptr) {
        writeConfig({k640x480x8}, [&](settings::ViewerSettings& v) {
            v.extraFlags = 0;
            v.listFlags = uint16_t(v.listFlags & ~(settings::showFileSize | settings::showDrives | settings::dirTree));
            v.sortKey = filelist::byName;
            v.set(settings::ascending, true);
            v.masks = {"*.gif", "", "", "", "", "", "", ""};
            if (tweak) tweak(v);
        });
    }
    void files(int count, const char* pattern = "F%03d.GIF") {
        char name[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, pattern, i);
            put(name, {});
        }
    }
    // Boots, then runs the file screen with these keys (Esc follows when they run out).
    void runScreen(std::initializer_list<uint16_t> keys) {
        boot();
        viewer::state.seams.viewFile = recordViewFile;
        frontend_.keys.assign(keys.begin(), keys.end());
        viewer::fileSelectionScreen();
    }
    static int16_t cursor() { return viewer::fileScreen.cursor; }
    static int16_t first() { return filelist::state.firstVisible; }
    static std::string entry(int i) { return filelist::state.list[i].name; }
    std::string screen() const { return screenText(lastScreen()); }
};

TEST_F(FileScreen, ListGeometry) {
    struct Case {
        const char* what;
        bool fileSize, fileInfo, fifty;
        int columnWidth, visible, rowsPerColumn;
    } cases[] = {
        {"names only, 80x25", false, false, false, 13, 126, 21},
        {"with file sizes", true, false, false, 26, 63, 21},
        {"picture and file sizes", true, true, false, 39, 42, 21},
        {"names only, 50 lines", false, false, true, 13, 276, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure([&](settings::ViewerSettings& v) {
            v.set(settings::showFileSize, c.fileSize);
            v.set(settings::fileInfo, c.fileInfo);
            v.set(settings::fiftyLines, c.fifty);
        });
        runScreen({});
        const viewer::ListLayout& l = viewer::state.layout;
        EXPECT_EQ(l.rowsPerColumn, c.rowsPerColumn);
        EXPECT_EQ(l.columnWidth, c.columnWidth);
        EXPECT_EQ(l.visibleEntries, c.visible);
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(FileScreen, EntriesFillColumnsTopDownAndTheCursorIsYellow) {
    configure();
    files(130);
    runScreen({});
    const pc::Screen& s = lastScreen();
    std::string text = screen();
    EXPECT_TRUE(has(text, "Select a file      (")) << text;
    EXPECT_TRUE(has(text, "(F1 = help)             GLIMT 3.0l")) << text;
    auto cell = [&](int col, int row) { return s.cells[size_t(row - 1) * s.columns + size_t(col - 1)]; };
    auto textAt = [&](int col, int row, int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += char(cell(col + i, row) & 0xFF);
        return t;
    };
    // Position p is at column (p / 21) * 13 + 1, row (p mod 21) + 3; names right-aligned in 13.
    EXPECT_EQ(textAt(1, 3, 13), "     F000.GIF");
    EXPECT_EQ(textAt(1, 23, 13), "     F020.GIF");
    EXPECT_EQ(textAt(14, 3, 13), "     F021.GIF");
    EXPECT_EQ(textAt(66, 23, 13), "     F125.GIF");
    EXPECT_FALSE(has(text, "F126.GIF"));  // the 127th entry is off the screen
    EXPECT_EQ(cell(13, 3) >> 8 & 0x0F, pc::yellow);
    EXPECT_EQ(cell(13, 4) >> 8 & 0x0F, pc::lightGrey);
}

TEST_F(FileScreen, EntryTextsAndColours) {
    configure([](settings::ViewerSettings& v) {
        v.set(settings::showFileSize, true);
        v.set(settings::fileInfo, true);
        v.set(settings::descriptions, true);
        v.set(settings::dirTree, true);
        v.descriptionWidth = 16;
    });
    fs::create_directories(base_ / "c" / "sub" / "deeper");
    put("sub/a.gif", std::vector<uint8_t>(3000, 0));  // not a GIF: its size is 1 x 1
    put("sub/b.gif", {});
    std::ofstream(base_ / "c" / "sub" / "DESCRIPT.ION") << "b.gif Forty characters of words, far too long\r\n";
    boot("C:\\SUB\\");
    viewer::state.seams.viewFile = recordViewFile;
    frontend_.keys = {kSpace};
    viewer::fileSelectionScreen();
    const std::string text = screen();
    // Width 16 + 12 + 7 = 35: two columns of 39.
    EXPECT_TRUE(has(text, "\n              ..\n")) << text;
    EXPECT_TRUE(has(text, "\n          DEEPER\n")) << text;
    EXPECT_TRUE(has(text, "\n           A.GIF [   1*   1] (3k)\n")) << text;
    // The description takes the name's place, cut to 29 characters; an empty file counts 1 k.
    // cut to the column's 39 characters.
    EXPECT_TRUE(has(text, "\nForty characters of words, fa [   1*\n")) << text;
    // Space on ".." marks nothing and moves on; the colours: directory light blue, cursor yellow.
    EXPECT_EQ(viewer::fileScreen.selectedCount, 0);
    EXPECT_EQ(colourOf(lastScreen(), "            .."), pc::lightBlue);
    EXPECT_EQ(colourOf(lastScreen(), "          DEEPER"), pc::yellow);
}

TEST_F(FileScreen, CursorKeysAndScrolling) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int cursor, first;
    } cases[] = {
        {"down inside the screen", {kDown, kDown}, 2, 0},
        {"up before the first stays", {kUp}, 0, 0},
        {"right is one column", {kRight, kRight}, 42, 0},
        {"left back", {kRight, kRight, kLeft}, 21, 0},
        {"right from the last column stays", std::vector<uint16_t>(6, kRight), 105, 0},
        {"left from the first column stays", {kLeft}, 0, 0},
        // Leaving the screen below puts the cursor in the middle: 126 - 63.
        {"down past the screen scrolls to the middle", {kPgDn}, 126, 63},
        {"end: the last entry on the last position", {kEnd}, 299, 174},
        {"page down beyond the end", {kPgDn, kPgDn, kPgDn}, 299, 174},
        {"end then up past the top of the screen", {kEnd, kPgUp, kUp}, 172, 110},
        {"home", {kEnd, kHome}, 0, 0},
        {"page up before the start", {kDown, kPgUp}, 0, 0},
        // Left and right keep to the screen that is shown.
        {"right near the end of a scrolled screen", {kEnd, kRight}, 299, 174},
        {"left on a scrolled screen", {kEnd, kLeft}, 278, 174},
    };
    configure();
    files(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        viewer::state.seams.viewFile = recordViewFile;
        frontend_.keys.assign(c.keys.begin(), c.keys.end());
        viewer::fileSelectionScreen();
        EXPECT_EQ(cursor(), c.cursor);
        EXPECT_EQ(first(), c.first);
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(FileScreen, ScrollingShowsTheEntriesFromTheFirstVisible) {
    configure();
    files(300);
    runScreen({kPgDn});
    const std::string text = screen();
    EXPECT_TRUE(has(text, "\n     F063.GIF     F084.GIF")) << text;
    EXPECT_FALSE(has(text, "F062.GIF")) << text;
    EXPECT_EQ(colourOf(lastScreen(), "F126.GIF"), pc::yellow);
}

TEST_F(FileScreen, MarkingAndRenumbering) {
    configure([](settings::ViewerSettings& v) { v.set(settings::dirTree, true); });
    files(4);
    fs::create_directories(base_ / "c" / "zdir");
    boot();
    // Files first in name order after the directory: ZDIR, F000..F003.
    viewer::state.seams.viewFile = recordViewFile;
    frontend_.keys = {kDown, kSpace, kSpace, kSpace, kUp, kUp, kSpace};
    viewer::fileSelectionScreen();
    ASSERT_EQ(entry(0), "ZDIR");
    auto slide = [](int i) { return filelist::state.list[i].slideNumber; };
    EXPECT_EQ(slide(1), 1);
    EXPECT_EQ(slide(2), 0);  // the second of three unmarked
    EXPECT_EQ(slide(3), 2);  // the third renumbered
    EXPECT_EQ(viewer::fileScreen.selectedCount, 2);
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(colourOf(lastScreen(), "F000.GIF"), pc::lightRed);
    EXPECT_EQ(colourOf(lastScreen(), "F001.GIF"), pc::lightGrey);

    // Space moves on also onto a directory; A numbers every file in list order.
    frontend_.keys = {kHome, kSpace, 'A'};
    frontend_.screens.clear();
    viewer::fileScreen.quit = 0;
    viewer::fileSelectionScreen();  // a new visit scans again: the marks are gone
    EXPECT_EQ(cursor(), 1);
    EXPECT_EQ(slide(0), 0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(slide(i), i);
    EXPECT_EQ(viewer::fileScreen.selectedCount, 4);
}

TEST_F(FileScreen, AfterADirectoryChangeTheFirstMarkIsOne) {
    configure([](settings::ViewerSettings& v) { v.set(settings::dirTree, true); });
    fs::create_directories(base_ / "c" / "sub");
    put("a.gif", {});
    put("b.gif", {});
    put("sub/c.gif", {});
    // Mark both files, go into SUB (entry 0), mark its file.
    runScreen({kDown, kSpace, kSpace, kHome, kEnter, kDown, kSpace});
    EXPECT_EQ(settings::state.currentPath, "C:\\SUB\\");
    ASSERT_EQ(entry(1), "C.GIF");
    EXPECT_EQ(filelist::state.list[1].slideNumber, 1);
    EXPECT_EQ(viewer::fileScreen.selectedCount, 1);
    // ".." goes back up.
    frontend_.keys = {kHome, kEnter};
    viewer::fileSelectionScreen();
    EXPECT_EQ(settings::state.currentPath, "C:\\");
}

TEST_F(FileScreen, ADirectoryBeyondTheLongestPathIsNotEntered) {
    configure([](settings::ViewerSettings& v) { v.set(settings::dirTree, true); });
    // Eight levels of eight letters: "C:\" + 8 x 9 = 75 characters; a ninth would make 84.
    fs::path deep = base_ / "c";
    std::string dosPath = "C:\\";
    for (int i = 0; i < 8; ++i) {
        deep /= "abcdefgh";
        dosPath += "ABCDEFGH\\";
    }
    fs::create_directories(deep / "ninthdir");
    boot(dosPath);
    viewer::state.seams.viewFile = recordViewFile;
    frontend_.keys = {kEnd, kEnter, kHome, kEnter};  // NINTHDIR, then ".."
    viewer::fileSelectionScreen();
    EXPECT_EQ(settings::state.currentPath, dosPath.substr(0, dosPath.size() - 9));
}

TEST_F(FileScreen, SortBoxEscKeepsTheOrderEnterSorts) {
    configure();
    // Names and dates in opposite orders.
    for (int i = 0; i < 3; ++i) {
        std::string name = std::string(1, char('a' + i)) + ".gif";
        put(name, {});
        fs::last_write_time(base_ / "c" / name, fs::file_time_type::clock::now() - std::chrono::hours(24 * (10 + i)));
    }
    struct Case {
        std::vector<uint16_t> keys;
        int16_t sortKey;
        std::vector<std::string> order;
    } cases[] = {
        {{kF5, 'd', kEsc}, filelist::byName, {"A.GIF", "B.GIF", "C.GIF"}},
        {{kF5, 'd', kEnter}, filelist::byDate, {"C.GIF", "B.GIF", "A.GIF"}},
        {{kF5, 'D', 'x'}, filelist::byDate, {"C.GIF", "B.GIF", "A.GIF"}},  // any other key counts as Enter
    };
    for (const auto& c : cases) {
        boot();
        viewer::state.seams.viewFile = recordViewFile;
        frontend_.keys.assign(c.keys.begin(), c.keys.end());
        frontend_.screens.clear();
        viewer::fileSelectionScreen();
        EXPECT_EQ(settings::state.vs.sortKey, c.sortKey);
        std::vector<std::string> order;
        for (int i = 0; i < filelist::state.entryCount; ++i) order.push_back(entry(i));
        EXPECT_EQ(order, c.order);
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(FileScreen, DelRemovesExactlyTheFileUnderTheCursor) {
    configure([](settings::ViewerSettings& v) { v.masks[0] = "*.*"; });
    const std::vector<std::string> hostNames = {"a b.gif",   "it's.gif", "x;y.gif", "a&b.gif", "$(touch pwned).gif",
                                                "\"q\".gif", "keep.gif", "k*.gif"};
    for (const std::string& n : hostNames) std::ofstream(base_ / "c" / n) << n;
    auto hostFiles = [&] {
        std::set<std::string> s;
        for (auto& e : fs::directory_iterator(base_ / "c")) s.insert(e.path().filename().string());
        return s;
    };
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    filelist::scanDirectory();
    const int count = filelist::state.entryCount;
    ASSERT_EQ(count, int(hostNames.size()) + 1);  // and glimt.cfg
    // Delete every picture file, one at a time from the top, checking each time which host file
    // went: the one whose content the DOS layer reads under the cursor's name.
    for (int round = 0; round < count; ++round) {
        boot();
        viewer::state.seams.viewFile = recordViewFile;
        filelist::scanDirectory();
        int at = 0;
        while (at < filelist::state.entryCount && entry(at) == "GLIMT.CFG") ++at;
        if (at >= filelist::state.entryCount) break;
        const std::string alias = entry(at);
        std::string content;
        {
            pc::DosFile* f = pc::fileOpen(("C:\\" + alias).c_str(), "rb");
            ASSERT_NE(f, nullptr) << alias;
            char buf[64] = {};
            size_t n = pc::fileRead(buf, 1, sizeof buf, f);
            pc::fileClose(f);
            content.assign(buf, n);
        }
        const std::set<std::string> before = hostFiles();
        std::vector<uint16_t> keys(size_t(at), kDown);
        keys.push_back(kDel);
        frontend_.keys.assign(keys.begin(), keys.end());
        viewer::fileSelectionScreen();
        std::set<std::string> after = hostFiles();
        ASSERT_EQ(after.size() + 1, before.size()) << alias;
        EXPECT_FALSE(after.count(content)) << alias << " held " << content;
        for (int i = 0; i < filelist::state.entryCount; ++i) EXPECT_NE(entry(i), alias);
        pc::Machine::install(nullptr);
        machine_.reset();
    }
    EXPECT_EQ(hostFiles(), (std::set<std::string>{"glimt.cfg"}));
    EXPECT_FALSE(fs::exists(base_ / "pwned"));
    EXPECT_FALSE(fs::exists(base_ / "c" / "pwned"));
}

TEST_F(FileScreen, DelOnADirectoryOrAVanishedFile) {
    configure([](settings::ViewerSettings& v) { v.set(settings::dirTree, true); });
    fs::create_directories(base_ / "c" / "sub");
    put("a.gif", {});
    put("b.gif", {});
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    // Del on the directory does nothing; A.GIF vanishes behind the list's back, then Del on it.
    frontend_.keys = {kDel};
    viewer::fileSelectionScreen();
    EXPECT_TRUE(fs::exists(base_ / "c" / "sub"));
    EXPECT_EQ(filelist::state.entryCount, 3);
    fs::remove(base_ / "c" / "a.gif");
    frontend_.keys = {kDown, kDel};
    viewer::fileScreen.quit = 0;
    frontend_.screens.clear();
    // The screen scans on entry; keep the stale list by entering with useFiles on.
    settings::state.vs.set(settings::useFiles, true);
    viewer::fileSelectionScreen();
    EXPECT_EQ(filelist::state.entryCount, 2);
    EXPECT_EQ(entry(1), "B.GIF");
    EXPECT_TRUE(fs::exists(base_ / "c" / "b.gif"));
}

TEST_F(FileScreen, EnterThenNThroughTheListMenuOnlyForTheFirst) {
    configure([](settings::ViewerSettings& v) {
        v.set(settings::previewMenu, true);
        v.set(settings::dirTree, true);
    });
    files(4);
    fs::create_directories(base_ / "c" / "sub");
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    directions = {1, 1, 1, 1};
    frontend_.keys = {kDown, kDown, kEnter};
    viewer::fileSelectionScreen();
    // From F001 to the last; N on the last returns to the list with the cursor there.
    EXPECT_EQ(names(shown), (std::vector<std::string>{"F001.GIF", "F002.GIF", "F003.GIF"}));
    EXPECT_TRUE(shown[0].menu);
    EXPECT_FALSE(shown[1].menu);
    EXPECT_FALSE(shown[2].menu);
    EXPECT_TRUE(settings::state.vs.has(settings::previewMenu));
    EXPECT_EQ(cursor(), 4);
    EXPECT_TRUE(screen().find("Select a file") == 0) << screen();
}

TEST_F(FileScreen, PStepsBackAndStopsAtTheFirstFile) {
    configure();
    files(3);
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    // P from F001 to F000, P again shows F000 again (never below the first), then the run ends.
    directions = {-1, -1, 0};
    frontend_.keys = {kDown, kEnter};
    viewer::fileSelectionScreen();
    EXPECT_EQ(names(shown), (std::vector<std::string>{"F001.GIF", "F000.GIF", "F000.GIF"}));
    EXPECT_EQ(cursor(), 0);
}

TEST_F(FileScreen, SlideShowKeysShowTheMarksInOrderAndComeBackToTheList) {
    struct Case {
        uint16_t key;
        std::vector<uint16_t> after;  // keys the show itself reads
    } cases[] = {
        {'s', {'x'}},  // a show that is not continuous waits for a key after the last slide
        {'S', {}},     // continuous: nothing completes in the stand-in, so one round ends it
    };
    configure();
    files(3);
    for (const Case& c : cases) {
        boot();
        shown.clear();
        frontend_.extraEscapes = 0;
        viewer::state.seams.viewFile = recordViewFile;
        frontend_.keys = {kDown, kSpace, kHome, kSpace, c.key};
        frontend_.keys.insert(frontend_.keys.end(), c.after.begin(), c.after.end());
        viewer::fileSelectionScreen();
        EXPECT_EQ(names(shown), (std::vector<std::string>{"F001.GIF", "F000.GIF"})) << char(c.key);
        EXPECT_FALSE(settings::state.vs.has(settings::continuousShow));
        EXPECT_EQ(settings::state.slideMode, 0);
        EXPECT_EQ(frontend_.extraEscapes, 1);  // the show used exactly its keys
        EXPECT_TRUE(lastScreen().text);
        EXPECT_EQ(colourOf(lastScreen(), "F000.GIF"), pc::lightRed);  // the marks stay
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(FileScreen, NoListWrapsAroundAndEndsWhenViewingStops) {
    configure([](settings::ViewerSettings& v) { v.set(settings::noList, true); });
    files(3);
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    // P on the first shows the last, N on the last the first; then a picture left with Esc ends.
    directions = {-1, 1, 1, 0};
    viewer::fileSelectionScreen();
    EXPECT_EQ(names(shown), (std::vector<std::string>{"F000.GIF", "F002.GIF", "F000.GIF", "F001.GIF"}));
    EXPECT_EQ(viewer::fileScreen.quit, 1);
    EXPECT_TRUE(frontend_.screens.empty());  // no key was ever waited for
}

TEST_F(FileScreen, NoListLooksForEscInTheKeyboardBuffer) {
    struct Case {
        uint16_t typedAhead;
        size_t pictures;
    } cases[] = {{kEsc, 0}, {uint16_t('x'), 1}, {kEnter, 1}};
    configure([](settings::ViewerSettings& v) { v.set(settings::noList, true); });
    files(2);
    for (const Case& c : cases) {
        boot();
        shown.clear();
        viewer::state.seams.viewFile = recordViewFile;
        machine_->bda().pushKey(c.typedAhead);
        viewer::fileSelectionScreen();
        EXPECT_EQ(shown.size(), c.pictures) << c.typedAhead;
        EXPECT_FALSE(pc::keyWaiting());  // the waiting key was read, whatever it was
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(FileScreen, NoListOnADirectoryOrAnEmptyListEndsInsteadOfLooping) {
    configure([](settings::ViewerSettings& v) {
        v.set(settings::noList, true);
        v.set(settings::dirTree, true);
    });
    fs::create_directories(base_ / "c" / "sub");
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    viewer::fileSelectionScreen();
    EXPECT_EQ(viewer::fileScreen.quit, 1);
    EXPECT_EQ(settings::state.currentPath, "C:\\");
    EXPECT_TRUE(shown.empty());
    fs::remove(base_ / "c" / "sub");
    viewer::fileSelectionScreen();  // empty: returns at once
    EXPECT_TRUE(shown.empty());
}

TEST_F(FileScreen, AFileThatVanishedBeforeEnterEndsTheRunAndTheListComesBack) {
    configure();
    files(2);
    boot();
    frontend_.keys = {kEnter};
    settings::state.vs.set(settings::useFiles, true);
    filelist::scanDirectory();
    fs::remove(base_ / "c" / "F000.GIF");
    viewer::fileSelectionScreen();
    EXPECT_EQ(frontend_.extraEscapes, 1);  // back at the list, Esc ended it
    EXPECT_TRUE(lastScreen().text);
    EXPECT_TRUE(has(screen(), "F000.GIF")) << screen();  // the list as it was scanned
}

TEST_F(FileScreen, RealPicturesEnterNAndBackToTheList) {
    configure([](settings::ViewerSettings& v) { v.masks[1] = "*.ppm"; });
    put("a.gif", tools::writeGifFromRgb(gradient(64, 48)));
    put("b.ppm", tools::writePpm(gradient(80, 60)));
    put("c.gif", tools::writeGifFromRgb(gradient(32, 32)));
    boot();
    frontend_.keys = {kEnter, 'n', 'n', 'n'};
    viewer::fileSelectionScreen();
    // A text screen, three pictures in the 640x480 mode, the text screen again.
    ASSERT_GE(frontend_.screens.size(), 5u);
    EXPECT_TRUE(frontend_.screens[0].text);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(frontend_.screens[size_t(i)].text) << i;
        EXPECT_EQ(frontend_.screens[size_t(i)].width, 640) << i;
    }
    EXPECT_TRUE(frontend_.screens[4].text);
    EXPECT_TRUE(has(screenText(frontend_.screens[4]), "Select a file")) << screenText(frontend_.screens[4]);
    EXPECT_EQ(cursor(), 2);
}

TEST_F(FileScreen, MoreFilesThanMaxFiles) {
    configure([](settings::ViewerSettings& v) {
        v.maxFiles = 50;
        v.set(settings::dirTree, true);
    });
    files(60);
    fs::create_directories(base_ / "c" / "sub");
    runScreen({kEnd});
    EXPECT_EQ(filelist::state.entryCount, 50);  // the directory and 49 files
    EXPECT_EQ(cursor(), 49);
    EXPECT_TRUE(has(screen(), "F048.GIF")) << screen();
    EXPECT_FALSE(has(screen(), "F049.GIF")) << screen();
}

TEST_F(FileScreen, AVanishedDirectoryGivesTheListTheScanCanBuild) {
    configure([](settings::ViewerSettings& v) {
        v.set(settings::dirTree, true);
        v.set(settings::showDrives, true);
    });
    fs::create_directories(base_ / "c" / "sub");
    put("a.gif", {});
    boot();
    viewer::state.seams.viewFile = recordViewFile;
    settings::state.vs.set(settings::useFiles, true);
    filelist::scanDrives();
    filelist::scanDirectory();
    int sub = 0;
    while (entry(sub) != "SUB") ++sub;
    fs::remove(base_ / "c" / "sub");
    std::vector<uint16_t> keys(size_t(sub), kDown);
    keys.push_back(kEnter);
    frontend_.keys.assign(keys.begin(), keys.end());
    viewer::fileSelectionScreen();
    EXPECT_EQ(settings::state.currentPath, "C:\\SUB\\");
    // The drives are still listed, so the user can go elsewhere.
    EXPECT_GE(filelist::state.entryCount, 1);
    EXPECT_EQ(entry(0), "[C]");
}

}  // namespace
}  // namespace viewing_test
