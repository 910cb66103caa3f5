// Graphics screens in a terminal through libchafa: the scanned-out frame fitted to the terminal at
// the mode's display aspect and centred, as kitty graphics, sixels, or coloured Unicode symbols.
#pragma once

#include <functional>
#include <string>

#include "frontends/terminal/colours.h"
#include "frontends/window/screen_geometry.h"
#include "platform/frontend.h"

namespace frontend {

enum class GraphicsMethod { symbols, sixel, kitty };

// "symbols", "sixel", "kitty"; false for anything else.
bool parseGraphicsMethod(const std::string& name, GraphicsMethod& out);
const char* graphicsMethodName(GraphicsMethod m);

// The best method the environment tells of: kitty's protocol in kitty and terminals that speak it,
// sixels in terminals known for them, else symbols (always inside tmux or screen, which pass
// neither through).
GraphicsMethod graphicsMethodFromEnvironment(const std::function<const char*(const char*)>& env);

// Where the picture goes, in character cells.
struct CellArea {
    int col = 0, row = 0, cols = 0, rows = 0;
    bool operator==(const CellArea&) const = default;
};
// The largest area of `aspect` in a terminal of termCols x termRows cells of cellW x cellH pixels.
CellArea graphicsArea(int termCols, int termRows, int cellW, int cellH, Aspect aspect);

class GraphicsRenderer {
public:
    GraphicsRenderer();
    ~GraphicsRenderer();
    GraphicsRenderer(const GraphicsRenderer&) = delete;
    GraphicsRenderer& operator=(const GraphicsRenderer&) = delete;

    // The bytes that draw `s` (clearing the terminal first when the layout changed).
    std::string render(const pc::Screen& s, int termCols, int termRows, int cellW, int cellH, ColourMode colours,
                       GraphicsMethod method);
    // Forgets the layout, so the next render clears first; removes kitty images from view.
    std::string leave();

private:
    struct Chafa;
    Chafa* chafa_;
    CellArea area_;
    GraphicsMethod lastMethod_ = GraphicsMethod::symbols;
    bool drawn_ = false;
};

}  // namespace frontend
