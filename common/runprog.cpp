// Starting separate executables and command lines, and waiting for them.
#include "common/runprog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "common/console.h"
#include "common/faults.h"
#include "common/recfile.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/terminal.h"

namespace qx {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The names a program is looked for under: without a ".EXE"/".COM" ending
// first (the installed programs carry none), then as written.
std::vector<std::string> Candidates(const std::string& base)
{
    std::vector<std::string> out;
    if (base.size() > 4) {
        const std::string ext = UCase(base.substr(base.size() - 4));
        if (ext == ".EXE" || ext == ".COM") out.push_back(base.substr(0, base.size() - 4));
    }
    out.push_back(base);
    return out;
}

bool PlainName(const std::string& n)
{
    if (n.empty() || n == "." || n == "..") return false;
    for (char c : n) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '-' && c != '.' && c != '+') return false;
    }
    return true;
}

// Finds the executable for a program name: "X:NAME" in drive X's directory,
// ":NAME" or "NAME" in the installation directory; then each directory of
// PATH. With `hostPath`, a name holding a "/" is a host path taken as it is
// (the command interpreter's setting). "" when not found.
std::string FindProgram(std::string_view name, bool hostPath = false)
{
    std::string n(name);
    if (n.find('/') != std::string::npos) return hostPath && IsExecutableFile(n) ? n : std::string();
    std::string drive;
    const auto colon = n.find(':');
    if (colon != std::string::npos) {
        drive = n.substr(0, colon);
        n = n.substr(colon + 1);
    }
    if (!PlainName(n) || drive.size() > 1) return {};
    for (const std::string& c : Candidates(n)) {
        const std::string p = HostPath(drive.empty() ? c : drive + ":" + c);
        if (!p.empty() && IsExecutableFile(p)) return p;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir.assign(1, '.');
        for (const std::string& c : Candidates(n)) {
            const std::string p = dir + "/" + c;
            if (IsExecutableFile(p)) return p;
        }
        start = end + 1;
    }
    return {};
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts `path` with `args` (argv[1..]), waits, and gives the exit status
// (128 + the signal when a signal ended it) or the error number of a failed
// start. Ctrl-C and Ctrl-\ at the terminal go to the child alone while it
// runs. A program of the system (`own`) finds the terminal in raw mode; a
// foreign command gets the user's mode.
int StartAndWait(const std::string& path, const std::vector<std::string>& args, bool own)
{
    std::vector<std::string> text;
    text.push_back(BaseName(path));
    for (const auto& a : args) text.push_back(a);
    std::vector<char*> argv;
    for (auto& t : text) argv.push_back(t.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return errno ? errno : EIO;

    Flush();
    if (own)
        HandTerminalOver(false);
    else
        TerminalUserMode();
    struct sigaction ignore{}, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    const pid_t pid = ::fork();
    const int forkError = errno;
    if (pid == 0) {
        ::sigaction(SIGINT, &oldInt, nullptr);
        ::sigaction(SIGQUIT, &oldQuit, nullptr);
        ::close(report[0]);
        FaultDropForChild();
        ::execv(path.c_str(), argv.data());
        int err = errno;
        ssize_t ignored = ::write(report[1], &err, sizeof err);
        (void)ignored;
        ::_exit(127);
    }
    int result = 0;
    if (own) TakeTerminalBack();
    ::close(report[1]);
    if (pid < 0) {
        result = forkError ? forkError : EAGAIN;
    } else {
        int err = 0;
        ssize_t got;
        do {
            got = ::read(report[0], &err, sizeof err);
        } while (got < 0 && errno == EINTR);
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof err))
            result = err > 0 ? err : ENOEXEC;
        else if (WIFEXITED(st))
            result = WEXITSTATUS(st);
        else if (WIFSIGNALED(st)) {
            result = 128 + WTERMSIG(st);
            RecoverScreenAfterKilledProgram();
        }
    }
    ::close(report[0]);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    TerminalRawAgain();
    return result;
}

bool IsPosixShell(const std::string& path)
{
    static const char* const kShells[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "yash", "posh"};
    const std::string base = BaseName(path);
    for (const char* s : kShells)
        if (base == s) return true;
    return false;
}

}  // namespace

int RunProgram(std::string_view name, std::string_view argument)
{
    const std::string path = FindProgram(name);
    if (path.empty()) return ENOENT;
    std::vector<std::string> args;
    if (!argument.empty()) args.emplace_back(argument);
    return StartAndWait(path, args, true);
}

bool ProgramFound(std::string_view name) { return !FindProgram(name).empty(); }

bool CommandInterpreterFound()
{
    const char* interpreter = std::getenv("COMSPEC");
    return interpreter && *interpreter && !FindProgram(interpreter, true).empty();
}

int RunCommandLine(std::string_view line)
{
    const char* interpreter = std::getenv("COMSPEC");
    if (!interpreter || !*interpreter) return -1;
    const std::string path = FindProgram(interpreter, true);
    if (path.empty()) return ENOENT;
    if (IsPosixShell(path)) return StartAndWait(path, {"-c", std::string(line)}, false);
    return StartAndWait(path, {"/C " + std::string(line)}, false);
}

}  // namespace qx
