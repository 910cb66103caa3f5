/*
 * Implements the table-driven base for the super-VGA models. The constructor copies each
 * register's reset value into values_ and builds the index lookups, and attach takes the core's
 * Misc value and routes the window. portIn, portOut and portPeek all go through access: it first
 * lets the model's special handlers claim the port, then maps the port to a register file and
 * index for readTable or writeTable. A table write keeps the bits outside the writable mask and,
 * for bank registers, calls route, which turns the model's bankOffsets into the core's read and
 * write banks. INT 10h mode sets reset the bank registers around the standard BIOS call, or set a
 * table mode through setMode, setGeometry and route.
 */
#include "platform/chipsets/chip_model.h"

#include <algorithm>

#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace pc {

// Only a depth of 4 bits is marked planar, so fits counts four planes for it: 800x600 at 4 bits
// with 100 bytes per line needs 100*600*4 = 240000 bytes.
BiosMode graphicsMode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits, uint32_t bytesPerLine) {
    BiosMode m;
    m.number = number;
    m.geometry.width = width;
    m.geometry.height = height;
    m.geometry.depthBits = bits;
    m.geometry.bytesPerLine = bytesPerLine;
    m.geometry.planar = bits == 4;
    return m;
}

// Accepts 00h-07h and 0Dh-13h; 08h-0Ch and every number above 13h are left to the chip's own
// tables.
bool isStandardVgaMode(uint8_t mode) { return mode <= 0x07 || (mode >= 0x0D && mode <= 0x13); }

ChipModel::ChipModel(std::string name, uint32_t videoKB, std::vector<RegDesc> registers, std::vector<BiosMode> modes,
                     uint16_t extPort)
    : name_(std::move(name)),
      videoKB_(videoKB),
      regs_(std::move(registers)),
      modes_(std::move(modes)),
      extPort_(extPort) {
    // values_ runs parallel to regs_: the current value of regs_[i] is values_[i].
    values_.reserve(regs_.size());
    for (const RegDesc& d : regs_) values_.push_back(d.reset);
    // -1 marks an index with no register, and find hands it back unchanged as "not found".
    for (auto& file : indexed_) file.fill(-1);
    // The first entry of a register wins, as a search from the start would find it.
    for (size_t i = 0; i < regs_.size(); ++i) {
        const RegDesc& d = regs_[i];
        if (d.file == RegFile::port) {
            // find only sees the ports added so far, so a repeated port keeps its first position.
            if (find(RegFile::port, d.index) < 0) ownPorts_.emplace_back(d.index, int16_t(i));
        } else if (d.index < 256) {
            // Indices of 256 and above get no slot here; find falls back to a linear search for
            // them.
            int16_t& at = indexed_[size_t(d.file)][d.index];
            if (at < 0) at = int16_t(i);
        }
    }
}

void ChipModel::attach(Machine& m) {
    Chipset::attach(m);
    // The copy lets bankOffsets of chips that take a bank bit from Misc see the core's value
    // before any write to 3C2h.
    misc_ = m.vga().misc();
    route();
}

int ChipModel::find(RegFile file, uint16_t index) const {
    if (file == RegFile::port) {
        for (const auto& [port, i] : ownPorts_)
            if (port == index) return i;
        return -1;
    }
    if (index < 256) return indexed_[size_t(file)][index];
    // Indexed files select with 8 bits; a wider table index is only reached by the models' own code.
    for (size_t i = 0; i < regs_.size(); ++i)
        if (regs_[i].file == file && regs_[i].index == index) return int(i);
    return -1;
}

uint8_t ChipModel::reg(RegFile file, uint16_t index) const {
    int i = find(file, index);
    // reg ignores locks, so bankOffsets still sees the bank registers while their group is shut.
    return i < 0 ? 0xFF : values_[size_t(i)];
}

void ChipModel::store(RegFile file, uint16_t index, uint8_t value) {
    int i = find(file, index);
    if (i >= 0) values_[size_t(i)] = value;
}

