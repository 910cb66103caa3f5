// S3 86C928-class chip with a VESA BIOS. The S3 registers sit in the CRT controller behind two
// lock registers:
//
//   CR 38h  lock 1       48h opens CR 30h-3Fh for writing
//   CR 39h  lock 2       A0h (or A5h) opens CR 40h-FFh for writing
//   CR 30h  chip id      read only
//   CR 35h  bank         7 6 5 4 3 2 1 0
//                        . . h v b b b b   b: bank bits 0-3 (64 KB, reads and writes);
//                                          v, h: vertical / horizontal timing locks
//   CR 51h  system control 2   bits 2-3: bank bits 4-5
//
// The BIOS is VESA 1.2 with one window (A, read and write, 64 KB granularity) and knows the
// standard VESA numbers plus S3's own (2xxh, 301h). Its 4F05h programs CR 35h and CR 51h
// through the ports, as the ROM does, so a port log shows it.
#include "platform/chipsets/chip_model.h"
#include "platform/chipsets/model_list.h"
#include "platform/chipsets/vbe.h"
#include "platform/machine.h"
#include "platform/ports.h"

namespace pc {
namespace {

constexpr uint8_t kLock1 = 1, kLock2 = 2;

std::vector<BiosMode> s3Modes() {
    struct M {
        uint16_t n, w, h;
        uint8_t bits;
    };
    static constexpr M kModes[] = {
        {0x100, 640, 400, 8},
        {0x101, 640, 480, 8},
        {0x102, 800, 600, 4},
        {0x103, 800, 600, 8},
        {0x104, 1024, 768, 4},
        {0x105, 1024, 768, 8},
        {0x106, 1280, 1024, 4},
        {0x107, 1280, 1024, 8},
        {0x110, 640, 480, 15},
        {0x111, 640, 480, 16},
        {0x112, 640, 480, 24},
        {0x113, 800, 600, 15},
        {0x114, 800, 600, 16},
        {0x116, 1024, 768, 15},
        {0x117, 1024, 768, 16},
        {0x119, 1280, 1024, 15},
        {0x11A, 1280, 1024, 16},
        // S3's own numbers.
        {0x201, 640, 480, 8},
        {0x203, 800, 600, 8},
        {0x205, 1024, 768, 8},
        {0x211, 640, 480, 16},
        {0x212, 640, 480, 24},
        {0x214, 800, 600, 16},
        {0x21A, 1280, 1024, 16},
        {0x301, 640, 480, 15},
    };
    std::vector<BiosMode> v;
    for (const M& m : kModes) v.push_back(graphicsMode(m.n, m.w, m.h, m.bits, vbe::packedBytesPerLine(m.w, m.bits)));
    return v;
}

class S3 : public ChipModel {
public:
    explicit S3(uint32_t kb)
        : ChipModel("s3", kb,
                    {
                        {RegFile::crtc, 0x30, 0x90, 0x00, 0, false, "CR 30h chip id"},
                        {RegFile::crtc, 0x35, 0x00, 0x3F, kLock1, true, "CR 35h bank"},
                        {RegFile::crtc, 0x38, 0x00, 0xFF, 0, false, "CR 38h lock 1"},
                        {RegFile::crtc, 0x39, 0x00, 0xFF, 0, false, "CR 39h lock 2"},
                        {RegFile::crtc, 0x51, 0x00, 0xFF, kLock2, true, "CR 51h system control 2"},
                    },
                    s3Modes()) {}

protected:
    bool unlocked(uint8_t group) const override {
        if (group == kLock1) return reg(RegFile::crtc, 0x38) == 0x48;
        uint8_t l2 = reg(RegFile::crtc, 0x39);
        return l2 == 0xA0 || l2 == 0xA5;
    }
    void bankOffsets(uint32_t& read, uint32_t& write) const override {
        uint32_t bank = (reg(RegFile::crtc, 0x35) & 0x0F) | ((reg(RegFile::crtc, 0x51) >> 2) & 3) << 4;
        read = write = bank << 16;
    }
    bool extension(Regs& r) override {
        if (r.ah() != 0x4F) return false;
        r.ax = handleVbe(r) ? vbe::kOk : vbe::kFailed;
        return true;
    }
    std::string romText() const override { return "glimt virtual PC video BIOS (S3-compatible)"; }
    void fillRom(std::vector<uint8_t>& rom) const override {
        ChipModel::fillRom(rom);
        std::vector<uint16_t> listed;
        for (const BiosMode& m : modes())
            if (fits(m.geometry)) listed.push_back(m.number);
        vbe::fillRom(rom, "glimt virtual S3 board", listed);
    }

private:
    const BiosMode* known(uint16_t number) const {
        for (const BiosMode& m : modes())
            if (m.number == number) return &m;
        return nullptr;
    }
    bool handleVbe(Regs& r) {
        switch (r.al()) {
            case 0x00:
                if (!r.esPtr) return false;
                vbe::writeInfoBlock(r.esPtr, videoKB());
                return true;
            case 0x01: {
                const BiosMode* m = known(r.cx);
                if (!m || !r.esPtr) return false;
                vbe::Windows w{vbe::kWindowReadWrite, vbe::kWindowAbsent, 0xA000, 0x0000, 64};
                vbe::writeModeInfo(r.esPtr, m->geometry, fits(m->geometry), w, videoBytes());
                return true;
            }
            case 0x02: {
                uint16_t number = r.bx & 0x3FFF;
                bool clear = !(r.bx & 0x8000);
                if (r.bx & 0x4000) return false;
                if (number < 0x100) {
                    Regs set;
                    set.ax = uint16_t((number & 0x7F) | (clear ? 0 : 0x80));
                    ChipModel::int10(set);
                    current_ = number;
                    return true;
                }
                if (!setMode(number, clear, 0xFF)) return false;
                current_ = number;
                return true;
            }
            case 0x03: r.bx = current_; return true;
            case 0x05:
                if (r.bl() != 0 || r.bh() > 1) return false;  // window A only
                if (r.bh() == 1)
                    r.dx = uint16_t((reg(RegFile::crtc, 0x35) & 0x0F) | ((reg(RegFile::crtc, 0x51) >> 2) & 3) << 4);
                else
                    setBank(r.dx);
                return true;
            default: return false;
        }
    }
    // As the ROM does it: open both locks, read-modify-write CR 35h and CR 51h, put the CRTC
    // index back.
    void setBank(uint16_t bank) {
        PortBus& bus = machine_->ports();
        uint8_t index = bus.in(0x3D4);
        bus.outWord(0x3D4, 0x4838);
        bus.outWord(0x3D4, 0xA039);
        bus.out(0x3D4, 0x35);
        uint8_t v = bus.in(0x3D5);
        bus.out(0x3D5, uint8_t((v & 0xF0) | (bank & 0x0F)));
        bus.out(0x3D4, 0x51);
        v = bus.in(0x3D5);
        bus.out(0x3D5, uint8_t((v & 0xF3) | ((bank >> 2) & 0x0C)));
        bus.out(0x3D4, index);
    }

    uint16_t current_ = 0x0003;
};

}  // namespace

std::unique_ptr<Chipset> makeS3(uint32_t kb) { return std::make_unique<S3>(kb); }

}  // namespace pc
