/*
 * Tests the decode session that surrounds the readers: how the first input byte chooses a reader,
 * and the order of calls on the output sink. It also checks that picture limits are tested before
 * anything is allocated, that keys can end a picture, and how warnings, traces and failures are
 * reported. Most decodes go through the harness's decodeBytes or decodeInput, whose result records
 * the chosen kind, the message, sink calls and placed rows. The last tests call warnCorrupt,
 * formatMessage and failWith directly on a session bound to a pool's services.
 */
#include <gtest/gtest.h>

#include <deque>

#include "sources/decode_session.h"
#include "tests/sources/decode_harness.h"

using namespace sources_test;
using sources::SourceKind;

namespace {

// A keyboard fed from a queue: keyWaiting is true while keys remain, and readKey takes the oldest;
// it must not be called on an empty queue.
struct ScriptedKeys final : sources::KeyboardSource {
    std::deque<uint16_t> keys;
    bool keyWaiting() override { return !keys.empty(); }
    uint16_t readKey() override {
        uint16_t k = keys.front();
        keys.pop_front();
        return k;
    }
};

// A 1x2 grey Targa: the smallest picture with rows.
Bytes tinyTarga(int height = 2) {
    Bytes b;
    // An 18-byte Targa header for width 1 and the given height at 8 bits per pixel, followed by
    // one byte per row holding the row's number.
    b.u8(0).u8(0).u8(3).le16(0).le16(0).u8(0).le16(0).le16(0).le16(1).le16(height).u8(8).u8(0x20);
    for (int i = 0; i < height; ++i) b.u8(i);
    return b;
}

TEST(Dispatch, FirstByteChoosesTheSource) {
    struct Case {
        Bytes file;
        SourceKind kind;
        const char* message;  // the chosen reader's own refusal of this junk
    };
    // 0 picks Targa, 'B' BMP, 'G' GIF and 'P' PPM; 0xFF and any other byte, such as 'h', go to the
    // JPEG decoder. Each input is too short or wrong for its reader, so the message shows which
    // reader ran.
    std::vector<Case> cases = {
        {Bytes().u8(0).u8(9), SourceKind::targa, "Unexpected end of file"},
        {Bytes().str("Bxx"), SourceKind::bmp, "Unexpected end of file"},
        {Bytes().str("Gxxxxxxx"), SourceKind::gif, "Not a GIF file"},
        {Bytes().str("Pxx"), SourceKind::ppm, "Not a PPM file"},
        {Bytes().u8(0xFF).u8(0xD8), SourceKind::jpeg, "JPEG decoder not linked"},
        {Bytes().str("hello"), SourceKind::jpeg, "JPEG decoder not linked"},
    };
    for (auto& c : cases) {
        auto r = decodeBytes(c.file);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, c.message);
        EXPECT_FALSE(r.ok);
    }
    // Empty input fails before any reader or sink call.
    auto empty = decodeBytes({});
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.message, "Empty input file");
    EXPECT_TRUE(empty.calls.empty());
}

TEST(Dispatch, PushBackFailureIsReported) {
    // getc always gives 'P', and pushing that byte back reports -1; decodeInput must report this
    // rather than read on.
    struct NoPushBack final : sources::ByteInput {
        int getc() override { return 'P'; }
        int ungetc(int) override { return -1; }
        size_t read(uint8_t*, size_t) override { return 0; }
    } input;
    auto r = decodeInput(input);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "ungetc failed");
}

TEST(Driver, OperationsRunInOrderAndHeightZeroDeliversNoRows) {
    auto r = decodeBytes(tinyTarga(2));
    ASSERT_TRUE(r.ok) << r.message;
    // One writeRows for each of the two rows, between startPicture and endPicture.
    EXPECT_EQ(r.calls,
              (std::vector<std::string>{"selectOutput", "startPicture", "writeRows", "writeRows", "endPicture"}));
    r = decodeBytes(tinyTarga(0));
    ASSERT_TRUE(r.ok) << r.message;
    // A height of 0 still starts and ends the picture, with no writeRows.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"selectOutput", "startPicture", "endPicture"}));
}

TEST(Driver, HeaderOnlyQueryCallsNoSinkOperation) {
    auto r = decodeBytes(tinyTarga(2), {.headerOnly = true});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.width, 1u);
    EXPECT_EQ(r.height, 2u);
    EXPECT_TRUE(r.calls.empty());
}

TEST(Driver, PicturesOf32768RowsOrMoreDeliverEveryRow) {
    // Counting rows in a signed 16-bit number would deliver none; the side limit is raised here.
    DecodeOptions o;
    o.limits.maxSide = 65535;
    // 40000 rows of one byte each.
    auto r = decodeBytes(Bytes().str("P5 1 40000 255\n").fill(40000, 1), o);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.placedRows.size(), 40000u);
    // With the default limits the picture is refused before anything is allocated.
    r = decodeBytes(Bytes().str("P5 1 40000 255\n").fill(40000, 1));
    EXPECT_EQ(r.message, "Picture too large: 1x40000 pixels, a side may be at most 32767");
    EXPECT_TRUE(r.calls.empty());
}

