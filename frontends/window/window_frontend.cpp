#include "frontends/window/window_frontend.h"

#include <cstdio>
#include <ctime>

#include "frontends/headless/dumps.h"
#include "frontends/window/screenshot.h"
#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace frontend {

namespace {
// How long one waiting pump may block before handing control back, so that signals raised from
// outside the window (the host's Ctrl+C) are delivered promptly.
constexpr uint32_t kWaitSliceMs = 250;
constexpr int kEventPollMs = 50;
}  // namespace

std::unique_ptr<WindowFrontend> WindowFrontend::open(const WindowView::Options& options, std::string& error) {
    std::unique_ptr<WindowView> view = WindowView::open(options, error);
    if (!view) return nullptr;
    return std::unique_ptr<WindowFrontend>(new WindowFrontend(std::move(view)));
}

void WindowFrontend::present(pc::Machine& m) { view_->show(m.scanOut()); }

bool WindowFrontend::handleEvent(pc::Machine& m, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: m.signals().raise(pc::kSigTerm); return true;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != view_->windowId()) return false;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                m.signals().raise(pc::kSigTerm);
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                view_->redraw();
            return false;
        default: break;
    }
    bool gave = false;
    for (const KeyAction& a : keys_.translate(e)) {
        switch (a.kind) {
            case KeyAction::key:
                // A full buffer drops the key, as the BIOS does.
                m.bda().pushKey(a.code);
                gave = true;
                break;
            case KeyAction::interrupt:
                m.signals().raise(pc::kSigInt);
                gave = true;
                break;
            case KeyAction::toggleFullScreen: view_->toggleFullScreen(); break;
            case KeyAction::printScreen: saveScreenshotNow(m); break;
        }
    }
    return gave;
}

void WindowFrontend::pumpInput(pc::Machine& m, bool programWaits) {
    SDL_Event e;
    bool gave = false;
    while (SDL_PollEvent(&e)) gave = handleEvent(m, e) || gave;
    if (!programWaits || gave || m.bda().keyWaiting()) return;
    // The program is blocked on the keyboard: sleep in the event queue rather than spin, keeping
    // the window redrawn, until something for the program arrives or the slice is over.
    uint32_t start = SDL_GetTicks();
    while (SDL_GetTicks() - start < kWaitSliceMs) {
        if (SDL_WaitEventTimeout(&e, kEventPollMs) && handleEvent(m, e)) return;
    }
}

void WindowFrontend::tone(pc::Machine&, uint32_t frequencyHz, uint32_t durationMs) {
    speaker_.play(frequencyHz, durationMs);
}

void WindowFrontend::saveScreenshotNow(pc::Machine& m) {
    std::string error;
    std::string path = saveScreenshot(m.scanOut(), ".", std::time(nullptr), error);
    if (path.empty())
        std::fprintf(stderr, "screenshot not saved: %s\n", error.c_str());
    else
        std::fprintf(stderr, "screenshot saved as %s\n", path.c_str() + (path.rfind("./", 0) == 0 ? 2 : 0));
}

void WindowFrontend::finish(pc::Machine& m, int) {
    // What a DOS program leaves on its text screen is what the user sees after it ends.
    pc::Screen s = m.scanOut();
    if (!s.text) return;
    std::vector<std::string> lines = headless::textLines(s);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& l : lines) std::printf("%s\n", l.c_str());
    std::fflush(stdout);
}

}  // namespace frontend
