/*
 * Tests four window-side helpers directly, with no SDL window: the display aspect and letterbox
 * rectangle used to place the emulated screen, the square-wave samples used for speaker tones, and
 * the naming and writing of screenshot PNGs. Geometry cases are tables checked in loops. The
 * screenshot tests each get their own temporary directory from the fixture.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "frontends/window/screen_geometry.h"
#include "frontends/window/screenshot.h"
#include "frontends/window/speaker.h"

namespace frontend {
namespace {

// Only the ratio is checked, by cross-multiplying in 64 bits, so any equal fraction passes: for
// 720x400 text the result must satisfy width * 3 == height * 4, whether it returns 4:3 or 720:540.
TEST(ScreenGeometry, DisplayAspectOfModes) {
    struct Case {
        int w, h;
        bool text;
        int aw, ah;
    } cases[] = {
        {720, 400, true, 4, 3},   // 80x25 text, 9-dot cells
        {640, 400, true, 4, 3},   // 80x50 text, 8-dot cells
        {320, 200, false, 4, 3},  // stretched by the monitor
        {640, 400, false, 4, 3},     {640, 350, false, 4, 3},         {640, 480, false, 640, 480},  // square pixels
        {800, 600, false, 800, 600}, {1280, 1024, false, 1280, 1024}, {720, 512, false, 720, 512},
    };
    for (const Case& c : cases) {
        Aspect a = displayAspect(c.w, c.h, c.text);
        EXPECT_EQ(int64_t(a.width) * c.ah, int64_t(a.height) * c.aw) << c.w << "x" << c.h;
    }
}

// Each rectangle is {x, y, width, height}: the largest of that aspect inside the output, centred.
// For 1920x1080 at 4:3 the height limits it, 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 =
// 240 on each side; an odd spare pixel goes to the right, since x stays 0 for 801.
TEST(ScreenGeometry, FitRectCentresWithBorders) {
    struct Case {
        int ow, oh;
        Aspect a;
        Rect r;
    } cases[] = {
        {800, 600, {4, 3}, {0, 0, 800, 600}},
        {1920, 1080, {4, 3}, {240, 0, 1440, 1080}},  // pillar-boxed
        {800, 1000, {4, 3}, {0, 200, 800, 600}},     // letter-boxed
        {801, 600, {4, 3}, {0, 0, 800, 600}},        // odd border pixel
        {1, 1, {4, 3}, {0, 0, 1, 1}},                // never empty
        {0, 600, {4, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(fitRect(c.ow, c.oh, c.a), c.r) << c.ow << "x" << c.oh;
}

// The arguments are frequency, length in milliseconds, sample rate and amplitude: 150 ms at 48000
// Hz is 7200 samples, and a 1000 Hz period is 48 samples.
TEST(Speaker, SquareWaveHasTheToneFrequencyAndLength) {
    std::vector<int16_t> w = squareWave(1000, 150, 48000, 1000);
    ASSERT_EQ(w.size(), 7200u);
    int flips = 0;
    for (size_t i = 1; i < w.size(); ++i) flips += (w[i] != w[i - 1]);
    EXPECT_EQ(flips, 299);  // 150 periods, two sign changes each, less the last
    EXPECT_EQ(w[0], 1000);
    EXPECT_EQ(w[24], -1000);  // half a period of 1000 Hz at 48 kHz is 24 samples
    // Inaudible or impossible frequencies keep the length in silence; huge lengths are bounded.
    for (uint32_t f : {0u, 30000u}) {
        std::vector<int16_t> s = squareWave(f, 10, 48000, 1000);
        EXPECT_EQ(s.size(), 480u);
        EXPECT_EQ(std::count(s.begin(), s.end(), 0), 480);
    }
    EXPECT_LE(squareWave(440, 0xFFFFFFFF, 48000, 1000).size(), 48000u * 10);
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/window-shot-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// With TZ set to UTC, local time equals UTC, so the expected name holds on any machine.
TEST_F(Screenshot, NameFollowsLocalTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(screenshotName(std::time_t(1706745599)), "glimt-20240131-235959.png");
}

// Two saves with the same time stamp must not collide: the second name ends in "-2.png".
TEST_F(Screenshot, SavesTheScreenAsRgbPngWithoutOverwriting) {
    pc::Screen s;
    s.width = 3;
    s.height = 2;
    s.rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180};
    std::string error;
    std::string first = saveScreenshot(s, dir, 1706745599, error);
    std::string second = saveScreenshot(s, dir, 1706745599, error);
    ASSERT_FALSE(first.empty()) << error;
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(first, second);
    EXPECT_EQ(second.substr(second.size() - 6), "-2.png");

    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, first.c_str()));
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    EXPECT_EQ(img.width, 3u);
    EXPECT_EQ(img.height, 2u);
    EXPECT_EQ(px, s.rgb);
    // Nothing half-written is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.path().extension() == ".png";
    EXPECT_EQ(files, 2);
}

// A directory that does not exist gives an empty path and an error text; an empty screen is
// refused without creating the file.
TEST_F(Screenshot, ReportsAnUnwritableDirectory) {
    pc::Screen s;
    s.width = s.height = 1;
    s.rgb = {1, 2, 3};
    std::string error;
    EXPECT_EQ(saveScreenshot(s, dir + "/missing", 0, error), "");
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    pc::Screen empty;
    EXPECT_FALSE(writeScreenPng(empty, dir + "/x.png", error));
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
}

}  // namespace
}  // namespace frontend
