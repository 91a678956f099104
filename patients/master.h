// The patient master ":PMAS": its header (record 1) and the 206-character
// patient records, the telephone and packed birth-date forms, allocation of
// a patient number, the family chain and the companion records a new
// patient gets in ":DATES", ":ACCOUNTS" and ":PMAS2".
//
// Every write to these files is made by a caller that holds "PMSLOCK"
// (files.h: kPatientLock); a writer re-reads what it rewrites after taking
// the lock. The routines here take that for granted and take no lock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/recfile.h"
#include "patients/files.h"
#include "common/schema.h"

namespace qx::patients {

// ":PMAS" record 1, "iirrrrrrrrrrrrrr"; every writer writes all 16 fields.
struct PmasHeader {
    int docNo = 0;      // 1  DOC #  installation identifier, carried
    int diskNo = 1;     // 2  DISK # number of this patient-data disk
    long pmas = 2;      // 3  PMAS   next free ":PMAS" record
    long trans = 1;     // 4  TRANS  next free ":TRANSREC" record
    long trans2 = 1;    // 5  TRANS2 next free ":TRANSRC2" record
    long pay = 1;       // 6  PAY    next free ":PAYMENTS" record
    long res = 1;       // 7  RES    next free ":RESPARTY" record
    long res2 = 1;      // 8  RES2   next free ":RESPART2" record
    long free = 0;      // 9  FREE   first reusable ":PMAS" record, 0 = none
    long dxlist = 1;    // 10 DXLIST next free diagnosis-list record
    long otodx = 1;     // 11 OTODX  next free one-time-diagnosis record
    double work = 1;    // 12 WORK   month-end work counter
    double wkflg = 0;   // 13 WKFLG  month-end work flag
    double v1 = 1;      // 14-16 spare, carried unchanged
    double v2 = 1;
    double v3 = 1;

    template <class Self>
    static auto Fields(Self& h)
    {
        using namespace schema;
        return std::tuple{I(h.docNo), I(h.diskNo), R(h.pmas), R(h.trans), R(h.trans2), R(h.pay),
                          R(h.res), R(h.res2), R(h.free), R(h.dxlist), R(h.otodx), R(h.work),
                          R(h.wkflg), R(h.v1), R(h.v2), R(h.v3)};
    }
    bool operator==(const PmasHeader&) const = default;
};

// Number of patient records the master holds (deleted ones included).
inline long PatientCount(const PmasHeader& h) { return h.pmas > 2 ? h.pmas - 2 : 0; }

// The patient record: one string of exactly 206 characters. Each field is
// kept as its exact characters (every byte survives a read and a write);
// number fields are set through SetNumber so they are zero-padded to their
// width. A record whose whole text is "*" is a deleted patient.
struct PatientRecord {
    static constexpr int kLength = 206;

    std::string name{};             // 1-20    "LAST, FIRST"
    std::string address{};          // 21-45
    std::string zip{};              // 46-52   "00" + zip, "Z" + RESPARTY record, "ZZZZZZZ"
    std::string birthDate{};        // 53-58   mmddyy, blanks = none
    std::string sex{};              // 59      "M" / "F"
    std::string homePhone{};        // 60-70   telephone form (StorePhone)
    std::string otherPhone{};       // 71-81
    std::string ssaId{};            // 82-92
    std::string otherId{};          // 93-103
    std::string marital{};          // 104     "1".."6"
    std::string employment{};       // 105     "1".."5"
    std::string student{};          // 106     "F" / "P" / "N"
    std::string release{};          // 107     "Y" / "N" / "M"
    std::string insured1Kind{};     // 108     "0" none, "1" RESPARTY, "2" RESPART2
    std::string insured1Ref{};      // 109-114 record number, or the link field when kind "0"
    std::string insured2Kind{};     // 115
    std::string policyCount{};      // 116     "0".."2"
    std::string policy1{};          // 117-122 RESPARTY record of policy #1 (#2 follows it)
    std::string printStatements{};  // 123     "Y" / "N" / "P"
    std::string medicalRecord{};    // 124-133
    std::string doctor{};           // 134-135 2 digits
    std::string employer{};         // 136-155
    std::string dxList{};           // 156-161 first diagnosis-list record, "000000" none
    std::string ledgerHead{};       // 162-168 ledger link, "0000000" empty
    std::string ledgerTail{};       // 169-175
    std::string nextMember{};       // 176-181 next family member's record, "000000" last
    std::string familyHead{};       // 182-187 head of family's record, "000000" none
    std::string postingLink{};      // 188-194 a link written by posting
    std::string reserved1{};        // 195-200 "000000"
    std::string claimsDigit{};      // 201     "0".."3"
    std::string reserved2{};        // 202-206 "00000"

