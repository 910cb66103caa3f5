// Picture viewing driven in-process where the command line cannot show it: the video-mode menu
// (command-line pictures are shown without it), the lock of a screen height, what leaving a picture
// tells the caller, a colour JPEG in a 16-colour mode and the list file of the start directory.
#include "tests/viewing/in_process.h"

#include <set>

#include "display/palette.h"
#include "platform/dos.h"

namespace viewing_test {
namespace {

// The screen line holding `what`, or -1.
int lineWith(const pc::Screen& s, const std::string& what) {
    std::string text = screenText(s);
    size_t at = text.find(what);
    if (at == std::string::npos) return -1;
    return int(std::count(text.begin(), text.begin() + long(at), '\n'));
}
// The text colour of the first character of `what` on the screen, or -1.
int colourOf(const pc::Screen& s, const std::string& what) {
    const int row = lineWith(s, what);
    if (row < 0) return -1;
    std::string line;
    for (int col = 0; col < s.columns; ++col) line += char(s.cells[size_t(row) * s.columns + col] & 0xFF);
    size_t col = line.find(what);
    if (col == std::string::npos) return -1;
    return (s.cells[size_t(row) * s.columns + col + what.find_first_not_of(' ')] >> 8) & 0x0F;
}
constexpr int kLightMagenta = 13, kLightRed = 12, kLightGrey = 7;

TEST_F(InProcess, VideoModeMenuListsTheCandidatesShowsItsHelpAndChoosesTheHighlightedMode) {
    writeConfig({k640x480x24, k800x600x24, k640x480x8},
                [](settings::ViewerSettings& v) { v.set(settings::previewMenu, true); });
    put("pic.ppm", tools::writePpm(gradient(100, 80)));
    const std::string description = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    const std::string line = "pic.ppm " + description + "\r\n";
    put("DESCRIPT.ION", std::vector<uint8_t>(line.begin(), line.end()));
    boot();
    view("pic.ppm", {kF1, key('x'), kDown, kEnter});
    ASSERT_EQ(frontend_.screens.size(), 5u);  // menu, help, menu, menu, picture
    const pc::Screen& menu = frontend_.screens[0];
    std::string text = screenText(menu);
    EXPECT_TRUE(has(text, "File:    pic.ppm,  100 *   80, color")) << text;
    EXPECT_TRUE(has(text, "Video modes (K locks):")) << text;
    // The description, cut to 56 characters.
    EXPECT_TRUE(has(text, description.substr(0, 56))) << text;
    EXPECT_FALSE(has(text, description.substr(0, 57))) << text;
    // One candidate per height, the deepest first: the 8-bit 640 x 480 mode is not offered.
    ASSERT_GE(lineWith(menu, " 640     480"), 0) << text;
    ASSERT_GE(lineWith(menu, " 800     600"), 0) << text;
    EXPECT_EQ(lineWith(menu, "256 colors"), -1) << text;
    // The best fit is highlighted.
    EXPECT_EQ(colourOf(menu, " 640     480"), kLightMagenta);
    EXPECT_EQ(colourOf(menu, " 800     600"), kLightGrey);

    std::string help = screenText(frontend_.screens[1]);
    for (const char* line : {"up/down arrow - select a video mode", "enter - check out that picture", "escape - exit",
                             "P - Panning", "S - adjust Shrinking", "D - Dithering", "G - Grayscale colorspace",
                             "Q - one / two pass Quantizer", "M - this menu on/off", "E - End of pic. beep",
                             "K - lock a video mode", "L - Lockout of SVGA modes for jpegs"})
        EXPECT_TRUE(has(help, line)) << line << "\n" << help;

    EXPECT_EQ(colourOf(frontend_.screens[3], " 800     600"), kLightMagenta);  // Down moved the cursor
    const pc::Screen& shown = frontend_.screens[4];
    EXPECT_FALSE(shown.text);
    EXPECT_EQ(shown.width, 800);
    EXPECT_EQ(frontend_.extraEscapes, 1);  // only the view keys needed one more key
}

TEST_F(InProcess, VideoModeMenuShowsThePicturesOwnShrink) {
    writeConfig({k640x480x24, k1024x768x8}, [](settings::ViewerSettings& v) {
        v.set(settings::previewMenu, true);
        v.set(settings::shrinkEnabled, true);
        v.set(settings::shrinkLocked, false);
        v.twiddle = 0;
    });
    put("pic.ppm", tools::writePpm(gradient(1000, 700)));
    boot();
    settings::state.currentShrink = 5;  // left over from an earlier picture
    // The 1024 x 768 mode fits at 1/1; with the lockout only 640 x 480 remains and needs 1/2.
    view("pic.ppm", {key('L'), kEnter});
    ASSERT_EQ(frontend_.screens.size(), 3u);
    const std::string first = screenText(frontend_.screens[0]), locked = screenText(frontend_.screens[1]);
    EXPECT_TRUE(has(first, "Shrink: 1/1 ")) << first;
    EXPECT_TRUE(has(locked, "Shrink: 1/2 ")) << locked;
    EXPECT_EQ(frontend_.screens[2].width, 640);
}

// A configuration whose last slot was overwritten by a later record: start-up saw a full-colour mode
// that the mode list no longer holds, and the lockout leaves no candidate at all.
TEST_F(InProcess, NoCandidateModeFailsWithAMessage) {
    writeConfig({k640x480x8, k640x480x24}, [](settings::ViewerSettings& v) {
        v.set(settings::svgaLockout, true);
        v.set(settings::showErrors, true);
    });
    put("pic.ppm", tools::writePpm(gradient(40, 30)));
    boot();
    ASSERT_EQ(settings::state.hasHiColourModes, 1);
    settings::state.vs.modeList[1] = k800x600x8;
    EXPECT_EQ(view("pic.ppm"), 0);
    EXPECT_TRUE(frontend_.failureTone());
    EXPECT_TRUE(has(screenText(lastScreen()), "Need SVGA modes for GIFs")) << screenText(lastScreen());
}

TEST_F(InProcess, EscapeInTheMenuAbandonsThePictureSilently) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::previewMenu, true); });
    put("pic.ppm", tools::writePpm(gradient(100, 80)));
    boot();
    EXPECT_EQ(view("pic.ppm", {kEsc}), 0);
    ASSERT_EQ(frontend_.screens.size(), 1u);  // no wait after the menu
    EXPECT_TRUE(frontend_.tones.empty());
    EXPECT_EQ(frontend_.extraEscapes, 0);
}

