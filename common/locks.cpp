// Group locks and the terminal-in-use file.
#include "common/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace qx {

namespace {

constexpr int kLockRecordLength = 10;
constexpr int kLastScreenRow = 24;

// The OS lock on a lock file for one test-and-set or release. It is taken on
// a descriptor of its own (flock belongs to that open file), so opening and
// closing the record file under a file number does not disturb it. When the
// file cannot be opened here the record-file open that follows reports it.
class OsLock {
public:
    explicit OsLock(const std::string& designator)
    {
        std::string path = HostPath(designator);
        if (path.empty()) return;
        fd_ = OpenRegularFile(path, O_RDWR);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~OsLock()
    {
        if (fd_ >= 0) ::close(fd_);  // releases the flock
    }
    OsLock(const OsLock&) = delete;
    OsLock& operator=(const OsLock&) = delete;

private:
    int fd_ = -1;
};

// A pause between two reads of a held lock: the program's pause, but never
// shorter than the floor.
void RetryPause(double rounds)
{
    const double ms = Block().TimingFactor * rounds;
    Pause(rounds);
    const double paused = ms >= 1 ? ms : 0;
    if (paused < kLockRetryFloorMs) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(static_cast<long long>(kLockRetryFloorMs - paused)));
    }
}

bool FormsPrinting(std::string_view holder) { return holder == "I" || holder == "S"; }

// The two notice lines. On the last screen row there is no line below the
// message line: the notice then takes the two rows above it, so the
// unsuccessful message stays readable.
void Notice(std::string_view secondLine, int messageRow, int messageCol)
{
    const int row = messageRow < kLastScreenRow ? messageRow : messageRow - 2;
    PositionCursorAtAndClearLine(row, messageCol);
    Print("BECAUSE OF FORMS PRINTING ON TERMINAL #1,");
    PositionCursorAtAndClearLine(row + 1, messageCol + 1);
    Print(secondLine);
}

// One read of record 1 under the OS lock; when the record is free or ours,
// our number is written. Returns what the record held.
std::string TestAndSet(const std::string& file, const std::string& station, bool& taken, Loc loc)
{
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    std::string holder;
    {
        OsLock os(file);
        ReadRecord(f, 1, "s", {holder}, loc);
        taken = holder == "0" || holder == station;
        if (taken) WriteRecord(f, 1, "s", {station}, loc);
    }
    CloseFile(f, loc);
    return holder;
}

// The write-through of the take: a small file created, written and deleted.
void FlushThroughDirectory(Loc loc)
{
    const ChainCommon& b = Block();
    const std::string name = LockFileName("DUMY" + b.TerminalNumber);
    const int f = FreeFileNumber(loc);
    CreateWorkRecordFile(name, 0, f, kDataFileMode, loc);
    FileCloser guard(f);
    WriteLine(f, "c", {"DUMY"}, loc);
    CloseAndDelete(f, loc);
}

std::string ReadHolder(const std::string& file, Loc loc)
{
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    std::string holder;
    ReadRecord(f, 1, "s", {holder}, loc);
    CloseFile(f, loc);
    return holder;
}

std::string TerminalFileName() { return LockFileName("LKFILE"); }

// The lock files this program holds, to give back when Ctrl-C ends it.
std::vector<std::string> g_held;

void NoteHeld(const std::string& file)
{
    if (std::find(g_held.begin(), g_held.end(), file) == g_held.end()) g_held.push_back(file);
}

void NoteReleased(const std::string& file) { std::erase(g_held, file); }


}  // namespace

bool SingleUserInstallation() { return Block().SingleUser == 1; }

std::string LockFileName(std::string_view lockName)
{
    if (lockName.size() >= 2 && std::isalpha(static_cast<unsigned char>(lockName[0])) &&
        lockName[1] == ':')
        return std::string(lockName);
    if (!lockName.empty() && lockName[0] == ':') lockName.remove_prefix(1);
    const std::string& drive = Block().SystemFileDrive;
    if (!drive.empty() && std::isalpha(static_cast<unsigned char>(drive[0])))
        return std::string{drive[0], ':'}.append(lockName);
    return std::string(1, ':').append(lockName);
}

LockScheme StandardLockScheme(std::string_view groupName, int messageRow)
{
    LockScheme s;
    s.waiting = "WAITING TO ACCESS " + std::string(groupName) + " - ";
    s.unsuccessful = "UNSUCCESSFUL ACCESS TO " + std::string(groupName);
    s.messageRow = messageRow;
    return s;
}

LockScheme PostingLockScheme(int messageRow)
{
    LockScheme s;
    s.waiting = "WAITING TO ACCESS PATIENT FILES -  ";
    s.waitRounds = 0;  // no wait of its own between tries: only the floor
    s.unsuccessful = "UNSUCCESSFUL ACCESS TO PATIENT FILES ";
    s.giveUpRounds = 0;
    s.noticeSecondLine = "FILES CANNOT BE APPENDED TO.";
    s.noticeRounds = 0;
    s.endRounds = 9;
    s.messageRow = messageRow;
    return s;
}

bool AcquireLock(std::string_view lockName, std::string_view groupName, int messageRow, Loc loc)
{
    return AcquireLock(lockName, StandardLockScheme(groupName, messageRow), loc);
}

bool AcquirePatientLockForPosting(int messageRow, Loc loc)
{
    return AcquireLock(":PMSLOCK", PostingLockScheme(messageRow), loc);
}

