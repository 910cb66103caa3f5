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

// DAC round trip of an 8-bit value in a palette mode: 6 bits kept, widened as the front-end does.
int dac(int v) { return ((v >> 2) << 2) | (v >> 6); }
int fiveBits(int v) { return ((v >> 3) << 3) | (v >> 5); }

TEST_F(Viewing, CandidateExampleChoosesTheDeepestFittingMode) {
    const std::vector<VideoMode> modes = {k640x480x8, k800x600x8, k1024x768x8, k640x480x15};
    tools::RgbPicture p = gradient(1024, 768);
    put("big.ppm", tools::writePpm(p));

    writeConfig(modes);
    ASSERT_EQ(run("@shot=plain Esc", {"big.ppm", "+exit"}).code, 0);
    Image s = shot("plain");
    EXPECT_EQ(s.width, 1024);  // the 15-bit 640 x 480 mode is too small
    EXPECT_EQ(s.height, 768);

    // svgaLockout: only the 15-bit mode is offered; it is the tallest, and the picture shrinks by 2.
    writeConfig(modes, [](settings::ViewerSettings& v) { v.set(settings::svgaLockout, true); });
    ASSERT_EQ(run("@shot=locked Esc", {"big.ppm", "+exit"}).code, 0);
    Image l = shot("locked");
    ASSERT_EQ(l.width, 640);
    ASSERT_EQ(l.height, 480);
    for (int y : {0, 100, 383})
        for (int x : {0, 255, 511}) {
            const uint8_t* want = &p.rgb[(size_t(2 * y) * 1024 + 2 * x) * 3];
            const uint8_t* got = l.at(64 + x, 48 + y);
            EXPECT_EQ(got[0], fiveBits(want[0])) << x << "," << y;
            EXPECT_EQ(got[1], fiveBits(want[1])) << x << "," << y;
            EXPECT_EQ(got[2], fiveBits(want[2])) << x << "," << y;
        }
}

TEST_F(Viewing, TwiddleLetsASlightlyLargerPictureFit) {
    put("pic.ppm", tools::writePpm(gradient(660, 490)));
    struct Case {
        int twiddle;
        int width;
    } cases[] = {{2, 640}, {0, 800}};
    for (const Case& c : cases) {
        writeConfig({k640x480x24, k800x600x24}, [&](settings::ViewerSettings& v) { v.twiddle = int16_t(c.twiddle); });
        ASSERT_EQ(run("@shot=t Esc", {"pic.ppm", "+exit"}).code, 0);
        EXPECT_EQ(shot("t").width, c.width) << "twiddle " << c.twiddle;
    }
}

TEST_F(Viewing, GifWithoutPaletteModesFailsBeforeTheScreenChanges) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::showErrors, true); });
    tools::RgbPicture p = gradient(16, 16);
    put("pic.gif", tools::writeGifFromRgb(p));
    Outcome r = run("@shot=waiting @text=waiting x @text=box x", {"pic.gif", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(shot("waiting").width, 720);  // still the text screen
    std::string box = text("box");
    EXPECT_TRUE(has(box, "Need SVGA modes for GIFs")) << box;
    EXPECT_TRUE(has(box, "Memory left in near heap:")) << box;
    EXPECT_TRUE(has(box, "Bytes above highest block in far heap:")) << box;
    EXPECT_TRUE(has(box, "Hit any key.")) << box;
    EXPECT_TRUE(has(tones(), "45 450")) << tones();
}

TEST_F(Viewing, BrokenFileShowsTheErrorBoxOnlyWhenErrorsAreShown) {
    std::vector<uint8_t> broken = tools::writePpm(gradient(64, 64));
    broken.resize(40);  // the rows are missing
    put("bad.ppm", broken);
    for (bool showErrors : {true, false}) {
        writeConfig({k640x480x24}, [&](settings::ViewerSettings& v) { v.set(settings::showErrors, showErrors); });
        fs::remove(base_ / "shots" / "tones.log");
        Outcome r = run(showErrors ? "x @text=box x" : "x @text=box", {"bad.ppm", "+exit"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(tones(), "45 450\n");
        std::string box = text("box");
        EXPECT_EQ(has(box, "Memory left in near heap:"), showErrors) << box;
    }
}

TEST_F(Viewing, ErrorBoxShowsWhatThePicturePoolStillAllows) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::showErrors, true); });
    std::vector<uint8_t> broken = tools::writePpm(gradient(64, 64));
    broken.resize(40);
    put("bad.ppm", broken);
    setenv("JPEGMEM", "2m", 1);
    Outcome r = run("x @text=box x", {"bad.ppm", "+exit"});
    unsetenv("JPEGMEM");
    ASSERT_EQ(r.code, 0) << r.out;
    std::string box = text("box");
    size_t at = box.find("Bytes above highest block in far heap:");
    ASSERT_NE(at, std::string::npos) << box;
    unsigned long bytes = std::stoul(box.substr(box.find_first_of("0123456789", at)));
    EXPECT_GT(bytes, 1900000ul);  // the 2 MB budget less the picture's few rows
    EXPECT_LE(bytes, 2000000ul);
}

