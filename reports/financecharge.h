// Finance charges: once a month, every patient of a range whose balance is
// overdue beyond an aging category gets a "FINANCE CHG. " item on his
// ledger. The aging is the ledger's one routine; each patient's writes (the
// item, the header, the old tail, the patient record, the balance, the
// doctor's billing totals and the kind-1 record of the station's daily
// batch) are one unit of work in the patient-file lock's journal, so a run
// stopped anywhere leaves each patient charged whole or not at all, and a
// second run in the same month charges nobody twice.
//
//   qx::reports::FinanceChargeSettings s{...};
//   qx::reports::FinanceCharges run(s, doctorCount, station);  // the locks held
//   const auto outcome = run.Charge(record);
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "ledger/patientledger.h"

namespace qx::reports {

// A typed annual percentage rate (digits with at most one point, below 100)
// in ten-thousandths of a percent; nothing when it is no such rate.
std::optional<long> ParseRate(std::string_view typed);
// The rate as the item's text shows it ("18", "1.5").
std::string RateText(long rate);
// The monthly charge on `base` cents at `rate` (ParseRate): rate / 12 of
// the base, rounded to the cent (half up); 0 for a base of 0 or less.
std::int64_t FinanceCharge(std::int64_t base, long rate);

struct FinanceChargeSettings {
    std::string exclude1 = "XXX", exclude2 = "XXX";  // insurance codes, "XXX" none
    long rate = 0;                                   // ParseRate
    int category = 1;                                // over 30 x category days
    int doctor = 0;                                  // 0 every doctor
    long first = 1, last = 1;                        // patient numbers
};

// The description of the item: "FINANCE CHG. " rate "% BAL >" days " DAYS".
std::string FinanceChargeText(const FinanceChargeSettings& s);

enum class ChargeOutcome {
    kCharged,
    kDeleted,          // "*"
    kOtherDoctor,      // not the doctor chosen
    kExcluded,         // a policy with an excluded company
    kEmptyChain,       // nothing to charge
    kDamaged,          // the chain cannot be walked to its end
    kChargedThisMonth, // a finance charge dated in WorkDate's month already
    kNothingDue,       // the charge comes to less than a cent
    kNoSuchDoctor,     // the patient's doctor is outside 1..count
};

struct PatientCharge {
    ChargeOutcome outcome = ChargeOutcome::kNothingDue;
    std::int64_t charge = 0;  // cents
    std::string link{};       // of the new item
    int doctor = 0;
};

// The run over the patient files. The caller holds ":PMSLOCK" and
// ":DOCLOCK" for the object's life.
class FinanceCharges {
public:
    FinanceCharges(FinanceChargeSettings settings, int doctorCount, std::string station,
                   Loc loc = Loc::current());
    // Charges the patient at ":PMAS" record `record` when he is due.
    PatientCharge Charge(long record, Loc loc = Loc::current());
    // The ":PMAS" header as the run last wrote it.
    const patients::PmasHeader& Header() const { return header_; }

private:
    FinanceChargeSettings settings_;
    int doctorCount_;
    std::string station_;
    std::string text_;
    ledger::LedgerSources src_;
    patients::PmasHeader header_;
};

}  // namespace qx::reports
