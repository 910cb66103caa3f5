#include "frontends/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "frontends/headless/dumps.h"
#include "frontends/window/screen_geometry.h"
#include "platform/bda.h"
#include "platform/machine.h"
#include "platform/signals.h"

namespace frontend {

namespace {

// ---- Putting the terminal back -----------------------------------------------------------------
// Plain globals, since signal handlers reach them; restoreTerminal uses only async-signal-safe
// calls (write, tcsetattr).
volatile sig_atomic_t g_active = 0;
int g_inFd = -1, g_outFd = -1;
termios g_saved{};
constexpr char kEnterSeq[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kRestoreSeq[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// A program started by a program on the terminal (glimt's cardprep) shares its screen: it stays
// on the alternate screen its parent entered, and the parent draws everything again afterwards.
constexpr char kNestedEnterSeq[] = "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kNestedRestoreSeq[] = "\x1b[0m\x1b[?7h\x1b[?25h";
constexpr char kNestedVariable[] = "GLIMT_TERMINAL_NESTED";
bool g_nested = false;

void restoreTerminal() {
    if (!g_active) return;
    g_active = 0;
    const char* seq = g_nested ? kNestedRestoreSeq : kRestoreSeq;
    ssize_t ignored = ::write(g_outFd, seq, std::strlen(seq));
    (void)ignored;
    tcsetattr(g_inFd, TCSADRAIN, &g_saved);
}

// Fatal signals (a failed assertion is SIGABRT): restore, then let the signal end the process as
// it would have.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGHUP};
struct sigaction g_oldFatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];

extern "C" void onFatalSignal(int sig) {
    restoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Interrupt and termination from outside: the host turns them into the programs' signals and only
// lets a repeated one end the process. Its handler runs first; when it has given the signal back
// its default action, the process is about to end and the terminal is restored.
struct sigaction g_oldInt {
}, g_oldTerm{};

extern "C" void onStopSignal(int sig) {
    const struct sigaction& old = sig == SIGINT ? g_oldInt : g_oldTerm;
    if (old.sa_handler == SIG_IGN) return;
    if (old.sa_handler == SIG_DFL) {
        restoreTerminal();
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    if (old.sa_flags & SA_SIGINFO) {
        siginfo_t info{};
        info.si_signo = sig;
        old.sa_sigaction(sig, &info, nullptr);
    } else {
        old.sa_handler(sig);
    }
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler == SIG_DFL) restoreTerminal();
}

// A window-size change, or a child program that drew on the terminal: everything is drawn again.
volatile sig_atomic_t g_resized = 0;
struct sigaction g_oldWinch {
}, g_oldChild{};
extern "C" void onResize(int) { g_resized = 1; }

uint32_t nowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Throttle for pictures: drawing one costs far more than a text update.
constexpr uint32_t kGraphicsIntervalMs = 250;
constexpr uint32_t kNoticeMs = 4000;
constexpr uint32_t kWaitSliceMs = 250;

}  // namespace

TerminalFrontend::TerminalFrontend(const Options& options) : options_(options) {}

std::unique_ptr<TerminalFrontend> TerminalFrontend::open(const Options& options, std::string& error) {
    if (g_active) {
        error = "the terminal is already in use";
        return nullptr;
    }
    if (!isatty(options.outFd) || !isatty(options.inFd)) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(options.inFd, &saved) != 0) {
        error = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return nullptr;
    }
    termios raw = saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    std::unique_ptr<TerminalFrontend> t(new TerminalFrontend(options));
    const char* env = std::getenv("COLORTERM");
    t->colours_ = colourModeFromEnvironment(env, std::getenv("TERM"));
    t->graphics_ = options.graphics ? *options.graphics : graphicsMethodFromEnvironment(std::getenv);

    g_inFd = options.inFd;
    g_outFd = options.outFd;
    g_saved = saved;
    static bool atexitDone = false;
    if (!atexitDone) {
        std::atexit(restoreTerminal);
        atexitDone = true;
    }
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
        struct sigaction sa {};
        sa.sa_handler = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(kFatalSignals[i], &sa, &g_oldFatal[i]);
    }
    struct sigaction winch {};
    winch.sa_handler = onResize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &g_oldWinch);
    winch.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &winch, &g_oldChild);
    const char* nested = std::getenv(kNestedVariable);
    g_nested = nested && std::strcmp(nested, "1") == 0;
    if (!g_nested) setenv(kNestedVariable, "1", 1);

    if (tcsetattr(options.inFd, TCSADRAIN, &raw) != 0) {
        error = std::string("cannot set the terminal's mode: ") + std::strerror(errno);
        return nullptr;  // the destructor puts the handlers back
    }
    g_active = 1;
    t->send(g_nested ? kNestedEnterSeq : kEnterSeq);
    t->readSize();
    return t;
}

TerminalFrontend::~TerminalFrontend() {
    restoreTerminal();
    struct sigaction now {};
    if (signalsArmed_) {
        // Only while ours: the host may have put its own back already.
        if (sigaction(SIGINT, nullptr, &now) == 0 && now.sa_handler == onStopSignal)
            sigaction(SIGINT, &g_oldInt, nullptr);
        if (sigaction(SIGTERM, nullptr, &now) == 0 && now.sa_handler == onStopSignal)
            sigaction(SIGTERM, &g_oldTerm, nullptr);
    }
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i)
        sigaction(kFatalSignals[i], &g_oldFatal[i], nullptr);
    sigaction(SIGWINCH, &g_oldWinch, nullptr);
    sigaction(SIGCHLD, &g_oldChild, nullptr);
    if (!g_nested) unsetenv(kNestedVariable);
}

void TerminalFrontend::armSignals() {
    // Done at the first safe point rather than at open, so that the host's handlers, installed
    // around the program's run, are already there to be chained.
    if (signalsArmed_) return;
    signalsArmed_ = true;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_oldInt);
    sigaction(SIGTERM, &sa, &g_oldTerm);
}

