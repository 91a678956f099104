// Pass 1 of month-end house cleaning: every patient of the master, with his
// ledger, written to numbered retired disks (or to retired files on the
// hard disk), and per patient record one ":CLEAN" line that tells pass 2
// what to keep.
//
//   record k of a disk's ":RETPMAS" (k >= 2) is the patient at ":PMAS"
//   record first + k - 2; line k of ":CLEAN" is ":PMAS" record k + 1. A
//   deleted patient ("*") keeps his place: ":RETPMAS" "*" with the link
//   "0000000", a ":CLEAN" line that deletes.
//
// The live files are only read. The retired disk being made and ":CLEAN"
// are the run's own: a run stopped anywhere is taken up at its first
// unfinished disk, which is made again from the start, and ":CLEAN" (written
// whole at the end of each disk, by temporary file and rename) is cut back
// to the lines of the finished disks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "ledger/cleanpasses.h"
#include "ledger/cleanrun.h"
#include "patients/master.h"

namespace qx::ledger::clean {

inline constexpr int kRetiredMasterLength = 87;          // ":RETPMAS"
inline constexpr std::string_view kRetiredMaster = ":RETPMAS";
inline constexpr std::string_view kRetiredCodes = ":RETRVS";  // the procedure list's "ssr"
inline constexpr int kRetiredCodesLength = 55;
inline constexpr int kRetiredEntryLength = 80;           // a ":RETPMAS" patient string

// The deletion menu's choices 1-10 as limits in days (9999: no deletions;
// 0: every zero balance), the consolidation menu's 1-9 (0: none).
inline constexpr int kNoDeletion = 9999;
int DeletionLimitOfChoice(int choice);
int ConsolidationLimitOfChoice(int choice);

// Disk sizing. A capacity above 100000 is taken as bytes and made
// kilobytes. The room of one disk in bytes: capacity - 34000 bytes and the
// space of the ":RETRVS" copy (the procedure list's kilobytes x 0.92); the
// most the master and ledgers need (87, 65, 112 and 50 bytes a record of
// the files, by the header's next-free numbers); the disks that takes.
long long CapacityInKilobytes(long long answer);
long long DiskRoom(long long capacityKilobytes, long long procedureListBytes);
long long RetiredNeed(const patients::PmasHeader& h);
long long DisksNeeded(long long need, long long room);

// ":LKFILE" read as a row of terminal marks (at most 100 records, up to the
// first that is no number), checked and, when every one is 0 and no
// station's work is going on (its session lock held), marked 1 in the same
// step under the file's OS lock. Returns the records marked, or -1 when a
// terminal is in use (nothing written). A missing file counts as none in
// use (0 records). `ours`: marks left by this run itself (a pass 1 stopped
// during its questions) are no use: only the sessions are checked.
long ClaimEveryTerminal(bool ours = false, Loc loc = Loc::current());
// Every ":LKFILE" record of that row back to 0 (a refusal before the run).
void ReleaseEveryTerminal(Loc loc = Loc::current());

// The stations' daily batches ":DTR" + n for n up to `stations`: true when
// none holds unposted work (its two header fields differ). A batch whose
// work is all posted is kept as the day's journal.
bool BatchesPosted(long stations, Loc loc = Loc::current());
// Deletes the batches that were never written to (header 2, 2, or empty).
void RemoveUnusedBatches(long stations, Loc loc = Loc::current());

// Removes the files of the alphabetised patient list (a missing one does
// no harm): they no longer fit the master after cleaning.
void SweepAlphabetisedList(Loc loc = Loc::current());

// A patient whose ledger is deleted, as it is printed.
struct DeletedLedger {
    long record = 0;
    std::string name;
    struct Line {
        std::string date;          // mm/dd/yy
        std::string description;
        int units = 1;
        std::int64_t value = 0;    // cents, payments negative
    };
    std::vector<Line> lines;
};

struct RetireHooks {
    // Before disk n is made: returns once a disk that is new (or this run's
    // own unfinished disk n) is in the drive. `notNew` is false the first
    // time, true when the disk it returned for is not new after all.
    std::function<void(int disk, bool notNew)> mount;
    // "I n i t i a l i z i n g   N e w   D i s k   #" n.
    std::function<void(int disk)> initialising;
    std::function<void(long patient)> progress;
    std::function<void(const DeletedLedger&)> deleted;
    // A disk finished: its number and its patients' records.
    std::function<void(const cleanrun::DiskDone&)> finished;
};

// True when the retired disks cannot be in the retired-disk drive: it is
// the drive of the transaction files, whose names the disks' files share
// (the hard disk's files carry their disk number and are not concerned).
bool DiskDriveHoldsLedgers();

// True when disk `disk` may be written for `run`: no ":RETPMAS" there (or
// an empty one), or, for a disk the run file records as begun by this run,
// the one this run began on it. A disk of an earlier run of the same date
// is not new, also for a run taken up that never began that disk.
bool DiskIsNew(const cleanrun::Run& run, int disk, Loc loc = Loc::current());

// Runs pass 1 from the run's disk (run.disk, the first not finished) to the
// end of the master; the run file records each disk finished and, at the
// end, that pass 2 is due. Raises "DC" when a ledger of the master is
// damaged (nothing of it is retired: the run stays at that disk), "OE"
// before anything is written when the disks' drive holds the ledgers.
// Before the first write to a disk not yet begun, the run file records it
// as begun (run.begun).
void RetirePatients(cleanrun::Run& run, const RetireHooks& hooks, Loc loc = Loc::current());

}  // namespace qx::ledger::clean
