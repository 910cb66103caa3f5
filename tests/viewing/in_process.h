// Picture viewing in-process: a fresh virtual PC whose drive C: is the test's directory, the
// configuration the test wrote loaded as start-up loads it, and a front-end that types the test's
// keys one by one as the viewer waits, taking the screen at every wait.
#pragma once

#include <deque>
#include <memory>

#include "display/card_driver.h"
#include "display/screen_writer.h"
#include "filelist/file_list.h"
#include "platform/bda.h"
#include "platform/machine.h"
#include "settings/settings.h"
#include "sources/decode_session.h"
#include "tests/viewing/viewing_fixture.h"
#include "viewer/picture.h"
#include "viewer/viewer.h"

namespace viewing_test {

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kUp = 0x4800, kDown = 0x5000, kF1 = 0x3B00;
inline uint16_t key(char c) { return uint16_t(uint8_t(c)); }

// Types Esc at every wait and counts the waits; what a test does at the other polls is its own.
class EscAtWaits : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (programWaits) {
            ++waits;
            m.bda().pushKey(kEsc);
            return;
        }
        poll(m);
    }
    void finish(pc::Machine&, int) override {}

    int waits = 0;

protected:
    virtual void poll(pc::Machine& m) = 0;
};

// Types the queued keys as the program waits; when they have run out it types Esc and notes it.
class TypedKeys : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool programWaits) override {
        if (!programWaits) return;
        screens.push_back(m.scanOut());
        if (keys.empty()) {
            ++extraEscapes;
            m.bda().pushKey(kEsc);
            return;
        }
        if (keys.front() == kTogether && keys.size() >= 3) {
            keys.pop_front();
            m.bda().pushKey(keys.front());
            keys.pop_front();
        }
        m.bda().pushKey(keys.front());
        keys.pop_front();
    }
    // Before two keys: both are typed at the same wait, so the second is waiting while the
    // program acts on the first.
    static constexpr uint16_t kTogether = 0xFFFF;
    void tone(pc::Machine&, uint32_t hz, uint32_t ms) override { tones.push_back({hz, ms}); }
    void finish(pc::Machine&, int) override {}
    bool failureTone() const {
        for (auto& t : tones)
            if (t.first == 45 && t.second == 450) return true;
        return false;
    }

    std::deque<uint16_t> keys;
    std::vector<pc::Screen> screens;  // the screen at each wait, before its key
    int extraEscapes = 0;
    std::vector<std::pair<uint32_t, uint32_t>> tones;
};

// The text of a text-mode screen as lines joined by "\n".
inline std::string screenText(const pc::Screen& s) {
    std::string out;
    for (int row = 0; row < s.rows; ++row) {
        std::string line;
        for (int col = 0; col < s.columns; ++col) {
            char c = char(s.cells[size_t(row) * s.columns + col] & 0xFF);
            line += c ? c : ' ';
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

// A fresh virtual PC on a virtual clock, its drive C: the test's directory, with the viewer's
// program state reset and the configuration the test wrote loaded as start-up loads it.
class OnMachine : public Viewing {
protected:
    void TearDown() override {
        pc::Machine::install(nullptr);
        machine_.reset();
        viewer::resetProgram();
        Viewing::TearDown();
    }
    // After writeConfig; the current path C:\.
    void startMachine(pc::MachineConfig cfg, pc::Frontend& frontend) {
        cfg.virtualClock = true;
        cfg.drives = "C=" + (base_ / "c").string();
        machine_ = std::make_unique<pc::Machine>(cfg);
        machine_->setFrontend(&frontend);
        pc::Machine::install(machine_.get());
        viewer::resetProgram();
        settings::state.currentPath = settings::state.startDirectory = "C:\\";
        ASSERT_EQ(settings::loadConfiguration(nullptr), settings::kConfigStandard);
    }
    // The VESA card with 4 MB that the picture tests use.
    static pc::MachineConfig vesa4096() {
        pc::MachineConfig cfg;
        cfg.adapter = "vesa";
        cfg.videoKB = 4096;
        return cfg;
    }

    std::unique_ptr<pc::Machine> machine_;
};

class InProcess : public OnMachine {
protected:
    // Boots after writeConfig: settings as start-up leaves them, the current path `path`.
    void boot(const std::string& path = "C:\\") {
        ASSERT_NO_FATAL_FAILURE(startMachine(vesa4096(), frontend_));
        settings::state.currentPath = path;
        display::screenState.currentModeIndex = -1;
        display::sizeLineBuffer(settings::state.vs.modeList);
    }
    // Shows one picture as a caller does (viewDirection 0 first); returns viewDirection.
    int view(const std::string& name, std::initializer_list<uint16_t> keys = {}) {
        frontend_.keys.insert(frontend_.keys.end(), keys.begin(), keys.end());
        sources::globals.viewDirection = 0;
        viewer::viewFile(name.c_str());
        return sources::globals.viewDirection;
    }
    const pc::Screen& lastScreen() const { return frontend_.screens.back(); }

    TypedKeys frontend_;
};

}  // namespace viewing_test
