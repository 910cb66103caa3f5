// The terminal front-end: text screens as terminal text, graphics screens through libchafa, keys
// decoded from what the terminal sends, tones as the terminal bell.
//
// The terminal is put in raw mode (no echo, no line editing, no signals from keys: Ctrl+C reaches
// us as a byte and becomes the programs' interrupt signal) on the alternate screen. It is put back
// (settings as they were, cursor shown, colours reset, autowrap on, main screen) on every way
// out: finish(), the destructor, exit() (atexit), a fatal signal or a failed assertion (a handler
// that restores, then lets the signal do what it would have done), and an interrupt or
// termination signal from outside that the host lets end the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "frontends/terminal/colours.h"
#include "frontends/terminal/graphics_renderer.h"
#include "frontends/terminal/key_decoder.h"
#include "frontends/terminal/text_renderer.h"
#include "platform/frontend.h"

namespace frontend {

class TerminalFrontend : public pc::Frontend {
public:
    struct Options {
        std::string programName = "glimt";
        std::optional<GraphicsMethod> graphics;  // unset: from the environment
        int inFd = 0, outFd = 1;
    };

    // Null with `error` set when `outFd` is not a terminal (or its settings cannot be changed).
    static std::unique_ptr<TerminalFrontend> open(const Options& options, std::string& error);
    ~TerminalFrontend() override;

    void present(pc::Machine& m) override;
    void pumpInput(pc::Machine& m, bool programWaits) override;
    void tone(pc::Machine& m, uint32_t frequencyHz, uint32_t durationMs) override;
    void finish(pc::Machine& m, int code) override;

private:
    explicit TerminalFrontend(const Options& options);
    void show(const pc::Screen& s, bool force);
    void drawGraphics();
    void send(const std::string& bytes);
    void readSize();
    bool deliver(pc::Machine& m, const std::vector<TermKey>& keys);
    void armSignals();

    Options options_;
    ColourMode colours_;
    GraphicsMethod graphics_;
    TextRenderer text_;
    GraphicsRenderer picture_;
    KeyDecoder keys_;
    int cols_ = 80, rows_ = 24, cellW_ = 0, cellH_ = 0;
    pc::Screen screen_;
    bool haveScreen_ = false, showingGraphics_ = false, graphicsPending_ = false;
    uint64_t screenHash_ = 0;
    uint32_t lastGraphicsMs_ = 0;
    std::string clipKey_;
    uint32_t noticeUntilMs_ = 0;
    bool noticeShown_ = false;
    bool inputClosed_ = false, signalsArmed_ = false;
};

}  // namespace frontend
