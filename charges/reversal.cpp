/*
 * Undoes a charge, refund or payment by adding an opposite account item to the end of the
 * patient's chain, marking the old item, and moving the amount in the balance, the doctors' totals
 * and the cross-posting totals. The lists to choose from are built from a walk of the chain. The
 * two reversing functions then take the batch lock, read the chain again and refuse when the
 * choice no longer matches. Their ledger changes are gathered in one UnitWrites, read back through
 * it by later steps, and committed last. What a payment had paid is found by replaying the
 * payments before it.
 */
#include "charges/reversal.h"

#include <algorithm>
#include <map>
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

// The ninth character holds the mark; a shorter string counts as not reversed.
bool MarkedReversed(std::string_view code) { return code.size() >= 9 && code[8] == '3'; }

// Pads with '0' so that both marked positions exist: "0112" becomes "011200023". The first two
// characters, read elsewhere as the doctor, stay as they are.
std::string WithReversedMark(std::string_view code)
{
    std::string s(code);
    if (s.size() < 9) s.resize(9, '0');
    s[7] = '2';
    s[8] = '3';
    return s;
}

// The file is opened once and shared by the copies of the lookup, and closes with the last of
// them. A missing file, a number below 1 or a failed read gives a default ProcedureFee.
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

// The amount follows the fee list as it stands now: 2500 cents at 3 units gives 7500. A changed
// fee therefore changes the amount of an old charge, which is why ReverseChargeOrRefund compares
// it again.
std::int64_t ChargeAmount(const pt::ChargeItem& c, const ProcedureFee& fee) { return fee.fee * c.units; }

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::vector<ReversalCandidate> ChargeRunCandidates(const std::vector<pt::LedgerItem>& walk, ReversalRun run,
                                                   const FeeLookup& fees)
{
    std::vector<ReversalCandidate> out;
    // Remarks follow the item they belong to, so one is offered only directly after an offered
    // item. Several in a row are all offered, as each passes the flag on; a payment between them
    // ends the run.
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
                // An `open` of 0 means that nothing has been paid yet, so a charge with a payment
                // on it must first have that payment reversed. Remarks are tested by the mark
                // instead of by `open`.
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
                // The item that reverses a refund begins with the same prefix, but its code
                // carries the mark, so it is not offered in its turn.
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

// Payment items give an empty string; it is static because a reference is returned.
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

// File name and record length come from `it.file`, so it must agree with the type held in
// `it.data`.
void WriteItem(UnitWrites& u, const pt::LedgerItem& it, Loc loc)
{
    std::visit([&](const auto& d) { u.WriteAs(pt::LedgerFileName(it.file), pt::LedgerRecordLength(it.file), it.record, d, loc); },
               it.data);
}

// Reads through the unit, so a record already changed in this reversal comes back with that
// change.
pt::LedgerItem ReadItem(const UnitWrites& u, pt::LedgerFile f, long record, Loc loc)
{
    pt::LedgerItem it{.file = f, .record = record, .data = {}};
    switch (f) {
    case pt::LedgerFile::kCharges: it.data = u.ReadAs<pt::ChargeItem>(pt::LedgerFileName(f), pt::LedgerRecordLength(f), record, loc); break;
    case pt::LedgerFile::kAccountItems:
        it.data = u.ReadAs<pt::AccountItem>(pt::LedgerFileName(f), pt::LedgerRecordLength(f), record, loc);
        break;
    case pt::LedgerFile::kPayments:
        it.data = u.ReadAs<pt::PaymentItem>(pt::LedgerFileName(f), pt::LedgerRecordLength(f), record, loc);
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

// Gives nothing when the patient is no longer live, which the callers report as kChanged.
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
    // Call this once for each Fresh: the walk is not extended here, so a second call would link
    // from the old tail again and cut the first new item out of the chain.
    const long at = f.header.trans2;
    const std::string link = pt::MakeLink(pt::LedgerFile::kAccountItems, at, loc);
    item.owner = record;
    item.next = std::string(pt::kEndOfChain);
    u.WriteAs(pt::LedgerFileName(pt::LedgerFile::kAccountItems), pt::kTransrc2Length, at, item, loc);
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

// Accounts are kept by patient number, not by the patient's record number, hence the conversion.
// Reversing a charge passes a negative amount, reversing a payment a positive one.
void AddToBalance(UnitWrites& u, long record, std::int64_t cents, Loc loc)
{
    const std::string name = pt::TransactionFile(pt::kAccounts);
    const long k = pt::PatientOfRecord(record);
    pt::AccountRecord a = u.ReadAs<pt::AccountRecord>(name, pt::kAccountsLength, k, loc);
    a.balance += cents;
    u.WriteAs(name, pt::kAccountsLength, k, a, loc);
}

// `k` is a record of the doctors file, not a doctor number. An empty read raises EF, which stops
// the reversal before its commit. The line end is cut off so that only the fields are handed on.
void AddToDoctor(UnitWrites& u, long k, std::initializer_list<int> fields, std::int64_t cents, Loc loc)
{
    const std::string name = doctors::FileName();
    std::string raw = u.Read(name, doctors::kRecordLength, k, loc);
    if (raw.empty()) Raise(Err::EF, 0, loc);
    if (raw.ends_with("\r\n")) raw.resize(raw.size() - 2);
    u.WriteText(name, doctors::kRecordLength, k, doctors::AddedToTotals(raw, fields, cents, loc), loc);
}

// Does the work of AddToCross inside the unit, so the totals change together with the ledger. It
// does not create the file; callers run EnsureCrossFile first when two different doctors are
// involved.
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
    // With `nextFree` 12 and two texts, records 12 and 13 are written and the header ends with 14.
    // The header is written last because the loop advances it; a file without records starts from
    // a default header.
    const std::string name = BatchName("1");
    BatchHeader h;
    if (u.Records(name, kBatchLength) >= 1) h = u.ReadAs<BatchHeader>(name, kBatchLength, 1, loc);
    for (const std::string& t : records.Texts()) u.WriteText(name, kBatchLength, h.nextFree++, t, loc);
    u.WriteAs(name, kBatchLength, 1, h, loc);
}

// Takes copies, so blanking the links leaves the callers' items alone. Another item posted behind
// this one changes its link only, and that must not count as a change.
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
    // Taken before the fresh read and held until return, so the check, the audit's next free
    // record and the commit fall under one lock.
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
    // An account item's own amount was compared with the rest of its data above. A charge's amount
    // depends on the fee list, so it needs this test of its own.
    if (const auto* chg = std::get_if<pt::ChargeItem>(&now->data);
        chg && ChargeAmount(*chg, fees(chg->procedure)) != listed.amount)
        return ReversalRefusal::kChanged;

    const std::string& codeString = CodeStringOf(now->data);
    // The doctor charged stands in the first two characters of the code string and may differ from
    // the patient's doctor. A number out of range is refused while nothing has been written.
    const int doctor = ValInt(Left(codeString, 2));
    if (doctor < 1 || doctor > doctorCount) return ReversalRefusal::kNoSuchDoctor;
    const bool refund = run == ReversalRun::kRefund;
    const int patientDoctor = ctx.patientDoctor;
    const std::int64_t amount = listed.amount;
    // This creates the file directly, outside the unit, so it comes before the unit's writes. It
    // is needed only when AddToCrossIn will have something to add.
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
    // Must come before AppendReversingItem. When this item is the tail, the append reads it back
    // from the unit and sets its next link; writing it afterwards would restore the old link and
    // lose the new item from the chain.
    WriteItem(u, old, loc);

    pt::AccountItem rev;
    rev.date = ctx.workDate;
    rev.kind = listed.code;
    rev.description = Cat(refund ? kRefundPrefix : std::string_view{"CHARGE "}, "REVERSAL  ", ReorderDate(listed.date));
    // A charge of 7500 cents gets an item of -7500, so the two cancel out in the running balance
    // of PaymentRunEntries.
    rev.amount = -amount;
    // The new item carries the mark as well, so neither of the two is offered again or listed
    // among the charges of the payment run.
    rev.code = WithReversedMark(codeString);
    rev.open = pt::kPaidInFull;
    rev.units = 1;
    const std::string link = AppendReversingItem(u, *f, ctx.patientRecord, rev, loc);

    AddToBalance(u, ctx.patientRecord, -amount, loc);
    if (refund) {
        // A refund comes off the doctor's three refund fields and the receivable, with no
        // cross-posting entry. A charge comes off fields 1 to 3 and the receivable, and off the
        // cross-posting entry if the doctors differ.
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
        // One item was added, so first and last link are the same. The kind 6 record that follows
        // is written even when both doctors are the same, unlike kind 7 in the payment run.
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
    // Set only after the commit, so a refusal or an error leaves the caller's string unchanged.
    if (newLink) *newLink = link;
    return ReversalRefusal::kNone;
}

// ---------------------------------------------------------------------------
// The payment run
// ---------------------------------------------------------------------------

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// "##/## - ##/##/##" at `at`.
bool RangeAt(std::string_view d, std::size_t at)
{
    // Each '#' stands for a digit and the other characters must match exactly. The length test
    // comes first, so the loop stays within the text.
    static constexpr std::string_view kForm = "##/## - ##/##/##";
    if (at + kForm.size() > d.size()) return false;
    for (std::size_t i = 0; i < kForm.size(); ++i)
        if (kForm[i] == '#' ? !Digit(d[at + i]) : d[at + i] != kForm[i]) return false;
    return true;
}

std::size_t FindRange(std::string_view d)
{
    for (std::size_t i = 0; i < d.size(); ++i)
        if (RangeAt(d, i)) return i;
    return std::string_view::npos;
}

// "???????????? ##/##/## ?????": a payment that names its charge.
bool NamesItsCharge(std::string_view d)
{
    // The form is 12 characters, a space, a date at 13 to 20, a space and 5 more, 27 in all; a
    // longer text also passes.
    if (d.size() < 27 || d[12] != ' ' || d[21] != ' ') return false;
    for (std::size_t i : {13u, 14u, 16u, 17u, 19u, 20u})
        if (!Digit(d[i])) return false;
    return d[15] == '/' && d[18] == '/';
}

// The replay's state: what each charge still holds of what was paid on it.
class Replay {
public:
    // The entries are held by reference and must outlive the replay.
    Replay(const std::vector<PaymentRunEntry>& e, std::string_view workDate) : e_(e), workDate_(workDate)
    {
        // Indexed like the entries, with payments left at 0; `charges_` lists the positions of the
        // charges in chain order.
        held_.resize(e.size());
        for (std::size_t i = 0; i < e.size(); ++i)
            if (!e[i].IsPayment()) {
                held_[i] = e[i].amount;
                charges_.push_back(i);
            }
    }

    // Applies payment entry `p` to the charges before it; with `parts`,
    // records what each charge took. Returns what reached no charge.
    std::int64_t Apply(std::size_t p, std::vector<std::pair<std::size_t, std::int64_t>>* parts)
    {
        // Payments must be applied in chain order, since what the charges hold and the state of
        // the "B" payments carry over from one call to the next.
        const PaymentRunEntry& pay = e_[p];
        std::int64_t left = pay.amount;
        // Takes no more than the charge still holds. A charge holding nothing or a negative amount
        // is passed over.
        auto take = [&](std::size_t c, std::int64_t most) {
            const std::int64_t t = std::min(held_[c], most);
            if (t <= 0) return;
            held_[c] -= t;
            left -= t;
            if (parts) parts->push_back({c, t});
        };
        const std::size_t before = Before(p);
        // A range in the description first sends the money to the charges of those dates, in chain
        // order. What is left, or all of it if no charge fits, goes on to the oldest-first step
        // below.
        if (pay.form == 'S') {
            long from = 0, to = 0;
            if (PaymentRange(pay.description, workDate_, from, to))
                for (std::size_t k = 0; k < before && left > 0; ++k)
                    if (InRange(e_[charges_[k]], from, to)) take(charges_[k], left);
        } else if (pay.form == 'B') {
            // Adjustments in a row go to successive matching charges. With two such charges
            // holding 3000 each, the first adjustment of 1000 goes to one, and the second starts
            // behind it and goes to the other, though the first still holds 2000. Any other
            // payment between them makes the search start from the beginning.
            std::size_t k = 0;
            if (lastB_ && pt::IsAdjustmentKind(pay.kind) && previousWasBAdjustment_) k = lastBMatch_ + 1;
            lastB_ = false;
            for (; k < before; ++k) {
                const std::size_t c = charges_[k];
                // A named charge is used only if it can take the whole payment; otherwise a later
                // match is tried, and then oldest first.
                if (Matches(e_[c], pay) && held_[c] >= pay.amount) {
                    take(c, left);
                    lastBMatch_ = k;
                    lastB_ = true;
                    break;
                }
            }
        }
        // Oldest first, from the first charge that still holds something.
        while (first_ < charges_.size() && held_[charges_[first_]] <= 0) ++first_;
        // A payment of 5000 over charges holding 3000 and 4000 takes 3000 and 2000, leaving 2000
        // on the second. Amounts held only go down, so `first_` never has to move back.
        for (std::size_t k = first_; k < before && left > 0; ++k) take(charges_[k], left);
        previousWasBAdjustment_ = pay.form == 'B' && pt::IsAdjustmentKind(pay.kind);
        return left;
    }

private:
    // The number of charges before entry p (charges_ is in chain order).
    std::size_t Before(std::size_t p)
    {
        while (before_ < charges_.size() && charges_[before_] < p) ++before_;
        // `before_` only moves forward, and walking back from it serves an earlier entry. With
        // charges at entries 0, 1 and 3, entry 2 has two before it.
        std::size_t n = before_;
        while (n > 0 && charges_[n - 1] > p) --n;
        return n;
    }
    bool InRange(const PaymentRunEntry& c, long from, long to) const
    {
        // The first six characters are the starting date. A date of nine characters has a number
        // of days in the last three, and the charge also counts if the day reached by adding them
        // lies in the range.
        const std::string d6 = Left(c.date, 6);
        const long start = DateKey(d6, workDate_);
        if (start >= from && start <= to) return true;
        if (c.date.size() == 9) {
            const long end = DateKey(AdvanceDate(d6, ValInt(Mid(c.date, 7, 3))), workDate_);
            if (end >= from && end <= to) return true;
        }
        return false;
    }
    static bool Matches(const PaymentRunEntry& c, const PaymentRunEntry& pay)
    {
        // The size tests guard the fixed positions read below. Positions 16 and 17 are the day
        // within the date, and 25 is the fourth character of the code after it. The full date and
        // up to five characters of the code must then occur in the description too.
        const std::string& d = pay.description;
        if (d.size() < 26 || c.procedure.size() < 4) return false;
        return Mid(c.date, 3, 2) == d.substr(16, 2) && c.procedure[3] == d[25] &&
               d.find(ReorderDate(Left(c.date, 6))) != std::string::npos &&
               d.find(Left(c.procedure, 5)) != std::string::npos;
    }

    const std::vector<PaymentRunEntry>& e_;
    std::string workDate_;
    std::vector<std::int64_t> held_;
    std::vector<std::size_t> charges_;
    std::size_t first_ = 0, before_ = 0;
    bool lastB_ = false;  // the last "B" payment found its charge, at lastBMatch_
    bool previousWasBAdjustment_ = false;
    std::size_t lastBMatch_ = 0;
};

}  // namespace

// Leaves `from` and `to` unchanged when the text holds no range.
bool PaymentRange(std::string_view d, std::string_view workDate, long& from, long& to)
{
    const std::size_t at = FindRange(d);
    if (at == std::string_view::npos) return false;
    const std::string end = Cat(d.substr(at + 8, 2), d.substr(at + 11, 2), d.substr(at + 14, 2));
    to = DateKey(end, workDate);
    const long startMd = ValInt(d.substr(at, 2)) * 100 + ValInt(d.substr(at + 3, 2));
    // The start has no year of its own. For "12/28 - 01/03/24" with `to` 20240103, 1228 is greater
    // than 103, so the start falls in the year before and `from` is 20231228.
    const long year = to / 10000 - (startMd > to % 10000 ? 1 : 0);
    from = year * 10000 + startMd;
    return true;
}

std::vector<PaymentRunEntry> PaymentRunEntries(const std::vector<pt::LedgerItem>& walk, const FeeLookup& fees)
{
    std::vector<PaymentRunEntry> out;
    // Every item of the walk counts here, including those not listed, so a payment's `full` is the
    // balance just after it.
    std::int64_t balance = 0;
    auto charge = [&](const pt::LedgerItem& it, const std::string& date, const std::string& code,
                      std::string procedure, std::int64_t amount, std::int64_t open) {
        balance += amount;
        // A charge with nothing paid on it, or a reversed one, holds no payment money and would
        // only disturb the replay.
        if (open == 0 || MarkedReversed(code)) return;
        PaymentRunEntry e{.form = 'C', .item = it};
        // This is the part paid, not the charge: 10000 with 4000 open gives 6000. `full` keeps the
        // 10000, by which ReversePayment knows when nothing is paid any more.
        e.amount = open == pt::kPaidInFull ? amount : amount - open;
        e.full = amount;
        e.date = date;
        e.procedure = std::move(procedure);
        out.push_back(std::move(e));
    };
    for (const pt::LedgerItem& it : walk) {
        if (const auto* ch = std::get_if<pt::ChargeItem>(&it.data)) {
            const ProcedureFee fee = fees(ch->procedure);
            charge(it, ch->date, ch->code, fee.code, ChargeAmount(*ch, fee), ch->open);
        } else if (const auto* ai = std::get_if<pt::AccountItem>(&it.data)) {
            if (ai->kind != "PMT") {
                charge(it, ai->date, ai->code, ai->kind, ai->amount, ai->open);
                continue;
            }
            balance -= ai->amount;
            // Leaves out reversing items, which are negative, and payments whose eighth character
            // marks them reversed. Both have already counted in the balance.
            if (ai->amount < 0 || (ai->code.size() >= 8 && ai->code[7] == '2')) continue;
            // The named charge is tested before the range, so a text that fits both forms is 'B'.
            PaymentRunEntry e{.form = NamesItsCharge(ai->description)            ? 'B'
                                      : FindRange(ai->description) != std::string::npos ? 'S'
                                                                                         : 'A',
                              .item = it};
            e.amount = ai->amount;
            e.full = balance;
            e.kind = ai->PaymentKind();
            e.status = ValInt(Mid(ai->code, 9, 1));
            e.date = ai->date;
            e.description = ai->description;
            out.push_back(std::move(e));
        } else {
            const auto& py = std::get<pt::PaymentItem>(it.data);
            balance -= py.amount;
            // Reversed payments of this file have their own field for the mark.
            if (py.reversed == 2) continue;
            PaymentRunEntry e{.form = 'A', .item = it};
            e.amount = py.amount;
            e.full = balance;
            e.kind = py.kind;
            e.status = py.status;
            e.date = py.date;
            out.push_back(std::move(e));
        }
    }
    return out;
}

// `chosen` must be the index of a payment. The earlier payments are applied first without
// recording, so that it meets the charges as they left them; later ones have no say.
PaymentCoverage CoverageOf(const std::vector<PaymentRunEntry>& entries, std::size_t chosen, std::string_view workDate)
{
    Replay replay(entries, workDate);
    for (std::size_t i = 0; i < chosen; ++i)
        if (entries[i].IsPayment()) replay.Apply(i, nullptr);
    PaymentCoverage c;
    c.unattributed = replay.Apply(chosen, &c.parts);
    return c;
}

namespace {

// Compares only up to the chosen payment, as its coverage depends on nothing behind it. Items
// added later do not refuse the reversal, unless they changed what an earlier charge holds.
bool SameEntries(const std::vector<PaymentRunEntry>& a, const std::vector<PaymentRunEntry>& b, std::size_t upTo)
{
    if (a.size() <= upTo || b.size() <= upTo) return false;
    for (std::size_t i = 0; i <= upTo; ++i)
        if (a[i].form != b[i].form || a[i].item.file != b[i].item.file || a[i].item.record != b[i].item.record ||
            a[i].amount != b[i].amount || !SameButLink(a[i].item.data, b[i].item.data))
            return false;
    return true;
}

}  // namespace

ReversalRefusal ReversePayment(const std::vector<PaymentRunEntry>& listed, std::size_t chosen,
                               const ReversalContext& ctx, int doctorCount, const FeeLookup& fees, int* badDoctor,
                               Loc loc)
{
    BatchFileLock batchLock(BatchName("1"), true, loc);
    std::optional<Fresh> f = ReadFresh(ctx.patientRecord, loc);
    if (!f) return ReversalRefusal::kChanged;
    const std::vector<PaymentRunEntry> entries = PaymentRunEntries(f->walk.items, fees);
    // SameEntries comes first because it also proves that `chosen` lies within the fresh entries.
    if (!SameEntries(entries, listed, chosen) || !entries[chosen].IsPayment()) return ReversalRefusal::kChanged;
    const PaymentRunEntry& pay = entries[chosen];
    const PaymentCoverage cover = CoverageOf(entries, chosen, ctx.workDate);

    // Each cent comes off one doctor: a covered part off the charge's
    // doctor, the rest off the patient's.
    const int patientDoctor = ctx.patientDoctor;
    // A payment of 10000 by a patient of doctor 1, with 6000 on a charge of doctor 2 and 3000 on
    // one of doctor 1, gives doctor 2 6000 and doctor 1 3000 + 1000. The sums add up to the
    // payment.
    std::map<int, std::int64_t> perDoctor;
    std::int64_t covered = 0;
    for (const auto& [i, part] : cover.parts) {
        perDoctor[ValInt(Left(CodeStringOf(entries[i].item.data), 2))] += part;
        covered += part;
    }
    perDoctor[patientDoctor] += pay.amount - covered;
    // Done for all doctors before the first write. A sum of 0 is let through, as the patient's
    // doctor gets an entry even when the charges of others took everything.
    for (const auto& [doctor, sum] : perDoctor)
        if (sum != 0 && (doctor < 1 || doctor > doctorCount)) {
            if (badDoctor) *badDoctor = doctor;
            return ReversalRefusal::kNoSuchDoctor;
        }
    bool other = false;
    for (const auto& [doctor, sum] : perDoctor) other = other || (sum != 0 && doctor != patientDoctor);
    if (other) EnsureCrossFile(loc);

    UnitWrites u;
    // The charges it paid are open again by their parts.
    for (const auto& [i, part] : cover.parts) {
        pt::LedgerItem c = ReadItem(u, entries[i].item.file, entries[i].item.record, loc);
        const std::int64_t full = entries[i].full;
        std::visit(
            [&](auto& d) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(d)>, pt::PaymentItem>) {
                    // A charge of 10000 paid in full that loses 6000 has 6000 open. If 4000 was
                    // open already, the sum reaches 10000 and becomes 0, the value for nothing
                    // paid.
                    d.open = d.open == pt::kPaidInFull ? part : d.open + part;
                    if (d.open == full) d.open = 0;
                }
            },
            c.data);
        WriteItem(u, c, loc);
    }
    // The payment is marked reversed.
    pt::LedgerItem p = ReadItem(u, pay.item.file, pay.item.record, loc);
    if (auto* ai = std::get_if<pt::AccountItem>(&p.data)) {
        if (ai->code.size() < 9) ai->code.resize(9, '0');
        ai->code[7] = '2';
        // A ninth character of '1' is a status that is kept; the '2' before it is enough for
        // PaymentRunEntries to leave the payment out. The other payment file keeps its status 1
        // likewise.
        if (ai->code[8] != '1') ai->code[8] = '3';
    } else if (auto* py = std::get_if<pt::PaymentItem>(&p.data)) {
        py->reversed = 2;
        if (py->status != 1) py->status = 3;
    }
    // The charges and the payment are written before the append, which may read one of them back
    // as the chain's tail.
    WriteItem(u, p, loc);

    pt::AccountItem rev;
    rev.date = ctx.workDate;
    rev.kind = "PMT";
    rev.description = Cat("PAYMENT REVERSAL ", ReorderDate(pay.date));
    rev.amount = -pay.amount;
    // Doctor, kind, "0002" and the status make nine characters, with the '2' in eighth place as on
    // the payment reversed.
    rev.code = Cat(pt::Digits(patientDoctor, 2, loc), pt::Digits(pay.kind, 2, loc), "0002", pay.status == 1 ? "0" : "3");
    rev.open = pt::kPaidInFull;
    rev.units = 1;
    const std::string link = AppendReversingItem(u, *f, ctx.patientRecord, rev, loc);
    AddToBalance(u, ctx.patientRecord, pay.amount, loc);

    BatchAppend audit;
    const pt::KindTotals where = pt::TotalsOfKind(pay.kind);
    for (const auto& [doctor, sum] : perDoctor) {
        if (sum == 0) continue;
        AddToDoctor(u, doctors::TotalsRecord1(doctor), {doctors::kReceivableField}, sum, loc);
        // Kinds without a totals field change only the receivable. `where.record` counts from the
        // doctor's first totals record.
        if (where.field > 0)
            AddToDoctor(u, doctors::TotalsRecord1(doctor) + where.record, {where.field, where.field + 1, where.field + 2},
                        -sum, loc);
        if (doctor == patientDoctor) continue;
        audit.Add(DoctorAmountRecord{.kind = 7, .patient = ctx.patientRecord, .disk = ctx.diskNumber,
                                     .doctor = patientDoctor, .doctor5 = doctor, .text6 = ctx.workDate,
                                     .empty7 = {}, .empty8 = {}, .number9 = pay.kind, .empty10 = {}, .amount = -sum},
                  loc);
        // The kind decides whether the sum comes off the pair's payments or its adjustments; the
        // other column gets 0.
        const bool adjustment = pt::AdjustmentPart(pay.kind);
        AddToCrossIn(u, patientDoctor, doctor, 0, adjustment ? 0 : -sum, adjustment ? -sum : 0, loc);
    }
    audit.Add(LedgerAuditRecord{.kind = 2, .patient = ctx.patientRecord, .disk = ctx.diskNumber,
                                .doctor = patientDoctor, .zero5 = 0, .workDate = ctx.workDate,
                                .firstLink = link, .lastLink = link},
              loc);
    AppendAudit(u, audit, loc);
    // Until here the changes were only gathered; an error on the way leaves the ledger as it was.
    u.Commit(loc);
    return ReversalRefusal::kNone;
}

}  // namespace qx::charges
