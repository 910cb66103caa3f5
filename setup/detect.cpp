// The probes run in a fixed order and the first that identifies a chip set ends the sequence,
// except Everex, whose BIOS call is answered by boards that carry other chips: after it the
// probes go on, and a later chip wins the choice of card.
#include "setup/detect.h"

#include "display/card_driver.h"
#include "display/mode_catalogue.h"
#include "platform/console.h"
#include "platform/pc.h"

namespace setup {

Detection detection;

namespace {

using display::modeCatalogue;
using display::VideoCard;

constexpr uint16_t kSeq = 0x3C4, kGc = 0x3CE, kCrtc = 0x3D4;

// A VBE 2.0 BIOS may write a 512-byte controller block when asked for one; 512 bytes are safe
// for either version.
constexpr size_t kVesaInfoBytes = 512;

void setReg(uint16_t indexPort, uint8_t index, uint8_t value) { pc::outw(indexPort, uint16_t(index | (value << 8))); }

uint8_t getReg(uint16_t indexPort, uint8_t index) {
    pc::outb(indexPort, index);
    return pc::inb(uint16_t(indexPort + 1));
}

pc::Regs biosCall(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    display::videoBios(r);
    return r;
}

// Tries `value` and reads back through the given accessors; true when the masked bits follow.
template <typename Write, typename Read>
bool bitsFollow(uint8_t mask, Write write, Read read) {
    uint8_t first = read();
    write(mask);
    bool ones = (read() & mask) == mask;
    write(0);
    bool zeros = (read() & mask) == 0;
    write(first);
    return ones && zeros;
}

void flag(DetectionResult& d, VideoCard card) { d.found[size_t(card)] = 1; }

bool probeVesa(DetectionResult& d) {
    uint8_t info[kVesaInfoBytes] = {};
    pc::Regs r;
    r.ax = 0x4F00;
    r.esPtr = info;
    display::videoBios(r);
    if (r.ax != 0x004F) return false;
    flag(d, display::vesa);
    d.memoryAtLeast512K = 1;
    return true;
}

bool probeAti(DetectionResult& d) {
    if (pc::peekw(0xC000, 0x0040) != 0x3133) return false;  // "31" in the ROM
    flag(d, display::ati);
    display::cardDriver.atiPort = pc::peekw(0xC000, 0x0010);
    pc::disableInterrupts();
    pc::outb(0x1CE, 0xBB);
    uint8_t memory = pc::inb(0x1CF);
    pc::enableInterrupts();
    if (memory & 0x20) d.memoryAtLeast512K = 1;
    return true;
}

// Never ends the sequence.
void probeEverex(DetectionResult& d) {
    pc::Regs r = biosCall(0x7000);
    if (r.al() != 0x70) return;
    flag(d, display::everex);
    if (r.ch() & 0xC0) d.memoryAtLeast512K = 1;
}

bool probeCompaq(DetectionResult& d) {
    pc::Regs r = biosCall(0xBF03, 0, 0);
    if (r.ax != 0xBF03 || !(r.cl() & 0x40)) return false;
    flag(d, display::compaq);
    d.memoryAtLeast512K = 1;
    return true;
}

bool probeNcr(DetectionResult& d) {
    // SR 10h must follow only while the unlock register SR 05h holds 1.
    if (!testRegisterBits(kSeq, 0x05, 0xFF)) return false;
    setReg(kSeq, 0x05, 0x00);
    if (testRegisterBits(kSeq, 0x10, 0xFF)) return false;
    setReg(kSeq, 0x05, 0x01);
    if (!testRegisterBits(kSeq, 0x10, 0xFF)) return false;
    flag(d, display::ncr);
    d.memoryAtLeast512K = 1;
    return true;
}

bool probeTrident(DetectionResult& d) {
    uint8_t version = getReg(kSeq, 0x0B);
    if (version < 2 || version > 6) return false;
    flag(d, display::trident);
    if (version == 2) {
        d.memoryAtLeast512K = 1;
    } else {
        d.tridentNewChip = 1;
        if (getReg(kCrtc, 0x1F) & 0x03) d.memoryAtLeast512K = 1;
    }
    return true;
}

bool probeVideo7(DetectionResult& d) {
    if (biosCall(0x6F00).bx != 0x5637) return false;  // "V7"
    flag(d, display::video7);
    uint8_t memory = uint8_t(biosCall(0x6F07).ah() & 0x7F);
    if (memory > 1) d.memoryAtLeast512K = 1;
    if (memory > 3) d.memoryAtLeast1M = 1;
    return true;
}

bool probeGenoa(DetectionResult& d) {
    if (!testRegisterBits(kCrtc, 0x2E, 0x03) || !testRegisterBits(kSeq, 0x06, 0x3F)) return false;
    flag(d, display::genoa);
    d.memoryAtLeast512K = 1;
    return true;
}

bool probeCirrus(DetectionResult& d) {
    uint8_t savedStart = getReg(kCrtc, 0x0C);
    setReg(kCrtc, 0x0C, 0x00);
    uint8_t id = getReg(kCrtc, 0x1F);
    uint8_t swapped = uint8_t((id << 4) | (id >> 4));
    bool found = false;
    // The extension key SR 06h answers 0 to a wrong key and 1 to the right one (the ID byte).
    setReg(kSeq, 0x06, swapped);
    if (getReg(kSeq, 0x06) == 0) {
        setReg(kSeq, 0x06, id);
        found = getReg(kSeq, 0x06) == 1;
    }
    setReg(kCrtc, 0x0C, savedStart);
    if (found) flag(d, display::cirrus);
    return found;
}

bool probeParadise(DetectionResult& d) {
    if (getReg(kGc, 0x09) != 0) return false;
    setReg(kGc, 0x0F, 0x05);
    if (!testBankAliasing()) return false;
    flag(d, display::paradise);
    if (getReg(kGc, 0x0B) & 0x80) d.memoryAtLeast512K = 1;
    return true;
}

bool probeChipsTech(DetectionResult& d) {
    pc::Regs r = biosCall(0x5F00);
    if (r.al() != 0x5F) return false;
    flag(d, display::chipsTech);
    if (r.bh() >= 1) d.memoryAtLeast512K = 1;
    return true;
}

bool probeTseng(DetectionResult& d) {
    bool et4000 = false;
    uint8_t mask;
    if (testRegisterBits(kCrtc, 0x33, 0x0F)) {
        et4000 = true;
        pc::outb(0x3BF, 0x03);  // the key that unlocks the extended registers
        pc::outb(0x3D8, 0xA0);
        mask = 0xFF;
    } else if (testRegisterBits(kCrtc, 0x25, 0x1F)) {
        mask = 0x3F;
    } else {
        return false;
    }
    if (!testPortBits(0x3CD, mask)) return false;  // the segment select register
    flag(d, display::tseng);
    if (!et4000) {
        d.memoryAtLeast512K = 1;
        return true;
    }
    flag(d, display::tseng4000);
    uint8_t config = getReg(kCrtc, 0x37);
    if ((config & 0x08) && (config & 0x03) > 1) d.memoryAtLeast512K = 1;
    return true;
}

bool probeAhead(DetectionResult& d) {
    setReg(kGc, 0x0F, 0x20);
    uint8_t v = pc::inb(kGc + 1);
    if (v == 0x21) {
        flag(d, display::aheadB);
    } else if (v == 0x20) {
        flag(d, display::aheadA);
    } else {
        return false;
    }
    d.memoryAtLeast512K = 1;
    return true;
}

bool probeOak(DetectionResult& d) {
    if (!testRegisterBits(0x3DE, 0x11, 0xFF)) return false;
    flag(d, display::oakTek);
    if (getReg(0x3DE, 0x0D) & 0x80) d.memoryAtLeast512K = 1;
    return true;
}

void runProbes(DetectionResult& d) {
    if (probeVesa(d) || probeAti(d)) return;
    probeEverex(d);
    if (probeCompaq(d) || probeNcr(d) || probeTrident(d) || probeVideo7(d) || probeGenoa(d) || probeCirrus(d) ||
        probeParadise(d) || probeChipsTech(d) || probeTseng(d) || probeAhead(d) || probeOak(d))
        return;
}

bool anyFound(const DetectionResult& d) {
    for (int16_t f : d.found)
        if (f) return true;
    return false;
}

// Prints as DOS text-mode output does: every line feed goes out as carriage return + line feed.
void print(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') pc::putch('\r');
        pc::putch(*p);
    }
}

bool validRow(int row) { return row >= 0 && row < display::kCatalogueRows && modeCatalogue[size_t(row)].card >= 0; }

// Every catalogue row of `card` and `depth` with a width, in catalogue order, through `take`.
template <typename Take>
void forEachRow(int card, int depth, Take take) {
    for (int row = 0; row < display::kCatalogueRows && modeCatalogue[size_t(row)].card >= 0; ++row) {
        const display::VideoMode& m = modeCatalogue[size_t(row)];
        if (m.card == card && m.width > 0 && m.depth == depth) take(row, m);
    }
}

}  // namespace

