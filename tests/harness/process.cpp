// Running a program under test: fork/exec in a session of its own, keys in
// and output out through pipes or a pseudo-terminal, waits with time-outs,
// and "the program waits for input" asked of the program itself: the
// console layer answers a question on a socket (descriptor 3, named by
// QX_INPUT_PROBE_FD) only while it is blocked reading a key with its input
// empty, so an answer to a question asked after the last keys were sent
// means every key was read and its effect is on the screen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "harness/harness.h"

// Runs a child program and follows its screen, raw output and end. Process forwards to its State,
// which owns the process id and the descriptors: Send writes keys, ReadAvailable drains output
// into the screen and the raw copy, CheckExit reaps the child, and Pump sleeps in poll until one
// of them has work. No thread runs in the background, so output is taken only during these calls,
// and the waits loop over them until a steady-clock deadline. A constructor that fails sets
// `ended` with code 127, so later waits report that instead of hanging.
extern char** environ;

namespace qxt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kOutputCap = 64u << 20;  // raw output kept (the screen sees all)
constexpr Ms kEscIdleCap{1000};                // Esc gap when the program never waits plainly
constexpr int kProbeFd = 3;                    // the question socket in the program

// Without this, writing to a program that has closed its input would kill the test process;
// ignored, the write returns EPIPE, which Send handles. The static initialiser runs once, even
// with several threads.
void IgnoreSigpipeOnce()
{
    static const bool done = [] {
        struct sigaction sa{};
        sa.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &sa, nullptr);
        return true;
    }();
    (void)done;
}

// Milliseconds to hand to poll, from 0 to `cap`. With a cap of 100, a deadline 250 ms away gives
// 100 and a past one gives 0; a negative number would make poll wait without limit.
int Remaining(Clock::time_point deadline, int cap)
{
    auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
    if (left < 0) left = 0;
    return static_cast<int>(left < cap ? left : cap);
}

std::string SignalName(int sig)
{
    const char* d = ::strsignal(sig);
    return d ? d : "?";
}

}  // namespace

// The time-out is tested first because Finish sets both `timedOut` and SIGKILL, and the time-out
// is the reason worth reporting.
std::string Exit::Describe() const
{
    if (timedOut) return "killed after a time-out (it was still running)";
    if (signal) return "ended by signal " + std::to_string(signal) + " (" + SignalName(signal) + ")";
    return "exit code " + std::to_string(code);
}

// Owns the child and the four descriptors, and its destructor kills a child that still runs. A
// descriptor of -1 means closed or never opened. `ended` is set once the child is reaped or could
// not be started.
struct Process::State {
    std::string name;
    std::string path;
    pid_t pid = -1;
    int in = -1;     // our end of its standard input (the terminal's master)
    int out = -1;    // our end of its standard output and error
    int pidfd = -1;  // readable when it has ended
    int probe = -1;  // our end of the question socket
    bool terminal = false;
    Ms timeout = kDefaultTimeout;
    Screen screen;
    std::string output;
    bool truncated = false;
    std::optional<Exit> ended;
    // Set by Esc after its byte is sent; cleared by EscGap, or by WaitForInput when the program
    // has answered.
    bool escPending = false;
    Clock::time_point escSent;
    // Counts up and wraps from 255 to 0. Only equality with the latest number matters, so the wrap
    // does no harm.
    unsigned char question = 0;  // the last question asked
    bool asked = false;          // asked since the last keys were sent
    bool answered = false;       // and answered

    ~State() { Finish(); }

    // Ends everything. A child not yet reaped is killed and recorded as timed out, and since
    // SIGKILL cannot be caught the blocking waitpid returns. Output is drained before the
    // descriptors close, so the last bytes still reach the reports.
    void Finish()
    {
        if (pid > 0 && !ended) {
            KillSession();
            int st = 0;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            ended = Exit{true, -1, SIGKILL};
        }
        ReadAvailable();
        if (pid > 0) KillSession();
        CloseFd(in);
        CloseFd(out);
        CloseFd(pidfd);
        CloseFd(probe);
    }

    // Takes the descriptor by reference and sets it to -1, so a second call does nothing and
    // cannot close a number that has since been reused.
    static void CloseFd(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void KillSession() const
    {
        // The group id equals the child's pid because the child calls setsid. With pid still -1,
        // the negated value would aim the signal at process 1.
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);  // its process group: whatever it started too
    }

