/*
 * Asks the operator for the pieces of a new-patient entry that its screens share, then drives the
 * recording. The questions use the prompt, help and message rows and mostly repeat until the
 * answer is usable or dropped. Recording takes the patient lock and then the doctor lock, repeats
 * the duplicate check under them and hands over to RecordNewPatient; a new duplicate makes it
 * release both locks, ask, and start again. The caller's set of accepted numbers carries the
 * answers from one round to the next.
 */
#include "patients/newpatient.h"

#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/lookup.h"
#include "reflists/doctors.h"

namespace qx::patients {

void EntryMessage(std::string_view text, double rounds)
{
    PositionCursorAtAndClearLine(kEntryMessageRow, 0);
    Print(text);
    // Flushed before the pause, or the text could stay buffered until it is already being cleared.
    Flush();
    Pause(rounds);
    PositionCursorAtAndClearLine(kEntryMessageRow, 0);
}

void ClearEntryRows()
{
    for (int row = kEntryPromptRow; row <= kEntryMessageRow; ++row) PositionCursorAtAndClearLine(row, 0);
}

ZipAnswer AskZip(std::string_view prompt, bool allowEmpty, int row, int col)
{
    // Row 0 stands for the prompt row, so a zip cannot be asked on row 0 itself.
    if (row == 0) row = kEntryPromptRow;
    for (;;) {
        PositionCursorAtAndClearLine(row, col);
        const FieldAnswer a = EnterStoredField(prompt, 5);
        if (a.esc) return {};
        const std::string t = Trim(a.text);
        ZipAnswer out;
        out.given = true;
        // Must come before the next test, which would open the pick list for an empty answer.
        if (t.empty() && allowEmpty) return out;
        if (t.empty() || a.PickList() || UCase(t) == "LIST") {
            out.zip = PickZipCode();
        } else if (a.text.size() != 5) {
            EntryMessage("5 CHARACTERS, PLEASE - ");
            continue;
        } else {
            ZipDialogue how;
            how.FirstRow = 14;
            out.zip = LookUpZipCode(a.text, how);
        }
        // A pick list or dialogue left without a zip asks again; the ways out are Esc, a found
        // zip, and an empty answer where allowed.
        if (out.zip.Found()) return out;
    }
}

long AskSpecialNumber()
{
    for (;;) {
        PositionCursorAtAndClearLine(kEntryPromptRow, 0);
        const FieldAnswer a = EnterField("Enter SPECIAL PATIENT NUMBER: ", 5);
        const std::string t = Trim(a.text);
        if (a.esc || t.empty()) return 0;
        bool digits = true;
        for (char c : t) digits = digits && c >= '0' && c <= '9';
        // An entry with other characters counts as 0, so "12A" gets the same message as 0, and
        // stol sees digits only.
        const long n = digits ? std::stol(t) : 0;
        if (n < 1) {
            EntryMessage("THE NUMBER MUST BE 1 OR MORE - ");
            continue;
        }
        PatientMaster m;
        const PmasHeader h = m.ReadHeader();
        const long rec = RecordOfPatient(n);
        // A number with no live patient behind it is returned at once; the warning below is for
        // taking over an existing one.
        if (!IsLivePatient(m, h, rec)) return n;
        const PatientRecord old = m.Read(rec).record;
        PositionCursorAtAndClearLine(kEntryHelpRow, 0);
        Print("Patient # " + std::to_string(n) + " already exists as ");
        PrintStored(old.name);
        PositionCursorAtAndClearLine(kEntryMessageRow, 0);
        Print("Continuing will wipe out this patient!");
        PositionCursorAtAndClearLine(kEntryPromptRow, 0);
        const std::string sure = UCase(Trim(EnterFieldWithHelp("Are you sure? ", 1)));
        ClearEntryRows();
        return sure == "Y" ? n : 0;
    }
}

bool ConfirmDuplicates(const std::set<long>& dups, int firstRow)
{
    if (dups.empty()) return true;
    PatientMaster m;
    const PmasHeader h = m.ReadHeader();
    std::vector<long> all(dups.begin(), dups.end());
    // The set gives the numbers in ascending order. With pages of 5, seven duplicates make pages
    // of 5 and 2, each with its own question; "N" on either cancels, other answers go on.
    for (std::size_t at = 0; at < all.size(); at += kDuplicatePage) {
        const std::size_t end = std::min(all.size(), at + kDuplicatePage);
        PositionCursorAt(firstRow, 0);
        ClearToEndOfScreen();
        PrintAt(firstRow, 0, end - at == 1 && all.size() == 1 ? " This duplicate patient already exists: "
                                                              : " These duplicate patients already exist:");
        int row = firstRow + 2;
        for (std::size_t i = at; i < end; ++i) {
            const PatientRecord r = m.Read(RecordOfPatient(all[i])).record;
            PositionCursorAt(row++, 5);
            Print(PatientDisplayNumber(static_cast<int>(r.Number(&PatientRecord::doctor)), h.diskNo, all[i]) + "  ");
            PrintStored(r.name);
            Print("  " + ShownDate(r.birthDate));
        }
        PositionCursorAtAndClearLine(row + 1, 0);
        if (UCase(Trim(EnterFieldWithHelp(" Do you wish to record anyway? ", 1))) == "N") return false;
    }
    return true;
}

namespace {

struct Locks {
    HeldLock patients, doctors;
};

// "PMSLOCK", then "DOCLOCK"; neither held when either cannot be had.
bool TakeLocks(Locks& l)
{
    PositionCursorAtAndClearLine(kEntryMessageRow, 0);
    l.patients = AcquireLock(kPatientLock, kPatientLockGroup, kEntryMessageRow);
    if (!l.patients) return false;
    l.doctors = AcquireLock(doctors::kLockName, doctors::kLockGroup, kEntryMessageRow);
    if (!l.doctors) {
        l.patients.Release();
        return false;
    }
    return true;
}

void GiveLocksBack(Locks& l)
{
    // Released in the reverse of the order taken.
    l.doctors.Release();
    l.patients.Release();
}

}  // namespace

RecordOutcome RecordWithLocks(const NewPatientEntry& e, const InsuranceEntry* insurance,
                              std::set<long>& accepted, Recorded& out,
                              const std::function<void(const Recorded&)>& afterwards)
{
    const long exclude = e.special ? RecordOfPatient(e.special) : 0;
    for (;;) {
        ClearScreen();
        PrintAt(0, 0, kRecordingTitle);
        Locks locks;
        if (!TakeLocks(locks)) return RecordOutcome::kLocksNotTaken;
        std::set<long> fresh;
        // Searched again with the locks held. With `accepted` {12} and matches {12, 40} only 40 is
        // fresh; unless the operator says "N", `accepted` becomes {12, 40} and the next round can
        // record.
        for (long n : DuplicateRecords(e.record.name, exclude))
            if (!accepted.count(n)) fresh.insert(n);
        if (fresh.empty()) {
            out = RecordNewPatient(e, insurance, afterwards);
            GiveLocksBack(locks);
            return RecordOutcome::kRecorded;
        }
        // Recorded meanwhile by another station: asked with no lock held.
        GiveLocksBack(locks);
        if (!ConfirmDuplicates(fresh)) return RecordOutcome::kCancelled;
        accepted.insert(fresh.begin(), fresh.end());
    }
}

void ShowPatientNumber(const Recorded& r)
{
    PositionCursorAtAndClearLine(12, 10);
    Print("This is patient number:  " +
          PatientDisplayNumber(r.doctor, r.disk, PatientOfRecord(r.record)));
    PositionCursorAtAndClearLine(14, 10);
    EnterFieldWithHelp("Press RETURN when ready: ", 1);
}

std::string ShownDate(std::string_view d)
{
    // Eight blanks keep the width of "mm/dd/yy", so whatever follows on the row stays in its
    // column.
    if (Trim(d).empty()) return std::string(8, ' ');
    return ReorderDate(d);
}

// Looks at the length alone: "555-1234" has 8 characters, "555-555-1234" has 12.
bool ValidPhoneEntry(std::string_view typed) { return typed.empty() || typed.size() == 12 || typed.size() == 8; }

}  // namespace qx::patients
