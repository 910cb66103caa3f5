#include "frontends/window/window_view.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace frontend {

namespace {

// X11 takes the window title as UTF-8 only when the character type locale is UTF-8; the programs
// never set one, so without this the title would lose its dash and "×". Only LC_CTYPE changes,
// and bytes above 7Fh classify alike in the C and the UTF-8 locales.
void useUtf8CharacterTypes() {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    if (now && std::strcmp(now, "C") != 0 && std::strcmp(now, "POSIX") != 0) return;
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C");
}

}  // namespace

std::unique_ptr<WindowView> WindowView::open(const Options& options, std::string& error) {
    useUtf8CharacterTypes();
    // The host turns Ctrl+C in the launching shell into the programs' own signal; SDL must not
    // take it over as a quit request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<WindowView> v(new WindowView());
    v->options_ = options;
    v->window_ = SDL_CreateWindow(options.programName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.initialWidth, 1), std::max(options.initialHeight, 1),
                                  SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (v->window_) v->renderer_ = SDL_CreateRenderer(v->window_, -1, 0);
    if (!v->renderer_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;  // the destructor releases what was made
    }
    SDL_StartTextInput();
    return v;
}

WindowView::~WindowView() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Rect WindowView::screenRect() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return fitRect(w, h, aspect_);
}

bool WindowView::show(const pc::Screen& s) {
    if (s.width <= 0 || s.height <= 0 || s.rgb.size() < size_t(s.width) * size_t(s.height) * 3) return false;
    uint64_t h = screenHash(s);
    if (shownAny_ && h == shownHash_) return false;
    bool newGeometry = !shownAny_ || s.width != screen_.width || s.height != screen_.height || s.text != screen_.text;
    screen_ = s;
    shownHash_ = h;
    aspect_ = displayAspect(s);

    if (!texture_ || textureW_ != s.width || textureH_ != s.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
        textureW_ = texture_ ? s.width : 0;
        textureH_ = texture_ ? s.height : 0;
    }
    if (texture_) SDL_UpdateTexture(texture_, nullptr, s.rgb.data(), s.width * 3);
    updateTitle();
    if (newGeometry && options_.followModeSize) fitWindowToMode();
    if (!shownAny_) SDL_ShowWindow(window_);
    shownAny_ = true;
    render();
    return true;
}

void WindowView::redraw() {
    if (shownAny_) render();
}

void WindowView::drawFrame() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (texture_) {
        Rect r = screenRect();
        SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
}

void WindowView::render() {
    drawFrame();
    SDL_RenderPresent(renderer_);
}

void WindowView::updateTitle() {
    std::string title = options_.programName + " — " + modeDescription(screen_);
    if (title != title_) {
        title_ = title;
        SDL_SetWindowTitle(window_, title.c_str());
    }
}

void WindowView::fitWindowToMode() {
    uint32_t flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) return;
    // The mode at its display aspect, enlarged by a whole factor while it fits the desktop, so that
    // small modes are not postage stamps and large ones are not cut.
    int w = screen_.width;
    int h = int(int64_t(w) * aspect_.height / aspect_.width);
    SDL_Rect usable{0, 0, 1024, 768};
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, 1024, 768};
    int maxW = std::max(320, usable.w * 9 / 10), maxH = std::max(240, usable.h * 9 / 10);
    int k = std::max(1, std::min(maxW / std::max(w, 1), maxH / std::max(h, 1)));
    w *= k;
    h *= k;
    if (w > maxW || h > maxH) {
        Rect r = fitRect(maxW, maxH, aspect_);
        w = r.w;
        h = r.h;
    }
    setSize(w, h);
    // A window grown for a larger mode would hang off the desktop where it stood.
    if (display >= 0)
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

void WindowView::setSize(int width, int height) {
    SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
    if (shownAny_) render();
}

void WindowView::toggleFullScreen() {
    bool full = SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw();
}

bool WindowView::readBack(std::vector<uint8_t>& rgb, int& width, int& height) {
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) return false;
    // Draw again without presenting, so the read sees this frame whatever the back buffer held.
    drawFrame();
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), width * 3) == 0;
}

}  // namespace frontend
