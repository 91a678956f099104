// The ledger programs' screens and print-outs over one patient ledger: the
// view in pages of seven items, the printed ledger, the family totals and
// the ledger note. Shared by the ledger program and the F6 ledger viewer.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ledger/patientledger.h"

namespace qx::ledger {

// "Enter Patient Name or Number: " with the lookup: the ":PMAS" record,
// nothing when no patient was chosen (empty answer: `empty` set).
std::optional<long> AskPatient(bool* empty = nullptr);
// The patient lookup of a typed name or number (the ledger program's menu
// takes one there); nothing after the not-found message or no choice.
std::optional<long> FindPatient(const std::string& typed);

// The single-patient screen: "G e t t i n g ...", then VU, PR and (when
// notes are kept) CH; `choice` 'V', 'P' or 'C' goes there directly. The
// patient is stored as CurrentPatient.
void SinglePatient(LedgerSources& src, long record, char choice = 0);

// VU: the ledger on the screen in pages.
void ViewLedger(LedgerSources& src, long record);

// The printed ledger of one patient, printer on (a form feed first);
// nothing for a deleted patient (false).
bool PrintLedger(LedgerSources& src, long record, const LedgerFilter& filter);

// CH: the note on the screen and its two inputs.
void ChangeNote(long record);

// The aging box as lines (the screen's and the print's).
std::vector<std::string> AgingBox(const Aging& a);

}  // namespace qx::ledger
