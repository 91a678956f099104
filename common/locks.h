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

namespace qx {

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

// Takes the group's lock (`lockName` such as ":PMSLOCK", on the system-file
// drive; a name with a drive letter is taken as it is); `groupName` is shown
// in the waiting and failure messages. True when taken. On a single-user
// installation nothing is opened and it is true. A missing lock file is not
// created: the open raises "OE".
bool AcquireLock(std::string_view lockName, std::string_view groupName, int messageRow = 24,
                 Loc loc = Loc::current());
bool AcquireLock(std::string_view lockName, const LockScheme& scheme, Loc loc = Loc::current());
// The posting program's form for the patient-file lock.
bool AcquirePatientLockForPosting(int messageRow = 24, Loc loc = Loc::current());
// Gives the lock back: record 1 := "0" (shared installations only).
void ReleaseLock(std::string_view lockName, Loc loc = Loc::current());
// Gives back every lock this program took and has not released (the end
// of the work by Ctrl-C). Shared installations only.
void ReleaseHeldLocks();
// Gives back every lock whose record holds `station`: at the start of work,
// what a station's earlier work left held (it ended without giving them
// back) is free again.
void ReleaseLocksOfStation(int station);
// The two-line notice when `holder` is "I" or "S" (forms printing on terminal 1).
void ShowFormsPrintingNotice(std::string_view holder, int messageRow = 24);

// True on a single-user installation (SingleUser = 1): no lock file is touched.
bool SingleUserInstallation();
// The lock file's designator on the system-file drive ("A:PMSLOCK").
std::string LockFileName(std::string_view lockName);

// Every lock file of the system, in the order the lock reset treats them.
inline constexpr std::string_view kLockFiles[] = {
    "PMSLOCK", "DOCLOCK", "RVSLOCK", "ICDLOCK", "ZIPLOCK", "INSLOCK",
    "PRVLOCK", "RECLOCK", "APTLOCK", "CHKLOCK", "DRGLOCK"};

// ":LKFILE": record k holds 0 when terminal k is not in use.
int TerminalInUse(int station);               // the record's value (0 when missing)
void MarkTerminal(int station, int value);    // writes the record (creates the file)
// Marks the terminal in use (1) unless its record already holds a value
// above 0, in one step no other station can come between; true when marked.
bool ClaimTerminal(int station);

}  // namespace qx
