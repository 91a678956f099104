// The journal of a unit of work that changes several records in place (a
// posting group, a reversal, a house-cleaning step). Its writes are gathered
// in memory first; Commit then
//
//   1. writes them all to the journal file through a file renamed into place
//      (the commit: from the rename on, the unit happens whole),
//   2. applies them to their files, each a positional write,
//   3. removes the journal file.
//
// A program stopped anywhere leaves either no journal (nothing of the unit
// written, or all of it) or a committed one, which FinishJournal applies
// again (every write is of whole bytes at a fixed offset, so applying twice
// is applying once) and removes. A journal belongs to the lock under which
// its unit runs; a journal left behind is finished before the next write
// under that lock: AcquireLock does it on every take, QXRESET before it
// frees the locks.
//
//   qx::Journal j(qx::LockJournal(":PMSLOCK"));
//   j.WriteRecord(master, 210, patient, patientBytes);
//   j.WriteRecord(accounts, 14, patient - 1, balanceBytes);
//   j.Commit();                // or let it go out of scope: nothing written
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace qx {

// The journal of the lock `lockName` (":PMSLOCK" gives "A:PMSLOCK.JNL",
// on the system-file drive).
std::string LockJournal(std::string_view lockName);

class Journal {
public:
    // `name`: the journal file's designator (LockJournal).
    explicit Journal(std::string name);
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Bytes to go at byte `offset` of the file `designator` (a file that is
    // missing when the journal is applied is made).
    void Write(std::string_view designator, long long offset, std::string bytes);
    // A whole record k (from 1) of a fixed-length file, as EncodeRecord gives it.
    void WriteRecord(std::string_view designator, int recordLength, long k, std::string bytes);
    // What this unit has written to record k so far, if anything: a unit
    // reads its own writes through this before the file.
    const std::string* PendingRecord(std::string_view designator, int recordLength, long k) const;

    bool empty() const { return writes_.empty(); }
    std::size_t size() const { return writes_.size(); }
    // Commits, applies and removes the journal (see above); the journal is
    // empty again after. "DW" when the journal cannot be written (nothing of
    // the unit happened then) or a write cannot be applied (the committed
    // journal stays for FinishJournal).
    void Commit(Loc loc = Loc::current());
    // Forgets the gathered writes.
    void Drop() { writes_.clear(); index_.clear(); }

private:
    struct Entry {
        std::string path;  // host path
        long long offset = 0;
        std::string bytes;
    };
    std::string name_;
    std::vector<Entry> writes_;
    std::map<std::pair<std::string, long long>, std::size_t> index_;
};

// Finishes the journal `name` a stopped unit left: a committed one is
// applied and removed, a temporary file its commit did not rename is
// removed. True when a journal was applied. "DW" when it cannot be.
bool FinishJournal(std::string_view name, Loc loc = Loc::current());

}  // namespace qx
