/*
 * Tests the picture pool, which hands decoders memory and image arrays within the bounds of
 * DecodeLimits. A fixture builds a pool with a 10000-byte memory limit and a 100000-byte
 * backing-store bound and wires it into DecodeServices and a DecodeSession. It runs each body
 * through runAtRecoveryPoint, whose message is empty on success and names a numbered
 * insufficient-memory case on failure. Arrays are requested, given storage by realizeArrays, used
 * row by row through accessArrayRow and freed by releaseAll. Further tests cover memory-size
 * parsing, limits read from the environment, and a 50-megapixel picture kept in memory under the
 * default limits.
 */
#include <gtest/gtest.h>

#include "sources/decode_session.h"
#include "sources/limits.h"
#include "sources/picture_pool.h"
#include "tests/sources/decode_harness.h"

using namespace sources;
using sources_test::TempDir;

namespace {

struct PoolFixture : ::testing::Test {
    // Declared before limits, whose initialiser reads tmp.path; members are built in declaration
    // order.
    TempDir tmp;
    DecodeLimits limits = [this] {
        DecodeLimits l;
        l.memoryBytes = 10000;
        l.backingBytes = 100000;
        l.tempDirectory = tmp.path;
        return l;
    }();
    // Built from limits, which is already set because it is declared above; some tests replace the
    // limits later with setLimits.
    PicturePool pool{limits};
    DecodeServices services;
    DecodeSession session;
    // Services are bound to the pool before the session points at them; every body calls through
    // both.
    void SetUp() override {
        initDecodeServices(services, pool);
        session.services = &services;
    }
    // Returns the text of any failure raised in body; an empty string means the body ran to its
    // end.
    std::string run(const std::function<void()>& body) {
        std::string message;
        runAtRecoveryPoint(session, body, &message);
        return message;
    }
};

TEST_F(PoolFixture, ArrayPastTheMemoryLimitGoesToATempFileAndReadsBackIntact) {
    ImageArray* small = nullptr;
    ImageArray* big = nullptr;
    std::string failure = run([&] {
        small = services.requestImageArray(session, 100, 10, 1);  // 1000 bytes: memory
        big = services.requestImageArray(session, 1000, 50, 1);   // 50000 bytes: backing store
        // Arrays get their storage only here, so the temp file is counted after this call.
        services.realizeArrays(session, 0, 0, 0);
        EXPECT_EQ(pool.openTempFiles(), 1);
        EXPECT_EQ(tmp.fileCount(), 0) << "the backing file is unlinked as soon as it exists";
        // Write every row, then read them back in another order.
        for (uint32_t r = 0; r < 50; ++r) {
            // The last argument is true for rows about to be written and false for rows only read.
            uint8_t* row = services.accessArrayRow(session, big, r, true);
            // r * 7 + x, wrapped to a byte, differs from row to row, so reading back a wrong row
            // shows.
            for (int x = 0; x < 1000; ++x) row[x] = uint8_t(r * 7 + x);
        }
        // The last row, the first, and rows around the middle, out of order.
        for (uint32_t r : {49u, 0u, 25u, 26u, 1u}) {
            const uint8_t* row = services.accessArrayRow(session, big, r, false);
            for (int x = 0; x < 1000; ++x) ASSERT_EQ(row[x], uint8_t(r * 7 + x)) << r << "," << x;
        }
        // A row read without being written is zero; a write seen again after other rows.
        uint8_t* row = services.accessArrayRow(session, small, 3, true);
        row[0] = 42;
        services.accessArrayRow(session, small, 4, false);
        EXPECT_EQ(services.accessArrayRow(session, small, 3, false)[0], 42);
        EXPECT_EQ(services.accessArrayRow(session, small, 5, false)[0], 0);
    });
    EXPECT_EQ(failure, "");
    // The temp file stays open after the body until releaseAll, which also returns all memory.
    EXPECT_EQ(pool.openTempFiles(), 1);
    services.releaseAll(session);
    EXPECT_EQ(pool.openTempFiles(), 0);
    EXPECT_EQ(pool.memoryInUse(), 0u);
}

TEST_F(PoolFixture, FailuresNameTheirCase) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* message;
    };
    // 20000 > 10000 gives case 1; 5000 x 3 = 15000 > 10000 gives case 2; 1000 x 101 = 101000 >
    // 100000 gives case 3; row 2 of a two-row array, whose rows are 0 and 1, gives case 5.
    std::vector<Case> cases = {
        {"small block over the memory limit", [&] { services.allocSmall(session, 20000); },
         "Insufficient memory (case 1)"},
        {"rows over the memory limit", [&] { services.allocRows(session, 5000, 3); }, "Insufficient memory (case 2)"},
        {"array over the backing-store bound",
         [&] {
             services.requestImageArray(session, 1000, 101, 1);
             services.realizeArrays(session, 0, 0, 0);
         },
         "Insufficient memory (case 3)"},
        {"row outside its array",
         [&] {
             ImageArray* a = services.requestImageArray(session, 10, 2, 1);
             services.realizeArrays(session, 0, 0, 0);
             services.accessArrayRow(session, a, 2, false);
         },
         "Insufficient memory (case 5)"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(run(c.body), c.message) << c.name;
        // After each failing case, no temp file and no memory may remain.
        EXPECT_EQ(pool.openTempFiles(), 0) << c.name;
        EXPECT_EQ(pool.memoryInUse(), 0u) << c.name << ": fail releases the pool";
    }
    // Memory freed by the failure is usable again.
    EXPECT_EQ(run([&] { services.allocSmall(session, 9000); }), "");
}

