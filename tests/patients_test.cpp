// The patient master and its files as the patient library writes them:
// exact record bytes, packed dates, allocation of patient numbers and the
// family chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/insured.h"
#include "patients/master.h"

namespace {

namespace pt = qx::patients;
using qxt::PatientData;
using qxt::NewPatient;

using qx::Padded;
std::string Blanks(std::size_t n) { return std::string(n, ' '); }
std::string Zeros(std::size_t n) { return std::string(n, '0'); }
// The text goes between quote marks and the record is 210 bytes long. PatientText yields 206
// characters, so with the two quotes 208 bytes are spelled out and FixedRecord accounts for the
// last two.
std::string Pmas(const std::string& text) { return qxt::FixedRecord("\"" + text + "\"", 210); }

// The parts of a patient record that differ between the table's patients.
struct Expected {
    std::string name;
    std::string birth;
    std::string insurance;  // 108-122
    std::string family;     // 176-187
    std::string claims;     // 201
};

// Builds the record by position, so a changed width shifts whatever follows it. Name 1-20, address
// 21-45, zip 46-52, birth date 53-58 and sex 59 lead up to the insurance block at 108; the family
// block then lands at 176 and the claims digit at 201, as noted in Expected.
std::string PatientText(const Expected& e)
{
    return Padded(e.name, 20) + Padded("1 MAIN ST", 25) + "0090210" + Padded(e.birth, 6) + "M" + Blanks(44) +
           "65NY" + e.insurance + "Y" + Blanks(10) + "01" + Blanks(20) + Zeros(6) + Zeros(14) + e.family +
           Zeros(7) + Zeros(6) + e.claims + Zeros(5);
}

// The order of the Add calls matters: the patients take records 2, 3, 4 and 5, and the literals
// expected below contain those numbers as well as the RESPARTY numbers handed out on the way.
TEST(PatientRecords, AreWrittenByteForByte)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long head = data.Add({.name = "SMITH, JOHN", .birth = "010150"});

    NewPatient two{.name = "JONES, ANN", .birth = "020252"};
    // The two policies take the two ways of storing a group. GRP1 fits the nine-character group
    // field, while the 17 characters of GROUPNUMBERLONG12 do not and go to a RESPART2 record.
    two.policies = {{.company = "BC", .number = "POL1", .group = "GRP1", .approved = true},
                    {.company = "MC", .number = "POL2", .group = "GROUPNUMBERLONG12", .assignment = "N"}};
    two.insured1 = qxt::InsuredSpec{.name = "JONES, BOB", .sex = "M", .birth = "030353"};
    const long jones = data.Add(two);

    NewPatient same{.name = "BROWN, EVE", .birth = "060606"};
    same.policies = {{.company = "BC", .number = "P9"}};
    same.insured1 = qxt::InsuredSpec{.name = "SAME"};
    same.insured2 = qxt::InsuredSpec{.name = "BROWN, AL", .relationship = 1, .birth = "123199"};
    const long brown = data.Add(same);

    const long member = data.Add({.name = "SMITH, JUNE", .birth = "", .head = head});

    const std::string none = Zeros(15);
    const std::string noFamily = Zeros(12);
    struct Row {
        long rec;
        Expected e;
    };
    // The insurance digits are insured #1's kind and six-digit record, insured #2's kind, the
    // number of policies and the first policy's record. The family digits are next member, then
    // head: 000005 000000 sends record 2 on to June in record 5, and her 000000 000002 ends the
    // chain and names record 2 as head.
    const Row rows[] = {
        {head, {"SMITH, JOHN", "010150", none, "000005000000", "0"}},
        // Policies at RESPARTY 2 and 3 (a blank city line for the long
        // group's record first), insured #1 at 4.
        {jones, {"JONES, ANN", "020252", "1" "000004" "0" "2" "000002", noFamily, "1"}},
        // "SAME": kind 0 with insured #2's record (6, after the policy at 5).
        {brown, {"BROWN, EVE", "060606", "0" "000006" "1" "1" "000005", noFamily, "0"}},
        {member, {"SMITH, JUNE", "", none, "000000000002", "0"}},
    };
    for (const Row& r : rows) EXPECT_EQ(data.RawPatient(r.rec), Pmas(PatientText(r.e))) << r.e.name;

