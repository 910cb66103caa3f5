// The view keys end to end: pans and their step, zoom and mode stepping, colour limits, S, D and R.
#include "display/palette.h"
#include "display/screen_writer.h"
#include "tests/viewing/viewing_fixture.h"
#include "viewer/picture.h"

namespace viewing_test {
namespace {

// A picture whose rows can be told apart: green is the row's low byte, blue its high byte.
tools::RgbPicture rowCoded(int w, int h) {
    tools::RgbPicture p = gradient(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* c = &p.rgb[(size_t(y) * w + x) * 3];
            c[1] = uint8_t(y);
            c[2] = uint8_t((y >> 8) * 60);
        }
    return p;
}

// The picture row shown on screen line 0.
int shownRow(const Image& s) {
    const uint8_t* c = s.at(0, 0);
    return c[1] + (c[2] / 60) * 256;
}

class ViewKeys : public Viewing {
protected:
    void SetUp() override {
        Viewing::SetUp();
        tall = rowCoded(640, 1000);
        put("tall.ppm", tools::writePpm(tall));
    }
    tools::RgbPicture tall;
};

TEST_F(ViewKeys, PanStepFollowsTheMultiplierAndStopsAtTheEdges) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) {
        v.set(settings::panning, true);
        v.set(settings::shrinkEnabled, false);
    });
    // Centre 500, 480 rows visible: the first row is 260; one step is 480 / 16 = 30 rows.
    Outcome r =
        run("@shot=start Down @shot=one F4 Down @shot=four Down @shot=eight "
            "Up Up Up Up Up Up Up Up Up @shot=top Up @shot=still F10 Down Down Down @shot=bottom Esc",
            {"tall.ppm", "+exit"});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(shownRow(shot("start")), 260);
    EXPECT_EQ(shownRow(shot("one")), 290);
    EXPECT_EQ(shownRow(shot("four")), 410);   // F4: four steps per key
    EXPECT_EQ(shownRow(shot("eight")), 520);  // the multiplier stays; the bottom edge stops it
    EXPECT_EQ(shownRow(shot("top")), 0);
    EXPECT_EQ(shownRow(shot("still")), 0);
    EXPECT_EQ(shownRow(shot("bottom")), 520);
}

TEST_F(ViewKeys, DownWithoutKeptRowsChangesNothing) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) {
        v.set(settings::panning, false);
        v.set(settings::shrinkEnabled, false);
    });
    ASSERT_EQ(run("@shot=a Down Down @shot=b Esc", {"tall.ppm", "+exit"}).code, 0);
    EXPECT_EQ(shot("a").rgb, shot("b").rgb);
}

TEST_F(ViewKeys, MinusStepsToTheNextModeOrShrinksWhenTheModeIsLocked) {
    put("pic.ppm", tools::writePpm(gradient(600, 450)));
    for (bool lock : {false, true}) {
        writeConfig({k640x480x24, k800x600x24}, [&](settings::ViewerSettings& v) {
            v.set(settings::panAlways, true);
            v.set(settings::shrinkEnabled, false);
            v.twiddle = 0;
            v.set(settings::lockModeForShrink, lock);
        });
        ASSERT_EQ(run("@shot=before - @shot=after Esc", {"pic.ppm", "+exit"}).code, 0);
        EXPECT_EQ(shot("before").width, 640);
        Image b = shot("after");
        EXPECT_EQ(b.width, lock ? 640 : 800) << "lock " << lock;
        // Shrunk by 2 the picture is 300 x 225, centred: its first pixel lands at (170, 127).
        if (lock) {
            EXPECT_EQ(0, std::memcmp(b.at(170, 127), &gradient(600, 450).rgb[0], 3));
        }
    }
}

TEST_F(ViewKeys, PlusStepsBackToTheEarlierModeAndThenZooms) {
    put("pic.ppm", tools::writePpm(gradient(1000, 700)));
    writeConfig({k640x480x24, k800x600x24}, [](settings::ViewerSettings& v) {
        v.set(settings::panning, true);
        v.set(settings::shrinkEnabled, false);
        v.twiddle = 0;
    });
    ASSERT_EQ(run("+ @shot=mode + @shot=zoom - @shot=unzoom - @shot=next Esc", {"pic.ppm", "+exit"}).code, 0);
    EXPECT_EQ(shot("mode").width, 640);
    Image z = shot("zoom");
    EXPECT_EQ(z.width, 640);
    // Zoomed twice: every picture pixel covers 2 x 2 screen pixels.
    for (int x = 0; x < 20; x += 2) {
        EXPECT_EQ(0, std::memcmp(z.at(x, 10), z.at(x + 1, 10), 3));
        EXPECT_EQ(0, std::memcmp(z.at(x, 10), z.at(x, 11), 3));
    }
    EXPECT_NE(0, std::memcmp(z.at(0, 10), z.at(2, 10), 3));
    EXPECT_EQ(shot("unzoom").width, 640);  // "-" undoes the zoom before stepping
    EXPECT_EQ(shot("next").width, 800);
}

