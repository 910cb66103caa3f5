// The window front-end between SDL's events and the machine: keys land in the BIOS buffer, Ctrl+C
// and closing the window become signals 2 and 15, PrintScreen saves the screen, and a present
// shows the machine's own scan-out.
#include "frontends/window/window_frontend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace frontend {
namespace {

// Each test gets a fresh machine and a window front-end attached to it, so keys, signals and
// screenshots from one test never reach another.
class WindowFrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the front-end opens so SDL picks the offscreen video driver and the software
        // renderer, and the tests need no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        pc::Machine::install(&machine);
        WindowView::Options o;
        // The window keeps its own size instead of following the machine's video mode.
        o.followModeSize = false;
        std::string error;
        front = WindowFrontend::open(o, error);
        ASSERT_TRUE(front) << error;
        machine.setFrontend(front.get());
    }
    void TearDown() override {
        // The machine lets go of the front-end before the front-end is destroyed, so it never
        // holds a pointer to a freed one.
        machine.setFrontend(nullptr);
        front.reset();
        pc::Machine::install(nullptr);
    }
    // Only the type, keysym and modifiers are set; the rest stays zeroed.
    SDL_Event key(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    // Declared before front, so it is destroyed after it.
    pc::Machine machine;
    std::unique_ptr<WindowFrontend> front;
};

TEST_F(WindowFrontendTest, KeysReachTheBiosBufferAndSignalsTheMachine) {
    EXPECT_TRUE(front->handleEvent(machine, key(SDLK_F7)));
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "N");
    EXPECT_TRUE(front->handleEvent(machine, t));
    ASSERT_TRUE(machine.bda().keyWaiting());
    // Keys come out in the order they went in: first the F7 key, then the typed text.
    EXPECT_EQ(machine.bda().popKey(), 0x4100);
    EXPECT_EQ(machine.bda().popKey(), 0x314E);
    EXPECT_FALSE(machine.bda().keyWaiting());

    // The handler reports the event as handled, but the result is a pending signal, not a buffered
    // key.
    EXPECT_TRUE(front->handleEvent(machine, key(SDLK_c, KMOD_LCTRL)));
    EXPECT_TRUE(machine.signals().pending(pc::kSigInt));
    EXPECT_FALSE(machine.bda().keyWaiting()) << "Ctrl+C is a signal, not a key";

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    // The close event must carry the view's own window id.
    close.window.windowID = front->view().windowId();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_TRUE(front->handleEvent(machine, close));
    EXPECT_TRUE(machine.signals().pending(pc::kSigTerm));
}

TEST_F(WindowFrontendTest, FullBufferDropsKeysAsTheBiosDoes) {
    // Forty presses, far more than the buffer can hold.
    for (int i = 0; i < 40; ++i) front->handleEvent(machine, key(SDLK_DOWN));
    int taken = 0;
    while (machine.bda().keyWaiting()) {
        EXPECT_EQ(machine.bda().popKey(), 0x5000);
        ++taken;
    }
    EXPECT_EQ(taken, 15);  // a 16-word ring holds 15 keys
}

TEST_F(WindowFrontendTest, PresentShowsTheScanOutAndPrintScreenSavesIt) {
    front->present(machine);
    pc::Screen s = machine.scanOut();
    EXPECT_EQ(front->view().lastScreen().rgb, s.rgb);
    EXPECT_EQ(front->view().title(), "glimt — " + modeDescription(s));

    char tmpl[] = "/tmp/window-front-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::filesystem::path old = std::filesystem::current_path();
    // The screenshot goes to the current directory, so the test works from a fresh temporary one
    // and switches back before listing it.
    std::filesystem::current_path(tmpl);
    EXPECT_FALSE(front->handleEvent(machine, key(SDLK_PRINTSCREEN))) << "PrintScreen is no key for the program";
    std::filesystem::current_path(old);
    int shots = 0;
    for (auto& e : std::filesystem::directory_iterator(tmpl)) {
        // rfind at position 0 tests that the name starts with "glimt-".
        EXPECT_EQ(e.path().filename().string().rfind("glimt-", 0), 0u);
        EXPECT_GT(std::filesystem::file_size(e.path()), 100u);
        ++shots;
    }
    EXPECT_EQ(shots, 1);
    // Removes the directory and its screenshot.
    std::filesystem::remove_all(tmpl);
    EXPECT_FALSE(machine.bda().keyWaiting());
}

}  // namespace
}  // namespace frontend
