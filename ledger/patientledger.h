// A patient's ledger as the ledger programs show and print it: the chain's
// items with their values and kind texts, the filters of a printed run, the
// aging of the whole chain, and family totals.
//
//   qx::ledger::LedgerSources src;                  // the files, open
//   qx::ledger::PatientLedger l = qx::ledger::ReadLedger(src, rec);
//   for (const auto& item : l.items) if (filter.Shows(item)) ...
//   l.aging.buckets[qx::ledger::kCurrent] ...
//
// The aging, the unapplied credit and the family totals always come from
// the whole chain; a filter chooses only the lines shown and their running
// balance, so a ledger printed for one doctor ages as the full one does.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/recfile.h"
#include "ledger/aging.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace qx::ledger {

// One item as shown: its value counts towards the balance (payments
// negative); `open` is what of it ages, nothing when it is not open.
struct ShownItem {
    std::string date{};          // as stored: mmddyy, or 9 characters when deferred
    std::string description{};
    std::string kind{};          // "  PMT", "  ADJ", or "" for a charge
    std::string paymentName{};   // the payment kind's ledger name ("  Cash"), "" for no payment
    int units = 1;
    int doctor = 0;              // code characters 1-2
    patients::LedgerFile file = patients::LedgerFile::kCharges;
    std::string code{};          // the code string of a charge or account item
    int paymentKind = 0;         // 1..13 for a payment (an unknown kind as 1)
    bool payment = false;
    std::int64_t value = 0;
    std::optional<std::int64_t> open{};
};

// ":UPS" (transaction drive): record patient number + 1 begins with the
// date of the patient's last statement ("000000" none).
inline constexpr std::string_view kStatementSentFile = ":UPS";
inline constexpr int kStatementSentLength = 35;

// The files a ledger is read from, open for the object's life: the patient
// master, the three chain files and the standard procedure list (fees and
// descriptions of charges).
class LedgerSources {
public:
    explicit LedgerSources(Loc loc = Loc::current());
    const patients::PatientMaster& master() const { return master_; }
    const patients::LedgerFiles& files() const { return files_; }
    patients::PmasHeader header;  // read at opening; Refresh reads it again
    void Refresh(Loc loc = Loc::current());
    // The fee (cents) and description of procedure `index` (0 and "" when
    // the list has no such record).
    std::pair<std::int64_t, std::string> Procedure(int index, Loc loc = Loc::current()) const;
    std::string_view StateAid() const { return stateAid_; }
    // The date (mmddyy) of the patient's last statement from ":UPS", "" for
    // none or without the file.
    std::string StatementDate(long record, Loc loc = Loc::current()) const;

private:
    patients::PatientMaster master_;
    patients::LedgerFiles files_;
    std::optional<ScopedRecordFile> procedures_;
    std::optional<ScopedRecordFile> statements_;
    // Procedures read so far: a ledger names few codes many times.
    mutable std::unordered_map<int, std::pair<std::int64_t, std::string>> procedureCache_;
    std::string stateAid_;
};

// The shown form of a chain item.
ShownItem MakeShownItem(const LedgerSources& src, const patients::ItemData& d, Loc loc = Loc::current());

struct PatientLedger {
    long record = 0;                 // ":PMAS" record
    bool deleted = false;            // "*": nothing else is read
    patients::PatientRecord patient;
    std::vector<ShownItem> items;
    std::string damage{};            // why the walk stopped early ("" when sound)
    Aging aging;                     // of the whole chain at WorkDate, credit applied
};

// Reads and ages the ledger of the live patient at `record` (WorkDate of
// the block unless `workDate` is given).
PatientLedger ReadLedger(const LedgerSources& src, long record, std::string_view workDate = {},
                         Loc loc = Loc::current());

// The options of a printed run.
struct LedgerFilter {
    int doctor = 0;                  // 0 = every doctor
    std::string from{}, to{};        // mmddyy; empty = no range
    bool payments = true;
    // True when `item` is one of the lines shown (WorkDate sets the century
    // window of the range).
    bool Shows(const ShownItem& item, std::string_view workDate = {}) const;
};

// The family of a head of account: its members in chain order.
struct Family {
    std::vector<long> members;       // ":PMAS" records, the head not included
    bool invalid = false;            // the walk met a member it cannot take
};
inline constexpr std::string_view kInvalidFamilyText =
    "ERROR  -  INVALID FAMILY ACCOUNT MEMBER, PLEASE RUN KINMEND.";

// True when the patient heads a family (names no head, links a member).
bool IsFamilyHead(const patients::PatientRecord& p);
// Walks the members from the head's next-member link. A member that is
// deleted, outside the file, names another head, or comes round again ends
// the walk with `invalid` set.
Family WalkFamily(const LedgerSources& src, long head, const patients::PatientRecord& headRecord,
                  Loc loc = Loc::current());

}  // namespace qx::ledger
