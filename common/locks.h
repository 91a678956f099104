// Group locks (a lock file per group of data files, record 1 = the holding
// station or "0") and the terminal-in-use file ":LKFILE".
//
// The record protocol is shared by every station: read record 1, take it
// when it holds "0" or this station's number, then flush through ":DUMY" +
// station and re-read. The read-test-write of a take and the write of a
// release are in addition made atomic between processes with an OS lock
// (flock) on the lock file, held only for that moment, so two stations can
// never both see "0" and both go on holding the lock.
#pragma once
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/schema.h"

namespace qx {

// Lock files and ":LKFILE" have records of 10 bytes.
inline constexpr int kLockRecordLength = 10;

// Record 1 of a lock file: its holder ("0" free, a station number, or "I"
// or "S" while forms print on terminal 1).
struct LockRecord {
    std::string holder;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::S(r.holder)}; }
};
// Record k of ":LKFILE": terminal k's mark (0 = not in use).
struct TerminalRecord {
    int mark = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::I(r.mark)}; }
};

// How a program waits for and gives up on a lock: its texts, tries and
// pauses (pauses in TimingFactor rounds). StandardLockScheme gives the usual
// form; programs with their own literal texts or limits change the fields.
struct LockScheme {
    std::string waiting;        // shown between tries (the cursor stays behind it)
    std::string unsuccessful;   // shown on giving up (the line ends)
    int maxReads = 34;          // reads before giving up; 0 = no limit
    double waitRounds = 1;      // pause after each failed read (never below kLockRetryFloorMs)
    double giveUpRounds = 5;    // pause after the unsuccessful message
    std::string noticeSecondLine = "FILES CANNOT BE APPENDED TO. ";
    double noticeRounds = 9;    // pause after the forms-printing notice
    double endRounds = 0;       // pause at the very end of giving up, notice or not
    int messageRow = 24;
    int messageCol = 0;
};

// The least pause between two reads of a held lock, whatever the timing
// factor, so that a station holding a lock for a moment does not make the
// others give up at once.
inline constexpr int kLockRetryFloorMs = 5;

// "WAITING TO ACCESS " + group + " - " / "UNSUCCESSFUL ACCESS TO " + group,
// 34 reads, a pause of 1 round per try and 5 on giving up.
LockScheme StandardLockScheme(std::string_view groupName, int messageRow = 24);
// The posting program's form for the patient-file lock: "WAITING TO ACCESS
// PATIENT FILES -  " with no pause of its own between tries (only the
// floor), "UNSUCCESSFUL ACCESS TO PATIENT FILES ", the notice's second line
// without the trailing blank and 9 rounds on giving up in either case.
LockScheme PostingLockScheme(int messageRow = 24);

// A group lock this program holds. It is move-only and gives the lock back
// when it goes out of scope, when the program ends (End, Ctrl-C) and at a
// chain, unless it was handed on to the program chained to. The runtime
// keeps every held lock, so a way out that never returns (End, a chain)
// still gives it back.
//
// An error is different: a scope left by an error does not give its lock
// back. When the error ends the program (the error report), the lock stays
// taken for the lock reset (QXRESET), as every station expects of a program
// that failed half-way through a group of changes; when a trap catches the
// error and the program goes on, the lock is given back at its end.
//
//   qx::HeldLock lock = qx::AcquireLock(":DOCLOCK", "DOCTORS FILE");
//   if (!lock) return;        // "UNSUCCESSFUL ACCESS TO ..." was shown
//   ... change the doctor file ...
//   lock.Release();           // or let the scope end
class [[nodiscard]] HeldLock {
public:
    HeldLock() = default;
    HeldLock(HeldLock&& other) noexcept;
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    bool Held() const { return id_ != 0; }
    explicit operator bool() const& { return Held(); }
    // `if (!AcquireLock(...))` would give the lock back at once: keep it.
    explicit operator bool() const&& = delete;
    // The lock file's designator ("A:DOCLOCK"); empty when not held.
    const std::string& File() const { return file_; }

    // Gives the lock back now: record 1 := "0" (shared installations only).
    void Release(Loc loc = Loc::current());
    // Leaves the lock taken for the program this one chains to next, which
    // takes it over with TakeOverLock; neither this object nor the runtime
    // gives it back any more.
    void HandOn();

