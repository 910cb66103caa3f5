// A small program run by the pseudo-terminal tests: it shows the terminal front-end a text
// screen, reports every key it reads, and ends as its first argument asks.
//   keys      report keys until Esc, then exit with the number of keys read before it
//   abort     abort() once the terminal is in raw mode (a failed assertion)
//   wait      wait for keys forever (the test sends a signal)
//   graphics  set a 256-colour mode, draw a gradient, wait for a key, go back to text and exit 0
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontends/terminal/terminal_frontend.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pc.h"

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "keys";
    pc::Machine m;
    pc::Machine::install(&m);
    pc::Regs r;
    r.ax = 0x0003;
    pc::int10(r);
    pc::syncConsoleWithBios();
    frontend::TerminalFrontend::Options options;
    options.programName = "probe";
    std::string error;
    auto front = frontend::TerminalFrontend::open(options, error);
    if (!front) {
        std::fprintf(stderr, "probe: %s\n", error.c_str());
        return 100;
    }
    m.setFrontend(front.get());
    int code = 0;
    try {
        pc::textattr(0x1E);
        pc::cputs("PROBE READY");
        pc::textattr(0x07);
        pc::cputs("\r\n");
        front->present(m);  // shown before anything else happens, whatever the throttle says
        if (mode == "abort") std::abort();
        if (mode == "graphics") {
            r.ax = 0x0013;
            pc::int10(r);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) pc::pokeb(0xA000, uint16_t(y * 320 + x), uint8_t(x));
            pc::readBiosKey();
            r.ax = 0x0003;
            pc::int10(r);
            pc::syncConsoleWithBios();
            pc::cputs("BACK IN TEXT\r\n");
            pc::poll();
        } else {
            int n = 0;
            for (;;) {
                uint16_t k = pc::readBiosKey();
                if (k == 0x011B && mode == "keys") break;
                pc::cprintf("key %04X\r\n", k);
                ++n;
            }
            code = n;
        }
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    }
    front->finish(m, code);
    return code;
}
