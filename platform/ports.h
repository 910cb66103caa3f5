// The 16-bit I/O port space. Every access goes to the chip-set model first, then the VGA core;
// ports nobody decodes read FFh (an open bus). Observers see every access (the port log is one);
// peek reads a port without side effects, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

struct PortAccess {
    enum Kind : uint8_t { inByte, outByte, inWord, outWord } kind;
    uint16_t port;
    uint16_t value;
    bool operator==(const PortAccess&) const = default;
};

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // Return true when the device decodes the port.
    virtual bool portIn(uint16_t port, uint8_t& value) = 0;
    virtual bool portOut(uint16_t port, uint8_t value) = 0;
    // Side-effect-free read (no flip-flops toggled, no latches loaded); false when not decoded.
    virtual bool portPeek(uint16_t port, uint8_t& value) { return false; }
};

class PortBus {
public:
    // Devices are asked in the order they were attached.
    void attach(PortDevice* device) { devices_.push_back(device); }
    void detach(PortDevice* device);

    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    uint16_t inWord(uint16_t port);
    void outWord(uint16_t port, uint16_t value);
    uint8_t peek(uint16_t port);

    // The port log: off by default; tests switch it on and read the accesses in order. A word
    // access is logged once, as a word.
    void setLogging(bool on) { logging_ = on; }
    const std::vector<PortAccess>& log() const { return log_; }
    void clearLog() { log_.clear(); }

    using Observer = std::function<void(const PortAccess&)>;
    void addObserver(Observer o) { observers_.push_back(std::move(o)); }

private:
    uint8_t rawIn(uint16_t port);
    void rawOut(uint16_t port, uint8_t value);
    void record(PortAccess a);

    std::vector<PortDevice*> devices_;
    std::vector<Observer> observers_;
    std::vector<PortAccess> log_;
    bool logging_ = false;
};

}  // namespace pc
