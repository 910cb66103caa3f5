#include "platform/pc.h"
#include "sources/decode_session.h"

namespace sources {

namespace {
// The BIOS keeps the keyboard ring buffer's head and tail words at 0040:001A and 0040:001C;
// equal means no key is waiting.
struct BiosKeyboard final : KeyboardSource {
    bool keyWaiting() override { return pc::peekw(0x40, 0x1A) != pc::peekw(0x40, 0x1C); }
    uint16_t readKey() override { return pc::readBiosKey(); }
};
}  // namespace

KeyboardSource& biosKeyboard() {
    static BiosKeyboard keyboard;
    return keyboard;
}

}  // namespace sources
