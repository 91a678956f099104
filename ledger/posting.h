// Posting of a station's daily batch into the master files: the patients'
// ledger chains and balances, claim dates, diagnosis lists, the doctors'
// totals, the cross-posting totals and the insurance billing queue.
//
// The batch is read in groups (one kind, one patient, at most 25 lines; a
// payment group also by its "YNS" marker; diagnoses uncut). The writes of
// the groups, the audit records they append to the batch and the batch
// header that counts them posted are gathered in the journal of the
// patient-file lock and committed together, a few hundred writes at a time,
// so a run stopped anywhere leaves every group whole or not posted, and the
// next run posts the rest.
// The caller holds ":PMSLOCK" and ":DOCLOCK".
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "common/errors.h"

namespace qx::posting {

// The record files posting creates when they are missing (":CROSS" with
// the date, ":CROSSPTR" with its next free, ":BILLING", ":DXLIST",
// ":OTODX"); QXNEWINS makes them for a new installation.
// ":CROSS" is dated by WorkDate (mm/dd/yy; empty without one).
void CreateMissingPostingFiles(Loc loc = Loc::current());
// Their designators on their drives.
std::vector<std::string> PostingFiles();

struct Progress {
    // Counts shown per group (patient number and what is posted) rather
    // than the running texts: stations other than 1 and the final update.
    bool counts = true;
};

// Posts the batch of `station` from its first record not posted to the
// next free as read at the start. `patients`: how many patients' groups
// of kinds 4, 5, 8, 9 may be posted (0 = no limit); `final`: the header
// ends at (next free, next free) whatever was posted.
struct RunResult {
    bool empty = false;  // nothing was to be posted
};
RunResult PostBatch(const std::string& station, long patients, bool final, const Progress& progress,
                    Loc loc = Loc::current());

// For the error trap: the ":PMAS" record of the group being posted, and the
// patient of the last ledger item read.
long CurrentPatientRecord();
long LastItemPatient();

}  // namespace qx::posting
