// The SDL window that shows scanned-out screens: one streaming texture of the screen's own size,
// drawn into the largest area of the mode's display aspect that fits the window (nearest-pixel
// scaling, black borders). Knows nothing of the machine, so tests drive it with plain Screens.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/window/screen_geometry.h"
#include "platform/frontend.h"

namespace frontend {

class WindowView {
public:
    struct Options {
        std::string programName = "glimt";
        // Size the window to each new mode (a person's window); tests fix the size instead.
        bool followModeSize = true;
        int initialWidth = 640, initialHeight = 480;
    };

    // Initialises SDL video and creates the window, hidden until the first screen arrives.
    // Returns null with `error` set when no display can be opened.
    static std::unique_ptr<WindowView> open(const Options& options, std::string& error);
    ~WindowView();
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    // Shows the screen when it differs from the one shown; returns true when it drew.
    bool show(const pc::Screen& s);
    // Draws the last screen again (after a resize or an expose).
    void redraw();
    void toggleFullScreen();
    void setSize(int width, int height);

    const pc::Screen& lastScreen() const { return screen_; }
    // Where the screen lands in the window's drawable area.
    Rect screenRect() const;
    // The window's drawable contents as RGB, for tests and checks.
    bool readBack(std::vector<uint8_t>& rgb, int& width, int& height);
    uint32_t windowId() const { return SDL_GetWindowID(window_); }
    std::string title() const { return SDL_GetWindowTitle(window_); }

private:
    WindowView() = default;
    void drawFrame();
    void render();
    void updateTitle();
    void fitWindowToMode();

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    pc::Screen screen_;
    uint64_t shownHash_ = 0;
    bool shownAny_ = false;
    std::string title_;
    Aspect aspect_;
};

}  // namespace frontend