    const std::string resparty = *inst.ReadFile("C:RESPARTY");
    // A packed birth date holds one byte for each two-digit part, the value plus 28, so 03 becomes
    // 31 and 53 becomes 81.
    const char dob53 = 53 + 28, dob3 = 3 + 28;
    // Compares records 1 to 4, 39 bytes each. The 3 after a policy's closing quote is the owning
    // patient's record. In the second policy the group field holds "*00001" right-aligned in nine
    // characters, which points to RESPART2 record 1.
    EXPECT_EQ(resparty.substr(0, 4 * 39),
              qxt::FixedRecords({"\"\",0", "\"BC" + Padded("POL1", 15) + Padded("GRP1", 9) + "Y\",3",
                                 "\"MC" + Padded("POL2", 15) + "   *00001N\",3",
                                 std::string("\"JONES, BOB          1") + dob3 + dob3 + dob53 + "000M9\",0"},
                                39));
    // Insured #2's record carries insured #1's birth date first and its own second. Insured #1 is
    // "SAME" here, so the first is the patient's 060606. A 6 stays byte 6 because 6 + 28 is 34,
    // the quote mark that would end the record's text early. The year 99 gives 127.
    const std::string dates = std::string("\x06\x06\x06") + char(12 + 28) + char(31 + 28) + char(127);
    // Offset 5 * 39 is the start of record 6, as records count from 1.
    EXPECT_EQ(resparty.substr(5 * 39, 39),
              qxt::FixedRecord("\"BROWN, AL           1" + dates + " 9\",0", 39));
    // The whole file is compared, so this also proves that the short group GRP1 used no record
    // here.
    EXPECT_EQ(*inst.ReadFile("C:RESPART2"),
              qxt::FixedRecord("\"" + Padded("GROUPNUMBERLONG12", 20) + Blanks(35) + "Z000001\"", 70));

    // The header counters name the next record to hand out, not the last one used: patients fill 2
    // to 5, RESPARTY is used up to 6 and RESPART2 holds one record.
    const pt::PmasHeader h = data.Header();
    EXPECT_EQ(h.pmas, 6);
    EXPECT_EQ(h.res, 7);
    EXPECT_EQ(h.res2, 2);
    // Companion records: the initial claim string, balance 0, 42 zeros.
    EXPECT_EQ(inst.ReadFile("C:DATES")->substr(0, 150),
              qxt::FixedRecord("\"" + Blanks(54) + "N" + Blanks(12) + "11N" + Blanks(15) + "0" + Blanks(3) +
                                   "00" + Blanks(30) + "0000000 \",0,0,0",
                               150));
    EXPECT_EQ(inst.ReadFile("D:ACCOUNTS")->substr(0, 14), qxt::FixedRecord("0", 14));
}

