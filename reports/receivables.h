// The aged receivables: each selected patient's ledger aged by the ledger's
// one aging routine, checked against ":ACCOUNTS", selected by the report's
// categories, printed one line per patient with family and doctor totals,
// and the patients included and excluded gathered for the output lists.
//
//   qx::reports::ReceivablesOptions o;          // the selection screen's items
//   qx::reports::ReceivablesSources src;        // the files, open
//   const auto r = qx::reports::RunReceivables(src, o, hooks);
//   r.included, r.excluded, r.doctors ...
//
// Each patient is printed and totalled once: a family member under his head
// when the head is in the run, else alone; a family is included or excluded
// whole, by the family's amount. Totals are whole cents in memory, one per
// doctor number met (doctors outside 1..count included).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/errors.h"
#include "common/recfile.h"
#include "ledger/aging.h"
#include "ledger/patientledger.h"
#include "patients/insured.h"

namespace qx::reports {

// The items of the selection screen.
struct ReceivablesOptions {
    bool credits = true;                    // 1
    bool zeroBalance = true;                // 2
    bool owing = true;                      // 3
    std::optional<std::int64_t> over{};     // 4: the amount tested must exceed it (replaces 1-3)
    ledger::Bucket aging = ledger::kCurrent;  // 5-9: the oldest buckets from here on are tested
    std::string insurance = "99";           // 10: "99" all, "NONE" no policy, else a company code
    bool slowPay = false;
    int doctor = 0;                         // 11: 0 every doctor
    long first = 1;                         // 12: patient numbers
    long last = 0;                          // 13: 0 = "END", the last on file
    std::optional<std::vector<long>> list{};  // 14: ":PMAS" records to print by
    std::string listName{};
    bool totalsOnly = false;                // 15
    bool treating = false;                  // 16: totals by the treating doctor of each item
    int doctorCount = 0;                    // ":NOTES": doctors 1..count get a totals page
};

// The files the report reads, open for the object's life.
class ReceivablesSources {
public:
    explicit ReceivablesSources(Loc loc = Loc::current());
    ledger::LedgerSources ledger;
    // ":ACCOUNTS" balance of the patient at `record` (0 past the file's end).
    std::int64_t AccountBalance(long record, Loc loc = Loc::current()) const;
    // The patient's policies (0 to 2) as ":RESPARTY" holds them.
    std::vector<patients::Policy> Policies(const patients::PatientRecord& p, Loc loc = Loc::current()) const;
    // The heading of an insurance company (the code when unknown), read once.
    const std::string& CompanyHeading(std::string_view code) const;
    // Doctor n's two name strings, read once; "" for a doctor without a record.
    const std::string& DoctorName(int n) const;

private:
    ScopedRecordFile accounts_;
    long accountRecords_ = 0;
    std::optional<ScopedRecordFile> resparty_;
    mutable std::unordered_map<std::string, std::string> companies_;
    mutable std::unordered_map<int, std::string> doctors_;
};

struct LastPayment {
    std::string date{};     // mmddyy
    std::int64_t amount = 0;
    int kind = 1;
};

// One patient aged as the report ages him.
struct PatientAging {
    long record = 0;
    patients::PatientRecord patient;
    ledger::Aging aging;                    // credit applied
    std::int64_t accountBalance = 0;        // ":ACCOUNTS"
    std::optional<LastPayment> last{};
    std::map<int, ledger::Aging> byDoctor;  // the doctor each amount is totalled to
    std::string damage{};                   // why the chain walk stopped early
    bool deleted = false;
    std::int64_t OutOfBalance() const { return accountBalance - aging.balance; }
};

// Ages the live patient at `record`. With the slow-pay follow-up a charge
// whose status (code position 9) is below 2 counts as paid, and only a
// credit above 0 comes off the buckets.
PatientAging AgePatient(const ReceivablesSources& src, long record, const ReceivablesOptions& o,
                        Loc loc = Loc::current());

// The selection of a patient (or a family, `amount` its sum from the
// chosen bucket): the amount's class or the amount over item 4, the
// insurance and the doctor of `p`.
bool Selected(const ReceivablesOptions& o, std::int64_t amount, const patients::PatientRecord& p,
              const std::vector<patients::Policy>& policies);

struct DoctorTotals {
    ledger::Aging aging;
    std::int64_t outOfBalance = 0;
};

struct ReceivablesResult {
    bool aborted = false;
    std::vector<long> included, excluded;  // ":PMAS" records
    std::map<int, DoctorTotals> doctors;
    DoctorTotals grand;
};

// What the run asks of the screen while it prints.
struct ReceivablesHooks {
    // Called now and then; true when the user asked to stop.
    std::function<bool()> abortRequested{};
    // After an invalid family member: true when the user gives up ("X").
    std::function<bool()> stopAfterInvalidFamily{};
    // Progress: patients done of all.
    std::function<void(std::size_t, std::size_t)> progress{};
};

// The ":PMAS" records of the run: the list, or the range's records.
std::vector<long> RunRecords(const ReceivablesSources& src, const ReceivablesOptions& o);

// Prints the report (the printer channel is on) and returns what it found.
ReceivablesResult RunReceivables(const ReceivablesSources& src, const ReceivablesOptions& o,
                                 const ReceivablesHooks& hooks = {}, Loc loc = Loc::current());

// What a name typed for an output list gives.
enum class OutputListName {
    kAccepted,   // a new list name
    kExists,     // a saved list of that name: ask whether to replace it
    kPath,       // "Please do not specify drive or path name"
    kSystem,     // "Sorry, that name is being used by the system."
    kInvalid,    // no list name (letters and digits, 1 to 8)
    kFull,       // "The list of saved file names is full."
};
// Checks `typed` (blanks dropped, upper-cased into `name`). `otherPending`:
// the other output list takes a slot of its own too.
OutputListName CheckOutputListName(std::string_view typed, bool otherPending, std::string& name,
                                   Loc loc = Loc::current());

inline constexpr std::string_view kPathNameText = "Please do not specify drive or path name";
inline constexpr std::string_view kSystemNameText = "Sorry, that name is being used by the system.";
inline constexpr std::string_view kReplaceListText = "***  LIST ALREADY EXISTS, SHALL I REPLACE? ";
inline constexpr std::string_view kDirectoryFullText = "The list of saved file names is full.";

}  // namespace qx::reports
