// The terminal under the console: raw mode and its restoring, byte input
// with look-ahead and time-out, unbuffered output.
#include "common/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace qx {

namespace {

// Set when the terminal hung up (SIGHUP); the handler also writes a byte to
// the pipe, so that a wait that began just after the flag was looked at sees
// it too.
volatile sig_atomic_t g_hungUp = 0;
int g_hangPipe[2] = {-1, -1};

// g_saved (the user's mode: the terminal as the work on it began),
// g_atEnd (what this program leaves behind) and g_rawMode are written
// before the flag that says they hold a mode is set (with a signal fence
// between), so a handler that sees the flag reads a whole mode.
struct termios g_saved{};
struct termios g_atEnd{};
volatile sig_atomic_t g_haveSaved = 0;
volatile sig_atomic_t g_raw = 0;
bool g_atexit = false;
// False when a program of the system started this one and waits for it:
// the work goes on in raw mode when it ends.
bool g_endsWork = true;
std::deque<int> g_ahead;

struct termios g_rawMode{};

// The user's mode travels to a chained or started program in the
// environment, so that the terminal stays in raw mode between the two and
// keys typed meanwhile are not echoed: "c:" + hex (a chained program ends
// the work, as its caller would have) or "s:" + hex (a started program
// whose caller waits for it).
constexpr const char* kModeVariable = "QX_TERMINAL_MODE";

std::string EncodeMode(const struct termios& t, bool endsWork)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = endsWork ? "c:" : "s:";
    const auto* p = reinterpret_cast<const unsigned char*>(&t);
    for (std::size_t i = 0; i < sizeof t; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

bool DecodeMode(const char* text, struct termios& t, bool& endsWork)
{
    const std::size_t n = std::strlen(text);
    if (n != 2 + 2 * sizeof t || (text[0] != 'c' && text[0] != 's') || text[1] != ':') return false;
    unsigned char bytes[sizeof t];
    for (std::size_t i = 0; i < sizeof t; ++i) {
        int v = 0;
        for (char c : {text[2 + 2 * i], text[3 + 2 * i]}) {
            if (c >= '0' && c <= '9')
                v = v * 16 + (c - '0');
            else if (c >= 'a' && c <= 'f')
                v = v * 16 + (c - 'a' + 10);
            else
                return false;
        }
        bytes[i] = static_cast<unsigned char>(v);
    }
    std::memcpy(&t, bytes, sizeof t);
    endsWork = text[0] == 'c';
    return true;
}

// A test harness driving the program can ask whether it waits for input:
// QX_INPUT_PROBE_FD names a socket it holds. While the program is blocked
// reading a key, each question (one byte) is answered with the same byte
// once standard input is seen to be empty. Nothing else is ever written
// there, and a descriptor that is not a socket is not used.
int g_probe = -2;  // -2: not looked up yet; -1: none

int Probe()
{
    if (g_probe == -2) {
        g_probe = -1;
        if (const char* v = std::getenv("QX_INPUT_PROBE_FD")) {
            char* end = nullptr;
            const long fd = std::strtol(v, &end, 10);
            struct stat st{};
            if (end != v && *end == 0 && fd > 2 && fd < 1024 && ::fstat(static_cast<int>(fd), &st) == 0 &&
                S_ISSOCK(st.st_mode))
                g_probe = static_cast<int>(fd);
        }
    }
    return g_probe;
}

bool InputEmpty()
{
    struct pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Waits until standard input is readable (or ends), answering the probe's
// questions meanwhile.
void WaitAnsweringProbe()
{
    while (Probe() >= 0) {
        struct pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {g_probe, POLLIN, 0}, {g_hangPipe[0], POLLIN, 0}};
        const int r = ::poll(p, g_hangPipe[0] >= 0 ? 3 : 2, -1);
        if (g_hungUp) return;
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[0].revents) return;
        if (!(p[1].revents & POLLIN)) {
            g_probe = -1;  // the harness has gone
            return;
        }
        unsigned char q[64];
        const ssize_t n = ::recv(g_probe, q, sizeof q, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) {
            g_probe = -1;
            return;
        }
        if (InputEmpty()) ::send(g_probe, &q[n - 1], 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    }
}

// What a fatal signal writes on its way out: a plain buffer, which the
// handler can hand to write().
char g_onSignal[32];
volatile sig_atomic_t g_onSignalLength = 0;

// Restores the terminal, then lets the signal do what it does by default.
void OnFatalSignal(int sig)
{
    if (g_onSignalLength > 0) {
        ssize_t ignored = ::write(STDOUT_FILENO, g_onSignal, static_cast<std::size_t>(g_onSignalLength));
        (void)ignored;
    }
    if (g_haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_atEnd);
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

// Stopped from outside: the shell gets its terminal back meanwhile.
void OnStop(int)
{
    const int saved = errno;
    if (g_haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    ::raise(SIGSTOP);
    if (g_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_rawMode);
    errno = saved;
}

void OnContinue(int)
{
    const int saved = errno;
    if (g_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_rawMode);
    errno = saved;
}

void Catch(int sig, void (*handler)(int))
{
    struct sigaction sa{};
    sa.sa_handler = handler;
    ::sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

// The terminal hung up (its window closed): the wait for input ends as at
// the end of input, so the program ends as at any end of the work, its locks
// given back and its terminal marked out of use. No restart: a read waiting
// is interrupted.
void OnHangUp(int)
{
    const int saved = errno;
    g_hungUp = 1;
    if (g_hangPipe[1] >= 0) {
        const char c = 1;
        ssize_t ignored = ::write(g_hangPipe[1], &c, 1);
        (void)ignored;
    }
    errno = saved;
}

void CatchSignals()
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction old{};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us: keep it so
        if (sig == SIGHUP) {
            if (g_hangPipe[0] < 0 && ::pipe2(g_hangPipe, O_CLOEXEC | O_NONBLOCK) != 0)
                g_hangPipe[0] = g_hangPipe[1] = -1;
            struct sigaction sa{};
            sa.sa_handler = OnHangUp;
            ::sigemptyset(&sa.sa_mask);
            ::sigaction(sig, &sa, nullptr);
            continue;
        }
        Catch(sig, OnFatalSignal);
    }
    Catch(SIGTSTP, OnStop);
    Catch(SIGCONT, OnContinue);
}

}  // namespace

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void TerminalRawMode()
{
    // The caller's hand-over is taken once, and never passed on by accident
    // to a program started from here.
    static bool handedOver = false;
    static struct termios passed{};
    static bool lookedUp = false;
    if (!lookedUp) {
        lookedUp = true;
        if (const char* v = std::getenv(kModeVariable)) {
            handedOver = DecodeMode(v, passed, g_endsWork);
            ::unsetenv(kModeVariable);
        }
    }
    if (g_raw || !InputIsTerminal()) return;
    if (!g_haveSaved) {
        struct termios now{};
        if (::tcgetattr(STDIN_FILENO, &now) != 0) return;
        if (handedOver) {
            g_saved = passed;
        } else {
            g_saved = now;
            g_endsWork = true;
        }
        g_atEnd = g_endsWork ? g_saved : now;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_haveSaved = 1;
    }
    if (!g_atexit) {
        std::atexit(TerminalRestore);
        CatchSignals();
        g_atexit = true;
    }
    struct termios t = g_saved;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // No output processing: the programs write the line ends they mean, and
    // a byte 10 in a cursor address reaches the terminal as it is.
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    g_rawMode = t;  // g_raw is 0 here: no handler reads it meanwhile
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) g_raw = 1;
}

void TerminalRestore()
{
    if (g_raw && g_haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_atEnd);
    g_raw = 0;
}

void TerminalUserMode()
{
    if (g_raw && g_haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    g_raw = 0;
}

void TerminalRawAgain()
{
    g_raw = 0;
    TerminalRawMode();
}

void HandTerminalOver(bool chain)
{
    if (!g_haveSaved || !InputIsTerminal()) return;
    ::setenv(kModeVariable, EncodeMode(g_saved, chain ? g_endsWork : false).c_str(), 1);
}

void TakeTerminalBack() { ::unsetenv(kModeVariable); }

int ReadInputByte(int timeoutMs)
{
    if (!g_ahead.empty()) {
        int b = g_ahead.front();
        g_ahead.pop_front();
        return b;
    }
    for (;;) {
        if (g_hungUp) return kReadEnd;
        if (timeoutMs < 0 && Probe() >= 0) WaitAnsweringProbe();
        if (g_hungUp) return kReadEnd;
        if (timeoutMs >= 0 || g_hangPipe[0] >= 0) {
            // The wait (for ever, or for the time-out) also ends at a hang-up.
            struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {g_hangPipe[0], POLLIN, 0}};
            int r = ::poll(p, g_hangPipe[0] >= 0 ? 2 : 1, timeoutMs);
            if (g_hungUp) return kReadEnd;
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) return kReadTimeout;
        }
        unsigned char c;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Input left non-blocking by whoever started us: nothing yet is
            // not the end of input; wait for it (or for the time-out).
            if (timeoutMs < 0 && Probe() >= 0) WaitAnsweringProbe();
            struct pollfd p{STDIN_FILENO, POLLIN, 0};
            int r = ::poll(&p, 1, timeoutMs);
            if (r == 0) return kReadTimeout;
            continue;
        }
        return kReadEnd;
    }
}

void UnreadInputByte(int b) { g_ahead.push_front(b); }

std::string TakeUnreadInput()
{
    std::string out;
    for (int b : g_ahead) out += static_cast<char>(b);
    g_ahead.clear();
    return out;
}

bool InputWaiting()
{
    if (!g_ahead.empty()) return true;
    struct pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void WriteOutput(std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking output that is full for the moment.
            struct pollfd q{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&q, 1, -1) >= 0 || errno == EINTR) continue;
            return;
        }
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void SetOutputOnFatalSignal(std::string_view bytes)
{
    g_onSignalLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::size_t n = std::min(bytes.size(), sizeof g_onSignal - 1);
    std::copy_n(bytes.data(), n, g_onSignal);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_onSignalLength = static_cast<sig_atomic_t>(n);
}

}  // namespace qx
