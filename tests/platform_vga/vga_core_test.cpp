// The VGA core's registers and its window, reached through the pc.h calls as a program does.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/bios.h"
#include "tests/platform_vga/vga_test_support.h"

using namespace pc;

namespace {

using CoreTest = VgaMachineTest;

TEST_F(CoreTest, DacPortsStepThroughComponentsAndEntries) {
    outb(0x3C8, 10);
    for (uint8_t v : {0x01, 0x02, 0x43, 0x04, 0x05, 0x06}) outb(0x3C9, v);  // 43h keeps its low 6 bits
    EXPECT_EQ(m.vga().dac()[10][0], 0x01);
    EXPECT_EQ(m.vga().dac()[10][2], 0x03);
    EXPECT_EQ(m.vga().dac()[11][1], 0x05);
    EXPECT_EQ(inb(0x3C7), 0x00);  // last address written was the write address
    EXPECT_EQ(inb(0x3C8), 12);

    outb(0x3C7, 11);
    EXPECT_EQ(inb(0x3C7), 0x03);
    EXPECT_EQ(inb(0x3C9), 0x04);
    EXPECT_EQ(inb(0x3C9), 0x05);
    EXPECT_EQ(inb(0x3C9), 0x06);
    EXPECT_EQ(inb(0x3C9), m.vga().dac()[12][0]);  // went on to the next entry
    // A peek does not move the read counter.
    EXPECT_EQ(m.ports().peek(0x3C9), m.vga().dac()[12][1]);
    EXPECT_EQ(inb(0x3C9), m.vga().dac()[12][1]);
}

TEST_F(CoreTest, DacBlockCallAndPortsAgree) {
    uint8_t block[3 * 3] = {0x3F, 0x00, 0x01, 0x02, 0x3E, 0x03, 0x04, 0x05, 0x3D};
    Regs r;
    r.ax = 0x1012;
    r.bx = 0xFE;  // the last entry and the wrap to entry 0
    r.cx = 3;
    r.esPtr = block;
    int10(r);
    outb(0x3C7, 0xFE);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(inb(0x3C9), block[i]) << i;
    outb(0x3C7, 0x00);
    for (int i = 6; i < 9; ++i) EXPECT_EQ(inb(0x3C9), block[i]) << i;

    uint8_t back[9] = {};
    Regs q;
    q.ax = 0x1017;
    q.bx = 0xFE;
    q.cx = 3;
    q.esPtr = back;
    int10(q);
    EXPECT_EQ(0, std::memcmp(back, block, sizeof block));

    Regs one;
    one.ax = 0x1015;
    one.bx = 0xFF;
    int10(one);
    EXPECT_EQ(one.dh(), 0x02);
    EXPECT_EQ(one.ch(), 0x3E);
    EXPECT_EQ(one.cl(), 0x03);
}

TEST_F(CoreTest, AttributeFlipFlopResetByStatusRead) {
    inb(0x3DA);
    outb(0x3C0, 0x05);  // index, palette taken from the screen
    outb(0x3C0, 0x2A);  // data
    outb(0x3C0, 0x25);  // index again, with the palette given back
    EXPECT_EQ(inb(0x3C0), 0x25);
    EXPECT_EQ(inb(0x3C1), 0x2A);
    EXPECT_EQ(m.vga().attributePalette()[5], 0x2A);
    // A half-finished pair is abandoned by reading the status register.
    outb(0x3C0, 0x11);
    inb(0x3DA);
    outb(0x3C0, 0x26);
    outb(0x3C0, 0x3F);
    // While the screen uses the palette (PAS set) its registers ignore writes.
    EXPECT_NE(m.vga().attributePalette()[6], 0x3F);
    EXPECT_EQ(m.vga().attrReg(0x11), 0x00);
    inb(0x3DA);
    outb(0x3C0, 0x06);
    outb(0x3C0, 0x3F);
    EXPECT_EQ(m.vga().attributePalette()[6], 0x3F);
}

TEST_F(CoreTest, CrtcFollowsMiscAddressSelectAndProtection) {
    outw(0x3D4, 0x550C);
    EXPECT_EQ(m.vga().crtcReg(0x0C), 0x55);
    outb(0x3C2, uint8_t(inb(0x3CC) & ~1));  // monochrome addressing
    EXPECT_EQ(inb(0x3D5), 0xFF);
    outb(0x3B4, 0x0C);
    EXPECT_EQ(inb(0x3B5), 0x55);
    outb(0x3C2, uint8_t(inb(0x3CC) | 1));
    // CR 11h bit 7 protects CR 00h-07h.
    outw(0x3D4, 0x8E11);
    uint8_t before = m.vga().crtcReg(0x01);
    outw(0x3D4, 0x1201);
    EXPECT_EQ(m.vga().crtcReg(0x01), before);
    outw(0x3D4, 0x0E11);
    outw(0x3D4, 0x1201);
    EXPECT_EQ(m.vga().crtcReg(0x01), 0x12);
}

TEST_F(CoreTest, IndicesPastTheStandardRegistersAreOpenBus) {
    struct Case {
        uint16_t index, data;
        uint8_t reg;
    } cases[] = {{0x3C4, 0x3C5, 0x10}, {0x3C4, 0x3C5, 0x05}, {0x3CE, 0x3CF, 0x09},
                 {0x3CE, 0x3CF, 0x0F}, {0x3D4, 0x3D5, 0x19}, {0x3D4, 0x3D5, 0x38}};
    for (const Case& c : cases) {
        outb(c.index, c.reg);
        outb(c.data, 0x5A);
        EXPECT_EQ(inb(c.index), c.reg) << std::hex << c.index;  // the full index is kept for chip sets
        EXPECT_EQ(inb(c.data), 0xFF) << std::hex << c.index << " " << int(c.reg);
    }
    EXPECT_EQ(inb(0x3D0 + 0x100), 0xFF);  // a port nobody decodes
}

TEST_F(CoreTest, RetracePollingLoopsEnd) {
    for (int round = 0; round < 3; ++round) {
        int spins = 0;
        while ((inb(0x3DA) & 0x08) && spins < 100) ++spins;
        while (!(inb(0x3DA) & 0x08) && spins < 100) ++spins;
        EXPECT_LT(spins, 100);
    }
}

TEST_F(CoreTest, PlanarWindowFollowsMapMaskWriteModesAndLatches) {
    setMode(0x0012);
    auto plane = [&](int p, uint32_t o) { return m.vga().vram()[p * m.vga().planeBytes() + o]; };
    // Write mode 0, map mask: each plane gets its own byte.
    for (int p = 0; p < 4; ++p) {
        outw(0x3C4, uint16_t((1 << p) << 8 | 0x02));
        pokeb(0xA000, 100, uint8_t(0x11 * (p + 1)));
    }
    outw(0x3C4, 0x0F02);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(plane(p, 100), 0x11 * (p + 1));

    // Read map select chooses the plane a read returns.
    outw(0x3CE, 0x0204);
    EXPECT_EQ(peekb(0xA000, 100), 0x33);
    outw(0x3CE, 0x0004);

    // Write mode 2 with one bit of the mask: the read loaded the latches, so the other seven
    // pixels keep their colours.
    outw(0x3CE, 0x0808);  // bit mask: pixel 4 of the byte
    outw(0x3CE, 0x0205);
    (void)peekb(0xA000, 100);
    pokeb(0xA000, 100, 0x0A);
    outw(0x3CE, 0xFF08);
    outw(0x3CE, 0x0005);
    EXPECT_EQ(plane(0, 100), (0x11 & ~0x08));
    EXPECT_EQ(plane(1, 100), (0x22 | 0x08));
    EXPECT_EQ(plane(2, 100), (0x33 & ~0x08));
    EXPECT_EQ(plane(3, 100), (0x44 | 0x08));

    // Set/reset on planes 0 and 2, XOR with the latches.
    outw(0x3CE, 0x0100);  // set/reset: plane 0 set, plane 2 reset
    outw(0x3CE, 0x0501);  // enabled for planes 0 and 2
    outw(0x3CE, 0x1803);  // XOR
    (void)peekb(0xA000, 100);
    pokeb(0xA000, 100, 0xF0);
    EXPECT_EQ(plane(0, 100), uint8_t((0x11 & ~0x08) ^ 0xFF));
    EXPECT_EQ(plane(1, 100), uint8_t((0x22 | 0x08) ^ 0xF0));
    EXPECT_EQ(plane(2, 100), uint8_t((0x33 & ~0x08) ^ 0x00));

    // Read mode 1: colour compare against colour 0101 on all planes.
    outw(0x3CE, 0x0001);
    outw(0x3CE, 0x0003);
    outw(0x3CE, 0x0802);
    outw(0x3CE, 0x0F07);
    outw(0x3CE, 0x0805);
    for (int p = 0; p < 4; ++p) {
        outw(0x3C4, uint16_t((1 << p) << 8 | 0x02));
        pokeb(0xA000, 200, (p == 3) ? 0xF0 : 0x00);
    }
    outw(0x3C4, 0x0F02);
    EXPECT_EQ(peekb(0xA000, 200), 0xF0);
}

TEST_F(CoreTest, WriteModeOneCopiesTheLatches) {
    setMode(0x0012);
    for (int p = 0; p < 4; ++p) {
        outw(0x3C4, uint16_t((1 << p) << 8 | 0x02));
        pokeb(0xA000, 0, uint8_t(0x10 + p));
    }
    outw(0x3C4, 0x0F02);
    outw(0x3CE, 0x0105);
    (void)peekb(0xA000, 0);
    pokeb(0xA000, 5000, 0x00);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m.vga().vram()[p * m.vga().planeBytes() + 5000], 0x10 + p);
}