    // A record with every field at its width: texts blank, numbers "0".
    PatientRecord();

    // The field table: each member with its width and whether it is a number
    // (zero-padded on the left) or a text (blank-padded on the right).
    struct FieldInfo {
        std::string PatientRecord::*member;
        int width;
        bool number;
    };
    static const std::vector<FieldInfo>& Layout();

    // The 206 characters (every field padded or cut to its width).
    std::string Text() const;
    // Splits a stored text into the fields; a shorter text is blank-padded.
    static PatientRecord FromText(std::string_view text);

    // Sets a number field: zero-padded to its width. Raises "ER" when the
    // value does not fit (nothing is changed).
    void SetNumber(std::string PatientRecord::*member, long value, Loc loc = Loc::current());
    // The value of a number field (its digits; 0 for blanks).
    long Number(const std::string PatientRecord::*member) const;

    bool operator==(const PatientRecord&) const = default;
};

// What a ":PMAS" patient record holds: a patient, or the deleted mark.
struct PatientSlot {
    bool deleted = false;
    PatientRecord record;
};

// The text of a deleted record.
inline constexpr std::string_view kDeletedText = "*";

// Zero-padded digits; raises "ER" when `value` needs more than `width`.
std::string Digits(long value, int width, Loc loc = Loc::current());

// Telephone form: a 12-character entry (area code, dash, number) is kept
// as its first 3 and last 8 characters, an 8-character entry behind 3
// blanks; anything else (an empty entry) as 11 blanks. Shown as area code,
// a blank and the number, or the number alone when the area code is blank.
std::string StorePhone(std::string_view entry);
std::string ShowPhone(std::string_view stored);

// Packed birth date (3 characters): each 2-digit part of mmddyy becomes the
// character of code part + 28, the part "06" the character of code 6; "000"
// when no date is known (blanks, empty or "000000").
std::string PackBirthDate(std::string_view mmddyy);
// The mmddyy of a packed date, "" for "000".
std::string UnpackBirthDate(std::string_view packed);

// The patient master, open on a free file number for the object's life.
class PatientMaster {
public:
    explicit PatientMaster(Loc loc = Loc::current());
    // Creates the file empty but for `header` (a new patient-data disk is
    // made by MakePatientDataDisk, newdisk.h).
    static void Create(const PmasHeader& header, Loc loc = Loc::current());

    PmasHeader ReadHeader(Loc loc = Loc::current()) const;
    void WriteHeader(const PmasHeader& h, Loc loc = Loc::current()) const;

    // Record `rec` (2 and up). Raises as the record layer does on a missing
    // record ("EF").
    PatientSlot Read(long rec, Loc loc = Loc::current()) const;
    void Write(long rec, const PatientRecord& r, Loc loc = Loc::current()) const;
    void WriteDeleted(long rec, Loc loc = Loc::current()) const;
    // The stored text of record `rec` as it lies (quotes removed).
    std::string ReadText(long rec, Loc loc = Loc::current()) const;

