/*
 * Ages patients' ledgers, picks those that fit the selection, prints them page by page and adds up
 * totals per doctor. RunReceivables drives it: RunRecords gives the record numbers, AgePatient
 * ages one patient, Selected decides, and the page writer prints while Total gathers the sums.
 * ReceivablesSources keeps the files open and remembers company headings and doctor names already
 * looked up. The totals pages print directly, after the page writer has been ended. The work date
 * comes from the shared Block() and must be set before a run. CheckOutputListName stands apart: it
 * judges a name typed for an output list.
 */
#include "reports/receivables.h"

#include <algorithm>
#include <unordered_set>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/searchlists.h"
#include "reflists/doctors.h"
#include "reflists/insurance.h"

namespace qx::reports {

namespace pt = qx::patients;
namespace lg = qx::ledger;

// ":ACCOUNTS" is opened unconditionally, but ":RESPARTY" only when it exists; without it resparty_
// stays empty and Policies finds none. The account record count is taken once here, so records
// appended later are not seen by this object.
ReceivablesSources::ReceivablesSources(Loc loc)
    : ledger(loc), accounts_(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength, loc)
{
    accountRecords_ = RecordCount(accounts_.no(), loc);
    const std::string res = pt::PatientFile(pt::kResparty);
    if (FileExists(res)) resparty_.emplace(res, pt::kRespartyLength, loc);
}

std::int64_t ReceivablesSources::AccountBalance(long record, Loc loc) const
{
    const long patient = pt::PatientOfRecord(record);
    // A patient outside the file gets 0 rather than a read past its end, so a ledger balance of
    // 2500 then shows as out of balance by -2500.
    if (patient < 1 || patient > accountRecords_) return 0;
    return schema::ReadSchema<pt::AccountRecord>(accounts_.no(), patient, loc).balance;
}

std::vector<pt::Policy> ReceivablesSources::Policies(const pt::PatientRecord& p, Loc loc) const
{
    std::vector<pt::Policy> out;
    const int count = ValInt(p.policyCount);
    const long first = p.Number(&pt::PatientRecord::policy1);
    if (!resparty_ || count < 1 || first < 1) return out;
    const long records = RecordCount(resparty_->no(), loc);
    // The policies lie in consecutive records from policy1. With a count of 3 and policy1 = 10,
    // records 10 and 11 are read and the third is ignored; the file's end may cut this shorter.
    for (long k = first; k < first + std::min(count, 2) && k <= records; ++k) {
        std::string text;
        double owner = 0;
        // An unreadable record is skipped, so the result can hold fewer policies than the
        // patient's count, and the second policy can come first in it.
        if (TrapAny([&] { ReadRecord(resparty_->no(), k, "sr", {text, owner}, loc); })) continue;
        out.push_back(pt::Policy::FromText(text));
    }
    return out;
}

const std::string& ReceivablesSources::CompanyHeading(std::string_view code) const
{
    // Padding the code first makes the short and padded spellings share one cache entry. An
    // unknown code is cached as its own heading, so it is not looked up again. Returned references
    // stay good while the map grows, as unordered_map does not move its elements.
    const std::string key = PadInsuranceCode(code);
    if (auto it = companies_.find(key); it != companies_.end()) return it->second;
    const InsuranceName n = LookUpInsuranceName(key);
    return companies_.emplace(key, n.Found() ? n.Heading : key).first->second;
}

const std::string& ReceivablesSources::DoctorName(int n) const
{
    if (auto it = doctors_.find(n); it != doctors_.end()) return it->second;
    std::string name;
    if (n >= 1 && n <= doctors::kMaxDoctors) {
        doctors::Identity id;
        // A failed read leaves the name empty, and that empty name is cached too. The final Trim
        // drops the two separating blanks when either part is blank.
        if (!TrapAny([&] { id = doctors::ReadIdentity(n); }))
            name = Trim(id.fields[doctors::kNameField]) + "  " + Trim(id.fields[doctors::kGroupField]);
    }
    return doctors_.emplace(n, Trim(name)).first->second;
}

namespace {

// A charge the insurer has settled as far as a slow-pay follow-up goes:
// its status (code position 9) below 2.
bool PaidForSlowPay(const lg::ShownItem& s)
{
    if (s.file != pt::LedgerFile::kCharges) return false;
    // A code shorter than 9 characters counts as status '0', hence as paid. The test compares
    // characters, so a blank in that position also falls below '2'.
    const char status = s.code.size() >= 9 ? s.code[8] : '0';
    return status < '2';
}

}  // namespace

// Ages in one of two ways: it copies the ledger's aging, or it rebuilds buckets and balance from
// the items when slow-pay or treating-doctor totals are wanted. In both cases byDoctor is filled,
// since Total takes the doctor sums from there.
PatientAging AgePatient(const ReceivablesSources& src, long record, const ReceivablesOptions& o, Loc loc)
{
    const std::string& work = Block().WorkDate;
    lg::PatientLedger l = lg::ReadLedger(src.ledger, record, work, loc);
    PatientAging a;
    a.record = record;
    a.patient = std::move(l.patient);
    a.damage = std::move(l.damage);
    // A deleted patient returns with empty aging and no account balance; callers have to test the
    // flag before using the figures.
    if (l.deleted) {
        a.deleted = true;
        return a;
    }
    const int primary = ValInt(a.patient.doctor);
    // The ledger's own aging is the report's unless the slow-pay rules or
    // the treating doctors ask for another.
    const bool own = !o.slowPay && !o.treating;
    std::map<int, std::int64_t> doctorBalance;
    std::int64_t balance = 0;
    long lastKey = -1;
    for (const lg::ShownItem& s : l.items) {
        if (s.payment && !pt::IsAdjustmentKind(s.paymentKind)) {
            const long key = DateKey(s.date.substr(0, 6), work);
            // The comparison is >= so that of two payments on the same date the one later in the
            // chain wins: 50.00 and then 20.00 on one day leaves 20.00. The value's sign is
            // turned, so a payment held as -2000 is shown as 20.00.
            if (key >= lastKey) {
                lastKey = key;
                a.last = LastPayment{s.date.substr(0, 6), -s.value, s.paymentKind};
            }
        }
        // This skip must stay below the payment search, because the last payment is needed
        // whichever way the aging is made.
        if (own) continue;
        // The balance takes every item's value, open or not, while the buckets take just the open
        // amounts; ApplyCredit needs the full balance afterwards. A charge left out of the buckets
        // by the slow-pay rule therefore still counts here.
        balance += s.value;
        const int doctor = o.treating ? s.doctor : primary;
        doctorBalance[doctor] += s.value;
        if (s.open && !(o.slowPay && PaidForSlowPay(s))) {
            const std::string date = lg::AgingDate(s.date);
            a.aging.AddOpen(*s.open, date, work);
            a.byDoctor[doctor].AddOpen(*s.open, date, work);
        }
    }
    if (own) {
        a.aging = l.aging;
        a.byDoctor[primary] = l.aging;
    } else {
        a.aging.ApplyCredit(balance, o.slowPay);
        // Gives the patient's own doctor an entry even when no item names him, so he appears in
        // byDoctor in this branch as in the other.
        doctorBalance.try_emplace(primary, 0);
        for (const auto& [doctor, b] : doctorBalance) a.byDoctor[doctor].ApplyCredit(b, o.slowPay);
    }
    a.accountBalance = src.AccountBalance(record, loc);
    return a;
}

bool Selected(const ReceivablesOptions& o, std::int64_t amount, const pt::PatientRecord& p,
              const std::vector<pt::Policy>& policies)
{
    // The limit itself does not pass: with over = 5000, an amount of 5000 is refused and 5001
    // accepted. With a limit set, the three class switches are not looked at.
    if (o.over) {
        if (amount <= *o.over) return false;
    } else if (!(amount < 0 ? o.credits : amount == 0 ? o.zeroBalance : o.owing)) {
        return false;
    }
    if (o.insurance == "NONE") {
        if (!policies.empty()) return false;
    } else if (o.insurance != "99") {
        const std::string code = PadInsuranceCode(o.insurance);
        if (std::none_of(policies.begin(), policies.end(),
                         [&](const pt::Policy& pol) { return PadInsuranceCode(pol.company) == code; }))
            return false;
    }
    // The doctor tested is the patient's own, even when the totals go by treating doctor.
    return o.doctor == 0 || ValInt(p.doctor) == o.doctor;
}

std::vector<long> RunRecords(const ReceivablesSources& src, const ReceivablesOptions& o)
{
    const long next = src.ledger.header.pmas;
    std::vector<long> out;
    if (o.list) {
        // Record numbers below 2 or at or past the header's pmas value are dropped silently. The
        // list's order and duplicates are kept; RunReceivables skips the repeats.
        for (long r : *o.list)
            if (r >= 2 && r < next) out.push_back(r);
        return out;
    }
    const long count = pt::PatientCount(src.ledger.header);
    // The range is clamped to the patients on file: with 250 patients, 0 to 900 becomes 1 to 250.
    // A first number above the last gives an empty run.
    const long last = o.last == 0 ? count : std::min(o.last, count);
    for (long n = std::max(1L, o.first); n <= last; ++n) out.push_back(pt::RecordOfPatient(n));
    return out;
}

namespace {

// The widths must match the patient line: 11 for the number, 20 for the name and a blank put the
// first backslash over the balance, and each figure after it is 11 wide.
constexpr std::string_view kColumns =
    "NUMBER    PATIENT NAME          \\ BAL.DUE  \\ CURRENT  \\ 31-60    \\ 61-90    \\ 91-120   \\ >120     "
    "\\ LAST PMT. \\  AMOUNT  \\ FORM ";
constexpr int kPageLines = 55;
constexpr std::string_view kTotalsMask = "$$#,###,###.##";

std::string Fit(std::string_view s, std::size_t w)
{
    std::string out(s.substr(0, std::min(s.size(), w)));
    out.resize(w, ' ');
    return out;
}

std::string Amount(std::string_view mask, std::int64_t cents)
{
    return FormatUsing(mask, {CentsToReal(cents)});
}

std::string AgingName(lg::Bucket b)
{
    switch (b) {
    case lg::kCurrent: return "CURRENT AND OVER";
    case lg::k31To60: return "OVER 30 DAYS";
    case lg::k61To90: return "OVER 60 DAYS";
    case lg::k91To120: return "OVER 90 DAYS";
    default: return "OVER 120 DAYS";
    }
}

// The printed pages: a header on each, a new page once the line counter
// passes 55, every page ended by the two form-feed codes.
class Pages {
public:
    explicit Pages(const ReceivablesOptions& o, const ReceivablesSources& src) : o_(o), src_(src) {}