TEST_F(CoreTest, BanksRouteReadsAndWritesSeparately) {
    setMode(0x0013);
    m.vga().setBanks(0x10000, 0x20000);
    pokeb(0xA000, 0x0010, 0x77);
    EXPECT_EQ(m.vga().vram()[0x20010], 0x77);
    m.vga().vram()[0x10010] = 0x66;
    EXPECT_EQ(peekb(0xA000, 0x0010), 0x66);
    // Past the end of memory the window wraps (256 KB here).
    m.vga().setBanks(0x40000, 0x40000);
    pokeb(0xA000, 0x0003, 0x55);
    EXPECT_EQ(m.vga().vram()[3], 0x55);
}

TEST_F(CoreTest, BlockCopiesWrapAtTheWindowEnd) {
    setMode(0x0013);
    m.vga().setBanks(0x10000, 0x10000);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    copyToWindow(0xFF00, data.data(), data.size());
    EXPECT_EQ(m.vga().vram()[0x1FF00], data[0]);
    EXPECT_EQ(m.vga().vram()[0x1FFFF], data[255]);
    EXPECT_EQ(m.vga().vram()[0x10000], data[256]);  // offset 0 of the same bank, not the next bank
    EXPECT_EQ(m.vga().vram()[0x20000], 0);
    std::vector<uint8_t> back(300);
    copyFromWindow(0xFF00, back.data(), back.size());
    EXPECT_EQ(back, data);
}