bool testRegisterBits(uint16_t indexPort, uint8_t index, uint8_t mask) {
    uint16_t dataPort = uint16_t(indexPort + 1);
    return bitsFollow(
        mask, [&](uint8_t v) { setReg(indexPort, index, v); },
        [&] {
            pc::outb(indexPort, index);
            return pc::inb(dataPort);
        });
}

bool testPortBits(uint16_t port, uint8_t mask) {
    return bitsFollow(
        mask, [&](uint8_t v) { pc::outb(port, v); }, [&] { return pc::inb(port); });
}

bool testBankAliasing() {
    constexpr uint16_t kText = 0xB800;
    bool independent = true;
    for (uint16_t testWord : {uint16_t(0x1234), uint16_t(0x4321)}) {
        // Exchange the low byte into bank 1 and the high byte into bank 0 at the same address.
        setReg(kGc, 0x09, 0x01);
        uint8_t saved1 = pc::peekb(kText, 0);
        pc::pokeb(kText, 0, uint8_t(testWord));
        setReg(kGc, 0x09, 0x00);
        uint8_t saved0 = pc::peekb(kText, 0);
        pc::pokeb(kText, 0, uint8_t(testWord >> 8));
        setReg(kGc, 0x09, 0x01);
        uint8_t low = pc::peekb(kText, 0);
        setReg(kGc, 0x09, 0x00);
        uint8_t high = pc::peekb(kText, 0);
        // Put the screen's bytes back, bank 0 first.
        pc::pokeb(kText, 0, saved0);
        setReg(kGc, 0x09, 0x01);
        pc::pokeb(kText, 0, saved1);
        setReg(kGc, 0x09, 0x00);
        if (uint16_t(low | (high << 8)) != testWord) independent = false;
    }
    return independent;
}