bool AcquireLock(std::string_view lockName, const LockScheme& scheme, Loc loc)
{
    Statement(loc);
    if (SingleUserInstallation()) return true;
    const std::string file = LockFileName(lockName);
    const std::string station = Block().TerminalNumber;
    for (;;) {
        std::string holder;
        bool taken = false;
        for (int reads = 0; !taken;) {
            if (scheme.maxReads > 0 && reads >= scheme.maxReads) break;
            ++reads;
            holder = TestAndSet(file, station, taken, loc);
            if (!taken) {
                PositionCursorAt(scheme.messageRow, scheme.messageCol);
                Print(scheme.waiting);
                RetryPause(scheme.waitRounds);
            }
        }
        if (!taken) {
            PositionCursorAtAndClearLine(scheme.messageRow, scheme.messageCol);
            Print(scheme.unsuccessful);
            // The line ends, except on the last row, where a line end would
            // scroll the program's screen.
            if (scheme.messageRow < kLastScreenRow) NewLine();
            Pause(scheme.giveUpRounds);
            if (FormsPrinting(holder)) {
                Notice(scheme.noticeSecondLine, scheme.messageRow, scheme.messageCol);
                Pause(scheme.noticeRounds);
            }
            Pause(scheme.endRounds);
            return false;
        }
        // A take that fails after our number was written (the flush file
        // cannot be made, the disk is full) gives the lock back before the
        // error goes on, unless this station held it already.
        try {
            FlushThroughDirectory(loc);
        } catch (const RtError&) {
            if (holder != station) TrapAny([&] { ReleaseLock(lockName); });
            throw;
        }
        if (ReadHolder(file, loc) == station) {
            NoteHeld(file);
            return true;
        }
        // Another writer changed the record after our write: start again.
    }
}

void ReleaseLock(std::string_view lockName, Loc loc)
{
    Statement(loc);
    if (SingleUserInstallation()) return;
    const std::string file = LockFileName(lockName);
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    {
        OsLock os(file);
        WriteRecord(f, 1, "c", {"0"}, loc);
    }
    CloseFile(f, loc);
    NoteReleased(file);
}

void ReleaseHeldLocks()
{
    const std::vector<std::string> held = g_held;
    for (const std::string& file : held) {
        if (!TrapAny([&] { ReleaseLock(file); }).empty()) NoteReleased(file);
    }
}

void ReleaseLocksOfStation(int station)
{
    if (SingleUserInstallation() || station < 1) return;
    const std::string number = std::to_string(station);
    for (std::string_view lock : kLockFiles) {
        const std::string file = LockFileName(lock);
        if (!FileExists(file)) continue;
        TrapAny([&] {
            const int f = FreeFileNumber();
            OpenRecordFile(file, kLockRecordLength, f);
            FileCloser guard(f);
            OsLock os(file);
            std::string holder;
            ReadRecord(f, 1, "s", {holder});
            if (holder == number) WriteRecord(f, 1, "c", {"0"});
            CloseFile(f);
        });
    }
}

void ShowFormsPrintingNotice(std::string_view holder, int messageRow)
{
    if (!FormsPrinting(holder)) return;
    Notice("FILES CANNOT BE APPENDED TO. ", messageRow, 0);
    Pause(9);
}

int TerminalInUse(int station)
{
    const std::string file = TerminalFileName();
    if (station < 1 || !FileExists(file)) return 0;
    const int f = FreeFileNumber();
    OpenRecordFile(file, kLockRecordLength, f);
    FileCloser guard(f);
    int value = 0;
    // A record past the end, or blanked by the reset (^Z), is a terminal
    // not in use.
    if (!TrapFile(f, [&] { ReadRecord(f, station, "i", {value}); })) value = 0;
    CloseFile(f);
    return value;
}

namespace {

// Writes record `station` of ":LKFILE" (created when missing); with
// `onlyIfFree`, only when it does not already hold a value above 0. Returns
// whether it wrote.
bool WriteTerminalRecord(int station, int value, bool onlyIfFree)
{
    if (station < 1) return false;
    const std::string file = TerminalFileName();
    const int f = FreeFileNumber();
    // A missing file is made without truncating: two stations making it at
    // the same moment must not wipe each other's mark.
    if (!FileExists(file)) {
        const std::string path = HostPath(file);
        const int fd = path.empty() ? -1 : CreateRegularFile(path, O_RDWR, false);
        if (fd >= 0) ::close(fd);
    }
    OpenRecordFile(file, kLockRecordLength, f);
    FileCloser guard(f);
    // Records between the end of the file and this one are written 0, so the
    // file stays readable record by record and as a stream of integers. The
    // OS lock keeps two stations extending the file at once from writing 0
    // over each other's mark.
    OsLock os(file);
    if (onlyIfFree && station <= RecordCount(f)) {
        int held = 0;
        if (!TrapFile(f, [&] { ReadRecord(f, station, "i", {held}); })) held = 0;
        if (held > 0) {
            CloseFile(f);
            return false;
        }
    }
    for (long k = RecordCount(f) + 1; k < station; ++k) WriteRecord(f, k, "i", {0});
    WriteRecord(f, station, "i", {value});
    CloseFile(f);
    return true;
}

}  // namespace

void MarkTerminal(int station, int value) { WriteTerminalRecord(station, value, false); }

bool ClaimTerminal(int station) { return WriteTerminalRecord(station, 1, true); }

}  // namespace qx
