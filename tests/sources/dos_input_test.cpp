// End to end through the virtual PC: picture files on a drive read through the DOS layer's
// streams (push-back included), and the abort poll reading the BIOS keyboard buffer.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/bda.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sources/byte_input.h"
#include "tests/common/files.h"
#include "tests/sources/decode_harness.h"

using namespace sources_test;

namespace {

// Each test gets a fresh scratch directory mapped as drive C of a VGA machine with 256 KB of video
// memory. install makes that machine the current one for the DOS and BIOS calls, and TearDown
// clears it again.
struct DosFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<pc::Machine> machine;
    void SetUp() override {
        pc::MachineConfig cfg;
        cfg.adapter = "vga";
        cfg.videoKB = 256;
        cfg.drives = "C=" + dir.path;
        machine = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine.get());
    }
    void TearDown() override { pc::Machine::install(nullptr); }
    void write(const std::string& name, const Bytes& b) {
        std::ofstream(dir.path + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // Opens a picture by its DOS path, gives the stream a 512-byte buffer and decodes through
    // DosInput. If the open fails, it records a test failure and returns a default result, whose
    // ok is false.
    DecodeResult decodeFile(const char* dosPath, const DecodeOptions& o = {}) {
        pc::DosFile* f = pc::fileOpen(dosPath, "rb");
        EXPECT_NE(f, nullptr) << dosPath;
        if (!f) return {};
        pc::fileSetBuffer(f, 512);
        sources::DosInput input(f);
        DecodeResult r = decodeInput(input, o);
        pc::fileClose(f);
        return r;
    }
};

TEST_F(DosFixture, EveryReaderReadsThroughTheDosLayer) {
    // A 600-byte P5 crosses the 512-byte stream buffer; the other three are small.
    Bytes ppm = Bytes().str("P5 30 20 255\n");
    for (int i = 0; i < 600; ++i) ppm.u8(i & 0xFF);
    write("grey.pgm", ppm);
    // A greyscale Targa (image type 3), 2x1 at 8 bits with descriptor 20h, holding the pixels 5
    // and 6.
    write("tiny.tga",
          Bytes().u8(0).u8(0).u8(3).le16(0).le16(0).u8(0).le16(0).le16(0).le16(2).le16(1).u8(8).u8(0x20).u8(5).u8(6));
    // A 54-byte header whose 40-byte info header describes 1x1 at 24 bits. The single row of 3
    // pixel bytes is padded to 4.
    Bytes bmp = Bytes().str("BM").le32(0).le32(0).le32(54).le32(40).le32(1).le32(1).le16(1).le16(24).fill(24, 0);
    write("one.bmp", bmp.u8(1).u8(2).u8(3).u8(0));
    // 1x1 GIF, index 1 of a 2-entry table: codes 4 (clear), 1, 5 (end) at 3 bits.
    Bytes gif = Bytes().str("GIF87a").le16(1).le16(1).u8(0x80).u8(0).u8(0).u8(0).u8(0).u8(0).u8(9).u8(8).u8(7);
    gif.u8(',').le16(0).le16(0).le16(1).le16(1).u8(0).u8(2).u8(2).u8(0x4C).u8(0x01).u8(0).u8(';');
    write("one.gif", gif);

    auto r = decodeFile("C:\\GREY.PGM");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.kind, sources::SourceKind::ppm);
    // Pixel 599 lies past the first 512 bytes of data, so its value of 599 & 0xFF = 87 shows the
    // stream buffer was refilled correctly.
    EXPECT_EQ(r.samples[599 * 3], 599 & 0xFF);

    r = decodeFile("C:\\TINY.TGA");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.rgb(), (std::vector<uint8_t>{5, 5, 5, 6, 6, 6}));

    r = decodeFile("C:\\ONE.BMP");
    ASSERT_TRUE(r.ok) << r.message;
    // BMP stores blue, green, red, so the file bytes 1, 2, 3 are delivered as 3, 2, 1.
    EXPECT_EQ(r.samples, (std::vector<uint8_t>{3, 2, 1}));

    r = decodeFile("C:\\ONE.GIF");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.rgb(), (std::vector<uint8_t>{9, 8, 7}));

    write("empty.gif", {});
    r = decodeFile("C:\\EMPTY.GIF");
    EXPECT_EQ(r.message, "Empty input file");
}

TEST_F(DosFixture, EscInTheBiosKeyboardBufferEndsThePicture) {
    write("rows.pgm", Bytes().str("P5 1 3 255\n").u8(1).u8(2).u8(3));
    // 0x011B is scan code 01h with ASCII 1Bh, the Esc key.
    ASSERT_TRUE(machine->bda().pushKey(0x011B));
    auto r = decodeFile("C:\\ROWS.PGM", {.keyboard = &sources::biosKeyboard()});
    EXPECT_FALSE(r.ok);
    // The abort comes before the first row and consumes the key, which is why the second run below
    // finds no key waiting.
    EXPECT_EQ(r.message, "E");
    EXPECT_TRUE(r.placedRows.empty());
    EXPECT_FALSE(machine->bda().keyWaiting());

    // No key waiting: every row arrives.
    r = decodeFile("C:\\ROWS.PGM", {.keyboard = &sources::biosKeyboard()});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.placedRows.size(), 3u);
}

TEST_F(DosFixture, CutShortTargaCostsAFewHostReadsNotOnePerMissingByte) {
    // 34 bytes declaring 2000x2000 at 24 bits: 12 million bytes are missing.
    Bytes f = Bytes().u8(0).u8(0).u8(2).le16(0).le16(0).u8(0).le16(0).le16(0).le16(2000).le16(2000).u8(24).u8(0x20);
    for (int i = 0; i < 16; ++i) f.u8(uint8_t(i));
    write("short.tga", f);
    const long before = testfiles::hostReadCalls();
    ASSERT_GE(before, 0);
    auto r = decodeFile("C:\\SHORT.TGA");
    const long reads = testfiles::hostReadCalls() - before;
    // The cut-short file still decodes and places all 2000 rows. The bound of 8 host reads shows
    // the missing bytes are not requested from the host one at a time.
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.placedRows.size(), 2000u);
    EXPECT_LE(reads, 8) << "host read calls for one cut-short picture";
}

}  // namespace
