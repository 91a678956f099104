/*
 * Reads and rewrites a patient's note by following a pointer in the clinical link record to the
 * first note record, and from there to the second. Reading and writing share one helper that
 * clears any pointer outside the file, so the writer sees a stale pointer as a missing record and
 * allocates a new one. The writer gathers everything under the lock, closes its own files, then
 * commits counter, lines and pointer through the journal before it lets the lock go.
 */
#include "ledger/ledgernote.h"

#include "common/drives.h"
#include "common/journal.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "patients/clinical.h"
#include "patients/files.h"
#include "patients/master.h"

namespace qx::ledger {

namespace pt = qx::patients;

namespace {

std::string Pmas2File() { return pt::ClinicalFile(pt::kPmas2); }

long FirstRecordOf(const std::string& pmas2) { return ValInt(pmas2.substr(14, 6)); }

void ReadNoteRecords(int no, LedgerNote& n, Loc loc)
{
    const long count = RecordCount(no, loc);
    // Record 1 is the counter, so a note can start at 2 at the earliest. With 5 records in the
    // file, a pointer of 1 or 6 becomes 0 and both lines stay empty.
    if (n.first < 2 || n.first > count) {
        n.first = 0;
        return;
    }
    double second = 0;
    ReadRecord(no, n.first, "sr", {n.line1, second}, loc);
    n.second = static_cast<long>(second);
    if (n.second >= 2 && n.second <= count) {
        int zero = 0;
        ReadRecord(no, n.second, "si", {n.line2, zero}, loc);
    } else {
        n.second = 0;
    }
}

}  // namespace

std::string LedgerNoteFile() { return patients::ClinicalFile(patients::kPtNotes); }

bool NotesKept() { return FileExists(Pmas2File()); }

std::optional<LedgerNote> ReadLedgerNote(long patient, Loc loc)
{
    if (!NotesKept() || !FileExists(LedgerNoteFile())) return std::nullopt;
    LedgerNote n;
    n.first = FirstRecordOf(pt::ReadClinicalLinks(patient, loc));
    ScopedRecordFile f(LedgerNoteFile(), kNoteRecordLength, loc);
    ReadNoteRecords(f.no(), n, loc);
    return n;
}

bool WriteLedgerNote(long patient, std::string_view line1, std::string_view line2, Loc loc)
{
    HeldLock lock = AcquireLock(kNoteLockName, kNoteLockGroup, 24, loc);
    if (!lock) return false;
    const std::string notes = LedgerNoteFile();
    if (!FileExists(notes)) {
        const int made = FreeFileNumber(loc);
        CreateRecordFile(notes, kNoteRecordLength, made, 1, 0, loc);
        WriteRecord(made, 1, "r", {2.0}, loc);
        CloseFile(made, loc);
    }
    ScopedRecordFile file(notes, kNoteRecordLength, loc);
    const int no = file.no();
    ScopedRecordFile p2(Pmas2File(), pt::kPmas2Length, loc);
    LedgerNote n;
    n.first = FirstRecordOf(pt::ReadClinicalLinks(patient, loc));
    ReadNoteRecords(no, n, loc);
    double nextFree = 2;
    ReadRecord(no, 1, "r", {nextFree}, loc);
    long next = static_cast<long>(nextFree);
    if (next < 2) next = 2;
    // The counter must point past the records already there, or a new note would overwrite one.
    // With 6 records a counter of 4 becomes 7, while 9 stays 9.
    if (next <= RecordCount(no, loc)) next = RecordCount(no, loc) + 1;
    if (n.first == 0) n.first = next++;
    if (!line2.empty() && n.second == 0) n.second = next++;
    // Read again under the lock: only the note's characters change.
    std::string pmas2 = pt::ReadClinicalLinks(patient, loc);
    pmas2.replace(14, 6, pt::Digits(n.first, 6, loc));
    file.Close(loc);
    p2.Close(loc);
    // The records of the note and the patient's pointer to it, as one unit.
    Journal j(LockJournal(kNoteLockName));
    j.WriteRecord(notes, kNoteRecordLength, 1, EncodeRecord("r", {static_cast<double>(next)}, kNoteRecordLength, loc));
    j.WriteRecord(notes, kNoteRecordLength, n.first,
                  EncodeRecord("sr", {std::string(line1), static_cast<double>(n.second)}, kNoteRecordLength, loc));
    if (n.second != 0)
        j.WriteRecord(notes, kNoteRecordLength, n.second,
                      EncodeRecord("si", {std::string(line2), 0}, kNoteRecordLength, loc));
    j.WriteRecord(Pmas2File(), pt::kPmas2Length, patient, EncodeRecord("c", {pmas2}, pt::kPmas2Length, loc));
    j.Commit(loc);
    lock.Release(loc);
    return true;
}

}  // namespace qx::ledger
