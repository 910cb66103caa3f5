// The A000h window: how CPU reads and writes reach video memory.
//
// Packed (chain-4) modes address linear memory: the byte at window offset w is
// vram[(bank + w) mod size], written as it is. Planar modes address offset (bank + w) in each of
// the four planes, through the graphics controller:
//   read:  the four plane bytes are loaded into the latches; read mode 0 returns the plane that
//          GR 04h selects, read mode 1 the colour compare of GR 02h/GR 07h;
//   write: per plane, a byte is formed by the write mode (GR 05h bits 0-1) from the CPU byte
//          (rotated by GR 03h bits 0-2), set/reset (GR 00h/GR 01h); combined with the latch by
//          the function of GR 03h bits 3-4; the bit mask (GR 08h) keeps latch bits where it is 0;
//          the map mask (SR 02h) chooses which planes are written.
// Block operations do exactly that, as plain memory copies whenever the registers make each
// plane's byte independent of the latches.
#include <algorithm>
#include <cstring>

#include "platform/vga.h"
#include "platform/vga_state.h"

namespace pc {

namespace {

uint8_t rotate(uint8_t v, int n) { return uint8_t((v >> n) | (v << ((8 - n) & 7))); }

uint8_t combine(uint8_t data, uint8_t latch, int function) {
    switch (function) {
        case 1: return data & latch;
        case 2: return data | latch;
        case 3: return data ^ latch;
        default: return data;
    }
}

}  // namespace

static uint32_t packedAddress(const VgaCore::State& s, uint32_t bank, uint16_t w) {
    return uint32_t((uint64_t(bank) + w) % s.vramBytes);
}

static uint32_t planarAddress(const VgaCore::State& s, uint32_t bank, uint16_t w) {
    return uint32_t((uint64_t(bank) + w) % s.planeBytes);
}

static void planarWrite(VgaCore::State& s, uint32_t o, uint8_t value) {
    uint8_t mapMask = s.seq[2] & 0x0F;
    uint8_t setReset = s.gc[0], enable = s.gc[1];
    int function = (s.gc[3] >> 3) & 3;
    uint8_t mask = s.gc[8];
    uint8_t rotated = rotate(value, s.gc[3] & 7);
    int mode = s.gc[5] & 3;
    if (mode == 3) {
        mask &= rotated;
        enable = 0x0F;
    }
    for (int p = 0; p < 4; ++p) {
        if (!(mapMask & (1 << p))) continue;
        uint8_t data;
        switch (mode) {
            case 1: s.plane(p)[o] = s.latch[p]; continue;
            case 2: data = (value & (1 << p)) ? 0xFF : 0x00; break;
            default: data = (enable & (1 << p)) ? ((setReset & (1 << p)) ? 0xFF : 0x00) : rotated; break;
        }
        data = combine(data, s.latch[p], function);
        s.plane(p)[o] = uint8_t((data & mask) | (s.latch[p] & ~mask));
    }
}

static uint8_t planarRead(VgaCore::State& s, uint32_t o) {
    for (int p = 0; p < 4; ++p) s.latch[p] = s.plane(p)[o];
    if (!(s.gc[5] & 0x08)) return s.latch[s.gc[4] & 3];
    // Read mode 1: a bit is 1 where every plane that GR 07h cares about matches GR 02h.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!(s.gc[7] & (1 << p))) continue;
        uint8_t want = (s.gc[2] & (1 << p)) ? 0xFF : 0x00;
        result &= uint8_t(~(s.latch[p] ^ want));
    }
    return result;
}

uint8_t VgaCore::windowRead(uint16_t w) {
    State& s = *s_;
    if (packedLayout()) return s.vram[packedAddress(s, s.readBank, w)];
    return planarRead(s, planarAddress(s, s.readBank, w));
}

void VgaCore::windowWrite(uint16_t w, uint8_t value) {
    State& s = *s_;
    if (packedLayout()) {
        s.vram[packedAddress(s, s.writeBank, w)] = value;
        return;
    }
    planarWrite(s, planarAddress(s, s.writeBank, w), value);
}

