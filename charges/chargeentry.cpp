// The shared pieces of charge entry and batch charges.
#include "charges/chargeentry.h"

#include <algorithm>
#include <map>

#include "common/chain.h"
#include "common/drives.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/screen.h"
#include "common/strings.h"
#include "common/console.h"
#include "patients/files.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "reflists/codeindex.h"
#include "reflists/codelist.h"

namespace qx::charges {

namespace {

using patients::kDxListLength;
using patients::kOtodxLength;
constexpr int kIcdLength = 42;

// Returns exactly w characters, cut or filled with blanks: "FLU" at width 5 gets two blanks behind
// it.
std::string Fit(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

// The first field of record r, or nothing when it cannot be read.
std::optional<std::string> FirstFieldOf(int fileNo, long r)
{
    std::string field;
    const auto err = TrapAny([&] { ReadRecord(fileNo, r, "s", {field}); });
    if (err) return std::nullopt;
    return field;
}

}  // namespace

std::string ProviderFile() { return OnDrive(Drive::SystemFiles, "PROVIDER"); }

std::optional<Provider> ReadProvider(int index, Loc loc)
{
    const std::string name = ProviderFile();
    if (index < 1 || !FileExists(name)) return std::nullopt;
    ScopedRecordFile f(name, kProviderLength, loc);
    // Records count from 1, so an index equal to the count is still valid. Like a failed read
    // below, a higher one gives no provider instead of an error.
    if (index > RecordCount(f.no(), loc)) return std::nullopt;
    Provider p;
    const auto err = TrapAny([&] { p = schema::ReadSchema<Provider>(f.no(), index, loc); });
    if (err) return std::nullopt;
    return p;
}

// Looks for the key, picks a record, lets `write` fill it (called with the file number and the
// record number) and then enters the key in the index. The list's lock is taken before the scan
// and released after the index entry, so two stations taking that lock cannot pick the same free
// record.
ListAdd AddToIndexedList(std::string_view listCode, std::string_view key,
                         const std::function<void(int, int)>& write, Loc loc)
{
    const CodeList* list = FindCodeList(listCode);
    if (!list) Raise(Err::FC, 0, loc);
    HeldLock lock = AcquireLock(list->LockName, list->GroupName, 24, loc);
    if (!lock) return {AddResult::kLockBusy, 0};
    const std::string data = OnDrive(Drive::SystemFiles, list->DataName.substr(1));
    const std::string index = OnDrive(Drive::SystemFiles, list->IndexName.substr(1));
    if (!FileExists(data)) {
        const int no = FreeFileNumber(loc);
        CreateRecordFile(data, list->DataRecordLength, no, 1, 0, loc);
        CloseFile(no, loc);
    }
    ScopedRecordFile f(data, list->DataRecordLength, loc);
    const int limit = ListLimitOfInstallation();
    const long n = std::min<long>(RecordCount(f.no(), loc), limit);
    int free = 0;
    const std::string wanted = Trim(key);
    // The scan goes on past a deleted record because the key may stand further on. With records 3
    // and 8 deleted, a new key gets 3, but a key found at 12 returns kAlreadyRecorded with 12.
    for (long r = 1; r <= n; ++r) {
        const std::optional<std::string> field = FirstFieldOf(f.no(), r);
        // An unreadable record is neither a match nor free, so it is not overwritten.
        if (!field) continue;
        if (*field == kDeletedField) {
            if (free == 0) free = static_cast<int>(r);
        } else if (Trim(*field) == wanted) {
            return {AddResult::kAlreadyRecorded, static_cast<int>(r)};
        }
    }
    // The file grows only when no deleted record can be reused. At a limit of 500 with 500 live
    // records, end is 501 and the list is full; one deleted record among them would still take the
    // key.
    if (free == 0) {
        const long end = RecordCount(f.no(), loc) + 1;
        if (end > limit) return {AddResult::kFull, 0};
        free = static_cast<int>(end);
    }
    // The data record is written and its file closed before the index is touched, so a write that
    // raises leaves no index entry pointing at an unfilled record.
    write(f.no(), free);
    f.Close(loc);
    if (!FileExists(index)) CreateEmptyIndexFile(index);
    InsertIndexEntry(index, key, free, loc);
    lock.Release();
    return {AddResult::kAdded, free};
}

std::optional<WorkDiagnosis> ReadDiagnosisCode(long index, Loc loc)
{
    const std::string name = OnDrive(Drive::SystemFiles, "ICD");
    if (index < 1 || !FileExists(name)) return std::nullopt;
    ScopedRecordFile f(name, kIcdLength, loc);
    if (index > RecordCount(f.no(), loc)) return std::nullopt;
    CodeRecord r;
    if (TrapAny([&] { r = ReadCodeRecord(f.no(), index, loc); })) return std::nullopt;
    if (r.Deleted() || r.Code.empty()) return std::nullopt;
    // The last value is 1 for a code of the list; ReadPatientDiagnoses puts 0 there for a one-time
    // code.
    return WorkDiagnosis{PadCode(r.Code), Fit(r.Text, 27), index, 1};
}

long FindDiagnosisCode(std::string_view code, Loc loc)
{
    const std::string name = OnDrive(Drive::SystemFiles, "ICD");
    if (!FileExists(name)) return 0;
    ScopedRecordFile f(name, kIcdLength, loc);
    // Both sides go through PadCode, so a difference in padding does not hide a match.
    const std::string wanted = PadCode(code);
    const long n = std::min<long>(RecordCount(f.no(), loc), kListScanLimit);
    for (long r = 1; r <= n; ++r) {
        const std::optional<std::string> field = FirstFieldOf(f.no(), r);
        if (field && *field != kDeletedField && PadCode(*field) == wanted) return r;
    }
    return 0;
}

std::vector<WorkDiagnosis> ReadPatientDiagnoses(long firstRecord, Loc loc)
{
    std::vector<WorkDiagnosis> out;
    const std::string dx = patients::TransactionFile(patients::kDxList);
    if (firstRecord < 1 || !FileExists(dx)) return out;
    ScopedRecordFile f(dx, kDxListLength, loc);
    const long count = RecordCount(f.no(), loc);
    const std::string oto = patients::TransactionFile(patients::kOtodx);
    long r = firstRecord;
    // A link outside the file ends the chain. The step count is needed besides the size of `out`:
    // in a chain running 5, 9, 5 whose codes are deleted, nothing is added and the size alone
    // would never stop it.
    for (int steps = 0; r >= 1 && r <= count && out.size() < kMostDiagnoses && steps <= count; ++steps) {
        double ref = 0, owner = 0, next = 0;
        ReadRecord(f.no(), r, "rrr", {ref, owner, next}, loc);
        // From kOneTimeBase up, the reference names a one-time code: kOneTimeBase + 12 is record
        // 12 of that file. The index handed out keeps the base, so the two sorts stay distinct.
        const long reference = static_cast<long>(ref);
        if (reference >= kOneTimeBase) {
            if (FileExists(oto)) {
                ScopedRecordFile o(oto, kOtodxLength, loc);
                std::string code, text;
                double patient = 0;
                if (!TrapAny([&] { ReadRecord(o.no(), reference - kOneTimeBase, "ssr", {code, text, patient}, loc); }))
                    out.push_back({PadCode(code), Fit(text, 27), reference, 0});
            }
        } else if (const auto d = ReadDiagnosisCode(reference, loc)) {
            out.push_back(*d);
        }
        r = static_cast<long>(next);
    }
    return out;
}

// Looks for the code under the fee schedule and, on the way, remembers the entry under the code as
// typed, which the caller gets separately as `standard`.
Pricing PriceCode(std::string_view code, char feeSchedule, Loc loc)
{
    Pricing p;
    const std::string typed(code);
    // The schedule letter takes the sixth place and what follows it is kept: "12345 26" under
    // schedule B becomes "12345B26".
    p.key = Left(typed, 5) + feeSchedule + Mid(typed, 7, 2);
    // With a blank schedule, or its letter already typed, only the exact code is looked for and
    // `standard` stays empty.
    const bool asTyped = feeSchedule == ' ' || (typed.size() >= 6 && typed[5] == feeSchedule);
    const std::string name = proccodes::FeeListFile(proccodes::kFeeLists[0]);
    if (!FileExists(name)) return p;
    ScopedRecordFile f(name, proccodes::kRecordLength, loc);
    proccodes::ProcedureCode e;
    for (long r = 1; r <= proccodes::kMaxRecord && proccodes::ReadCode(f.no(), r, e, loc); ++r) {
        if (!e.Live()) continue;
        if (asTyped) {
            if (e.Code == typed) {
                p.match = PricedEntry{e, r};
                break;
            }
        } else if (e.Code == p.key) {
            p.match = PricedEntry{e, r};
            // A match ends the scan, while a standard entry does not, since the schedule's own may
            // come later. With the typed code at record 4 and the key at 90, both are returned;
            // with the key at 2, `standard` is empty even though record 4 exists.
            break;
        } else if (e.Code == typed && !p.standard) {
            p.standard = PricedEntry{e, r};
        }
    }
    return p;
}

// The comparison is exact, so "X", an empty answer or lower case is not permanent.
bool IsPermanentAnswer(std::string_view a) { return a == "Y" || a == "N" || a == "YBL" || a == "YNIF"; }

std::string SlashedDate(std::string_view d)
{
    // "010599" becomes "01/05/99"; a shorter text is returned unchanged, and characters after the
    // sixth are dropped.
    if (d.size() < 6) return std::string(d);
    return std::string(d.substr(0, 2)) + "/" + std::string(d.substr(2, 2)) + "/" + std::string(d.substr(4, 2));
}

// Encodes the claim in a fixed order: dates, diagnoses, charge lines, doctors' totals. Nothing is
// written to a batch here, so a record that is too long raises before any part of the claim is
// stored.
BatchAppend BuildClaimRecords(const ClaimToRecord& c, Loc loc)
{
    BatchAppend out;
    if (c.work && c.work->changed) {
        const std::string& claim = c.work->claim;
        // The two date records carry the current doctor, whereas all later records carry the
        // patient's doctor. The second leaves referrer, laboratory and facility at 0.
        ClaimDatesRecord first{.patient = c.patient, .disk = c.disk, .doctor = c.currentDoctor,
                               .referrer = c.work->referrer, .part = Left(claim, kFirstClaimPart),
                               .laboratory = c.laboratory, .facility = c.facility};
        ClaimDatesRecord second{.patient = c.patient, .disk = c.disk, .doctor = c.currentDoctor,
                                .part = Mid(claim, kFirstClaimPart + 1)};
        out.Add(first, loc).Add(second, loc);
    }
    if (c.work && c.work->permanent) {
        // Goes out even when there are no diagnoses, because a count of 0 is what clears the
        // patient's list.
        out.Add(DiagnosisHeaderRecord{.patient = c.patient, .doctor = c.patientDoctor, .disk = c.disk,
                                      .count = static_cast<int>(c.work->diagnoses.size())},
                loc);
        // Only an index from 0 to 100000 counts as listed: 250 gives 1, while -1 and a one-time
        // reference such as 1000012 give 0.
        for (const WorkDiagnosis& d : c.work->diagnoses)
            out.Add(DiagnosisLineRecord{.patient = c.patient, .doctor = c.patientDoctor, .disk = c.disk,
                                        .listed = (d.index >= 0 && d.index <= 100000) ? 1 : 0,
                                        .code = Fit(d.code, 7), .description = Fit(d.description, 27),
                                        .index = d.index},
                    loc);
    }
    // An answer of "N" still delivers the changed dates and diagnoses above, but no charge lines
    // or totals.
    if (c.answer == "N" || c.lines.empty()) return out;
    // Keyed by the line's doctor, so each gets one total, in ascending order: lines of 5000, 2000
    // and 1000 cents for doctors 3, 1 and 3 give 2000 for 1 and then 6000 for 3.
    std::map<int, std::int64_t> totals;
    for (const ChargeLine& l : c.lines) {
        const std::int64_t charge = l.Charge();
        LineStringParts parts{.doctor = l.doctor, .place = l.place, .pointers = l.pointers, .answer = c.answer,
                              .partialStatements = c.partialStatements, .remark = l.Remark(), .charge = charge};
        // The doctor field is the patient's; the line's own doctor travels in the line string. A
        // listed line stores its list index as the code and adds no type of service.
        ChargeLineRecord r{.patient = c.patient, .doctor = c.patientDoctor, .disk = c.disk,
                           .listed = l.listed ? 1 : 0,
                           .dateField = ServiceDateField(l.date, l.days, l.units),
                           .code = l.listed ? std::to_string(l.index) : l.code,
                           .description = l.description, .charge = charge,
                           .lineString = LineString(parts, loc) + (l.listed ? std::string() : l.typeOfService)};
        out.Add(MakeChargeLine(r), loc);
        totals[l.doctor] += charge;
    }
    for (const auto& [doctor, total] : totals)
        out.Add(DoctorAmountRecord{.patient = c.patient, .disk = c.disk, .doctor = c.patientDoctor,
                                   .doctor5 = doctor, .text6 = c.answer, .amount = total},
                loc);
    return out;
}

}  // namespace qx::charges
