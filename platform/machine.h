// The virtual PC as one object: ports, VGA core, chip-set model, video BIOS, BIOS data area and
// keyboard, text console, DOS file layer, clock, speaker and signals. Tests build a fresh one in
// microseconds; the programs reach the installed one through the C-style API of pc.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frontend.h"

namespace pc {

class PortBus;
class VgaCore;
class Chipset;
class VideoBios;
class BiosDataArea;
class TextConsole;
class Dos;
class Clock;
class Signals;

struct MachineConfig {
    std::string adapter = "vesa";
    uint32_t videoKB = 4096;
    bool virtualClock = false;       // headless: delays advance the clock at once
    int64_t startEpochSeconds = -1;  // virtual clock start (-1: now)
    std::string drives;              // "C=/,D=/srv/pics"; empty: C: = host root
};

class Machine {
public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the C-style API reaches. Tests install the one they build.
    static void install(Machine* m);
    // Inline: every port access, BIOS call and window copy of a program goes through it.
    static Machine& current() {
        if (!current_) noMachine();
        return *current_;
    }
    static bool hasCurrent();

    const MachineConfig& config() const { return config_; }
    PortBus& ports() { return *ports_; }
    VgaCore& vga() { return *vga_; }
    Chipset& chipset() { return *chipset_; }
    VideoBios& bios() { return *bios_; }
    BiosDataArea& bda() { return *bda_; }
    TextConsole& console() { return *console_; }
    Dos& dos() { return *dos_; }
    Clock& clock() { return *clock_; }
    Signals& signals() { return *signals_; }

    // The processor's interrupt flag (CLI/STI), which bank routines must leave set.
    bool interruptFlag = true;

    void setFrontend(Frontend* f) { frontend_ = f; }
    Frontend* frontend() { return frontend_; }

    // Safe point: deliver pending signals, let the front-end pump input and, throttled to about
    // 60 Hz, present. `programWaits` as in Frontend::pumpInput.
    void safePoint(bool programWaits);
    // Turns video memory + DAC, or the text buffer + font, into an RGB frame.
    Screen scanOut();

private:
    [[noreturn]] static void noMachine();
    static inline Machine* current_ = nullptr;

    MachineConfig config_;
    std::unique_ptr<PortBus> ports_;
    std::unique_ptr<VgaCore> vga_;
    std::unique_ptr<Chipset> chipset_;
    std::unique_ptr<VideoBios> bios_;
    std::unique_ptr<BiosDataArea> bda_;
    std::unique_ptr<TextConsole> console_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Signals> signals_;
    Frontend* frontend_ = nullptr;
    uint32_t lastPresentMs_ = 0;
};

}  // namespace pc
