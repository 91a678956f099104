// Insured persons, policies and their one-time city lines:
//   ":RESPARTY" (39)  one-time city line "si"  (text, 0)
//                     insured person, same address as the patient "si" (29 characters, 0)
//                     policy "sr" (27 characters, owner's ":PMAS" record)
//   ":RESPART2" (70)  insured person with an address of its own "s" (61 characters)
//                     group/employer record of a policy "s" (62 characters)
// Each write takes the header's RES or RES2 value as its record and
// advances it; the caller writes the header back after the patient record.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "patients/master.h"

namespace qx::patients {

// A zip pointer for a one-time city line at `rec`: "Z" + 6 digits.
std::string CityLinePointer(long rec, Loc loc = Loc::current());
// A zip pointer for a zip of ":ZIP": "00" + the zip.
std::string ZipPointer(std::string_view zip);
// The ":RESPARTY" record of a "Z" pointer (0 when it is none).
long CityLineRecord(std::string_view pointer);

// Relationship codes of an insured: 1 spouse, 2 child, 3 other, 4 self
// (insured #2 only); the extended list's codes 4-16 are stored as "H",
// "5".."9", "A".."G".
std::string RelationshipChar(int code, bool extended);
// The code of a stored character and whether it is of the extended list
// (0 when the character is none of them).
int RelationshipCode(char c, bool* extended = nullptr);

// Insured #1 or #2.
struct InsuredPerson {
    std::string name{};          // 20
    bool ownAddress = false;   // true: the ":RESPART2" form with address and zip
    std::string address{};       // 25
    std::string zip{};           // 7  zip pointer
    std::string relationship{};  // 1
    std::string link{};          // 6  insured #1: insured #2's record or the packed dates;
                               //    insured #2: the two packed birth dates
    std::string sex{};           // 1  "M", "F" or blank
    std::string employment{};    // 1

    // 29 characters (short form) or 61 (own address).
    std::string Text() const;
    static InsuredPerson FromText(std::string_view text, bool ownAddress);
    bool operator==(const InsuredPerson&) const = default;
};

// The link field of insured #1 without an insured #2 (and insured #2's
// birth-date field): both packed birth dates, insured #1's first.
std::string PackedBirthDates(std::string_view birth1, std::string_view birth2);

// A policy string (27 characters).
struct Policy {
    std::string company{};       // 2  insurance company code
    std::string number{};        // 15 policy number
    std::string group{};         // 9  group number, or "   *" + 5-digit ":RESPART2" record
    std::string assignment{};    // 1  "Y", "H", "N" or blank

    std::string Text() const;
    static Policy FromText(std::string_view text);
    // The ":RESPART2" group record named by the group field, 0 when none.
    long GroupRecord() const;
    bool operator==(const Policy&) const = default;
};
// The group field pointing at a group/employer record.
std::string GroupPointer(long res2Record, Loc loc = Loc::current());

// A group/employer record (62 characters).
struct GroupEmployer {
    std::string groupNumber{};   // 20
    std::string name{};          // 17
    std::string address{};       // 18
    std::string zip{};           // 7  zip pointer

    std::string Text() const;
    static GroupEmployer FromText(std::string_view text);
    bool operator==(const GroupEmployer&) const = default;
};

// Writers: each takes RES (or RES2) as its record, advances it and returns
// the record written. "ER" when the number would not fit its field (6
// digits; 5 for a group record), before anything is written.
long WriteCityLine(PmasHeader& h, std::string_view cityLine, Loc loc = Loc::current());
long WriteInsured(PmasHeader& h, const InsuredPerson& p, Loc loc = Loc::current());
long WritePolicy(PmasHeader& h, const Policy& p, long ownerRecord, Loc loc = Loc::current());
long WriteGroup(PmasHeader& h, const GroupEmployer& g, Loc loc = Loc::current());
// The kind digit of an insured's record: "1" in ":RESPARTY", "2" in ":RESPART2".
inline std::string InsuredKind(const InsuredPerson& p) { return p.ownAddress ? "2" : "1"; }

// Raises "ER", before anything is written, when a registration that
// writes `resRecords` records to ":RESPARTY" and `res2Records` to
// ":RESPART2" (group records among them when `groups`) would need a record
// number too long for its field.
void CheckNumbersFit(const PmasHeader& h, int resRecords, int res2Records, bool groups,
                     Loc loc = Loc::current());

// Readers.
std::string ReadCityLine(long rec, Loc loc = Loc::current());
// `kind` "1" or "2" as the patient record gives it.
InsuredPerson ReadInsured(std::string_view kind, long rec, Loc loc = Loc::current());
// Insured #2 of the patient, found through insured #1's link field, or at
// positions 109-114 when there is no insured #1; nothing when the patient
// has none.
std::optional<InsuredPerson> ReadSecondInsured(const PatientRecord& r, Loc loc = Loc::current());
struct PolicyRecord {
    Policy policy;
    long owner = 0;
};
PolicyRecord ReadPolicy(long rec, Loc loc = Loc::current());
GroupEmployer ReadGroup(long rec, Loc loc = Loc::current());

// The patient's city line: the one-time line of a "Z" zip pointer, else the
// ":ZIP" record of the zip (its last 5 characters); empty when there is
// none to be read.
std::string PatientCityLine(const PatientRecord& r, Loc loc = Loc::current());

}  // namespace qx::patients