int16_t detectCard() {
    if (detection.probed) return detection.flags.result;
    detection.flags = {};
    runProbes(detection.flags);
    detection.flags.result = anyFound(detection.flags) ? 1 : 0;
    detection.probed = true;
    return detection.flags.result;
}

int16_t cardFromFlags(const DetectionResult& d) {
    int16_t card = 0;
    for (int c = display::aheadA; c <= display::vesa; ++c) {
        if (c == display::tseng4000) continue;  // folded into the Tseng flag below
        bool on = d.found[size_t(c)] != 0;
        if (c == display::trident) on = on || d.tridentNewChip;
        if (!on) continue;
        card = int16_t(c);
        if (c == display::tseng && d.found[display::tseng4000]) card = display::tseng4000;
    }
    // A probe that answered without naming a chip leaves the choice at 0 with no Ahead A flag.
    if (card == 0 && !d.found[display::aheadA]) card = display::s3Chips;
    return card;
}

int16_t autoSelectModes() {
    int16_t found = 0;
    if (!detection.avoidDetection) found = detectCard();
    if (found) {
        const DetectionResult& d = detection.flags;
        detection.detectedCard = cardFromFlags(d);
        for (int depth = display::depth24; depth >= display::depth4; --depth) {
            forEachRow(detection.detectedCard, depth, [&](int row, const display::VideoMode& m) {
                uint32_t bytes = uint32_t(uint16_t(m.bytesPerLine)) * uint32_t(uint16_t(m.height));
                bool fits = (d.memoryAtLeast1M && bytes <= 1048576) || (d.memoryAtLeast512K && bytes <= 524288);
                if (fits) insertSelectedMode(row, depth == display::depth4);
            });
        }
    } else {
        // In quiet mode nobody is there to read this, unless they chose to skip the test.
        if (!detection.quiet || detection.avoidDetection) {
            print("No super VGA video card detected.\n");
            print("However, this program supports several that that it can't detect.\n");
            print("Defaulting to VGA modes.\n");
            print("Hit any key.\n");
            pc::readBiosKey();
        }
        detection.detectedCard = display::plainVga;
    }
    for (int row = 0; row < display::kCatalogueRows && modeCatalogue[size_t(row)].card >= 0; ++row) {
        const display::VideoMode& m = modeCatalogue[size_t(row)];
        if (m.card == display::plainVga && m.width > 0) insertSelectedMode(row, m.depth == display::depth4);
    }
    return 1;
}

void insertSelectedMode(int row, bool sameHeightBlocks) {
    if (!validRow(row)) return;
    auto& slots = detection.selectedModes;
    const display::VideoMode& r = modeCatalogue[size_t(row)];
    for (int i = 0; i < kSelectedSlots; ++i) {
        int16_t e = slots[size_t(i)];
        if (e == row) return;
        if (sameHeightBlocks && validRow(e) && modeCatalogue[size_t(e)].height == r.height) return;
    }
    int place = 0;
    for (int i = 0; i < kSelectedSlots; ++i) {
        int16_t e = slots[size_t(i)];
        if (!validRow(e)) continue;
        const display::VideoMode& m = modeCatalogue[size_t(e)];
        if (m.depth < r.depth) {
            place = i + 1;
        } else if (m.depth > r.depth) {
            place = i;
            break;
        } else if (r.height != 0 && m.height > r.height) {
            place = i;
            break;
        } else if (r.height != 0 && m.height < r.height) {
            place = i + 1;
        }
    }
    if (place >= kSelectedSlots) return;
    for (int i = kSelectedSlots - 1; i > place; --i) slots[size_t(i)] = slots[size_t(i - 1)];
    slots[size_t(place)] = int16_t(row);
}

}  // namespace setup
