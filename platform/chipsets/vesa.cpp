/*
 * Serves a board that programs reach only through the VESA BIOS calls: a fixed table of standard
 * mode numbers becomes the board's mode list, and int 10h AH=4Fh answers the info block, mode
 * information, mode set, current mode and window control. Two window positions, counted in
 * granularity units, become byte offsets for reads (window A) and writes (window B). The
 * granularity and line padding set by configure reach every mode through geometryOf, whether the
 * mode is reported, set or listed in the ROM.
 */
#include "platform/chipsets/vesa.h"

#include <bit>

#include "platform/chipsets/model_list.h"
#include "platform/chipsets/vbe.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace pc {

namespace {
std::vector<BiosMode> vesaModes() {
    struct M {
        uint16_t n, w, h;
        uint8_t bits;
    };
    static constexpr M kModes[] = {
        {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x102, 800, 600, 4},    {0x103, 800, 600, 8},
        {0x104, 1024, 768, 4},   {0x105, 1024, 768, 8},   {0x106, 1280, 1024, 4},  {0x107, 1280, 1024, 8},
        {0x10D, 320, 200, 15},   {0x10E, 320, 200, 16},   {0x10F, 320, 200, 24},   {0x110, 640, 480, 15},
        {0x111, 640, 480, 16},   {0x112, 640, 480, 24},   {0x113, 800, 600, 15},   {0x114, 800, 600, 16},
        {0x115, 800, 600, 24},   {0x116, 1024, 768, 15},  {0x117, 1024, 768, 16},  {0x118, 1024, 768, 24},
        {0x119, 1280, 1024, 15}, {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24},
    };
    std::vector<BiosMode> v;
    // Line lengths come out packed: 800x600 at 4 bits gives 800 / 8 = 100 bytes per plane, and
    // 640x480 at 16 bits gives 1280.
    for (const M& m : kModes) v.push_back(graphicsMode(m.n, m.w, m.h, m.bits, vbe::packedBytesPerLine(m.w, m.bits)));
    return v;
}
}  // namespace

VesaBoard::VesaBoard(uint32_t videoKB) : ChipModel("vesa", videoKB, {}, vesaModes()) {}

bool VesaBoard::configure(uint16_t granularityKB, uint32_t lineAlign) {
    // Zero is refused before the power-of-two test, and a value such as 48 fails that test.
    if (granularityKB == 0 || granularityKB > 64 || !std::has_single_bit(granularityKB)) return false;
    if (lineAlign == 0 || lineAlign > 65536) return false;
    granularityKB_ = granularityKB;
    lineAlign_ = lineAlign;
    return true;
}

ModeGeometry VesaBoard::geometryOf(const BiosMode& m) const {
    ModeGeometry g = m.geometry;
    // Rounds up to a multiple of lineAlign: a 1280-byte line with lineAlign 1024 becomes (1280 +
    // 1023) / 1024 * 1024 = 2048, and the default of 1 leaves every line unchanged.
    g.bytesPerLine = (g.bytesPerLine + lineAlign_ - 1) / lineAlign_ * lineAlign_;
    return g;
}

const BiosMode* VesaBoard::known(uint16_t number) const {
    for (const BiosMode& m : modes())
        if (m.number == number) return &m;
    return nullptr;
}

void VesaBoard::bankOffsets(uint32_t& read, uint32_t& write) const {
    // A window at position 3 with 4 KB granularity starts 3 * 4 * 1024 = 12288 bytes into video
    // memory.
    read = uint32_t(windowA_) * granularityKB_ * 1024u;
    write = uint32_t(windowB_) * granularityKB_ * 1024u;
}

void VesaBoard::moveWindows() {
    const uint32_t unit = uint32_t(granularityKB_) * 1024u;
    machine_->vga().setBanks(uint32_t(windowA_) * unit, uint32_t(windowB_) * unit);
}

