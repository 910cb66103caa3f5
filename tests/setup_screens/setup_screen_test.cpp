// The setup program's screen, keys, dialogs and mode test, run in-process on a virtual PC with
// typed keys: the edge cases of its panels, its typed numbers, its palettes and its start-up.
#include <array>
#include <string>
#include <vector>

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "platform/keyboard.h"
#include "settings/settings.h"
#include "setup/setup.h"
#include "tests/settings/machine_fixture.h"

namespace {

using namespace display;
using setup::detection;
using setup::session;

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kIns = 0x5200, kDel = 0x5300;
constexpr uint16_t kF5 = 0x3F00, kF6 = 0x4000, kEsc = 27, kEnter = 13;

int rowOf(int card, int width, int height, int depth) {
    for (int r = 0; r < kCatalogueRows; ++r) {
        const VideoMode& m = modeCatalogue[size_t(r)];
        if (m.card == card && m.width == width && m.height == height && m.depth == depth) return r;
    }
    ADD_FAILURE() << "no row " << card << " " << width << "x" << height;
    return -1;
}

// Types keys only when the program waits for one (as a person at the mode test would), and then
// takes a picture of the screen when it is in a graphics mode.
class GraphicsSnapshot : public QueuedKeys {
public:
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (!programWaits) return;
        pc::Screen s = m.scanOut();
        if (!s.text) shots.push_back(std::move(s));
        QueuedKeys::pumpInput(m, programWaits);
    }
    std::vector<pc::Screen> shots;
};

class SetupScreen : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        boot();
        machine_->setFrontend(&snap_);
        setup::resetProgram();
    }
    void TearDown() override {
        setup::resetProgram();
        MachineTest::TearDown();
    }
    void type(const std::string& text) {
        for (char c : text) snap_.queue.push_back(pc::biosWordForChar(uint8_t(c)));
    }
    void press(uint16_t key) { snap_.queue.push_back(key < 0x100 ? pc::biosWordForChar(uint8_t(key)) : key); }
    void select(std::initializer_list<int> rows) {
        detection.selectedModes.fill(-1);
        int i = 0;
        for (int r : rows) detection.selectedModes[size_t(i++)] = int16_t(r);
    }
    std::vector<int> selected() const {
        std::vector<int> out;
        for (int i = 0; i < setup::kSelectedSlots; ++i)
            if (detection.selectedModes[size_t(i)] >= 0) out.push_back(detection.selectedModes[size_t(i)]);
        return out;
    }
    static uint8_t attributeAt(int x, int y) { return pc::peekb(0xB800, uint16_t(((y - 1) * 80 + (x - 1)) * 2 + 1)); }

    GraphicsSnapshot snap_;
};

TEST_F(SetupScreen, TypedNumbersAndTheLineWidthEstimate) {
    struct Number {
        const char* typed;
        int16_t value;
    };
    const Number numbers[] = {
        {"640", 640}, {"-5", -5}, {"0x1F", 31}, {"0X10", 16},  {"017", 15},
        {"0", 0},     {"", 0},    {"abc", 0},   {"65535", -1}, {"99999", -31073},  // the low 16 bits
        {"+12", 12},  {"08", 0},  {"12ab", 12},
    };
    for (const Number& n : numbers) EXPECT_EQ(setup::parseNumber(n.typed), n.value) << n.typed;

    struct Estimate {
        int16_t width, depth, expected;
    };
    const Estimate estimates[] = {
        {800, depth4, 800},
        {800, depth8, 800},
        {800, depth15, 1600},
        {800, depth16, 1600},
        {800, depth24, 2400},
        {800, 9, 800},
        {0, depth16, 0},
        {-5, depth24, -15},
        {30000, depth24, int16_t(uint16_t(90000))},  // kept as the 16-bit field keeps it
    };
    for (const Estimate& e : estimates)
        EXPECT_EQ(setup::estimateLineWidth(e.width, e.depth), e.expected) << e.width << " depth " << e.depth;
}

