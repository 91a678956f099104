// Running a program under test: fork/exec in a session of its own, keys in
// through a pipe, output (stdout and stderr) out through another, waits with
// time-outs, and the detection of "the program waits for input" from /proc.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness/harness.h"

extern char** environ;

namespace qxt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kOutputCap = 64u << 20;  // raw output kept (the screen sees all)
constexpr Ms kEscFallback{300};                // Esc gap when /proc cannot tell
constexpr Ms kEscIdleCap{1000};                // Esc gap when the program never waits plainly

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

// Processes whose session is `sid` (zombies included).
std::vector<pid_t> SessionMembers(pid_t sid)
{
    std::vector<pid_t> out;
    DIR* d = ::opendir("/proc");
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        std::ifstream f("/proc/" + std::string(e->d_name) + "/stat");
        std::string stat;
        std::getline(f, stat);
        auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        rest >> state >> ppid >> pgrp >> session;
        if (session == sid) out.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(d);
    return out;
}

char ProcessState(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 'X';
    return stat[close + 2];
}

}  // namespace

std::string Exit::Describe() const
{
    if (timedOut) return "killed after a time-out (it was still running)";
    if (signal) return "ended by signal " + std::to_string(signal) + " (" + SignalName(signal) + ")";
    return "exit code " + std::to_string(code);
}

struct Process::State {
    std::string name;
    std::string path;
    pid_t pid = -1;
    int in = -1;     // our end of its standard input
    int out = -1;    // our end of its standard output and error
    int pidfd = -1;  // readable when it has ended
    Ms timeout = kDefaultTimeout;
    Screen screen;
    std::string output;
    bool truncated = false;
    std::optional<Exit> ended;
    bool escPending = false;
    bool procWorks = true;  // /proc/<pid>/syscall can be read
    std::string inputLink;  // what /proc/<pid>/fd/0 shows for its input pipe

    ~State() { Finish(); }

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
    }

    static void CloseFd(int& fd)
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void KillSession() const
    {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        for (pid_t p : SessionMembers(pid)) ::kill(p, SIGKILL);
    }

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
        if (pid <= 0) return true;
        int st = 0;
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r != pid) return false;
        Exit e;
        if (WIFEXITED(st))
            e.code = WEXITSTATUS(st);
        else if (WIFSIGNALED(st))
            e.signal = WTERMSIG(st);
        ended = e;
        ReadAvailable();
        KillSession();  // whatever it left behind
        ReadAvailable();
        CloseFd(pidfd);
        return true;
    }

    // Waits up to `ms` for output or the end of the program, then takes what came.
    void Pump(int ms)
    {
        pollfd fds[2];
        nfds_t n = 0;
        if (out >= 0) fds[n++] = {out, POLLIN, 0};
        if (pidfd >= 0 && !ended) fds[n++] = {pidfd, POLLIN, 0};
        // Without a descriptor that tells the end, look again every 10 ms.
        if ((pidfd < 0 || ended) && ms > 10) ms = 10;
        if (n == 0)
            ::usleep(static_cast<useconds_t>(ms) * 1000);
        else
            ::poll(fds, n, ms);
        ReadAvailable();
    }

    int Unread() const
    {
        int n = 0;
        if (in < 0 || ::ioctl(in, FIONREAD, &n) != 0) return 0;
        return n;
    }

    // True when every byte sent has been read and the program or one it
    // started is blocked reading input with no time-out, the others waiting
    // for their children. Clears procWorks when /proc cannot say.
    bool Idle()
    {
        if (Unread() > 0 || !procWorks || pid <= 0) return false;
        bool reading = false;
        for (pid_t p : SessionMembers(pid)) {
            char state = ProcessState(p);
            if (state == 'Z' || state == 'X') continue;
            std::ifstream f("/proc/" + std::to_string(p) + "/syscall");
            std::string line;
            if (!f) {
                if (::access(("/proc/" + std::to_string(p)).c_str(), F_OK) == 0) procWorks = false;
                return false;
            }
            std::getline(f, line);
            if (line.empty()) {
                procWorks = false;
                return false;
            }
            if (line.rfind("running", 0) == 0) return false;
            std::istringstream is(line);
            std::string tok;
            long nr = -1;
            unsigned long long a[6] = {};
            is >> nr;
            for (auto& v : a) {
                if (!(is >> tok)) break;
                v = std::strtoull(tok.c_str(), nullptr, 0);
            }
            const bool infinite32 = (a[2] & 0xffffffffull) == 0xffffffffull;
            if (nr == SYS_read && a[0] == 0) {
                // Only a read of this input counts; a read of another pipe
                // on descriptor 0 (a later stage of a pipeline) waits on
                // the others.
                char link[128];
                ssize_t n = ::readlink(("/proc/" + std::to_string(p) + "/fd/0").c_str(), link, sizeof link);
                if (n > 0 && std::string_view(link, static_cast<std::size_t>(n)) == inputLink) reading = true;
#ifdef SYS_poll
            } else if (nr == SYS_poll && infinite32) {
                reading = true;
#endif
            } else if (nr == SYS_ppoll && a[2] == 0) {
                reading = true;
#ifdef SYS_select
            } else if (nr == SYS_select && a[4] == 0) {
                reading = true;
#endif
            } else if (nr == SYS_pselect6 && a[4] == 0) {
                reading = true;
            } else if (nr == SYS_wait4 || nr == SYS_waitid) {
                // waiting for a program it started
            } else {
                return false;
            }
        }
        return reading && Unread() == 0;
    }

    // Holds further input back until a lone Esc sent before has been taken
    // as a key of its own.
    void EscGap()
    {
        if (!escPending) return;
        escPending = false;
        const auto deadline = Clock::now() + timeout;
        while (!CheckExit() && Unread() > 0 && Clock::now() < deadline) Pump(2);
        const auto read = Clock::now();
        while (!CheckExit() && Clock::now() < deadline) {
            if (Idle()) break;
            const auto waited = Clock::now() - read;
            if (!procWorks && waited >= kEscFallback) break;
            if (waited >= kEscIdleCap) break;
            Pump(2);
        }
    }

    void Send(std::string_view bytes)
    {
        EscGap();
        if (in < 0) {
            ADD_FAILURE() << "keys \"" << Printable(bytes) << "\" sent to " << name
                          << " after its input was closed";
            return;
        }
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
    s.path = !opts.path.empty() ? opts.path
                                : inst.Dir() + "/" + std::string(1, opts.drive) + "/" + s.name;

    // Environment: small and explicit.
    std::vector<std::pair<std::string, std::string>> env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(keep)) env.emplace_back(keep, v);
    if (opts.block) {
        static std::atomic<int> counter{0};
        std::string file = inst.Scratch() + "/block." + std::to_string(++counter);
        if (!qx::WriteCommonBlockFile(file, *opts.block, opts.caller))
            ADD_FAILURE() << "cannot write the common block file " << file;
        env.emplace_back("QX_COMMON", file);
    }
    for (auto& [key, value] : opts.env) {
        std::erase_if(env, [&](const auto& kv) { return kv.first == key; });
        if (value) env.emplace_back(key, *value);
    }

    if (::access(s.path.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "cannot start " << s.name << ": " << s.path << ": " << std::strerror(errno);
        s.ended = Exit{false, 127, 0};
        return;
    }

    // Everything the child needs is built before the fork.
    std::vector<std::string> envText;
    for (auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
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

    int inPipe[2], outPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        s.ended = Exit{false, 127, 0};
        return;
    }
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        ::close(inPipe[0]);
        ::close(inPipe[1]);
        s.ended = Exit{false, 127, 0};
        return;
    }

    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        ::dup2(outPipe[1], 2);
