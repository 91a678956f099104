// The dialogue pieces both stages of new-patient entry share: the message
// line, a zip asked like the patient's, the special patient number, the
// duplicate-name check, and recording under the patient-file and doctor
// locks with the patient number shown afterwards.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "patients/registration.h"
#include "reflists/zipcodes.h"

namespace qx::patients {

// Rows of the entry screens.
inline constexpr int kEntryPromptRow = 22;
inline constexpr int kEntryHelpRow = 23;
inline constexpr int kEntryMessageRow = 24;

inline constexpr std::string_view kRecordingTitle =
    "                   R e c o r d i n g   N e w   P a t i e n t";

// `text` on the message line for `rounds` pauses, then the line cleared.
void EntryMessage(std::string_view text, double rounds = 2);
// Clears the rows below the items (prompt, help and message rows).
void ClearEntryRows();

// A zip asked at (row, col) (the prompt row when row is 0): empty or "LIST" opens the pick list, else
// 5 characters, looked up and recorded through the zip dialogue. Nothing
// on Esc (or an abandoned dialogue with `allowEmpty`: an empty answer is
// then "no zip" and gives an empty result with found = true).
struct ZipAnswer {
    bool given = false;         // false: Esc
    ZipResult zip;
};
ZipAnswer AskZip(std::string_view prompt, bool allowEmpty = false, int row = 0, int col = 0);

// "Enter SPECIAL PATIENT NUMBER: ": a number from 1; over a live patient
// below the next-free record the warning and "Are you sure? " (other than
// "Y" drops the number). Returns the number, 0 when dropped or empty.
long AskSpecialNumber();

// The duplicate check's screen for the patient numbers `dups` (pages of 5):
// " Do you wish to record anyway? " - false on "N". `firstRow` is where the
// list starts; the caller redraws its screen afterwards.
bool ConfirmDuplicates(const std::set<long>& dups, int firstRow = 2);

// Records the entry: takes "PMSLOCK" then "DOCLOCK", checks the duplicates
// again without a question (`accepted` holds those the user has seen), and
// records (`afterwards` as RecordNewPatient runs it). A duplicate recorded
// meanwhile by another station gives both locks back, asks, and on yes
// takes them again.
enum class RecordOutcome { kRecorded, kLocksNotTaken, kCancelled };
RecordOutcome RecordWithLocks(const NewPatientEntry& e, const InsuranceEntry* insurance,
                              std::set<long>& accepted, Recorded& out,
                              const std::function<void(const Recorded&)>& afterwards);

// "This is patient number:  " with doctor - disk - number, then
// "Press RETURN when ready: ".
void ShowPatientNumber(const Recorded& r);

// The date and telephone forms of the screens.
std::string ShownDate(std::string_view mmddyy);  // "mm/dd/yy", blanks stay blanks
bool ValidPhoneEntry(std::string_view typed);     // 12 or 8 characters, or empty

}  // namespace qx::patients
