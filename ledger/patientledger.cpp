/*
 * Turns a patient's stored item chain into lines with signed values, and ages what is still open.
 * LedgerSources opens the files and lends them to the other functions; ReadLedger reads the
 * patient, walks the chain, has MakeShownItem convert each item, and sums values and open parts as
 * it goes. The master header read at opening is handed to the chain walk and bounds the family
 * walk, so it must be refreshed to take in records added since. The print filter works on finished
 * lines and changes no totals.
 */
#include "ledger/patientledger.h"

#include <unordered_set>
#include <utility>
#include <variant>

#include "common/chain.h"
#include "common/dates.h"
#include "common/strings.h"
#include "patients/files.h"
#include "reflists/proccodes.h"

namespace qx::ledger {

namespace pt = qx::patients;

LedgerSources::LedgerSources(Loc loc) : master_(loc), files_(loc)
{
    header = master_.ReadHeader(loc);
    const std::string list = proccodes::FeeListFile(proccodes::kFeeLists[0]);
    if (FileExists(list)) procedures_.emplace(list, proccodes::kRecordLength, loc);
    stateAid_ = std::string(pt::StateAidWord(Block().MediCalNames != 0));
    const std::string ups = pt::TransactionFile(kStatementSentFile);
    if (FileExists(ups)) statements_.emplace(ups, kStatementSentLength, loc);
}

std::string LedgerSources::StatementDate(long record, Loc loc) const
{
    // The number of the master record also serves as the record number here. No file, a record
    // past its end, a failed read or a text that is not six digits gives an empty date.
    if (!statements_ || record > RecordCount(statements_->no(), loc)) return {};
    std::string date;
    if (TrapAny([&] { ReadRecord(statements_->no(), record, "s", {date}, loc); })) return {};
    const bool digits = date.size() == 6 && date.find_first_not_of("0123456789") == std::string::npos;
    return digits && date != "000000" ? date : std::string();
}

void LedgerSources::Refresh(Loc loc) { header = master_.ReadHeader(loc); }

std::pair<std::int64_t, std::string> LedgerSources::Procedure(int index, Loc loc) const
{
    if (const auto hit = procedureCache_.find(index); hit != procedureCache_.end()) return hit->second;
    proccodes::ProcedureCode c;
    std::pair<std::int64_t, std::string> found{0, ""};
    if (procedures_ && index >= 1 && proccodes::ReadCode(procedures_->no(), index, c, loc))
        found = {c.Charge, c.Description};
    // A procedure that was not found is cached too, as 0 and an empty text, so it is not looked up
    // again during the object's life.
    return procedureCache_.emplace(index, std::move(found)).first->second;
}

namespace {

int DoctorOfCode(std::string_view code) { return ValInt(Mid(code, 1, 2)); }

// Open for aging: the open rest when above 0, the whole value at 0, never
// when negative (settled).
std::optional<std::int64_t> OpenPart(std::int64_t open, std::int64_t whole)
{
    if (open < 0) return std::nullopt;
    // For a charge of 9000, an open part of 0 means nothing has been paid yet and gives 9000, 2500
    // gives 2500, and a negative one gives nothing.
    return open > 0 ? open : whole;
}

void SetPaymentKind(ShownItem& s, int kind, std::string_view stateAid)
{
    std::string name = pt::PaymentLedgerName(kind, stateAid);
    if (name.empty()) name = pt::PaymentLedgerName(1, stateAid);
    s.paymentName = name;
    s.paymentKind = pt::PaymentLedgerName(kind, stateAid).empty() ? 1 : kind;
    s.kind = pt::IsAdjustmentKind(kind) ? "  ADJ" : "  PMT";
    s.payment = true;
}

}  // namespace

ShownItem MakeShownItem(const LedgerSources& src, const pt::ItemData& d, Loc loc)
{
    ShownItem s;
    s.file = pt::FileOf(d);
    if (const auto* c = std::get_if<pt::ChargeItem>(&d)) {
        const auto [fee, description] = src.Procedure(c->procedure, loc);
        s.date = c->date;
        s.code = c->code;
        s.description = description;
        s.units = c->units;
        s.doctor = DoctorOfCode(c->code);
        // The value comes from the list and not from the item: two units at a fee of 4500 cents
        // give 9000, so a changed fee changes what old charges show.
        s.value = fee * c->units;
        s.open = OpenPart(c->open, s.value);
    } else if (const auto* a = std::get_if<pt::AccountItem>(&d)) {
        s.date = a->date;
        s.code = a->code;
        s.description = a->description;
        s.units = a->units;
        s.doctor = DoctorOfCode(a->code);
        if (a->kind == "PMT") {
            SetPaymentKind(s, a->PaymentKind(), src.StateAid());
            s.value = -a->amount;
        } else {
            s.value = a->amount;
            if (a->amount >= 0) s.open = OpenPart(a->open, a->amount);
        }
    } else {
        const auto& p = std::get<pt::PaymentItem>(d);
        s.date = p.date;
        s.doctor = p.doctor;
        SetPaymentKind(s, p.kind, src.StateAid());
        s.description = s.paymentName;
        s.value = -p.amount;
    }
    return s;
}

PatientLedger ReadLedger(const LedgerSources& src, long record, std::string_view workDate, Loc loc)
{
    const std::string work(workDate.empty() ? std::string_view(Block().WorkDate) : workDate);
    PatientLedger l;
    l.record = record;
    pt::PatientSlot slot = src.master().Read(record, loc);
    l.deleted = slot.deleted;
    l.patient = std::move(slot.record);
    if (l.deleted) return l;
    pt::ChainWalk walk = pt::WalkChain(src.files(), src.header, l.patient, record, loc);
    l.damage = walk.damage;
    l.items.reserve(walk.items.size());
    std::int64_t balance = 0;
    for (const auto& item : walk.items) {
        ShownItem s = MakeShownItem(src, item.data, loc);
        balance += s.value;
        if (s.open) l.aging.AddOpen(*s.open, AgingDate(s.date), work);
        l.items.push_back(std::move(s));
    }
    // The balance is complete only after the loop, so this must come last.
    l.aging.ApplyCredit(balance);
    return l;
}

bool LedgerFilter::Shows(const ShownItem& item, std::string_view workDate) const
{
    if (!payments && item.payment) return false;
    if (doctor != 0 && item.doctor != doctor) return false;
    if (!from.empty() && !to.empty()) {
        // Stored dates begin with the month and do not sort by time, so they are compared as keys;
        // a deferred date counts by its first six characters. Both ends belong to the range.
        const long key = DateKey(item.date.substr(0, 6), workDate);
        if (key < DateKey(from, workDate) || key > DateKey(to, workDate)) return false;
    }
    return true;
}

bool IsFamilyHead(const pt::PatientRecord& p)
{
    return p.Number(&pt::PatientRecord::familyHead) == 0 && p.Number(&pt::PatientRecord::nextMember) != 0;
}

Family WalkFamily(const LedgerSources& src, long head, const pt::PatientRecord& headRecord, Loc loc)
{
    Family f;
    std::unordered_set<long> seen{head};
    long next = headRecord.Number(&pt::PatientRecord::nextMember);
    while (next != 0) {
        // The range is tested before the record is read. With the head already in `seen`, a chain
        // 11, 12, 11 stops at the second 11, and 11 and 12 are kept as members.
        if (next < 2 || next >= src.header.pmas || !seen.insert(next).second) {
            f.invalid = true;
            break;
        }
        const pt::PatientSlot slot = src.master().Read(next, loc);
        if (slot.deleted || slot.record.Number(&pt::PatientRecord::familyHead) != head) {
            f.invalid = true;
            break;
        }
        f.members.push_back(next);
        next = slot.record.Number(&pt::PatientRecord::nextMember);
    }
    return f;
}

}  // namespace qx::ledger
