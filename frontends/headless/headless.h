// The headless front-end: keys come from a key script, the screen goes to files on request, tones
// go to tones.log, and the clock is virtual. It shows nothing by itself.
//
// How the script is played: the tokens form a queue. When the program blocks for a key, the
// directives at the head of the queue run, then the next key is typed. At a poll only a key
// written with ~ is typed, again after the directives before it. A signal directive returns at
// once so that the signal reaches the program at this very safe point; the script goes on at the
// next one. Directives after the last key run when the program ends, so "Esc @text=last" dumps
// the screen the program leaves behind.
//
// No run can hang: when the program blocks with the script used up, or goes a million polls or
// ten minutes of virtual time without blocking for a key, the run ends with exit code 3 and a
// message on standard error. The second limit holds whether or not keys are left, since a
// program that never blocks would otherwise never meet the end of the script.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/headless/key_script.h"
#include "platform/frontend.h"

namespace headless {

constexpr int kScriptExit = 3;
constexpr uint64_t kMaxPollsWithoutWait = 1000000;
constexpr uint32_t kMaxMsWithoutWait = 10u * 60 * 1000;

class HeadlessFrontend : public pc::Frontend {
public:
    // `dumpDir` must exist; `programName` prefixes the messages on standard error.
    HeadlessFrontend(std::vector<ScriptToken> script, std::string dumpDir, std::string programName);

    void present(pc::Machine& m) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override;
    void tone(pc::Machine& m, uint32_t frequencyHz, uint32_t durationMs) override;
    // Runs the trailing directives and, when the screen is in a text mode, copies its lines to
    // standard output (trailing blank lines dropped).
    void finish(pc::Machine& m, int code) override;

    // Whether keys remain unplayed (for tests).
    bool keysLeft() const;
    // Where finish() copies the screen; standard output unless a test changes it.
    void setOutput(std::FILE* out) { out_ = out; }

private:
    // Runs the directives from the head of the queue up to `end`. False when a signal was
    // raised, so that it is delivered before anything else happens.
    bool runDirectives(pc::Machine& m, size_t end);
    void runDirective(pc::Machine& m, const ScriptToken& t);
    [[noreturn]] void endRun(const std::string& why);
    size_t nextKey() const;

    std::vector<ScriptToken> script_;
    size_t pos_ = 0;
    std::string dumpDir_, programName_;
    uint64_t pollsSinceWait_ = 0;
    uint32_t lastWaitMs_ = 0;
    std::FILE* out_ = stdout;
};

}  // namespace headless
