// The VESA BIOS of the VESA board and of the S3 board: information blocks that never outgrow
// their 256 bytes, mode information with the granularity and line length the board is built
// with, mode sets, and window control at 64 KB and 4 KB granularity.
#include "platform/chipsets/vesa.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "tests/chipsets/chipset_fixture.h"

namespace chipset_test {
namespace {

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A 260-byte buffer whose last four bytes must survive every call.
struct Buffer {
    Buffer() { bytes.fill(0xCC); }
    bool tailIntact() const {
        return bytes[256] == 0xCC && bytes[257] == 0xCC && bytes[258] == 0xCC && bytes[259] == 0xCC;
    }
    std::array<uint8_t, 260> bytes;
};

std::string romString(uint16_t seg, uint16_t off) {
    std::string s;
    for (char c; (c = char(pc::peekb(seg, off))) != 0 && s.size() < 80; ++off) s += c;
    return s;
}

class VbeTest : public ::testing::TestWithParam<const char*> {};

TEST_P(VbeTest, InformationBlockListsTheModesThatFitAndStaysInItsBytes) {
    Board b(GetParam(), 512);
    Buffer buf;
    pc::Regs r = call(0x4F00, 0, 0, 0, buf.bytes.data());
    ASSERT_EQ(r.ax, 0x004F);
    EXPECT_EQ(std::memcmp(buf.bytes.data(), "VESA", 4), 0);
    EXPECT_EQ(word(&buf.bytes[4]), 0x0102);
    EXPECT_EQ(word(&buf.bytes[18]), 8);  // 512 KB in 64 KB units
    EXPECT_TRUE(buf.tailIntact());
    EXPECT_FALSE(romString(word(&buf.bytes[8]), word(&buf.bytes[6])).empty());
    // The mode list: 800x600x256 (469 KB) fits in 512 KB, 1024x768x256 does not.
    uint16_t seg = word(&buf.bytes[16]), off = word(&buf.bytes[14]);
    bool has103 = false, has105 = false;
    int n = 0;
    for (uint16_t m; (m = pc::peekw(seg, off)) != 0xFFFF && n < 100; off += 2, ++n) {
        has103 |= m == 0x103;
        has105 |= m == 0x105;
    }
    EXPECT_LT(n, 100) << "mode list not terminated";
    EXPECT_TRUE(has103);
    EXPECT_FALSE(has105);
}

TEST_P(VbeTest, BadCallsFailWithoutTouchingAnything) {
    Board b(GetParam());
    Buffer buf;
    EXPECT_EQ(call(0x4F00).ax, 0x014F);                                  // no buffer
    EXPECT_EQ(call(0x4F01, 0, 0x101).ax, 0x014F);                        // no buffer
    EXPECT_EQ(call(0x4F01, 0, 0x1234, 0, buf.bytes.data()).ax, 0x014F);  // unknown mode
    EXPECT_EQ(buf.bytes[0], 0xCC);
    EXPECT_EQ(call(0x4F02, 0x1234).ax, 0x014F);
    EXPECT_EQ(call(0x4F05, 0x0002, 0, 1).ax, 0x014F);  // no window C
    EXPECT_EQ(call(0x4F7F).ax, 0x014F);
    EXPECT_EQ(b.vga().geometry().depthBits, 0);  // still the text mode
}

TEST_P(VbeTest, StandardNumbersBelow100hSetTheVgaModes) {
    Board b(GetParam());
    EXPECT_EQ(call(0x4F02, 0x0013).ax, 0x004F);
    EXPECT_EQ(b.vga().geometry().width, 320);
    EXPECT_EQ(call(0x4F03).bx, 0x0013);
}

INSTANTIATE_TEST_SUITE_P(Boards, VbeTest, ::testing::Values("vesa", "s3"));

// Granularity and line length as the board is built; what 4F01h reports must be what 4F05h
// and 4F02h then do.
struct GranularityCase {
    uint16_t granularityKB;
    uint32_t lineAlign;
    uint16_t mode;
    uint32_t expectedBytesPerLine;
};

class VesaConfigTest : public ::testing::TestWithParam<GranularityCase> {};

TEST_P(VesaConfigTest, ModeInformationMatchesWhatTheBoardDoes) {
    const GranularityCase& c = GetParam();
    Board b("vesa");
    auto& board = dynamic_cast<pc::VesaBoard&>(b.machine->chipset());
    ASSERT_TRUE(board.configure(c.granularityKB, c.lineAlign));
    Buffer buf;
    ASSERT_EQ(call(0x4F01, 0, c.mode, 0, buf.bytes.data()).ax, 0x004F);
    EXPECT_TRUE(buf.tailIntact());
    const uint8_t* info = buf.bytes.data();
    EXPECT_EQ(word(info + 0) & 0x19, 0x19);  // supported, colour, graphics
    EXPECT_EQ(info[2], 0x03);                // window A: reads
    EXPECT_EQ(info[3], 0x05);                // window B: writes
    EXPECT_EQ(word(info + 4), c.granularityKB);
    EXPECT_EQ(word(info + 6), 64);
    EXPECT_EQ(word(info + 8), 0xA000);
    EXPECT_EQ(word(info + 10), 0xA000);
    EXPECT_EQ(word(info + 16), c.expectedBytesPerLine);

    ASSERT_EQ(call(0x4F02, c.mode).ax, 0x004F);
    EXPECT_EQ(b.vga().geometry().bytesPerLine, c.expectedBytesPerLine);
    EXPECT_EQ(call(0x4F03).bx, c.mode);

    // Bank 3 in granularity units: both windows there, reads and writes meet the same memory.
    uint16_t units = uint16_t(3 * 64 / c.granularityKB);
    ASSERT_EQ(call(0x4F05, 0x0000, 0, units).ax, 0x004F);
    ASSERT_EQ(call(0x4F05, 0x0001, 0, units).ax, 0x004F);
    EXPECT_EQ(call(0x4F05, 0x0100).dx, units);
    pc::pokeb(0xA000, 0x0007, 0x99);
    EXPECT_EQ(b.vga().vram()[3 * 65536 + 7], 0x99);
    EXPECT_EQ(pc::peekb(0xA000, 0x0007), 0x99);
    // One granularity unit moves the window by exactly one unit.
    call(0x4F05, 0x0001, 0, 1);
    pc::pokeb(0xA000, 0x0000, 0x42);
    EXPECT_EQ(b.vga().vram()[c.granularityKB * 1024u], 0x42);
}

INSTANTIATE_TEST_SUITE_P(Granularities, VesaConfigTest,
                         ::testing::Values(GranularityCase{64, 1, 0x101, 640}, GranularityCase{4, 1, 0x101, 640},
                                           GranularityCase{4, 1, 0x112, 1920}, GranularityCase{64, 2048, 0x112, 2048},
                                           GranularityCase{16, 1024, 0x115, 3072}));

TEST(VesaConfig, RefusesWhatAVesaBiosCannotReport) {
    Board b("vesa");
    auto& board = dynamic_cast<pc::VesaBoard&>(b.machine->chipset());
    EXPECT_FALSE(board.configure(0, 1));
    EXPECT_FALSE(board.configure(3, 1));
    EXPECT_FALSE(board.configure(128, 1));
    EXPECT_FALSE(board.configure(64, 0));
    EXPECT_EQ(board.granularityKB(), 64);
}

TEST(VesaBoard, AModeThatDoesNotFitIsReportedUnsupportedAndRefused) {
    Board b("vesa", 512);
    Buffer buf;
    ASSERT_EQ(call(0x4F01, 0, 0x105, 0, buf.bytes.data()).ax, 0x004F);
    EXPECT_EQ(word(&buf.bytes[0]) & 1, 0);
    EXPECT_EQ(call(0x4F02, 0x105).ax, 0x014F);
    EXPECT_EQ(b.vga().geometry().depthBits, 0);
}

TEST(VesaBoard, DirectColourLayoutIsReported) {
    Board b("vesa");
    struct Case {
        uint16_t mode;
        uint8_t fields[6];  // red size/position, green size/position, blue size/position
    };
    for (const Case& c :
         {Case{0x110, {5, 10, 5, 5, 5, 0}}, Case{0x111, {5, 11, 6, 5, 5, 0}}, Case{0x112, {8, 16, 8, 8, 8, 0}}}) {
        Buffer buf;
        call(0x4F01, 0, c.mode, 0, buf.bytes.data());
        EXPECT_EQ(buf.bytes[27], 6) << std::hex << c.mode;  // direct colour
        EXPECT_EQ(std::memcmp(&buf.bytes[31], c.fields, 6), 0) << std::hex << c.mode;
    }
}

TEST(S3Bios, HasOneWindowAndSetsItThroughTheChipsRegisters) {
    Board b("s3");
    Buffer buf;
    call(0x4F01, 0, 0x101, 0, buf.bytes.data());
    EXPECT_EQ(buf.bytes[2], 0x07);  // window A reads and writes
    EXPECT_EQ(buf.bytes[3], 0x00);  // no window B
    EXPECT_EQ(call(0x4F05, 0x0001, 0, 1).ax, 0x014F);
    b.machine->ports().setLogging(true);
    ASSERT_EQ(call(0x4F05, 0x0000, 0, 0x13).ax, 0x004F);
    EXPECT_FALSE(b.machine->ports().log().empty());
    // Bank 13h: CR 35h holds bits 0-3, CR 51h bits 2-3 hold bits 4-5.
    EXPECT_EQ(getReg(0x3D4, 0x35) & 0x0F, 0x03);
    EXPECT_EQ(getReg(0x3D4, 0x51) & 0x0C, 0x04);
    EXPECT_EQ(b.vga().writeBankOffset(), 0x13u * 65536);
    EXPECT_EQ(call(0x4F05, 0x0100).dx, 0x13);
}

}  // namespace
}  // namespace chipset_test
