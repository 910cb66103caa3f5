// Colour keys and redraws in full-colour modes with kept rows: whatever redraws the window (a pan,
// a pan back, a redraw cut short by the next key), the screen shows the adjusted picture, and the
// part that stays in view keeps its colours pixel for pixel.
#include "tests/viewing/in_process.h"

namespace viewing_test {
namespace {

constexpr uint16_t kPgUp = 0x4900;

// Screen line y of a shot, as bytes.
std::vector<uint8_t> line(const Image& s, int y) {
    return std::vector<uint8_t>(s.rgb.begin() + long(y) * s.width * 3, s.rgb.begin() + long(y + 1) * s.width * 3);
}

class ColourRedraw : public InProcess {
protected:
    void SetUp() override {
        InProcess::SetUp();
        // 800 x 600 in a 640 x 480 mode with panning: the rows are kept, one Down moves 30 rows.
        writeConfig({k640x480x24}, [](settings::ViewerSettings& v) {
            v.set(settings::panning, true);
            v.set(settings::shrinkEnabled, false);
        });
        put("pic.jpg", writeJpeg(gradient(800, 600), 90));
    }
};

TEST_F(ColourRedraw, PanAndPanBackKeepTheAdjustedColours) {
    // Eight brightness steps (the gain changes, so applying them one by one on the screen and all
    // at once would differ), then Down and Up again.
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += "PgUp ";
    Outcome r = run("@shot=neutral " + keys + "@shot=adjusted Down @shot=down Up @shot=back Esc", {"pic.jpg", "+exit"});
    ASSERT_EQ(r.code, 0) << r.out;
    Image neutral = shot("neutral"), adjusted = shot("adjusted"), down = shot("down"), back = shot("back");
    ASSERT_NE(neutral.rgb, adjusted.rgb);
    EXPECT_EQ(back.rgb, adjusted.rgb);
    // After Down, screen line y shows what line y + 30 showed.
    for (int y = 0; y + 30 < 480; ++y) ASSERT_EQ(line(down, y), line(adjusted, y + 30)) << "line " << y;
}

// A pan whose redraw the next key cuts short, then a colour key: the screen ends exactly as when
// the two keys come one after the other (nothing adjusted twice).
TEST_F(ColourRedraw, RedrawCutShortByAColourKeyLeavesNothingAdjustedTwice) {
    const uint16_t together = TypedKeys::kTogether;
    boot();
    view("pic.jpg", {kPgUp, kPgUp, kPgUp, kDown, key('7'), kEsc});
    const pc::Screen apart = lastScreen();
    frontend_.screens.clear();
    view("pic.jpg", {kPgUp, kPgUp, kPgUp, together, kDown, key('7'), kEsc});
    ASSERT_EQ(lastScreen().width, 640);
    EXPECT_EQ(lastScreen().rgb, apart.rgb);
}

// A pan cut short by a pan back: the screen ends as before the pan.
TEST_F(ColourRedraw, PanCutShortByAPanBackEndsAsBefore) {
    const uint16_t together = TypedKeys::kTogether;
    boot();
    view("pic.jpg", {kPgUp, kPgUp, together, kDown, kUp, kEsc});
    const std::vector<pc::Screen>& s = frontend_.screens;
    ASSERT_GE(s.size(), 4u);
    // Screens at the waits: before each PgUp, before Down (and Up), before Esc.
    EXPECT_NE(s[0].rgb, s[2].rgb);
    EXPECT_EQ(s[3].rgb, s[2].rgb);
}

}  // namespace
}  // namespace viewing_test
