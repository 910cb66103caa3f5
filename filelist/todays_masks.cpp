#include "filelist/todays_masks.h"

#include <cstring>

#include "platform/dos.h"
#include "platform/dos_names.h"

namespace filelist {

namespace {

// Whether `mask` finds every file that `wanted` finds: compared in the 11-character form DOS
// matches names in, each position a wildcard or the same character.
bool covers(const std::string& mask, const std::string& wanted) {
    std::string m = pc::dosname::upper(pc::dosname::toFcb(mask, true));
    std::string w = pc::dosname::upper(pc::dosname::toFcb(wanted, true));
    if (m.size() != w.size()) return false;
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] != '?' && m[i] != w[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> todaysMasks(const std::vector<std::string>& configured) {
    std::vector<std::string> extra;
    const char* on = pc::getEnv("GLIMT_MODERN");
    if (!on || std::strcmp(on, "on") != 0) return extra;
    for (const char* wanted : {"*.png", "*.jpe"}) {
        bool covered = false;
        for (const std::string& m : configured)
            if (!m.empty() && covers(m, wanted)) covered = true;
        if (!covered) extra.push_back(wanted);
    }
    return extra;
}

}  // namespace filelist