bool ChipModel::readTable(RegFile file, uint16_t index, uint8_t& value) const {
    int i = find(file, index);
    if (i < 0) return false;
    const RegDesc& d = regs_[size_t(i)];
    // A shut register that the chip hides reads as unknown, so the read goes on to the core (or
    // reads FFh on the ext pair); a shut but visible register still reads its stored value.
    if (d.lock && !unlocked(d.lock) && hiddenWhenLocked(d.lock)) return false;
    value = values_[size_t(i)];
    return true;
}

bool ChipModel::writeTable(RegFile file, uint16_t index, uint8_t value) {
    int i = find(file, index);
    if (i < 0) return false;
    const RegDesc& d = regs_[size_t(i)];
    // A write to a shut group changes nothing. Returning true for a visible register claims the
    // port so the core does not take the write, while a hidden one goes on to the core.
    if (d.lock && !unlocked(d.lock)) return !hiddenWhenLocked(d.lock);  // ignored either way
    uint8_t& v = values_[size_t(i)];
    // Bits outside the writable mask keep their stored value: with writable 7Fh, writing FFh over
    // 00h stores 7Fh.
    v = uint8_t((v & ~d.writable) | (value & d.writable));
    // written sees the masked value already stored, and route runs after it so the offsets include
    // any side effects.
    written(d, v);
    if (d.bank) route();
    return true;
}

bool ChipModel::access(uint16_t port, uint8_t& value, bool write, bool peeking) {
    if (write ? specialOut(port, value) : specialIn(port, value, peeking)) return true;
    VgaCore& vga = machine_->vga();
    // Misc bit 0 selects the colour (3D5h) or mono (3B5h) CRTC data port.
    const uint16_t crtcData = (misc_ & 1) ? 0x3D5 : 0x3B5;
    if (port == 0x3C2 && write) {
        // Misc is the core's register; some chips take a bank bit from it.
        misc_ = value;
        route();
        // Returning false leaves the write to the core as well.
        return false;
    }
    RegFile file;
    uint16_t index;
    if (port == 0x3C5) {
        file = RegFile::seq, index = vga.seqIndex();
    } else if (port == 0x3CF) {
        file = RegFile::gc, index = vga.gcIndex();
    } else if (port == crtcData) {
        file = RegFile::crtc, index = vga.crtcIndex();
    } else if (extPort_ && port == extPort_ && decodesExtPair()) {
        // The model keeps this index itself; the core never sees the ext pair.
        if (write)
            extIndex_ = value;
        else
            value = extIndex_;
        return true;
    } else if (extPort_ && port == extPort_ + 1 && decodesExtPair()) {
        // The chip decodes its data port whatever the index; indices it lacks are open bus.
        bool known = write ? writeTable(RegFile::ext, extIndex_, value) : readTable(RegFile::ext, extIndex_, value);
        // Writes to indices the chip lacks are still claimed and dropped.
        if (!known && !write) value = 0xFF;
        return true;
    } else {
        file = RegFile::port, index = port;
    }
    // For the VGA data ports, false means the index is not the chip's or is hidden, so the core
    // answers.
    return write ? writeTable(file, index, value) : readTable(file, index, value);
}

bool ChipModel::portIn(uint16_t port, uint8_t& value) { return access(port, value, false, false); }

bool ChipModel::portOut(uint16_t port, uint8_t value) { return access(port, value, true, false); }

bool ChipModel::portPeek(uint16_t port, uint8_t& value) {
    // Misc is only watched, never claimed, so a peek at it goes straight to the core.
    if (port == 0x3C2) return false;
    return access(port, value, false, true);
}

uint8_t ChipModel::seqIndex() const { return machine_->vga().seqIndex(); }

const ModeGeometry& ChipModel::currentGeometry() const { return machine_->vga().geometry(); }

uint8_t ChipModel::biosModeNumber() const { return machine_->bda().peekb(BiosDataArea::kVideoMode); }

