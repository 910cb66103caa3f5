// The defaults menus: what each key changes and returns, the wraps at the limits, what the screens
// print, and the masks editor over typed keys.
#include "settings/menus.h"

#include <array>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "platform/keyboard.h"
#include "settings/settings.h"

namespace {

using settings::PictureFacts;

// A shortcut to the shared viewer settings that the menus change.
settings::ViewerSettings& vs() { return settings::state.vs; }

class Menus : public MachineTest {
protected:
    // The state is reset in both SetUp and TearDown, so changed settings never reach another test.
    void SetUp() override {
        MachineTest::SetUp();
        boot();
        settings::resetState();
    }
    void TearDown() override {
        settings::resetState();
        MachineTest::TearDown();
    }
    void type(const std::string& text) {
        for (char c : text) keys_.queue.push_back(pc::biosWordForChar(uint8_t(c)));
    }
    void press(uint16_t biosWord) { keys_.queue.push_back(biosWord); }
    // Rows of the text screen inside a box opened by openTextBox (the window starts at 14,6).
    static std::vector<std::string> boxLines(int count) {
        // Collects `count` rows starting at screen row 5 (counted from 0) and drops their first 13
        // columns, which lie left of the box's text.
        std::vector<std::string> lines;
        std::istringstream in(screenText());
        std::string line;
        for (int row = 0; std::getline(in, line); ++row)
            if (row >= 5 && row < 5 + count) {
                // Without the frame's right edge and the blanks before it.
                line = line.size() > 13 ? line.substr(13) : "";
                // Trims blanks and frame characters from the right end of each row.
                line.erase(line.find_last_not_of(" \xDB") + 1);
                lines.push_back(line);
            }
        return lines;
    }
};

// The results the cases expect: 1 for an ordinary change, 2 for G, L and W, and 0 for unknown or
// extended keys. D and G change flags only in the defaults menu or on a JPEG. P cycles from off to
// enabled, then to enabled plus always, then back to off.
TEST_F(Menus, PreviewKeysToggleAndSayWhatToRedo) {
    struct Case {
        const char* what;
        uint16_t key;
        int isDefaults;
        bool jpeg;
        uint16_t viewFlags, extraFlags;  // before
        int result;
        uint16_t viewAfter, extraAfter;
    } cases[] = {
        {"a toggles high quality", 'a', 1, false, 0, 0, 1, 0, settings::highQuality},
        {"D in the defaults", 'D', 1, false, 0, 0, 1, settings::dithering, 0},
        {"D on a JPEG", 'd', 0, true, settings::dithering, 0, 1, 0, 0},
        {"D on a GIF does nothing", 'D', 0, false, 0, 0, 1, 0, 0},
        {"G on a GIF does nothing but asks for a new choice", 'g', 0, false, 0, 0, 2, 0, 0},
        {"G on a JPEG", 'G', 0, true, 0, 0, 2, settings::grayscale, 0},
        {"Q on a GIF does nothing", 'Q', 0, false, 0, 0, 1, 0, 0},
        {"Q in the defaults", 'q', 1, false, settings::twoPassQuantizer, 0, 1, 0, 0},
        {"L", 'l', 0, false, 0, 0, 2, settings::svgaLockout, 0},
        {"M", 'M', 1, false, settings::previewMenu, 0, 1, 0, 0},
        {"W", 'w', 1, false, 0, 0, 2, settings::lowerModes, 0},
        {"P from off", 'p', 1, false, 0, 0, 1, settings::panning, 0},
        {"P from enabled", 'P', 1, false, settings::panning, 0, 1, settings::panning | settings::panAlways, 0},
        {"P from always", 'P', 1, false, settings::panning | settings::panAlways, 0, 1, 0, 0},
        {"unknown key", 'x', 1, true, settings::dithering, 0, 0, settings::dithering, 0},
        {"extended key", 0x3D00, 1, true, 0, 0, 0, 0, 0},
    };
    // Both flag words are set before each call, so no case depends on the one before it.
    for (const Case& c : cases) {
        vs().viewFlags = c.viewFlags;
        vs().extraFlags = c.extraFlags;
        PictureFacts facts;
        facts.jpeg = c.jpeg;
        // The defaults menu gets a null facts pointer, and the picture menu gets facts telling
        // whether the picture is a JPEG.
        EXPECT_EQ(settings::previewMenuKey(c.key, c.isDefaults, c.isDefaults ? nullptr : &facts), c.result) << c.what;
        EXPECT_EQ(vs().viewFlags, c.viewAfter) << c.what;
        EXPECT_EQ(vs().extraFlags, c.extraAfter) << c.what;
    }
}

// The shrink line after each S, from the divisor 1.
std::vector<std::string> shrinkStates(int isDefaults, int presses, int16_t* divisor) {
    // Presses S `presses` times and records the state after each press. The picture's divisor is
    // reached through facts.shrink.
    std::vector<std::string> seen;
    PictureFacts facts;
    facts.shrink = divisor;
    for (int i = 0; i < presses; ++i) {
        EXPECT_EQ(settings::previewMenuKey('s', isDefaults, &facts), 1);
        const auto& v = vs();
        // A disabled shrink is checked first, then a locked one, so a locked state shows
        // lockedShrink rather than the picture's divisor.
        if (!v.has(settings::shrinkEnabled))
            seen.push_back("disabled");
        else if (v.has(settings::shrinkLocked))
            seen.push_back("locked 1/" + std::to_string(v.lockedShrink));
        else if (isDefaults)
            seen.push_back("automatic");
        else
            seen.push_back("1/" + std::to_string(*divisor));
    }
    return seen;
}

TEST_F(Menus, ShrinkStepRunsThroughItsStates) {
    int16_t divisor = 1;
    vs().set(settings::shrinkEnabled, false);
    vs().set(settings::shrinkLocked, false);
    // In the defaults the cycle runs from disabled to automatic, then locked 1/2 to 1/7, then
    // disabled again, which takes eight presses.
    EXPECT_EQ(shrinkStates(1, 8, &divisor),
              (std::vector<std::string>{"automatic", "locked 1/2", "locked 1/3", "locked 1/4", "locked 1/5",
                                        "locked 1/6", "locked 1/7", "disabled"}));
    // The defaults never touch the picture's divisor.
    EXPECT_EQ(divisor, 1);

    divisor = 1;
    vs().set(settings::shrinkEnabled, true);
    vs().set(settings::shrinkLocked, false);
    // On a picture the divisor climbs from 1/2 to 1/7 and then locks, starting at 1/1. Locked 1/7
    // leads to disabled, and the next press goes back to 1/1, so the whole cycle takes fifteen
    // presses.
    EXPECT_EQ(
        shrinkStates(0, 16, &divisor),
        (std::vector<std::string>{"1/2", "1/3", "1/4", "1/5", "1/6", "1/7", "locked 1/1", "locked 1/2", "locked 1/3",
                                  "locked 1/4", "locked 1/5", "locked 1/6", "locked 1/7", "disabled", "1/1", "1/2"}));
}

TEST_F(Menus, ShrinkWithoutFactsUsesTheProgramsDivisor) {
    settings::state.currentShrink = 3;
    vs().set(settings::shrinkEnabled, true);
    vs().set(settings::shrinkLocked, false);
    // Without facts, S steps state.currentShrink from 3 to 4 and copies the new value into
    // lockedShrink.
    EXPECT_EQ(settings::previewMenuKey('S', 1), 1);
    EXPECT_EQ(settings::state.currentShrink, 4);
    EXPECT_EQ(vs().lockedShrink, 4);
}

TEST_F(Menus, PreviewScreenForms) {
    settings::openTextBox(46, 18);
    vs().viewFlags = settings::dithering | settings::panning | settings::previewMenu;
    vs().extraFlags = settings::highQuality;
    vs().set(settings::shrinkEnabled, true);
    vs().set(settings::shrinkLocked, false);
    settings::state.hasHiColourModes = 1;
    // The lockout line appears because hasHiColourModes is 1.
    settings::previewMenuScreen(1, 1);
    // The fourth line fills the box's width, so the lockout line follows a blank one.
    EXPECT_EQ(boxLines(6), (std::vector<std::string>{
                               "preview Menu: on",
                               "Panning: enabled     Shrink: automatic",
                               "Dithering: on        Quantize one pass",
                               "high quAlity jpeg    show jpeG as stored",
                               "",
                               "svga Lockout: off & loWer: off",
                           }));

    // A GIF's video-mode menu: no JPEG lines; the lockout line is absent without high-colour modes.
    settings::openTextBox(46, 18);
    settings::state.hasHiColourModes = 0;
    int16_t divisor = 3;
    PictureFacts facts;
    facts.panningInEffect = true;
    facts.shrink = &divisor;
    settings::previewMenuScreen(0, 0, &facts);
    // Panning reads "on" because the facts say panning is in effect, and the shrink shows the
    // picture's divisor of 3.
    EXPECT_EQ(boxLines(3), (std::vector<std::string>{"Panning: on          Shrink: 1/3", "", ""}));

    // The panning flag clear gives "disabled" whether or not panning is in effect. Enabled but not
    // in effect gives "off", and panAlways gives "always on".
    struct Case {
        uint16_t viewFlags;
        bool inEffect;
        const char* panning;
    } cases[] = {
        {0, true, "Panning: disabled"},
        {settings::panning, false, "Panning: off"},
        {settings::panning | settings::panAlways, true, "Panning: always on"},
    };
    for (const Case& c : cases) {
        settings::openTextBox(46, 18);
        vs().viewFlags = c.viewFlags;
        facts.panningInEffect = c.inEffect;
        settings::previewMenuScreen(0, 1, &facts);
        EXPECT_EQ(boxLines(1)[0].substr(0, std::string(c.panning).size()), c.panning);
        // hasHiColourModes is still 0 here, so row 6 stays empty.
        EXPECT_EQ(boxLines(6)[5], "") << "no lockout line without high-colour modes";
    }
}

TEST_F(Menus, PanningThreeTimesComesBack) {
    vs().set(settings::panning, false);
    vs().set(settings::panAlways, false);
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        settings::previewMenuKey('P', 1);
        settings::openTextBox(46, 18);
        settings::previewMenuScreen(1, 1);
        // substr(9, 9) takes the nine characters after "Panning: ".
        seen.push_back(boxLines(2)[1].substr(9, 9));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"enabled  ", "always on", "off      "}));
}