TEST_F(Viewing, GifInAFourBitModeIsShownInSixteenGreys) {
    writeConfig({k640x480x4});
    // Four colours whose greys differ: (30R + 59G + 11B) / 1594.
    std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<uint8_t> indices(8 * 2);
    for (int i = 0; i < 16; ++i) indices[size_t(i)] = uint8_t(i / 2 % 4);
    put("pic.gif", tools::writeGif(8, 2, indices, palette));
    ASSERT_EQ(run("@shot=g Esc", {"pic.gif", "+exit"}).code, 0);
    Image s = shot("g");
    ASSERT_EQ(s.width, 640);
    const int greys[4] = {30 * 255 / 1594, 59 * 255 / 1594, 11 * 255 / 1594, 100 * 255 / 1594};
    for (int x = 0; x < 8; ++x) {
        const uint8_t* c = s.at(312 + x, 239);  // a planar line starts on a byte
        const int level = greys[x / 2 % 4];
        EXPECT_EQ(c[0], dac(16 * level + 8)) << x;
        EXPECT_EQ(c[1], c[0]);
        EXPECT_EQ(c[2], c[0]);
    }
}

TEST_F(Viewing, TrueColourTargaInAnEightBitModeIsGrey) {
    writeConfig({k640x480x8});
    tools::RgbPicture p = gradient(32, 32);
    put("pic.tga", tools::writeTarga(p));
    ASSERT_EQ(run("@shot=t Esc", {"pic.tga", "+exit"}).code, 0);
    Image s = shot("t");
    int distinct = 0, last = -1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t* c = s.at(304 + x, 224 + y);
            ASSERT_EQ(c[0], c[1]);
            ASSERT_EQ(c[1], c[2]);
            if (c[0] != last) ++distinct;
            last = c[0];
        }
    EXPECT_GT(distinct, 16);  // a ramp of greys, not one colour
}

TEST_F(Viewing, NDuringDecodingGoesOnToTheNextPicture) {
    writeConfig({k640x480x24});
    put("a.ppm", tools::writePpm(gradient(600, 400)));
    tools::RgbPicture b = gradient(20, 20);
    for (auto& v : b.rgb) v = uint8_t(255 - v);
    put("b.ppm", tools::writePpm(b));
    Outcome r = run("~n @shot=b Esc", {"a.ppm", "b.ppm", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;
    expectPictureAt(shot("b"), b, 310, 230);
    EXPECT_EQ(tones(), "");  // no failure tone for a picture the user left
}

// Without the video-mode menu the screen keeps the previous picture's mode until the next one
// enters its own: no text screen flashes up between pictures named on the command line.
TEST_F(Viewing, NextPictureKeepsThePreviousModeUntilItEntersItsOwn) {
    writeConfig({k640x480x24});
    tools::RgbPicture a = gradient(40, 30);
    put("a.ppm", tools::writePpm(a));
    put("b.ppm", tools::writePpm(gradient(20, 20)));
    // b's first poll (it drops the x) comes after its mode choice, before its mode is entered.
    Outcome r = run("Esc @shot=between ~x Esc", {"a.ppm", "b.ppm", "+exit"});
    ASSERT_EQ(r.code, 0) << r.out;
    Image between = shot("between");
    ASSERT_EQ(between.width, 640) << "a " << between.width << "x" << between.height << " screen";
    expectPictureAt(between, a, 300, 225);
}

TEST_F(Viewing, SlideModeReadsNoKeysAndShowsNoErrors) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::showErrors, true); });
    put("a.ppm", tools::writePpm(gradient(20, 20)));
    std::vector<uint8_t> broken = tools::writePpm(gradient(64, 64));
    broken.resize(40);
    put("bad.ppm", broken);
    // An empty key script: any wait for a key would end the run with code 3.
    Outcome r = run("", {"+controls", "a.ppm", "bad.ppm", "+exit"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(tones(), "45 450\n");
}

}  // namespace
}  // namespace viewing_test
