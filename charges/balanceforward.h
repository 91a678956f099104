// What a new patient's balance forward counts outside the patient files:
// the doctor's billing totals and the kind-1 record of the station's daily
// batch that posting and the reports read.
#pragma once
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "patients/registration.h"

namespace qx::charges {

// Adds the balance to the doctor's totals (":DOCLOCK" held by the caller)
// and appends the batch record (1, the ":PMAS" record, disk, doctor, 0,
// WorkDate, the item's link twice, 0, "", 0). Nothing without a balance
// forward.
void CountBalanceForward(const patients::Recorded& r, std::int64_t cents, Loc loc = Loc::current());

}  // namespace qx::charges
