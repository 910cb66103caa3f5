// The common body of the super-VGA chip-set models. A model is mostly data: a table of the
// registers the chip adds to the VGA (where they live, their bits, their reset values, which
// lock must be open to change them, whether they move the window) and a table of the BIOS modes
// its ROM knows. Small overrides add what a table cannot say: lock rules, the bank arithmetic,
// registers with side effects, and the BIOS's own functions.
//
// How an access flows: the port bus asks the model first. For the VGA's data ports (3C5h, 3CFh,
// 3D5h) the model looks up the index the VGA core holds; an index in its table is the chip's,
// anything else goes on to the core (which reads FFh for indices past the standard ones). Index
// ports are always left to the core, so it keeps the full 8-bit index. Writes to Misc (3C2h) are
// watched, never claimed, because some chips take a bank bit from it.
//
// A mode set through the model's BIOS resets the bank registers and opens what the chip's BIOS
// leaves open, as the real ROMs do, then routes the window anew.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/chipset.h"

namespace pc {

// Where a chip register is reached.
enum class RegFile : uint8_t {
    seq,   // SR xx: index at 3C4h, data at 3C5h
    gc,    // GR xx: index at 3CEh, data at 3CFh
    crtc,  // CR xx: index at 3D4h, data at 3D5h
    ext,   // the chip's own index/data pair (extPort, extPort + 1)
    port,  // a port of its own, no index
};

struct RegDesc {
    RegFile file;
    uint16_t index;         // index in its file, or the port number for RegFile::port
    uint8_t reset;          // power-on value; bits outside `writable` keep it for ever
    uint8_t writable;       // bits a write changes
    uint8_t lock = 0;       // lock group that must be open for writes (0: none)
    bool bank = false;      // a write moves the window
    const char* name = "";  // datasheet name, for messages and tests
};

// A graphics mode of the chip's BIOS.
BiosMode graphicsMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits, uint32_t bytesPerLine);

class ChipModel : public Chipset {
public:
    ChipModel(std::string name, uint32_t videoKB, std::vector<RegDesc> registers, std::vector<BiosMode> modes,
              uint16_t extPort = 0);

    std::string name() const override { return name_; }
    void attach(Machine& m) override;
    bool portIn(uint16_t port, uint8_t& value) override;
    bool portOut(uint16_t port, uint8_t value) override;
    bool portPeek(uint16_t port, uint8_t& value) override;
    bool int10(Regs& r) override;
    void fillRom(std::vector<uint8_t>& rom) const override;

    // The model's description, for the BIOS code and for tests.
    const std::vector<RegDesc>& registers() const { return regs_; }
    const std::vector<BiosMode>& modes() const { return modes_; }
    uint16_t extPort() const { return extPort_; }
    uint32_t videoKB() const { return videoKB_; }
    // A register's current value, without side effects (FFh when the chip has no such register).
    uint8_t reg(RegFile file, uint16_t index) const;

    // Modes the BIOS accepts: known, and small enough for the installed memory.
    const BiosMode* findMode(uint16_t number) const;
    bool fits(const ModeGeometry& g) const;

protected:
    // Lock groups: whether writes to a group's registers take effect, and whether the chip
    // answers reads of them at all while the group is shut.
    virtual bool unlocked(uint8_t group) const { return true; }
    virtual bool hiddenWhenLocked(uint8_t group) const { return false; }
    // Read and write window offsets in bytes (per plane in planar modes) from the bank registers.
    virtual void bankOffsets(uint32_t& read, uint32_t& write) const { read = write = 0; }
    // Registers with side effects or odd decoding. Return true when the access is fully handled.
    // `peeking` asks for the value without side effects.
    virtual bool specialIn(uint16_t port, uint8_t& value, bool peeking) { return false; }
    virtual bool specialOut(uint16_t port, uint8_t value) { return false; }
    // Whether the chip's own index/data pair answers at the moment.
    virtual bool decodesExtPair() const { return true; }
    // After a table register changed (value already stored).
    virtual void written(const RegDesc& d, uint8_t value) {}
    // The BIOS's own functions (identification, extension mode sets, VESA). True when handled.
    virtual bool extension(Regs& r) { return false; }
    // What the BIOS does to the chip on every mode set, after the VGA registers: banks to 0 by
    // default; models open their locks here when the real BIOS leaves them open.
    virtual void resetForModeSet();
    // Text placed in the ROM image at C000:0060h (what the BIOS says it is).
    virtual std::string romText() const;

    // Sets one of the table's modes (AL bit 7 / BX bit 15 style `clear`), records it in the BIOS
    // data area under `biosNumber` and resets the chip. False when the mode is unknown or does
    // not fit; nothing changes then.
    bool setMode(uint16_t number, bool clear, uint8_t biosNumber);
    bool setGeometry(const ModeGeometry& g, bool clear, uint8_t biosNumber);
    // Stores a register value directly (the BIOS's own register loads, resets).
    void store(RegFile file, uint16_t index, uint8_t value);
    // Recomputes the window from the bank registers.
    void route();
    uint8_t miscValue() const { return misc_; }
    // For chips that take a bank bit from Misc: the BIOS's mode set leaves that bit at bank 0.
    void setMiscPageBit(bool on);
    uint8_t seqIndex() const;
    const ModeGeometry& currentGeometry() const;
    uint8_t biosModeNumber() const;
    uint32_t videoBytes() const { return videoKB_ * 1024u; }

private:
    int find(RegFile file, uint16_t index) const;
    bool readTable(RegFile file, uint16_t index, uint8_t& value) const;
    bool writeTable(RegFile file, uint16_t index, uint8_t value);
    bool access(uint16_t port, uint8_t& value, bool write, bool peeking);

    std::string name_;
    uint32_t videoKB_;
    std::vector<RegDesc> regs_;
    // Where each register sits in regs_, so that a port access finds it without a search: by
    // index for the indexed files (seq, gc, crtc, ext; -1 none), and the few own ports by number.
    std::array<std::array<int16_t, 256>, 4> indexed_;
    std::vector<std::pair<uint16_t, int16_t>> ownPorts_;
    std::vector<uint8_t> values_;
    std::vector<BiosMode> modes_;
    uint16_t extPort_;
    uint8_t extIndex_ = 0;
    uint8_t misc_ = 0;
};

// Standard VGA mode numbers, which every chip's BIOS leaves to the VGA part of the ROM.
bool isStandardVgaMode(uint8_t mode);

}  // namespace pc
