// A fresh machine whose drive C: shows a temporary directory, and helpers to lay out files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/dos_layer.h"
#include "platform/machine.h"
#include "tests/common/files.h"

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = testfiles::makeTempDir("glimt-dos");
        ASSERT_FALSE(base_.empty());
        root_ = base_ / "drive";
        fs::create_directory(root_);
    }
    void TearDown() override {
        pc::Machine::install(nullptr);
        machine_.reset();
        std::error_code ec;
        fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base_, ec);
    }
    // Builds the machine: C: = root_, plus `extra` drives ("F=/x").
    void boot(const std::string& extra = "") {
        pc::MachineConfig cfg;
        cfg.drives = "C=" + root_.string() + (extra.empty() ? "" : "," + extra);
        machine_ = std::make_unique<pc::Machine>(cfg);
        pc::Machine::install(machine_.get());
        machine_->dos().setOutput([this](const std::string& s) { printed_ += s; });
    }
    static void write(const fs::path& p, const std::string& content) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The host names in a directory, for "nothing else changed" checks.
    static std::set<std::string> names(const fs::path& dir) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }
    // Whole content of a DOS file, or "<none>" when it does not open.
    static std::string dosRead(const std::string& path, const char* mode = "rb") {
        pc::DosFile* f = pc::fileOpen(path.c_str(), mode);
        if (!f) return "<none>";
        std::string out;
        for (int c; (c = pc::fileGetc(f)) >= 0;) out += char(c);
        pc::fileClose(f);
        return out;
    }

    fs::path base_, root_;
    std::unique_ptr<pc::Machine> machine_;
    std::string printed_;
};
