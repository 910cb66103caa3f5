// Streams: text and binary mode, line reading, push-back, buffers, seeking and switching
// between reading and writing.
#include <cstdio>

#include "dos_fixture.h"

namespace {

class Streams : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        boot();
    }
    // Writes content to t.txt and reads it back in text mode through an 80-byte line buffer,
    // returning each fileGets result. On a failed open it records the failure and returns no
    // lines. A nonzero buffer is set before the first read, the only time fileSetBuffer accepts
    // it.
    std::vector<std::string> lines(const std::string& content, size_t buffer = 0) {
        write(root_ / "t.txt", content);
        pc::DosFile* f = pc::fileOpen("C:\\T.TXT", "rt");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        if (buffer) {
            EXPECT_EQ(pc::fileSetBuffer(f, buffer), 0);
        }
        std::vector<std::string> out;
        char line[80];
        while (pc::fileGets(line, sizeof line, f)) out.push_back(line);
        // Every call must stop at the end of the file, including the Ctrl-Z case where bytes still
        // follow on disk.
        EXPECT_TRUE(pc::fileEof(f));
        pc::fileClose(f);
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Streams, TextModeReadsCrLfAndLfAsOneLineEnd) {
    // Buffers of 1 and 2 bytes put a CR at the end of a buffer, where the LF must still join it.
    for (size_t buffer : {0, 1, 2, 3}) {
        // Buffer 0 keeps the stream's default buffer; 3 holds a whole CR LF pair with room to
        // spare.
        EXPECT_EQ(lines("one\r\ntwo\r\n", buffer), (Lines{"one\n", "two\n"})) << buffer;
        EXPECT_EQ(lines("one\ntwo\n", buffer), (Lines{"one\n", "two\n"})) << buffer;
        EXPECT_EQ(lines("one\r\nlast", buffer), (Lines{"one\n", "last"})) << "last line without end";
        // With no LF the whole "a\rb\r" is one line, both CRs kept as data.
        EXPECT_EQ(lines("a\rb\r", buffer), (Lines{"a\rb\r"})) << "a lone CR is data";
        EXPECT_EQ(lines("a\r\n\x1A"
                        "garbage\n",
                        buffer),
                  (Lines{"a\n"}))
            << "Ctrl-Z ends a text file";
        // An empty file gives no lines but still sets end-of-file.
        EXPECT_EQ(lines("", buffer), Lines{});
    }
    // Binary mode keeps every byte.
    write(root_ / "b.bin",
          "a\r\n\x1A"
          "b");
    EXPECT_EQ(dosRead("C:\\B.BIN", "rb"),
              "a\r\n\x1A"
              "b");
    // In text mode the read converts CR LF to "\n" and stops at the Ctrl-Z, so "b" is never
    // returned.
    EXPECT_EQ(dosRead("C:\\B.BIN", "r"), "a\n") << "plain \"r\" is text mode";
}

// fileGets fills at most size - 1 bytes plus a NUL: 100 x's with an 80-byte buffer come back as
// 79, then the remaining 21 with the converted line end.
TEST_F(Streams, LongLinesComeInPiecesOfTheBuffer) {
    std::string longLine(100, 'x');
    write(root_ / "d.ion", longLine + "\r\nshort\r\n");
    pc::DosFile* f = pc::fileOpen("C:\\D.ION", "rt");
    ASSERT_NE(f, nullptr);
    char line[80];
    ASSERT_NE(pc::fileGets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), longLine.substr(0, 79));
    ASSERT_NE(pc::fileGets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), longLine.substr(79) + "\n");
    ASSERT_NE(pc::fileGets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "short\n");
    // After the last line, fileGets returns nullptr.
    EXPECT_EQ(pc::fileGets(line, sizeof line, f), nullptr);
    pc::fileClose(f);
}

