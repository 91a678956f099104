// The two-line ledger note of a patient: ":PTNOTES" on the clinical drive
// (record length 100). Record 1 "r" holds the next free record (2 when the
// file is made). A note's first record "sr" holds line 1 and the record of
// line 2 (0 = none); that record "si" holds line 2 and 0. Characters 15-20
// of the patient's ":PMAS2" record name the first record as 6 digits.
//
// A note is written under ":DRGLOCK", the lock the clinical programs take
// to rewrite ":PMAS2", and the ":PMAS2" record is read again under it so
// that only the note's characters are replaced.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "patients/files.h"

namespace qx::ledger {

inline constexpr int kNoteRecordLength = patients::kPtNotesLength;
inline constexpr std::size_t kNoteLineWidth = 70;
inline constexpr std::string_view kNoteLockName = ":DRGLOCK";
inline constexpr std::string_view kNoteLockGroup = "PATIENT FILES";

// ClinicalFileDrive + ":PTNOTES".
std::string LedgerNoteFile();
// True when ":PMAS2" exists (the note can be kept).
bool NotesKept();

struct LedgerNote {
    std::string line1{}, line2{};
    long first = 0;   // first record, 0 = no note yet
    long second = 0;  // record of line 2, 0 = none
};

// The patient's note (patient number, not ":PMAS" record); empty lines when
// the patient has none; nothing when ":PMAS2" or ":PTNOTES" is missing.
std::optional<LedgerNote> ReadLedgerNote(long patient, Loc loc = Loc::current());

// Records the lines for the patient, taking the lock (false, nothing
// written, when it could not be had). ":PTNOTES" is made when missing;
// records are allocated for a note without one and for a non-empty line 2
// without one.
bool WriteLedgerNote(long patient, std::string_view line1, std::string_view line2,
                     Loc loc = Loc::current());

}  // namespace qx::ledger
