// DOS name rules used by the file layer: which host names are valid 8.3 names, the aliases of
// the ones that are not, wildcard matching on the 8.3 form, and the packed date and time.
// Plain functions of their arguments, so that they can be tested without a machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pc::dosname {

// A character DOS accepts in a file name (ASCII only; the host's other bytes get aliases).
bool isNameChar(char c);
// True for "NAME.EXT" with a 1-8 character base, an optional 0-3 character extension after one
// dot, and only name characters. Case does not matter.
bool isValid83(const std::string& name);
// The same, but "*" and "?" are also allowed (a search mask).
bool isValidMask(const std::string& mask);
std::string upper(std::string s);

// The 8.3 names of one directory's host entries, in the order of `hostNames`. Every result is
// distinct (compared in upper case), upper case, and free of blanks. Valid 8.3 host names keep
// their name, the first in byte order winning when several differ only in case; the others get
// BASE~N.EXT aliases numbered in the byte order of the host names, so equal directory contents
// always give equal aliases.
std::vector<std::string> assignNames(const std::vector<std::string>& hostNames);

// The 11-character blank-padded form DOS compares names in ("PIC     JPG"). For a mask, "*"
// fills the rest of its part with "?"; characters beyond a part's length are dropped.
std::string toFcb(const std::string& name, bool isMask);
// DOS wildcard match of an 8.3 name (or "." / "..") against a mask, without regard to case.
bool matchesMask(const std::string& name, const std::string& mask);

// DOS packed date and time of a host time stamp, in local time; clamped to 1980..2107.
uint16_t packedDate(std::time_t t);
uint16_t packedTime(std::time_t t);

}  // namespace pc::dosname
