// Group locks (a lock file per group of data files, record 1 = the holding
// station or "0") and the terminal-in-use file ":LKFILE".
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Takes the group's lock (`lockName` such as ":PMSLOCK", on the system-file
// drive); `groupName` is shown in the waiting and failure messages. True when
// taken. On a single-user installation nothing is opened and it is true.
bool AcquireLock(std::string_view lockName, std::string_view groupName, int messageRow = 24);
// The posting program's form for the patient-file lock.
bool AcquirePatientLockForPosting(int messageRow = 24);
// Gives the lock back (shared installations only).
void ReleaseLock(std::string_view lockName);
// The two-line notice when `holder` is "I" or "S" (forms printing on terminal 1).
void ShowFormsPrintingNotice(std::string_view holder, int messageRow = 24);

// Every lock file of the system, in the order the lock reset treats them.
inline constexpr std::string_view kLockFiles[] = {
    "PMSLOCK", "DOCLOCK", "RVSLOCK", "ICDLOCK", "ZIPLOCK", "INSLOCK",
    "PRVLOCK", "RECLOCK", "APTLOCK", "CHKLOCK", "DRGLOCK"};

// ":LKFILE": record k holds 0 when terminal k is not in use.
int TerminalInUse(int station);               // the record's value (0 when missing)
void MarkTerminal(int station, int value);    // writes the record (creates the file)

}  // namespace qx
