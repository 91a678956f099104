// Registration of a new patient, shared by the two stages of new-patient
// entry: the entry's values, the 194-character hand-over from the first
// stage to the second, and the recording of every file a new patient gets.
//
// Recording writes in an order that leaves no link to a patient that was
// not written when a run is broken off: first the patient's own records
// (city lines, policy and insured records, the balance-forward item, the
// patient record, ":DATES", ":ACCOUNTS", ":PMAS2"), then the header, which
// commits the number (":DEL" is deleted then), then the links into it from
// other records (the family's last member, the letter-group line), and last
// what is counted elsewhere (the caller's step: the doctor's totals and the
// batch record).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "patients/master.h"

namespace qx::patients {

// The first stage's values. The patient record holds positions 1-107 (the
// zip pointer "00" + zip, or "ZZZZZZZ" with `cityLine` for a one-time
// line; telephones in their stored form) and the print-statements flag,
// medical record number, doctor and employer.
struct NewPatientEntry {
    PatientRecord record;
    std::string cityLine{};         // the patient's city line (one-time or from ":ZIP")
    long head = 0;                  // head of family's ":PMAS" record, 0 = none
    int policies = 0;               // 0..2
    long special = 0;               // special patient number, 0 = none
    std::string balanceDate{};      // mmddyy, empty = no balance forward
    std::int64_t balance = 0;       // cents
    char feeSchedule = ' ';
};

inline constexpr std::size_t kHandOverLength = 194;
// The balance amount travels as text in 9 characters.
inline constexpr std::size_t kHandOverAmountWidth = 9;
// True when the amount's text fits the hand-over.
bool AmountFitsHandOver(std::int64_t cents);

// The hand-over: record positions 1-107, print statements, medical record,
// doctor, employer, head ("000000" none), policies, special number (5),
// balance date (blanks none), amount (9, right-aligned), fee schedule and
// the one-time city line (26).
std::string PackHandOver(const NewPatientEntry& e, Loc loc = Loc::current());
// Nothing when the text is not a hand-over (not 194 characters).
std::optional<NewPatientEntry> UnpackHandOver(std::string_view text);

// The second stage's values.
struct InsuredEntry {
    std::string name{};             // "SAME" (insured #1): the patient is the insured
    std::string address{};
    std::string zip{};              // zip pointer
    std::string cityLine{};         // shown, and written for "ZZZZZZZ"
    std::string relationship{};     // the stored character
    std::string sex{};
    std::string birth{};            // mmddyy, empty = none
    std::string employment{"9"};
    bool Named() const { return !name.empty(); }
    bool Same() const { return name == "SAME"; }
};

struct PolicyEntry {
    std::string company{};          // 2, empty = none
    bool approved = false;          // the company is approved for electronic claims
    std::string companyName{};      // the heading, for the screen
    std::string number{};           // 15
    std::string group{};            // up to 20
    std::string assignment{};       // "Y", "H", "N" or blank
    std::string groupName{};        // 17
    std::string groupAddress{};     // 18
    std::string groupZip{};         // zip pointer, empty = none
    std::string groupCityLine{};
    bool HasGroupData() const { return !groupName.empty() || !groupAddress.empty() || !groupZip.empty(); }
};

struct InsuranceEntry {
    std::array<InsuredEntry, 2> insured{};
    std::array<PolicyEntry, 2> policy{};
};

// What recording gives the caller.
struct Recorded {
    long record = 0;                // the new patient's ":PMAS" record
    int disk = 1;
    int doctor = 1;
    std::string balanceLink{};      // the balance-forward item's link, empty when none
    PatientRecord patient;
};

// Writes the new patient (the caller holds "PMSLOCK" and "DOCLOCK"):
// allocation, the records in the order above, `insurance` when given.
// A special number over a live patient takes over its place in its family:
// a member is unlinked from its predecessor, a head's chain passes to the
// new patient when the new one heads no other family. `afterwards` runs
// last, with the result (the doctor's totals and the batch record).
Recorded RecordNewPatient(const NewPatientEntry& e, const InsuranceEntry* insurance,
                          const std::function<void(const Recorded&)>& afterwards,
                          Loc loc = Loc::current());

// The ":PMAS" record the last RecordNewPatient of this program took (0
// before any): the error report's hand-over names it.
long LastAllocatedRecord();

// The patient numbers whose name equals `name` (20 characters), `exclude`
// left out: the duplicate check's matches, all of them, without a screen.
std::set<long> DuplicateRecords(std::string_view name, long exclude, Loc loc = Loc::current());

}  // namespace qx::patients
