// Host options: what the person starting a program tells the virtual PC (front-end, adapter,
// drives, key script, dump folder, clock start). They begin with two dashes, may stand anywhere
// on the command line, and are taken away before the program sees its arguments; "--" alone
// ends them and is taken away too, so a program argument may then begin with two dashes.
// Each option has an environment fallback; an option given on the command line wins.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc {

struct HostOptions {
    std::string display;           // "window", "terminal", "headless", or empty: the runner chooses
    std::string terminalGraphics;  // "kitty", "sixel", "symbols", or empty: from the terminal's environment
    std::string adapter = "vesa";
    uint32_t videoKB = 4096;
    std::string drives;  // "C=/,D=/srv/pics" with absolute directories; empty: C: = host root
    bool haveKeys = false;
    std::string keys;  // headless key script
    std::string shotsDir = ".";
    int64_t startLocalSeconds = -1;  // virtual clock start (see platform/clock.h), -1: now
    // Also read today's files (progressive and arithmetic JPEG, PNG, Exif orientation). The
    // programs see it as GLIMT_MODERN=on or off in their DOS environment.
    bool modern = false;
    bool help = false, version = false;
    std::vector<std::string> programArgs;  // what is left for the program, without argv[0]
};

// Exit code of a run whose host options are wrong (the message names the option).
constexpr int kHostUsageExit = 2;

using EnvLookup = std::function<const char*(const char*)>;

// Parses argv[1..] and the environment. Returns false with a one-line message in `error`.
bool parseHostOptions(const std::vector<std::string>& args, const EnvLookup& env, HostOptions& out, std::string& error);

// "YYYY-MM-DD", optionally "THH:MM" or "THH:MM:SS" (a blank may stand for the T), optionally
// followed by "Z" or an offset "+HH:MM"/"-HH:MM"; with a zone the instant is shown in the host's
// local time. Dates outside what DOS can hold (1980..2107) are refused.
bool parseIsoTime(const std::string& text, int64_t& localSeconds, std::string& error);

// `text` safe to show on a terminal: control characters (C0, DEL, C1) and bytes that are not
// valid UTF-8 become escapes ("\n", "\t", "\r", "\xHH" for each byte); printable text, UTF-8
// included, stays as it is. Messages echo values the user gave, and a value holding an escape
// sequence or a line end must not act on the terminal.
std::string escapeControls(const std::string& text);

// The usage text of --help.
std::string hostUsage(const std::string& programName);

}  // namespace pc