TEST_F(InProcess, EInTheMenuChangesNothing) {
    writeConfig({k640x480x24, k800x600x24}, [](settings::ViewerSettings& v) {
        v.set(settings::previewMenu, true);
        v.set(settings::beep, false);
    });
    put("pic.ppm", tools::writePpm(gradient(100, 80)));
    boot();
    const settings::ViewerSettings before = settings::state.vs;
    view("pic.ppm", {key('E'), key('e'), kEnter});
    ASSERT_EQ(frontend_.screens.size(), 4u);
    EXPECT_EQ(screenText(frontend_.screens[0]), screenText(frontend_.screens[1]));
    EXPECT_EQ(screenText(frontend_.screens[0]), screenText(frontend_.screens[2]));
    EXPECT_EQ(settings::state.vs.viewFlags, before.viewFlags);
    EXPECT_EQ(settings::state.vs.listFlags, before.listFlags);
    EXPECT_EQ(settings::state.vs.extraFlags, before.extraFlags);
    EXPECT_TRUE(frontend_.tones.empty());  // the end-of-picture beep stays off
}

TEST_F(InProcess, KLocksSixHundredLinesForEveryLaterPicture) {
    writeConfig({k640x480x24, k800x600x24, vesa(1024, 768, display::depth24, 0x118, 3072)},
                [](settings::ViewerSettings& v) {
                    v.set(settings::previewMenu, true);
                    v.set(settings::shrinkEnabled, false);
                    v.twiddle = 0;
                });
    put("small.ppm", tools::writePpm(gradient(100, 80)));
    put("big.ppm", tools::writePpm(gradient(1000, 700)));
    boot();
    view("small.ppm", {kDown, key('K'), kEnter});
    ASSERT_EQ(frontend_.screens.size(), 4u);
    const pc::Screen& locked = frontend_.screens[2];
    EXPECT_TRUE(has(screenText(locked), "Video modes (K unlocks):")) << screenText(locked);
    EXPECT_EQ(colourOf(locked, " 800     600"), kLightRed);
    EXPECT_EQ(colourOf(locked, " 640     480"), kLightGrey);  // no cursor while a height is locked
    EXPECT_EQ(frontend_.screens[3].width, 800);
    EXPECT_EQ(settings::state.vs.lockedHeight, 600);

    // Later pictures, without the menu: the lock wins over the best fit (1024 x 768 here).
    settings::state.vs.set(settings::previewMenu, false);
    for (const char* name : {"big.ppm", "small.ppm"}) {
        view(name);
        EXPECT_EQ(lastScreen().width, 800) << name;
        EXPECT_EQ(lastScreen().height, 600) << name;
    }
}

