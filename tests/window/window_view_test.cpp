// The window drawn by SDL's offscreen driver and read back from its renderer: every pixel inside
// the screen's area must be one of the screen pixels it covers (nearest sampling, no blending, no
// channel swaps, no offset), every pixel outside it black.
#include "frontends/window/window_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "frontends/window/screen_geometry.h"

namespace frontend {
namespace {

pc::Screen patternScreen(int w, int h, int depth, bool text = false) {
    pc::Screen s;
    s.width = w;
    s.height = h;
    s.depthBits = depth;
    s.text = text;
    if (text) {
        s.columns = 80;
        s.rows = 25;
        s.cells.assign(80 * 25, 0x0720);
    }
    s.rgb.resize(size_t(w) * h * 3);
    // Neighbours differ in every channel and nothing is black, so a shift, a swap or a blend shows.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &s.rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(1 + x % 251);
            p[1] = uint8_t(1 + y % 241);
            p[2] = uint8_t(1 + (x * 13 + y * 7) % 250);
        }
    return s;
}

// `renderDriver` empty: SDL's first choice (OpenGL through the offscreen driver's EGL where
// available, which shows that nearest sampling holds on the GPU path too).
std::unique_ptr<WindowView> openView(int w, int h, const char* renderDriver = "") {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", renderDriver, 1);
    WindowView::Options o;
    o.followModeSize = false;
    o.initialWidth = w;
    o.initialHeight = h;
    std::string error;
    auto v = WindowView::open(o, error);
    EXPECT_TRUE(v) << error;
    return v;
}

// Checks the read-back window against the screen scaled into `expected`.
void expectScaled(WindowView& v, const pc::Screen& s, Rect expected) {
    std::vector<uint8_t> out;
    int ow = 0, oh = 0;
    ASSERT_TRUE(v.readBack(out, ow, oh));
    ASSERT_EQ(v.screenRect(), expected);
    long exact = 0;
    for (int dy = 0; dy < oh; ++dy)
        for (int dx = 0; dx < ow; ++dx) {
            const uint8_t* p = &out[(size_t(dy) * ow + dx) * 3];
            bool inside =
                dx >= expected.x && dx < expected.x + expected.w && dy >= expected.y && dy < expected.y + expected.h;
            if (!inside) {
                ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "border at " << dx << "," << dy;
                continue;
            }
            // The source pixels this window pixel's footprint touches.
            double sx0 = double(dx - expected.x) * s.width / expected.w;
            double sx1 = double(dx - expected.x + 1) * s.width / expected.w;
            double sy0 = double(dy - expected.y) * s.height / expected.h;
            double sy1 = double(dy - expected.y + 1) * s.height / expected.h;
            int x0 = int(sx0), x1 = std::min(s.width - 1, int(std::ceil(sx1)) - 1);
            int y0 = int(sy0), y1 = std::min(s.height - 1, int(std::ceil(sy1)) - 1);
            bool found = false;
            for (int sy = y0; sy <= y1 && !found; ++sy)
                for (int sx = x0; sx <= x1 && !found; ++sx) {
                    const uint8_t* q = &s.rgb[(size_t(sy) * s.width + sx) * 3];
                    found = p[0] == q[0] && p[1] == q[1] && p[2] == q[2];
                }
            ASSERT_TRUE(found) << "window pixel " << dx << "," << dy << " is " << int(p[0]) << "," << int(p[1]) << ","
                               << int(p[2]) << ", not a screen pixel under it (" << x0 << ".." << x1 << ", " << y0
                               << ".." << y1 << ")";
            exact += (x0 == x1 && y0 == y1);
        }
    // Enough pixels had one candidate only that a misplaced picture could not pass (when enlarging;
    // a reduced picture leaves a choice for every pixel).
    if (expected.w >= s.width && expected.h >= s.height) {
        EXPECT_GT(exact, long(expected.w) * expected.h / 20);
    }
}

TEST(WindowView, TextScreenFillsFourByThree) {
    auto v = openView(800, 600);
    ASSERT_TRUE(v);
    pc::Screen s = patternScreen(720, 400, 0, true);
    ASSERT_TRUE(v->show(s));
    expectScaled(*v, s, {0, 0, 800, 600});
    EXPECT_EQ(v->title(), "glimt — 80×25 text");
}

TEST(WindowView, LowResolutionPaletteModeFillsFourByThreeWithBorders) {
    auto v = openView(1000, 600);
    ASSERT_TRUE(v);
    pc::Screen s = patternScreen(320, 200, 8);
    ASSERT_TRUE(v->show(s));
    expectScaled(*v, s, {100, 0, 800, 600});
    EXPECT_EQ(v->title(), "glimt — 320×200 256 colours");
}

TEST(WindowView, TrueColourModeKeepsSquarePixels) {
    auto v = openView(1000, 700);
    ASSERT_TRUE(v);
    pc::Screen s = patternScreen(640, 480, 24);
    ASSERT_TRUE(v->show(s));
    expectScaled(*v, s, {33, 0, 933, 700});
    EXPECT_EQ(v->title(), "glimt — 640×480 16M colours");
}

TEST(WindowView, FollowsResizeAndDrawsOnlyChangedScreens) {
    // The offscreen driver's OpenGL surface keeps its first size, so resizing is checked on the
    // software renderer.
    auto v = openView(640, 480, "software");
    ASSERT_TRUE(v);
    pc::Screen s = patternScreen(800, 600, 8);
    EXPECT_TRUE(v->show(s));
    EXPECT_FALSE(v->show(s)) << "an unchanged screen is drawn again";
    s.rgb[12345] ^= 0x40;
    EXPECT_TRUE(v->show(s));
    v->setSize(400, 600);
    expectScaled(*v, s, {0, 150, 400, 300});
    v->setSize(1200, 1000);
    expectScaled(*v, s, {0, 50, 1200, 900});
}

}  // namespace
}  // namespace frontend
