/*
 * Plays a script of tokens into a running program. Keys go into the BIOS keyboard buffer, and the
 * directives before each key (screenshots, text dumps, clock waits, signals) run first, in script
 * order. pos_ marks the next token. Tokens up to the next key are run when the program waits for a
 * key, or at a poll when that key is marked atPoll. A program that goes too long without waiting
 * is ended by throwing ProgramExit with kScriptExit. finish runs any trailing directives and
 * prints the final text screen.
 */
#include "frontends/headless/headless.h"

#include <cstdio>

#include "frontends/headless/dumps.h"
#include "platform/bda.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/signals.h"

namespace headless {

HeadlessFrontend::HeadlessFrontend(std::vector<ScriptToken> script, std::string dumpDir, std::string programName)
    : script_(std::move(script)), dumpDir_(std::move(dumpDir)), programName_(std::move(programName)) {
    // An empty directory means the current one, so dump paths never start with "/".
    if (dumpDir_.empty()) dumpDir_ = ".";
}

size_t HeadlessFrontend::nextKey() const {
    // Returns script_.size() when no key token is left.
    size_t k = pos_;
    while (k < script_.size() && script_[k].kind != ScriptToken::key) ++k;
    return k;
}

bool HeadlessFrontend::keysLeft() const { return nextKey() < script_.size(); }

void HeadlessFrontend::endRun(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", programName_.c_str(), why.c_str());
    throw pc::ProgramExit{kScriptExit};
}

bool HeadlessFrontend::runDirectives(pc::Machine& m, size_t end) {
    while (pos_ < end) {
        const ScriptToken& t = script_[pos_++];
        runDirective(m, t);
        // Stops after a signal so the program can react before any later token. pos_ has already
        // moved past the signal.
        if (t.kind == ScriptToken::sigint || t.kind == ScriptToken::sigterm) return false;
    }
    return true;
}

void HeadlessFrontend::runDirective(pc::Machine& m, const ScriptToken& t) {
    std::string error;
    switch (t.kind) {
        case ScriptToken::shot: {
            pc::Screen s = m.scanOut();
            if (!writePng(dumpDir_ + "/" + t.name + ".png", s.width, s.height, s.rgb, error))
                std::fprintf(stderr, "%s: %s: %s\n", programName_.c_str(), t.source.c_str(), error.c_str());
            break;
        }
        case ScriptToken::text: {
            pc::Screen s = m.scanOut();
            if (!writeTextDump(dumpDir_ + "/" + t.name, s, error))
                std::fprintf(stderr, "%s: %s: %s\n", programName_.c_str(), t.source.c_str(), error.c_str());
            break;
        }
        case ScriptToken::wait: m.clock().advance(t.ms); break;
        case ScriptToken::sigint: m.signals().raise(pc::kSigInt); break;
        case ScriptToken::sigterm: m.signals().raise(pc::kSigTerm); break;
        case ScriptToken::key: break;
    }
}

void HeadlessFrontend::pumpInput(pc::Machine& m, bool programWaits) {
    if (programWaits) {
        // A wait resets both limits, the poll count and the time.
        pollsSinceWait_ = 0;
        lastWaitMs_ = m.clock().millis();
        size_t k = nextKey();
        // When a signal came first, the key stays unpushed until the next call.
        if (!runDirectives(m, k)) return;
        if (k >= script_.size()) endRun("the key script ran out while the program waited for a key");
        // A full buffer leaves pos_ on the key so the next call tries it again. The directives
        // before it have already run and will not repeat.
        if (m.bda().pushKey(script_[k].code)) pos_ = k + 1;
        // The timer restarts after the directives because a wait token has moved the clock
        // forward.
        lastWaitMs_ = m.clock().millis();
        return;
    }
    ++pollsSinceWait_;
    size_t k = nextKey();
    // A key not marked atPoll is kept for the program's next wait.
    if (k < script_.size() && script_[k].atPoll) {
        if (!runDirectives(m, k)) return;
        // A full buffer keeps the key for a later poll, as a typist waits for the beeping to stop.
        if (m.bda().pushKey(script_[k].code)) pos_ = k + 1;
    }
    // Either limit ends the run. The message says whether keys were still left in the script.
    if (pollsSinceWait_ >= kMaxPollsWithoutWait || m.clock().millis() - lastWaitMs_ >= kMaxMsWithoutWait)
        endRun(keysLeft() ? "the program went a million polls or ten minutes without waiting for the key "
                            "script's next key"
                          : "the key script ran out and the program went a million polls or ten minutes "
                            "without waiting for a key");
}

void HeadlessFrontend::tone(pc::Machine& m, uint32_t frequencyHz, uint32_t durationMs) {
    std::string path = dumpDir_ + "/tones.log";
    // The log is opened for each tone and appended to, so every line is on disk even when the run
    // ends abruptly.
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        std::perror((programName_ + ": " + path).c_str());
        return;
    }
    std::fprintf(f, "%u %u\n", frequencyHz, durationMs);
    std::fclose(f);
}

void HeadlessFrontend::finish(pc::Machine& m, int code) {
    // Trailing directives run only when no key is left; with keys left they are skipped.
    if (!keysLeft()) {
        // Signals raised here have no program left to reach.
        while (pos_ < script_.size()) runDirective(m, script_[pos_++]);
    }
    pc::Screen s = m.scanOut();
    // A program that ends in a graphics mode prints nothing.
    if (!s.text) return;
    std::vector<std::string> lines = textLines(s);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

}  // namespace headless
