/*
 * Implements the DOS naming rules as stateless functions: which names are valid 8.3 names or
 * masks, the aliases a directory's host names get, the blank-padded 11-character form that
 * wildcard matching compares, and the packed date and time. assignNames builds on isValid83 and
 * cleanPart. matchesMask turns both sides into that 11-character form and compares them position
 * by position. packedDate and packedTime share one clamp to the years DOS can store.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_set>

namespace pc::dosname {

bool isNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u <= 0x20) return false;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

namespace {

bool valid83(const std::string& name, bool wild) {
    // "." and ".." are never names here; toFcb gives them their own form.
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    // "ABC." is not the same host name as "ABC", so a trailing dot needs an alias. A mask may
    // end in a dot: "*." asks for the names without an extension.
    if (dot != std::string::npos && ext.empty() && !wild) return false;
    // A second dot lands in the extension and fails the character check, so "A.B.C" is refused.
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    for (const std::string* part : {&base, &ext})
        for (char c : *part)
            if (!isNameChar(c) && !(wild && (c == '*' || c == '?'))) return false;
    return true;
}

// Upper case, blanks and dots removed, other characters DOS refuses replaced by "_" (one per
// UTF-8 character, so a non-ASCII letter costs one place).
std::string cleanPart(const std::string& s) {
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == ' ' || c == '.') continue;
        // A multi-byte UTF-8 character keeps only its lead byte, which isNameChar refuses, so it
        // becomes a single "_".
        if (u >= 0x80 && u < 0xC0) continue;  // UTF-8 continuation byte
        out += isNameChar(c) ? upper(std::string(1, c))[0] : '_';
    }
    return out;
}

}  // namespace

bool isValid83(const std::string& name) { return valid83(name, false); }
bool isValidMask(const std::string& mask) { return valid83(mask, true); }

std::vector<std::string> assignNames(const std::vector<std::string>& hostNames) {
    std::vector<size_t> order(hostNames.size());
    std::iota(order.begin(), order.end(), 0);
    // Index order by host byte order makes the result independent of the order of the input.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

    std::vector<std::string> result(hostNames.size());
    std::unordered_set<std::string> taken;
    // Valid names first, so that an alias never takes a name a host file really has.
    for (size_t i : order) {
        if (!isValid83(hostNames[i])) continue;
        std::string u = upper(hostNames[i]);
        // Of "README.TXT" and "readme.txt", the upper-case one sorts first and keeps the name; the
        // other stays empty here and gets an alias below.
        if (taken.insert(u).second) result[i] = u;
    }
    for (size_t i : order) {
        if (!result[i].empty()) continue;
        std::string s = hostNames[i];
        s.erase(0, s.find_first_not_of('.'));  // dot-files: ".hidden.bmp" -> "hidden.bmp"
        size_t dot = s.rfind('.');
        std::string base = cleanPart(s.substr(0, dot));
        std::string ext = dot == std::string::npos ? std::string() : cleanPart(s.substr(dot + 1));
        if (ext.size() > 3) ext.resize(3);
        // A name of only dots or blanks leaves nothing, so the alias still gets a base.
        if (base.empty()) base = "_";
        for (size_t n = 1;; ++n) {
            std::string tail = "~" + std::to_string(n);
            // The base shrinks as the number grows: "~1" leaves six characters, "~10" five, and at
            // least one is always kept. "longfilename.jpeg" becomes "LONGFI~1.JPE".
            std::string candidate = base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) candidate += "." + ext;
            if (taken.insert(candidate).second) {
                result[i] = candidate;
                break;
            }
        }
    }
    return result;
}

std::string toFcb(const std::string& name, bool isMask) {
    std::string out(11, ' ');
    // Without this they would split at their dot into empty parts.
    if (name == "." || name == "..") {
        out.replace(0, name.size(), name);
        return out;
    }
    size_t dot = name.find('.');
    std::string parts[2] = {name.substr(0, dot), dot == std::string::npos ? std::string() : name.substr(dot + 1)};
    const size_t start[2] = {0, 8}, width[2] = {8, 3};
    for (int p = 0; p < 2; ++p) {
        std::string part = upper(parts[p]);
        for (size_t i = 0; i < width[p] && i < part.size(); ++i) {
            if (isMask && part[i] == '*') {
                for (size_t j = i; j < width[p]; ++j) out[start[p] + j] = '?';
                break;
            }
            out[start[p] + i] = part[i];
        }
    }
    return out;
}

bool matchesMask(const std::string& name, const std::string& mask) {
    // An empty mask matches nothing instead of matching the all-blank form.
    if (mask.empty()) return false;
    std::string n = toFcb(name, false), m = toFcb(mask, true);
    for (size_t i = 0; i < 11; ++i)
        if (m[i] != '?' && m[i] != n[i]) return false;
    return true;
}

namespace {
bool localParts(std::time_t t, std::tm& tm) {
    if (!localtime_r(&t, &tm)) return false;
    // tm_year counts from 1900, so 80..207 is 1980..2107, the range of the seven-bit year field.
    // The upper clamp stops at the last two-second step of that range.
    if (tm.tm_year < 80) {  // before 1980: DOS cannot say, show its first day
        tm = {};
        tm.tm_year = 80, tm.tm_mon = 0, tm.tm_mday = 1;
    } else if (tm.tm_year > 207) {
        tm = {};
        tm.tm_year = 207, tm.tm_mon = 11, tm.tm_mday = 31, tm.tm_hour = 23, tm.tm_min = 59, tm.tm_sec = 58;
    }
    return true;
}
}  // namespace

uint16_t packedDate(std::time_t t) {
    std::tm tm{};
    // When the time cannot be converted, the answer is 1 January 1980.
    if (!localParts(t, tm)) return (0 << 9) | (1 << 5) | 1;
    return static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

uint16_t packedTime(std::time_t t) {
    std::tm tm{};
    if (!localParts(t, tm)) return 0;
    int sec = std::min(tm.tm_sec, 59);  // a leap second still fits the two-second field
    // Seconds are stored halved: 14:30:45 packs as (14 << 11) | (30 << 5) | 22.
    return static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (sec / 2));
}

}  // namespace pc::dosname
