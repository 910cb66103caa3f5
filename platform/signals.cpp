/*
 * Keeps one handler slot and one pending flag per signal. raise only sets the flag, so it can run
 * inside a host signal handler; deliverPending, called at a safe point, clears each flag and calls
 * its handler, or ends the program when none is installed. Only the interrupt and termination
 * signals have slots; setHandler refuses other numbers, and raise and pending ignore them.
 */
#include "platform/signals.h"

namespace pc {

static_assert(std::atomic<int>::is_always_lock_free, "raise() runs in host signal handlers");

SignalHandler Signals::setHandler(int signal, SignalHandler h) {
    SignalHandler* slot = signal == kSigInt ? &intHandler_ : signal == kSigTerm ? &termHandler_ : nullptr;
    if (!slot) return nullptr;
    SignalHandler old = *slot;
    *slot = h;
    return old;
}

void Signals::raise(int signal) {
    if (signal == kSigInt) pendingInt_.store(1);
    if (signal == kSigTerm) pendingTerm_.store(1);
}

bool Signals::pending(int signal) const {
    if (signal == kSigInt) return pendingInt_.load() != 0;
    if (signal == kSigTerm) return pendingTerm_.load() != 0;
    return false;
}

void Signals::deliverPending() {
    // The guard clears delivering_ on every way out, including when a handler or exitProgram
    // throws, so the next safe point can deliver again.
    if (delivering_) return;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(delivering_);
    // Termination first: when both are pending, the program is going away either way.
    if (pendingTerm_.exchange(0)) {
        // exitProgram throws, so if both signals were pending the interrupt flag stays set.
        if (!termHandler_) exitProgram(kSigTerm);
        termHandler_(kSigTerm);
    }
    if (pendingInt_.exchange(0)) {
        if (!intHandler_) exitProgram(kSigInt);
        intHandler_(kSigInt);
    }
}

}  // namespace pc