    void Line(std::string_view text)
    {
        // The check comes before printing, so a line still goes out at a count of 55 and the count
        // can reach 56.
        if (page_ == 0 || lines_ > kPageLines) NewPage();
        PrintLine(text);
        ++lines_;
    }
    // A block of lines kept on one page when it fits.
    void Block(const std::vector<std::string>& lines)
    {
        // Raising the counter past the limit makes the next Line start a page. At 53 lines, a
        // block of 3 gives 56 and stays, while one of 4 gives 57 and moves. A page holding just
        // its header is not left, since a block too long for a whole page would gain nothing; Line
        // then splits it.
        if (page_ != 0 && lines_ + static_cast<int>(lines.size()) > kPageLines + 1 &&
            lines_ > kHeaderLines)
            lines_ = kPageLines + 1;
        for (const auto& l : lines) Line(l);
    }
    void End()
    {
        if (page_ != 0) Print(FormFeed());
        page_ = -1;
    }

private:
    static constexpr int kHeaderLines = 5;
    void NewPage()
    {
        if (page_ > 0) Print(FormFeed());
        if (page_ < 0) page_ = 0;
        ++page_;
        // The qx:: is needed: inside this class a plain Block names the member function that
        // prints lines, not the shared data block.
        const std::string date = ReorderDate(qx::Block().WorkDate);
        PrintLine(Fit("AGED-ACCOUNTS RECEIVABLE AS OF " + date, 118) + "PAGE " + std::to_string(page_));
        PrintLine(std::string(128, '='));
        PrintLine(kColumns);
        PrintLine(std::string(128, '='));
        PrintLine();
        // Must equal the number of lines printed above. The categories, on page 1 alone, add their
        // own six to it.
        lines_ = kHeaderLines;
        if (page_ == 1) Categories();
    }
    void Categories()
    {
        std::string due = "USER SELECTED CATEGORIES:      BALANCE DUE: ";
        if (o_.over) {
            due += "OVER " + Amount("$$##,###.##", *o_.over);
        } else {
            if (o_.credits) due += "/ CREDITS ";
            if (o_.zeroBalance) due += "/ ZERO BALANCE ";
            if (o_.owing) due += "/ BALANCE OWING ";
        }
        // 31 blanks, the width of the text before "BALANCE DUE:", so the following categories line
        // up under it.
        const std::string indent(31, ' ');
        std::string ins = o_.insurance == "99"     ? std::string("ALL INSURANCE")
                          : o_.insurance == "NONE" ? std::string("NO INSURANCE")
                                                   : ShownText(src_.CompanyHeading(o_.insurance));
        if (o_.slowPay) ins += " (SLOW PAYS)";
        const std::string doctor =
            o_.doctor == 0 ? std::string("ALL DOCTORS")
                           : std::to_string(o_.doctor) + "  " + ShownText(src_.DoctorName(o_.doctor));
        const std::string list = o_.list ? o_.listName
                                         : "PATIENTS " + std::to_string(o_.first) + " - " +
                                               (o_.last == 0 ? std::string("END") : std::to_string(o_.last));
        for (const std::string& l : {due, indent + "AGING:  " + AgingName(o_.aging), indent + "INSURANCE:  " + ins,
                                     indent + "DOCTOR:  " + doctor, indent + "BY LIST:  " + list, std::string()}) {
            PrintLine(l);
            ++lines_;
        }
    }

