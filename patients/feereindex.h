// The fee re-index: after codes were changed or deleted, the charges posted
// before each change are re-pointed to kept copies of the old records, so an
// old charge still shows the code and fee it was posted with.
//
// Beside the change log lies a small journal ":CHRVSB" (record length 20,
// one number per record): record 1 the first record number of the copies
// once the re-index has fixed it (0 before), record 1 + g the boundary of
// log group g, the next free charge record when that change was logged.
// Only the charges below a group's boundary took the old values.
//
// Order of the writes, so that a rerun after a stop anywhere gives the files
// of an uninterrupted run: a change writes its boundary, then its log group,
// then the lists; the re-index writes the copies' first number, then every
// copy to every list, then the rewritten charge file (a whole-file rewrite
// renamed into place), gives the patient files back, then deletes the log,
// then the journal. A rerun over charges already re-pointed moves nothing
// again, and charges posted meanwhile lie above every boundary.
#pragma once
#include <vector>

#include "reflists/proccodes.h"

namespace qx::proccodes {

inline constexpr std::string_view kJournalName = ":CHRVSB";
inline constexpr int kJournalRecordLength = 20;

// Logs a change or deletion of one record: its boundary, then the group (a
// record per existing list with the old values).
void NoteChange(const std::vector<LogRecord>& group);

enum class ReindexResult {
    kNothingDue,   // no log
    kDone,         // charges re-pointed, log and journal gone
    kKept,         // not possible now (patient files busy, no record numbers left): log kept
    kLogUnusable,  // a log that does not fit the lists: kept, nothing changed
    kUnfinished,   // begun earlier and not possible now: nothing may be added to the lists
};

// Runs the re-index when the log holds records, with its screen. The caller
// holds the list lock; on kLogUnusable and kUnfinished it leaves without
// touching the lists.
ReindexResult ReindexPostedCharges(const std::vector<const FeeList*>& lists);

}  // namespace qx::proccodes
