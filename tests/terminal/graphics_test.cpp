/*
 * Tests how the terminal front-end picks a drawing method and colour mode, fits a picture into the
 * cell grid, and renders a screen as coloured cells or as sixel or kitty escape output.
 * Environment lookups go through a lambda over each case's own map, so the result depends only on
 * that case's variables. Rendered symbol output is replayed into VtModel, whose per-cell SGR
 * record shows which cells were coloured and which were never written. The last test drives
 * parseHostOptions, where a command-line flag and one environment variable compete.
 */
#include <gtest/gtest.h>

#include <map>

#include "frontends/terminal/graphics_renderer.h"
#include "tests/terminal/vt_model.h"

namespace frontend {
namespace {

TEST(TerminalGraphics, MethodFromEnvironment) {
    struct Case {
        std::map<std::string, std::string> env;
        GraphicsMethod method;
    } cases[] = {
        {{{"TERM", "xterm-256color"}}, GraphicsMethod::symbols},
        {{{"TERM", "xterm-kitty"}}, GraphicsMethod::kitty},
        {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, GraphicsMethod::kitty},
        {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "WezTerm"}}, GraphicsMethod::kitty},
        {{{"TERM", "foot"}}, GraphicsMethod::sixel},
        {{{"TERM", "mlterm"}}, GraphicsMethod::sixel},
        {{{"TERM", "xterm-kitty"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, GraphicsMethod::symbols},
        {{{"TERM", "screen-256color"}}, GraphicsMethod::symbols},
        {{{"TERM", "linux"}}, GraphicsMethod::symbols},
        {{}, GraphicsMethod::symbols},
    };
    for (const Case& c : cases) {
        // Names missing from the case's map read as nullptr, the same convention getenv uses for
        // unset variables.
        auto env = [&c](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        // The failure message names the case by its TERM value, or nothing when TERM is unset.
        EXPECT_EQ(graphicsMethodFromEnvironment(env), c.method) << (c.env.count("TERM") ? c.env.at("TERM") : "");
    }
    GraphicsMethod m;
    EXPECT_TRUE(parseGraphicsMethod("sixel", m));
    EXPECT_EQ(m, GraphicsMethod::sixel);
    // Parsing is case-sensitive, and an empty name is rejected rather than taken as a default.
    EXPECT_FALSE(parseGraphicsMethod("Sixel", m));
    EXPECT_FALSE(parseGraphicsMethod("", m));
}

TEST(TerminalGraphics, ColourModeFromEnvironment) {
    // A first argument of "truecolor" or "24bit" gives truecolour whatever the second says;
    // otherwise "tmux-256color" as the second gives indexed256, and empty or null values fall back
    // to basic16.
    EXPECT_EQ(colourModeFromEnvironment("truecolor", "xterm"), ColourMode::truecolour);
    EXPECT_EQ(colourModeFromEnvironment("24bit", "linux"), ColourMode::truecolour);
    EXPECT_EQ(colourModeFromEnvironment(nullptr, "tmux-256color"), ColourMode::indexed256);
    EXPECT_EQ(colourModeFromEnvironment("", "xterm"), ColourMode::basic16);
    EXPECT_EQ(colourModeFromEnvironment(nullptr, nullptr), ColourMode::basic16);
}

TEST(TerminalGraphics, AreaKeepsTheDisplayAspect) {
    struct Case {
        int cols, rows, cw, ch;
        Aspect aspect;
        CellArea area;
    } cases[] = {
        // 80x25 cells of 8x16 pixels = 640x400; a 4:3 picture is 533x400 of them.
        {80, 25, 8, 16, {4, 3}, {6, 0, 67, 25}},
        {200, 60, 8, 16, {4, 3}, {20, 0, 160, 60}},
        {200, 60, 8, 16, {800, 600}, {20, 0, 160, 60}},
        {80, 60, 8, 16, {4, 3}, {0, 15, 80, 30}},  // tall terminal: letter-boxed
        {80, 24, 0, 0, {4, 3}, {8, 0, 64, 24}},    // cell size unknown: 8x16 assumed
        {1, 1, 8, 16, {4, 3}, {0, 0, 1, 1}},
        {0, 24, 8, 16, {4, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Worked example for 80x25 cells of 8x16: 640x400 pixels, a 4:3 picture 400 high is 533
        // wide, 533/8 rounds to 67 columns, centred at (80-67)/2 = 6. Only the ratio matters, so
        // 800x600 matches 4:3, and zero columns gives an empty area.
        CellArea a = graphicsArea(c.cols, c.rows, c.cw, c.ch, c.aspect);
        EXPECT_EQ(a, c.area) << c.cols << "x" << c.rows << " got " << a.col << "," << a.row << " " << a.cols << "x"
                             << a.rows;
    }
}

TEST(TerminalGraphics, SymbolsFillTheAreaWithThePicture) {
    pc::Screen s;
    s.width = 320;
    s.height = 200;
    s.depthBits = 8;
    s.rgb.assign(size_t(320 * 200 * 3), 0);
    for (size_t i = 0; i < s.rgb.size(); i += 3) s.rgb[i] = 255;  // all red
    GraphicsRenderer r;
    // The 320x200 screen is not 4:3 itself, yet the area checked below is computed with {4, 3}, so
    // the renderer is expected to use that display aspect.
    std::string out = r.render(s, 80, 25, 8, 16, ColourMode::truecolour, GraphicsMethod::symbols);
    VtModel vt(80, 25);
    vt.apply(out);
    // Inside the area every cell is coloured red; outside nothing was written.
    CellArea a = graphicsArea(80, 25, 8, 16, {4, 3});
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            bool inside = x >= a.col && x < a.col + a.cols && y >= a.row && y < a.row + a.rows;
            // An empty SGR string means nothing was ever drawn in that cell.
            const std::string& sgr = vt.sgr[size_t(y * 80 + x)];
            if (inside)
                EXPECT_NE(sgr.find("255;0;0"), std::string::npos) << x << "," << y << ": " << sgr;
            else
                EXPECT_EQ(sgr, "") << x << "," << y;
        }
    // The same picture again draws again (the front-end decides when), without clearing.
    std::string again = r.render(s, 80, 25, 8, 16, ColourMode::truecolour, GraphicsMethod::symbols);
    // Only the first render clears the screen; later renders of the same picture overwrite in
    // place.
    EXPECT_EQ(again.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

TEST(TerminalGraphics, SixelAndKittyProduceTheirProtocols) {
    pc::Screen s;
    s.width = 64;
    s.height = 48;
    s.depthBits = 24;
    s.rgb.assign(size_t(64 * 48 * 3), 90);
    GraphicsRenderer r;
    std::string sixel = r.render(s, 80, 24, 10, 20, ColourMode::truecolour, GraphicsMethod::sixel);
    // ESC P opens a device control string, the wrapper sixel data travels in.
    EXPECT_NE(sixel.find("\x1bP"), std::string::npos);  // device control string
    std::string kitty = r.render(s, 80, 24, 10, 20, ColourMode::truecolour, GraphicsMethod::kitty);
    EXPECT_NE(kitty.find("\x1b_G"), std::string::npos);
    // After a kitty render, leave emits one delete command; a second call finds nothing left to
    // remove and returns empty.
    EXPECT_EQ(r.leave(), "\x1b_Ga=d\x1b\\");  // kitty pictures are removed when text returns
    EXPECT_EQ(r.leave(), "");
}

}  // namespace
}  // namespace frontend

#include "platform/host_options.h"

namespace frontend {
namespace {

TEST(TerminalGraphics, HostOptionChoosesTheMethod) {
    struct Case {
        std::vector<std::string> args;
        const char* env;
        bool ok;
        const char* method;
    } cases[] = {
        {{"--terminal-graphics=sixel"}, nullptr, true, "sixel"},
        {{}, "kitty", true, "kitty"},
        {{"--terminal-graphics=symbols"}, "kitty", true, "symbols"},  // the command line wins
        {{}, nullptr, true, ""},                                      // detected later
        {{"--terminal-graphics=png"}, nullptr, false, ""},
        {{}, "iterm", false, ""},
    };
    for (const Case& c : cases) {
        pc::HostOptions o;
        std::string error;
        auto env = [&c](const char* name) -> const char* {
            // Only this variable is answered; every other lookup reads as unset.
            return std::string(name) == "GLIMT_TERMINAL_GRAPHICS" ? c.env : nullptr;
        };
        // Cases: the flag beats the variable, neither leaves an empty method for later detection,
        // and an unknown value from either source fails with an error listing the accepted names.
        EXPECT_EQ(pc::parseHostOptions(c.args, env, o, error), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(o.terminalGraphics, c.method);
        else
            EXPECT_NE(error.find("kitty, sixel, symbols"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace frontend
