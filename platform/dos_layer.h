// State of the DOS file layer behind the functions of dos.h: drives, current directories,
// open streams, searches, the alias tables of host directories.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace pc {

class Machine;

class Dos {
public:
    // `drives` as GLIMT_DRIVES gives them ("C=/,D=/srv/pics"); empty: C: is the host root.
    // A malformed list, a letter given twice or a directory that does not exist throws
    // std::invalid_argument with a message naming it.
    Dos(Machine& m, const std::string& drives);
    ~Dos();

    // Checks a drive list without building anything: "" when it is usable, else the message.
    static std::string checkDrives(const std::string& drives);

    // The running program's host file; its directory is the programs' directory, where the
    // command interpreter finds the programs it may start. Default: the running executable.
    // When no configured drive shows that directory (or its DOS form would be too long), it is
    // shown as an extra drive, the first free letter after the configured ones.
    void setProgramFile(const std::string& hostPath);
    // Where the command interpreter's messages go; default: the text console (cputs).
    void setOutput(std::function<void(const std::string&)> sink);

    struct State;
    State& state() { return *s_; }

private:
    std::unique_ptr<State> s_;
};

}  // namespace pc