// Walks a block in pieces that neither cross the end of the 64 KB window nor the end of memory
// (a plane in planar modes), calling fn(memoryOffset, indexInBlock, length).
template <typename Fn>
static void forEachRun(uint32_t bank, uint16_t w, size_t count, uint32_t size, Fn fn) {
    size_t done = 0;
    while (done < count) {
        uint32_t o = uint32_t((uint64_t(bank) + w) % size);
        size_t n = std::min<size_t>({count - done, size_t(0x10000 - w), size_t(size - o)});
        fn(o, done, n);
        done += n;
        w = uint16_t(w + n);
    }
}

// True when a planar write of any byte gives every enabled plane that byte itself.
static bool planarCopyIsPlain(const VgaCore::State& s) {
    return (s.gc[5] & 3) == 0 && (s.gc[1] & s.seq[2] & 0x0F) == 0 && (s.gc[3] & 0x1F) == 0 && s.gc[8] == 0xFF;
}

void VgaCore::windowWriteBlock(uint16_t w, const uint8_t* src, size_t count) {
    State& s = *s_;
    if (packedLayout()) {
        forEachRun(s.writeBank, w, count, s.vramBytes,
                   [&](uint32_t o, size_t i, size_t n) { std::memcpy(&s.vram[o], src + i, n); });
        return;
    }
    if (planarCopyIsPlain(s)) {
        forEachRun(s.writeBank, w, count, s.planeBytes, [&](uint32_t o, size_t i, size_t n) {
            for (int p = 0; p < 4; ++p)
                if (s.seq[2] & (1 << p)) std::memcpy(s.plane(p) + o, src + i, n);
        });
        return;
    }
    for (size_t i = 0; i < count; ++i) windowWrite(uint16_t(w + i), src[i]);
}

void VgaCore::windowFill(uint16_t w, uint8_t value, size_t count) {
    State& s = *s_;
    if (packedLayout()) {
        forEachRun(s.writeBank, w, count, s.vramBytes,
                   [&](uint32_t o, size_t, size_t n) { std::memset(&s.vram[o], value, n); });
        return;
    }
    // With a full bit mask and no logical function each plane receives one constant byte.
    int mode = s.gc[5] & 3;
    if (s.gc[8] == 0xFF && (s.gc[3] & 0x18) == 0 && (mode == 0 || mode == 2)) {
        uint8_t perPlane[4];
        uint8_t rotated = rotate(value, s.gc[3] & 7);
        for (int p = 0; p < 4; ++p) {
            if (mode == 2)
                perPlane[p] = (value & (1 << p)) ? 0xFF : 0x00;
            else if (s.gc[1] & (1 << p))
                perPlane[p] = (s.gc[0] & (1 << p)) ? 0xFF : 0x00;
            else
                perPlane[p] = rotated;
        }
        forEachRun(s.writeBank, w, count, s.planeBytes, [&](uint32_t o, size_t, size_t n) {
            for (int p = 0; p < 4; ++p)
                if (s.seq[2] & (1 << p)) std::memset(s.plane(p) + o, perPlane[p], n);
        });
        return;
    }
    for (size_t i = 0; i < count; ++i) windowWrite(uint16_t(w + i), value);
}

void VgaCore::windowReadBlock(uint16_t w, uint8_t* dst, size_t count) {
    State& s = *s_;
    if (count == 0) return;
    if (packedLayout()) {
        forEachRun(s.readBank, w, count, s.vramBytes,
                   [&](uint32_t o, size_t i, size_t n) { std::memcpy(dst + i, &s.vram[o], n); });
        return;
    }
    if (!(s.gc[5] & 0x08)) {
        int p = s.gc[4] & 3;
        forEachRun(s.readBank, w, count, s.planeBytes,
                   [&](uint32_t o, size_t i, size_t n) { std::memcpy(dst + i, s.plane(p) + o, n); });
        // The latches hold what the last byte read loaded.
        uint32_t last = planarAddress(s, s.readBank, uint16_t(w + count - 1));
        for (int q = 0; q < 4; ++q) s.latch[q] = s.plane(q)[last];
        return;
    }
    for (size_t i = 0; i < count; ++i) dst[i] = windowRead(uint16_t(w + i));
}

}  // namespace pc