TEST_F(SetupScreen, TestPalettesOfEveryDepth) {
    struct Entry {
        int depth, index;
        std::array<uint8_t, 3> colour;
    };
    // Without fill colour: ((i << s) mod m, ((i << s) >> 1) mod m, ((i << s) >> 2) mod m).
    const Entry ramp[] = {
        {depth4, 5, {20, 10, 5}},   {depth4, 20, {16, 40, 20}},  {depth8, 200, {8, 36, 50}},
        {depth15, 40, {8, 20, 10}}, {depth16, 100, {4, 18, 25}}, {depth24, 255, {255, 127, 63}},
    };
    for (const Entry& e : ramp) EXPECT_EQ(setup::testPalette(e.depth)[size_t(e.index)], e.colour) << e.depth;

    // With fill colour (31, 5, 0): entry 0 the colour, the others its complement, shifted by depth.
    session.fillColourOn = true;
    session.fillRed = 31, session.fillGreen = 5, session.fillBlue = 0;
    const Entry fill[] = {
        {depth4, 0, {62, 10, 0}}, {depth4, 7, {0, 52, 62}},  {depth8, 0, {62, 10, 0}},   {depth8, 255, {0, 52, 62}},
        {depth16, 0, {31, 5, 0}}, {depth15, 1, {0, 26, 31}}, {depth24, 0, {248, 40, 0}}, {depth24, 1, {0, 208, 248}},
    };
    for (const Entry& e : fill) EXPECT_EQ(setup::testPalette(e.depth)[size_t(e.index)], e.colour) << e.depth;
}

TEST_F(SetupScreen, ModeTestFillsEveryDepthWithTheFillColour) {
    session.fillColourOn = true;
    session.fillRed = 31;
    struct Case {
        int width, height, depth;
        std::array<uint8_t, 3> pixel;  // as the screen shows it
    };
    const Case cases[] = {
        {800, 600, depth4, {251, 0, 0}},  // DAC entry 0 = (62, 0, 0)
        {640, 480, depth8, {251, 0, 0}},
        {640, 480, depth15, {255, 0, 0}},  // 31 in the red field
        {640, 480, depth16, {255, 0, 0}},
        {640, 480, depth24, {0, 0, 248}},  // bytes 248, 0, 0: the first byte is blue on this card
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        snap_.shots.clear();
        press(' ');
        setup::testMode(rowOf(vesa, c.width, c.height, c.depth));
        ASSERT_EQ(snap_.shots.size(), 1u);
        const pc::Screen& s = snap_.shots[0];
        ASSERT_EQ(s.width, c.width);
        for (int y : {0, c.height / 2, c.height - 1})
            for (int x : {0, c.width - 1}) {
                const uint8_t* p = &s.rgb[(size_t(y) * size_t(s.width) + size_t(x)) * 3];
                EXPECT_EQ((std::array<uint8_t, 3>{p[0], p[1], p[2]}), c.pixel) << x << "," << y;
            }
        EXPECT_EQ(pc::peekb(0x40, 0x49), 3);  // back in text mode
    }
}

TEST_F(SetupScreen, NonsenseCustomModesAreTestedWithinTheirTablesAndEnd) {
    const int free = rowOf(0, 0, 0, 0);  // the first free row
    const VideoMode modes[] = {
        {vesa, 0, 480, depth8, 0x4F02, 0x101, 640},
        {vesa, -1, -1, depth16, 0x4F02, 0x111, 1280},
        {vesa, 640, 480, 9, 0x4F02, 0x101, 640},
        {vesa, 640, 480, depth24, 0x4F02, 0x112, 0},  // line width 0
        {vesa, 32767, 32767, depth24, 0x4F02, 0x112, 32767},
        {vesa, 32767, 32767, depth4, 0x4F02, 0x102, 32767},
        {vesa, 640, 480, depth8, 0x4F02, 0x7FFF, 640},  // a mode the BIOS does not know
    };
    for (const VideoMode& m : modes) {
        SCOPED_TRACE(std::to_string(m.width) + "x" + std::to_string(m.height) + " depth " + std::to_string(m.depth));
        modeCatalogue[size_t(free)] = m;
        press(' ');
        setup::testMode(free);
        EXPECT_TRUE(snap_.queue.empty());  // the key that ends the test was read
        EXPECT_EQ(pc::peekb(0x40, 0x49), 3);
    }
}

