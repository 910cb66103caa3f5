/*
 * Builds every part of the virtual PC from its config and keeps one process-wide current machine
 * for the C-style API. The safe point is where pending signals, front-end output and input
 * handling meet.
 */
#include "platform/machine.h"

#include <stdexcept>

#include "platform/bda.h"
#include "platform/bios.h"
#include "platform/chipset.h"
#include "platform/clock.h"
#include "platform/dos_layer.h"
#include "platform/ports.h"
#include "platform/signals.h"
#include "platform/text_console.h"
#include "platform/vga.h"

namespace pc {

Machine::Machine(const MachineConfig& config) : config_(config) {
    chipset_ = makeChipset(config.adapter, config.videoKB);
    // An adapter name makeChipset does not know gives null, so construction fails before any other
    // part is built.
    if (!chipset_) throw std::invalid_argument("unknown adapter: " + config.adapter);
    ports_ = std::make_unique<PortBus>();
    vga_ = std::make_unique<VgaCore>(*this, config.videoKB * 1024u);
    bda_ = std::make_unique<BiosDataArea>();
    bios_ = std::make_unique<VideoBios>(*this);
    clock_ = std::make_unique<Clock>(config.virtualClock, config.startEpochSeconds);
    signals_ = std::make_unique<Signals>();
    console_ = std::make_unique<TextConsole>(*this);
    dos_ = std::make_unique<Dos>(*this, config.drives);
    // The chip set sees every access first; the VGA core decodes what it leaves.
    ports_->attach(chipset_.get());
    ports_->attach(vga_.get());
    chipset_->attach(*this);
}

Machine::~Machine() {
    // Only a pointer to this machine is cleared, so another installed machine stays; afterwards
    // current() throws instead of reaching a destroyed object.
    if (current_ == this) current_ = nullptr;
}

void Machine::install(Machine* m) { current_ = m; }

void Machine::noMachine() { throw std::logic_error("no machine installed"); }

bool Machine::hasCurrent() { return current_ != nullptr; }

void Machine::safePoint(bool programWaits) {
    signals_->deliverPending();
    if (!frontend_) return;
    uint32_t t = clock_->millis();
    // Present at most about 60 times a second, and always before the program blocks.
    if (programWaits || t - lastPresentMs_ >= 16) {
        lastPresentMs_ = t;
        frontend_->present(*this);
    }
    frontend_->pumpInput(*this, programWaits);
    // A second delivery runs signals that became pending during present or pumpInput before the
    // program continues.
    signals_->deliverPending();
}

}  // namespace pc
