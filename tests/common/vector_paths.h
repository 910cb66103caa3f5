// Runs a parameterised test once for each vector path the processor has, the path's name ending
// the test's name (…/none, …/sse2, …/ssse3, …/avx2), so the output shows which paths ran.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/vector_paths.h"

namespace pc {
// The path's name where a failure prints the parameter.
inline void PrintTo(VectorPath path, std::ostream* os) { *os << vectorPathName(path); }
}  // namespace pc

namespace testpaths {

inline std::string pathName(const ::testing::TestParamInfo<pc::VectorPath>& info) {
    return pc::vectorPathName(info.param);
}

// Takes the test's path for its lifetime and gives back the one before.
class UseVectorPath {
public:
    explicit UseVectorPath(pc::VectorPath path) : before_(pc::vectorPath()) { pc::useVectorPath(path); }
    ~UseVectorPath() { pc::useVectorPath(before_); }
    UseVectorPath(const UseVectorPath&) = delete;
    UseVectorPath& operator=(const UseVectorPath&) = delete;

private:
    pc::VectorPath before_;
};

}  // namespace testpaths

#define GLIMT_ON_EVERY_VECTOR_PATH(fixture)                                                             \
    INSTANTIATE_TEST_SUITE_P(EveryVectorPath, fixture, ::testing::ValuesIn(pc::availableVectorPaths()), \
                             testpaths::pathName)