void TerminalFrontend::send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(options_.outFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{options_.outFd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;  // the terminal has gone; nothing can be shown any more
        }
    }
}

void TerminalFrontend::readSize() {
    winsize ws{};
    if (ioctl(options_.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        cols_ = ws.ws_col;
        rows_ = ws.ws_row;
        cellW_ = ws.ws_xpixel ? ws.ws_xpixel / ws.ws_col : 0;
        cellH_ = ws.ws_ypixel ? ws.ws_ypixel / ws.ws_row : 0;
    }
}

void TerminalFrontend::present(pc::Machine& m) {
    armSignals();
    show(m.scanOut(), false);
}

void TerminalFrontend::show(const pc::Screen& s, bool force) {
    if (g_resized) {
        g_resized = 0;
        readSize();
        text_.invalidate();
        send(picture_.leave());
        force = true;
    }
    uint64_t h = screenHash(s);
    uint32_t now = nowMs();
    bool noticeDue = noticeShown_ && now >= noticeUntilMs_;
    if (!force && haveScreen_ && h == screenHash_ && !noticeDue) return;
    if (&s != &screen_) screen_ = s;
    screenHash_ = h;
    haveScreen_ = true;

    if (!s.text) {
        if (!showingGraphics_) text_.invalidate();
        showingGraphics_ = true;
        noticeShown_ = false;
        graphicsPending_ = true;
        // Pictures are drawn a few times a second at most while the program works; the last one
        // is drawn when it waits for a key.
        if (force || now - lastGraphicsMs_ >= kGraphicsIntervalMs) drawGraphics();
        return;
    }
    std::string out;
    if (showingGraphics_) {
        out += picture_.leave();
        text_.invalidate();
        showingGraphics_ = false;
        graphicsPending_ = false;
    }
    // A screen larger than the terminal is clipped, and says so for a while each time it starts.
    std::string notice;
    bool clipped = s.columns > cols_ || s.rows > rows_;
    std::string key = clipped ? modeDescription(s) + "/" + std::to_string(cols_) + "x" + std::to_string(rows_) : "";
    if (key != clipKey_) {
        clipKey_ = key;
        noticeUntilMs_ = clipped ? now + kNoticeMs : 0;
    }
    if (clipped && now < noticeUntilMs_)
        notice = " The " + std::to_string(s.columns) + "×" + std::to_string(s.rows) +
                 " screen does not fit this terminal (" + std::to_string(cols_) + "×" + std::to_string(rows_) +
                 "): enlarge it ";
    noticeShown_ = !notice.empty();
    out += text_.render(s, cols_, rows_, colours_, notice);
    if (!out.empty()) send(out);
}

void TerminalFrontend::drawGraphics() {
    if (!graphicsPending_ || !haveScreen_ || screen_.text) return;
    send(picture_.render(screen_, cols_, rows_, cellW_, cellH_, colours_, graphics_));
    lastGraphicsMs_ = nowMs();
    graphicsPending_ = false;
}

bool TerminalFrontend::deliver(pc::Machine& m, const std::vector<TermKey>& keys) {
    for (const TermKey& k : keys) {
        if (k.kind == TermKey::interrupt)
            m.signals().raise(pc::kSigInt);
        else
            m.bda().pushKey(k.code);  // a full buffer drops the key, as the BIOS does
    }
    return !keys.empty();
}

void TerminalFrontend::pumpInput(pc::Machine& m, bool programWaits) {
    armSignals();
    bool gave = false;
    uint32_t start = nowMs();
    for (;;) {
        if (g_resized || (noticeShown_ && nowMs() >= noticeUntilMs_)) {
            if (haveScreen_) show(screen_, g_resized);
        }
        int timeout = 0;
        if (programWaits && !gave && !m.bda().keyWaiting()) {
            if (graphicsPending_) drawGraphics();
            uint32_t now = nowMs();
            if (now - start >= kWaitSliceMs) break;
            timeout = int(kWaitSliceMs - (now - start));
            if (keys_.pending())
                timeout = std::min<int>(timeout, int(std::max<int64_t>(0, int64_t(keys_.deadline()) - now)));
            if (noticeShown_)
                timeout = std::min<int>(timeout, int(std::max<int64_t>(0, int64_t(noticeUntilMs_) - now)) + 1);
        }
        if (inputClosed_) {
            // Nobody can type any more: the program is asked to end, then made to.
            if (programWaits) pc::exitProgram(pc::kSigTerm);
            return;
        }
        pollfd p{options_.inFd, POLLIN, 0};
        int ready = ::poll(&p, 1, timeout);
        if (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[256];
            ssize_t n = ::read(options_.inFd, buf, sizeof buf);
            if (n > 0) {
                gave = deliver(m, keys_.feed(buf, size_t(n), nowMs())) || gave;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputClosed_ = true;
                m.signals().raise(pc::kSigTerm);
                return;
            }
        }
        gave = deliver(m, keys_.expire(nowMs())) || gave;
        // At a poll one look is enough; a waiting program needs something to go on with.
        if (!programWaits || gave || m.bda().keyWaiting()) return;
    }
}

void TerminalFrontend::tone(pc::Machine&, uint32_t, uint32_t durationMs) {
    if (durationMs > 0) send("\a");
}

void TerminalFrontend::finish(pc::Machine& m, int) {
    pc::Screen s = m.scanOut();
    send(picture_.leave());
    restoreTerminal();
    // What a program leaves on its text screen stays in view after it ends (a nested program's
    // parent shows its own screen instead).
    if (g_nested || !s.text) return;
    std::vector<std::string> lines = headless::textLines(s);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    send(out);
}

}  // namespace frontend
