// The fault-injection hook: see faults.h.
#include "common/faults.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qx {

namespace {

constexpr const char* kVariable = "QX_FAULT";
constexpr const char* kDoneVariable = "QX_FAULT_DONE";

enum class Mode { kOff, kKill, kFail, kCount };

struct Hook {
    bool read = false;
    Mode mode = Mode::kOff;
    long long at = 0;      // the write that fails or kills
    long long done = 0;    // writes made so far, those of earlier programs included
    std::string countPath;
};

Hook g_hook;

// Gives -1 unless the whole text is a number of 0 or more: "12" gives 12, while "12x", "-3" and ""
// give -1.
long long Number(const char* text)
{
    long long v = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    return ec == std::errc() && p == end && v >= 0 ? v : -1;
}

Hook& Read()
{
    if (g_hook.read) return g_hook;
    // Set before the parsing, so a missing or malformed variable is also looked at only once and
    // leaves the hook off for the life of the process.
    g_hook.read = true;
    const char* v = std::getenv(kVariable);
    if (!v || !*v) return g_hook;
    const char* colon = std::strchr(v, ':');
    if (!colon) return g_hook;
    const std::string mode(v, colon);
    const char* arg = colon + 1;
    // A count that cannot be read comes back as -1 and is taken as 0.
    if (const char* d = std::getenv(kDoneVariable)) g_hook.done = std::max(0LL, Number(d));
    if (mode == "count" && *arg) {
        g_hook.mode = Mode::kCount;
        g_hook.countPath = arg;
    } else if ((mode == "kill" || mode == "fail") && Number(arg) > 0) {
        g_hook.mode = mode == "kill" ? Mode::kKill : Mode::kFail;
        g_hook.at = Number(arg);
    }
    return g_hook;
}

void WriteCount(const Hook& h)
{
    // The count file's own calls may change errno, and the caller should still find the value its
    // write left.
    const int saved = errno;
    const int fd = ::open(h.countPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        const std::string text = std::to_string(h.done) + "\n";
        ssize_t ignored = ::write(fd, text.data(), text.size());
        (void)ignored;
        ::close(fd);
    }
    errno = saved;
}

}  // namespace

bool FaultBeforeWrite()
{
    Hook& h = Read();
    // Tested before the write, hence the + 1: with fail:3 and two writes done, 2 + 1 equals 3 and
    // this one fails. Stepping the count keeps the test from matching again.
    if (h.mode == Mode::kFail && h.done + 1 == h.at) {
        ++h.done;  // the failed write is the K-th; later ones go ahead
        errno = EIO;
        return false;
    }
    return true;
}

void FaultAfterWrite()
{
    Hook& h = Read();
    if (h.mode == Mode::kOff) return;
    ++h.done;
    // The count has already been stepped, so kill:3 strikes once the third write has been made.
    // SIGKILL cannot be caught, so no destructor or exit handler runs.
    if (h.mode == Mode::kKill && h.done == h.at) ::raise(SIGKILL);
    if (h.mode == Mode::kCount) WriteCount(h);
}

void FaultHandOverToChain()
{
    const Hook& h = Read();
    // The count travels in the environment: with fail:5 and three writes made here, the next
    // program starts at 3 and its second write fails.
    if (h.mode == Mode::kOff) return;
    ::setenv(kDoneVariable, std::to_string(h.done).c_str(), 1);
}

// Changes the environment only; a g_hook already read in this process stays as it is, so this
// takes effect in the program started next.
void FaultDropForChild()
{
    ::unsetenv(kVariable);
    ::unsetenv(kDoneVariable);
}

}  // namespace qx
