// The headless key script: blank-separated tokens, read in order.
//
//   a N + 7           one character each (typed on a US keyboard)
//   Enter Esc F1 ...  named keys (names compared without regard to case)
//   "some text"       each character typed; blanks inside the quotes are typed too
//   ~a ~Esc ~"abc"    delivered at the next poll instead of when the program waits
//   @shot=NAME        NAME.png of the screen
//   @text=NAME        NAME.txt and NAME.attr of the text screen
//   @wait=MS          advance the clock
//   @sigint @sigterm  raise signal 2 or 15
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

struct ScriptToken {
    enum Kind { key, shot, text, wait, sigint, sigterm } kind = key;
    uint16_t code = 0;    // key: the BIOS word
    bool atPoll = false;  // key: written with a leading ~
    std::string name;     // shot, text: dump name
    uint32_t ms = 0;      // wait
    std::string source;   // the token as written, for messages
};

// Parses a whole script. Returns false with a message naming the bad token in `error`.
bool parseKeyScript(const std::string& script, std::vector<ScriptToken>& out, std::string& error);

// The longest wait one @wait may ask for (a day); longer values are refused as typing errors.
constexpr uint32_t kMaxWaitMs = 24u * 60 * 60 * 1000;

}  // namespace headless
