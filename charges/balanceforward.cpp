/*
 * Passes a registered balance forward on to the doctor's totals and then, as a single item, to
 * this terminal's batch, or does neither when the registration has no ledger link.
 */
#include "charges/balanceforward.h"

#include "charges/batch.h"
#include "common/chain.h"
#include "reflists/doctors.h"

namespace qx::charges {

void CountBalanceForward(const patients::Recorded& r, std::int64_t cents, Loc loc)
{
    if (r.balanceLink.empty()) return;
    doctors::AddToBillingTotals(r.doctor, cents, loc);
    LedgerAuditRecord audit;
    audit.kind = 1;
    audit.patient = r.record;
    audit.disk = r.disk;
    audit.doctor = r.doctor;
    audit.workDate = Block().WorkDate;
    // A single item makes a range that starts and ends at the same link.
    audit.firstLink = audit.lastLink = r.balanceLink;
    BatchAppend records;
    records.Add(audit, loc);
    AppendToBatch(Block().TerminalNumber, records, loc);
}

}  // namespace qx::charges