    // Reads until the pipe or terminal is empty, which relies on the O_NONBLOCK set by the
    // constructor; a blocking descriptor would stall here. End of output sets `out` to -1, and
    // that ends the loop.
    void ReadAvailable()
    {
        char buf[65536];
        while (out >= 0) {
            ssize_t n = ::read(out, buf, sizeof buf);
            if (n > 0) {
                std::string_view chunk(buf, static_cast<std::size_t>(n));
                screen.Feed(chunk);
                if (output.size() < kOutputCap)
                    output.append(chunk.substr(0, kOutputCap - output.size()));
                else
                    truncated = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            CloseFd(out);  // end of output (or an error reading it)
        }
    }

    // Notes the end of the program if it has ended.
    bool CheckExit()
    {
        if (ended) return true;
        // Only a failed constructor leaves no pid, and it has already set `ended`, so callers may
        // read `ended` whenever this returns true.
        if (pid <= 0) return true;
        int st = 0;
        // WNOHANG returns 0 while the child runs. Once it returns the pid the child is reaped, so
        // the status has to be kept in `ended` now; it cannot be asked for again.
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r != pid) return false;
        Exit e;
        if (WIFEXITED(st))
            e.code = WEXITSTATUS(st);
        else if (WIFSIGNALED(st))
            e.signal = WTERMSIG(st);
        ended = e;
        // Output is read twice: first what the program itself wrote, then, after its remaining
        // group members are killed, what those still had in the pipe.
        ReadAvailable();
        KillSession();  // whatever it left behind
        ReadAvailable();
        CloseFd(pidfd);
        return true;
    }

    // Waits up to `ms` for output or the end of the program, then takes what came.
    void Pump(int ms)
    {
        pollfd fds[3];
        nfds_t n = 0;
        if (out >= 0) fds[n++] = {out, POLLIN, 0};
        if (pidfd >= 0 && !ended) fds[n++] = {pidfd, POLLIN, 0};
        // The question socket is watched only while an answer is outstanding.
        if (probe >= 0 && asked && !answered) fds[n++] = {probe, POLLIN, 0};
        // Without a descriptor that tells the end, look again every 10 ms.
        if ((pidfd < 0 || ended) && ms > 10) ms = 10;
        // Output closed, no pidfd and no open question leave nothing to poll, so the time is
        // simply slept.
        if (n == 0)
            ::usleep(static_cast<useconds_t>(ms) * 1000);
        else
            ::poll(fds, n, ms);
        ReadAvailable();
        ReadAnswers();
    }

    // Bytes sent and not yet read (a pipe only; 0 on a terminal).
    int Unread() const
    {
        int n = 0;
        if (terminal || in < 0 || ::ioctl(in, FIONREAD, &n) != 0) return 0;
        return n;
    }

    // Counts only an answer to the latest question. If question 7 was asked, keys were sent and
    // question 8 followed, a late 7 is dropped and only 8 sets `answered`. End of file or an error
    // closes the socket, after which no question can be asked.
    void ReadAnswers()
    {
        unsigned char buf[64];
        while (probe >= 0) {
            const ssize_t n = ::recv(probe, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i)
                    if (asked && buf[i] == question) answered = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            CloseFd(probe);
        }
    }

    // An answer from before these keys says nothing about them, so it is forgotten and Idle must
    // ask again.
    void KeysSent() { asked = answered = false; }

    // True when every byte sent has been read and the program (or one of the
    // system's programs it started) is blocked reading a key: it answered a
    // question asked after the last keys.
    bool Idle()
    {
        ReadAnswers();
        if (answered) return true;
        // One question is asked for each batch of keys. The call that sends it returns false, and
        // the answer is found by a later call, after Pump has waited for it. A failed send leaves
        // `asked` false, so the next call tries with a new number.
        if (!asked && probe >= 0) {
            ++question;
            asked = ::send(probe, &question, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1;
        }
        return false;
    }

    // Holds further input back until a lone Esc sent before has been taken
    // as a key of its own.
    void EscGap()
    {
        // A program that reads Esc with more bytes right behind it may take them as one key: Esc,
        // then "[A", looks like cursor up. The wait ends when the program asks for input, when it
        // ends, or one second after the Esc.
        if (!escPending) return;
        escPending = false;
        const auto deadline = escSent + kEscIdleCap;
        while (!CheckExit() && !Idle() && Clock::now() < deadline) Pump(Remaining(deadline, 100));
    }

    // Writes all bytes or reports a failure after the program's time-out. The descriptor does not
    // block, so a write may take only part of the bytes, and the loop goes on with the rest.
    void Send(std::string_view bytes)
    {
        EscGap();
        if (in < 0) {
            ADD_FAILURE() << "keys \"" << Printable(bytes) << "\" sent to " << name
                          << " after its input was closed";
            return;
        }
        // Must follow EscGap, whose wait depends on the question about the Esc, and precede the
        // writes, so that no earlier answer counts for these keys.
        KeysSent();
        const auto deadline = Clock::now() + timeout;
        while (!bytes.empty()) {
            ssize_t w = ::write(in, bytes.data(), bytes.size());
            if (w > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(w));
                continue;
            }
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno == EAGAIN) {
                if (Clock::now() >= deadline) {
                    ADD_FAILURE() << name << " did not read its input within " << timeout.count()
                                  << " ms";
                    return;
                }
                // Output is drained while waiting for room. Otherwise a program blocked on a full
                // output pipe would never get to read its input, and both sides would wait for
                // each other.
                pollfd fds[2] = {{in, POLLOUT, 0}, {out, POLLIN, 0}};
                ::poll(fds, out >= 0 ? 2 : 1, 10);
                ReadAvailable();
                continue;
            }
            return;  // EPIPE: the program has gone; its end shows in the waits
        }
        ReadAvailable();
    }
};

