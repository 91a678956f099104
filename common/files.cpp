// Files made and opened never through a link: see files.h.
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/faults.h"

namespace qx {

namespace {

// The process's umask, read without changing it for longer than a moment.
mode_t CurrentUmask()
{
    // The umask can only be read by setting it, so it is zero between these two calls; a file made
    // by another thread in that moment would get its mode unmasked.
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Keeps only a regular file: a FIFO or a device opened (non-blocking, so
// that the open itself never waits) is closed again and refused. A regular
// file keeps O_NONBLOCK, which means nothing for it.
int KeepRegular(int fd)
{
    if (fd < 0) return -1;
    struct stat st{};
    // fstat looks at the descriptor, not the name, so the file checked is the file opened,
    // whatever the name points to by now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which could change errno; RefusedFile knows the refusal by this value.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// O_NOFOLLOW makes open itself fail with ELOOP on a link in the last part of the path; O_CLOEXEC
// keeps the descriptor from programs started later.
constexpr int kNoLink = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

}  // namespace

int OpenRegularFile(const std::string& path, int flags, bool checkType)
{
    const int fd = ::open(path.c_str(), flags | kNoLink);
    return checkType ? KeepRegular(fd) : fd;
}

int CreateRegularFile(const std::string& path, int flags, bool truncate, mode_t mode)
{
    // An existing file is checked before it is emptied: a FIFO or a device
    // is refused untouched.
    struct stat st{};
    // lstat describes a link itself, not what it points to. A missing name falls through and is
    // created below.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return -1;
        }
    }
    int fd = -1;
    FaultedWrite([&] {
        // The flags refuse a link again, in case one was put at the name after the lstat above.
        fd = ::open(path.c_str(), flags | O_CREAT | (truncate ? O_TRUNC : 0) | kNoLink, mode);
        return fd >= 0;
    });
    return KeepRegular(fd);
}

int CreateWorkFile(const std::string& path, mode_t mode)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        // unlink is for files and links, so a directory is refused here with its own errno, which
        // RefusedFile also counts.
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        if (!FaultedWrite([&] { return ::unlink(path.c_str()) == 0; })) return -1;
    }
    int fd = -1;
    FaultedWrite([&] {
        // O_EXCL makes the open fail if the name is back since the unlink, so the file returned is
        // always a new one.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kNoLink, mode);
        return fd >= 0;
    });
    return KeepRegular(fd);
}

bool RefusedFile(int err) { return err == ELOOP || err == EINVAL || err == EISDIR; }

std::string RefusedFileText(std::string_view name)
{
    return std::string(name) + " is a link or not a regular file: it is not used";
}

FileReplacement::FileReplacement(std::string target, mode_t mode) : target_(std::move(target))
{
    const auto slash = target_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary file is in the target's own directory because rename cannot cross file
    // systems: "d/DOCTORS" gives "d/.DOCTORS." and six characters put in by mkostemp.
    std::string tmpl = dir + "." + base + ".XXXXXX";
    FaultedWrite([&] {
        fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
        return fd_ >= 0;
    });
    if (fd_ < 0) {
        err_ = errno;
        return;
    }
    // Set only once the file exists; while it is empty the destructor has nothing to unlink.
    temp_ = tmpl;
    // mkostemp makes the file 0600 and fchmod ignores the umask, so the mask is applied by hand:
    // 0660 under 007 stays 0660, under 022 it becomes 0640.
    if (::fchmod(fd_, mode & ~CurrentUmask()) != 0) {
        err_ = errno;
        ok_ = false;
    }
}

namespace {

// ".NAME.XXXXXX": a dot, a name, a dot and mkstemp's six characters.
bool IsReplacementName(std::string_view n)
{
    // Nine is the shortest form, a name of one character: ".A.x1Y2z3".
    if (n.size() < 9 || n[0] != '.' || n[n.size() - 7] != '.') return false;
    for (char c : n.substr(n.size() - 6))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int RemoveStaleReplacementsInDirectory(const std::string& dir)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    // Names are gathered first and removed after closedir, so the directory does not change while
    // it is read.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        if (!IsReplacementName(e->d_name)) continue;
        const std::string path = (dir.empty() ? std::string() : dir + "/") + e->d_name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(path);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& path : stale)
        if (::unlink(path.c_str()) == 0) ++removed;
    return removed;
}

FileReplacement::~FileReplacement()
{
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
}

bool FileReplacement::Write(std::string_view bytes)
{
    // After one failure ok() stays false, so a partly written temporary file can never reach the
    // rename in Commit.
    if (!ok()) return false;
    const bool done = FaultedWrite([&] {
        std::size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + off, bytes.size() - off);
            if (n < 0 && errno == EINTR) continue;
            // write may take fewer bytes than asked, so the loop goes on from `off`; a result of 0
            // counts as failure and not as a reason to try again.
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    });
    if (!done) {
        err_ = errno ? errno : EIO;
        ok_ = false;
    }
    return done;
}

bool FileReplacement::Commit()
{
    if (!ok()) return false;
    struct stat st{};
    // Checked here because rename would replace a link without complaint. A missing target passes.
    if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        err_ = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
        ok_ = false;
        return false;
    }
    // The bytes must be on the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        err_ = errno;
        ok_ = false;
        return false;
    }
    // The descriptor is closed, so the destructor must not close it again; ok() is false from here
    // on, also after success.
    fd_ = -1;
    if (!FaultedWrite([&] { return ::rename(temp_.c_str(), target_.c_str()) == 0; })) {
        err_ = errno;
        ok_ = false;
        return false;
    }
    committed_ = true;
    return true;
}

RewriteLock::RewriteLock(const std::string& path)
{
    // Each try locks whatever file has the name now; after 100 tries, or on an error, held() stays
    // false, so callers must ask it.
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = CreateRegularFile(path, O_RDWR, false);
        if (fd < 0) return;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return;
            }
        }
        struct stat held{}, now{};
        // The lock belongs to the open file, not to its name. If a rewrite was renamed in during
        // the wait, the inode numbers differ and this lock would guard a file nobody opens any
        // more.
        if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);  // renamed over meanwhile: lock the file that is there now
    }
}

RewriteLock::~RewriteLock()
{
    // Closing the descriptor releases the flock.
    if (fd_ >= 0) ::close(fd_);
}

bool ReplaceFile(const std::string& target, std::string_view bytes, mode_t mode)
{
    FileReplacement r(target, mode);
    if (r.Write(bytes) && r.Commit()) return true;
    errno = r.error();
    return false;
}

void RemoveStaleReplacements(const std::string& target)
{
    namespace fs = std::filesystem;
    const fs::path p(target);
    const std::string prefix = "." + p.filename().string() + ".";
    std::error_code ec;
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::vector<std::string> stale;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The exact length keeps other targets' files out: for target "A" the prefix ".A." wants 9
        // characters, while ".A.B.x1Y2z3", of target "A.B", has 11.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            stale.push_back(it->path().string());
    }
    for (const std::string& path : stale)
        FaultedWrite([&] { return ::unlink(path.c_str()) == 0 || errno == ENOENT; });
}

}  // namespace qx
