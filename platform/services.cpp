// The keyboard, clock, speaker, signal and exit calls of pc.h, on the installed machine.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace pc {

void poll() { pollKeyboard(Machine::current()); }
bool keyWaiting() { return keyWaiting(Machine::current()); }
uint16_t readBiosKey() { return readBiosKey(Machine::current()); }

DateTime now() { return Machine::current().clock().now(); }
uint32_t millis() { return Machine::current().clock().millis(); }

void delayMs(uint32_t ms) {
    Machine& m = Machine::current();
    Clock& c = m.clock();
    if (c.isVirtual()) {
        c.advance(ms);
        m.safePoint(false);
        return;
    }
    // Sleep in short slices so that signals arrive and the front-end keeps presenting.
    uint32_t start = c.millis();
    for (;;) {
        m.safePoint(false);
        uint32_t gone = c.millis() - start;
        if (gone >= ms) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms - gone, 10)));
    }
}

void tone(uint32_t frequencyHz, uint32_t durationMs) {
    Machine& m = Machine::current();
    // The front-end starts the sound first so that a real speaker plays it during the wait.
    if (m.frontend()) m.frontend()->tone(m, frequencyHz, durationMs);
    delayMs(durationMs);
}

SignalHandler setSignalHandler(int signal, SignalHandler handler) {
    return Machine::current().signals().setHandler(signal, handler);
}

void exitProgram(int code) { throw ProgramExit{code}; }

}  // namespace pc
