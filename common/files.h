// Making and opening files, never through a link. Every file the system
// creates is made here, with one creation mode:
//
//   data files          opened or created with O_NOFOLLOW; a name that is a
//                       symbolic link or not a regular file is refused
//                       (errno ELOOP or EINVAL), never followed;
//   work files          per-station files that are made anew each time
//                       ("TMPV" + station, ":DUMY" + station ...): a stale
//                       entry of that name (a file or a link, never what a
//                       link points to) is removed first, then the file is
//                       made with O_EXCL;
//   whole-file rewrites a temporary file made by mkstemp in the target's
//                       directory, written, synced and renamed over the
//                       target only when the target is a regular file (or
//                       missing), so readers see the old file or the new.
//
// Each change to the disk made here is one write of the fault hook.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace qx {

// Data and work files are the practice's: owner and group only (the staff
// share an installation through its group). Drive directories likewise.
// Every file the system creates asks for these bits (under kPracticeUmask).
inline constexpr mode_t kDataFileMode = 0660;
inline constexpr mode_t kDriveDirectoryMode = 0770;
// The umask every program works under: the modes above as they stand.
inline constexpr mode_t kPracticeUmask = 007;
// A file that holds a secret (the caller state with the security code).
inline constexpr mode_t kPrivateFileMode = 0600;

// Opens an existing regular file (`flags`: O_RDONLY, O_WRONLY or O_RDWR,
// with O_APPEND if wanted). -1 with errno when missing or refused.
//
// `checkType` false leaves out the check of the file's type (one system call
// less, for the record layer, which opens files by the thousand): a link is
// still refused and a directory cannot be opened for writing, and what else
// could be opened (a FIFO) fails every positional read and write with
// ESPIPE, which the caller takes as the refusal.
int OpenRegularFile(const std::string& path, int flags, bool checkType = true);
// Opens a regular file, creating it when missing; `truncate` empties it.
int CreateRegularFile(const std::string& path, int flags, bool truncate, mode_t mode = kDataFileMode);
// Makes a new work file (see above), open for reading and writing.
int CreateWorkFile(const std::string& path, mode_t mode = kDataFileMode);

// True when errno `err` (from the routines above) means that the name was
// refused: a link or not a regular file.
bool RefusedFile(int err);
// The message for a refused name, such as "A:DOCTORS is a link or not a
// regular file: it is not used".
std::string RefusedFileText(std::string_view name);

// A whole-file rewrite of `target` (a host path).
class FileReplacement {
public:
    explicit FileReplacement(std::string target, mode_t mode = kDataFileMode);
    ~FileReplacement();  // removes the temporary file unless committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool ok() const { return fd_ >= 0 && ok_; }
    int error() const { return err_; }
    // Appends bytes to the temporary file (one write).
    bool Write(std::string_view bytes);
    // Syncs and renames the temporary file over the target. False (errno in
    // error(), the target unchanged) when anything failed or the target is
    // a link or not a regular file.
    bool Commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool ok_ = true;
    bool committed_ = false;
    int err_ = 0;
};

// An OS lock (flock) on the file at `path`, held from the re-read of a file
// to the rename of its rewrite, so that two stations rewriting it one after
// the other each start from the other's result. The file is made empty when
// missing; a rewrite renamed in while this waited is seen, and the lock is
// taken on the new file instead.
class RewriteLock {
public:
    explicit RewriteLock(const std::string& path);
    ~RewriteLock();
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the temporary files of rewrites of `target` that were stopped
// before their rename (a FileReplacement's, named after the target).
void RemoveStaleReplacements(const std::string& target);
// The same for every file of the directory `dir`; returns how many. Only
// for a time when no program can be writing one: QXRESET with every
// terminal out of use.
int RemoveStaleReplacementsInDirectory(const std::string& dir);

// The whole file at once through a FileReplacement; false with errno.
bool ReplaceFile(const std::string& target, std::string_view bytes, mode_t mode = kDataFileMode);

}  // namespace qx
