// The daily batch: record layouts, the one append and posting's reads.
#include "charges/batch.h"

#include <chrono>
#include <thread>

#include "common/drives.h"
#include "common/chain.h"
#include "common/files.h"
#include "common/journal.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace qx::charges {

namespace {

BatchHeader ReadHeaderOf(int no, Loc loc)
{
    BatchHeader h;
    // An empty (just made) batch has no record 1 yet: (2, 2).
    if (RecordCount(no, loc) >= 1) schema::ReadSchema(no, 1, h, loc);
    return h;
}

}  // namespace

std::string BatchName(std::string_view station)
{
    return OnDrive(Drive::SystemFiles, "DTR" + std::string(station));
}

std::string ServiceDateField(std::string_view d, int rangeDays, int units)
{
    auto right3 = [](int v) {
        std::string s = std::to_string(v);
        return s.size() >= 3 ? s.substr(s.size() - 3) : std::string(3 - s.size(), ' ') + s;
    };
    std::string f(d.substr(0, 6));
    f.resize(6, ' ');
    return f + (rangeDays > 0 ? right3(rangeDays) : std::string(3, ' ')) + right3(units);
}

std::string LineString(const LineStringParts& p, Loc loc)
{
    std::string s = patients::Digits(p.doctor, 2, loc) + patients::Digits(p.place, 2, loc);
    std::string ptr = p.pointers;
    ptr.resize(3, '0');
    s += ptr;
    const bool nif = p.answer == "YNIF";
    s += nif ? '2' : '0';
    char last = !nif && p.partialStatements ? '2' : '0';
    if (p.charge <= 0) last = '0';
    if (p.remark) last = '1';
    s += last;
    return s;
}

ChargeLineRecord MakeChargeLine(ChargeLineRecord r)
{
    r.open = r.charge <= 0 ? patients::kPaidInFull : 0;
    return r;
}

void BatchAppend::AddText(std::string text, Loc loc)
{
    if (text.size() > kBatchTextLimit) Raise(Err::ER, 0, loc);
    texts_.push_back(std::move(text));
}

AppendedRecords AppendToBatch(std::string_view station, const BatchAppend& records, Loc loc)
{
    return AppendToBatch(station, records, false, loc);
}

namespace {

AppendedRecords AppendUnderLock(const std::string& name, const BatchAppend& records, bool postAtOnce, const Loc& loc);

// A unit of work of the patient files (posting, a reversal) commits its
// writes, batch records and headers among them, through the patient lock's
// journal; one a stopped program left is finished at the next take of that
// lock. An append made before then would be written over by it (the old
// header put back, the claim no longer counted). So an append is made only
// while no such journal is pending: it waits out a commit under way (a
// matter of moments) and finishes a journal that stays by taking the lock.
constexpr int kJournalWaits = 100;  // tries, 10 ms apart

bool PatientJournalPending() { return FileExists(LockJournal(patients::kPatientLock)); }

void FinishPatientJournal(const Loc& loc)
{
    for (int i = 0; i < kJournalWaits && PatientJournalPending(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!PatientJournalPending()) return;
    HeldLock held = AcquireLock(patients::kPatientLock, patients::kPatientLockGroup, 24, loc);
    if (!held)
        RaiseWithDetail(Err::DW, 0,
                        "the patient files' last change is not finished: nothing was added to the daily batch", loc);
}

}  // namespace

AppendedRecords AppendToBatch(std::string_view station, const BatchAppend& records, bool postAtOnce, Loc loc)
{
    const std::string name = BatchName(station);
    for (;;) {
        {
            BatchFileLock lock(name, true, loc);
            if (!PatientJournalPending()) return AppendUnderLock(name, records, postAtOnce, loc);
        }
        FinishPatientJournal(loc);
    }
}

namespace {

AppendedRecords AppendUnderLock(const std::string& name, const BatchAppend& records, bool postAtOnce, const Loc& loc)
{
    ScopedRecordFile f(name, kBatchLength, loc);
    AppendedRecords out;
    out.before = ReadHeaderOf(f.no(), loc);
    if (RecordCount(f.no(), loc) < 1) schema::WriteSchema(f.no(), 1, out.before, loc);
    out.first = out.before.nextFree;
    long k = out.first;
    for (const std::string& t : records.Texts()) WriteRecordUsing(f.no(), k++, "&", {t}, loc);
    BatchHeader h = out.before;
    h.nextFree = k;
    if (postAtOnce) h.firstNotPosted = out.first;
    if (!records.empty()) schema::WriteSchema(f.no(), 1, h, loc);
    f.Close(loc);
    return out;
}

}  // namespace

BatchHeader ReadBatchHeader(std::string_view station, Loc loc)
{
    const std::string name = BatchName(station);
    if (!FileExists(name)) return {};
    ScopedRecordFile f(name, kBatchLength, loc);
    return ReadHeaderOf(f.no(), loc);
}

void SetFirstNotPosted(std::string_view station, long first, Loc loc)
{
    const std::string name = BatchName(station);
    BatchFileLock lock(name, false, loc);
    ScopedRecordFile f(name, kBatchLength, loc);
    BatchHeader h = ReadHeaderOf(f.no(), loc);
    h.firstNotPosted = first;
    schema::WriteSchema(f.no(), 1, h, loc);
    f.Close(loc);
}

long MarkAllPosted(std::string_view station, Loc loc)
{
    const std::string name = BatchName(station);
    BatchFileLock lock(name, false, loc);
    ScopedRecordFile f(name, kBatchLength, loc);
    BatchHeader h = ReadHeaderOf(f.no(), loc);
    h.firstNotPosted = h.nextFree;
    schema::WriteSchema(f.no(), 1, h, loc);
    f.Close(loc);
    return h.nextFree;
}

std::vector<PostingRecord> ReadBatch(std::string_view station, long from, long to, Loc loc)
{
    std::vector<PostingRecord> out;
    if (to <= from) return out;
    ScopedRecordFile f(BatchName(station), kBatchLength, loc);
    out.reserve(static_cast<std::size_t>(to - from));
    for (long k = from; k < to; ++k) out.push_back(schema::ReadSchema<PostingRecord>(f.no(), k, loc));
    return out;
}

}  // namespace qx::charges
