/*
 * Works out and posts one month's finance charge for one patient at a time. Charge first looks for
 * reasons not to charge, then ages the open ledger items, and only with an amount due gathers the
 * writes to the ledger, patient, account, doctor and batch records into one unit. The rate is held
 * in ten-thousandths of a percent and money in cents, so the usual calculation stays in whole
 * numbers. The charge's description is also the mark by which a later run sees that the month is
 * already charged.
 */
#include "reports/financecharge.h"

#include <cctype>

#include "charges/batch.h"
#include "charges/unitwrites.h"
#include "common/chain.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "reflists/doctors.h"
#include "reflists/insurance.h"

namespace qx::reports {

namespace pt = qx::patients;
namespace lg = qx::ledger;

namespace {

constexpr long kRateScale = 10000;           // ten-thousandths of a percent
constexpr std::int64_t kYearPercent = 1200;  // 12 months x 100 percent
// Charge recognizes earlier finance charges by this prefix; with another text, items already
// posted this month would be missed and charged again.
constexpr std::string_view kChargePrefix = "FINANCE CHG. ";

std::string PmasName() { return pt::PatientFile(pt::kPmas); }

// The old last item, rewritten whole with `link` as its next link.
void LinkTail(charges::UnitWrites& u, const pt::LedgerItem& tail, const std::string& link, Loc loc)
{
    pt::ItemData d = tail.data;
    pt::SetNext(d, link);
    // The visit picks the type the item really has, so it is written back in its own layout to its
    // own file and record.
    std::visit([&](const auto& item) { u.WriteAs(pt::LedgerFileName(tail.file), pt::LedgerRecordLength(tail.file), tail.record, item, loc); },
               d);
}

void AddToDoctor(charges::UnitWrites& u, int doctor, std::int64_t cents, Loc loc)
{
    const std::string name = doctors::FileName();
    const long k = doctors::TotalsRecord1(doctor);
    std::string raw = u.Read(name, doctors::kRecordLength, k, loc);
    if (raw.empty()) Raise(Err::EF, 0, loc);
    // The line end is taken off so that the field editing sees the record text alone. The fields
    // then raised are billing for today, month and year, and the receivable.
    if (raw.ends_with("\r\n")) raw.resize(raw.size() - 2);
    u.WriteText(name, doctors::kRecordLength, k,
                doctors::AddedToTotals(raw, {1, 2, 3, doctors::kReceivableField}, cents, loc), loc);
}

void AddToBalance(charges::UnitWrites& u, long record, std::int64_t cents, Loc loc)
{
    const std::string name = pt::TransactionFile(pt::kAccounts);
    const long k = pt::PatientOfRecord(record);
    pt::AccountRecord a = u.ReadAs<pt::AccountRecord>(name, pt::kAccountsLength, k, loc);
    a.balance += cents;
    u.WriteAs(name, pt::kAccountsLength, k, a, loc);
}

void LogInBatch(charges::UnitWrites& u, const std::string& station, const charges::LedgerAuditRecord& r, Loc loc)
{
    const std::string name = charges::BatchName(station);
    charges::BatchHeader h;
    // An empty batch file has no header to read, so the default one is used and written as record
    // 1.
    if (u.Records(name, charges::kBatchLength) >= 1)
        h = u.ReadAs<charges::BatchHeader>(name, charges::kBatchLength, 1, loc);
    // The entry goes to the old nextFree and the header is written with the number after it, so
    // the two writes belong together.
    u.WriteText(name, charges::kBatchLength, h.nextFree++, schema::EncodeSchema(r, loc), loc);
    u.WriteAs(name, charges::kBatchLength, 1, h, loc);
}

bool Excluded(const FinanceChargeSettings& s, const pt::PatientRecord& p, Loc loc)
{
    // With no exclusion set, the policies need not be read at all.
    if (s.exclude1 == "XXX" && s.exclude2 == "XXX") return false;
    const int count = ValInt(p.policyCount);
    const long first = p.Number(&pt::PatientRecord::policy1);
    if (count < 1 || first < 1) return false;
    // Looks at the first two policies at most, in consecutive records: with first 40 and a count
    // of 3, records 40 and 41.
    for (long k = first; k < first + std::min(count, 2); ++k) {
        const std::string company = PadInsuranceCode(pt::ReadPolicy(k, loc).policy.company);
        for (const std::string& x : {s.exclude1, s.exclude2})
            if (x != "XXX" && PadInsuranceCode(x) == company) return true;
    }
    return false;
}

}  // namespace

// "7.25" gives whole 7 and fraction 25, which two missing decimals raise to 2500, so 72500. Empty
// text, a lone point, a second point, a sign, a fifth decimal and 100 or more give no value.
std::optional<long> ParseRate(std::string_view typed)
{
    const std::string t = Trim(typed);
    long whole = 0, fraction = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        ++digits;
        if (point) {
            if (++decimals > 4) return std::nullopt;
            fraction = fraction * 10 + (c - '0');
        } else {
            whole = whole * 10 + (c - '0');
            // Tested at each digit, so a long row of digits is refused before the number can
            // overflow.
            if (whole >= 100) return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    for (int d = decimals; d < 4; ++d) fraction *= 10;
    return whole * kRateScale + fraction;
}

std::string RateText(long rate)
{
    std::string s = std::to_string(rate / kRateScale);
    long f = rate % kRateScale;
    // A whole rate must leave here, since the loop below would strip "0000" to nothing and then
    // look at the end of an empty string.
    if (f == 0) return s;
    std::string frac = std::to_string(f);
    // Leading zeros count: 180500 leaves 500, which becomes "0500" and then "05", giving "18.05".
    frac.insert(0, 4 - frac.size(), '0');
    while (frac.back() == '0') frac.pop_back();
    return s + "." + frac;
}

std::int64_t FinanceCharge(std::int64_t base, long rate)
{
    if (base <= 0 || rate <= 0) return 0;
    const std::int64_t divisor = kYearPercent * kRateScale;
    // base x rate stays well inside 64 bits for any balance below 40 billion.
    if (base > 4'000'000'000'000LL) return static_cast<std::int64_t>(static_cast<long double>(base) * rate / divisor + 0.5L);
    // Rounds half a cent up by doubling: 100 cents at 18 percent is 1.5 cents, and (36000000 +
    // 12000000) / 24000000 = 2.
    return (2 * base * rate + divisor) / (2 * divisor);
}

std::string FinanceChargeText(const FinanceChargeSettings& s)
{
    return std::string(kChargePrefix) + RateText(s.rate) + "% BAL >" + std::to_string(30 * s.category) + " DAYS";
}

FinanceCharges::FinanceCharges(FinanceChargeSettings settings, int doctorCount, std::string station, Loc loc)
    : settings_(std::move(settings)), doctorCount_(doctorCount), station_(std::move(station)),
      text_(FinanceChargeText(settings_)), src_(loc), header_(src_.header)
{
}

// The early returns write nothing and give only the outcome; a doctor number out of range also
// returns the number, for the message. The caller holds the patient and doctor locks, as the
// records read here are written back below.
PatientCharge FinanceCharges::Charge(long record, Loc loc)
{
    PatientCharge out;
    const std::string& work = Block().WorkDate;
    const pt::PatientSlot slot = src_.master().Read(record, loc);
    if (slot.deleted) return {ChargeOutcome::kDeleted};
    const pt::PatientRecord& p = slot.record;
    out.doctor = ValInt(p.doctor);
    if (settings_.doctor != 0 && out.doctor != settings_.doctor) return {ChargeOutcome::kOtherDoctor};
    if (Excluded(settings_, p, loc)) return {ChargeOutcome::kExcluded};
    if (pt::EndsChain(p.ledgerHead)) return {ChargeOutcome::kEmptyChain};
    const pt::ChainWalk walk = pt::WalkChain(src_.files(), header_, p, record, loc);
    if (walk.damaged() || walk.items.empty()) return {ChargeOutcome::kDamaged};

    lg::Aging aging;
    std::int64_t balance = 0;
    for (const pt::LedgerItem& item : walk.items) {
        const lg::ShownItem s = lg::MakeShownItem(src_, item.data, loc);
        balance += s.value;
        if (s.open) aging.AddOpen(*s.open, lg::AgingDate(s.date), work);
        // Compares positions 1-2 and 5-6 of the dates and leaves the day out, so a charge on the
        // 2nd stops another on the 28th.
        if (s.file == pt::LedgerFile::kAccountItems && s.description.starts_with(kChargePrefix) &&
            Mid(s.date, 1, 2) == Mid(work, 1, 2) && Mid(s.date, 5, 2) == Mid(work, 5, 2))
            return {ChargeOutcome::kChargedThisMonth};
    }
    // Needs the complete balance, so it comes after the loop and before the overdue amount is
    // taken.
    aging.ApplyCredit(balance);
    out.charge = FinanceCharge(aging.From(static_cast<lg::Bucket>(settings_.category)), settings_.rate);
    // Less than half a cent rounds to 0: at 18 percent, 33 cents overdue gives no charge and 34
    // cents gives 1.
    if (out.charge < 1) return {ChargeOutcome::kNothingDue};
    if (out.doctor < 1 || out.doctor > doctorCount_) {
        out.outcome = ChargeOutcome::kNoSuchDoctor;
        return out;
    }

    // Declared before the unit of writes and so released after it; the batch header cannot be
    // changed by another holder of this lock between its reading and the commit.
    const charges::BatchFileLock batchLock(charges::BatchName(station_), true, loc);
    charges::UnitWrites u;
    pt::PmasHeader h = src_.master().ReadHeader(loc);
    // The new item takes the free record named by the header, which then moves on by one: 500 is
    // used and 501 is stored.
    const long at = h.trans2;
    out.link = pt::MakeLink(pt::LedgerFile::kAccountItems, at, loc);
    pt::AccountItem item;
    item.date = work;
    item.kind = "00000";
    item.description = text_;
    item.amount = out.charge;
    item.code = pt::Digits(out.doctor, 2, loc) + "0100000";
    item.open = 0;
    item.owner = record;
    item.next = std::string(pt::kEndOfChain);
    item.units = 1;
    u.WriteAs(pt::LedgerFileName(pt::LedgerFile::kAccountItems), pt::kTransrc2Length, at, item, loc);
    h.trans2 = at + 1;
    u.WriteAs(PmasName(), pt::kPmasLength, 1, h, loc);
    // The old last item must point to the new one and the patient's tail must name it. The head
    // stays, since an empty chain has already returned.
    LinkTail(u, walk.items.back(), out.link, loc);
    pt::PatientRecord changed = p;
    changed.ledgerTail = out.link;
    u.WriteBytes(PmasName(), pt::kPmasLength, record, EncodeRecord("s", {changed.Text()}, pt::kPmasLength, loc));
    AddToBalance(u, record, out.charge, loc);
    AddToDoctor(u, out.doctor, out.charge, loc);
    LogInBatch(u, station_,
               charges::LedgerAuditRecord{.kind = 1, .patient = record, .disk = h.diskNo, .doctor = out.doctor,
                                          .zero5 = 0, .workDate = work, .firstLink = out.link,
                                          .lastLink = out.link},
               loc);
    u.Commit(loc);
    // Copied only after the commit, so a failed one leaves the old header; the next patient's
    // chain is walked with the new one.
    header_ = h;
    out.outcome = ChargeOutcome::kCharged;
    return out;
}

}  // namespace qx::reports