TEST_F(SetupScreen, EscAndEnterMoveBetweenThePanels) {
    EXPECT_EQ(session.focusPanel, setup::kPanelCards);
    EXPECT_TRUE(setup::handleKey(kEnter));
    EXPECT_EQ(session.focusPanel, setup::kPanelModes);
    EXPECT_TRUE(setup::handleKey(kEnter));
    EXPECT_TRUE(setup::handleKey(kEnter));  // not below the selected modes
    EXPECT_EQ(session.focusPanel, setup::kPanelSelected);
    EXPECT_TRUE(setup::handleKey(kEsc));
    EXPECT_EQ(session.focusPanel, setup::kPanelModes);
    EXPECT_TRUE(setup::handleKey(kEsc));
    EXPECT_EQ(session.focusPanel, setup::kPanelCards);
    EXPECT_FALSE(setup::handleKey(kEsc));  // Esc in the card list ends the program
    EXPECT_FALSE(session.changed);
}

TEST_F(SetupScreen, TitleRowHintsAndTheHelpBox) {
    const char* const hints[3] = {"   test (space), DELete, locK, ESC    ", "test (space), INSert, DELete, RTN, ESC",
                                  "        choose (RTN), exit (ESC)      "};
    for (int16_t panel : {setup::kPanelSelected, setup::kPanelModes, setup::kPanelCards}) {
        session.focusPanel = panel;
        setup::drawScreen();
        std::string first = screenText().substr(0, screenText().find('\n'));
        EXPECT_EQ(first.substr(0, 23), "Video Setup (F1 - help)");
        EXPECT_EQ(first.substr(26, 38), hints[panel]) << first;  // in the blank middle
        EXPECT_EQ(first.substr(68), "Glimt");
        EXPECT_EQ(attributeAt(30, 1), 0x0C);
        EXPECT_EQ(attributeAt(1, 1), 0x0E);
    }

    // The help's last line names the focused panel's own key; all of it fits in the box.
    for (int16_t panel : {setup::kPanelSelected, setup::kPanelModes}) {
        session.focusPanel = panel;
        press('x');
        setup::handleKey(0x3B00);
        const std::string text = screenText();
        EXPECT_NE(text.find("Enter - hop in one level"), std::string::npos) << text;
        EXPECT_NE(text.find("F7 - change other defaults"), std::string::npos) << text;
        EXPECT_NE(text.find(panel == setup::kPanelSelected ? "K - lock a video resolution for viewing"
                                                           : "any other key = test mode"),
                  std::string::npos)
            << text;
        EXPECT_TRUE(snap_.queue.empty());
    }
}

TEST_F(SetupScreen, CardListAndModeListWrapAround) {
    session.currentCard = 0;
    session.modeCursor = 3;
    setup::handleKey(kUp);
    EXPECT_EQ(session.currentCard, 19);
    EXPECT_EQ(session.modeCursor, 0);
    setup::handleKey(kDown);
    EXPECT_EQ(session.currentCard, 0);

    // VGA has four modes: Up from the first goes past the empty entries to the last.
    session.currentCard = plainVga;
    session.focusPanel = setup::kPanelModes;
    setup::handleKey(kUp);
    EXPECT_EQ(session.modeCursor, 3);
    setup::handleKey(kDown);
    EXPECT_EQ(session.modeCursor, 0);
    setup::handleKey(kLeft);
    EXPECT_EQ(session.modeCursor, 3);
    EXPECT_FALSE(session.changed);
}

TEST_F(SetupScreen, LockingAHeightShowsItsModesInYellow) {
    select({rowOf(plainVga, 640, 480, depth4), rowOf(vesa, 800, 600, depth8), rowOf(vesa, 640, 480, depth8)});
    session.focusPanel = setup::kPanelSelected;
    setup::handleKey('K');
    EXPECT_EQ(settings::state.vs.lockedHeight, 480);
    EXPECT_TRUE(session.changed);
    setup::drawScreen();
    // The list starts below its frame and header: rows 7, 8, 9 (the first under the cursor).
    EXPECT_EQ(attributeAt(30, 7), 0x7E);
    EXPECT_EQ(attributeAt(30, 8), 0x0F);
    EXPECT_EQ(attributeAt(30, 9), 0x0E);

    setup::handleKey('k');
    EXPECT_EQ(settings::state.vs.lockedHeight, -1);
    setup::drawScreen();
    EXPECT_EQ(attributeAt(30, 9), 0x0F);
}

