#include "frontends/host/host.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "frontends/headless/headless.h"
#include "frontends/headless/key_script.h"
#include "frontends/terminal/terminal_frontend.h"
#include "frontends/window/window_frontend.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/host_options.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace frontend {

namespace {

std::atomic<pc::Signals*> g_signals{nullptr};

// Runs asynchronously: it only sets the machine's flag. When the flag is still set from the last
// time (the program has not reached a safe point since), the person means it: the default action
// ends the process at once.
extern "C" void onHostSignal(int hostSignal) {
    pc::Signals* s = g_signals.load();
    int ours = hostSignal == SIGINT ? pc::kSigInt : pc::kSigTerm;
    if (!s || s->pending(ours)) {
        std::signal(hostSignal, SIG_DFL);
        std::raise(hostSignal);
        return;
    }
    s->raise(ours);
}

class HostSignalGuard {
public:
    explicit HostSignalGuard(pc::Signals& s) {
        g_signals.store(&s);
        struct sigaction sa {};
        sa.sa_handler = onHostSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~HostSignalGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
        g_signals.store(nullptr);
    }

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

const char* environment(const char* name) { return std::getenv(name); }

// The front-end: the one asked for, else a window when there is a display and SDL can open one,
// else the terminal when standard input and output are one, else headless. A key script is the
// keyboard of a headless run, so it always runs headless. Returns the name of the one chosen;
// `live` holds it unless it is headless.
std::string chooseFrontend(const pc::HostOptions& opts, const char* programName, std::unique_ptr<pc::Frontend>& live) {
    const std::string& asked = opts.display;
    if (opts.haveKeys) {
        if (asked == "window" || asked == "terminal")
            std::fprintf(stderr, "%s: --keys plays a key script without a display; running headless\n", programName);
        return "headless";
    }
    if (asked == "headless") return "headless";
    std::string error;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool haveDisplay = (x11 && *x11) || (wayland && *wayland);
    if (asked == "window" || (asked.empty() && haveDisplay)) {
        WindowView::Options o;
        o.programName = programName;
        if (auto w = WindowFrontend::open(o, error)) {
            live = std::move(w);
            return "window";
        }
        if (asked == "window") std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    }
    if (asked == "terminal" || asked.empty() || asked == "window") {
        TerminalFrontend::Options o;
        o.programName = programName;
        GraphicsMethod method;
        if (parseGraphicsMethod(opts.terminalGraphics, method)) o.graphics = method;
        if (auto t = TerminalFrontend::open(o, error)) {
            live = std::move(t);
            return "terminal";
        }
        if (asked == "terminal") std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    }
    if (!asked.empty())
        std::fprintf(stderr, "%s: no %s to show the program; running headless\n", programName, asked.c_str());
    return "headless";
}

}  // namespace

int hostMain(int argc, char** argv, const char* programName, ProgramMain programMain) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    pc::HostOptions opts;
    std::string error;
    // Every refusal of the host options is one line, values escaped (README: exit code 2).
    auto refuse = [programName](const std::string& message) {
        std::fprintf(stderr, "%s: %s (see \"%s --help\")\n", programName, pc::escapeControls(message).c_str(),
                     programName);
        return pc::kHostUsageExit;
    };
    if (!pc::parseHostOptions(args, environment, opts, error)) return refuse(error);
    if (opts.help) {
        std::fputs(pc::hostUsage(programName).c_str(), stdout);
        return 0;
    }
    if (opts.version) {
        std::printf("%s version %s\n", programName, kVersion);
        return 0;
    }

    std::vector<headless::ScriptToken> script;
    if (!headless::parseKeyScript(opts.keys, script, error)) return refuse(error);
    std::error_code ec;
    std::filesystem::create_directories(opts.shotsDir, ec);
    if (!std::filesystem::is_directory(opts.shotsDir, ec))
        return refuse("--shots: cannot use \"" + opts.shotsDir + "\" as the dump folder");

    // Chosen after the checks above, so that their messages are not lost on a terminal's
    // alternate screen.
    std::unique_ptr<pc::Frontend> live;
    std::string display = chooseFrontend(opts, programName, live);
    pc::MachineConfig cfg;
    cfg.adapter = opts.adapter;
    cfg.videoKB = opts.videoKB;
    cfg.virtualClock = display == "headless";
    cfg.startEpochSeconds = opts.startLocalSeconds;
    cfg.drives = opts.drives;
    std::unique_ptr<pc::Machine> machine;
    try {
        machine = std::make_unique<pc::Machine>(cfg);
    } catch (const std::exception& e) {
        live.reset();  // the terminal back as it was before the message
        std::fprintf(stderr, "%s: cannot build the virtual PC: %s\n", programName,
                     pc::escapeControls(e.what()).c_str());
        return pc::kHostUsageExit;
    }
    pc::Machine::install(machine.get());
    // A program started through the command interpreter sees the same machine; it gets no keys
    // of its own, since the parent's script is the parent's (a child that asks for one ends
    // with exit code 3 instead of replaying the parent's keys).
    pc::setChildVariable("GLIMT_DISPLAY", display);
    pc::setChildVariable("GLIMT_SHOTS", std::filesystem::absolute(opts.shotsDir, ec).string());
    if (display == "headless") pc::setChildVariable("GLIMT_KEYS", "");
    // The programs learn of today's files from their DOS environment, as they learn JPEGMEM.
    pc::setEnvironmentEntry("GLIMT_MODERN", opts.modern ? "on" : "off");
    if (opts.startLocalSeconds >= 0) {
        pc::DateTime d = pc::dateTimeFromLocalSeconds(opts.startLocalSeconds);
        char iso[32];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                      d.second);
        pc::setChildVariable("GLIMT_TIME", iso);
    }
    headless::HeadlessFrontend headlessFront(std::move(script), opts.shotsDir, programName);
    pc::Frontend& front = live ? *live : headlessFront;
    machine->setFrontend(&front);

    int code = 0;
    {
        HostSignalGuard signalGuard(machine->signals());
        try {
            std::vector<std::string> programArgs;
            programArgs.push_back(pc::programInvocationPath());
            for (const std::string& a : opts.programArgs) programArgs.push_back(pc::hostArgumentToDos(a));
            std::vector<char*> av;
            for (std::string& a : programArgs) av.push_back(a.data());
            av.push_back(nullptr);
            code = programMain(int(programArgs.size()), av.data());
        } catch (const pc::ProgramExit& e) {
            code = e.code;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: platform failure: %s\n", programName, e.what());
            code = kPlatformFailureExit;
        }
        try {
            front.finish(*machine, code);
        } catch (const pc::ProgramExit&) {
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: platform failure at exit: %s\n", programName, e.what());
        }
    }
    machine->setFrontend(nullptr);
    pc::Machine::install(nullptr);
    return code;
}

}  // namespace frontend