TEST_F(PoolFixture, TempDirectoryThatCannotBeUsedFails) {
    DecodeLimits l = limits;
    // 1000 x 20 = 20000 bytes is over the memory limit, so a temp file is needed, in a directory
    // that does not exist: case 4.
    l.tempDirectory = tmp.path + "/missing";
    pool.setLimits(l);
    EXPECT_EQ(run([&] {
                  services.requestImageArray(session, 1000, 20, 1);
                  services.realizeArrays(session, 0, 0, 0);
              }),
              "Insufficient memory (case 4)");
}

// "m" or "M" counts millions of bytes and "k" thousands, in decimal; a bare number also counts
// thousands. Unknown suffixes, words, empty text and values too large to hold give no result.
TEST(Limits, MemorySizesUseTheJpegmemSyntax) {
    EXPECT_EQ(parseMemorySize("64m"), 64000000u);
    EXPECT_EQ(parseMemorySize("64M"), 64000000u);
    EXPECT_EQ(parseMemorySize("500"), 500000u);
    EXPECT_EQ(parseMemorySize("500k"), 500000u);
    EXPECT_FALSE(parseMemorySize("lots"));
    EXPECT_FALSE(parseMemorySize("12q"));
    EXPECT_FALSE(parseMemorySize(""));
    EXPECT_FALSE(parseMemorySize("99999999999999999999m"));
}

TEST(Limits, EnvironmentOverridesTheDefaults) {
    // The test changes TMP and TEMP; what the process had is put back at the end.
    struct Restore {
        std::string tmp, temp;
        bool hadTmp = false, hadTemp = false;
        Restore() {
            if (const char* v = getenv("TMP")) tmp = v, hadTmp = true;
            if (const char* v = getenv("TEMP")) temp = v, hadTemp = true;
        }
        ~Restore() {
            hadTmp ? setenv("TMP", tmp.c_str(), 1) : unsetenv("TMP");
            hadTemp ? setenv("TEMP", temp.c_str(), 1) : unsetenv("TEMP");
        }
    } restore;
    // Leaves TMP as the only temporary-directory variable for the first read.
    unsetenv("TEMP");
    struct Env {
        const char* name;
        const char* value;
    };
    // 70000 is more than 16 bits hold; JPEGMEM and GLIMT_BACKING_LIMIT use the memory-size syntax,
    // so "2m" and "300" mean 2000000 and 300000 bytes.
    const Env env[] = {{"GLIMT_MAX_PIXELS", "5000"},   {"GLIMT_MAX_SIDE", "70000"}, {"JPEGMEM", "2m"},
                       {"GLIMT_BACKING_LIMIT", "300"}, {"GLIMT_MAX_WARNINGS", "7"}, {"TMP", "/var/tmp"}};
    for (auto& e : env) setenv(e.name, e.value, 1);
    DecodeLimits l = DecodeLimits::fromEnvironment();
    // Removed before the checks, so a failing expectation leaves no variable behind for later
    // tests.
    for (auto& e : env) unsetenv(e.name);
    EXPECT_EQ(l.maxPixels, 5000u);
    EXPECT_EQ(l.maxSide, 65535u) << "a side can never pass 16 bits";
    EXPECT_EQ(l.memoryBytes, 2000000u);
    EXPECT_EQ(l.backingBytes, 300000u);
    EXPECT_EQ(l.maxWarnings, 7);
    EXPECT_EQ(l.tempDirectory, "/var/tmp");

    // An unreadable JPEGMEM falls back to the default; with TMP gone, TEMP names the directory.
    setenv("JPEGMEM", "nonsense", 1);
    unsetenv("TMP");
    setenv("TEMP", "/srv/t", 1);
    l = DecodeLimits::fromEnvironment();
    unsetenv("JPEGMEM");
    unsetenv("TEMP");
    EXPECT_EQ(l.memoryBytes, DecodeLimits{}.memoryBytes);
    EXPECT_EQ(l.tempDirectory, "/srv/t");
}

// With the default memory budget the kept rows of a 50-megapixel picture in a 24-bit mode
// (150 MB), beside the small blocks of a decoding, stay in memory: no backing-store file.
TEST(PoolDefaults, FiftyMegapixelsOfKeptRowsStayInMemory) {
    TempDir tmp;
    DecodeLimits l;
    l.tempDirectory = tmp.path;
    PicturePool pool(l);
    // A 4 MiB small block (4 << 20 = 4194304 bytes) beside the rows.
    ASSERT_NE(pool.allocSmall(4u << 20), nullptr);
    // 8660 x 5774 = 50002840 pixels; at 3 bytes each, rows of 25980 bytes make 150008520 bytes in
    // all.
    ImageArray* rows = pool.requestImageArray(8660 * 3, 5774, 1);  // 50.0 MP
    ASSERT_TRUE(pool.realizeArrays());
    // Non-null memory and a descriptor of -1 mean the array lives in memory, with no file.
    EXPECT_NE(rows->memory, nullptr);
    EXPECT_EQ(rows->fd, -1);
}

}  // namespace