#ifdef SYS_close_range
        if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::sigaction(sig, &dfl, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::chdir(cwd.c_str()) == 0) ::execve(s.path.c_str(), argv.data(), envp.data());
        ssize_t ignored = ::write(2, execFailed.data(), execFailed.size());
        (void)ignored;
        ::_exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        s.ended = Exit{false, 127, 0};
        return;
    }
    s.pid = pid;
    s.in = inPipe[1];
    s.out = outPipe[0];
    struct stat inStat{};
    if (::fstat(s.in, &inStat) == 0) s.inputLink = "pipe:[" + std::to_string(inStat.st_ino) + "]";
    ::fcntl(s.in, F_SETFL, ::fcntl(s.in, F_GETFL) | O_NONBLOCK);
    ::fcntl(s.out, F_SETFL, ::fcntl(s.out, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
    s.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (s.pidfd >= 0) ::fcntl(s.pidfd, F_SETFD, FD_CLOEXEC);
#endif
}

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
    if (key == Key::kEsc) return Esc();
    s_->Send(KeyBytes(key, dialect));
    return *this;
}

Process& Process::Esc()
{
    s_->Send("\x1b");
    s_->escPending = true;
    return *this;
}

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
            if (done(s.screen)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                   << s.name << " ended (" << s.ended->Describe() << ") without " << what << "\n"
                   << Report();
        }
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
    // Without /proc: all input read and the output quiet for a while.
    auto quietSince = Clock::now();
    std::size_t seen = s.output.size();
    for (;;) {
        if (s.CheckExit())
            return ::testing::AssertionFailure()
                   << s.name << " ended (" << s.ended->Describe() << ") instead of waiting for input\n"
                   << Report();
        if (s.Idle()) {
            s.ReadAvailable();
            s.escPending = false;
            return ::testing::AssertionSuccess();
        }
        if (!s.procWorks) {
            if (s.output.size() != seen || s.Unread() > 0) {
                seen = s.output.size();
                quietSince = Clock::now();
            } else if (Clock::now() - quietSince >= kEscFallback) {
                s.escPending = false;
                return ::testing::AssertionSuccess();
            }
        }
        if (Clock::now() >= deadline)
            return ::testing::AssertionFailure()
                   << s.name << " did not come to wait for input within " << limit.count() << " ms"
                   << (s.Unread() > 0 ? " (" + std::to_string(s.Unread()) + " bytes of input unread)"
                                      : std::string())
                   << "\n" << Report();
        s.Pump(Remaining(deadline, 2));
    }
}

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

bool Process::Running()
{
    return !s_->CheckExit();
}

int Process::Pid() const { return s_->pid; }
const Screen& Process::screen() const { return s_->screen; }
const std::string& Process::Output() const { return s_->output; }
const std::optional<Exit>& Process::Ended() const { return s_->ended; }

std::string Process::Report() const
{
    const State& s = *s_;
    std::string r = "program " + s.name + " (" + s.path + "): " +
                    (s.ended ? s.ended->Describe() : std::string("running")) + "\n" + s.screen.Dump();
    constexpr std::size_t kTail = 600;
    std::string_view all = s.output;
    std::string_view tail = all.size() > kTail ? all.substr(all.size() - kTail) : all;
    r += "last output bytes" + std::string(all.size() > kTail ? " (tail)" : "") + ": \"" +
         Printable(tail) + "\"" + (s.truncated ? " [output truncated]" : "") + "\n";
    return r;
}

}  // namespace qxt