TEST_F(Streams, PushBackOfTheFirstByte) {
    write(root_ / "p.gif", "GIF89a");
    for (const char* mode : {"rb", "rt"}) {
        pc::DosFile* f = pc::fileOpen("C:\\P.GIF", mode);
        ASSERT_NE(f, nullptr);
        int first = pc::fileGetc(f);
        EXPECT_EQ(first, 'G');
        // The position counts bytes taken, so a pushed-back byte moves it back from 1 to 0.
        EXPECT_EQ(pc::fileTell(f), 1);
        EXPECT_EQ(pc::fileUngetc(first, f), 'G');
        // Push-back holds one byte; a second fileUngetc is refused with -1.
        EXPECT_EQ(pc::fileUngetc('X', f), -1) << "one byte of push-back";
        EXPECT_EQ(pc::fileTell(f), 0);
        char all[7] = {};
        EXPECT_EQ(pc::fileRead(all, 1, 6, f), 6u);
        EXPECT_STREQ(all, "GIF89a");
        EXPECT_EQ(pc::fileGetc(f), -1);
        EXPECT_TRUE(pc::fileEof(f));
        // Pushing a byte back at end of file clears the end flag, and that byte is the next one
        // read.
        EXPECT_EQ(pc::fileUngetc('a', f), 'a');
        EXPECT_FALSE(pc::fileEof(f));
        EXPECT_EQ(pc::fileGetc(f), 'a');
        pc::fileClose(f);
    }
}

TEST_F(Streams, WritingTextAndBinaryAndAppending) {
    pc::DosFile* f = pc::fileOpen("C:\\OUT.TXT", "wt");
    ASSERT_NE(f, nullptr);
    // Text-mode writing turns each "\n" into CR LF on disk.
    EXPECT_GE(pc::filePuts("line 1\nline 2\n", f), 0);
    EXPECT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(read(root_ / "OUT.TXT"), "line 1\r\nline 2\r\n");

    f = pc::fileOpen("C:\\OUT.CFG", "wb");
    ASSERT_NE(f, nullptr);
    // A 4-byte buffer is smaller than either write, so both must pass through it. fileWrite counts
    // items, not bytes: 10 x 100 reports 100.
    ASSERT_EQ(pc::fileSetBuffer(f, 4), 0);
    std::string big(1000, 'z');
    EXPECT_EQ(pc::fileWrite("a\nb\n", 1, 4, f), 4u);
    EXPECT_EQ(pc::fileWrite(big.data(), 10, 100, f), 100u);
    EXPECT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(read(root_ / "OUT.CFG"), "a\nb\n" + big);

    // "ab" keeps the 1004 bytes and adds after them.
    f = pc::fileOpen("C:\\OUT.CFG", "ab");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pc::fileWrite("!", 1, 1, f), 1u);
    EXPECT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(read(root_ / "OUT.CFG"), "a\nb\n" + big + "!");

    // Reading a write-only stream is an error, not a crash; a closed stream is refused.
    f = pc::fileOpen("C:\\OUT.TXT", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pc::fileGetc(f), -1);
    EXPECT_TRUE(pc::fileError(f));
    EXPECT_EQ(pc::fileClose(f), 0);
    // Closing the same stream twice returns -1 the second time.
    EXPECT_EQ(pc::fileClose(f), -1);
}

