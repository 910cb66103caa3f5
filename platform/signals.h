// Interrupt (2) and termination (15) signals, raised by front-ends and the host, delivered to the
// program's handler at the next safe point.
#pragma once

#include <atomic>

#include "platform/pc.h"

namespace pc {

class Signals {
public:
    SignalHandler setHandler(int signal, SignalHandler h);
    void raise(int signal);  // async-signal-safe: only sets a flag
    void deliverPending();   // at a safe point
private:
    SignalHandler intHandler_ = nullptr, termHandler_ = nullptr;
    std::atomic<int> pendingInt_{0}, pendingTerm_{0};
};

}  // namespace pc