// The cases cover steps that wrap and flags that toggle, each with its result. M and H return 6
// and are the only keys that call the release callback. D and T return 2, L and X return 4, O
// returns 8, and unknown or extended keys return 0. M steps maxFiles by 50 (2000 wraps to 50), H
// steps by 2 (68 wraps to 14), + wraps 30 to 0, and - stops at 0.
TEST_F(Menus, OtherDefaultsKeysWrapAndSayWhatToRedo) {
    using settings::ViewerSettings;
    struct Case {
        const char* what;
        uint16_t key;
        void (*before)(ViewerSettings&);
        int result;
        bool (*after)(const ViewerSettings&);
        bool releases;
    } cases[] = {
        {"M 2000 -> 50", 'm', [](ViewerSettings& v) { v.maxFiles = 2000; }, 6,
         [](const ViewerSettings& v) { return v.maxFiles == 50; }, true},
        {"M 500 -> 550", 'M', [](ViewerSettings& v) { v.maxFiles = 500; }, 6,
         [](const ViewerSettings& v) { return v.maxFiles == 550; }, true},
        {"H 68 -> 14", 'h', [](ViewerSettings& v) { v.descriptionWidth = 68; }, 6,
         [](const ViewerSettings& v) { return v.descriptionWidth == 14; }, true},
        {"H 66 -> 68", 'H', [](ViewerSettings& v) { v.descriptionWidth = 66; }, 6,
         [](const ViewerSettings& v) { return v.descriptionWidth == 68; }, true},
        {"+ 30 -> 0", '+', [](ViewerSettings& v) { v.slidePause = 30; }, 1,
         [](const ViewerSettings& v) { return v.slidePause == 0; }, false},
        {"+ 3 -> 4", '+', [](ViewerSettings& v) { v.slidePause = 3; }, 1,
         [](const ViewerSettings& v) { return v.slidePause == 4; }, false},
        {"- 0 stays 0", '-', [](ViewerSettings& v) { v.slidePause = 0; }, 1,
         [](const ViewerSettings& v) { return v.slidePause == 0; }, false},
        {"W 16 -> 0", 'W', [](ViewerSettings& v) { v.twiddle = 16; }, 1,
         [](const ViewerSettings& v) { return v.twiddle == 0; }, false},
        {"A file info", 'a', [](ViewerSettings& v) { v.set(settings::fileInfo, true); }, 6,
         [](const ViewerSettings& v) { return !v.has(settings::fileInfo); }, false},
        {"B descriptions", 'B', [](ViewerSettings& v) { v.set(settings::descriptions, false); }, 6,
         [](const ViewerSettings& v) { return v.has(settings::descriptions); }, false},
        {"D drives", 'd', [](ViewerSettings& v) { v.set(settings::showDrives, true); }, 2,
         [](const ViewerSettings& v) { return !v.has(settings::showDrives); }, false},
        {"T tree", 't', [](ViewerSettings& v) { v.set(settings::dirTree, true); }, 2,
         [](const ViewerSettings& v) { return !v.has(settings::dirTree); }, false},
        {"L file size", 'L', [](ViewerSettings& v) { v.set(settings::showFileSize, false); }, 4,
         [](const ViewerSettings& v) { return v.has(settings::showFileSize); }, false},
        {"X fifty lines", 'x', [](ViewerSettings& v) { v.set(settings::fiftyLines, false); }, 4,
         [](const ViewerSettings& v) { return v.has(settings::fiftyLines); }, false},
        {"O order re-sorts only", 'o', [](ViewerSettings& v) { v.set(settings::ascending, true); }, 8,
         [](const ViewerSettings& v) { return !v.has(settings::ascending); }, false},
        {"S no list", 's', [](ViewerSettings& v) { v.set(settings::noList, false); }, 1,
         [](const ViewerSettings& v) { return v.has(settings::noList); }, false},
        {"P beep", 'p', [](ViewerSettings& v) { v.set(settings::beep, true); }, 1,
         [](const ViewerSettings& v) { return !v.has(settings::beep); }, false},
        {"I buffer", 'I', [](ViewerSettings& v) { v.set(settings::useBuffer, false); }, 1,
         [](const ViewerSettings& v) { return v.has(settings::useBuffer); }, false},
        {"G lock mode", 'g', [](ViewerSettings& v) { v.set(settings::lockModeForShrink, false); }, 1,
         [](const ViewerSettings& v) { return v.has(settings::lockModeForShrink); }, false},
        {"unknown key", 'k', [](ViewerSettings&) {}, 0,
         [](const ViewerSettings& v) { return v.listFlags == ViewerSettings().listFlags; }, false},
        {"extended key", 0x4100, [](ViewerSettings&) {}, 0,
         [](const ViewerSettings& v) { return v.viewFlags == ViewerSettings().viewFlags; }, false},
    };
    // A static local can be used by the lambda without a capture, so the lambda can count calls
    // while staying captureless.
    static int releases;
    for (const Case& c : cases) {
        // Every case starts from the defaults, which the unknown-key cases compare against
        // ViewerSettings().
        settings::resetState();
        c.before(vs());
        releases = 0;
        EXPECT_EQ(settings::otherDefaultsKey(c.key, [] { ++releases; }), c.result) << c.what;
        EXPECT_TRUE(c.after(vs())) << c.what;
        EXPECT_EQ(releases, c.releases ? 1 : 0) << c.what;
    }
    // The setup program has no list to release.
    vs().maxFiles = 100;
    // Without a callback, M still steps maxFiles by 50, from 100 to 150.
    EXPECT_EQ(settings::otherDefaultsKey('M'), 6);
    EXPECT_EQ(vs().maxFiles, 150);
}

