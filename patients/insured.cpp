// Insured persons, policies, group/employer records and one-time city lines.
#include "patients/insured.h"

#include "common/recfile.h"
#include "common/strings.h"
#include "reflists/zipcodes.h"

namespace qx::patients {

namespace {

// Cuts `text` into consecutive pieces of the given widths (blank-padded).
struct Cutter {
    // Only a view: the text cut must outlive the cutter.
    std::string_view t;
    std::size_t at = 0;
    std::string Next(std::size_t w)
    {
        // The test on `at` keeps substr from throwing past the end, so a short text gives blank
        // fields. A policy text of 20 characters yields company and number whole, 3 characters of
        // the group padded to 9, then a blank assignment.
        std::string s(at < t.size() ? t.substr(at, w) : std::string_view{});
        s.resize(w, ' ');
        at += w;
        return s;
    }
};

// A text of fixed-width fields: each member with its width, in order.
template <class T>
struct Slot {
    // One table of these drives both packing and unpacking, so the two directions cannot differ in
    // order or width.
    std::string T::*member;
    std::size_t width;
};

template <class T, std::size_t N>
std::string Packed(const T& v, const Slot<T> (&slots)[N])
{
    std::string t;
    for (const Slot<T>& s : slots) t += Padded(v.*s.member, s.width);
    return t;
}

template <class T, std::size_t N>
T Unpacked(std::string_view text, const Slot<T> (&slots)[N])
{
    Cutter c{text};
    T v;
    for (const Slot<T>& s : slots) v.*s.member = c.Next(s.width);
    return v;
}

// Order and widths are the layout on disk: the group field starts after 2 + 15 = 17 characters,
// and moving an entry would misread policies already stored.
constexpr Slot<Policy> kPolicySlots[] = {
    {&Policy::company, 2}, {&Policy::number, 15}, {&Policy::group, 9}, {&Policy::assignment, 1}};
constexpr Slot<GroupEmployer> kGroupSlots[] = {
    {&GroupEmployer::groupNumber, 20}, {&GroupEmployer::name, 17}, {&GroupEmployer::address, 18},
    {&GroupEmployer::zip, 7}};

void CheckFits(long rec, long max, Loc loc)
{
    if (rec < 1 || rec > max) Raise(Err::ER, 0, loc);
}

}  // namespace

std::string CityLinePointer(long rec, Loc loc) { return "Z" + Digits(rec, 6, loc); }

std::string ZipPointer(std::string_view zip) { return "00" + Padded(zip, 5); }

// Turns "Z001234" into 1234. The all-Z text and any text not 7 characters long give 0, which
// PatientCityLine takes as no line to read.
long CityLineRecord(std::string_view p)
{
    if (p.size() != 7 || p[0] != 'Z' || p == "ZZZZZZZ") return 0;
    return static_cast<long>(Val(p.substr(1)));
}

std::string RelationshipChar(int code, bool extended)
{
    // Code 4 is "4" in the short list but "H" in the extended one, so RelationshipCode can tell
    // from the character alone which list it came from. Codes 1-3 have no extended character and
    // give a blank.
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
    std::string t = Padded(name, 20);
    // Address and zip go between name and relationship, so every later field sits 32 characters
    // further on than in the short form.
    if (ownAddress) t += Padded(address, 25) + Padded(zip, 7);
    return t + Padded(relationship, 1) + Padded(link, 6) + Padded(sex, 1) + Padded(employment, 1);
}

// The text does not tell its own form: `own` must match the file it was read from, or everything
// after the name is cut at the wrong place.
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

std::string Policy::Text() const { return Packed(*this, kPolicySlots); }

Policy Policy::FromText(std::string_view text) { return Unpacked(text, kPolicySlots); }

long Policy::GroupRecord() const
{
    // The length test comes first because a policy filled in by hand may hold a shorter group; one
    // from FromText has 9 characters. "   *00012" gives 12, an ordinary group number 0.
    if (group.size() < 9 || group.substr(0, 4) != "   *") return 0;
    return static_cast<long>(Val(group.substr(4, 5)));
}

std::string GroupPointer(long rec, Loc loc) { return "   *" + Digits(rec, 5, loc); }

std::string GroupEmployer::Text() const { return Packed(*this, kGroupSlots); }

GroupEmployer GroupEmployer::FromText(std::string_view text) { return Unpacked(text, kGroupSlots); }

void CheckNumbersFit(const PmasHeader& h, int resRecords, int res2Records, bool groups, Loc loc)
{
    // The last number used counts, not the next free one: with RES at 999998 two records fit
    // (999999) and three raise "ER".
    if (resRecords > 0) CheckFits(h.res + resRecords - 1, kMaxRespartyRecord, loc);
    // With a group among them, all the ":RESPART2" records are held to the 5-digit limit,
    // whichever of them the group turns out to be.
    if (res2Records > 0) CheckFits(h.res2 + res2Records - 1, groups ? kMaxGroupRecord : kMaxRespartyRecord, loc);
}

long WriteCityLine(PmasHeader& h, std::string_view city, Loc loc)
{
    CheckFits(h.res, kMaxRespartyRecord, loc);
    ScopedRecordFile f(PatientFile(kResparty), kRespartyLength, loc);
    WriteRecord(f.no(), h.res, "si", {city, 0}, loc);
    f.Close(loc);
    // Advanced last, so an error raised by the write or the close leaves the number free for the
    // next try. Only the header in memory changes here.
    return h.res++;
}

long WriteInsured(PmasHeader& h, const InsuredPerson& p, Loc loc)
{
    if (p.ownAddress) {
        // The 6-digit limit is enough here: an insured is named by a 6-character reference, not by
        // the 5-digit group field.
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
    // Groups and insured persons with their own address share the RES2 counter, so both kinds of
    // record use up the 5-digit range.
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

std::string PatientCityLine(const PatientRecord& r, Loc loc)
{
    std::string city;
    if (r.zip.starts_with("Z")) {
        const long rec = CityLineRecord(r.zip);
        // A damaged pointer or a failed read leaves the city empty instead of stopping the caller;
        // record 0 is caught before the file is opened.
        if (rec < 1 || TrapAny([&] { city = ReadCityLine(rec, loc); })) city.clear();
    } else if (TrapAny([&] { FindZipCode(Right(r.zip, 5), &city, loc); })) {
        // Cleared because the lookup fills `city` through a pointer and may have done so before it
        // failed.
        city.clear();
    }
    return Trim(city);
}

InsuredPerson ReadInsured(std::string_view kind, long rec, Loc loc)
{
    // Any kind but "2" is read as the short form, so the caller has to rule out a patient without
    // an insured first.
    const bool own = kind == "2";
    ScopedRecordFile f(PatientFile(own ? kRespart2 : kResparty), own ? kRespart2Length : kRespartyLength, loc);
    std::string s;
    ReadRecord(f.no(), rec, "s", {s}, loc);
    return InsuredPerson::FromText(s, own);
}

std::optional<InsuredPerson> ReadSecondInsured(const PatientRecord& r, Loc loc)
{
    if (r.insured2Kind != "1" && r.insured2Kind != "2") return std::nullopt;
    // Without an insured #1 this field itself holds insured #2's record; with one, it leads to
    // insured #1, whose link field names insured #2.
    std::string where = r.insured1Ref;
    if (r.insured1Kind == "1" || r.insured1Kind == "2")
        where = ReadInsured(r.insured1Kind, r.Number(&PatientRecord::insured1Ref), loc).link;
    // The link may hold blanks or packed birth dates instead of a number. Only digits pass, which
    // also keeps std::stol from throwing; "000045" gives record 45.
    if (where.empty() || where.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const long rec = std::stol(where);
    if (rec < 1) return std::nullopt;
    return ReadInsured(r.insured2Kind, rec, loc);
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
