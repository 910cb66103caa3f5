// The slide show: in-process on the virtual clock, where the pause, the order of the slides and the
// keys typed during a show can be seen; and through the built program, the command-line forms.
#include "viewer/slide_show.h"

#include <functional>

#include "platform/clock.h"
#include "platform/ports.h"
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

// Notes when each picture was complete (the end-of-picture beep) and when the next one was shown
// (the first write after it to the sequencer, as a mode is set, or to the palette, as a picture in
// the mode already set gets its colours), types a key at a chosen poll, and lets every poll cost a
// millisecond so that loading takes time on the virtual clock.
class ShowFrontend : public EscAtWaits {
public:
    struct Done {
        uint32_t ms;
        std::string name;
    };
    void attach(pc::Machine& m) {
        m.ports().addObserver([this, &m](const pc::PortAccess& a) {
            const bool out = a.kind == pc::PortAccess::outByte || a.kind == pc::PortAccess::outWord;
            if (out && (a.port == 0x3C4 || a.port == 0x3C8) && armed) {
                modeSets.push_back(m.clock().millis());
                armed = false;
            }
        });
    }
    void poll(pc::Machine& m) override {
        ++polls;
        m.clock().advance(1);
        nowMs = m.clock().millis();
        if (keyAt && keyAt(*this)) {
            m.bda().pushKey(key);
            keyAt = nullptr;
        }
    }
    void tone(pc::Machine& m, uint32_t hz, uint32_t) override {
        if (hz == 1500) {
            done.push_back({m.clock().millis(), viewer::picture.pictureName});
            armed = true;
        } else {
            ++otherTones;
        }
    }

    std::vector<Done> done;
    std::vector<uint32_t> modeSets;
    bool armed = true;
    int polls = 0, otherTones = 0;
    uint32_t nowMs = 0;
    std::function<bool(const ShowFrontend&)> keyAt;
    uint16_t key = 0;
};

class SlideShow : public OnMachine {
protected:
    // Three small GIFs, slides 1 to 3 in list order C, A, B (the show follows the numbers).
    void boot(int16_t pause, bool continuous) {
        writeConfig({k640x480x8}, [&](settings::ViewerSettings& v) {
            v.set(settings::beep, true);
            v.set(settings::previewMenu, true);  // the show switches it off
            v.slidePause = pause;
        });
        for (const char* n : {"A.GIF", "B.GIF", "C.GIF"}) put(n, tools::writeGifFromRgb(gradient(64, 48)));
        ASSERT_NO_FATAL_FAILURE(startMachine(vesa4096(), frontend_));
        frontend_.attach(*machine_);
        display::screenState.currentModeIndex = -1;
        display::sizeLineBuffer(settings::state.vs.modeList);
        settings::state.vs.set(settings::continuousShow, continuous);
        ASSERT_NE(filelist::allocateList(), 0);
        addSlide("C.GIF", 3);
        addSlide("A.GIF", 1);
        addSlide("B.GIF", 2);
    }
    void addSlide(const char* name, int16_t number) {
        filelist::FileEntry e{};
        std::strncpy(e.name, name, 12);
        e.fileSize = 10;
        if (filelist::insertEntry(e, nullptr, filelist::unsorted, 0, number)) ++filelist::state.entryCount;
    }
    std::vector<std::string> shownNames() const {
        std::vector<std::string> out;
        for (auto& d : frontend_.done) out.push_back(d.name);
        return out;
    }
    void expectShowStateCleared(uint16_t viewFlags) {
        const auto& v = settings::state.vs;
        EXPECT_EQ(settings::state.slideMode, 0);
        EXPECT_FALSE(v.has(settings::continuousShow));
        EXPECT_EQ(v.viewFlags, viewFlags);
        EXPECT_EQ(viewer::picture.pictureDoneTime, 0u);
    }

    ShowFrontend frontend_;
};