TEST_F(InProcess, LeavingAPictureTellsTheCallerWhereToGo) {
    writeConfig({k640x480x24});
    put("pic.ppm", tools::writePpm(gradient(40, 30)));
    boot();
    struct Case {
        uint16_t key;
        int direction;
    } cases[] = {{kEsc, 0}, {key('N'), 1}, {key('n'), 1}, {kEnter, 1}, {key('P'), -1}, {key('p'), -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(view("pic.ppm", {key('x'), c.key}), c.direction) << "key " << std::hex << c.key;
        EXPECT_EQ(frontend_.extraEscapes, 0);  // "x" did not leave; the key did
    }
}

TEST_F(InProcess, ColourJpegInASixteenColourModeIsQuantized) {
    writeConfig({k640x480x4});
    tools::RgbPicture p = gradient(64, 48);
    put("pic.jpg", writeJpeg(p));
    boot();
    view("pic.jpg");
    ASSERT_FALSE(frontend_.failureTone());
    const pc::Screen& s = lastScreen();
    ASSERT_EQ(s.depthBits, 4);
    std::set<uint32_t> colours;
    bool colour = false;
    const int x0 = (640 - 64) / 2, y0 = (480 - 48) / 2;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* c = &s.rgb[(size_t(y0 + y) * s.width + x0 + x) * 3];
            colours.insert(uint32_t(c[0]) << 16 | c[1] << 8 | c[2]);
            if (c[0] != c[1] || c[1] != c[2]) colour = true;
        }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 8u);  // a reduction, not one flat colour
    EXPECT_TRUE(colour) << "quantized to colours, not to greys";
}

TEST_F(InProcess, TitleShowsTheWholeFortyCharacterDescription) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::titleLine, true); });
    tools::RgbPicture black = gradient(640, 480);
    std::fill(black.rgb.begin(), black.rgb.end(), 0);
    put("pic.ppm", tools::writePpm(black));
    const std::string line = "pic.ppm 0123456789012345678901234567890123456789\r\n";
    put("DESCRIPT.ION", std::vector<uint8_t>(line.begin(), line.end()));
    boot();
    view("pic.ppm");
    const pc::Screen& s = lastScreen();
    // 40 characters of 8 pixels centred: x 160 to 479, from line 10; the list's 29 would end at 435.
    int left = s.width, right = -1;
    for (int y = 10; y < 26; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.rgb[(size_t(y) * s.width + x) * 3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 160);
    EXPECT_GT(right, 471);  // inside the last character's cell
    EXPECT_LT(right, 480);
}

// A list-file record: name, depth, shrink, the three offsets, contrast, brightness, view words.
std::vector<uint8_t> listRecord(const std::string& name, int8_t offset1) {
    std::vector<uint8_t> r(28, 0);
    std::copy(name.begin(), name.end(), r.begin());
    r[13] = display::depth24;
    r[14] = 1;
    r[15] = uint8_t(offset1);
    return r;
}

TEST_F(InProcess, ListFileOfTheStartDirectoryServesWhenTheCurrentOneHasNone) {
    writeConfig({k640x480x24}, [](settings::ViewerSettings& v) { v.set(settings::useDefaultsFile, true); });
    fs::create_directories(base_ / "c" / "sub");
    put("sub/pic.ppm", tools::writePpm(gradient(40, 30)));
    boot("C:\\SUB\\");
    view("pic.ppm");
    const std::vector<uint8_t> neutral = lastScreen().rgb;
    EXPECT_EQ(viewer::picture.listRecordFound, 0);

    const std::vector<uint8_t> startRecord = listRecord("PIC.PPM", 40);
    put("glimt.vu", startRecord);
    view("pic.ppm", {key('S')});
    EXPECT_EQ(viewer::picture.listRecordFound, 1);
    EXPECT_EQ(display::palette.offset1, 40);
    EXPECT_NE(frontend_.screens[frontend_.screens.size() - 2].rgb, neutral);
    // S writes into the current directory; the start directory's file stays as it was.
    std::vector<uint8_t> own = fileBytes("sub/glimt.vu");
    ASSERT_EQ(own.size(), 28u);
    EXPECT_EQ(own[15], 40);
    EXPECT_EQ(fileBytes("glimt.vu"), startRecord);

    // A list file of its own, even without this picture, is the one read.
    put("sub/glimt.vu", listRecord("OTHER.PPM", 80));
    view("pic.ppm");
    EXPECT_EQ(viewer::picture.listRecordFound, 0);
    EXPECT_EQ(lastScreen().rgb, neutral);
}

}  // namespace
}  // namespace viewing_test

