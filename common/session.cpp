// The working session's OS lock and the end of the work on a terminal.
#include "common/drives.h"
#include "common/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/chain.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/recfile.h"

namespace qx {

namespace {

// Zero or above means a session is held, and only then does g_station say which station it is for;
// the two are set together.
int g_fd = -1;
int g_station = 0;
// One descriptor serves every station held this way, one byte each. It is not closed here, so
// those locks last until the process ends.
int g_othersFd = -1;  // other stations held by this program

constexpr const char* kEnvironment = "QX_SESSION";

std::string SessionPath()
{
    return HostPath(OnDrive(Drive::SystemFiles, kSessionFileName));
}

// Station 1 maps to byte 0 and station 3 to byte 2, so the station must be at least 1. The zeroed
// l_pid matters: the F_OFD commands refuse any other value.
struct flock StationRange(int station, short type)
{
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = station - 1;
    l.l_len = 1;
    return l;
}

bool LockStation(int fd, int station)
{
    struct flock l = StationRange(station, F_WRLCK);
    // Only an interrupted call is repeated. On any other failure errno is left for the caller,
    // which tells a held station from a real error by it.
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
        if (errno != EINTR) return false;
    }
}

void SetCloseOnExec(int fd, bool on)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFD, on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC));
}

}  // namespace

SessionStart BeginSession(int station, std::string* error)
{
    if (g_fd >= 0 && g_station == station) return SessionStart::kStarted;
    const std::string path = SessionPath();
    const int fd = path.empty() ? -1 : CreateRegularFile(path, O_RDWR, false);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = fd < 0 ? std::strerror(errno) : "not a regular file";
        if (fd >= 0) ::close(fd);
        return SessionStart::kNoFile;
    }
    if (!LockStation(fd, station)) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        if (e == EAGAIN || e == EACCES) return SessionStart::kInUse;
        if (error) *error = std::strerror(e);
        return SessionStart::kNoFile;
    }
    // The old session is dropped only once the new lock is held, so a failed move to another
    // station leaves the old one in force.
    if (g_fd >= 0) ::close(g_fd);
    g_fd = fd;
    g_station = station;
    return SessionStart::kStarted;
}

bool SessionHeld() { return g_fd >= 0; }

bool HoldOtherStation(int station)
{
    if (station < 1) return false;
    if (g_othersFd < 0) {
        const std::string path = SessionPath();
        g_othersFd = path.empty() ? -1 : CreateRegularFile(path, O_RDWR, false);
        if (g_othersFd < 0) return false;
    }
    return LockStation(g_othersFd, station);
}

bool StationLive(int station)
{
    if (station < 1) return false;
    const std::string path = SessionPath();
    const int fd = path.empty() ? -1 : OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return false;  // no file: no session was ever begun
    // F_OFD_GETLK takes no lock: it overwrites l with a conflicting lock, or sets l_type to
    // F_UNLCK when there is none.
    struct flock l = StationRange(station, F_WRLCK);
    // A lock of this process's own session does not show here: the question
    // is asked about other sessions.
    const bool live = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK &&
                      !(g_fd >= 0 && g_station == station);
    ::close(fd);
    return live;
}

void PassSessionOnChain()
{
    if (g_fd < 0) return;
    SetCloseOnExec(g_fd, false);
    // Descriptor 5 for station 3 gives "fd:5:3", the form AdoptSessionFromEnvironment parses.
    const std::string v = "fd:" + std::to_string(g_fd) + ":" + std::to_string(g_station);
    ::setenv(kEnvironment, v.c_str(), 1);
}

void KeepSessionAfterFailedChain()
{
    if (g_fd < 0) return;
    SetCloseOnExec(g_fd, true);
    ::unsetenv(kEnvironment);
}

void AdoptSessionFromEnvironment()
{
    const char* v = std::getenv(kEnvironment);
    if (!v) return;
    // Copied before unsetenv, which may invalidate the pointer getenv returned.
    const std::string s(v);
    ::unsetenv(kEnvironment);  // programs started from here hold no session
    int fd = -1, station = 0;
    // Descriptors 0 to 2 are the standard streams and are never taken as a session.
    if (std::sscanf(s.c_str(), "fd:%d:%d", &fd, &station) != 2 || fd < 3 || station < 1) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The same open file description: taking the lock again is a no-op that
    // tells that it is ours.
    if (!LockStation(fd, station)) return;
    SetCloseOnExec(fd, true);
    g_fd = fd;
    g_station = station;
}

void EndTerminalWork() noexcept
{
    try {
        GiveBackHeldLocks();
    } catch (...) {
    }
    if (g_fd < 0) return;
    // A separate try, so the terminal is still marked when giving back the locks failed. g_fd
    // stays open, so the session lock outlasts the change of the mark; EndOnBreak followed by End
    // can run this twice.
    try {
        MarkTerminal(g_station, 0);
    } catch (...) {
    }
}

}  // namespace qx