TEST_F(Streams, SeekTellAndSwitchingDirection) {
    write(root_ / "r.bin", "0123456789");
    pc::DosFile* f = pc::fileOpen("C:\\R.BIN", "r+b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pc::fileGetc(f), '0');
    EXPECT_EQ(pc::fileGetc(f), '1');
    // Writing after reading lands where the program is, not where the read-ahead stopped.
    EXPECT_EQ(pc::fileWrite("ab", 1, 2, f), 2u);
    EXPECT_EQ(pc::fileTell(f), 4);
    EXPECT_EQ(pc::fileGetc(f), '4');
    // From the end of the 10-byte file, -2 is offset 8; after reading '8' the position is 9, and
    // -3 from there gives 6.
    EXPECT_EQ(pc::fileSeek(f, -2, SEEK_END), 0);
    EXPECT_EQ(pc::fileGetc(f), '8');
    EXPECT_EQ(pc::fileSeek(f, -3, SEEK_CUR), 0);
    EXPECT_EQ(pc::fileTell(f), 6);
    // A seek to a negative position or with an unknown origin (7) fails with -1.
    EXPECT_EQ(pc::fileSeek(f, -100, SEEK_SET), -1);
    EXPECT_EQ(pc::fileSeek(f, 0, 7), -1);
    EXPECT_EQ(pc::fileSetBuffer(f, 64), -1) << "only before the first read or write";
    EXPECT_EQ(pc::fileClose(f), 0);
    EXPECT_EQ(read(root_ / "r.bin"), "01ab456789");
}

TEST_F(Streams, EndOfFileIsStickyUntilASeek) {
    // A reader that goes on past the end (a cut-short picture) must not cost a host read per
    // byte; a seek, or a byte pushed back, reads again.
    write(root_ / "s.bin", "ab");
    // In both modes, once the two bytes are taken, 100000 rounds of reads past the end,
    // alternating 64-byte and 1-byte blocks, may reach the host at most 4 times.
    for (const char* mode : {"rb", "rt"}) {
        SCOPED_TRACE(mode);
        pc::DosFile* f = pc::fileOpen("C:\\S.BIN", mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(pc::fileGetc(f), 'a');
        EXPECT_EQ(pc::fileGetc(f), 'b');
        const long before = testfiles::hostReadCalls();
        uint8_t block[64];
        for (int i = 0; i < 100000; ++i) {
            EXPECT_EQ(pc::fileGetc(f), -1);
            EXPECT_EQ(pc::fileRead(block, 1, i % 2 ? 1 : sizeof block, f), 0u);
            if (HasFailure()) break;
        }
        EXPECT_LE(testfiles::hostReadCalls() - before, 4);
        EXPECT_TRUE(pc::fileEof(f));
        // More data after a seek is seen.
        write(root_ / "s.bin", "abc");
        EXPECT_EQ(pc::fileSeek(f, 2, SEEK_SET), 0);
        EXPECT_EQ(pc::fileGetc(f), 'c');
        EXPECT_EQ(pc::fileGetc(f), -1);
        EXPECT_EQ(pc::fileUngetc('z', f), 'z');
        EXPECT_EQ(pc::fileGetc(f), 'z');
        EXPECT_EQ(pc::fileGetc(f), -1);
        pc::fileClose(f);
        // The two-byte content is restored so the next mode starts the same way.
        write(root_ / "s.bin", "ab");
    }
}

TEST_F(Streams, OpenErrors) {
    fs::create_directory(root_ / "dir");
    EXPECT_EQ(pc::fileOpen("C:\\MISSING.TXT", "rb"), nullptr);
    // DOS error 2 is file not found, 3 path not found and 15 invalid drive; opening a directory
    // fails, but its code is not checked.
    EXPECT_EQ(pc::lastDosError(), 2);
    EXPECT_EQ(pc::fileOpen("C:\\NOWHERE\\A.TXT", "wb"), nullptr);
    EXPECT_EQ(pc::lastDosError(), 3);
    EXPECT_EQ(pc::fileOpen("C:\\DIR", "rb"), nullptr);
    EXPECT_EQ(pc::fileOpen("Q:\\A.TXT", "rb"), nullptr);
    EXPECT_EQ(pc::lastDosError(), 15);
    // A failed read-only open creates no file.
    EXPECT_FALSE(fs::exists(root_ / "MISSING.TXT"));
}

TEST_F(Streams, EnvironmentAndMemoryFigures) {
    // COMSPEC has a fixed answer; other names fall through to the host environment.
    EXPECT_STREQ(pc::getEnv("COMSPEC"), "C:\\COMMAND.COM");
    setenv("GLIMT_DOS_TEST_VAR", "one", 1);
    const char* v = pc::getEnv("GLIMT_DOS_TEST_VAR");
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "one");
    unsetenv("GLIMT_DOS_TEST_VAR");
    EXPECT_EQ(pc::getEnv("GLIMT_DOS_TEST_VAR"), nullptr);
    // The pointer returned earlier must stay readable after the host variable is removed.
    EXPECT_STREQ(v, "one") << "an earlier answer stays readable";
    EXPECT_GT(pc::farCoreLeft(), 0u);
    // The far-memory figure comes from a replaceable source; the near figure stays below 64K.
    pc::setFarCoreSource([] { return 123456u; });
    EXPECT_EQ(pc::farCoreLeft(), 123456u);
    EXPECT_GT(pc::coreLeft(), 0u);
    EXPECT_LT(pc::coreLeft(), 65536u);
}

TEST_F(Streams, HostSetEntryComesBeforeTheHostsEnvironment) {
    setenv("GLIMT_MODERN", "on", 1);
    // An entry set through setEnvironmentEntry wins over the host's value and survives its
    // removal.
    pc::setEnvironmentEntry("GLIMT_MODERN", "off");
    EXPECT_STREQ(pc::getEnv("GLIMT_MODERN"), "off");
    unsetenv("GLIMT_MODERN");
    EXPECT_STREQ(pc::getEnv("GLIMT_MODERN"), "off");
}

}  // namespace
