// The claims-service digit of the patient records (position 201: 1 when
// policy #1's company is approved for the electronic claims service, plus 2
// when policy #2's is), brought up to date after the approval of companies
// changed in the insurance-company program.
#pragma once
#include <functional>

#include "reflists/approvals.h"

namespace qx::patients {

// How often the progress is shown: every this many patient records.
inline constexpr long kClaimsProgressStep = 250;

struct ClaimsUpdate {
    long patients = 0;   // live patients with a policy
    long rewritten = 0;  // records whose digit changed
};

// For every live patient with a policy: bit 1 follows a change of policy
// #1's company, bit 2 one of policy #2's; the bits of other companies, and
// that of a policy whose record cannot be read, stay as they were; a digit
// other than 0-3 counts as 0. A record is rewritten only when its digit
// changes, all its other characters as they were; the rewrites are one unit
// of work in the journal of "PMSLOCK", which the caller holds. `progress` is given the patient number every
// kClaimsProgressStep records and at the end.
ClaimsUpdate UpdateClaimsDigits(const ApprovalChanges& changes,
                                const std::function<void(long patient)>& progress = {});

}  // namespace qx::patients
