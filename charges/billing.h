// The insurance billing queue ":BILLING" (patient-file drive, record length
// 10): record k holds the ":PMAS" record number of a patient queued for
// insurance billing, in order of queueing from record 1; the end of the file
// ends the queue. A patient stands in it at most once. Posting queues a
// patient whose claim asks for billing, the billing run merges the queue of
// a claim type into it, and the posting of printed claims queues a patient
// again for the next insurance.
//
// The claim printers print the patients of the queue and may take records
// out of it: a record holding 0 (or nothing) stands for nobody.
//
// Every writer holds the patient-file lock.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "common/errors.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "patients/files.h"

namespace qx::billing {

inline constexpr std::string_view kBillingQueue = patients::kBilling;
inline constexpr int kBillingLength = patients::kBillingLength;

// A record of ":BILLING", and a line of a claim type's queue: the ":PMAS"
// record number of a queued patient.
struct QueueEntry {
    double record = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::R(r.record)}; }
};

// PatientFileDrive + ":BILLING".
std::string BillingFile();

// The queue, open on a free file number (created empty when missing), read
// once: a look-up does not search the file.
class BillingQueue {
public:
    explicit BillingQueue(Loc loc = Loc::current());

    bool Contains(long record) const { return queued_.count(record) != 0; }
    // Appends `record` at the end unless it is queued; true when appended.
    bool Add(long record, Loc loc = Loc::current());
    // For a writer that gathers its changes: the record at which `record`
    // is to be written (taken as queued from now on), 0 when it is queued.
    long Reserve(long record);
    // Records in the file (the end of the queue).
    long End() const { return end_; }
    void Close(Loc loc = Loc::current()) { file_.Close(loc); }

private:
    ScopedRecordFile file_;
    std::unordered_set<long> queued_;
    long end_ = 0;
};

// The printed claims not yet posted (":UPIF", written by the claim
// printers, posted by QXBIU), and the mark of that posting's progress,
// which stays after it (saying it is done) until the next billing run.
inline constexpr std::string_view kPrintedClaims = ":UPIF";
inline constexpr std::string_view kPostingMark = ":UPIFMARK";

// The queue of a claim type, ":IF" + id on the patient-file drive: one
// ":PMAS" record number a line, appended for the billing run of that type.
std::string ClaimQueueFile(std::string_view id);

// Merges the queue of claim type `id` into ":BILLING" and deletes it: every
// number not queued yet is appended once, in the order of the queue, and
// `shown` is called with it. A missing queue does nothing. Returns how many
// were appended.
long MergeClaimQueue(std::string_view id, const std::function<void(long)>& shown = {},
                     Loc loc = Loc::current());

}  // namespace qx::billing