TEST_F(SetupScreen, InsertingAndDeletingModes) {
    select({rowOf(plainVga, 640, 480, depth4), rowOf(plainVga, 320, 200, depth8), rowOf(vesa, 640, 480, depth8)});
    session.currentCard = vesa;
    session.focusPanel = setup::kPanelModes;
    setup::buildCardModes();
    const int trueColour = rowOf(vesa, 640, 480, depth24);
    while (session.cardModes[size_t(session.modeCursor)] != trueColour) setup::handleKey(kDown);
    setup::handleKey(kIns);
    EXPECT_TRUE(session.changed);
    EXPECT_EQ(selected(), (std::vector<int>{rowOf(plainVga, 640, 480, depth4), rowOf(plainVga, 320, 200, depth8),
                                            rowOf(vesa, 640, 480, depth8), trueColour}));
    setup::handleKey(kIns);  // already there
    EXPECT_EQ(selected().size(), 4u);
    setup::handleKey(kDel);  // Del in the card's modes takes the entry's row out
    EXPECT_EQ(selected().size(), 3u);

    // Deleting the last used slot moves the cursor to the first.
    session.focusPanel = setup::kPanelSelected;
    session.selectedCursor = 2;
    setup::handleKey(kDel);
    EXPECT_EQ(session.selectedCursor, 0);
    EXPECT_EQ(selected(), (std::vector<int>{rowOf(plainVga, 640, 480, depth4), rowOf(plainVga, 320, 200, depth8)}));
    EXPECT_EQ(detection.selectedModes[setup::kSelectedSlots], -1);  // the sentinel stays
    // Deleting one in the middle keeps the cursor there.
    setup::handleKey(kDel);
    EXPECT_EQ(session.selectedCursor, 0);
    EXPECT_EQ(selected(), (std::vector<int>{rowOf(plainVga, 320, 200, depth8)}));
}

TEST_F(SetupScreen, CustomVideoModeDialog) {
    session.currentCard = tseng4000;
    const int free = rowOf(0, 0, 0, 0);
    type("800\r600\r2\r20226\r276\r");
    type("1600\r");
    setup::handleKey('C');
    EXPECT_NE(screenText().find("Line width in bytes (est.  1600)"), std::string::npos) << screenText();
    EXPECT_EQ(modeCatalogue[size_t(free)], (VideoMode{tseng4000, 800, 600, depth15, 20226, 276, 1600}));
    EXPECT_EQ(selected(), std::vector<int>{free});
    EXPECT_TRUE(session.changed);

    // Left early: the next free row keeps what was typed, belongs to the card, and is not selected.
    session.changed = false;
    session.currentCard = vesa;
    type("0500\r");  // octal
    press(kEsc);
    setup::handleKey('c');
    EXPECT_EQ(modeCatalogue[size_t(free + 1)].width, 320);
    EXPECT_EQ(modeCatalogue[size_t(free + 1)].card, vesa);
    EXPECT_EQ(selected(), std::vector<int>{free});
    EXPECT_TRUE(session.changed);

    // Stored as typed, whatever it is, and selected.
    type("0\r-7\r9\r0\r0\r0\r");
    setup::handleKey('C');
    EXPECT_EQ(modeCatalogue[size_t(free + 2)], (VideoMode{vesa, 0, -7, 9, 0, 0, 0}));
    EXPECT_EQ(selected().size(), 2u);
}

TEST_F(SetupScreen, CustomTextModeAndTheStartPath) {
    auto& vs = settings::state.vs;
    press(kEsc);
    setup::handleKey('T');
    EXPECT_EQ(vs.textMode, 3);
    EXPECT_TRUE(session.changed);  // also when nothing was answered

    type("3\r50\r\r");  // the width is not answered
    setup::handleKey('t');
    EXPECT_EQ(vs.textRows, 50);
    EXPECT_EQ(vs.textColumns, 80);

    struct PathCase {
        const char* typed;
        bool esc;
        const char* before;
        const char* after;
    };
    const PathCase paths[] = {
        {"d:\\gifs", false, "", "d:\\gifs"},
        {"a", false, "d:\\gifs", ""},  // one character clears it
        {"", false, "d:\\gifs", ""},
        {"c:\\x", true, "d:\\gifs", "d:\\gifs"},
        {"abcdefghijklmnopqrstuvwxyz", false, "", "abcdefghijklmnopqrstuvwx"},  // 24 kept
    };
    for (const PathCase& p : paths) {
        vs.startPath = p.before;
        type(p.typed);
        press(p.esc ? kEsc : kEnter);
        setup::handleKey(kF6);
        EXPECT_EQ(vs.startPath, p.after) << p.typed;
    }
}

