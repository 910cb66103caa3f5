/*
 * Tests the choice of vector code path. The first test parses a requested name against the widest
 * path the processor offers. The second switches the active path at run time. A request can only
 * lower the path, never raise it.
 */
#include "platform/vector_paths.h"

#include <gtest/gtest.h>

#include <string>

using pc::VectorPath;

namespace {

TEST(VectorPaths, TheSwitchLowersThePathAndNeverRaisesIt) {
    const struct {
        const char* value;
        VectorPath widest, want;
        bool known;
    } cases[] = {
        {nullptr, VectorPath::avx2, VectorPath::avx2, true},  {"", VectorPath::ssse3, VectorPath::ssse3, true},
        {"none", VectorPath::avx2, VectorPath::none, true},   {"sse2", VectorPath::avx2, VectorPath::sse2, true},
        {"ssse3", VectorPath::avx2, VectorPath::ssse3, true}, {"avx2", VectorPath::avx2, VectorPath::avx2, true},
        {"avx2", VectorPath::sse2, VectorPath::sse2, true},   // the processor lacks it
        {"ssse3", VectorPath::none, VectorPath::none, true},  // not an x86 processor
        {"AVX2", VectorPath::avx2, VectorPath::avx2, false},  {"sse", VectorPath::ssse3, VectorPath::ssse3, false},
    };
    for (const auto& c : cases) {
        // known starts as the opposite of the expected value, so a parser that never writes it
        // fails the check. Null and empty mean no request and keep the widest path. Names match
        // case-sensitively. An unknown name keeps the widest path and clears known.
        bool known = !c.known;
        EXPECT_EQ(pc::parseVectorPath(c.value, c.widest, known), c.want) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(known, c.known) << (c.value ? c.value : "(unset)");
    }
}

TEST(VectorPaths, TestsCanTakeEveryPathTheProcessorHasAndNoWiderOne) {
    const VectorPath before = pc::vectorPath();
    const auto paths = pc::availableVectorPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), VectorPath::none);
    EXPECT_EQ(paths.back(), pc::processorVectorPath());
    for (VectorPath p : paths) {
        pc::useVectorPath(p);
        EXPECT_EQ(pc::vectorPath(), p) << pc::vectorPathName(p);
    }
    // A request for avx2 is clamped to the processor's own widest path. The path that was active
    // before the test is then restored.
    pc::useVectorPath(VectorPath::avx2);
    EXPECT_EQ(pc::vectorPath(), pc::processorVectorPath());
    pc::useVectorPath(before);
    EXPECT_EQ(std::string(pc::vectorPathName(VectorPath::ssse3)), "ssse3");
}

}  // namespace
