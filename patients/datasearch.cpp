#include "patients/datasearch.h"

#include <cctype>

#include "common/dates.h"
#include "common/dialogue.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "patients/insured.h"

namespace qx::patients {
namespace {

std::string StationFile(std::string_view stem)
{
    return OnDrive(Drive::ClinicalFiles, std::string(stem) + std::to_string(Station()));
}

bool AllDigits(std::string_view s)
{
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
    if (!AllDigits(digits) || digits.size() > 4) return false;
    const int n = std::stoi(digits);
    months = inMonths ? n : (upper ? n * 12 + 11 : n * 12);
    return months >= 0 && months <= 1199;
}

bool ValidMmdd(std::string_view s)
{
    if (s.size() != 4 || !AllDigits(s)) return false;
    const int m = std::stoi(std::string(s.substr(0, 2))), d = std::stoi(std::string(s.substr(2)));
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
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
        for (long k = 0; k < count && k < 2 && first > 0; ++k)
            if (ReadPolicy(first + k, loc).policy.company.substr(0, 2) == c.code) return true;
        return false;
    }
    default: return false;
    }
    (void)rec;
}

}  // namespace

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
    if (pattern.empty()) return true;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (PatternMatchesAt(pattern, text, at)) return true;
    return false;
}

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
    if (months < 0) months += 1200;
    return months;
}

bool ParseAgeRange(std::string_view typed, int& from, int& to)
{
    const std::size_t dash = typed.find('-');
    if (dash == std::string_view::npos) return false;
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
    return ValidMmdd(from) && ValidMmdd(to) && from <= to;
}

std::vector<long> FilterList(const std::vector<long>& list, const Criterion& c, FilterContext& ctx, Loc loc)
{
    std::vector<long> out;
    for (long rec : list) {
        if (ctx.progress) ctx.progress(rec);
        if (rec < 2 || rec >= ctx.header.pmas) continue;
        const PatientSlot slot = ctx.master->Read(rec, loc);
        if (slot.deleted) {
            ++ctx.deletedSeen;
            continue;
        }
        if (Passes(slot.record, c, rec, ctx, loc) != c.negated) out.push_back(rec);
    }
    return out;
}

}  // namespace qx::patients
