/*
 * Turns the key script text into ScriptToken values in order, stopping at the first bad token with
 * a message in `error`; `out` then holds only the tokens parsed before it. One scan loop skips
 * blanks, reads an optional leading ~, then takes one of three shapes: a quoted run, which yields
 * one key token per character; a one-character word, typed as that character; or a longer word,
 * which is an @ directive with an optional =value or a name looked up in kNamed. Characters become
 * BIOS words through pc::biosWordForChar.
 */
#include "frontends/headless/key_script.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "platform/keyboard.h"

namespace headless {

namespace {

struct NamedKey {
    const char* name;
    uint16_t code;
};
// Only words of two or more characters are looked up here, since one-character words are typed as
// characters; strcasecmp makes "esc", "Esc" and "ESC" all give pc::key::esc, and whole-word
// matching keeps "F1" apart from "F10".
constexpr NamedKey kNamed[] = {
    {"Enter", pc::key::enter},
    {"Esc", pc::key::esc},
    {"Space", pc::key::space},
    {"Tab", pc::key::tab},
    {"Backspace", pc::key::backspace},
    {"Up", pc::key::up},
    {"Down", pc::key::down},
    {"Left", pc::key::left},
    {"Right", pc::key::right},
    {"PgUp", pc::key::pgUp},
    {"PgDn", pc::key::pgDn},
    {"Home", pc::key::home},
    {"End", pc::key::end},
    {"Ins", pc::key::ins},
    {"Del", pc::key::del},
    {"F1", pc::key::f1},
    {"F2", pc::key::f2},
    {"F3", pc::key::f3},
    {"F4", pc::key::f4},
    {"F5", pc::key::f5},
    {"F6", pc::key::f6},
    {"F7", pc::key::f7},
    {"F8", pc::key::f8},
    {"F9", pc::key::f9},
    {"F10", pc::key::f10},
    {"F11", pc::key::f11},
    {"F12", pc::key::f12},
};

// Dump names become file names in the dump folder, so they may not reach outside it.
bool validDumpName(const std::string& n) {
    // A leading '.' rules out "." and ".." as well as hidden files, and the loop below refuses
    // '/', so "../x" fails at its first character; the 100-byte limit bounds the file name.
    if (n.empty() || n.size() > 100 || n[0] == '.') return false;
    for (char c : n)
        if (!std::isalnum(uint8_t(c)) && c != '_' && c != '-' && c != '.') return false;
    return true;
}

// Only printable ASCII can be typed from the script: other bytes have no key on the layout.
bool typeable(char c) { return uint8_t(c) >= 0x20 && uint8_t(c) < 0x7F; }

}  // namespace

bool parseKeyScript(const std::string& script, std::vector<ScriptToken>& out, std::string& error) {
    // Cleared first, so a repeated parse never appends to the tokens of an earlier one.
    out.clear();
    size_t i = 0;
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (i < script.size()) {
        if (isBlank(script[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        // The ~ marks whatever follows it, so ~"abc" gives three keys that are all typed at polls.
        bool atPoll = false;
        // "~" alone, or followed by a blank, is the tilde character itself.
        if (script[i] == '~' && i + 1 < script.size() && !isBlank(script[i + 1])) {
            atPoll = true;
            ++i;
        }
        // A quote starts a quoted run only when a non-blank follows it; a lone " falls through to
        // the word path and, as a one-character word, types the quote itself.
        if (script[i] == '"' && i + 1 < script.size() && !isBlank(script[i + 1])) {
            // The run closes at the very next quote, so a quote cannot be typed inside one, and ""
            // yields no token at all.
            size_t close = script.find('"', i + 1);
            if (close == std::string::npos) {
                error = "key script: unclosed quote in " + script.substr(start, 20);
                return false;
            }
            // Each character becomes its own key token, and every one carries the whole quoted
            // text as its source for messages.
            for (size_t k = i + 1; k < close; ++k) {
                if (!typeable(script[k])) {
                    error = "key script: " + script.substr(start, close + 1 - start) +
                            " holds a character that cannot be typed";
                    return false;
                }
                ScriptToken t;
                t.code = pc::biosWordForChar(uint8_t(script[k]));
                t.atPoll = atPoll;
                t.source = script.substr(start, close + 1 - start);
                out.push_back(t);
            }
            i = close + 1;
            if (i < script.size() && !isBlank(script[i])) {
                error = "key script: a blank must follow " + script.substr(start, i - start);
                return false;
            }
            continue;
        }
        size_t end = i;
        while (end < script.size() && !isBlank(script[end])) ++end;
        std::string word = script.substr(i, end - i);
        ScriptToken t;
        t.source = script.substr(start, end - start);
        t.atPoll = atPoll;
        i = end;
        // Checked before the @ test, so "@" and "~" standing alone are typed as characters rather
        // than read as a directive or a prefix.
        if (word.size() == 1) {
            if (!typeable(word[0])) {
                error = "key script: the character in \"" + t.source + "\" cannot be typed";
                return false;
            }
            t.code = pc::biosWordForChar(uint8_t(word[0]));
            out.push_back(t);
            continue;
        }
        // A ~ before a directive is not allowed: "~@wait=5" skips this branch, passes the typeable
        // check and is refused as an unknown key.
        if (word[0] == '@' && !atPoll) {
            std::string name = word.substr(1), value;
            // The split is at the first '=', so "@text=a=b" gets the value "a=b", which
            // validDumpName then refuses.
            if (size_t eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            if (name == "shot" || name == "text") {
                if (!validDumpName(value)) {
                    error =
                        "key script: \"" + word + "\" needs a name of letters, digits, '.', '_' or '-' (no folders)";
                    return false;
                }
                t.kind = name == "shot" ? ScriptToken::shot : ScriptToken::text;
                t.name = value;
            } else if (name == "wait") {
                uint64_t ms = 0;
                // Nine digits at most keeps stoull far from overflow; the range check then trims
                // to a day, so "@wait=99999999" (99,999,999 ms) is refused while "@wait=",
                // "@wait=-1" and "@wait=1.5" fail the digit test.
                bool ok = !value.empty() && value.size() <= 9;
                for (char c : value) ok = ok && std::isdigit(uint8_t(c));
                if (ok) ms = std::stoull(value);
                if (!ok || ms > kMaxWaitMs) {
                    error = "key script: \"" + word + "\" needs milliseconds from 0 to 86400000";
                    return false;
                }
                t.kind = ScriptToken::wait;
                t.ms = uint32_t(ms);
            } else if ((name == "sigint" || name == "sigterm") && word.find('=') == std::string::npos) {
                t.kind = name == "sigint" ? ScriptToken::sigint : ScriptToken::sigterm;
            } else {
                error = "key script: unknown directive \"" + word + "\"";
                return false;
            }
            out.push_back(t);
            continue;
        }
        // Tested before the lookup, so a word with a control or non-ASCII byte gets the "cannot be
        // typed" message instead of "unknown key".
        if (!std::all_of(word.begin(), word.end(), typeable)) {
            error = "key script: \"" + t.source + "\" holds a character that cannot be typed";
            return false;
        }
        bool found = false;
        for (const NamedKey& k : kNamed) {
            if (strcasecmp(k.name, word.c_str()) == 0) {
                t.code = k.code;
                found = true;
                break;
            }
        }
        if (!found) {
            error = "key script: unknown key \"" + t.source + "\" (a quoted \"text\" types characters)";
            return false;
        }
        out.push_back(t);
    }
    return true;
}

}  // namespace headless