    // A lock kept in a record of a data file rather than in a lock file (the
    // forms-printing flag of ":NOTES"): the caller took it by its own form
    // of the protocol; from now on the object and the runtime give it back
    // by calling `release`, with every rule above. `name` names it.
    static HeldLock Registered(std::string name, void (*release)());

private:
    friend HeldLock AcquireLock(std::string_view, const LockScheme&, Loc);
    friend HeldLock TakeOverLock(std::string_view);
    explicit HeldLock(std::string file);

    int id_ = 0;  // its entry among the runtime's held locks; 0 = none
    int exceptionsAtTake_ = 0;
    std::string file_;
};

// Takes the group's lock (`lockName` such as ":PMSLOCK", on the system-file
// drive; a name with a drive letter is taken as it is); `groupName` is shown
// in the waiting and failure messages. The result is held when taken. On a
// single-user installation nothing is opened and the result is held. A
// missing lock file is not created: the open raises "OE"; so does an OS lock
// that cannot be had on the lock file ("DW" when the OS refuses it).
HeldLock AcquireLock(std::string_view lockName, std::string_view groupName, int messageRow = 24,
                     Loc loc = Loc::current());
HeldLock AcquireLock(std::string_view lockName, const LockScheme& scheme, Loc loc = Loc::current());
// The posting program's form for the patient-file lock.
HeldLock AcquirePatientLockForPosting(int messageRow = 24, Loc loc = Loc::current());
// A lock the calling program handed on across its chain (HandOn): this
// program now holds it, with every rule above. Nothing is read or written.
HeldLock TakeOverLock(std::string_view lockName);

// Record 1 := "0" (shared installations only), whoever holds the lock: for
// the lock reset. Programs give their locks back through HeldLock.
void ReleaseLock(std::string_view lockName, Loc loc = Loc::current());

// For the runtime: gives back every lock still held (End, Ctrl-C, a chain);
// a failure to give one back is passed over.
void GiveBackHeldLocks() noexcept;
// For the runtime's error path: the locks still held stay taken for the lock
// reset; they are forgotten, never given back.
void LeaveHeldLocks() noexcept;
// The write-through of a take: ":DUMY" + station created, written and
// deleted, so the holder written is on the disk before it is read again.
void FlushThroughDirectory(Loc loc = Loc::current());

// The two-line notice when `holder` is "I" or "S" (forms printing on terminal 1).
void ShowFormsPrintingNotice(std::string_view holder, int messageRow = 24);

// True on a single-user installation (SingleUser = 1): no lock file is touched.
bool SingleUserInstallation();

// Every lock file of the system, in the order the lock reset treats them.
inline constexpr std::string_view kLockFiles[] = {
    "PMSLOCK", "DOCLOCK", "RVSLOCK", "ICDLOCK", "ZIPLOCK", "INSLOCK",
    "PRVLOCK", "RECLOCK", "APTLOCK", "CHKLOCK", "DRGLOCK"};

// ":LKFILE": record k holds 0 when terminal k is not in use.
inline constexpr std::string_view kTerminalFile = ":LKFILE";
// The record's value (0 when missing).
int TerminalInUse(int station, Loc loc = Loc::current());
// Writes the record (creates the file).
void MarkTerminal(int station, int value, Loc loc = Loc::current());
// Marks the terminal in use (1) unless its record already holds a value
// above 0, in one step no other station can come between; true when marked.
bool ClaimTerminal(int station, Loc loc = Loc::current());
// For work that needs every other terminal out of use: in one step no other
// station can come between, checks records 2 on (at most
// kMaxTerminalRecords) and, when none holds a value above 0, marks them all
// in use (1) if `mark`. Returns the number of records (1 without the file),
// 0 when a terminal is in use (nothing written then).
inline constexpr long kMaxTerminalRecords = 1000;
long ClaimOtherTerminals(bool mark, Loc loc = Loc::current());

// An exclusive OS lock (flock) on the file `designator` names, held for the
// object's life, for a read-test-write that no other process may come
// between. It is taken on a descriptor of its own (flock belongs to that open
// file), so closing a record file of the same name does not disturb it. A
// missing file is an "OE" error on `fileNo`, or with `create` is made empty
// ("ME" when it cannot be); a lock that cannot be had is a "DW" error, never
// a silent go-ahead.
class FileOsLock {
public:
    FileOsLock(const std::string& designator, bool create, Loc loc = Loc::current(), int fileNo = 0);
    ~FileOsLock();
    FileOsLock(const FileOsLock&) = delete;
    FileOsLock& operator=(const FileOsLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace qx