TEST_F(ViewKeys, BrightnessStopsAt64AndSaveStoresTheValues) {
    writeConfig({k640x480x8});
    put("pic.gif", tools::writeGifFromRgb(gradient(20, 20)));
    std::string keys;
    for (int i = 0; i < 70; ++i) keys += "PgUp ";
    keys += "F10 7 7 7 7 7 Home S S S Esc";
    ASSERT_EQ(run(keys, {"pic.gif", "+exit"}).code, 0);
    std::vector<uint8_t> vu = fileBytes("glimt.vu");
    ASSERT_EQ(vu.size(), 28u);  // three S presses leave one record
    EXPECT_EQ(std::string(reinterpret_cast<char*>(vu.data())), "PIC.GIF");
    EXPECT_EQ(vu[15], 0xC8);  // offset1 = 5 x 40
    EXPECT_EQ(vu[18], 40);    // contrast 4 x 10
    EXPECT_EQ(vu[19], 64);    // brightness stopped at 64
    EXPECT_EQ(vu[24] | vu[25] << 8, 640);
}

TEST_F(ViewKeys, RThenSStoresNeutralValuesAndDForgetsThem) {
    writeConfig({k640x480x8});
    put("pic.gif", tools::writeGifFromRgb(gradient(20, 20)));
    ASSERT_EQ(run("7 8 9 PgUp End R S Esc", {"pic.gif", "+exit"}).code, 0);
    std::vector<uint8_t> vu = fileBytes("glimt.vu");
    ASSERT_EQ(vu.size(), 28u);
    for (int i = 15; i <= 19; ++i) EXPECT_EQ(vu[size_t(i)], 0) << i;
    ASSERT_EQ(run("D Esc", {"pic.gif", "+exit"}).code, 0);
    EXPECT_EQ(fileBytes("glimt.vu").size(), 0u);
}

TEST_F(ViewKeys, SavedColoursComeBackOnlyWithTheDefaultsFile) {
    put("pic.ppm", tools::writePpm(gradient(20, 20)));
    for (bool useFile : {true, false}) {
        writeConfig({k640x480x24}, [&](settings::ViewerSettings& v) { v.set(settings::useDefaultsFile, useFile); });
        ASSERT_EQ(run("@shot=neutral 7 7 S Esc", {"pic.ppm", "+exit"}).code, 0);
        ASSERT_EQ(run("@shot=again D Esc", {"pic.ppm", "+exit"}).code, 0);
        EXPECT_EQ(shot("neutral").rgb == shot("again").rgb, !useFile) << "useDefaultsFile " << useFile;
    }
}

// A medium-quality 4:2:0 JPEG in a 15-bit mode with a saved adjustment: the next time it is shown
// the adjustment is on the screen from the start, exactly as the key had left it (one key: several
// act on the screen one after another, which the saved values, applied at once, need not repeat).
TEST_F(ViewKeys, SavedAdjustmentOfAMediumQualityJpegIsShown) {
    // 15 bits: no pixel straddles two banks (such 24-bit pixels are left as they are on the screen).
    writeConfig({k640x480x15}, [](settings::ViewerSettings& v) { v.set(settings::highQuality, false); });
    put("pic.jpg", writeJpeg(gradient(320, 240), 75));
    ASSERT_EQ(run("@shot=neutral F10 7 @shot=adjusted S Esc", {"pic.jpg", "+exit"}).code, 0);
    ASSERT_EQ(fileBytes("glimt.vu").size(), 28u);
    ASSERT_EQ(run("@shot=again Esc", {"pic.jpg", "+exit"}).code, 0);
    Image neutral = shot("neutral"), adjusted = shot("adjusted"), again = shot("again");
    ASSERT_NE(neutral.rgb, adjusted.rgb);
    EXPECT_EQ(again.rgb, adjusted.rgb);
}

// Brightness and contrast stop at +-64; reaching the limit (not only passing it) makes the next
// redraw run to its end.
TEST(LimitedAdd, ReachingTheLimitClearsRedrawInterruptible) {
    struct Case {
        uint16_t key;
        int16_t brightness, contrast;
        int16_t wantBrightness, wantContrast;
        bool interruptible;
    };
    constexpr uint16_t kPgUp = 0x4900, kPgDn = 0x5100, kHome = 0x4700, kEnd = 0x4F00;
    const Case cases[] = {
        {kPgUp, 62, 0, 63, 0, true},    {kPgUp, 63, 0, 64, 0, false}, {kPgUp, 64, 0, 64, 0, false},
        {kPgDn, -63, 0, -64, 0, false}, {kHome, 0, 60, 0, 64, false}, {kEnd, 0, -60, 0, -64, false},
        {kHome, 0, 62, 0, 64, false},   {kEnd, 0, -56, 0, -60, true},
    };
    for (const Case& c : cases) {
        auto& p = display::palette;
        p.brightness = c.brightness;
        p.contrast = c.contrast;
        display::screenWriter.redrawInterruptible = 1;
        viewer::actOnViewKey(c.key, 1);
        EXPECT_EQ(p.brightness, c.wantBrightness) << c.key << " " << c.brightness << " " << c.contrast;
        EXPECT_EQ(p.contrast, c.wantContrast) << c.key << " " << c.brightness << " " << c.contrast;
        EXPECT_EQ(display::screenWriter.redrawInterruptible != 0, c.interruptible)
            << c.key << " " << c.brightness << " " << c.contrast;
    }
    display::palette.brightness = display::palette.contrast = 0;
}

}  // namespace
}  // namespace viewing_test
