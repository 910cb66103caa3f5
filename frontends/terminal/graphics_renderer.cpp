/*
 * Chooses a terminal graphics method from a name or from the environment, works out the centred
 * cell area a picture takes, and turns a pc::Screen's RGB frame into terminal bytes through
 * libchafa. GraphicsRenderer holds a chafa terminal description built once in its constructor and
 * used by every render, along with the area and method last drawn; render compares against them to
 * decide whether to clear the screen first, and leave resets them so the next render starts over.
 * Neither method writes to the terminal; each returns the bytes to send.
 */
#include "frontends/terminal/graphics_renderer.h"

#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The process environment, handed to chafa_term_db_detect in the constructor.
extern char** environ;

namespace frontend {

bool parseGraphicsMethod(const std::string& name, GraphicsMethod& out) {
    if (name == "symbols")
        out = GraphicsMethod::symbols;
    else if (name == "sixel")
        out = GraphicsMethod::sixel;
    else if (name == "kitty")
        out = GraphicsMethod::kitty;
    else
        return false;
    return true;
}

// Any value but sixel and kitty, symbols included, is named "symbols".
const char* graphicsMethodName(GraphicsMethod m) {
    switch (m) {
        case GraphicsMethod::sixel: return "sixel";
        case GraphicsMethod::kitty: return "kitty";
        default: return "symbols";
    }
}

GraphicsMethod graphicsMethodFromEnvironment(const std::function<const char*(const char*)>& env) {
    auto value = [&env](const char* name) {
        const char* v = env(name);
        return std::string(v ? v : "");
    };
    std::string term = value("TERM"), program = value("TERM_PROGRAM");
    // The multiplexer test comes first, so even kitty under tmux gets symbols; rfind(prefix, 0) ==
    // 0 is a prefix test, matching for instance "screen-256color".
    if (!value("TMUX").empty() || term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0)
        return GraphicsMethod::symbols;
    if (!value("KITTY_WINDOW_ID").empty() || term == "xterm-kitty" || program == "WezTerm" || program == "ghostty" ||
        term == "xterm-ghostty")
        return GraphicsMethod::kitty;
    for (const char* t : {"foot", "mlterm", "yaft", "contour"})
        if (term.rfind(t, 0) == 0) return GraphicsMethod::sixel;
    if (program == "mintty" || program == "iTerm.app") return GraphicsMethod::sixel;
    return GraphicsMethod::symbols;
}

CellArea graphicsArea(int termCols, int termRows, int cellW, int cellH, Aspect aspect) {
    // A terminal of no cells gives an empty area, which render treats as nothing to draw.
    if (termCols <= 0 || termRows <= 0) return {};
    cellW = cellW > 0 ? cellW : 8;
    cellH = cellH > 0 ? cellH : 16;
    Rect px = fitRect(termCols * cellW, termRows * cellH, aspect);
    // Rounds the fitted pixel size to the nearest whole cell and clamps it to at least one cell
    // and at most the terminal: 636 pixels of 8-pixel cells give (636 + 4) / 8 = 80 columns, and
    // in a 100-column terminal the area starts at column 10.
    int cols = std::clamp((px.w + cellW / 2) / cellW, 1, termCols);
    int rows = std::clamp((px.h + cellH / 2) / cellH, 1, termRows);
    return {(termCols - cols) / 2, (termRows - rows) / 2, cols, rows};
}

struct GraphicsRenderer::Chafa {
    ChafaTermInfo* term = nullptr;
};

GraphicsRenderer::GraphicsRenderer() : chafa_(new Chafa) {
    ChafaTermDb* db = chafa_term_db_get_default();
    chafa_->term = chafa_term_db_detect(db, environ);
    // The method may be forced by the person; the fallback knows every protocol's sequences.
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    // The detected description keeps its own sequences and gains only those it lacks; the
    // reference to the fallback is released right after.
    chafa_term_info_supplement(chafa_->term, fallback);
    chafa_term_info_unref(fallback);
}

GraphicsRenderer::~GraphicsRenderer() {
    // The detected description is released only when detection returned one.
    if (chafa_->term) chafa_term_info_unref(chafa_->term);
    delete chafa_;
}

std::string GraphicsRenderer::leave() {
    std::string out;
    // Kitty keeps images apart from the text; they must be deleted explicitly.
    if (drawn_ && lastMethod_ == GraphicsMethod::kitty) out = "\x1b_Ga=d\x1b\\";
    // For symbols and sixels nothing is sent: with drawn_ false, the next render clears the whole
    // screen before drawing.
    drawn_ = false;
    return out;
}

std::string GraphicsRenderer::render(const pc::Screen& s, int termCols, int termRows, int cellW, int cellH,
                                     ColourMode colours, GraphicsMethod method) {
    // A frame whose buffer is shorter than width × height × 3 bytes is refused, so chafa never
    // reads past its end; the products are taken in size_t.
    if (s.width <= 0 || s.height <= 0 || s.rgb.size() < size_t(s.width) * size_t(s.height) * 3) return "";
    CellArea area = graphicsArea(termCols, termRows, cellW, cellH, displayAspect(s));
    if (area.cols <= 0 || area.rows <= 0) return "";
    std::string out;
    // A full clear happens on the first picture, after leave, or when the area or method changed;
    // attributes are reset first so the cleared screen takes the default background.
    if (!drawn_ || !(area == area_) || method != lastMethod_) {
        out += leave();
        out += "\x1b[0m\x1b[2J";
    } else if (method == GraphicsMethod::kitty) {
        out += "\x1b_Ga=d\x1b\\";  // the new picture replaces the old one, not adds to it
    }

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, area.cols, area.rows);
    // The same 8×16 fallback as graphicsArea, so the canvas and the computed area agree on the
    // cell size.
    chafa_canvas_config_set_cell_geometry(config, cellW > 0 ? cellW : 8, cellH > 0 ? cellH : 16);
    chafa_canvas_config_set_pixel_mode(config, method == GraphicsMethod::kitty   ? CHAFA_PIXEL_MODE_KITTY
                                               : method == GraphicsMethod::sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                                 : CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, colours == ColourMode::truecolour   ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                : colours == ColourMode::indexed256 ? CHAFA_CANVAS_MODE_INDEXED_240
                                                                                    : CHAFA_CANVAS_MODE_INDEXED_16);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    // A row stride of width × 3 means the rows are packed with no padding.
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, s.rgb.data(), s.width, s.height, s.width * 3);
    // Only the copied text is kept; the chafa string, canvas and config are all released before
    // the bytes are placed.
    GString* text = chafa_canvas_print(canvas, chafa_->term);
    std::string image(text->str, text->len);
    g_string_free(text, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);

    char move[32];
    // Hides the cursor so that it does not show over the picture.
    out += "\x1b[?25l";
    if (method == GraphicsMethod::symbols) {
        // Symbol rows come separated by newlines; each is placed, since the area may not start at
        // the left edge and the terminal does no carriage return of its own in raw mode.
        size_t start = 0;
        // Stops after area.rows rows or when the text runs out; start <= size lets a last row
        // without a newline through, so "ab\ncd" puts "ab" on the area's first row and "cd" on its
        // second.
        for (int row = 0; start <= image.size() && row < area.rows; ++row) {
            size_t end = image.find('\n', start);
            if (end == std::string::npos) end = image.size();
            std::snprintf(move, sizeof move, "\x1b[%d;%dH", area.row + row + 1, area.col + 1);
            out += move;
            out.append(image, start, end - start);
            start = end + 1;
        }
    } else {
        // Sixel and kitty output is one block, placed once at the area's top-left cell (1-based,
        // as the cursor sequence counts).
        std::snprintf(move, sizeof move, "\x1b[%d;%dH", area.row + 1, area.col + 1);
        out += move;
        out += image;
    }
    out += "\x1b[0m";
    // Recorded so that the next render can tell whether the layout changed.
    area_ = area;
    lastMethod_ = method;
    drawn_ = true;
    return out;
}

}  // namespace frontend