// Every block operation must leave memory exactly as the same byte accesses would.
struct GcState {
    const char* name;
    uint16_t words3ce[6];  // GR 00h, 01h, 03h, 05h, 08h as index|value words (0: unused)
    uint8_t mapMask;
};

class BlockEquivalence : public ::testing::TestWithParam<GcState> {};

TEST_P(BlockEquivalence, BlockOpsMatchByteAccesses) {
    const GcState& st = GetParam();
    MachineConfig cfg;
    cfg.adapter = "vga";
    cfg.videoKB = 256;
    Machine a(cfg), b(cfg);
    std::vector<uint8_t> src(70000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 131) ^ (i >> 7));
    for (Machine* mm : {&a, &b}) {
        Machine::install(mm);
        Regs r;
        r.ax = 0x0012;
        int10(r);
        // Something in memory and in the latches for the functions that combine with them.
        for (uint32_t i = 0; i < mm->vga().vramBytes(); ++i) mm->vga().vram()[i] = uint8_t(i * 13 + 5);
        (void)peekb(0xA000, 77);
        for (uint16_t w : st.words3ce)
            if (w) outw(0x3CE, w);
        outw(0x3C4, uint16_t(st.mapMask << 8 | 0x02));
    }
    Machine::install(&a);
    copyToWindow(0xF000, src.data(), src.size());  // wraps past the window's end
    fillWindow(0x1234, 0xA5, 5000);
    Machine::install(&b);
    for (size_t i = 0; i < src.size(); ++i) b.vga().windowWrite(uint16_t(0xF000 + i), src[i]);
    for (size_t i = 0; i < 5000; ++i) b.vga().windowWrite(uint16_t(0x1234 + i), 0xA5);
    Machine::install(nullptr);
    EXPECT_TRUE(a.vga().vram() == b.vga().vram()) << st.name;
}

