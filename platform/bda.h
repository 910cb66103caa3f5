// The BIOS data area at segment 0040h: the video mode byte (49h), the text columns word (4Ah),
// text rows - 1 (84h), and the keyboard ring buffer with its head and tail words (1Ah, 1Ch; the
// buffer itself at 1Eh..3Dh, 16 words). "A key is waiting" means head != tail.
#pragma once

#include <cstdint>

namespace pc {

class BiosDataArea {
public:
    BiosDataArea();
    uint8_t peekb(uint16_t offset) const { return offset < sizeof(mem_) ? mem_[offset] : 0xFF; }
    uint16_t peekw(uint16_t offset) const { return uint16_t(peekb(offset) | (peekb(uint16_t(offset + 1)) << 8)); }
    void pokeb(uint16_t offset, uint8_t v) {
        if (offset < sizeof(mem_)) mem_[offset] = v;
    }
    void pokew(uint16_t offset, uint16_t v) {
        pokeb(offset, uint8_t(v));
        pokeb(uint16_t(offset + 1), uint8_t(v >> 8));
    }

    static constexpr uint16_t kVideoMode = 0x49, kColumns = 0x4A, kRowsMinusOne = 0x84;
    static constexpr uint16_t kKeyHead = 0x1A, kKeyTail = 0x1C, kKeyBufferStart = 0x1E, kKeyBufferEnd = 0x3E;

    // The ring buffer as the BIOS keeps it: false when full (the key is dropped, as a real BIOS beeps).
    bool pushKey(uint16_t code);
    bool keyWaiting() const { return peekw(kKeyHead) != peekw(kKeyTail); }
    uint16_t popKey();  // precondition: keyWaiting()

private:
    uint8_t mem_[256] = {};
};

}  // namespace pc
