// The host processor's vector instructions that the screen writer and the colour conversion use.
// Each has a plain loop that gives the same bytes; the vector loops only make it faster. On a
// modern machine only the widest path would ever run, so the tests can lower it: the environment
// switch GLIMT_SIMD=none|sse2|ssse3|avx2 (read once, for tests only; never wider than the
// processor allows), and useVectorPath for the tests that run every path in one process.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Ordered: each path includes the ones before it.
enum class VectorPath : uint8_t { none, sse2, ssse3, avx2 };

// The widest path the processor has (none off x86).
VectorPath processorVectorPath();

// Every path up to the processor's widest, narrowest first.
std::vector<VectorPath> availableVectorPaths();

// The path the vector loops take: the processor's widest, lowered by GLIMT_SIMD.
VectorPath vectorPath();

// Tests: take `path` from now on (lowered to what the processor has).
void useVectorPath(VectorPath path);

// "none", "sse2", "ssse3", "avx2".
const char* vectorPathName(VectorPath path);

// The path a GLIMT_SIMD value asks for on a processor whose widest is `widest`: null or empty asks
// for the widest; a known name is lowered to the widest; an unknown name sets `known` false and
// gives the widest.
VectorPath parseVectorPath(const char* value, VectorPath widest, bool& known);

}  // namespace pc
