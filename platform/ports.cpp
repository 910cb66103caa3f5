#include "platform/ports.h"

#include <algorithm>

namespace pc {

void PortBus::detach(PortDevice* device) {
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

uint8_t PortBus::rawIn(uint16_t port) {
    uint8_t v = 0xFF;
    for (PortDevice* d : devices_)
        if (d->portIn(port, v)) return v;
    return 0xFF;
}

void PortBus::rawOut(uint16_t port, uint8_t value) {
    for (PortDevice* d : devices_)
        if (d->portOut(port, value)) return;
}

void PortBus::record(PortAccess a) {
    // Without a log or observers (a program running, not a test watching) an access costs no
    // more than this test: bank switches make several accesses per screen line.
    if (!logging_ && observers_.empty()) [[likely]]
        return;
    if (logging_) log_.push_back(a);
    for (auto& o : observers_) o(a);
}

uint8_t PortBus::in(uint16_t port) {
    uint8_t v = rawIn(port);
    record({PortAccess::inByte, port, v});
    return v;
}

void PortBus::out(uint16_t port, uint8_t value) {
    rawOut(port, value);
    record({PortAccess::outByte, port, value});
}

uint16_t PortBus::inWord(uint16_t port) {
    uint16_t v = uint16_t(rawIn(port) | (rawIn(uint16_t(port + 1)) << 8));
    record({PortAccess::inWord, port, v});
    return v;
}

void PortBus::outWord(uint16_t port, uint16_t value) {
    rawOut(port, uint8_t(value));
    rawOut(uint16_t(port + 1), uint8_t(value >> 8));
    record({PortAccess::outWord, port, value});
}

uint8_t PortBus::peek(uint16_t port) {
    uint8_t v = 0xFF;
    for (PortDevice* d : devices_)
        if (d->portPeek(port, v)) return v;
    return 0xFF;
}

}  // namespace pc
