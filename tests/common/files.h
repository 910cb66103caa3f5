// Files for tests: a directory of the test's own, whole files read into memory (the bytes a program
// wrote, a screen dump or log as text), the binary PPM/PGM reference decodes the corpus keeps
// beside its pictures, and the host's count of this process's reads.
#pragma once

#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testfiles {

// A new directory below the system's temporary directory, named `prefix` and a unique ending, as
// its real path; empty when it cannot be made.
inline std::filesystem::path makeTempDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) return {};
    return std::filesystem::canonical(tmpl);
}

// Empty when the file cannot be read.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A reference decode (P6, or P5 with the grey replicated) of maxval 255 as RGB rows; false when the
// file is not one or is short.
inline bool readReference(const std::filesystem::path& path, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> f = readBytes(path);
    if (f.size() < 3 || f[0] != 'P' || (f[1] != '5' && f[1] != '6')) return false;
    bool grey = f[1] == '5';
    size_t pos = 2;
    uint32_t nums[3] = {};
    for (uint32_t& n : nums) {
        while (pos < f.size() && std::isspace(f[pos])) ++pos;
        while (pos < f.size() && std::isdigit(f[pos])) n = n * 10 + uint32_t(f[pos++] - '0');
    }
    ++pos;
    w = nums[0];
    h = nums[1];
    size_t count = size_t(w) * h;
    if (nums[2] != 255 || f.size() < pos + count * (grey ? 1 : 3)) return false;
    rgb.resize(count * 3);
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = grey ? f[pos + i] : f[pos + i * 3 + c];
    return true;
}

// This process's read system calls so far, as the host counts them; -1 when it does not say.
inline long hostReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

}  // namespace testfiles