bool VesaBoard::int10(Regs& r) {
    // 4F05h BH=00h (set position) for window A or B: the same effect as the extension's branch.
    if (r.ax == 0x4F05 && r.bx <= 1 && machine_) {
        (r.bx == 0 ? windowA_ : windowB_) = r.dx;
        // Pushes the new offsets straight to the VGA, so a window move skips the general dispatch.
        moveWindows();
        r.ax = vbe::kOk;
        return true;
    }
    return ChipModel::int10(r);
}

// Both windows go back to position 0.
void VesaBoard::resetForModeSet() { windowA_ = windowB_ = 0; }

bool VesaBoard::extension(Regs& r) {
    // Returning false leaves any call outside AH=4Fh to the rest of the dispatch.
    if (r.ah() != 0x4F) return false;
    switch (r.al()) {
        case 0x00:
            if (!r.esPtr) break;
            vbe::writeInfoBlock(r.esPtr, videoKB());
            r.ax = vbe::kOk;
            return true;
        case 0x01: {
            const BiosMode* m = known(r.cx);
            if (!m || !r.esPtr) break;
            ModeGeometry g = geometryOf(*m);
            // Window A is read-only and window B write-only, both at segment A000h, with the
            // configured granularity.
            vbe::Windows w{vbe::kWindowRead, vbe::kWindowWrite, 0xA000, 0xA000, granularityKB_};
            // A mode too large for video memory is still described, but with its supported flag
            // cleared.
            vbe::writeModeInfo(r.esPtr, g, fits(g), w, videoBytes());
            r.ax = vbe::kOk;
            return true;
        }
        case 0x02: {
            // Bit 15 set means keep video memory, and bit 14 asks for a linear frame buffer; the
            // low 14 bits are the mode number.
            uint16_t number = r.bx & 0x3FFF;
            bool clear = !(r.bx & 0x8000);
            if (r.bx & 0x4000) break;  // no linear frame buffer on this board
            if (number < 0x100) {
                Regs set;
                // Standard modes go through AH=00h with bit 7 as the keep-memory flag: BX=8013h
                // gives AX=0093h.
                set.ax = uint16_t((number & 0x7F) | (clear ? 0 : 0x80));
                ChipModel::int10(set);
                currentMode_ = number;
                r.ax = vbe::kOk;
                return true;
            }
            const BiosMode* m = known(number);
            // When setGeometry fails, currentMode_ keeps its old value and the caller gets 014Fh.
            if (!m || !setGeometry(geometryOf(*m), clear, 0xFF)) break;
            currentMode_ = number;
            r.ax = vbe::kOk;
            return true;
        }
        case 0x03:
            r.bx = currentMode_;
            r.ax = vbe::kOk;
            return true;
        case 0x05: {
            // BL picks the window and BH the subfunction, where 0 sets and 1 gets.
            if (r.bl() > 1 || r.bh() > 1) break;
            uint16_t& window = r.bl() == 0 ? windowA_ : windowB_;
            if (r.bh() == 1) {
                r.dx = window;
            } else {
                window = r.dx;
                route();
            }
            r.ax = vbe::kOk;
            return true;
        }
        default: break;
    }
    // Each unknown subfunction and each refused argument answers 014Fh, yet the call still counts
    // as handled.
    r.ax = vbe::kFailed;
    return true;
}

std::string VesaBoard::romText() const { return "glimt virtual PC VESA BIOS"; }

void VesaBoard::fillRom(std::vector<uint8_t>& rom) const {
    ChipModel::fillRom(rom);
    std::vector<uint16_t> listed;
    for (const BiosMode& m : modes())
        if (fits(geometryOf(m))) listed.push_back(m.number);
    vbe::fillRom(rom, "glimt virtual VESA board", listed);
}

std::unique_ptr<Chipset> makeVesa(uint32_t kb) { return std::make_unique<VesaBoard>(kb); }

}  // namespace pc
