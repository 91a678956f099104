/*
 * Narrows a list of patient records to those that meet one search criterion, and reads the typed
 * ranges and patterns such a criterion is built from. FilterList drops deleted and out-of-range
 * records, then asks Passes, which picks a test by the criterion's kind: some kinds compare fields
 * of the patient record, others follow it into policies, dates, diagnoses, ledger or clinical
 * files. The caller's FilterContext carries the master file, its header and the work date, which
 * must be set beforehand. It also keeps the procedure table and ledger files once the first ledger
 * criterion has loaded them. Several criteria are combined by feeding one pass's result into the
 * next.
 */
#include "patients/datasearch.h"

#include <cctype>

#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "patients/clinical.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "reflists/codeindex.h"
#include "reflists/proccodes.h"

namespace qx::patients {
namespace {

std::string StationFile(std::string_view stem)
{
    return OnDrive(Drive::ClinicalFiles, std::string(stem) + std::to_string(Station()));
}

bool AllDigits(std::string_view s)
{
    // An empty string must fail here, because callers go on to std::stoi, which throws on empty
    // input.
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

// A number of an age range: digits, optionally followed by "M".
bool AgePart(std::string_view s, int& months, bool upper)
{
    const std::string t = UCase(Trim(s));
    const bool inMonths = !t.empty() && t.back() == 'M';
    const std::string digits = inMonths ? t.substr(0, t.size() - 1) : t;
    // Four digits at most keeps both std::stoi and the multiplication by 12 within int.
    if (!AllDigits(digits) || digits.size() > 4) return false;
    const int n = std::stoi(digits);
    // A number of years as upper bound runs to the last month of that year: "5" gives 5 * 12 + 11
    // = 71, but 60 as lower bound. "18M" is 18 either way.
    months = inMonths ? n : (upper ? n * 12 + 11 : n * 12);
    return months >= 0 && months <= 1199;
}

bool ValidMmdd(std::string_view s)
{
    if (s.size() != 4 || !AllDigits(s)) return false;
    const int m = std::stoi(std::string(s.substr(0, 2))), d = std::stoi(std::string(s.substr(2)));
    // Days up to 31 are taken for any month, so "0230" is accepted as a bound.
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}


// A date within the criterion's range, compared through the century window.
bool InRange(std::string_view date, const Criterion& c, std::string_view workDate)
{
    if (date.size() < 6) return false;
    const long d = DateKey(date.substr(0, 6), workDate);
    if (!c.fromDate.empty() && d < DateKey(c.fromDate, workDate)) return false;
    // Without a to-date the work date is the limit, so items dated after it fail even when no
    // range was given.
    const std::string to = c.toDate.empty() ? std::string(workDate) : c.toDate;
    return d <= DateKey(to, workDate);
}

// The date of a ledger item: a 9-character date is advanced by its days.
std::string ItemDate(const std::string& d)
{
    // Characters 7 to 9 count days: "013024005" is 013024 advanced by 5 days. If they are not
    // digits, the first six characters stand as the date.
    if (d.size() >= 9 && AllDigits(d.substr(6, 3))) return AdvanceDate(d.substr(0, 6), Val(d.substr(6, 3)));
    return d.substr(0, std::min<std::size_t>(6, d.size()));
}

// One ledger item that lies in the date range and matches is enough. Charges carry a procedure
// index, account items a code of their own, and payments neither, so a payment can match by doctor
// alone.
bool PassesLedger(const PatientRecord& r, const Criterion& c, long rec, FilterContext& ctx, Loc loc)
{
    // Table and ledger stay in the context, so later patients and criteria reuse them. The loader
    // sets its flag even when the list file is missing, so it is not tried again for every
    // patient.
    if (!ctx.procedures.loaded) ctx.procedures = LoadProcedureTable(loc);
    const ProcedureTable& t = ctx.procedures;
    if (!ctx.ledger) ctx.ledger = std::make_shared<const LedgerFiles>(loc);
    const ChainWalk walk = WalkChain(*ctx.ledger, ctx.header, r, rec, loc);
    const bool isTs = c.rec.kind == 9 && c.rec.text2 == "TYPE OF SERVICE";
    for (const LedgerItem& item : walk.items) {
        std::string date, code, doctor;
        int index = 0;
        if (const auto* ch = std::get_if<ChargeItem>(&item.data)) {
            date = ch->date;
            index = ch->procedure;
            // An index of 0 or past the table leaves the code empty, and the single-code
            // comparison below rejects empty codes.
            if (index > 0 && static_cast<std::size_t>(index) < t.code.size()) code = t.code[index];
            doctor = ch->code.substr(0, 2);
        } else if (const auto* ai = std::get_if<AccountItem>(&item.data)) {
            date = ai->date;
            code = ai->kind;
            doctor = ai->code.substr(0, 2);
        } else if (const auto* pi = std::get_if<PaymentItem>(&item.data)) {
            date = pi->date;
            doctor = (pi->doctor < 10 ? "0" : "") + std::to_string(pi->doctor);
        }
        if (!InRange(ItemDate(date), c, ctx.workDate)) continue;
        if (c.rec.kind == 11) {
            // Doctors are compared as two-character text, so 3 becomes "03" to match the start of
            // an item's code.
            std::string n = std::to_string(c.rec.number);
            if (n.size() < 2) n = "0" + n;
            if (doctor == n) return true;
        } else if (isTs) {
            if (index > 0 && static_cast<std::size_t>(index) < t.typeOfService.size() &&
                Trim(t.typeOfService[index]) == Trim(c.rec.text1))
                return true;
        } else if (c.patterns.empty() && c.indexes.size() <= 1) {
            // With a known index the item's index decides, so account items, whose index stays 0,
            // cannot match. Without one, the code text is compared, which also reaches account
            // items.
            if (c.indexes.empty() ? (!code.empty() && Trim(code) == Trim(c.code))
                                  : (index > 0 && index == c.indexes.front()))
                return true;
        } else {
            for (int k : c.indexes)
                if (index > 0 && index == k) return true;
            const std::string tc = Trim(code);
            // PatternMatchesAt accepts text that continues after the pattern. The length test
            // demands the whole code: "12##" takes "1234" but not "12345". A backslash is
            // discounted because it stands for no character of the text.
            for (const std::string& p : c.patterns)
                if (tc.size() == p.size() - std::count(p.begin(), p.end(), '\\') && PatternMatchesAt(p, tc, 0))
                    return true;
        }
    }
    return false;
}

bool PassesClinical(const Criterion& c, long rec, FilterContext& ctx, Loc loc)
{
    const long patient = PatientOfRecord(rec);
    // Allergies are matched by drug alone; the criterion's dates play no part.
    if (c.rec.text1 != "TREATMENTS") {
        for (const auto& a : ReadAllergies(patient, loc))
            if (a.entry.drug == c.rec.number) return true;
        return false;
    }
    for (const auto& [record, t] : ReadDrugTreatments(patient, loc)) {
        if (t.drug != c.rec.number) continue;
        if (c.issueOnly) {
            if (InRange(t.prescribed, c, ctx.workDate)) return true;
            continue;
        }
        // The period prescribed to discontinued (or to the work date while
        // open) overlaps the range.
        const std::string end = t.Discontinued() ? t.discontinued : ctx.workDate;
        const long g = DateKey(t.prescribed, ctx.workDate), e = DateKey(end, ctx.workDate);
        const long from = c.fromDate.empty() ? 0 : DateKey(c.fromDate, ctx.workDate);
        const long to = DateKey(c.toDate.empty() ? ctx.workDate : c.toDate, ctx.workDate);
        // Two periods overlap when each starts no later than the other ends. A drug prescribed
        // 030124 and discontinued 041524 passes for 040124 to 043024, though it was issued before
        // the range.
        if (g <= to && e >= from) return true;
    }
    return false;
}

bool PassesDiagnosis(const PatientRecord& r, const Criterion& c, Loc loc)
{
    long next = r.Number(&PatientRecord::dxList);
    if (next <= 0) return false;
    const std::string list = TransactionFile(kDxList);
    if (!FileExists(list)) return false;
    ScopedRecordFile f(list, 25, loc);
    const long count = RecordCount(f.no(), loc);
    // The diagnoses form a linked list. A link outside 1 to count ends it, and the step limit
    // stops a chain that loops back on itself.
    for (long steps = 0; next >= 1 && next <= count && steps < count; ++steps) {
        double ref = 0, owner = 0, link = 0;
        ReadRecord(f.no(), next, "rrr", {ref, owner, link}, loc);
        const long dx = static_cast<long>(ref);
        if (c.rec.kind == 7) {
            if (dx == c.rec.number) return true;
        } else {
            std::string code, text;
            // References from 1000000 up point into the one-time diagnosis file: 1000012 is its
            // record 12. Smaller ones are records of the ICD list, which has a different record
            // length.
            const bool oneTime = dx >= 1000000;
            const std::string file = oneTime ? TransactionFile(kOtodx) : CodeListFile(":ICD");
            // A diagnosis that cannot be read counts as no match, and the walk goes on to the next
            // link.
            const auto err = TrapAny([&] {
                ScopedRecordFile d(file, oneTime ? 50 : 42, loc);
                ReadRecord(d.no(), oneTime ? dx - 1000000 : dx, "ss", {code, text}, loc);
            });
            if (!err && PatternOccurs(Trim(c.code), code)) return true;
        }
        next = static_cast<long>(link);
    }
    return false;
}

bool Passes(const PatientRecord& r, const Criterion& c, long rec, FilterContext& ctx, Loc loc)
{
    const SearchCriterion& k = c.rec;
    switch (k.kind) {
    case 1: {
        const std::string_view t = k.text1;
        if (t == "SEX") return PatternOccurs(k.text2.substr(0, 1), r.sex);
        if (t.substr(0, 8) == "DOCTOR #") {
            std::string n = std::to_string(k.number);
            if (n.size() < 2) n = "0" + n;
            return PatternOccurs(n, r.doctor);
        }
        if (t.substr(0, 8) == "MEDICAL ") return PatternOccurs(k.text2, r.medicalRecord);
        if (t == "OTHER ID") return PatternOccurs(k.text2, r.otherId);
        return false;
    }
    case 2: {
        if (Trim(r.birthDate).empty()) return false;
        const std::string mmdd = r.birthDate.substr(0, 4);
        // Text comparison gives calendar order because both sides are four digits, month first.
        // The year of birth is ignored.
        return mmdd >= c.mmddFrom && mmdd <= c.mmddTo;
    }
    case 3: {
        const int age = AgeInMonths(r.birthDate, ctx.workDate);
        return age >= 0 && age >= c.monthsFrom && age <= c.monthsTo;
    }
    case 6: {
        if (c.code == "NONE") return r.Number(&PatientRecord::policyCount) == 0;
        const long count = r.Number(&PatientRecord::policyCount);
        const long first = r.Number(&PatientRecord::policy1);
        // Policies lie in consecutive records from the first one, and no more than two are
        // examined.
        for (long k = 0; k < count && k < 2 && first > 0; ++k)
            if (ReadPolicy(first + k, loc).policy.company.substr(0, 2) == c.code) return true;
        return false;
    }
    case 4: {
        const DatesRecord d = ReadDates(PatientOfRecord(rec), loc);
        return d.referrer == k.number || d.laboratory == k.number || d.facility == k.number;
    }
    case 5:
        if (PatternOccurs(c.code, r.zip)) return true;
        // A zip beginning with "Z" refers to a stored city line, so the pattern is also tried on
        // that line's text.
        return !r.zip.empty() && r.zip[0] == 'Z' && CityLineRecord(r.zip) > 0 &&
               PatternOccurs(c.code, ReadCityLine(CityLineRecord(r.zip), loc));
    case 7:
    case 8: return PassesDiagnosis(r, c, loc);
    case 9:
    case 11: return PassesLedger(r, c, rec, ctx, loc);
    case 10: return PassesClinical(c, rec, ctx, loc);
    default: return false;
    }
}

}  // namespace

ProcedureTable LoadProcedureTable(Loc loc)
{
    ProcedureTable t;
    t.loaded = true;
    const std::string file = proccodes::FeeListFile(*proccodes::FindFeeList("ST"));
    if (!FileExists(file)) return t;
    ScopedRecordFile f(file, proccodes::kRecordLength, loc);
    const long n = std::min<long>(RecordCount(f.no(), loc), proccodes::kMaxRecord);
    // One extra element lets the record number serve directly as index; element 0 stays blank.
    t.code.assign(static_cast<std::size_t>(n) + 1, {});
    t.typeOfService.assign(static_cast<std::size_t>(n) + 1, {});
    for (long k = 1; k <= n; ++k) {
        proccodes::ProcedureCode pc;
        // Unreadable and deleted codes leave a blank entry instead of being left out, which would
        // shift the indexes after them.
        if (TrapAny([&] { proccodes::ReadCode(f.no(), k, pc, loc); })) continue;
        if (!pc.Live()) continue;
        t.code[static_cast<std::size_t>(k)] = Trim(pc.Code);
        t.typeOfService[static_cast<std::size_t>(k)] = pc.TypeOfService;
    }
    return t;
}

std::string CurrentListFile() { return StationFile("DB"); }
std::string FilterFile() { return StationFile("DS"); }
std::string CriteriaFile() { return StationFile("SEARCH"); }

bool PatternMatchesAt(std::string_view pattern, std::string_view text, std::size_t at)
{
    std::size_t i = at;
    for (std::size_t p = 0; p < pattern.size(); ++p, ++i) {
        if (i >= text.size()) return false;
        const unsigned char t = static_cast<unsigned char>(text[i]);
        char pc = pattern[p];
        if (pc == '\\' && p + 1 < pattern.size()) {
            // The escape uses two pattern characters but one of the text. A backslash at the very
            // end of a pattern has nothing to escape and is compared as itself.
            if (text[i] != pattern[++p]) return false;
            continue;
        }
        if (pc == '?') continue;
        if (pc == '#') {
            if (!std::isdigit(t)) return false;
            continue;
        }
        if (pc == '!') {
            if (!std::isalpha(t)) return false;
            continue;
        }
        if (text[i] != pc) return false;
    }
    return true;
}

bool PatternOccurs(std::string_view pattern, std::string_view text)
{
    // An empty pattern matches even empty text, which the loop below would reject.
    if (pattern.empty()) return true;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (PatternMatchesAt(pattern, text, at)) return true;
    return false;
}

// Two-digit years are resolved against the work date. Birth 061590 on 031024: 24 - 90 + 100 = 34
// years, 408 - 6 + 3 = 405 months, less one because day 15 is not yet reached, gives 404. The work
// date is checked for length only and must be digits.
int AgeInMonths(std::string_view birth, std::string_view workDate)
{
    if (birth.size() < 6 || !AllDigits(birth.substr(0, 6)) || workDate.size() < 6) return -1;
    auto part = [](std::string_view s, int at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    const int bm = part(birth, 0), bd = part(birth, 2), by = part(birth, 4);
    const int cm = part(workDate, 0), cd = part(workDate, 2), cy = part(workDate, 4);
    if (bm < 1 || bm > 12) return -1;
    int years = cy - by;
    if (by > cy) years += 100;
    int months = 12 * years - bm + cm;
    if (bd > cd) --months;
    // A birth date later in the work date's own year is taken as a century earlier, so the result
    // stays within 0 to 1199.
    if (months < 0) months += 1200;
    return months;
}

bool ParseAgeRange(std::string_view typed, int& from, int& to)
{
    const std::size_t dash = typed.find('-');
    if (dash == std::string_view::npos) return false;
    // "2-5" gives 24 to 71 months and "6M-2" gives 6 to 35. The outputs may already be changed
    // when the result is false.
    return AgePart(typed.substr(0, dash), from, false) && AgePart(typed.substr(dash + 1), to, true) &&
           from <= to;
}

bool ParseBirthRange(std::string_view typed, std::string& from, std::string& to)
{
    const std::string t = Trim(typed);
    const std::size_t dash = t.find('-');
    if (dash == std::string::npos) return false;
    from = Trim(t.substr(0, dash));
    to = Trim(t.substr(dash + 1));
    // The order test rules out ranges across the year's end, such as "1201-0131".
    return ValidMmdd(from) && ValidMmdd(to) && from <= to;
}

std::vector<long> FilterList(const std::vector<long>& list, const Criterion& c, FilterContext& ctx, Loc loc)
{
    std::vector<long> out;
    for (long rec : list) {
        if (ctx.progress) ctx.progress(rec);
        // These numbers are skipped before the master file is read; the header's pmas is the
        // exclusive upper limit.
        if (rec < 2 || rec >= ctx.header.pmas) continue;
        const PatientSlot slot = ctx.master->Read(rec, loc);
        if (slot.deleted) {
            ++ctx.deletedSeen;
            continue;
        }
        // Negation is applied after deleted records are gone, so it cannot bring them back. It
        // does keep patients whose data is missing: one without a birth date fails an age range
        // and therefore passes the negated one. The order of the list is preserved.
        if (Passes(slot.record, c, rec, ctx, loc) != c.negated) out.push_back(rec);
    }
    return out;
}

}  // namespace qx::patients