// What the writers stored reads back through the readers: policies with
// their group records, insured persons, city lines, relationship codes.
TEST(PatientRecords, InsuranceReadsBack)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    NewPatient s{.name = "JONES, ANN", .birth = "020252", .zip = "ZZZZZZZ", .cityLine = "RENO, NV 89501"};
    s.policies = {{.company = "BC", .number = "POL1", .group = "GRP1"},
                  {.company = "MC", .number = "POL2", .group = "GROUPNUMBERLONG12"}};
    s.insured1 = qxt::InsuredSpec{.name = "JONES, BOB", .ownAddress = true, .address = "9 ELM", .sex = "M",
                                  .birth = "030353", .employment = "1"};
    s.insured2 = qxt::InsuredSpec{.name = "JONES, KID", .relationship = 13, .extendedRelationship = true};
    const long rec = data.Add(s);
    const pt::PatientRecord r = data.Patient(rec);
    // The readers run inside With, as do the other direct library calls in these tests.
    data.With([&] {
        // The zip field leads to the city line: CityLineRecord turns the stored zip into a record
        // number and ReadCityLine fetches the text.
        EXPECT_EQ(pt::ReadCityLine(pt::CityLineRecord(r.zip)), "RENO, NV 89501");
        const pt::PolicyRecord p1 = pt::ReadPolicy(r.Number(&pt::PatientRecord::policy1));
        // The patient record keeps only the first policy's number; the second is found in the
        // record right after it, so a patient's policies have to be allocated together.
        const pt::PolicyRecord p2 = pt::ReadPolicy(r.Number(&pt::PatientRecord::policy1) + 1);
        EXPECT_EQ(p1.owner, rec);
        EXPECT_EQ(p1.policy.number, Padded("POL1", 15));
        // Zero means that the group number is held in the policy itself, with no RESPART2 record
        // to follow.
        EXPECT_EQ(p1.policy.GroupRecord(), 0);
        EXPECT_EQ(p2.policy.company, "MC");
        EXPECT_EQ(pt::ReadGroup(p2.policy.GroupRecord()).groupNumber, Padded("GROUPNUMBERLONG12", 20));
        // Bob has an address of his own here and is stored as kind 2; in the byte test, without
        // one, he is kind 1.
        EXPECT_EQ(r.insured1Kind, "2");
        const pt::InsuredPerson i1 = pt::ReadInsured(r.insured1Kind, r.Number(&pt::PatientRecord::insured1Ref));
        EXPECT_EQ(i1.address, Padded("9 ELM", 25));
        EXPECT_EQ(i1.employment, "1");
        EXPECT_EQ(r.insured2Kind, "1");
        // With a second insured present, insured #1's link is that person's record number. The
        // last record's link holds the two packed birth dates instead, insured #1's and then its
        // own, so a link must be read according to its place.
        const pt::InsuredPerson i2 = pt::ReadInsured(r.insured2Kind, std::stol(i1.link));
        EXPECT_EQ(i2.name, Padded("JONES, KID", 20));
        EXPECT_EQ(i2.relationship, "D");
        EXPECT_EQ(pt::UnpackBirthDate(i2.link.substr(0, 3)), "030353");
        EXPECT_EQ(pt::UnpackBirthDate(i2.link.substr(3)), "");
    });
    // Codes up to 9 are stored as digits and 10 to 16 as the letters A to G. Code 4 exists both
    // plain and extended, so the extended one takes H; otherwise the flag could not be recovered
    // from the single character.
    const struct {
        int code;
        bool extended;
        const char* stored;
    } codes[] = {{1, false, "1"}, {4, false, "4"}, {4, true, "H"}, {5, true, "5"}, {9, true, "9"},
                 {10, true, "A"}, {16, true, "G"}};
    for (const auto& c : codes) {
        EXPECT_EQ(pt::RelationshipChar(c.code, c.extended), c.stored);
        bool extended = false;
        EXPECT_EQ(pt::RelationshipCode(c.stored[0], &extended), c.code);
        EXPECT_EQ(extended, c.extended) << c.stored;
    }
}

// Packing adds 28 to each part, which maps 00-99 to 28-127, except that 6 is kept as it is.
// Unpacking stays unambiguous because no other part gives a byte below 28.
TEST(PatientRecords, PackedBirthDates)
{
    const struct {
        std::string date;
        std::string packed;
    } rows[] = {
        {"060606", "\x06\x06\x06"},
        {"123199", std::string{char(40), char(59), char(127)}},
        {"010100", std::string{char(29), char(29), char(28)}},
        {"", "000"},
        {"000000", "000"},
        {"      ", "000"},
    };
    // An empty, an all-zero and a blank date all pack to "000" and come back empty. The text "000"
    // cannot be mistaken for a real date: its bytes are 48, which would mean month 20.
    for (const auto& r : rows) {
        EXPECT_EQ(pt::PackBirthDate(r.date), r.packed) << r.date;
        const std::string back = pt::UnpackBirthDate(r.packed);
        EXPECT_EQ(back, r.packed == "000" ? "" : r.date) << r.date;
    }
    // Both 06 parts would become a quote mark if 28 were added, and 34 would be one if it were
    // stored without the addition.
    EXPECT_EQ(pt::PackBirthDate("063406").find('"'), std::string::npos);
}

TEST(PatientRecords, EveryByteSurvivesAReadAndAWrite)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long rec = data.Add({.name = "ODD, BYTES"});
    // Six bytes fill insured1Ref exactly. They are values that packed date parts can take: 6 for
    // itself, 28 to 31 for 0 to 3, and 44, a comma, for 16.
    std::string odd = std::string{char(6), char(28), char(29), char(30), char(31), char(44)};
    data.With([&] {
        pt::PatientMaster m;
        pt::PatientRecord r = m.Read(rec).record;
        r.insured1Ref = odd;
        r.employer = std::string(1, char(127)) + "ACME";
        m.Write(rec, r);
    });
    const std::string before = data.RawPatient(rec);
    // Makes sure the odd bytes reached the file. Had the first write altered them, the before and
    // after comparison could still match.
    EXPECT_NE(before.find(odd), std::string::npos);
    data.With([&] {
        pt::PatientMaster m;
        m.Write(rec, m.Read(rec).record);
    });
    EXPECT_EQ(data.RawPatient(rec), before);
    EXPECT_EQ(data.Patient(rec).insured1Ref, odd);
}

