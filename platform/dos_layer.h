// State of the DOS file layer behind the functions of dos.h: drives, current directories,
// open streams, searches, the alias tables of host directories.
#pragma once

#include <memory>
#include <string>

namespace pc {

class Machine;

class Dos {
public:
    // `drives` as GLIMT_DRIVES gives them ("C=/,D=/srv/pics"); empty: C: is the host root.
    Dos(Machine& m, const std::string& drives);
    ~Dos();

    struct State;
    State& state() { return *s_; }

private:
    std::unique_ptr<State> s_;
};

}  // namespace pc
