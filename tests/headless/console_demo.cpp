// A small program for end-to-end tests of the host runner and the headless front-end: it uses the
// text console, the keyboard, the speaker, delays and signals the way the real programs do.
//
// Keys: q ends with exit code 5; t sounds a tone; b rings the bell; w waits for a key while
// polling (as a decoding loop does); s installs a signal handler; k makes the host send SIGTERM
// to the process; K sends it twice before the next safe point; c runs a copy of the program
// through the command interpreter; l loops forever polling, never blocking; any other key is
// shown by its code. The argument +tone sounds a tone at start.
#include <csignal>
#include <cstring>
#include <string>

#include "frontends/host/host.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {

void onSignal(int sig) {
    pc::cprintf("caught %d\r\n", sig);
    pc::exitProgram(100 + sig);
}

int demoMain(int argc, char** argv) {
    pc::textattr(0x1F);
    pc::clrscr();
    pc::cputs("console demo\r\n");
    pc::textattr(0x07);
    for (int i = 0; i < argc; ++i) {
        pc::cprintf("arg%d=%s\r\n", i, argv[i]);
        if (std::strcmp(argv[i], "+tone") == 0) pc::tone(1000, 10);
    }
    for (;;) {
        int c = pc::getch();
        switch (c) {
            case 'q': return 5;
            case 't': pc::tone(440, 200); break;
            case 'b': pc::putch(7); break;
            case 'w': {
                int polls = 1;
                while (!pc::keyWaiting()) ++polls;
                pc::cprintf("polls %d\r\n", polls);
                break;
            }
            case 's':
                pc::setSignalHandler(pc::kSigInt, onSignal);
                pc::setSignalHandler(pc::kSigTerm, onSignal);
                break;
            case 'k':
                std::raise(SIGTERM);
                pc::poll();
                pc::cputs("still here\r\n");
                break;
            case 'K':
                std::raise(SIGTERM);
                std::raise(SIGTERM);
                pc::cputs("still here\r\n");
                break;
            case 'c': pc::cprintf("child %d\r\n", pc::runCommand((std::string(argv[0]) + " +tone").c_str())); break;
            case 'l':
                for (;;) pc::poll();
            case 0: pc::cprintf("ext %02X\r\n", pc::getch()); break;
            default: pc::cprintf("key %02X\r\n", c); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return frontend::hostMain(argc, argv, "console_demo", demoMain); }
