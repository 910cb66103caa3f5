#include "platform/vector_paths.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

constexpr const char* kNames[] = {"none", "sse2", "ssse3", "avx2"};

// The environment's choice, read the first time a path is asked for.
VectorPath fromEnvironment() {
    const VectorPath widest = processorVectorPath();
    const char* value = std::getenv("GLIMT_SIMD");
    bool known = true;
    const VectorPath path = parseVectorPath(value, widest, known);
    if (!known)
        std::fprintf(stderr, "GLIMT_SIMD: unknown vector path (none, sse2, ssse3, avx2); using %s\n",
                     vectorPathName(path));
    return path;
}

// Relaxed: the value is a plain choice, set by tests between runs, read once per row.
std::atomic<VectorPath>& chosen() {
    static std::atomic<VectorPath> path{fromEnvironment()};
    return path;
}

}  // namespace

VectorPath processorVectorPath() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // callers may run in static initialisers, before the library's own
    if (__builtin_cpu_supports("avx2")) return VectorPath::avx2;
    if (__builtin_cpu_supports("ssse3")) return VectorPath::ssse3;
    if (__builtin_cpu_supports("sse2")) return VectorPath::sse2;
#endif
    return VectorPath::none;
}

std::vector<VectorPath> availableVectorPaths() {
    std::vector<VectorPath> paths;
    for (int p = 0; p <= int(processorVectorPath()); ++p) paths.push_back(VectorPath(p));
    return paths;
}

VectorPath vectorPath() { return chosen().load(std::memory_order_relaxed); }

void useVectorPath(VectorPath path) {
    chosen().store(std::min(path, processorVectorPath()), std::memory_order_relaxed);
}

const char* vectorPathName(VectorPath path) {
    const size_t i = size_t(path);
    return i < std::size(kNames) ? kNames[i] : "?";
}

VectorPath parseVectorPath(const char* value, VectorPath widest, bool& known) {
    known = true;
    if (!value || !*value) return widest;
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (std::strcmp(value, kNames[i]) == 0) return std::min(VectorPath(i), widest);
    known = false;
    return widest;
}

}  // namespace pc
