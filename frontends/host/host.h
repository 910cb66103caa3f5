// The host runner: what a program's main() hands over to. It parses the host options, builds the
// virtual PC, picks the front-end, runs the program and returns its exit code.
//
//   int main(int argc, char** argv) { return frontend::hostMain(argc, argv, "glimt", glimtMain); }
//
// The program gets argv[0] as DOS would pass it (its own path in DOS form) and its arguments
// with host paths translated into DOS paths. Exit codes besides the program's own: 2 for wrong
// host options or a machine that cannot be built, 3 from the headless key script, 70 when the
// platform itself failed (a message says what).
#pragma once

namespace frontend {

using ProgramMain = int (*)(int argc, char** argv);

int hostMain(int argc, char** argv, const char* programName, ProgramMain programMain);

// The version hostMain prints for --version.
constexpr const char* kVersion = "3.0l";
constexpr int kPlatformFailureExit = 70;

}  // namespace frontend
