/*
 * Tests KeyDecoder, which turns raw terminal bytes into BIOS-style key words (for example 0x1E61
 * for 'a': scan code 0x1E high, character 0x61 low) or an interrupt event for Ctrl+C. feed takes a
 * chunk of bytes and a millisecond timestamp and returns the keys completed by it; expire(now)
 * releases what was held back once the Esc timeout has passed; pending reports held input. Cases
 * cover xterm, vt220, rxvt and Linux console sequences, UTF-8 mapped to code page 437, input split
 * across reads, and long garbage sequences.
 */
#include "frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace frontend {
namespace {

// Builds an ordinary key event carrying the given word.
TermKey k(uint16_t w) { return {TermKey::key, w}; }

TEST(KeyDecoder, TerminalBytesBecomeBiosWords) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<TermKey> keys;
    } cases[] = {
        {"letters and shifted characters", "aA!+", {k(0x1E61), k(0x1E41), k(0x0221), k(0x0D2B)}},
        {"digits", "7", {k(0x0837)}},
        {"Enter as CR and as LF", "\r\n", {k(0x1C0D), k(0x1C0D)}},
        {"Backspace as DEL and as BS", "\x7f\x08", {k(0x0E08), k(0x0E08)}},
        {"Tab", "\t", {k(0x0F09)}},
        {"Ctrl+A", "\x01", {k(0x1E01)}},
        {"Ctrl+C is the interrupt", "\x03", {{TermKey::interrupt}}},
        {"UTF-8 letter of code page 437", "é", {k(0x0082)}},
        {"UTF-8 without a code page 437 form", "€x", {k(0x2D78)}},
        {"xterm arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {k(0x4800), k(0x5000), k(0x4D00), k(0x4B00)}},
        {"application-mode arrows", "\x1bOA\x1bOD", {k(0x4800), k(0x4B00)}},
        {"xterm Home/End", "\x1b[H\x1b[F\x1bOH\x1bOF", {k(0x4700), k(0x4F00), k(0x4700), k(0x4F00)}},
        {"vt220 editing keys",
         "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
         {k(0x4700), k(0x5200), k(0x5300), k(0x4F00), k(0x4900), k(0x5100)}},
        {"rxvt Home/End", "\x1b[7~\x1b[8~", {k(0x4700), k(0x4F00)}},
        {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {k(0x3B00), k(0x3C00), k(0x3D00), k(0x3E00)}},
        {"F5-F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {k(0x3F00), k(0x4000), k(0x4100), k(0x4200), k(0x4300), k(0x4400), k(0x8500), k(0x8600)}},
        {"old xterm F1", "\x1b[11~", {k(0x3B00)}},
        {"Linux console F1 and F5", "\x1b[[A\x1b[[E", {k(0x3B00), k(0x3F00)}},
        {"modified keys count as plain", "\x1b[1;5A\x1b[5;2~\x1b[1;2P", {k(0x4800), k(0x4900), k(0x3B00)}},
        {"keypad in application mode", "\x1bOw\x1bOk\x1bOm\x1bOM", {k(0x4737), k(0x4E2B), k(0x4A2D), k(0x1C0D)}},
        {"Alt+letter", "\x1bx", {k(0x2D00)}},
        {"Esc then Esc-sequence", "\x1b\x1b[A", {k(0x011B), k(0x4800)}},
        {"unknown sequences vanish", "\x1b[200~a\x1b[?1;2c", {k(0x1E61)}},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        std::vector<TermKey> got = d.feed(c.bytes.data(), c.bytes.size(), 1000);
        // Expiring a full second later flushes any trailing lone Esc, so each case's complete key
        // list is compared.
        for (const TermKey& t : d.expire(2000)) got.push_back(t);
        // Bytes with no code page 437 form are dropped, as with the euro sign before 'x', and
        // modifier parameters in sequences are ignored.
        ASSERT_EQ(got.size(), c.keys.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.keys[i].kind) << c.name;
            EXPECT_EQ(got[i].code, c.keys[i].code) << c.name << " #" << i << " got " << std::hex << got[i].code;
        }
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 1, 1000).empty());
    EXPECT_TRUE(d.pending());
    // One millisecond short of the timeout keeps the Esc held; at exactly the timeout it is
    // released as 0x011B.
    EXPECT_TRUE(d.expire(1000 + KeyDecoder::kEscTimeoutMs - 1).empty());
    EXPECT_EQ(d.expire(1000 + KeyDecoder::kEscTimeoutMs), std::vector<TermKey>{k(0x011B)});
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, IntroducerAloneAtTheTimeoutIsTyped) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1bO", 2, 1000).empty());  // Alt+Shift+O with meta-sends-escape
    // The two introducers end differently: ESC O alone becomes Alt+O (0x1800, scan code only),
    // while ESC [ splits into Esc and a typed '[' (0x1A5B).
    EXPECT_EQ(d.expire(2000), std::vector<TermKey>{k(0x1800)});
    EXPECT_TRUE(d.feed("\x1b[", 2, 3000).empty());  // Esc, then "["
    EXPECT_EQ(d.expire(4000), (std::vector<TermKey>{k(0x011B), k(0x1A5B)}));
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, SequencesAndCharactersSplitAcrossReads) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b[", 2, 1000).empty());
    // Ten milliseconds is within the timeout, so the partial sequence stays held and the next read
    // can complete it as PgUp.
    EXPECT_TRUE(d.expire(1010).empty());  // still within the timeout: not an Esc
    EXPECT_EQ(d.feed("5~", 2, 1020), std::vector<TermKey>{k(0x4900)});
    EXPECT_TRUE(d.feed("\xc3", 1, 1030).empty());
    // The two bytes of é arrive in separate reads and still join into code page 437 0x82.
    EXPECT_EQ(d.feed("\xa9", 1, 1031), std::vector<TermKey>{k(0x0082)});
    // An unfinished sequence that never completes is dropped, not turned into keys.
    EXPECT_TRUE(d.feed("\x1b[1;", 4, 2000).empty());
    // An unfinished sequence that outlives the timeout yields no keys and leaves nothing pending.
    EXPECT_TRUE(d.expire(3000).empty());
    EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, EndlessGarbageStaysBounded) {
    KeyDecoder d;
    std::string junk = "\x1b[" + std::string(10000, '1');
    for (size_t i = 0; i < junk.size(); i += 100)
        EXPECT_TRUE(d.feed(junk.data() + i, std::min<size_t>(100, junk.size() - i), 1000).empty());
    EXPECT_TRUE(d.feed("~", 1, 1000).empty());  // the end of the noise
    EXPECT_TRUE(d.expire(5000).empty());
    // After a 10000-digit parameter fed in 100-byte chunks and closed by '~', nothing was emitted
    // and a later letter decodes normally.
    EXPECT_EQ(d.feed("a", 1, 6000), std::vector<TermKey>{k(0x1E61)});
}

}  // namespace
}  // namespace frontend
