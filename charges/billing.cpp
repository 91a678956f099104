// The insurance billing queue and the merge of a claim type's queue into it.
#include "charges/billing.h"

#include <cmath>

#include "common/drives.h"
#include "common/strings.h"

namespace qx::billing {

std::string BillingFile() { return OnDrive(Drive::PatientFiles, kBillingQueue); }

std::string ClaimQueueFile(std::string_view id) { return OnDrive(Drive::PatientFiles, Cat(":IF", id)); }

namespace {

// A queue entry as a record number; 0 for anything that names no record.
long RecordNumber(double v)
{
    // Written as a negation so that NaN is refused too; the upper bound keeps the cast below
    // within a 32-bit long.
    if (!(v >= 1 && v < 1e9)) return 0;
    const double whole = std::floor(v + 0.5);
    // Tolerates rounding in the stored number: 41.9999999 gives 42, while 41.5 gives 0.
    return std::fabs(v - whole) < 1e-6 ? static_cast<long>(whole) : 0;
}

// Hands the name back so that the constructor can create a missing file in the same expression
// that opens it.
const std::string& Opened(const std::string& name, int length, const Loc& loc)
{
    if (!FileExists(name)) {
        const int no = FreeFileNumber(loc);
        CreateRecordFile(name, length, no, 1, 0, loc);
        CloseFile(no, loc);
    }
    return name;
}

}  // namespace

BillingQueue::BillingQueue(Loc loc) : file_(Opened(BillingFile(), kBillingLength, loc), kBillingLength, loc)
{
    // Records holding 0 count towards the end as well, so an append never fills their place: with
    // 5 records, two of them 0, the next goes to record 6.
    end_ = RecordCount(file_.no(), loc);
    queued_.reserve(static_cast<std::size_t>(end_) * 2 + 16);
    for (long k = 1; k <= end_; ++k)
        if (const long r = RecordNumber(schema::ReadSchema<QueueEntry>(file_.no(), k, loc).record)) queued_.insert(r);
}

bool BillingQueue::Add(long record, Loc loc)
{
    if (record <= 0 || Contains(record)) return false;
    // The end and the set change only after the write, so one that raises leaves both as they
    // were.
    schema::WriteSchema(file_.no(), end_ + 1, QueueEntry{static_cast<double>(record)}, loc);
    ++end_;
    queued_.insert(record);
    return true;
}

// Writes nothing itself. The end moves at once, so with 7 records Reserve returns 8 and a
// following Add writes record 9.
long BillingQueue::Reserve(long record)
{
    if (record <= 0 || Contains(record)) return 0;
    queued_.insert(record);
    return ++end_;
}

long MergeClaimQueue(std::string_view id, const std::function<void(long)>& shown, Loc loc)
{
    const std::string name = ClaimQueueFile(id);
    if (!FileExists(name)) return 0;
    long added = 0;
    {
        BillingQueue queue(loc);
        ScopedRecordFile in(name, 0, loc);
        QueueEntry e;
        while (TrapFile(in.no(), [&] { schema::ReadSchemaFields(in.no(), e, loc); })) {
            const long record = RecordNumber(e.record);
            // Add refuses 0 as well as a number met earlier in this same file, so neither is
            // counted or shown.
            if (!queue.Add(record, loc)) continue;
            ++added;
            if (shown) shown(record);
        }
        in.Close(loc);
        queue.Close(loc);
    }
    // Deleted last, after both files are closed: if an error is raised before this, the file
    // remains, and merging it again passes over the numbers already queued.
    DeleteFile(name);
    return added;
}

}  // namespace qx::billing