TEST_F(Menus, OtherDefaultsScreen) {
    settings::openTextBox(40, 19);
    vs().twiddle = 5;
    settings::otherDefaultsScreen();
    // maxFiles is printed in four columns inside the parentheses, and twiddle 5 is shown as 15%.
    EXPECT_EQ(boxLines(16), (std::vector<std::string>{
                                "Maximum # of files in list ( 500)?",
                                "show Drives (Y) | dir Tree (Y)",
                                "show fiLe size? (Y)",
                                "file Order is (ascending)",
                                "use defaults File (Y)",
                                "show Error messages? (Y)",
                                "beeP: on  | use buffer [I]: off",
                                "slideshow Pause (+,-) =  3 sec",
                                "Clear screen before draw is off",
                                "order is Rgb | 50 line teXt: off",
                                "tWiddle = 15% | file liSt is on",
                                "clear during panning is (V) off",
                                "lock video mode for shrink (G) off",
                                "text line(Y) off | title is(Z) off",
                                "file info(A):on  | 4DOS info(B):on",
                                "4DOS width(H) = 14",
                            }));
    vs().twiddle = 0;
    settings::otherDefaultsScreen();
    // Twiddle 0 prints as 0%, padded to two columns.
    EXPECT_EQ(boxLines(11)[10], "tWiddle =  0% | file liSt is on");
}