    const ReceivablesOptions& o_;
    const ReceivablesSources& src_;
    int page_ = 0;
    int lines_ = 0;
};

std::string Bucket(std::int64_t cents)
{
    // The dashes are as wide as the mask, 11 characters, which keeps the later columns in place.
    return cents == 0 ? std::string("    ---    ") : Amount("########.##", cents);
}

// Balance and the five buckets, oldest last, from column 32.
std::string Figures(const lg::Aging& a)
{
    std::string s = Amount("########.##", a.balance);
    for (int b = lg::kCurrent; b <= lg::kOver120; ++b) s += Bucket(a.buckets[b]);
    return s;
}

std::string PatientNumber(const ReceivablesSources& src, const PatientAging& a)
{
    // Doctor, disk and patient number: doctor 2 on disk 1 with patient 57 gives "2-1-57".
    // PatientLines cuts it to 11 characters.
    return std::to_string(ValInt(a.patient.doctor)) + "-" + std::to_string(src.ledger.header.diskNo) + "-" +
           std::to_string(pt::PatientOfRecord(a.record));
}

std::vector<std::string> PatientLines(const ReceivablesSources& src, const PatientAging& a,
                                      const std::vector<pt::Policy>& policies)
{
    std::string line = Fit(PatientNumber(src, a), 11) + Fit(ShownText(Trim(a.patient.name)), 20) + " " + Figures(a.aging);
    if (a.last) {
        line += "  " + ReorderDate(a.last->date) + "  " + Amount("#######.##", a.last->amount) + "  " +
                pt::PaymentShortName(a.last->kind, src.ledger.StateAid());
    } else {
        line += "  ----  ";
    }
    std::vector<std::string> out{line, "        PHONE:  " + pt::ShowPhone(a.patient.homePhone)};
    if (policies.empty()) out.push_back("        NO INSURANCE");
    for (std::size_t k = 0; k < policies.size(); ++k)
        out.push_back("        INS #" + std::to_string(k + 1) + ":  " +
                      ShownText(src.CompanyHeading(policies[k].company)) + "   POLICY #: " +
                      ShownText(Trim(policies[k].number)));
    return out;
}

std::string OutOfBalanceLine(const PatientAging& a)
{
    return Fit("PATIENT #" + std::to_string(pt::PatientOfRecord(a.record)), 17) + "ERROR  -  ACCOUNT OUT OF BALANCE BY " +
           Amount("$$######.##", a.OutOfBalance()) + ", PLEASE RUN POSTMEND AND OWEAUDIT.";
}

// The aging is split over the doctors in byDoctor, but the out-of-balance amount goes whole to the
// patient's own doctor. Only that amount is added to the grand total here; its aging is summed
// from the doctors at the end of the run, and adding it here too would count it twice.
void Total(ReceivablesResult& r, const PatientAging& a)
{
    for (const auto& [doctor, aging] : a.byDoctor) r.doctors[doctor].aging.Add(aging);
    const std::int64_t out = a.OutOfBalance();
    r.doctors[ValInt(a.patient.doctor)].outOfBalance += out;
    r.grand.outOfBalance += out;
}

// Prints past the Pages object and ends its own sheet, so Pages::End must have run first or the
// first totals would land on the last patient page.
void TotalsPage(const std::string& title, const DoctorTotals& t)
{
    const std::string rule(41, '=');
    PrintLine("ACCOUNTS RECEIVABLE TOTALS AS OF " + ReorderDate(Block().WorkDate));
    PrintLine();
    PrintLine(title);
    PrintLine();
    PrintLine(rule);
    const auto& b = t.aging.buckets;
    const std::pair<std::string_view, std::int64_t> rows[] = {
        {"CURRENT:", b[lg::kCurrent]},         {"31 - 60 DAYS:", b[lg::k31To60]},
        {"61 - 90 DAYS:", b[lg::k61To90]},     {"91 - 120 DAYS:", b[lg::k91To120]},
        {"OVER 120 DAYS:", b[lg::kOver120]},   {"TOTAL RECEIVABLES:", t.aging.From(lg::kCurrent)},
        {"OUT OF BALANCE ACCOUNTS: ", t.outOfBalance}};
    for (const auto& [label, cents] : rows) PrintLine(Fit(label, 27) + Amount(kTotalsMask, cents));
    PrintLine(rule);
    Print(FormFeed());
}

}  // namespace

ReceivablesResult RunReceivables(const ReceivablesSources& src, const ReceivablesOptions& o,
                                 const ReceivablesHooks& hooks, Loc loc)
{
    ReceivablesResult r;
    const std::vector<long> records = RunRecords(src, o);
    const std::unordered_set<long> inRun(records.begin(), records.end());
    std::unordered_set<long> done;
    std::vector<long> deferred;  // members whose head is in the run
    Pages pages(o, src);
    const long next = src.ledger.header.pmas;

    auto printPatient = [&](const PatientAging& a, const std::vector<pt::Policy>& policies) {
        std::vector<std::string> lines;
        if (!o.totalsOnly) lines = PatientLines(src, a, policies);
        // The out-of-balance line is printed under totalsOnly as well, so such a run can still
        // name patients.
        if (a.OutOfBalance() != 0) lines.push_back(OutOfBalanceLine(a));
        if (!lines.empty()) pages.Block(lines);
        Total(r, a);
    };

    // One patient, or a head with his family; false when the user stopped.
    auto take = [&](long rec, bool alone) {
        // Marking the record at once is what keeps a patient from being printed twice. True here
        // means "go on with the next one", not that anything was printed.
        if (!done.insert(rec).second || rec < 2 || rec >= next) return true;
        PatientAging a = AgePatient(src, rec, o, loc);
        if (a.deleted) return true;
        const long head = a.patient.Number(&pt::PatientRecord::familyHead);
        // A member met before his head waits. If 40 belongs to head 12 and the run is 40, 12, then
        // 40 is unmarked and put aside, and 12 claims him through the family walk. If the walk
        // does not name him, the second pass takes him alone; `alone` also keeps that pass from
        // adding to the list it is looping over.
        if (!alone && head != 0 && head != rec && inRun.count(head) && !done.count(head)) {
            done.erase(rec);
            deferred.push_back(rec);
            return true;
        }
        const std::vector<pt::Policy> policies = src.Policies(a.patient, loc);
        if (!lg::IsFamilyHead(a.patient)) {
            const bool in = Selected(o, a.aging.From(o.aging), a.patient, policies);
            (in ? r.included : r.excluded).push_back(rec);
            if (in) printPatient(a, policies);
            return true;
        }
        const lg::Family family = lg::WalkFamily(src.ledger, rec, a.patient, loc);
        std::vector<PatientAging> members;
        lg::Aging sum = a.aging;
        for (long m : family.members) {
            // Members are taken even when they lie outside the chosen range or list. One already
            // handled is left out of the family's sum, too, so the sum matches the patients listed
            // under this head.
            if (!done.insert(m).second) continue;
            members.push_back(AgePatient(src, m, o, loc));
            sum.Add(members.back().aging);
        }
        // The head's policies and doctor decide for the whole family, along with the summed
        // amount; the members' own are not tested.
        const bool in = Selected(o, sum.From(o.aging), a.patient, policies);
        auto& into = in ? r.included : r.excluded;
        into.push_back(rec);
        for (const auto& m : members) into.push_back(m.record);
        if (in) {
            printPatient(a, policies);
            if (!o.totalsOnly) pages.Line(" FAMILY MEMBERS :");
            for (const auto& m : members) printPatient(m, src.Policies(m.patient, loc));
        }
        // The notice is printed even for a family that was not selected. Giving up here ends the
        // run before the family totals are printed.
        if (family.invalid) {
            pages.Line(lg::kInvalidFamilyText);
            if (hooks.stopAfterInvalidFamily && hooks.stopAfterInvalidFamily()) return false;
        }
        if (in && !o.totalsOnly)
            pages.Block({"FAMILY ACCOUNT TOTALS :", std::string(31, ' ') + " " + Figures(sum), ""});
        return true;
    };

    std::size_t count = 0;
    for (long rec : records) {
        if (hooks.abortRequested && hooks.abortRequested()) {
            // Stopping returns what has been gathered so far: the lists and doctor sums are
            // partial, and the grand aging is still empty because it is added up further down.
            r.aborted = true;
            return r;
        }
        if (!take(rec, false)) {
            r.aborted = true;
            return r;
        }
        // Reports at each fiftieth record and at the last: 120 records give 50, 100 and 120.
        // Deferred members were already counted in this loop.
        if (hooks.progress && (++count % 50 == 0 || count == records.size())) hooks.progress(count, records.size());
    }
    for (long rec : deferred)
        if (!take(rec, true)) {
            r.aborted = true;
            return r;
        }
    // The blank line opens page 1 with its header and categories even when no patient was printed;
    // End then closes the last page before the totals.
    pages.Line("");
    pages.End();

    const int count1 = o.doctorCount;
    // Doctors without a patient get a zero page this way; existing sums are untouched. Numbers
    // outside 1..count that were met stay in the map and print without a name.
    for (int n = 1; n <= count1; ++n) r.doctors.try_emplace(n);
    const std::string kind = o.treating ? "TREATING" : "PRIMARY";
    for (const auto& [n, t] : r.doctors) {
        const bool known = n >= 1 && n <= count1;
        TotalsPage(kind + " PHYSICIAN #" + std::to_string(n) + "  " + (known ? ShownText(src.DoctorName(n)) : std::string()), t);
        r.grand.aging.Add(t.aging);
    }
    TotalsPage("GRAND TOTAL", r.grand);
    return r;
}

OutputListName CheckOutputListName(std::string_view typed, bool otherPending, std::string& name, Loc loc)
{
    name = UCase(Trim(typed));
    if (name.find_first_of(":/\\.") != std::string::npos) return OutputListName::kPath;
    if (pt::SystemFileName(name)) return OutputListName::kSystem;
    if (!pt::ListName(name)) return OutputListName::kInvalid;
    const auto slots = pt::ReadListDirectory(loc);
    const bool named = std::find(slots.begin(), slots.end(), name) != slots.end();
    // A file that exists without an entry in the list directory is not a saved list, so its name
    // is refused as a system name rather than offered for replacement.
    if (FileExists(pt::SavedListFile(name))) return named ? OutputListName::kExists : OutputListName::kSystem;
    // The name already holds a slot though its file is gone, so no free slot is needed.
    if (named) return OutputListName::kAccepted;
    // Slots the directory does not yet hold count as free, and so do empty or released ones. If
    // kSavedListSlots were 20, a directory of 18 with one released would give 2 + 1 = 3.
    int free = pt::kSavedListSlots - static_cast<int>(std::min<std::size_t>(slots.size(), pt::kSavedListSlots));
    for (std::size_t k = 0; k < slots.size() && k < static_cast<std::size_t>(pt::kSavedListSlots); ++k)
        if (slots[k] == pt::kFreeSlot || slots[k].empty()) ++free;
    return free >= (otherPending ? 2 : 1) ? OutputListName::kAccepted : OutputListName::kFull;
}

}  // namespace qx::reports
