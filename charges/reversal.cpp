#include "charges/reversal.h"

#include <algorithm>
#include <memory>
#include <variant>

#include "charges/batch.h"
#include "charges/cross.h"
#include "charges/unitwrites.h"
#include "patients/files.h"
#include "common/dates.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"

namespace qx::charges {

namespace pt = qx::patients;

std::string_view RunWord(ReversalRun run)
{
    switch (run) {
    case ReversalRun::kCharge: return "charge";
    case ReversalRun::kRefund: return "refund";
    case ReversalRun::kPayment: break;
    }
    return "payment";
}

bool MarkedReversed(std::string_view code) { return code.size() >= 9 && code[8] == '3'; }

std::string WithReversedMark(std::string_view code)
{
    std::string s(code);
    if (s.size() < 9) s.resize(9, '0');
    s[7] = '2';
    s[8] = '3';
    return s;
}

FeeLookup StandardFeeLookup()
{
    const std::string name = proccodes::FeeListFile(proccodes::kFeeLists[0]);
    auto file = FileExists(name) ? std::make_shared<ScopedRecordFile>(name, proccodes::kRecordLength) : nullptr;
    return [file](int procedure) {
        ProcedureFee out;
        proccodes::ProcedureCode c;
        if (file && procedure >= 1 && proccodes::ReadCode(file->no(), procedure, c))
            out = {c.Code, c.Description, c.Charge};
        return out;
    };
}

std::int64_t ChargeAmount(const pt::ChargeItem& c, const ProcedureFee& fee) { return fee.fee * c.units; }

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::vector<ReversalCandidate> ChargeRunCandidates(const std::vector<pt::LedgerItem>& walk, ReversalRun run,
                                                   const FeeLookup& fees)
{
    std::vector<ReversalCandidate> out;
    bool previousOffered = false;
    for (const pt::LedgerItem& it : walk) {
        ReversalCandidate c{.item = it, .date = {}, .code = {}, .description = {}};
        bool offered = false;
        if (const auto* ch = std::get_if<pt::ChargeItem>(&it.data)) {
            const ProcedureFee fee = fees(ch->procedure);
            c.date = ch->date;
            c.code = fee.code;
            c.description = fee.description;
            c.amount = ChargeAmount(*ch, fee);
            if (run == ReversalRun::kCharge) {
                const bool remark = StartsWith(fee.code, "REM") && fee.fee == 0;
                offered = (c.amount >= 0 && ch->open == 0) ||
                          (remark && previousOffered && !MarkedReversed(ch->code));
            }
        } else if (const auto* ai = std::get_if<pt::AccountItem>(&it.data)) {
            c.date = ai->date;
            c.code = ai->kind;
            c.description = ai->description;
            c.amount = ai->amount;
            const bool refund = StartsWith(ai->description, kRefundPrefix);
            if (run == ReversalRun::kRefund) {
                offered = refund && ai->kind != "PMT" && !MarkedReversed(ai->code);
            } else if (run == ReversalRun::kCharge && ai->kind != "PMT" && !refund) {
                const bool remark = StartsWith(ai->kind, "REM") && ai->amount == 0;
                offered = (ai->amount >= 0 && ai->open == 0) ||
                          (remark && previousOffered && !MarkedReversed(ai->code));
            }
        }
        if (offered) out.push_back(std::move(c));
        previousOffered = offered;
    }
    return out;
}

const std::string& CodeStringOf(const pt::ItemData& d)
{
    if (const auto* ch = std::get_if<pt::ChargeItem>(&d)) return ch->code;
    if (const auto* ai = std::get_if<pt::AccountItem>(&d)) return ai->code;
    static const std::string none;
    return none;
}

namespace {

}  // namespace

namespace {

// Record 4n of a doctor: the refunds' today, month to date, year to date.
constexpr int kRefundsField = 8;

std::string PmasName() { return pt::PatientFile(pt::kPmas); }
std::string LedgerName(pt::LedgerFile f)
{
    switch (f) {
    case pt::LedgerFile::kCharges: return pt::TransactionFile(pt::kTransrec);
    case pt::LedgerFile::kAccountItems: return pt::TransactionFile(pt::kTransrc2);
    case pt::LedgerFile::kPayments: break;
    }
    return pt::TransactionFile(pt::kPayments);
}
int LedgerLength(pt::LedgerFile f)
{
    switch (f) {
    case pt::LedgerFile::kCharges: return pt::kTransrecLength;
    case pt::LedgerFile::kAccountItems: return pt::kTransrc2Length;
    case pt::LedgerFile::kPayments: break;
    }
    return pt::kPaymentsLength;
}

void WriteItem(UnitWrites& u, const pt::LedgerItem& it, Loc loc)
{
    std::visit([&](const auto& d) { u.WriteAs(LedgerName(it.file), LedgerLength(it.file), it.record, d, loc); },
               it.data);
}

pt::LedgerItem ReadItem(const UnitWrites& u, pt::LedgerFile f, long record, Loc loc)
{
    pt::LedgerItem it{.file = f, .record = record, .data = {}};
    switch (f) {
    case pt::LedgerFile::kCharges: it.data = u.ReadAs<pt::ChargeItem>(LedgerName(f), LedgerLength(f), record, loc); break;
    case pt::LedgerFile::kAccountItems:
        it.data = u.ReadAs<pt::AccountItem>(LedgerName(f), LedgerLength(f), record, loc);
        break;
    case pt::LedgerFile::kPayments:
        it.data = u.ReadAs<pt::PaymentItem>(LedgerName(f), LedgerLength(f), record, loc);
        break;
    }
    return it;
}

// The fresh state a reversal starts from, read under the locks.
struct Fresh {
    pt::PmasHeader header;
    pt::PatientRecord patient;
    pt::ChainWalk walk;
};

std::optional<Fresh> ReadFresh(long record, Loc loc)
{
    pt::PatientMaster master(loc);
    Fresh f;
    f.header = master.ReadHeader(loc);
    if (!pt::IsLivePatient(master, f.header, record, loc)) return std::nullopt;
    f.patient = master.Read(record, loc).record;
    const pt::LedgerFiles files(loc);
    f.walk = pt::WalkChain(files, f.header, f.patient, record, loc);
    return f;
}

// The reversing item ends the chain: written at the header's next free
// ":TRANSRC2" record, the header advanced, the old tail (re-read through
// the unit: it may be the item just marked) linked to it, and the patient
// record's tail (and head, for an empty chain) set. Returns its link.
std::string AppendReversingItem(UnitWrites& u, Fresh& f, long record, pt::AccountItem item, Loc loc)
{
    const long at = f.header.trans2;
    const std::string link = pt::MakeLink(pt::LedgerFile::kAccountItems, at, loc);
    item.owner = record;
    item.next = std::string(pt::kEndOfChain);
    u.WriteAs(LedgerName(pt::LedgerFile::kAccountItems), pt::kTransrc2Length, at, item, loc);
    f.header.trans2 = at + 1;
    u.WriteAs(PmasName(), pt::kPmasLength, 1, f.header, loc);
    std::string tail = f.walk.items.empty() ? std::string(pt::kEmptyChain) : f.walk.items.back().Link();
    if (const auto t = pt::ParseLink(tail)) {
        pt::LedgerItem last = ReadItem(u, t->file, t->record, loc);
        pt::SetNext(last.data, link);
        WriteItem(u, last, loc);
    } else {
        f.patient.ledgerHead = link;
    }
    f.patient.ledgerTail = link;
    u.WriteBytes(PmasName(), pt::kPmasLength, record, EncodeRecord("s", {f.patient.Text()}, pt::kPmasLength, loc));
    return link;
}

void AddToBalance(UnitWrites& u, long record, std::int64_t cents, Loc loc)
{
    const std::string name = pt::TransactionFile(pt::kAccounts);
    const long k = pt::PatientOfRecord(record);
    pt::AccountRecord a = u.ReadAs<pt::AccountRecord>(name, pt::kAccountsLength, k, loc);
    a.balance += cents;
    u.WriteAs(name, pt::kAccountsLength, k, a, loc);
}

void AddToDoctor(UnitWrites& u, long k, std::initializer_list<int> fields, std::int64_t cents, Loc loc)
{
    const std::string name = doctors::FileName();
    std::string raw = u.Read(name, doctors::kRecordLength, k, loc);
    if (raw.empty()) Raise(Err::EF, 0, loc);
    if (raw.ends_with("\r\n")) raw.resize(raw.size() - 2);
    u.WriteText(name, doctors::kRecordLength, k, doctors::AddedToTotals(raw, fields, cents, loc), loc);
}

void AddToCrossIn(UnitWrites& u, int primary, int treating, std::int64_t billed, std::int64_t payments,
                  std::int64_t adjustments, Loc loc)
{
    if (primary == treating) return;
    const std::string name = CrossFileName();
    const long n = u.Records(name, kCrossLength);
    for (long k = 2; k <= n; ++k) {
        CrossEntry e = u.ReadAs<CrossEntry>(name, kCrossLength, k, loc);
        if (e.primary != primary || e.treating != treating) continue;
        e.billed += billed;
        e.payments += payments;
        e.adjustments += adjustments;
        u.WriteAs(name, kCrossLength, k, e, loc);
        return;
    }
    u.WriteAs(name, kCrossLength, std::max(n + 1, 2L),
              CrossEntry{primary, treating, billed, payments, adjustments, 0}, loc);
}

// The audit records go to ":DTR1" at its next free, in the same unit; the
// caller holds the batch's own lock (BatchFileLock) through the commit.
void AppendAudit(UnitWrites& u, const BatchAppend& records, Loc loc)
{
    const std::string name = BatchName("1");
    BatchHeader h;
    if (u.Records(name, kBatchLength) >= 1) h = u.ReadAs<BatchHeader>(name, kBatchLength, 1, loc);
    for (const std::string& t : records.Texts()) u.WriteText(name, kBatchLength, h.nextFree++, t, loc);
    u.WriteAs(name, kBatchLength, 1, h, loc);
}

bool SameButLink(pt::ItemData a, pt::ItemData b)
{
    pt::SetNext(a, "");
    pt::SetNext(b, "");
    return a == b;
}

}  // namespace

ReversalRefusal ReverseChargeOrRefund(ReversalRun run, const ReversalCandidate& listed, const ReversalContext& ctx,
                                      int doctorCount, const FeeLookup& fees, std::string* newLink, Loc loc)
{
    BatchFileLock batchLock(BatchName("1"), true, loc);
    std::optional<Fresh> f = ReadFresh(ctx.patientRecord, loc);
    if (!f) return ReversalRefusal::kChanged;

    // The item as it stands now must be as listed: not reversed since, the
    // same open amount and amount (its next link may have changed).
    const pt::LedgerItem* now = nullptr;
    for (const pt::LedgerItem& it : f->walk.items)
        if (it.file == listed.item.file && it.record == listed.item.record) now = &it;
    if (!now || !SameButLink(now->data, listed.item.data) || MarkedReversed(CodeStringOf(now->data)))
        return ReversalRefusal::kChanged;
    if (const auto* chg = std::get_if<pt::ChargeItem>(&now->data);
        chg && ChargeAmount(*chg, fees(chg->procedure)) != listed.amount)
        return ReversalRefusal::kChanged;

    const std::string& codeString = CodeStringOf(now->data);
    const int doctor = ValInt(Left(codeString, 2));
    if (doctor < 1 || doctor > doctorCount) return ReversalRefusal::kNoSuchDoctor;
    const bool refund = run == ReversalRun::kRefund;
    const int patientDoctor = ctx.patientDoctor;
    const std::int64_t amount = listed.amount;
    if (!refund && patientDoctor != doctor) EnsureCrossFile(loc);

    UnitWrites u;
    // The old item: reversed and settled.
    pt::LedgerItem old = *now;
    std::visit(
        [](auto& d) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(d)>, pt::PaymentItem>) {
                d.code = WithReversedMark(d.code);
                d.open = pt::kPaidInFull;
            }
        },
        old.data);
    WriteItem(u, old, loc);

    pt::AccountItem rev;
    rev.date = ctx.workDate;
    rev.kind = listed.code;
    rev.description = Cat(refund ? kRefundPrefix : std::string_view{"CHARGE "}, "REVERSAL  ", ReorderDate(listed.date));
    rev.amount = -amount;
    rev.code = WithReversedMark(codeString);
    rev.open = pt::kPaidInFull;
    rev.units = 1;
    const std::string link = AppendReversingItem(u, *f, ctx.patientRecord, rev, loc);

    AddToBalance(u, ctx.patientRecord, -amount, loc);
    if (refund) {
        AddToDoctor(u, doctors::TotalsRecord3(doctor), {kRefundsField, kRefundsField + 1, kRefundsField + 2},
                    -amount, loc);
        AddToDoctor(u, doctors::TotalsRecord1(doctor), {doctors::kReceivableField}, -amount, loc);
    } else {
        AddToDoctor(u, doctors::TotalsRecord1(doctor), {1, 2, 3, doctors::kReceivableField}, -amount, loc);
        AddToCrossIn(u, patientDoctor, doctor, -amount, 0, 0, loc);
    }

    BatchAppend audit;
    if (refund) {
        audit.Add(RefundReversalRecord{.kind = 3, .patient = ctx.patientRecord, .disk = ctx.diskNumber,
                                       .doctor = patientDoctor, .doctor5 = patientDoctor, .workDate = ctx.workDate,
                                       .link = link, .link8 = link, .zero9 = 0, .empty10 = {},
                                       .minusAmount = -amount},
                  loc);
    } else {
        audit.Add(LedgerAuditRecord{.kind = 1, .patient = ctx.patientRecord, .disk = ctx.diskNumber,
                                    .doctor = patientDoctor, .zero5 = 0, .workDate = ctx.workDate,
                                    .firstLink = link, .lastLink = link},
                  loc);
        audit.Add(DoctorAmountRecord{.kind = 6, .patient = ctx.patientRecord, .disk = ctx.diskNumber,
                                     .doctor = patientDoctor, .doctor5 = doctor, .text6 = "X", .empty7 = {},
                                     .empty8 = {}, .number9 = 0, .empty10 = {}, .amount = -amount},
                  loc);
    }
    AppendAudit(u, audit, loc);
    u.Commit(loc);
    if (newLink) *newLink = link;
    return ReversalRefusal::kNone;
}

}  // namespace qx::charges
