// The program's exit reached at a poll inside a JPEG decode: Ctrl+C (signal 2), closing the window
// (signal 15) and the headless run limit. Many of those polls lie inside libjpeg's callbacks (the
// progress hook of the quantizer's histogram pass, the tone of a warning while the input is read);
// others between row groups of the quantizing pass and of a one-pass decode. At every one of them
// the program must end in order: closeDown's text screen and the signal's exit code, or the run
// limit's code, never a crash and never a decode that goes on after closeDown.
#include <cstring>

#include "display/video_mode.h"
#include "platform/signals.h"
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

enum class Exit { sigint, sigterm, runLimit };

// At poll number `target` (counted from the start of the picture) it raises the signal or ends
// the run as the headless front-end's run limit does; at a wait it types Esc.
class ExitAtPoll : public EscAtWaits {
public:
    void poll(pc::Machine& m) override {
        if (++polls != target) return;
        switch (exit) {
            case Exit::sigint: m.signals().raise(pc::kSigInt); break;
            case Exit::sigterm: m.signals().raise(pc::kSigTerm); break;
            case Exit::runLimit: throw pc::ProgramExit{3};
        }
    }
    void tone(pc::Machine&, uint32_t hz, uint32_t) override {
        if (hz == 45) ++errorTones;
    }

    int target = 0, polls = 0, errorTones = 0;
    Exit exit = Exit::sigint;
};

class ExitInDecoding : public InProcess {
protected:
    // Shows `name` once; the exit code the program ended with, or -1 when viewFile returned.
    int viewWithExitAt(const std::string& name, int target, Exit exit) {
        boot();
        display::saveTextMode();
        trap_ = ExitAtPoll{};
        trap_.target = target;
        trap_.exit = exit;
        machine_->setFrontend(&trap_);
        sources::globals.viewDirection = 0;
        try {
            viewer::viewFile(name.c_str());
        } catch (const pc::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }

    // Ends the picture at each of its polls in turn, with each way out.
    void exitAtEveryPoll(const std::string& name) {
        ASSERT_EQ(viewWithExitAt(name, 0, Exit::sigint), -1);
        const int polls = trap_.polls;
        ASSERT_GT(polls, 5) << "the decode polls between its row groups";
        EXPECT_EQ(trap_.waits, 1);  // the view keys' wait, after the last row
        for (Exit exit : {Exit::sigint, Exit::sigterm, Exit::runLimit}) {
            const int want = exit == Exit::sigint ? 2 : exit == Exit::sigterm ? 15 : 3;
            for (int n = 1; n <= polls; ++n) {
                SCOPED_TRACE(name + ", exit " + std::to_string(want) + " at poll " + std::to_string(n));
                ASSERT_EQ(viewWithExitAt(name, n, exit), want);
                EXPECT_EQ(trap_.waits, 0) << "no key was waited for after the exit";
                if (exit == Exit::runLimit) continue;
                // closeDown's text screen, and nothing drawn on it afterwards.
                pc::Screen s = machine_->scanOut();
                ASSERT_TRUE(s.text);
                const std::string text = screenText(s);
                EXPECT_TRUE(has(text, "Glimt version")) << text;
                EXPECT_TRUE(has(text, "Severe exit from signal_catcher")) << text;
            }
        }
    }

    ExitAtPoll trap_;
};

// Two-pass: the histogram pass polls from libjpeg's progress hook, the quantizing pass between row
// groups. One-pass: our quantizer's row groups.
TEST_F(ExitInDecoding, QuantizedPicture) {
    put("pic.jpg", writeJpeg(gradient(200, 150), 90));
    for (bool twoPass : {true, false}) {
        SCOPED_TRACE(twoPass ? "two-pass" : "one-pass");
        writeConfig({k640x480x8}, [&](settings::ViewerSettings& v) { v.set(settings::twoPassQuantizer, twoPass); });
        exitAtEveryPoll("pic.jpg");
    }
}

// A file cut short: its warning sounds the error tone (a delay, so a poll) from inside libjpeg,
// in the histogram pass of a two-pass picture and among the rows of a 24-bit one.
TEST_F(ExitInDecoding, WarningToneInsideLibjpeg) {
    std::vector<uint8_t> cut = writeJpeg(gradient(200, 150), 90);
    cut.resize(cut.size() * 3 / 5);
    put("cut.jpg", cut);
    for (int depth : {display::depth8, display::depth24}) {
        SCOPED_TRACE(depth == display::depth8 ? "two-pass" : "24-bit");
        writeConfig({depth == display::depth8 ? k640x480x8 : k640x480x24},
                    [](settings::ViewerSettings& v) { v.set(settings::twoPassQuantizer, true); });
        ASSERT_EQ(viewWithExitAt("cut.jpg", 0, Exit::sigint), -1);
        EXPECT_EQ(trap_.errorTones, 1);
        exitAtEveryPoll("cut.jpg");
    }
}

// The same through the real program run headless: the signal raised at the sixth poll, inside the
// histogram pass of a two-pass picture (the typed x's are dropped by the abort-key polls).
TEST_F(ExitInDecoding, HeadlessRunEndsWithTheBannerAndTheSignalsCode) {
    writeConfig({k640x480x8}, [](settings::ViewerSettings& v) { v.set(settings::twoPassQuantizer, true); });
    put("pic.jpg", writeJpeg(gradient(200, 150), 90));
    for (const char* signal : {"@sigint", "@sigterm"}) {
        Outcome r = run(std::string("~x ~x ~x ~x ~x ") + signal + " ~x", {"pic.jpg", "+exit"});
        EXPECT_EQ(r.code, std::string(signal) == "@sigint" ? 2 : 15) << r.out;
        EXPECT_TRUE(has(r.out, "Severe exit from signal_catcher")) << r.out;
        EXPECT_TRUE(has(r.out, "Glimt version")) << r.out;
    }
}

}  // namespace
}  // namespace viewing_test
