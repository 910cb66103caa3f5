// Interrupt (2) and termination (15) signals, raised by front-ends and the host, delivered to the
// program's handler at the next safe point.
//
// A signal with no handler installed ends the program with the signal number as exit code, as
// the break check of DOS ends a program that did not take over Ctrl-C. Handlers stay installed
// after they ran. A handler that reaches a safe point itself does not see signals delivered
// again inside it; they wait for the next safe point after it returns.
#pragma once

#include <atomic>

#include "platform/pc.h"

namespace pc {

class Signals {
public:
    SignalHandler setHandler(int signal, SignalHandler h);  // returns the previous handler
    void raise(int signal);                                 // async-signal-safe: only sets a flag
    bool pending(int signal) const;                         // async-signal-safe
    void deliverPending();                                  // at a safe point
private:
    SignalHandler intHandler_ = nullptr, termHandler_ = nullptr;
    std::atomic<int> pendingInt_{0}, pendingTerm_{0};
    bool delivering_ = false;
};

}  // namespace pc