TEST_F(SlideShow, ThreeSlidesEachStayForThePauseThenAKeyEndsTheShow) {
    boot(5, false);
    const uint16_t flags = settings::state.vs.viewFlags;
    viewer::runSlideShow();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A.GIF", "B.GIF", "C.GIF"}));
    ASSERT_EQ(frontend_.modeSets.size(), 3u);
    for (size_t i = 0; i + 1 < 3; ++i) {
        // From one picture complete to the next one shown, loading included: the pause and no more.
        const uint32_t gap = frontend_.modeSets[i + 1] - frontend_.done[i].ms;
        EXPECT_GE(gap, 5000u) << "after slide " << i + 1;
        EXPECT_LE(gap, 5200u) << "after slide " << i + 1;
    }
    EXPECT_GT(frontend_.polls, 0);
    EXPECT_EQ(frontend_.waits, 1);  // the last slide stays until a key
    EXPECT_EQ(frontend_.otherTones, 0);
    expectShowStateCleared(flags);
}

TEST_F(SlideShow, ASlowSlideFollowsWithoutAnExtraWait) {
    boot(0, false);
    viewer::runSlideShow();
    ASSERT_EQ(frontend_.modeSets.size(), 3u);
    EXPECT_LT(frontend_.modeSets[1] - frontend_.done[0].ms, 1000u);
}

TEST_F(SlideShow, ContinuousShowGoesRoundUntilAKey) {
    boot(1, true);
    const uint16_t flags = settings::state.vs.viewFlags;
    frontend_.key = key('x');  // any key: the picture on the screen finishes, then the show ends
    frontend_.keyAt = [](const ShowFrontend& f) { return f.done.size() == 7; };
    viewer::runSlideShow();
    EXPECT_EQ(shownNames(),
              (std::vector<std::string>{"A.GIF", "B.GIF", "C.GIF", "A.GIF", "B.GIF", "C.GIF", "A.GIF", "B.GIF"}));
    EXPECT_EQ(frontend_.waits, 0);
    expectShowStateCleared(flags);
}

TEST_F(SlideShow, NDuringSlideTwoAbandonsItAndEndsTheShow) {
    boot(2, false);
    const uint16_t flags = settings::state.vs.viewFlags;
    // Slide 2's mode is set and its rows are being drawn.
    frontend_.key = key('N');
    frontend_.keyAt = [](const ShowFrontend& f) { return f.modeSets.size() == 2; };
    viewer::runSlideShow();
    EXPECT_EQ(shownNames(), std::vector<std::string>{"A.GIF"});
    EXPECT_EQ(frontend_.modeSets.size(), 2u);  // slide 3 never shown
    EXPECT_EQ(frontend_.waits, 0);             // no wait for a key afterwards
    EXPECT_EQ(frontend_.otherTones, 0);        // N abandons without a tone
    EXPECT_EQ(sources::globals.viewDirection, 1);
    expectShowStateCleared(flags);
}

