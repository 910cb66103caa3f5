/*
 * Starts in 80x25 text mode 03h with an empty key ring; keys enter at the tail word and leave at
 * the head word, each moving two bytes and wrapping from 3Eh back to 1Eh.
 */
#include "platform/bda.h"

namespace pc {

BiosDataArea::BiosDataArea() {
    pokew(kKeyHead, kKeyBufferStart);
    pokew(kKeyTail, kKeyBufferStart);
    pokeb(kVideoMode, 0x03);
    pokew(kColumns, 80);
    pokeb(kRowsMinusOne, 24);
}

static uint16_t nextSlot(uint16_t p) {
    p = uint16_t(p + 2);
    return p >= BiosDataArea::kKeyBufferEnd ? BiosDataArea::kKeyBufferStart : p;
}

bool BiosDataArea::pushKey(uint16_t code) {
    uint16_t tail = peekw(kKeyTail);
    uint16_t next = nextSlot(tail);
    // The ring counts as full when the tail would reach the head, so one of the 16 slots always
    // stays empty and 15 keys fit.
    if (next == peekw(kKeyHead)) return false;
    pokew(tail, code);
    pokew(kKeyTail, next);
    return true;
}

uint16_t BiosDataArea::popKey() {
    uint16_t head = peekw(kKeyHead);
    uint16_t code = peekw(head);
    pokew(kKeyHead, nextSlot(head));
    return code;
}

}  // namespace pc