void ChipModel::setMiscPageBit(bool on) {
    // Only bit 5 changes, and the core gets the same value so both copies agree.
    misc_ = uint8_t((misc_ & ~0x20) | (on ? 0x20 : 0));
    machine_->vga().setMisc(misc_);
}

void ChipModel::route() {
    // Before attach there is no machine; attach does the first routing.
    if (!machine_) return;
    uint32_t read = 0, write = 0;
    bankOffsets(read, write);
    machine_->vga().setBanks(read, write);
}

void ChipModel::resetForModeSet() {
    // Only registers marked bank go back to their reset values; the rest keep what was written.
    for (size_t i = 0; i < regs_.size(); ++i)
        if (regs_[i].bank) values_[i] = regs_[i].reset;
}

bool ChipModel::fits(const ModeGeometry& g) const {
    // Widened to 64 bits so that large geometries cannot wrap: 1024x768 with 1024 bytes per line
    // is 786432 bytes, which fails on 512 KB (524288) and fits in 1 MB.
    uint64_t bytes = uint64_t(g.bytesPerLine) * g.height * (g.planar ? 4 : 1);
    return bytes <= videoBytes();
}

const BiosMode* ChipModel::findMode(uint16_t number) const {
    for (const BiosMode& m : modes_)
        if (m.number == number) return fits(m.geometry) ? &m : nullptr;
    return nullptr;
}

bool ChipModel::setGeometry(const ModeGeometry& g, bool clear, uint8_t biosNumber) {
    if (!fits(g)) return false;
    // The BIOS programs the core first, so misc_ is read again before the banks are reset and
    // routed.
    machine_->bios().setModeGeometry(biosNumber, g, clear);
    misc_ = machine_->vga().misc();
    resetForModeSet();
    route();
    return true;
}

bool ChipModel::setMode(uint16_t number, bool clear, uint8_t biosNumber) {
    const BiosMode* m = findMode(number);
    return m && setGeometry(m->geometry, clear, biosNumber);
}

bool ChipModel::int10(Regs& r) {
    if (extension(r)) return true;
    if (r.ah() != 0x00) return false;
    // AL bit 7 asks to keep memory: AL = DFh gives mode 5Fh with clear false.
    uint8_t mode = r.al() & 0x7F;
    bool clear = !(r.al() & 0x80);
    if (isStandardVgaMode(mode)) {
        // The chip's part of the ROM puts its banks back before the VGA part loads the text font
        // through the window, and again after it, since the VGA part writes the page bit too.
        resetForModeSet();
        route();
        machine_->bios().standardInt10(r);
        misc_ = machine_->vga().misc();
        resetForModeSet();
        route();
        return true;
    }
    for (const BiosMode& m : modes_) {
        if (m.number != mode) continue;
        // A known mode that needs more memory than the board has is refused: nothing changes.
        setMode(mode, clear, mode);
        return true;
    }
    // Unknown non-standard numbers return false, so the call goes on elsewhere.
    return false;
}

std::string ChipModel::romText() const { return "glimt virtual PC video BIOS (" + name_ + ")"; }

void ChipModel::fillRom(std::vector<uint8_t>& rom) const {
    // Models write only C000:0000-01FFh; the rest of the image (fonts) is the BIOS's.
    if (rom.size() < 0x200) rom.resize(0x200, 0xFF);
    rom[0] = 0x55;
    rom[1] = 0xAA;
    // Byte 2 is the image length in 512-byte blocks, capped at FFh: a 32 KB image gives 40h.
    rom[2] = uint8_t(std::min<size_t>(rom.size() / 512, 0xFF));
    std::string text = romText();
    // At most 9Fh characters puts the terminator at FFh at the latest, inside the first 200h
    // bytes.
    text.resize(std::min<size_t>(text.size(), 0x9F));
    std::copy(text.begin(), text.end(), rom.begin() + 0x60);
    rom[0x60 + text.size()] = 0;
}

}  // namespace pc
