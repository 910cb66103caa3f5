// The shared test corpus's MANIFEST.tsv, read in place: one entry per file with what the manifest
// says of it. Tests that walk the corpus parameterise over these entries.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

inline const std::string kDirectory = GLIMT_CORPUS_DIR;

struct Entry {
    std::string path, format, variant, width, height, expected, ref;
};

inline void PrintTo(const Entry& e, std::ostream* os) { *os << e.path; }

// Every row of the manifest that `keep` accepts; empty when the corpus is absent.
template <typename Keep>
std::vector<Entry> loadManifest(Keep keep) {
    std::vector<Entry> out;
    std::ifstream in(kDirectory + "/MANIFEST.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) f.push_back(cell);
        if (f.size() < 8) continue;
        Entry e{f[0], f[1], f[2], f[3], f[4], f[5], f[7]};
        if (keep(e)) out.push_back(std::move(e));
    }
    return out;
}

// A test name made of the file's path.
inline std::string testName(const ::testing::TestParamInfo<Entry>& info) {
    std::string n;
    for (char c : info.param.path) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

}  // namespace corpus
