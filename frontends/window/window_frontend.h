// The window front-end: the virtual PC's screen in an SDL window, its keyboard from the window's
// key events, its speaker through SDL audio. Alt+Enter toggles full screen and PrintScreen saves
// the screen as a PNG; neither reaches the program. Ctrl+C and Ctrl+Break raise the interrupt
// signal, closing the window the termination signal.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "frontends/window/key_map.h"
#include "frontends/window/speaker.h"
#include "frontends/window/window_view.h"
#include "platform/frontend.h"

namespace frontend {

class WindowFrontend : public pc::Frontend {
public:
    // Null with `error` set when no window can be opened (no display, no video driver).
    static std::unique_ptr<WindowFrontend> open(const WindowView::Options& options, std::string& error);

    void present(pc::Machine& m) override;
    void pumpInput(pc::Machine& m, bool programWaits) override;
    void tone(pc::Machine& m, uint32_t frequencyHz, uint32_t durationMs) override;
    void finish(pc::Machine& m, int code) override;

    // Acts on one SDL event; true when it gave the program something (a key or a signal).
    bool handleEvent(pc::Machine& m, const SDL_Event& e);
    WindowView& view() { return *view_; }

private:
    explicit WindowFrontend(std::unique_ptr<WindowView> view) : view_(std::move(view)) {}
    void saveScreenshotNow(pc::Machine& m);

    std::unique_ptr<WindowView> view_;
    KeyTranslator keys_;
    Speaker speaker_;
};

}  // namespace frontend