// The stored form is always 11 characters, three for the area code and eight for the number, with
// no hyphen between them. A missing area code is kept as three blanks, which are dropped again for
// display.
TEST(PatientRecords, PhoneForm)
{
    EXPECT_EQ(pt::StorePhone("213-555-1234"), "213555-1234");
    EXPECT_EQ(pt::StorePhone("555-1234"), "   555-1234");
    EXPECT_EQ(pt::StorePhone(""), Blanks(11));
    EXPECT_EQ(pt::ShowPhone("213555-1234"), "213 555-1234");
    EXPECT_EQ(pt::ShowPhone("   555-1234"), "555-1234");
}

// Allocation: patients 2..5 recorded, then the case's deleted records and
// ":DEL"; a new patient is recorded with the case's special number.
TEST(Allocation, TakesTheRightRecord)
{
    // The header's free number is tried against ":DEL" and live records are skipped. With list 2,
    // 3, 4 and free 3, record 3 is taken and free moves to 4; taking the last entry sets free to 0
    // and removes the list. If nothing on the list can be used, the patient gets a new number and
    // pmas goes up by one.
    const struct Case {
        const char* what;
        std::vector<long> stars;  // records made "*"
        std::vector<long> del;    // ":DEL" (none when empty)
        long free;
        // Special number n asks for record n + 1, so 2 takes record 3 even when a live patient is
        // there. A request at or past the end, such as 40, falls back to the next new number, 6.
        // Zero asks for nothing.
        long special;
        long record;              // taken
        long freeAfter;
        long pmasAfter;
        bool delAfter;            // ":DEL" still there
    } cases[] = {
        {"a new number", {}, {}, 0, 0, 6, 0, 7, false},
        {"special over a live record", {}, {}, 0, 2, 3, 0, 6, false},
        {"special over a deleted record", {3}, {}, 0, 2, 3, 0, 6, false},
        {"special past the end", {}, {}, 0, 40, 6, 0, 7, false},
        {"special at the end", {}, {}, 0, 5, 6, 0, 7, false},
        {"FREE in the middle", {2, 3, 4}, {2, 3, 4}, 3, 0, 3, 4, 6, true},
        {"FREE the last entry", {2, 3, 4}, {2, 3, 4}, 4, 0, 4, 0, 6, false},
        {"FREE on a live record passed over", {3}, {2, 3}, 2, 0, 3, 0, 6, false},
        {"FREE not in the list", {4}, {2, 3}, 4, 0, 4, 0, 6, false},
        {"a cycle of live records ends", {}, {2, 3, 2, 3}, 2, 0, 6, 0, 7, true},
        {"FREE without a list", {}, {}, 3, 0, 6, 3, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxt::Installation inst(std::vector<std::string>{});
        PatientData data(inst);
        // Four patients fill records 2 to 5, so pmas is 6 before the case's own state is laid over
        // it.
        for (int k = 0; k < 4; ++k) data.Add({.name = "P" + std::to_string(k) + ", X"});
        data.With([&] {
            pt::PatientMaster m;
            for (long s : c.stars) m.WriteDeleted(s);
            if (!c.del.empty()) pt::WriteDeletedList(c.del);
            // The header is read first and only its free number changed, so that the counters left
            // by the four additions survive the write.
            pt::PmasHeader h = m.ReadHeader();
            h.free = c.free;
            m.WriteHeader(h);
        });
        const long got = data.Add({.name = "NEW, ONE", .special = c.special});
        EXPECT_EQ(got, c.record);
        EXPECT_EQ(data.Patient(got).name, Padded("NEW, ONE", 20));
        const pt::PmasHeader h = data.Header();
        EXPECT_EQ(h.free, c.freeAfter);
        EXPECT_EQ(h.pmas, c.pmasAfter);
        EXPECT_EQ(inst.Exists("C:DEL"), c.delAfter);
    }
}

// Allocation only works out a result: the record, and a flag saying that the list is used up. The
// files change when the caller writes the header, so abandoning the allocation leaves record 2
// available and the next Add takes it.
TEST(Allocation, TheDeletedListGoesOnlyWhenTheHeaderIsWritten)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    data.Add({.name = "A, A"});
    data.Delete(2);
    data.With([&] {
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        const pt::Allocation a = pt::AllocatePatientRecord(m, h);
        EXPECT_EQ(a.record, 2);
        EXPECT_TRUE(a.reused);
        EXPECT_TRUE(a.dropDelList);
        // Given up here (an error, a lock lost): nothing is lost.
    });
    EXPECT_TRUE(inst.Exists("C:DEL"));
    EXPECT_EQ(data.Header().free, 2);
    EXPECT_EQ(data.Add({.name = "B, B"}), 2);
    EXPECT_FALSE(inst.Exists("C:DEL"));
    EXPECT_EQ(data.Header().free, 0);
}

