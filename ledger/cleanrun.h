// The run file of month-end house cleaning: what a run has answered and how
// far it has come, so that a run stopped anywhere (a kill, a power cut, a
// full disk) is taken up where it stopped and nothing is lost or done twice.
//
// The file ":CLEANRUN" lives on the system drive. It is written whole each
// time (a temporary file beside it, synced, renamed over it), so a reader
// sees the previous state or the new one, never a mixture. While it exists
// the terminals stay locked out: QXSTART refuses work, and QXCLEAN1 offers
// only to resume the run.
//
// The passes chain with the common block (drives, screen and printer items
// as read from "SYSPAR") and read the run's answers and phase from here.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace qx::ledger::cleanrun {

// The designator of the run file (":CLEANRUN" on the system drive).
std::string FileName();

// Where the run stands. A phase is redone from its start when the run is
// resumed: its sources are untouched by it.
enum class Phase {
    kPass1,       // writing the retired disks; `Run::disk` is the disk being made
    kPass2,       // rebuilding the transaction files from the retired disks
    kPass3,       // copying the responsible parties
    kPass3_1,     // rebuilding the patients' references from ":RPPTR"
    kPass3_2,     // the swap of the new responsible-party files (renames)
    kPass4,       // family links
    kPass5,       // copying the diagnosis lists
    kPass5_1,     // rebuilding the patients' list links from ":PMASPTR"
    kPass5_2,     // the swap of the new diagnosis files (renames), freeing the terminals
};

// "1", "2", "3", "3.1", "3.2", "4", "5", "5.1", "5.2".
std::string_view PhaseText(Phase p);
// The pass (1-5) a phase belongs to.
int PassOf(Phase p);
// The program that runs the phase (":QXCLEAN1" .. ":QXCLEAN5").
std::string ProgramOf(Phase p);

// The answers of the run: what QXCLEAN1 asked, the same for every pass.
struct Answers {
    std::string cleaningDate;        // "mmddyy"
    int firstPatient = 2;            // first patient record of the range
    int lastPatient = 2;             // last patient record of the range
    int deletionLimitDays = 9999;    // 9999 = no deletions; 0 = every zero balance
    int consolidationLimitDays = 0;  // 0 = no consolidation
    bool consolidateZeroBalance = false;  // everything of a zero-balance patient
    bool hardDisk = false;           // retired files on the hard disk, not on disks
    long long roomBytes = 0;         // room per retired disk (unused on the hard disk)
    int patientDisk = 0;             // the patient-data disk number (header field 2)

    bool operator==(const Answers&) const = default;
};

// A retired disk that pass 1 has finished: its number and its patients.
struct DiskDone {
    int number = 0;
    int first = 0;
    int last = 0;

    bool operator==(const DiskDone&) const = default;
};

struct Run {
    Answers answers;
    std::vector<DiskDone> disks;  // in disk order, numbers 1, 2, ...
    Phase phase = Phase::kPass1;
    int disk = 1;                 // pass 1: the disk being made (disks.size() + 1)
    // The last disk this run has begun to write (0: none). Disks are begun
    // in order, so disks 1..begun may hold this run's work and a run taken
    // up may make them again; any other disk with files on it is not new.
    // Recorded before anything is written to a disk.
    int begun = 0;

    bool operator==(const Run&) const = default;
    // "PASS 2" .. "PASS 5": the pass a resumption starts, as typed at the
    // ready prompt ("" while pass 1 is due: RETURN or the disk number).
    std::string DuePassText() const;
};

// True when a run file is present (a run has begun and not ended).
bool Exists();
// The run as last written; nullopt when there is none. A file that is
// present but cannot be read as a run raises "DW" with a detail naming it
// (it is never taken as "no run": that would open half-rebuilt files).
std::optional<Run> Read(Loc loc = Loc::current());
// Writes the run whole (temporary file, sync, rename): one write of the
// fault hook. A failed write raises "DW" (the previous run file stands).
void Write(const Run& run, Loc loc = Loc::current());
// Moves the run to `phase` and writes it.
void Advance(Run& run, Phase phase, Loc loc = Loc::current());
// Deletes the run file (the end of pass 5); nothing when it is missing.
void Remove(Loc loc = Loc::current());
// Removes what a write stopped before its rename left beside the run file
// (Write does so itself; a resumption that writes nothing calls this).
void RemoveLeftovers();

// The text and the file as bytes, for the tests and the tools.
std::string Encode(const Run& run);
std::optional<Run> Decode(std::string_view bytes);

}  // namespace qx::ledger::cleanrun
