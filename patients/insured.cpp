// Insured persons, policies, group/employer records and one-time city lines.
#include "patients/insured.h"

#include <algorithm>

#include "common/recfile.h"
#include "common/strings.h"

namespace qx::patients {

namespace {

std::string Pad(std::string_view v, std::size_t w)
{
    std::string s(v.substr(0, std::min(v.size(), w)));
    s.resize(w, ' ');
    return s;
}

// Cuts `text` into consecutive pieces of the given widths (blank-padded).
struct Cutter {
    std::string_view t;
    std::size_t at = 0;
    std::string Next(std::size_t w)
    {
        std::string s(at < t.size() ? t.substr(at, w) : std::string_view{});
        s.resize(w, ' ');
        at += w;
        return s;
    }
};

void CheckFits(long rec, long max, Loc loc)
{
    if (rec < 1 || rec > max) Raise(Err::ER, 0, loc);
}

}  // namespace

std::string CityLinePointer(long rec, Loc loc) { return "Z" + Digits(rec, 6, loc); }

std::string ZipPointer(std::string_view zip) { return "00" + Pad(zip, 5); }

long CityLineRecord(std::string_view p)
{
    if (p.size() != 7 || p[0] != 'Z' || p == "ZZZZZZZ") return 0;
    return static_cast<long>(Val(p.substr(1)));
}

std::string RelationshipChar(int code, bool extended)
{
    if (!extended) return code >= 1 && code <= 4 ? std::string(1, static_cast<char>('0' + code)) : " ";
    if (code == 4) return "H";
    if (code >= 5 && code <= 9) return std::string(1, static_cast<char>('0' + code));
    if (code >= 10 && code <= 16) return std::string(1, static_cast<char>('A' + code - 10));
    return " ";
}

int RelationshipCode(char c, bool* extended)
{
    int code = 0;
    bool ext = false;
    if (c >= '1' && c <= '4') {
        code = c - '0';
    } else if (c == 'H') {
        code = 4, ext = true;
    } else if (c >= '5' && c <= '9') {
        code = c - '0', ext = true;
    } else if (c >= 'A' && c <= 'G') {
        code = 10 + (c - 'A'), ext = true;
    }
    if (extended) *extended = ext;
    return code;
}

std::string InsuredPerson::Text() const
{
    std::string t = Pad(name, 20);
    if (ownAddress) t += Pad(address, 25) + Pad(zip, 7);
    return t + Pad(relationship, 1) + Pad(link, 6) + Pad(sex, 1) + Pad(employment, 1);
}

InsuredPerson InsuredPerson::FromText(std::string_view text, bool own)
{
    Cutter c{text};
    InsuredPerson p;
    p.ownAddress = own;
    p.name = c.Next(20);
    if (own) {
        p.address = c.Next(25);
        p.zip = c.Next(7);
    }
    p.relationship = c.Next(1);
    p.link = c.Next(6);
    p.sex = c.Next(1);
    p.employment = c.Next(1);
    return p;
}

std::string PackedBirthDates(std::string_view b1, std::string_view b2)
{
    return PackBirthDate(b1) + PackBirthDate(b2);
}

std::string Policy::Text() const
{
    return Pad(company, 2) + Pad(number, 15) + Pad(group, 9) + Pad(assignment, 1);
}

Policy Policy::FromText(std::string_view text)
{
    Cutter c{text};
    Policy p;
    p.company = c.Next(2);
    p.number = c.Next(15);
    p.group = c.Next(9);
    p.assignment = c.Next(1);
    return p;
}

long Policy::GroupRecord() const
{
    if (group.size() < 9 || group.substr(0, 4) != "   *") return 0;
    return static_cast<long>(Val(group.substr(4, 5)));
}

std::string GroupPointer(long rec, Loc loc) { return "   *" + Digits(rec, 5, loc); }

std::string GroupEmployer::Text() const
{
    return Pad(groupNumber, 20) + Pad(name, 17) + Pad(address, 18) + Pad(zip, 7);
}

GroupEmployer GroupEmployer::FromText(std::string_view text)
{
    Cutter c{text};
    GroupEmployer g;
    g.groupNumber = c.Next(20);
    g.name = c.Next(17);
    g.address = c.Next(18);
    g.zip = c.Next(7);
    return g;
}

void CheckNumbersFit(const PmasHeader& h, int resRecords, int res2Records, bool groups, Loc loc)
{
    if (resRecords > 0) CheckFits(h.res + resRecords - 1, kMaxRespartyRecord, loc);
    if (res2Records > 0) CheckFits(h.res2 + res2Records - 1, groups ? kMaxGroupRecord : kMaxRespartyRecord, loc);
}

long WriteCityLine(PmasHeader& h, std::string_view city, Loc loc)
{
    CheckFits(h.res, kMaxRespartyRecord, loc);
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    WriteRecord(f.no(), h.res, "si", {city, 0}, loc);
    f.Close(loc);
    return h.res++;
}

long WriteInsured(PmasHeader& h, const InsuredPerson& p, Loc loc)
{
    if (p.ownAddress) {
        CheckFits(h.res2, kMaxRespartyRecord, loc);
        ScopedRecordFile f(PatientFile(kRespart2), kRespart2Length, loc);
        WriteRecord(f.no(), h.res2, "s", {p.Text()}, loc);
        f.Close(loc);
        return h.res2++;
    }
    CheckFits(h.res, kMaxRespartyRecord, loc);
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    WriteRecord(f.no(), h.res, "si", {p.Text(), 0}, loc);
    f.Close(loc);
    return h.res++;
}

long WritePolicy(PmasHeader& h, const Policy& p, long owner, Loc loc)
{
    CheckFits(h.res, kMaxRespartyRecord, loc);
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    WriteRecord(f.no(), h.res, "sr", {p.Text(), static_cast<double>(owner)}, loc);
    f.Close(loc);
    return h.res++;
}

long WriteGroup(PmasHeader& h, const GroupEmployer& g, Loc loc)
{
    CheckFits(h.res2, kMaxGroupRecord, loc);
    ScopedRecordFile f(PatientFile(kRespart2), kRespart2Length, loc);
    WriteRecord(f.no(), h.res2, "s", {g.Text()}, loc);
    f.Close(loc);
    return h.res2++;
}

std::string ReadCityLine(long rec, Loc loc)
{
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    std::string s;
    int zero = 0;
    ReadRecord(f.no(), rec, "si", {s, zero}, loc);
    return s;
}

InsuredPerson ReadInsured(std::string_view kind, long rec, Loc loc)
{
    const bool own = kind == "2";
    ScopedRecordFile f(PatientFile(own ? kRespart2 : kResparty), own ? kRespart2Length : kRespartyLength, loc);
    std::string s;
    ReadRecord(f.no(), rec, "s", {s}, loc);
    return InsuredPerson::FromText(s, own);
}

PolicyRecord ReadPolicy(long rec, Loc loc)
{
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    std::string s;
    double owner = 0;
    ReadRecord(f.no(), rec, "sr", {s, owner}, loc);
    return {Policy::FromText(s), static_cast<long>(owner)};
}

GroupEmployer ReadGroup(long rec, Loc loc)
{
    ScopedRecordFile f(PatientFile(kRespart2), kRespart2Length, loc);
    std::string s;
    ReadRecord(f.no(), rec, "s", {s}, loc);
    return GroupEmployer::FromText(s);
}

}  // namespace qx::patients
