// Group locks and the terminal-in-use file.
#include "common/locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <exception>
#include <map>
#include <thread>
#include <utility>

#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/journal.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace qx {

namespace {

constexpr int kLastScreenRow = 24;

std::string LockFileName(std::string_view lockName) { return OnDrive(Drive::SystemFiles, lockName); }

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
        FileOsLock os(file, false, loc, f);
        holder = schema::ReadSchema<LockRecord>(f, 1, loc).holder;
        taken = holder == "0" || holder == station;
        if (taken) schema::WriteSchema(f, 1, LockRecord{station}, loc);
    }
    CloseFile(f, loc);
    return holder;
}

std::string ReadHolder(const std::string& file, Loc loc)
{
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    std::string holder;
    holder = schema::ReadSchema<LockRecord>(f, 1, loc).holder;
    CloseFile(f, loc);
    return holder;
}

// A unit of work stopped under this lock left its journal: it is finished
// before the new holder writes anything.
HeldLock FinishedUnderLock(HeldLock held, const Loc& loc)
{
    FinishJournal(held.File() + ".JNL", loc);
    return held;
}

std::string TerminalFileName() { return OnDrive(Drive::SystemFiles, kTerminalFile); }

// The locks this program holds, by entry number: what End, Ctrl-C and a
// chain give back. Never destroyed: a HeldLock with static storage may
// outlive every other static of the program.
struct HeldEntry {
    std::string file;
    void (*release)() = nullptr;  // a lock of its own kind; else record 1 of `file` := "0"
};
std::map<int, HeldEntry>& g_held = *new std::map<int, HeldEntry>;
int g_lastEntry = 0;

void GiveBack(const HeldEntry& e, Loc loc)
{
    if (e.release)
        e.release();
    else
        ReleaseLock(e.file, loc);
}

}  // namespace

void FlushThroughDirectory(Loc loc)
{
    const ChainCommon& b = Block();
    const std::string name = OnDrive(Drive::SystemFiles, "DUMY" + b.TerminalNumber);
    const int f = FreeFileNumber(loc);
    CreateWorkRecordFile(name, 0, f, kDataFileMode, loc);
    FileCloser guard(f);
    WriteLine(f, "c", {"DUMY"}, loc);
    CloseAndDelete(f, loc);
}

FileOsLock::FileOsLock(const std::string& designator, bool create, Loc loc, int fileNo)
{
    const std::string path = HostPath(designator);
    if (!path.empty()) fd_ = OpenRegularFile(path, O_RDWR);
    if (fd_ < 0 && !path.empty() && errno == ENOENT && create) fd_ = CreateRegularFile(path, O_RDWR, false);
    if (fd_ < 0) Raise(create ? Err::ME : Err::OE, fileNo, loc);
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd_);
        Raise(Err::DW, fileNo, loc);
    }
}

FileOsLock::~FileOsLock() { ::close(fd_); }  // releases the flock

bool SingleUserInstallation() { return Block().SingleUser == 1; }

HeldLock::HeldLock(std::string file)
    : id_(++g_lastEntry), exceptionsAtTake_(std::uncaught_exceptions()), file_(std::move(file))
{
    g_held.emplace(id_, HeldEntry{file_});
}

HeldLock HeldLock::Registered(std::string name, void (*release)())
{
    HeldLock h(std::move(name));
    g_held[h.id_].release = release;
    return h;
}

HeldLock::HeldLock(HeldLock&& o) noexcept
    : id_(std::exchange(o.id_, 0)), exceptionsAtTake_(o.exceptionsAtTake_), file_(std::move(o.file_))
{
}

HeldLock& HeldLock::operator=(HeldLock&& o) noexcept
{
    if (this != &o) {
        HeldLock old(std::move(*this));
        id_ = std::exchange(o.id_, 0);
        exceptionsAtTake_ = o.exceptionsAtTake_;
        file_ = std::move(o.file_);
    }
    return *this;
}

HeldLock::~HeldLock()
{
    if (!Held()) return;
    // Left by an error: the entry stays with the runtime (see the header).
    if (std::uncaught_exceptions() > exceptionsAtTake_) return;
    try {
        Release();
    } catch (...) {
        // Not given back now: End tries again.
    }
}

void HeldLock::Release(Loc loc)
{
    if (!Held()) return;
    const int id = std::exchange(id_, 0);
    // Already given back by the runtime (a chain that could not start its
    // program): writing "0" now could free another station's take.
    auto it = g_held.find(id);
    if (it == g_held.end()) return;
    try {
        GiveBack(it->second, loc);
    } catch (...) {
        id_ = id;  // still held: End gives it back
        throw;
    }
    g_held.erase(id);
}

void HeldLock::HandOn()
{
    g_held.erase(id_);
    id_ = 0;
}

HeldLock TakeOverLock(std::string_view lockName) { return HeldLock(LockFileName(lockName)); }

