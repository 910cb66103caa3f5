// Tseng Labs ET4000 with a hi-colour DAC.
//
// The KEY: the extended registers marked "keyed" below take writes only while the Hercules
// compatibility port 3BFh last received 03h and the display mode control port 3D8h last
// received A0h. Both ports are write only.
//
//   3CDh    segment select   7 6 5 4 3 2 1 0
//                            r r r r w w w w   r: read bank bits 0-3; w: write bank bits 0-3
//   3CBh    extended segment . . r r . . w w   bank bits 4-5 for reads / writes (keyed)
//   CR 33h  extended start   bits 0-3
//   CR 36h  video system configuration 1 (keyed)
//   CR 37h  video system configuration 2 (keyed); bits 0-3 (read only) describe the memory:
//           bit 3 = 256K x 4 chips, bits 0-1 = bus width (1 = 8, 2 = 16, 3 = 32 bits):
//           64 KB x 2^(bits 0-1) x 2 when bit 3 is set; 1 MB and more all read as 1 MB
//
// BIOS hi-colour functions:
//   10F0h  BL = a 256-colour mode number (2Dh, 2Eh, 2Fh, 30h, 38h): that resolution with two
//          bytes per pixel (15-bit DAC format); BL = FFh: true colour at mode BH's resolution,
//          three bytes per pixel, lines packed; BL = 3Eh: 640x480 true colour, 2048-byte lines
//   10F1h  DAC type: BL = 2 (hi-colour and true-colour DAC)
//   10F2h  BL = 1, 2, 3: DAC pixel format for the current hi-colour mode: 15 bit, 16 bit
//          (two bytes per pixel), or 24 bit with lines padded to a power of two
//   10E0h  BL = 256-colour mode number: true colour at its resolution with lines padded to a
//          power of two (the DAC's second true-colour entry)
#include <bit>

#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"

namespace pc {
namespace {

constexpr uint8_t kKeyed = 1;

uint8_t memoryConfig(uint32_t kb) { return kb >= 1024 ? 0x0B : kb >= 512 ? 0x0A : 0x09; }

class Tseng4000 : public ChipModel {
public:
    explicit Tseng4000(uint32_t kb)
        : ChipModel("tseng4000", kb,
                    {
                        {RegFile::port, 0x3CD, 0x00, 0xFF, 0, true, "3CDh segment select"},
                        {RegFile::port, 0x3CB, 0x00, 0x33, kKeyed, true, "3CBh extended segment"},
                        {RegFile::crtc, 0x33, 0x00, 0x0F, 0, false, "CR 33h extended start"},
                        {RegFile::crtc, 0x36, 0x00, 0xFF, kKeyed, false, "CR 36h system configuration 1"},
                        {RegFile::crtc, 0x37, memoryConfig(kb), 0xF0, kKeyed, false, "CR 37h system configuration 2"},
                    },
                    {
                        graphicsMode(0x29, 800, 600, 4, 100),
                        graphicsMode(0x37, 1024, 768, 4, 128),
                        graphicsMode(0x3D, 1280, 1024, 4, 160),
                        graphicsMode(0x2D, 640, 350, 8, 640),
                        graphicsMode(0x2F, 640, 400, 8, 640),
                        graphicsMode(0x2E, 640, 480, 8, 640),
                        graphicsMode(0x30, 800, 600, 8, 800),
                        graphicsMode(0x38, 1024, 768, 8, 1024),
                    }) {}

protected:
    bool unlocked(uint8_t) const override { return hercules_ == 0x03 && modeControl_ == 0xA0; }
    bool specialOut(uint16_t port, uint8_t value) override {
        if (port == 0x3BF) {
            hercules_ = value;
            return true;
        }
        if (port == 0x3D8) {
            modeControl_ = value;
            return true;
        }
        return false;
    }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint8_t seg = reg(RegFile::port, 0x3CD), ext = reg(RegFile::port, 0x3CB);
        read = uint32_t(((ext >> 4) & 3) << 4 | (seg >> 4)) << 16;
        write = uint32_t((ext & 3) << 4 | (seg & 0x0F)) << 16;
    }
    bool extension(Regs& r) override {
        switch (r.ax) {
            case 0x10F0:
                if (r.bl() == 0xFF) return hiColour(r.bh(), 24, false), true;
                if (r.bl() == 0x3E) return setTrueColour640(), true;
                return hiColour(r.bl(), 15, false), true;
            case 0x10E0: return hiColour(r.bl(), 24, true), true;
            case 0x10F1: r.setBl(2); return true;
            case 0x10F2:
                if (base_ && r.bl() >= 1 && r.bl() <= 3) format(uint8_t(r.bl() == 1 ? 15 : r.bl() == 2 ? 16 : 24));
                return true;
            default: return false;
        }
    }
    void resetForModeSet() override {
        ChipModel::resetForModeSet();
        if (!keepHiColour_) base_ = 0;
    }

private:
    // Geometry of `base`'s resolution at `bits`; lines packed or padded to a power of two.
    bool hiColour(uint8_t base, uint8_t bits, bool padded) {
        const BiosMode* m = findBase(base);
        if (!m) return false;
        ModeGeometry g = m->geometry;
        uint32_t bytes = g.width * (bits == 24 ? 3u : 2u);
        g.depthBits = bits;
        g.bytesPerLine = padded ? std::bit_ceil(bytes) : bytes;
        return enter(base, g, true);
    }
    bool setTrueColour640() {
        const BiosMode* m = findBase(0x2E);
        if (!m) return false;
        ModeGeometry g = m->geometry;
        g.depthBits = 24;
        g.bytesPerLine = 2048;
        return enter(0x2E, g, true);
    }
    void format(uint8_t bits) {
        ModeGeometry g = currentGeometry();
        uint32_t bytes = g.width * (bits == 24 ? 3u : 2u);
        g.depthBits = bits;
        g.bytesPerLine = bits == 24 ? std::bit_ceil(bytes) : bytes;
        enter(base_, g, false);
    }
    bool enter(uint8_t base, const ModeGeometry& g, bool clear) {
        keepHiColour_ = true;
        bool ok = setGeometry(g, clear, base);
        keepHiColour_ = false;
        if (ok) base_ = base;
        return ok;
    }
    // Hi-colour modes take their resolution from the 256-colour modes.
    const BiosMode* findBase(uint8_t number) const {
        for (const BiosMode& m : modes())
            if (m.number == number && m.geometry.depthBits == 8) return &m;
        return nullptr;
    }

    uint8_t hercules_ = 0x00, modeControl_ = 0x00;
    uint8_t base_ = 0;  // 256-colour mode under the current hi-colour mode, 0 when none
    bool keepHiColour_ = false;
};

}  // namespace

std::unique_ptr<Chipset> makeTseng4000(uint32_t kb) { return std::make_unique<Tseng4000>(kb); }

}  // namespace pc