Process::Process(const Installation& inst, std::string_view name, RunOptions opts)
    : s_(std::make_unique<State>())
{
    IgnoreSigpipeOnce();
    State& s = *s_;
    s.name = std::string(name);
    s.timeout = opts.timeout;
    s.screen.SetAlternateScreen(opts.alternateScreen);
    s.screen.SetClearHomes(opts.clearHomes);
    // An explicit path wins; otherwise the program is looked for as directory, drive letter, name,
    // so drive C gives "<dir>/C/<name>".
    s.path = !opts.path.empty() ? opts.path
                                : inst.Dir() + "/" + std::string(1, opts.drive) + "/" + s.name;

    // Environment: small and explicit.
    std::vector<std::pair<std::string, std::string>> env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                             {"QX_INPUT_PROBE_FD", std::to_string(kProbeFd)}};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.emplace_back(keep, v);
    if (opts.block) {
        // Shared by all Process objects, so two programs started in one scratch directory get
        // different files, "block.1" and "block.2". Atomic for tests that start programs from
        // several threads.
        static std::atomic<int> counter{0};
        std::string file = inst.Scratch() + "/block." + std::to_string(++counter);
        if (!qx::WriteCommonBlockFile(file, *opts.block, opts.caller))
            ADD_FAILURE() << "cannot write the common block file " << file;
        env.emplace_back("QX_COMMON", file);
    }
    // The caller's entries come last and replace those above with the same key; an entry without a
    // value just removes it.
    for (auto& [key, value] : opts.env) {
        std::erase_if(env, [&](const auto& kv) { return kv.first == key; });
        if (value) env.emplace_back(key, *value);
    }

    // Checked before the fork because here errno can still go into the failure message; the child
    // could only print a line and exit with 127.
    if (::access(s.path.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "cannot start " << s.name << ": " << s.path << ": " << std::strerror(errno);
        s.ended = Exit{false, 127, 0};
        return;
    }

    // Everything the child needs is built before the fork.
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    // Taken only after `envText` is complete. Adding a string could move the earlier ones and
    // leave these pointers dangling; the same holds for `argText` and `argv`.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText;
    argText.push_back(s.name);
    for (auto& a : opts.args) argText.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string cwd = inst.Dir();
    const std::string execFailed = "qxt: cannot execute " + s.path + "\n";

    // The program's standard input and output: two pipes, or the slave side
    // of a pseudo-terminal in the mode a user's terminal has (line editing,
    // echo, CR LF for a line feed on output), 80 x 25.
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    int master = -1, slave = -1;
    auto closeAll = [&] {
        for (int* fd : {&inPipe[0], &inPipe[1], &outPipe[0], &outPipe[1], &master, &slave}) State::CloseFd(*fd);
    };
    if (opts.terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave can be opened only after grantpt and unlockpt have succeeded on the master.
        const char* slaveName = master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0
                                    ? ::ptsname(master)
                                    : nullptr;
        if (slaveName) slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        if (slave < 0 || ::tcgetattr(slave, &t) != 0) {
            ADD_FAILURE() << "pseudo-terminal: " << std::strerror(errno);
            closeAll();
            s.ended = Exit{false, 127, 0};
            return;
        }
        // ICRNL turns the carriage return sent by Enter into the line feed that ends a line in
        // canonical mode.
        t.c_iflag |= ICRNL | IXON;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        ::tcsetattr(slave, TCSANOW, &t);
        winsize ws{};
        ws.ws_row = Screen::kRows;
        ws.ws_col = Screen::kCols;
        ::ioctl(slave, TIOCSWINSZ, &ws);
    } else if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        closeAll();
        s.ended = Exit{false, 127, 0};
        return;
    }
    int probe[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, probe) != 0) {
        ADD_FAILURE() << "socketpair: " << std::strerror(errno);
        closeAll();
        s.ended = Exit{false, 127, 0};
        return;
    }

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        // TIOCSCTTY needs a session leader without a controlling terminal, so setsid has to come
        // first.
        if (opts.terminal) {
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(slave, 2);
        } else {
            ::dup2(inPipe[0], 0);
            ::dup2(outPipe[1], 1);
            ::dup2(outPipe[1], 2);
        }
        // dup2 onto the same number changes nothing and would leave close-on-exec set, so a socket
        // already at 3 gets the flag cleared by hand.
        if (probe[1] == kProbeFd)
            ::fcntl(kProbeFd, F_SETFD, 0);
        else
            ::dup2(probe[1], kProbeFd);