void GiveBackHeldLocks() noexcept
{
    auto held = std::exchange(g_held, {});
    for (const auto& [id, entry] : held) {
        try {
            GiveBack(entry, Loc::current());
        } catch (...) {
        }
    }
}

void LeaveHeldLocks() noexcept { g_held.clear(); }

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

HeldLock AcquireLock(std::string_view lockName, std::string_view groupName, int messageRow, Loc loc)
{
    return AcquireLock(lockName, StandardLockScheme(groupName, messageRow), loc);
}

HeldLock AcquirePatientLockForPosting(int messageRow, Loc loc)
{
    return AcquireLock(":PMSLOCK", PostingLockScheme(messageRow), loc);
}

HeldLock AcquireLock(std::string_view lockName, const LockScheme& scheme, Loc loc)
{
    const std::string file = LockFileName(lockName);
    if (SingleUserInstallation()) return FinishedUnderLock(HeldLock(file), loc);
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
            return HeldLock();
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
        if (ReadHolder(file, loc) == station) return FinishedUnderLock(HeldLock(file), loc);
        // Another writer changed the record after our write: start again.
    }
}

void ReleaseLock(std::string_view lockName, Loc loc)
{
    if (SingleUserInstallation()) return;
    const std::string file = LockFileName(lockName);
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    {
        FileOsLock os(file, false, loc, f);
        schema::WriteSchema(f, 1, LockRecord{"0"}, loc);
    }
    CloseFile(f, loc);
}

void ShowFormsPrintingNotice(std::string_view holder, int messageRow)
{
    if (!FormsPrinting(holder)) return;
    Notice("FILES CANNOT BE APPENDED TO. ", messageRow, 0);
    Pause(9);
}

int TerminalInUse(int station, Loc loc)
{
    const std::string file = TerminalFileName();
    if (station < 1 || !FileExists(file)) return 0;
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    int value = 0;
    // A record past the end, or blanked by the reset (^Z), is a terminal
    // not in use.
    if (!TrapFile(f, [&] { value = schema::ReadSchema<TerminalRecord>(f, station, loc).mark; })) value = 0;
    CloseFile(f, loc);
    return value;
}

namespace {

// Writes record `station` of ":LKFILE" (created when missing); with
// `onlyIfFree`, only when it does not already hold a value above 0. Returns
// whether it wrote.
bool WriteTerminalRecord(int station, int value, bool onlyIfFree, const Loc& loc)
{
    if (station < 1) return false;
    const std::string file = TerminalFileName();
    const int f = FreeFileNumber(loc);
    // A missing file is made without truncating: two stations making it at
    // the same moment must not wipe each other's mark.
    if (!FileExists(file)) {
        const std::string path = HostPath(file);
        const int fd = path.empty() ? -1 : CreateRegularFile(path, O_RDWR, false);
        if (fd >= 0) ::close(fd);
    }
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    // Records between the end of the file and this one are written 0, so the
    // file stays readable record by record and as a stream of integers. The
    // OS lock keeps two stations extending the file at once from writing 0
    // over each other's mark.
    FileOsLock os(file, false, loc, f);
    if (onlyIfFree && station <= RecordCount(f, loc)) {
        int held = 0;
        if (!TrapFile(f, [&] { held = schema::ReadSchema<TerminalRecord>(f, station, loc).mark; })) held = 0;
        if (held > 0) {
            CloseFile(f, loc);
            return false;
        }
    }
    for (long k = RecordCount(f, loc) + 1; k < station; ++k) schema::WriteSchema(f, k, TerminalRecord{0}, loc);
    schema::WriteSchema(f, station, TerminalRecord{value}, loc);
    CloseFile(f, loc);
    return true;
}

}  // namespace

void MarkTerminal(int station, int value, Loc loc) { WriteTerminalRecord(station, value, false, loc); }

bool ClaimTerminal(int station, Loc loc) { return WriteTerminalRecord(station, 1, true, loc); }

long ClaimOtherTerminals(bool mark, Loc loc)
{
    const std::string file = TerminalFileName();
    if (!FileExists(file)) return 1;
    const int f = FreeFileNumber(loc);
    OpenRecordFile(file, kLockRecordLength, f, 1, 0, loc);
    FileCloser guard(f);
    FileOsLock os(file, false, loc, f);
    const long last = std::min<long>(RecordCount(f, loc), kMaxTerminalRecords);
    for (long k = 2; k <= last; ++k) {
        int held = 0;
        if (!TrapFile(f, [&] { held = schema::ReadSchema<TerminalRecord>(f, k, loc).mark; })) held = 0;
        if (held > 0) {
            CloseFile(f, loc);
            return 0;
        }
    }
    if (mark)
        for (long k = 2; k <= last; ++k) schema::WriteSchema(f, k, TerminalRecord{1}, loc);
    CloseFile(f, loc);
    return last;
}

}  // namespace qx