TEST(Driver, PixelLimitRefusesBeforeAnyAllocation) {
    DecodeOptions o;
    o.limits.maxPixels = 99;
    o.limits.memoryBytes = 64;  // the header check must come before any large block
    // 100 pixels is one more than the 99 allowed.
    auto r = decodeBytes(Bytes().str("P6 10 10 255\n"), o);
    EXPECT_EQ(r.message, "Picture too large: 10x10 pixels, at most 99 allowed");
}

TEST(AbortKeys, KeysEndOrContinueThePicture) {
    struct Case {
        uint16_t key;
        bool ends;
        int direction;
        const char* message;
    };
    // For each key, the case gives whether it ends the picture, the view direction left in the
    // shared globals and the message; an ended picture places none of its three rows.
    const Case cases[] = {
        {0x1C0D, true, 1, ""},  {0x3162, false, 0, ""}, {0x316E, true, 1, ""},  {0x314E, true, 1, ""},
        {0x1970, true, -1, ""}, {0x1950, true, -1, ""}, {0x011B, true, 0, "E"}, {0x4800, false, 0, ""},
    };
    for (auto& c : cases) {
        ScriptedKeys keys;
        keys.keys.push_back(c.key);
        auto r = decodeBytes(tinyTarga(3), {.keyboard = &keys});
        EXPECT_EQ(r.ok, !c.ends) << std::hex << c.key;
        EXPECT_EQ(r.message, c.message) << std::hex << c.key;
        // sources::globals outlives the decode, so it is read after decodeBytes returns.
        EXPECT_EQ(sources::globals.viewDirection, c.direction) << std::hex << c.key;
        EXPECT_EQ(sources::globals.keyWasPressed, 1);
        EXPECT_TRUE(keys.keys.empty()) << "the key is consumed";
        EXPECT_EQ(r.placedRows.size(), c.ends ? 0u : 3u);
    }
}

TEST(Messages, WarningsCountAndShowByLevel) {
    sources::PicturePool pool;
    sources::DecodeServices services;
    sources::initDecodeServices(services, pool);
    std::vector<std::string> log;
    services.traceLog = &log;
    sources::DecodeSession s;
    s.services = &services;
    // Three warnings at the default trace level: all are counted, but only the first is logged.
    for (int i = 0; i < 3; ++i) sources::warnCorrupt(s, "Corrupt data in GIF file");
    EXPECT_EQ(services.warningCount, 3);
    EXPECT_EQ(log.size(), 1u) << "viewer levels: only the first warning shows";
    // At level 3 each warning is logged; a trace of level 4 is above that level and is not.
    services.traceLevel = 3;
    sources::warnCorrupt(s, "Corrupt data in GIF file");
    EXPECT_EQ(log.size(), 2u);
    sources::traceMessage(s, 4, "detail");
    EXPECT_EQ(log.size(), 2u);

    // Past the limit the picture ends.
    sources::DecodeLimits l;
    l.maxWarnings = 5;
    // The warning limit reaches the session through the pool its services were built on, so
    // setting it here takes effect; the four earlier warnings were counted on the same services.
    pool.setLimits(l);
    std::string message;
    bool ok = sources::runAtRecoveryPoint(
        s,
        [&] {
            for (int i = 0; i < 10; ++i) sources::warnCorrupt(s, "x");
        },
        &message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "Too much corrupt data: more than 5 warnings");
}

TEST(Messages, PlaceholdersTakeTheParametersInOrder) {
    // Placeholders take parameters in order, so the third, %d, gets 0x3b = 59; %c gives a
    // character and %02x two hex digits.
    const int64_t p[8] = {320, 200, 0x3b, 'a', -1, 0, 0, 0};
    EXPECT_EQ(sources::formatMessage("%ux%u image", p), "320x200 image");
    EXPECT_EQ(sources::formatMessage("%ux%ux%d GIF image", p), "320x200x59 GIF image");
    const int64_t q[8] = {0x3b, 'a', 'b', 'c'};
    EXPECT_EQ(sources::formatMessage("type 0x%02x '%c%c%c' 100%%", q), "type 0x3b 'abc' 100%");
    // %s and %n are not placeholders and take no parameter, so %d still gets the first value, 7;
    // %% gives one percent sign.
    const int64_t r[8] = {7};
    EXPECT_EQ(sources::formatMessage("%s and %n stay text, %d", r), "%s and %n stay text, 7");
}

// services.fail is replaced by a callback that returns. failWith must still end the run, so
// runAtRecoveryPoint returns false with the formatted message, and the callback runs once.
TEST(Messages, AFailOperationThatReturnsStillEndsThePicture) {
    sources::PicturePool pool;
    sources::DecodeServices services;
    sources::initDecodeServices(services, pool);
    // Static for the captureless callback: counted afresh on every run of the test.
    static int calls;
    calls = 0;
    services.fail = [](sources::DecodeSession&, const char*) { ++calls; };
    sources::DecodeSession s;
    s.services = &services;
    std::string message;
    EXPECT_FALSE(sources::runAtRecoveryPoint(
        s, [&] { sources::failWith(s, "Bogus codesize %d", {1}); }, &message));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(message, "Bogus codesize 1");
}

}  // namespace