TEST_F(SlideShow, AKeyDuringThePauseEndsTheShowAtOnce) {
    struct Case {
        uint16_t key;
        size_t shown;  // Esc abandons the next slide before its mode is set; another key lets it finish
    } cases[] = {{kEsc, 1}, {key('x'), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        frontend_ = ShowFrontend();
        boot(30, true);
        frontend_.key = c.key;
        frontend_.keyAt = [](const ShowFrontend& f) { return f.done.size() == 1 && f.nowMs > f.done[0].ms + 2000; };
        viewer::runSlideShow();
        EXPECT_EQ(frontend_.done.size(), c.shown);
        EXPECT_EQ(frontend_.modeSets.size(), c.shown);
        // The 30-second pause did not run out.
        EXPECT_LT(frontend_.nowMs - frontend_.done[0].ms, 3000u);
        EXPECT_EQ(frontend_.waits, 0);
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(SlideShow, NothingToShow) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool continuous;
    } cases[] = {
        {"no slide 1", [] { filelist::state.list[1].slideNumber = 7; }, false},
        {"every slide gone, continuous",
         [this] {
             for (const char* n : {"A.GIF", "B.GIF", "C.GIF"}) fs::remove(base_ / "c" / n);
         },
         true},
        {"every slide broken before its first row, continuous",
         [this] {
             for (const char* n : {"A.GIF", "B.GIF", "C.GIF"}) put(n, {'G', 'I', 'F', '8'});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frontend_ = ShowFrontend();
        boot(3, c.continuous);
        c.arrange();
        viewer::runSlideShow();  // returns: a show that completes nothing in a round ends
        EXPECT_TRUE(frontend_.done.empty());
        EXPECT_TRUE(frontend_.modeSets.empty());
        EXPECT_EQ(frontend_.waits, 0);
        EXPECT_FALSE(settings::state.vs.has(settings::continuousShow));
        pc::Machine::install(nullptr);
        machine_.reset();
    }
}

TEST_F(SlideShow, AMissingSlideIsPassedOver) {
    boot(4, false);
    fs::remove(base_ / "c" / "B.GIF");
    viewer::runSlideShow();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A.GIF", "C.GIF"}));
    ASSERT_EQ(frontend_.modeSets.size(), 2u);
    // The pause runs from slide 1, not from the attempt at slide 2.
    EXPECT_LE(frontend_.modeSets[1] - frontend_.done[0].ms, 4200u);
}

// ---- The command-line forms, through the built program ------------------------------------------

class SlideShowCommandLine : public Viewing {
protected:
    void SetUp() override {
        Viewing::SetUp();
        writeConfig({k640x480x8}, [](settings::ViewerSettings& v) {
            v.set(settings::beep, true);
            v.slidePause = 2;
        });
        for (const char* n : {"a.gif", "b.gif", "c.gif"}) put(n, tools::writeGifFromRgb(gradient(32, 24)));
    }
    int beeps() {
        std::string t = tones();
        int n = 0;
        for (size_t at = 0; (at = t.find("1500 150", at)) != std::string::npos; ++at) ++n;
        return n;
    }
};

TEST_F(SlideShowCommandLine, Forms) {
    struct Case {
        const char* what;
        std::string keys;
        std::vector<std::string> args;
        int code;
        int beeps;
    } cases[] = {
        // Without controls a picture waits for a view key; with them it does not.
        {"controls", "", {"+controls", "a.gif", "b.gif", "+exit"}, 0, 2},
        {"no controls", "Esc Esc", {"a.gif", "b.gif", "+exit"}, 0, 2},
        {"-controls", "Esc", {"+controls", "a.gif", "-controls", "b.gif", "+exit"}, 0, 2},
        // keypress waits for one key between the pictures.
        {"keypress", "x", {"+controls", "a.gif", "+keypress", "b.gif", "+exit"}, 0, 2},
        {"initshow with a mask numbers the files; slideshow shows them and waits at the end",
         "Esc",
         {"+initshow", "*.gif", "+slideshow", "+exit"},
         0,
         3},
        {"pictures after a mask stay unattended", "", {"+initshow", "*.gif", "a.gif", "+exit"}, 0, 1},
        {"addslide", "Esc", {"+initshow", "+addslide", "b.gif", "+addslide", "a.gif", "+slideshow", "+exit"}, 0, 2},
        {"slideshow without a list does nothing", "", {"+slideshow", "+exit"}, 0, 0},
        {"a continuous show ended by a key at a poll",
         "~Esc",
         {"+initshow", "*.gif", "+continous", "+slideshow", "+exit"},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(base_ / "shots" / "tones.log");
        Outcome r = run(c.keys, c.args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_EQ(beeps(), c.beeps) << tones();
    }
}

TEST_F(SlideShowCommandLine, AddSlideTakesAPathToTheCurrentDirectory) {
    // The host path of a file of drive C:'s current directory names that file; one elsewhere is refused.
    fs::create_directories(base_ / "c" / "sub");
    put("sub/d.gif", tools::writeGifFromRgb(gradient(32, 24)));
    Outcome r = run("Esc", {"+initshow", "+addslide", (base_ / "c" / "b.gif").string(), "+addslide",
                            (base_ / "c" / "sub" / "d.gif").string(), "+slideshow", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(beeps(), 1) << tones();
}

}  // namespace
}  // namespace viewing_test
