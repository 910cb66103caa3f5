// The machine's clock: real time, or virtual time that delays advance at once (headless runs).
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace pc {

class Clock {
public:
    Clock(bool isVirtual, int64_t startEpochSeconds);
    bool isVirtual() const { return virtual_; }
    uint32_t millis() const;
    DateTime now() const;
    void delay(uint32_t ms);  // real: sleeps; virtual: advances
    void advance(uint32_t ms);

private:
    bool virtual_;
    int64_t startEpochMs_;
    int64_t virtualMs_ = 0;
    int64_t realStartMs_;
};

}  // namespace pc
