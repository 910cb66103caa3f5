// Picture viewing end to end: mode choice, colour reduction, the video-mode menu, failures.
#include "tests/viewing/viewing_fixture.h"

namespace viewing_test {
namespace {

// Where a picture smaller than the screen lands: centred.
void expectPictureAt(const Image& screen, const tools::RgbPicture& p, int x0, int y0) {
    ASSERT_GE(screen.width, x0 + p.width);
    ASSERT_GE(screen.height, y0 + p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* want = &p.rgb[(size_t(y) * p.width + x) * 3];
            const uint8_t* got = screen.at(x0 + x, y0 + y);
            ASSERT_TRUE(want[0] == got[0] && want[1] == got[1] && want[2] == got[2])
                << "pixel " << x << "," << y << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2])
                << " got " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
        }
}

TEST_F(Viewing, CommandLinePictureIsShownWithoutTheMenuAndExitIsZero) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::previewMenu, true); });
    tools::RgbPicture p = gradient(40, 30);
    put("pic.ppm", tools::writePpm(p));
    Outcome r = run("@shot=pic Esc", {"pic.ppm", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;
    Image s = shot("pic");
    ASSERT_EQ(s.width, 640);
    expectPictureAt(s, p, (640 - 40) / 2, (480 - 30) / 2);
}

}  // namespace
}  // namespace viewing_test
