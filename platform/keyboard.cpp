/*
 * Turns typed characters into BIOS key words through a US-layout table and gives the key services
 * on one machine. Polling and keyWaiting pass through the machine's non-waiting safe point, while
 * readBiosKey loops on waiting safe points until the data area's buffer holds a key, then pops it.
 */
#include "platform/keyboard.h"

#include <cstdio>

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace pc {

namespace {
// Scan codes of the US layout's keys, by the unshifted and shifted characters they type.
struct KeyRow {
    uint8_t scan;
    char plain, shifted;
};
constexpr KeyRow kKeys[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},  {0x07, '6', '^'},
    {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'},  {0x0D, '=', '+'},
    {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'},  {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'},
    {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},  {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},
    {0x31, 'n', 'N'},  {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};
}  // namespace

uint16_t biosWordForChar(uint8_t c) {
    switch (c) {
        case 0x0D: return key::enter;
        case 0x1B: return key::esc;
        case 0x08: return key::backspace;
        case 0x09: return key::tab;
        default: break;
    }
    // Control characters take the scan code of their Ctrl letter: 03h looks up 'c', scan 2Eh,
    // giving 2E03h. The switch runs first because Backspace, Tab and Enter fall in 01h..1Ah but
    // have keys of their own.
    if (c >= 0x01 && c <= 0x1A) return uint16_t((biosWordForChar(uint8_t('a' + c - 1)) & 0xFF00) | c);
    for (const KeyRow& k : kKeys)
        if (uint8_t(k.plain) == c || uint8_t(k.shifted) == c) return uint16_t(k.scan << 8 | c);
    // Characters the table lacks, 00h and those above 7Fh included, come back with scan code 0.
    return c;
}

void pollKeyboard(Machine& m) { m.safePoint(false); }

bool keyWaiting(Machine& m) {
    pollKeyboard(m);
    return m.bda().keyWaiting();
}

uint16_t readBiosKey(Machine& m) {
    while (!m.bda().keyWaiting()) {
        if (!m.frontend()) {
            std::fprintf(stderr, "the program waits for a key, but no keyboard is attached\n");
            exitProgram(3);
        }
        // Each waiting pass is the front-end's chance to deliver a key or end the run.
        m.safePoint(true);
    }
    return m.bda().popKey();
}

}  // namespace pc
