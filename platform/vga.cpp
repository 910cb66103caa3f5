// The VGA core's registers and ports. The memory window is in vga_window.cpp, the standard mode
// register sets and palettes in vga_modes.cpp.
#include "platform/vga.h"

#include <algorithm>
#include <stdexcept>

#include "platform/fonts.h"
#include "platform/vga_state.h"

namespace pc {

// Video memory must be between 256 KB and 16 MB. s_ is deleted before the throw because the
// destructor does not run when a constructor throws.
VgaCore::VgaCore(Machine& m, uint32_t vramBytes) : s_(new State(m)) {
    if (vramBytes < 256u * 1024 || vramBytes > 16u * 1024 * 1024) {
        delete s_;
        throw std::invalid_argument("video memory must be between 256 KB and 16384 KB");
    }
    // The size is rounded down to a multiple of 4 so the four planes are equal; for example,
    // 262146 bytes become 262144, with 65536 per plane.
    s_->vramBytes = vramBytes & ~3u;
    s_->planeBytes = s_->vramBytes / 4;
    s_->vram.assign(s_->vramBytes, 0);

    // The state the BIOS's power-on mode set leaves: 80x25 colour text.
    ModeGeometry text{720, 400, 0, 160, false, 80, 25, 9, 16};
    // These are the same registers setMode would program, copied straight into the state without
    // going through the port bus. attr 0-15 are the palette and attr 16-20 the control registers.
    VgaRegisterSet r = registersFor(text);
    s_->misc = r.misc;
    std::copy(std::begin(r.seq), std::end(r.seq), s_->seq);
    std::copy(std::begin(r.crtc), std::end(r.crtc), s_->crtc);
    std::copy(r.attr, r.attr + 16, s_->palette);
    std::copy(r.attr + 16, r.attr + 21, s_->attrCtl);
    std::copy(std::begin(r.gc), std::end(r.gc), s_->gc);
    // Bit 5 (PAS) is set so the screen shows the palette from the start.
    s_->attrIndex = 0x20;
    defaultEgaDac(s_->dac, false);
    const RomFonts& fonts = romFonts();
    // Each 16-row glyph goes into plane 2 at a 32-byte stride, the layout scan-out reads.
    for (int c = 0; c < 256; ++c) std::copy(fonts.font8x16[c], fonts.font8x16[c] + 16, s_->plane(2) + c * 32);
    for (size_t i = 0; i < s_->text.size(); i += 2) {
        s_->text[i] = 0x20;
        s_->text[i + 1] = 0x07;
    }
    s_->geometry = text;
}

VgaCore::~VgaCore() { delete s_; }

namespace {

// Input status 1 (3DAh/3BAh): bit 3 vertical retrace, bit 0 display disabled. Both run through
// a short cycle of reads, so that a program polling for the start or the end of retrace goes on.
uint8_t inputStatus(uint32_t reads) {
    // Over each four reads: phase 0 gives 00h, phase 1 gives 01h, and phases 2 and 3 give 09h. A
    // program waiting for retrace to start or end sees the change within two reads.
    uint32_t phase = reads % 4;
    bool retrace = phase >= 2;
    return uint8_t((retrace ? 0x08 : 0) | ((retrace || (phase & 1)) ? 0x01 : 0));
}

}  // namespace

// sideEffects is false for portPeek, so a peek neither advances the status cycle, the DAC read
// position nor the attribute flip-flop. The CRTC and status ports sit at 3Dxh or 3Bxh depending on
// colourPorts(). The function returns false for ports the core does not decode.
static bool readPort(VgaCore::State& s, uint16_t port, uint8_t& v, bool sideEffects) {
    uint16_t base = s.colourPorts() ? 0x3D0 : 0x3B0;
    if (port == base + 4) {
        v = s.crtcIndex;
        return true;
    }
    if (port == base + 5) {
        v = s.crtcIndex < 25 ? s.crtc[s.crtcIndex] : 0xFF;
        return true;
    }
    if (port == base + 0xA) {
        v = inputStatus(s.statusReads);
        if (sideEffects) {
            ++s.statusReads;
            // Reading input status sends the attribute controller's next 3C0h write to the index.
            s.attrExpectData = false;
        }
        return true;
    }
    switch (port) {
        case 0x3C0: v = s.attrIndex; return true;
        case 0x3C1: {
            uint8_t i = s.attrIndex & 0x1F;
            // Only index bits 0-4 select a register; PAS in bit 5 is ignored here.
            v = i < 16 ? s.palette[i] : i < 21 ? s.attrCtl[i - 16] : 0xFF;
            return true;
        }
        case 0x3C2:  // input status 0: switch sense of a colour monitor
            v = 0x10;
            return true;
        case 0x3C3:  // video subsystem enabled
            v = 0x01;
            return true;
        case 0x3C4: v = s.seqIndex; return true;
        case 0x3C5: v = s.seqIndex < 5 ? s.seq[s.seqIndex] : 0xFF; return true;
        case 0x3C6: v = s.pelMask; return true;
        // Reads 03h after a 3C7h write started read mode, and 00h after 3C8h.
        case 0x3C7: v = s.dacReading ? 0x03 : 0x00; return true;
        case 0x3C8: v = s.dacWriteIndex; return true;
        case 0x3C9:
            // Each read moves to the next component, red, green, then blue, and after blue to the
            // next DAC entry.
            v = s.dac[s.dacReadIndex][s.dacComponent];
            if (sideEffects && ++s.dacComponent == 3) {
                s.dacComponent = 0;
                ++s.dacReadIndex;
            }
            return true;
        case 0x3CA: v = s.featureControl; return true;
        case 0x3CC: v = s.misc; return true;
        case 0x3CE: v = s.gcIndex; return true;
        case 0x3CF: v = s.gcIndex < 9 ? s.gc[s.gcIndex] : 0xFF; return true;
        default: return false;
    }
}

// portPeek returns the same values without changing any state.
bool VgaCore::portIn(uint16_t port, uint8_t& value) { return readPort(*s_, port, value, true); }
bool VgaCore::portPeek(uint16_t port, uint8_t& value) { return readPort(*s_, port, value, false); }

bool VgaCore::portOut(uint16_t port, uint8_t v) {
    State& s = *s_;
    uint16_t base = s.colourPorts() ? 0x3D0 : 0x3B0;
    if (port == base + 4) {
        s.crtcIndex = v;
        return true;
    }
    if (port == base + 5) {
        uint8_t i = s.crtcIndex;
        if (i >= 25) return true;
        // CR 11h bit 7 write-protects CR 00h-07h, except the line compare bit 4 of CR 07h.
        if (i <= 7 && (s.crtc[0x11] & 0x80)) {
            if (i == 7) s.crtc[7] = uint8_t((s.crtc[7] & ~0x10) | (v & 0x10));
            return true;
        }
        s.crtc[i] = v;
        return true;
    }
    if (port == base + 0xA) {
        s.featureControl = v;
        return true;
    }
    switch (port) {
        case 0x3C0:
            // 3C0h alternates between index and data on each write. An index write also sets or
            // clears PAS (bit 5).
            if (!s.attrExpectData) {
                s.attrIndex = v & 0x3F;
            } else {
                uint8_t i = s.attrIndex & 0x1F;
                // The palette registers take writes only while the screen does not use them (PAS clear).
                if (i < 16) {
                    if (!(s.attrIndex & 0x20)) s.palette[i] = v & 0x3F;
                } else if (i < 21) {
                    s.attrCtl[i - 16] = v;
                }
            }
            s.attrExpectData = !s.attrExpectData;
            return true;
        case 0x3C2: s.misc = v; return true;
        case 0x3C3: return true;
        case 0x3C4: s.seqIndex = v; return true;
        case 0x3C5:
            if (s.seqIndex < 5) s.seq[s.seqIndex] = v;
            return true;
        case 0x3C6: s.pelMask = v; return true;
        case 0x3C7:
            s.dacReadIndex = v;
            s.dacComponent = 0;
            s.dacReading = true;
            return true;
        case 0x3C8:
            s.dacWriteIndex = v;
            s.dacComponent = 0;
            s.dacReading = false;
            return true;
        case 0x3C9:
            // DAC entries keep 6 bits. Three writes fill one entry and move to the next index.
            s.dac[s.dacWriteIndex][s.dacComponent] = v & 0x3F;
            if (++s.dacComponent == 3) {
                s.dacComponent = 0;
                ++s.dacWriteIndex;
            }
            return true;
        case 0x3CE: s.gcIndex = v; return true;
        case 0x3CF:
            if (s.gcIndex < 9) s.gc[s.gcIndex] = v;
            return true;
        default: return false;
    }
}

uint8_t VgaCore::seqIndex() const { return s_->seqIndex; }
uint8_t VgaCore::gcIndex() const { return s_->gcIndex; }
uint8_t VgaCore::crtcIndex() const { return s_->crtcIndex; }
uint8_t VgaCore::misc() const { return s_->misc; }
void VgaCore::setMisc(uint8_t value) { s_->misc = value; }

uint8_t VgaCore::seqReg(uint8_t i) const { return i < 5 ? s_->seq[i] : 0xFF; }
uint8_t VgaCore::gcReg(uint8_t i) const { return i < 9 ? s_->gc[i] : 0xFF; }
uint8_t VgaCore::crtcReg(uint8_t i) const { return i < 25 ? s_->crtc[i] : 0xFF; }
uint8_t VgaCore::attrReg(uint8_t i) const { return i < 16 ? s_->palette[i] : i < 21 ? s_->attrCtl[i - 16] : 0xFF; }
uint8_t VgaCore::pelMask() const { return s_->pelMask; }
bool VgaCore::paletteEnabled() const { return s_->attrIndex & 0x20; }
bool VgaCore::packedLayout() const { return s_->seq[4] & 0x08; }

void VgaCore::setBanks(uint32_t readOffset, uint32_t writeOffset) {
    s_->readBank = readOffset;
    s_->writeBank = writeOffset;
}
uint32_t VgaCore::readBankOffset() const { return s_->readBank; }
uint32_t VgaCore::writeBankOffset() const { return s_->writeBank; }

std::vector<uint8_t>& VgaCore::textMemory() { return s_->text; }
std::vector<uint8_t>& VgaCore::vram() { return s_->vram; }
uint32_t VgaCore::vramBytes() const { return s_->vramBytes; }
uint32_t VgaCore::planeBytes() const { return s_->planeBytes; }
// These references let the BIOS and scan-out use the palettes directly, bypassing port sequencing.
uint8_t (&VgaCore::dac())[256][3] { return s_->dac; }
uint8_t (&VgaCore::attributePalette())[16] { return s_->palette; }

uint8_t VgaCore::dacIndexFor(uint8_t colour) const {
    const State& s = *s_;
    // The colour is masked by AR 12h (colour plane enable) before indexing the palette. For
    // example, with palette value 3Fh and AR 14h at 01h, P54S clear gives 3Fh and P54S set gives
    // 1Fh. In both cases AR 14h bits 3-2 then fill bits 7-6.
    uint8_t p = s.palette[colour & s.attrCtl[2] & 0x0F];
    uint8_t mode = s.attrCtl[0], select = s.attrCtl[4];
    // AR 10h bit 7 (P54S): bits 5-4 come from AR 14h bits 1-0; bits 7-6 always from AR 14h bits 3-2.
    uint8_t index = (mode & 0x80) ? uint8_t(((select & 0x03) << 4) | (p & 0x0F)) : uint8_t(p & 0x3F);
    return uint8_t(index | ((select & 0x0C) << 4));
}

const ModeGeometry& VgaCore::geometry() const {
    const State& s = *s_;
    // Graphics modes return the recorded geometry. Text modes derive it from the registers: with
    // the power-on values, CR 09h 4Fh gives 16-line cells, CR 01h 4Fh gives 80 columns, and CR 12h
    // 8Fh plus CR 07h bit 1 give 400 lines, so 25 rows.
    if (s.geometry.depthBits != 0) return s.geometry;
    ModeGeometry g = s.geometry;
    g.cellWidth = (s.seq[1] & 1) ? 8 : 9;
    g.cellHeight = uint8_t((s.crtc[9] & 0x1F) + 1);
    int columns = s.crtc[1] + 1;
    int lines = (s.crtc[0x12] | ((s.crtc[7] & 0x02) << 7) | ((s.crtc[7] & 0x40) << 3)) + 1;
    if (s.crtc[9] & 0x80) lines /= 2;  // double scan
    int rows = std::max(1, lines / g.cellHeight);
    // Never more cells than the 32 KB text buffer holds.
    rows = std::min(rows, int(s.text.size() / 2) / columns);
    g.columns = uint8_t(columns);
    g.rows = uint8_t(std::min(rows, 255));
    g.width = uint16_t(columns * g.cellWidth);
    g.height = uint16_t(g.rows * g.cellHeight);
    g.bytesPerLine = uint32_t(columns * 2);
    g.planar = false;
    // The result is stored in the state so a reference can be returned. Each call for a text mode
    // overwrites it, so a held reference changes after the next call.
    s.shownGeometry = g;
    return s.shownGeometry;
}

}  // namespace pc