namespace viewing_test {
namespace {

// A photo taken with the camera turned: stored 300 x 500, its Exif block says "turn 90 degrees
// clockwise".
std::vector<uint8_t> turnedPhoto() {
    tools::RgbPicture p;
    p.width = 300;
    p.height = 500;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* c = &p.rgb[(size_t(y) * p.width + x) * 3];
            c[0] = uint8_t(x * 255 / (p.width - 1));
            c[1] = uint8_t(y * 255 / (p.height - 1));
            c[2] = 128;
        }
    std::vector<uint8_t> jpeg = writeJpeg(p);
    // APP1: "Exif", little-endian TIFF header, one directory entry: orientation (0112h), SHORT, 1, 6.
    const std::vector<uint8_t> app1 = {0xFF, 0xE1, 0,    34,   'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                       1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,  0, 0, 0, 0, 0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// With today's files on it is a 500 x 300 picture: it fits 640 x 480, shown turned; without them
// it is the stored 300 x 500, which needs 800 x 600.
TEST_F(InProcess, TurnedPhotoIsShownTurnedInTheModeItsTurnedSizeNeeds) {
    writeConfig({k640x480x24, k800x600x24}, [](settings::ViewerSettings& v) {
        v.set(settings::shrinkEnabled, false);
        v.twiddle = 0;
    });
    put("turned.jpg", turnedPhoto());
    boot();

    view("turned.jpg");
    ASSERT_FALSE(frontend_.failureTone());
    EXPECT_EQ(lastScreen().width, 800) << "as stored without today's files";

    pc::setEnvironmentEntry("GLIMT_MODERN", "on");
    frontend_.screens.clear();
    view("turned.jpg");
    ASSERT_FALSE(frontend_.failureTone());
    const pc::Screen& s = lastScreen();
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.depthBits, 24);
    // The 500 x 300 picture centred: display (x, y) is stored (y, 499 - x).
    struct Probe {
        int x, y, red, green;
    } probes[] = {{0, 0, 0, 255}, {499, 0, 0, 0}, {0, 299, 255, 255}, {499, 299, 255, 0}, {250, 150, 128, 127}};
    for (const Probe& q : probes) {
        const uint8_t* px = &s.rgb[(size_t(90 + q.y) * s.width + 70 + q.x) * 3];
        EXPECT_NEAR(px[0], q.red, 12) << q.x << "," << q.y;
        EXPECT_NEAR(px[1], q.green, 12) << q.x << "," << q.y;
    }
}

// Types N at one poll of the first picture (the user leaving it while it is decoded), Esc at
// every wait, and keeps the screen of each wait.
class NextAtPoll : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (programWaits) {
            screens.push_back(m.scanOut());
            m.bda().pushKey(kEsc);
        } else if (++polls == target) {
            m.bda().pushKey(key('n'));
        }
    }
    void tone(pc::Machine&, uint32_t, uint32_t) override {}
    void finish(pc::Machine&, int) override {}

    int target = 0, polls = 0;
    std::vector<pc::Screen> screens;
};

// A turned photo left at any point of its decoding leaves nothing of its turning behind: the next
// JPEG is shown whole.
TEST_F(InProcess, TurnedPhotoLeftWhileDecodedLeavesTheNextJpegWhole) {
    writeConfig({k640x480x24, k800x600x24}, [](settings::ViewerSettings& v) {
        v.set(settings::shrinkEnabled, false);
        v.twiddle = 0;
    });
    put("turned.jpg", turnedPhoto());
    tools::RgbPicture plain;
    plain.width = plain.height = 40;
    plain.rgb.assign(size_t(plain.width) * plain.height * 3, 200);
    put("plain.jpg", writeJpeg(plain));
    boot();
    pc::setEnvironmentEntry("GLIMT_MODERN", "on");
    NextAtPoll keys;
    machine_->setFrontend(&keys);
    int left = 0;
    for (int target = 1; target < 400; ++target) {
        keys = NextAtPoll{};
        keys.target = target;
        sources::globals.viewDirection = 0;
        viewer::viewFile("turned.jpg");
        if (keys.polls < target) break;  // the N came after the last poll: the photo was shown
        ++left;
        keys.target = 0;
        keys.screens.clear();
        sources::globals.viewDirection = 0;
        viewer::viewFile("plain.jpg");
        ASSERT_FALSE(keys.screens.empty()) << "N at poll " << target;
        const pc::Screen& s = keys.screens.back();
        ASSERT_EQ(s.depthBits, 24) << "N at poll " << target;
        const uint8_t* px = &s.rgb[(size_t(s.height / 2) * s.width + s.width / 2) * 3];
        ASSERT_NEAR(px[0], 200, 4) << "N at poll " << target;
    }
    EXPECT_GT(left, 2);
}

}  // namespace
}  // namespace viewing_test