// A line of one character keeps the old mask, and a longer line replaces it. Del removes the
// current mask and moves the rest up. Esc ends the editor but keeps earlier edits. editMasks
// returns 1 only when a mask changed. In the Del case, nine keys cover eight positions with none
// left over, so Del does not advance to the next mask.
TEST_F(Menus, EditMasks) {
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        int result;
        std::array<std::string, 8> masks;
    } cases[] = {
        {"one character leaves the mask",
         {'x', pc::key::enter, pc::key::esc},
         0,
         {"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""}},
        {"five characters replace it",
         {'*', '.', 'p', 'n', 'g', pc::key::enter, pc::key::esc},
         1,
         {"*.png", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""}},
        {"Del on mask 2 moves the rest up",
         {pc::key::enter, pc::key::del, pc::key::enter, pc::key::enter, pc::key::enter, pc::key::enter, pc::key::enter,
          pc::key::enter, pc::key::enter},
         1,
         {"*.gif", "*.p?m", "*.tga", "*.bmp", "", "", "", ""}},
        {"Esc keeps what was changed before",
         {pc::key::enter, 'a', '.', 'b', pc::key::enter, 'c', '.', 'd', pc::key::esc},
         1,
         {"*.gif", "a.b", "*.p?m", "*.tga", "*.bmp", "", "", ""}},
        {"Enter through all eight",
         std::vector<uint16_t>(8, pc::key::enter),
         0,
         {"*.gif", "*.jpg", "*.p?m", "*.tga", "*.bmp", "", "", ""}},
    };
    for (const Case& c : cases) {
        settings::resetState();
        settings::openTextBox(40, 10);
        // Values below 0x100 are characters and are turned into BIOS words; larger values are
        // already BIOS words.
        for (uint16_t k : c.keys) press(k < 0x100 ? pc::biosWordForChar(uint8_t(k)) : k);
        EXPECT_EQ(settings::editMasks(), c.result) << c.what;
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(vs().masks[i], c.masks[i]) << c.what << " mask " << i + 1;
        // No keys may remain, which shows the editor stopped exactly after the last expected key.
        EXPECT_TRUE(keys_.queue.empty() && !machine_->bda().keyWaiting()) << c.what << ": keys left over";
        // The queue is cleared so that leftover keys from a failed case cannot feed the next one.
        keys_.queue.clear();
    }
}

TEST_F(Menus, EditMasksShowsTheMaskRightAligned) {
    settings::openTextBox(40, 10);
    press(pc::key::esc);
    settings::editMasks();
    // The prompt line comes first, then the current mask right-aligned in its field.
    EXPECT_EQ(boxLines(2), (std::vector<std::string>{"Enter, Del to continue or delete", "Mask #1 :        *.gif"}));
}

}  // namespace