#ifdef SYS_close_range
        // Closes everything above the question socket, including descriptors the test process
        // opened without close-on-exec. The loop serves systems where the call is missing or
        // fails.
        if (::syscall(SYS_close_range, kProbeFd + 1u, ~0u, 0u) != 0)
#endif
            for (int fd = kProbeFd + 1; fd < 1024; ++fd) ::close(fd);
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        // Ignored signals and the signal mask survive execve, so the SIGPIPE setting made for the
        // test process would otherwise pass to the program.
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(cwd.c_str()) == 0) ::execve(s.path.c_str(), argv.data(), envp.data());
        // Reached only when chdir or execve failed. Descriptor 2 is already the program's output,
        // so the message shows up in Report.
        ssize_t ignored = ::write(2, execFailed.data(), execFailed.size());
        (void)ignored;
        ::_exit(127);
    }
    // The child has its own copies. If the parent kept the write end of the output pipe, reading
    // it would never reach end of file.
    State::CloseFd(probe[1]);
    State::CloseFd(inPipe[0]);
    State::CloseFd(outPipe[1]);
    State::CloseFd(slave);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        closeAll();
        State::CloseFd(probe[0]);
        s.ended = Exit{false, 127, 0};
        return;
    }
    s.pid = pid;
    s.probe = probe[0];
    s.terminal = opts.terminal;
    if (opts.terminal) {
        s.out = master;
        // A duplicate, so that input and output are separate descriptors and CloseInput leaves the
        // output readable.
        s.in = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
    } else {
        s.in = inPipe[1];
        s.out = outPipe[0];
    }
    ::fcntl(s.in, F_SETFL, ::fcntl(s.in, F_GETFL) | O_NONBLOCK);
    ::fcntl(s.out, F_SETFL, ::fcntl(s.out, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    // The child is not reaped yet, so the pid still means this child even if it has already ended.
    // On failure `pidfd` is negative and Pump looks every 10 ms instead.
    s.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (s.pidfd >= 0) ::fcntl(s.pidfd, F_SETFD, FD_CLOEXEC);
#endif
}

// Defaulted here, where State is complete. Assigning over a Process destroys its old State, which
// kills a program still running there; a moved-from Process has no State and must not be used.
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() = default;

Process& Process::Keys(std::string_view bytes)
{
    s_->Send(bytes);
    return *this;
}

Process& Process::Enter(std::string_view text)
{
    std::string line(text);
    line += '\r';
    s_->Send(line);
    return *this;
}

Process& Process::Press(Key key, Dialect dialect)
{
    // Esc takes its own path so that the gap before the next keys is recorded.
    if (key == Key::kEsc) return Esc();
    s_->Send(KeyBytes(key, dialect));
    return *this;
}

Process& Process::Esc()
{
    // Send comes first because it begins with EscGap, which clears the flag. With two Escs in a
    // row, the second waits until the first has been taken.
    s_->Send("\x1b");
    s_->escPending = true;
    s_->escSent = Clock::now();
    return *this;
}

// Keeps draining output, so the program does not block on a full pipe during the pause. The full
// time passes even if the program ends.
Process& Process::Pause(Ms ms)
{
    const auto deadline = Clock::now() + ms;
    while (Clock::now() < deadline) {
        s_->CheckExit();
        s_->Pump(Remaining(deadline, 50));
    }
    return *this;
}

Process& Process::CloseInput()
{
    // A lone Esc gets its gap here too, so that the program does not find end of input directly
    // behind it.
    s_->EscGap();
    State::CloseFd(s_->in);
    return *this;
}

::testing::AssertionResult Process::WaitUntil(const std::function<bool(const Screen&)>& done,
                                              std::string_view what, std::optional<Ms> timeout)
{
    State& s = *s_;
    const Ms limit = timeout.value_or(s.timeout);
    const auto deadline = Clock::now() + limit;
    for (;;) {
        s.ReadAvailable();
        if (done(s.screen)) return ::testing::AssertionSuccess();
        if (s.CheckExit()) {
            // CheckExit has just read the program's last output, so the screen may fulfil the
            // condition only now.
            if (done(s.screen)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << s.name << " ended (" << s.ended->Describe() << ") without " << what << "\n"
                   << Report();
        }
        // Tested after the condition, so even a time-out of 0 looks at the screen once.
        if (Clock::now() >= deadline)
            return ::testing::AssertionFailure()
                   << "no " << what << " within " << limit.count() << " ms\n" << Report();
        s.Pump(Remaining(deadline, 100));
    }
}

::testing::AssertionResult Process::WaitFor(std::string_view text, std::optional<Ms> timeout)
{
    std::string want(text);
    return WaitUntil([&](const Screen& sc) { return sc.Contains(want); },
                     std::string(1, '"').append(Printable(want)).append("\" on the screen"), timeout);
}

::testing::AssertionResult Process::WaitForInput(std::optional<Ms> timeout)
{
    State& s = *s_;
    const Ms limit = timeout.value_or(s.timeout);
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (s.CheckExit())
            return ::testing::AssertionFailure()
                   << s.name << " ended (" << s.ended->Describe() << ") instead of waiting for input\n"
                   << Report();
        if (s.Idle()) {
            // The answer can arrive after Pump's last read of the output, so what the program
            // wrote before it is taken now. The screen is then up to date for the caller.
            s.ReadAvailable();
            s.escPending = false;
            return ::testing::AssertionSuccess();
        }
        if (Clock::now() >= deadline)
            return ::testing::AssertionFailure()
                   << s.name << " did not come to wait for input within " << limit.count() << " ms"
                   << (s.Unread() > 0 ? " (" + std::to_string(s.Unread()) + " bytes of input unread)"
                                      : std::string())
                   << "\n" << Report();
        s.Pump(Remaining(deadline, 100));
    }
}

// Returns how the program ended, killing it if the time runs out. Calling it again returns the
// same result, since `ended` stays set.
Exit Process::Wait(std::optional<Ms> timeout)
{
    State& s = *s_;
    const auto deadline = Clock::now() + timeout.value_or(s.timeout);
    while (!s.CheckExit()) {
        if (Clock::now() >= deadline) {
            s.Finish();  // kills the session and notes the time-out
            break;
        }
        s.Pump(Remaining(deadline, 100));
    }
    s.ReadAvailable();
    return *s.ended;
}

::testing::AssertionResult Process::ExitsWith(int code, std::optional<Ms> timeout)
{
    Exit e = Wait(timeout);
    if (!e.timedOut && e.signal == 0 && e.code == code) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << s_->name << ": expected exit code " << code << ", got "
                                         << e.Describe() << "\n" << Report();
}

// Not const: asking may reap the child and take its last output.
bool Process::Running()
{
    return !s_->CheckExit();
}

int Process::Pid() const { return s_->pid; }

// Asks through the master side, which reports the modes the program has set on its terminal. Empty
// for a program on pipes and after CloseInput.
std::optional<termios> Process::TerminalMode() const
{
    termios t{};
    if (!s_->terminal || s_->in < 0 || ::tcgetattr(s_->in, &t) != 0) return std::nullopt;
    return t;
}
const Screen& Process::screen() const { return s_->screen; }
const std::string& Process::Output() const { return s_->output; }
const std::optional<Exit>& Process::Ended() const { return s_->ended; }

std::string Process::Report() const
{
    const State& s = *s_;
    std::string r = "program " + s.name + " (" + s.path + "): " +
                    (s.ended ? s.ended->Describe() : std::string("running")) + "\n" + s.screen.Dump();
    // Keeps the report short: of 1000 output bytes, the last 600 are shown and marked as a tail.
    constexpr std::size_t kTail = 600;
    std::string_view all = s.output;
    std::string_view tail = all.size() > kTail ? all.substr(all.size() - kTail) : all;
    r += "last output bytes" + std::string(all.size() > kTail ? " (tail)" : "") + ": \"" +
         Printable(tail) + "\"" + (s.truncated ? " [output truncated]" : "") + "\n";
    return r;
}

}  // namespace qxt