TEST(Allocation, ANumberTooLongForItsFieldIsRefusedBeforeAnyWrite)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    pt::PmasHeader h = data.Header();
    // Patient numbers are stored in six digits, so 999999 is the largest that fits and 1000000
    // must be refused. The file is compared afterwards to show that the refusal came before any
    // write.
    h.pmas = 1000000;
    data.WriteHeader(h);
    const std::string before = *inst.ReadFile("C:PMAS");
    std::optional<qx::Err> code;
    data.With([&] {
        pt::PatientMaster m;
        code = qx::TrapAny([&] { pt::AllocatePatientRecord(m, m.ReadHeader()); });
    });
    EXPECT_EQ(code, qx::Err::ER);
    EXPECT_EQ(*inst.ReadFile("C:PMAS"), before);

    // A group pointer such as "*00001" has room for five digits, so 100000 is one too long. The
    // two calls differ only in the last argument, which decides whether the RESPART2 number
    // matters.
    h.res2 = 100000;
    data.With([&] { code = qx::TrapAny([&] { pt::CheckNumbersFit(h, 1, 1, true); }); });
    EXPECT_EQ(code, qx::Err::ER);
    data.With([&] { code = qx::TrapAny([&] { pt::CheckNumbersFit(h, 1, 1, false); }); });
    EXPECT_FALSE(code);
}

// The chain runs from record 2 through 3, 4 and 5, and 000000 marks its end. Removing record 4
// rewrites only its predecessor, whose link becomes 000005; the head's text must stay the same
// because its own link still points to record 3.
TEST(Family, MembersAreAppendedAtTheEndAndUnlinked)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long head = data.Add({.name = "HEAD, A"});
    const long m1 = data.Add({.name = "M, ONE", .head = head});
    const long m2 = data.Add({.name = "M, TWO", .head = head});
    const long m3 = data.Add({.name = "M, THREE", .head = head});
    auto next = [&](long r) { return data.Patient(r).nextMember; };
    EXPECT_EQ(next(head), "000003");
    EXPECT_EQ(next(m1), "000004");
    EXPECT_EQ(next(m2), "000005");
    EXPECT_EQ(next(m3), "000000");

    const std::string headBefore = data.Patient(head).Text();
    data.With([&] {
        pt::PatientMaster m;
        pt::UnlinkFamilyMember(m, m.ReadHeader(), m2);
    });
    EXPECT_EQ(next(m1), "000005");
    EXPECT_EQ(data.Patient(head).Text(), headBefore);
}

TEST(Family, ADamagedChainIsReportedNotWalkedForever)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long head = data.Add({.name = "HEAD, A"});
    const long m1 = data.Add({.name = "M, ONE", .head = head});
    data.With([&] {
        pt::PatientMaster m;
        pt::PatientRecord r = m.Read(m1).record;
        // Record 3 now points back to record 2, so a walk looking for the end of the chain would
        // go 2, 3, 2, 3 without meeting a zero. Appending has to stop with error DC instead.
        r.SetNumber(&pt::PatientRecord::nextMember, head);  // a loop
        m.Write(m1, r);
    });
    std::optional<qx::Err> code;
    data.With([&] {
        pt::PatientMaster m;
        code = qx::TrapAny([&] { pt::AppendFamilyMember(m, m.ReadHeader(), head, 9); });
    });
    EXPECT_EQ(code, qx::Err::DC);
}

}  // namespace
