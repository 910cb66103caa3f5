/*
 * Turns the host's own command-line options and GLIMT_ environment variables into HostOptions and
 * passes every other argument on to the program. Arguments starting with "--" are host options
 * until a lone "--". Each one goes to a small parser that either writes into the options or sets
 * an error naming the option or variable. Environment variables are read only after all arguments,
 * and each fills only what no argument gave; any --drive replaces GLIMT_DRIVES completely. The
 * public entry escapes control characters in the error message, and the same file also parses
 * clock start times and builds the usage text.
 */
#include "platform/host_options.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/chipset.h"
#include "platform/clock.h"

namespace pc {

namespace {

// Accepts exactly `digits` decimal characters with no sign, so "05" with 2 gives 5 but "5" fails.
// `value` may be partly written when it fails.
bool parseDecimal(const std::string& s, int digits, int& value) {
    if (int(s.size()) != digits) return false;
    value = 0;
    for (char c : s) {
        if (!std::isdigit(uint8_t(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Allowing at most 12 digits keeps the total below 10^12, so the uint64_t cannot overflow before
// the limit is checked. Empty text fails.
bool parseUnsigned(const std::string& s, uint64_t limit, uint64_t& value) {
    if (s.empty() || s.size() > 12) return false;
    value = 0;
    for (char c : s) {
        if (!std::isdigit(uint8_t(c))) return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return value <= limit;
}

bool parseDisplay(const std::string& v, std::string& out, std::string& error, const std::string& where) {
    // Matching is exact and case-sensitive, so "Window" is rejected.
    if (v == "window" || v == "terminal" || v == "headless") {
        out = v;
        return true;
    }
    error = where + ": \"" + v + "\" is no front-end (window, terminal or headless)";
    return false;
}

// The name before the first colon is lowercased and must be one of chipsetNames(). On success the
// adapter and video size are written together; on failure `o` is left unchanged.
bool parseAdapter(const std::string& v, HostOptions& o, std::string& error, const std::string& where) {
    std::string name = v, kb;
    if (size_t colon = v.find(':'); colon != std::string::npos) {
        name = v.substr(0, colon);
        kb = v.substr(colon + 1);
    }
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::vector<std::string>& names = chipsetNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        std::string list;
        for (const std::string& n : names) list += (list.empty() ? "" : " ") + n;
        error = where + ": unknown adapter \"" + name + "\" (known: " + list + ")";
        return false;
    }
    uint32_t videoKB = 4096;
    // Any colon requires a size, so "vesa:" fails because parseUnsigned rejects empty text, and
    // "vesa:1000" fails because it is not a multiple of 256. With no colon at all, the size stays
    // at 4096.
    if (!kb.empty() || v.find(':') != std::string::npos) {
        uint64_t n = 0;
        if (!parseUnsigned(kb, 4096, n) || n < 256 || n % 256 != 0) {
            error = where + ": video memory \"" + kb + "\" must be 256 to 4096 KB in steps of 256";
            return false;
        }
        videoKB = uint32_t(n);
    }
    o.adapter = name;
    o.videoKB = videoKB;
    return true;
}

// One "L=DIR" item; adds it to `drives` keyed by letter.
bool parseDrive(const std::string& item, std::map<char, std::string>& drives, std::string& error,
                const std::string& where) {
    // There must be at least one directory character after "L=". The letter is uppercased, so
    // "d=..." and "D=..." count as the same drive.
    if (item.size() < 3 || !std::isalpha(uint8_t(item[0])) || item[1] != '=') {
        error = where + ": \"" + item + "\" is not of the form LETTER=DIRECTORY";
        return false;
    }
    char letter = char(std::toupper(uint8_t(item[0])));
    std::string dir = item.substr(2);
    // Drives are later joined into one comma-separated list, so a comma inside a directory would
    // split it.
    if (dir.find(',') != std::string::npos) {
        error = where + ": the directory \"" + dir + "\" contains a comma, which cannot be passed on";
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = where + ": \"" + dir + "\" is not a directory";
        return false;
    }
    // This check comes after the directory test, so a repeated letter that names a bad directory
    // reports the directory first.
    if (drives.count(letter)) {
        error = where + ": drive " + std::string(1, letter) + ": is given twice";
        return false;
    }
    // The stored path is absolute and lexically normalised. A trailing slash is dropped unless the
    // path is just "/".
    std::filesystem::path abs = std::filesystem::absolute(dir, ec).lexically_normal();
    std::string s = abs.string();
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    drives[letter] = s;
    return true;
}

// The map is ordered by letter, so {C:"/", D:"/srv"} always becomes "C=/,D=/srv" whatever order
// the options came in.
std::string joinDrives(const std::map<char, std::string>& drives) {
    std::string out;
    for (const auto& [letter, dir] : drives) out += (out.empty() ? "" : ",") + std::string(1, letter) + "=" + dir;
    return out;
}

}  // namespace

// The date (first ten characters) is required. A time after 'T' or a space is optional, and so are
// its seconds. Anything left over must be a zone: "Z", ±hh:mm or ±hhmm. Fields not given stay 0.
bool parseIsoTime(const std::string& text, int64_t& localSeconds, std::string& error) {
    auto bad = [&](const std::string& why) {
        error = "\"" + text + "\" is not a date and time of the form 2024-05-01T12:30:00 (" + why + ")";
        return false;
    };
    DateTime d{0, 0, 0, 0, 0, 0, 0};
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !parseDecimal(text.substr(0, 4), 4, d.year) ||
        !parseDecimal(text.substr(5, 2), 2, d.month) || !parseDecimal(text.substr(8, 2), 2, d.day))
        return bad("date");
    size_t p = 10;
    if (p < text.size() && (text[p] == 'T' || text[p] == ' ')) {
        if (text.size() < p + 6 || text[p + 3] != ':' || !parseDecimal(text.substr(p + 1, 2), 2, d.hour) ||
            !parseDecimal(text.substr(p + 4, 2), 2, d.minute))
            return bad("time");
        p += 6;
        if (p < text.size() && text[p] == ':') {
            if (!parseDecimal(text.substr(p + 1, 2), 2, d.second)) return bad("seconds");
            p += 3;
        }
    }
    bool zoned = false;
    int offsetMinutes = 0;
    // Whatever follows the date and time is taken as a zone, so "2024-05-01x" fails as "zone" and
    // not as "date".
    if (p < text.size()) {
        std::string zone = text.substr(p);
        int hh = 0, mm = 0;
        if (zone == "Z") {
            zoned = true;
        } else if ((zone[0] == '+' || zone[0] == '-') &&
                   ((zone.size() == 6 && zone[3] == ':' && parseDecimal(zone.substr(1, 2), 2, hh) &&
                     parseDecimal(zone.substr(4, 2), 2, mm)) ||
                    (zone.size() == 5 && parseDecimal(zone.substr(1, 2), 2, hh) &&
                     parseDecimal(zone.substr(3, 2), 2, mm))) &&
                   hh <= 14 && mm < 60) {
            zoned = true;
            offsetMinutes = (zone[0] == '-' ? -1 : 1) * (hh * 60 + mm);
        } else {
            return bad("zone");
        }
    }
    // The year is not checked here; it is checked later, after any zone shift.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.hour > 23 || d.minute > 59 || d.second > 59)
        return bad("out of range");
    int64_t secs = localSecondsFromDateTime(d);
    // timegm normalises 31 April to 1 May; a round trip shows such dates.
    DateTime back = dateTimeFromLocalSeconds(secs);
    // Example: 2024-04-31 comes back as 1 May, the day differs, and the input is refused.
    if (back.day != d.day || back.month != d.month) return bad("no such day");
    // For zoned input, secs is first read as if the wall time were UTC; subtracting the offset
    // gives the real instant. For example, 12:00+02:00 becomes the instant 10:00 UTC, which
    // localSecondsFromHost then turns into host local seconds.
    if (zoned) secs = localSecondsFromHost(std::time_t(secs - int64_t(offsetMinutes) * 60));
    DateTime shown = dateTimeFromLocalSeconds(secs);
    // The check uses the shifted time, so a zone can push a date at the edge of the range outside
    // it.
    if (shown.year < 1980 || shown.year > 2107) {
        error = "\"" + text + "\" lies outside the years 1980 to 2107 that DOS can hold";
        return false;
    }
    localSeconds = secs;
    return true;
}

// Only lowercase "on" and "off" are accepted.
static bool parseOnOff(const std::string& value, bool& out, std::string& error, const std::string& where) {
    if (value != "on" && value != "off") {
        error = where + ": \"" + value + "\" is not on or off";
        return false;
    }
    out = value == "on";
    return true;
}

// How the terminal front-end draws pictures, when the environment does not tell it right.
static bool parseTerminalGraphics(const std::string& value, std::string& out, std::string& error,
                                  const std::string& where) {
    if (value != "kitty" && value != "sixel" && value != "symbols") {
        error = where + ": \"" + value + "\" is not one of kitty, sixel, symbols";
        return false;
    }
    out = value;
    return true;
}

// Starts from HostOptions defaults. `out` is assigned only at the very end, so a failed parse
// leaves the caller's options untouched.
static bool parseHostOptionsAsGiven(const std::vector<std::string>& args, const EnvLookup& env, HostOptions& out,
                                    std::string& error) {
    HostOptions o;
    std::map<char, std::string> cliDrives;
    bool displayGiven = false, adapterGiven = false, keysGiven = false, shotsGiven = false, timeGiven = false;
    bool graphicsGiven = false, modernGiven = false;
    bool hostDone = false;
    for (const std::string& a : args) {
        // Arguments that do not start with "--", including "-" and "-x", go to the program in
        // their original order, as does everything after "--".
        if (hostDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            o.programArgs.push_back(a);
            continue;
        }
        if (a == "--") {
            hostDone = true;
            continue;
        }
        // The name runs up to the first '='; the rest, even if it has more '=', is the value, as
        // in --drive=C=/.
        size_t eq = a.find('=');
        std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? a.substr(eq + 1) : "";
        std::string where = "--" + name;
        if (name == "help" || name == "version") {
            if (hasValue) {
                error = where + " takes no value";
                return false;
            }
            (name == "help" ? o.help : o.version) = true;
            continue;
        }
        if (name != "display" && name != "adapter" && name != "drive" && name != "keys" && name != "shots" &&
            name != "time" && name != "terminal-graphics" && name != "modern") {
            error = "unknown host option \"" + a + "\"";
            return false;
        }
        // Only --keys may be empty: "--keys=" gives an empty script that still counts as given.
        if (!hasValue || (value.empty() && name != "keys")) {
            error = where + " needs a value (" + where + "=...)";
            return false;
        }
        bool ok = true;
        if (name == "display") {
            ok = parseDisplay(value, o.display, error, where);
            displayGiven = true;
        } else if (name == "adapter") {
            ok = parseAdapter(value, o, error, where);
            adapterGiven = true;
        } else if (name == "drive") {
            ok = parseDrive(value, cliDrives, error, where);
        } else if (name == "keys") {
            o.keys = value;
            o.haveKeys = keysGiven = true;
        } else if (name == "shots") {
            o.shotsDir = value;
            shotsGiven = true;
        } else if (name == "terminal-graphics") {
            ok = parseTerminalGraphics(value, o.terminalGraphics, error, where);
            graphicsGiven = true;
        } else if (name == "modern") {
            ok = parseOnOff(value, o.modern, error, where);
            modernGiven = true;
        } else if (name == "time") {
            ok = parseIsoTime(value, o.startLocalSeconds, error);
            if (!ok) error = where + ": " + error;
            timeGiven = true;
        }
        // Stops at the first bad option, with `error` already set by its parser.
        if (!ok) return false;
    }

    // An empty variable counts as unset here. GLIMT_KEYS below reads env directly, so an empty
    // GLIMT_KEYS still sets haveKeys with an empty script.
    auto fromEnv = [&](const char* var) -> const char* {
        const char* v = env ? env(var) : nullptr;
        return v && *v ? v : nullptr;
    };
    if (const char* v = fromEnv("GLIMT_DISPLAY"); v && !displayGiven)
        if (!parseDisplay(v, o.display, error, "GLIMT_DISPLAY")) return false;
    if (const char* v = fromEnv("GLIMT_ADAPTER"); v && !adapterGiven)
        if (!parseAdapter(v, o, error, "GLIMT_ADAPTER")) return false;
    if (!cliDrives.empty()) {
        o.drives = joinDrives(cliDrives);
    } else if (const char* v = fromEnv("GLIMT_DRIVES")) {
        std::map<char, std::string> envDrives;
        std::string all = v;
        size_t start = 0;
        // Splits on commas and skips empty items, so "C=/,,D=/srv," gives two drives. A letter
        // repeated inside the variable fails in parseDrive.
        while (start <= all.size()) {
            size_t comma = all.find(',', start);
            std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!item.empty() && !parseDrive(item, envDrives, error, "GLIMT_DRIVES")) return false;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        o.drives = joinDrives(envDrives);
    }
    if (const char* v = env ? env("GLIMT_KEYS") : nullptr; v && !keysGiven) {
        o.keys = v;
        o.haveKeys = true;
    }
    if (const char* v = fromEnv("GLIMT_TERMINAL_GRAPHICS"); v && !graphicsGiven)
        if (!parseTerminalGraphics(v, o.terminalGraphics, error, "GLIMT_TERMINAL_GRAPHICS")) return false;
    if (const char* v = fromEnv("GLIMT_SHOTS"); v && !shotsGiven) o.shotsDir = v;
    if (const char* v = fromEnv("GLIMT_MODERN"); v && !modernGiven)
        if (!parseOnOff(v, o.modern, error, "GLIMT_MODERN")) return false;
    if (const char* v = fromEnv("GLIMT_TIME"); v && !timeGiven) {
        if (!parseIsoTime(v, o.startLocalSeconds, error)) {
            error = "GLIMT_TIME: " + error;
            return false;
        }
    }
    out = std::move(o);
    return true;
}

// Newline, tab and carriage return become \n, \t and \r. Other C0 controls and DEL become \xNN.
// Printable ASCII is kept. A byte of 80h or above is kept only as part of a whole UTF-8 sequence.
std::string escapeControls(const std::string& text) {
    std::string out;
    auto hex = [&out](uint8_t b) {
        static const char digits[] = "0123456789abcdef";
        out += "\\x";
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        if (b == '\n' || b == '\t' || b == '\r') {
            out += b == '\n' ? "\\n" : b == '\t' ? "\\t" : "\\r";
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            hex(b);
            ++i;
            continue;
        }
        if (b < 0x80) {
            out += char(b);
            ++i;
            continue;
        }
        // A UTF-8 sequence is kept when it is whole and no C1 control (U+0080..U+009F).
        size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        bool whole = n > 0 && i + n <= text.size();
        for (size_t k = 1; whole && k < n; ++k) whole = (uint8_t(text[i + k]) & 0xC0) == 0x80;
        // C2 followed by 80–9F encodes U+0080..U+009F. C2 85 therefore comes out as "\xc2\x85":
        // the lead byte is escaped alone, and then 85 is escaped as a lead byte of its own.
        if (whole && b == 0xC2 && uint8_t(text[i + 1]) < 0xA0) whole = false;
        // A broken sequence escapes only its first byte. The following bytes are looked at again
        // as new leads, so a valid character right after a bad byte is kept.
        if (!whole) n = 1;
        for (size_t k = 0; k < n; ++k) {
            if (whole)
                out += text[i + k];
            else
                hex(uint8_t(text[i + k]));
        }
        i += n;
    }
    return out;
}

bool parseHostOptions(const std::vector<std::string>& args, const EnvLookup& env, HostOptions& out,
                      std::string& error) {
    // The message names the value as given; escaped, it stays one harmless line.
    if (parseHostOptionsAsGiven(args, env, out, error)) return true;
    error = escapeControls(error);
    return false;
}

std::string hostUsage(const std::string& programName) {
    return "Usage: " + programName +
           " [host options] [program arguments]\n"
           "\n"
           "Host options (taken away before the program sees its arguments; \"--\" ends them):\n"
           "  --display=window|terminal|headless  front-end                 (GLIMT_DISPLAY)\n"
           "  --adapter=NAME[:KB]                 chip-set model and video memory, default vesa:4096\n"
           "                                                                (GLIMT_ADAPTER)\n"
           "  --drive=L=DIR                       host directory shown as drive L:, repeatable;\n"
           "                                      default C: = /             (GLIMT_DRIVES=C=/,D=/srv)\n"
           "  --keys=SCRIPT                       headless key script        (GLIMT_KEYS)\n"
           "  --shots=DIR                         folder of headless dumps, default the current one\n"
           "                                                                (GLIMT_SHOTS)\n"
           "  --time=YYYY-MM-DDTHH:MM:SS          start of the virtual clock (GLIMT_TIME)\n"
           "  --terminal-graphics=kitty|sixel|symbols  how the terminal front-end draws pictures,\n"
           "                                      default from the terminal (GLIMT_TERMINAL_GRAPHICS)\n"
           "  --modern=on|off                     also read today's files: progressive and arithmetic\n"
           "                                      JPEG, PNG, Exif orientation; default off (GLIMT_MODERN)\n"
           "  --help, --version                   this text, or the version, then exit\n"
           "\n"
           "Key script: blank-separated keys (a, N, +, Enter, Esc, Space, Tab, Backspace, Up, Down,\n"
           "Left, Right, PgUp, PgDn, Home, End, Ins, Del, F1..F12, \"typed text\"), a leading ~ to\n"
           "press a key at the next poll instead of when the program waits, and the directives\n"
           "@shot=NAME @text=NAME @wait=MS @sigint @sigterm.\n"
           "\n"
           "Exit codes: the program's own; 2 for wrong host options; 3 when the key script ran out\n"
           "(or the program stopped asking for keys) in a headless run.\n";
}

}  // namespace pc