TEST_F(SetupScreen, SortOrderAndFillColourKeys) {
    auto& vs = settings::state.vs;
    type("NDx");
    setup::handleKey(kF5);
    EXPECT_EQ(vs.sortKey, 2);
    EXPECT_TRUE(session.changed);
    type("PF");
    press(kEsc);  // Esc puts back the value the box started with
    setup::handleKey(kF5);
    EXPECT_EQ(vs.sortKey, 2);

    session.changed = false;
    type("31\r0\r020\r");  // octal 16
    setup::handleKey('F');
    EXPECT_TRUE(session.fillColourOn);
    EXPECT_EQ((std::array<int16_t, 3>{session.fillRed, session.fillGreen, session.fillBlue}),
              (std::array<int16_t, 3>{31, 0, 16}));
    setup::handleKey('f');  // off again, without a box
    EXPECT_FALSE(session.fillColourOn);
    EXPECT_TRUE(snap_.queue.empty());
    EXPECT_FALSE(session.changed);  // the fill colour is not saved
}

TEST_F(SetupScreen, StartUpWithoutConfigurationAsksTheParadiseQuestion) {
    // "Y" avoids the probes: plain VGA modes after the notice and a key.
    press('y');
    press('x');
    char name[] = "C:\\CARDPREP.EXE";
    char* argv[] = {name, nullptr};
    setup::startUp(1, argv);
    EXPECT_TRUE(detection.avoidDetection);
    EXPECT_FALSE(detection.probed);
    EXPECT_EQ(session.currentCard, plainVga);
    EXPECT_TRUE(session.changed);
    EXPECT_EQ(selected(), (std::vector<int>{rowOf(plainVga, 640, 350, depth4), rowOf(plainVga, 640, 480, depth4),
                                            rowOf(plainVga, 320, 200, depth8)}));
    EXPECT_EQ(session.focusPanel, setup::kPanelCards);
    EXPECT_TRUE(snap_.queue.empty());
    EXPECT_EQ(settings::state.programDirectory, "C:\\");

    // "N" runs them: the virtual PC's VESA BIOS answers.
    setup::resetProgram();
    press('n');
    setup::startUp(1, argv);
    EXPECT_TRUE(detection.probed);
    EXPECT_EQ(session.currentCard, vesa);
}

TEST_F(SetupScreen, ATallTextScreenShowsBothListsWithTheExtraRows) {
    // Started on a 50-line screen: 25 extra rows, which the two right-hand panels share.
    pc::Regs r;
    r.ax = 0x0003;
    pc::int10(r);
    r = pc::Regs{};
    r.ax = 0x1112;
    pc::int10(r);
    press('y');
    press('x');
    char name[] = "C:\\CARDPREP.EXE";
    char* argv[] = {name, nullptr};
    setup::startUp(1, argv);
    EXPECT_EQ(session.extraRows, 25);
    EXPECT_EQ(pc::peekb(0x40, 0x84), 49);  // the start-up screen again
    EXPECT_TRUE(settings::state.vs.has(settings::fiftyLines));

    auto row = [](int y) {
        std::string line;
        for (int x = 1; x <= 80; ++x) line += char(pc::peekb(0xB800, uint16_t(((y - 1) * 80 + (x - 1)) * 2)));
        return line;
    };
    setup::drawScreen();  // the card list has the focus: modes in rows 2-22, the list in 23-50
    EXPECT_NE(row(24).find("Video Card,"), std::string::npos) << row(24);
    EXPECT_NE(row(25).find("640   350"), std::string::npos) << row(25);
    EXPECT_EQ(uint8_t(row(50)[40]), 177);  // the bottom edge of an unfocused frame

    session.focusPanel = setup::kPanelSelected;
    setup::drawScreen();  // modes in rows 2-29, the list in 30-50
    EXPECT_NE(row(3).find("  X  , Y   ,  mode"), std::string::npos) << row(3);
    EXPECT_EQ(uint8_t(row(29)[40]), 177);
    EXPECT_NE(row(31).find("Video Card,"), std::string::npos) << row(31);
    EXPECT_EQ(uint8_t(row(50)[40]), 219);
}

}  // namespace