    int no() const { return file_.no(); }

private:
    ScopedRecordFile file_;
};

// True when `rec` names a live patient: 2 <= rec < next free and not "*".
bool IsLivePatient(const PatientMaster& m, const PmasHeader& h, long rec, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Allocation of a patient record.
//
// Allocate chooses the record for a new patient, reading the header and
// ":DEL" but writing nothing; the header the caller then writes carries the
// outcome (Commit), and Finish deletes ":DEL" when it ran out. So an error
// before the header is written loses no reusable number.
// ---------------------------------------------------------------------------
struct Allocation {
    long record = 0;          // the ":PMAS" record taken (final)
    bool reused = false;      // a number from the deleted list
    bool atEnd = false;       // the next new record: PMAS is advanced at commit
    long nextFree = 0;        // FREE after commit
    bool dropDelList = false; // ":DEL" is deleted after commit
};

// `special` is the special patient number the user entered (0 = none).
// Raises "ER" when the record would not fit the 6-digit fields.
Allocation AllocatePatientRecord(const PatientMaster& m, const PmasHeader& h, long special = 0,
                                 Loc loc = Loc::current());
// Applies the allocation to the header the caller is about to write.
void CommitAllocation(PmasHeader& h, const Allocation& a);
// After the header is written: deletes ":DEL" when the allocation used it up.
void FinishAllocation(const Allocation& a);

// True when a record would be covered by the alphabetised lists (its number
// within the covered count), so a new patient there needs its group line.
bool NeedsGroupLine(long rec, long coveredCount);

// ":DEL": the deleted records in deletion order.
std::vector<long> ReadDeletedList(Loc loc = Loc::current());
void WriteDeletedList(const std::vector<long>& recs, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Family chain: the head has "000000" as its head field and links its
// members through nextMember; each member names the head.
// ---------------------------------------------------------------------------

// Appends `member` at the end of the chain of `head` (rewrites the last
// record, its other fields as read). Raises "DC" when the chain is damaged:
// more steps than there are patients, or a link to no live patient.
void AppendFamilyMember(const PatientMaster& m, const PmasHeader& h, long head, long member,
                        Loc loc = Loc::current());
// Unlinks `member` from its predecessor in its head's chain (the
// predecessor's nextMember := the member's). Nothing when it is no member.
void UnlinkFamilyMember(const PatientMaster& m, const PmasHeader& h, long member,
                        Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Companion records of a new patient.
// ---------------------------------------------------------------------------

// ":DATES" record, "siii": the claim string, then the index numbers of the
// referring physician, the outside laboratory and the other facility.
struct DatesRecord {
    std::string claim{};
    int referrer = 0;
    int laboratory = 0;
    int facility = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.claim), I(r.referrer), I(r.laboratory), I(r.facility)};
    }
    bool operator==(const DatesRecord&) const = default;
};

// The initial claim string of a new patient: 54 blanks, "N", 12 blanks,
// "11N", blanks with "0" at 86, "00" at 90-91, "0000000" at 122-128, then
// the fee-schedule character (129; blank for the standard fees).
std::string InitialClaimString(char feeSchedule = ' ');

// ":ACCOUNTS" record, "r": the balance (positive = owed), whole cents.
struct AccountRecord {
    std::int64_t balance = 0;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::Cents(r.balance)}; }
};

// ":PMAS2" record: 42 digits.
inline constexpr std::size_t kPmas2Digits = 42;

DatesRecord ReadDates(long patient, Loc loc = Loc::current());
void WriteDates(long patient, const DatesRecord& d, Loc loc = Loc::current());
std::int64_t ReadBalance(long patient, Loc loc = Loc::current());
void WriteBalance(long patient, std::int64_t cents, Loc loc = Loc::current());
// Re-reads the balance and adds `cents` (negative for payments).
std::int64_t AddToBalance(long patient, std::int64_t cents, Loc loc = Loc::current());

// Writes ":DATES" (initial claim string + fee schedule, 0, 0, 0),
// ":ACCOUNTS" (the balance forward) and ":PMAS2" (42 "0"; skipped when the
// file is missing) for patient number `patient`.
void WriteCompanionRecords(long patient, char feeSchedule, std::int64_t balanceCents,
                           Loc loc = Loc::current());

}  // namespace qx::patients
