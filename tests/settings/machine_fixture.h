// A fresh virtual PC whose drive C: shows a temporary host directory, with helpers to lay out
// files and read the text screen. Shared by the settings, file list and viewer tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/common/files.h"

namespace fs = std::filesystem;

// A keyboard with more keys than the BIOS buffer holds: it hands them over as the program waits.
class QueuedKeys : public pc::Frontend {
public:
    void present(pc::Machine&) override {}
    void pumpInput(pc::Machine& m, bool) override {
        while (!queue.empty() && m.bda().pushKey(queue.front())) queue.pop_front();
    }
    void tone(pc::Machine&, uint32_t, uint32_t) override {}
    void finish(pc::Machine&, int) override {}
    std::deque<uint16_t> queue;
};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testfiles::makeTempDir("glimt-e");
        ASSERT_FALSE(base_.empty());
        root_ = base_ / "c";
        fs::create_directory(root_);
    }
    void TearDown() override {
        pc::Machine::install(nullptr);
        machine_.reset();
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    void boot(const std::string& extraDrives = "") {
        pc::MachineConfig cfg;
        cfg.virtualClock = true;
        cfg.drives = "C=" + root_.string() + (extraDrives.empty() ? "" : "," + extraDrives);
        machine_ = std::make_unique<pc::Machine>(cfg);
        machine_->setFrontend(&keys_);
        pc::Machine::install(machine_.get());
    }
    static void write(const fs::path& p, const std::vector<uint8_t>& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static void write(const fs::path& p, const std::string& text) {
        write(p, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static std::vector<uint8_t> read(const fs::path& p) { return testfiles::readBytes(p); }
    // The 80 x 25 text screen as lines without trailing blanks, joined by "\n".
    static std::string screenText() {
        std::string out;
        for (int row = 0; row < 25; ++row) {
            std::string line;
            for (int col = 0; col < 80; ++col) {
                char c = char(pc::peekb(0xB800, uint16_t((row * 80 + col) * 2)));
                line += c ? c : ' ';
            }
            line.erase(line.find_last_not_of(' ') + 1);
            out += line + "\n";
        }
        return out;
    }

    fs::path base_, root_;
    QueuedKeys keys_;
    std::unique_ptr<pc::Machine> machine_;
};
