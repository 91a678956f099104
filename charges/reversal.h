// Reversal of a ledger item: the items a run offers, and the reversal of a
// charge or a refund. A reversal never deletes an item nor changes its
// amount: the old item is marked reversed ("23" at positions 8-9 of its
// code string, settled), a new ":TRANSRC2" item with the opposite amount
// ends the chain, and the balance, the doctor's totals, the cross-posting
// totals and the audit records in ":DTR1" follow.
//
// The caller holds ":PMSLOCK" and ":DOCLOCK" for a reversal.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "patients/ledger.h"

namespace qx::charges {

enum class ReversalRun { kCharge, kRefund, kPayment };

// The kind word of a run ("charge", "refund", "payment").
std::string_view RunWord(ReversalRun run);

// Position 9 of a code string: "3" marks a reversed item.
bool MarkedReversed(std::string_view code);
// The code string with "23" at positions 8-9 (padded to 9 with "0").
std::string WithReversedMark(std::string_view code);

inline constexpr std::string_view kRefundPrefix = "REFUND: ";

// One offered item.
struct ReversalCandidate {
    patients::LedgerItem item;
    std::string date;          // mmddyy as stored
    std::string code;          // the procedure code, or the ":TRANSRC2" code
    std::string description;
    std::int64_t amount = 0;   // the item's amount (a charge: units x fee)
    bool reversed = false;     // reversed in this run
};

// The code string of a charge or an account item ("" for a payment).
const std::string& CodeStringOf(const patients::ItemData& d);

// ":RVS" record `procedure`: its code, description and fee; an empty code
// and 0 when the list lacks it.
struct ProcedureFee {
    std::string code, description;
    std::int64_t fee = 0;
};
using FeeLookup = std::function<ProcedureFee(int procedure)>;
// Reads ":RVS" (open for the object's life).
FeeLookup StandardFeeLookup();

// The amount of a ":TRANSREC" charge: units x the fee.
std::int64_t ChargeAmount(const patients::ChargeItem& c, const ProcedureFee& fee);

// The items of `walk` a charge or refund run offers, oldest first.
std::vector<ReversalCandidate> ChargeRunCandidates(const std::vector<patients::LedgerItem>& walk, ReversalRun run,
                                                   const FeeLookup& fees);

// What a reversal needs besides the item.
struct ReversalContext {
    long patientRecord = 0;    // ":PMAS" record
    int patientDoctor = 1;
    int diskNumber = 1;
    std::string workDate;      // mmddyy
};

// Why a reversal was not made.
enum class ReversalRefusal { kNone, kChanged, kNoSuchDoctor };

// Reverses the charge or refund `c` offered in `run`: the patient's chain
// is walked afresh and the item must be as listed (still offered, same
// amount), else kChanged and nothing is written. A treating doctor outside
// 1..`doctorCount` gives kNoSuchDoctor, nothing written. Returns the new
// item's link in `newLink`.
ReversalRefusal ReverseChargeOrRefund(ReversalRun run, const ReversalCandidate& c, const ReversalContext& ctx,
                                      int doctorCount, const FeeLookup& fees, std::string* newLink = nullptr,
                                      Loc loc = Loc::current());

}  // namespace qx::charges

namespace qx::charges {

// ---------------------------------------------------------------------------
// The payment run
// ---------------------------------------------------------------------------

// One entry of a payment run, in chain order: a charge something was paid
// on, or a payment ("A" a plain one, "S" one over a range of dates, "B" one
// that names the charge it pays).
struct PaymentRunEntry {
    char form = 'C';
    patients::LedgerItem item;
    std::int64_t amount = 0;   // a charge: paid on it so far; a payment: its amount
    std::int64_t full = 0;     // a charge: its amount; a payment: the balance after it
    int kind = 0;              // a payment's kind
    int status = 0;            // a payment's status (1 or another)
    std::string date{};          // as stored
    std::string description{};   // a payment's
    std::string procedure{};     // a charge's procedure code
    bool IsPayment() const { return form != 'C'; }
};

std::vector<PaymentRunEntry> PaymentRunEntries(const std::vector<patients::LedgerItem>& walk, const FeeLookup& fees);

// What the payment at `chosen` paid: the earlier payments are replayed on
// the charges before them in chain order (each with its own form and
// range), then the chosen one; each charge it reached with the part, and
// what reached no charge.
struct PaymentCoverage {
    std::vector<std::pair<std::size_t, std::int64_t>> parts;  // entry index, cents
    std::int64_t unattributed = 0;
};
PaymentCoverage CoverageOf(const std::vector<PaymentRunEntry>& entries, std::size_t chosen,
                           std::string_view workDate);

// The date range of an "S" payment's description ("##/## - ##/##/##"), as
// DateKey values; false when it holds none.
bool PaymentRange(std::string_view description, std::string_view workDate, long& from, long& to);

// Reverses the payment at `chosen` of `listed` (the entries as shown): the
// chain is walked afresh and must be as listed up to the payment, else
// kChanged; a doctor outside 1..`doctorCount` gives kNoSuchDoctor (the
// number in `badDoctor`); nothing is written then.
ReversalRefusal ReversePayment(const std::vector<PaymentRunEntry>& listed, std::size_t chosen,
                               const ReversalContext& ctx, int doctorCount, const FeeLookup& fees,
                               int* badDoctor = nullptr, Loc loc = Loc::current());

}  // namespace qx::charges