INSTANTIATE_TEST_SUITE_P(
    GcStates, BlockEquivalence,
    ::testing::Values(GcState{"plain", {}, 0x0F}, GcState{"one plane", {}, 0x04}, GcState{"bit mask", {0x3C08}, 0x0F},
                      GcState{"set/reset", {0x0900, 0x0F01}, 0x0F},
                      GcState{"partial set/reset", {0x0600, 0x0301}, 0x0B}, GcState{"write mode 2", {0x0205}, 0x0F},
                      GcState{"xor rotate", {0x1B03}, 0x0F}, GcState{"write mode 3", {0x0A00, 0x0303}, 0x0F},
                      GcState{"write mode 1", {0x0105}, 0x0F}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& c : n)
            if (!isalnum(uint8_t(c))) c = '_';
        return n;
    });

TEST_F(CoreTest, FarMemoryAreas) {
    // The ROM: option-ROM signature, read only.
    EXPECT_EQ(peekw(0xC000, 0), 0xAA55);
    pokeb(0xC000, 0, 0x00);
    EXPECT_EQ(peekb(0xC000, 0), 0x55);
    // The BIOS data area, by either segment form.
    EXPECT_EQ(peekb(0x0040, 0x49), 0x03);
    EXPECT_EQ(peekb(0x0000, 0x449), 0x03);
    EXPECT_EQ(peekw(0x0040, 0x4A), 80);
    // The text buffer.
    pokew(0xB800, 0, 0x1E41);
    EXPECT_EQ(m.vga().textMemory()[0], 0x41);
    EXPECT_EQ(m.vga().textMemory()[1], 0x1E);
    // Nothing decodes here.
    EXPECT_EQ(peekb(0x9000, 0), 0xFF);
    EXPECT_EQ(peekb(0xB000, 0), 0xFF);
}

TEST_F(CoreTest, InterruptFlag) {
    disableInterrupts();
    EXPECT_FALSE(interruptsEnabled());
    EXPECT_FALSE(m.interruptFlag);
    enableInterrupts();
    EXPECT_TRUE(interruptsEnabled());
}

}  // namespace

namespace {

TEST(Registry, EveryAdapterNameBuildsAModel) {
    EXPECT_EQ(pc::chipsetNames().size(), 20u);
    EXPECT_EQ(pc::chipsetNames().front(), "vga");
    for (const std::string& name : pc::chipsetNames()) EXPECT_NE(pc::makeChipset(name, 1024), nullptr) << name;
    EXPECT_EQ(pc::makeChipset("hercules", 1024), nullptr);
    EXPECT_EQ(pc::makeChipset("", 1024), nullptr);
}

TEST(Registry, VideoMemoryOutsideTheAdaptersRangeIsRefused) {
    for (uint32_t kb : {0u, 64u, 32768u}) {
        pc::MachineConfig cfg;
        cfg.adapter = "vga";
        cfg.videoKB = kb;
        EXPECT_THROW(pc::Machine m(cfg), std::invalid_argument) << kb;
    }
}

}  // namespace
