// New patients, second stage: two policies with insured persons of both
// forms, a new company recorded on the spot, the checks of the
// combination, the way back to the first stage, and a held insurance lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/registration.h"
#include "reflists/codeindex.h"

namespace {

namespace pt = qx::patients;
// The lengths used with it below are 39 for C:RESPARTY, 70 for C:RESPART2 and 80 for A:INSURE. The
// expected files are compared byte for byte, so a wrong length fails the whole file.
constexpr auto Rec = qxt::FixedRecord;

using qx::Padded;

std::string Company(const std::string& heading, const std::string& address, const std::string& zip,
                    const std::string& payor)
{
    // The zip field holds the number of a record in the zip list and not the zip itself: a company
    // entered with 62701 is stored with "1", the first record of A:ZIP.
    return Rec("\"" + heading + "\",\"" + address + "\",\"" + zip + "\",\"" + payor + "\"", 80);
}

qx::ChainCommon Block()
{
    // Built anew on each call, so a test can change its own copy. The fixture's patient data, the
    // started program and the fault runs all take it from here and so agree on the settings.
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.DoctorCount = 1;
    return b;
}

struct Fixture {
    // Members are set up in the order they are declared, and the patient data is built on the
    // installation, so inst has to stay first.
    qxt::Installation inst{std::vector<std::string>{"QXNP2"}};
    qxt::PatientData data{inst, Block()};
    qx::ChainCommon block = Block();

    Fixture()
    {
        for (const char* d : {"QXMSLT", "QXTRAP", "QXNP"}) inst.InstallDouble(d);
        inst.WriteFile("A:DOCTORS", Rec("\"DR ONE\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"", 255) +
                                        Rec("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\"", 255));
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        inst.WriteFile("A:INSURE", Company("BC * BLUE CROSS", "1 MARKET ST", "1", "1234567890000"));
        // The indexes are built from the two lists, which must therefore have been written
        // already.
        EXPECT_TRUE(inst.WithLayer([] {
            qx::RebuildIndexFiles(*qx::FindCodeList("ZC"), "A:ZIP", "A:ZIPINDX");
            qx::RebuildIndexFiles(*qx::FindCodeList("IL"), "A:INSURE", "A:INSINDX");
        }));
        // "0" marks a lock as free. The lock test below puts "3" in the insurance lock to have it
        // held by someone else.
        for (const char* l : {"A:PMSLOCK", "A:DOCLOCK", "A:ZIPLOCK", "A:INSLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
    }

    // The first stage's hand-over for "SMITH, JOHN" with `policies`.
    std::string HandOver(int policies, long special = 0)
    {
        std::string t;
        // The text is packed within the installation's layer and handed out through the captured
        // string, as the lambda itself returns nothing.
        EXPECT_TRUE(inst.WithLayer([&] {
            pt::NewPatientEntry e;
            pt::PatientRecord& r = e.record;
            r.name = "SMITH, JOHN";
            r.address = "1 MAIN ST";
            r.zip = "0062701";
            r.birthDate = "010150";
            r.sex = "M";
            r.homePhone = pt::StorePhone("805-555-1234");
            r.otherPhone = pt::StorePhone("");
            r.marital = "2";
            r.employment = "1";
            r.student = "N";
            r.release = "Y";
            r.printStatements = "Y";
            r.medicalRecord = "MR100";
            r.doctor = "01";
            r.employer = "ACME";
            e.policies = policies;
            e.special = special;
            t = pt::PackHandOver(e);
        }));
        return t;
    }

    qxt::Process Start(const std::string& handOver)
    {
        // The hand-over goes into a copy, so the fixture's own block stays without one.
        qx::ChainCommon b = block;
        b.TransferCode = handOver;
        return inst.Start("QXNP2", {.args = {}, .block = b});
    }
};

// A failed ASSERT leaves this helper and not the test that called it. The test then goes on to its
// next wait.
void Answer(qxt::Process& p, const std::vector<qxt::Step>& steps) { ASSERT_TRUE(qxt::Follow(p, steps)); }

// Insured #1 with its own address and a one-time city, company BC with a
// 12-character group number.
const std::vector<qxt::Step> kInsured1 = {
    {"", "SMITH, JANE"}, {"", "9 OAK AVE"}, {"", "99999"},
    {"Enter CITY (ONLY):", "OAKTOWN"}, {"Enter STATE:", "CA"}, {"CORRECT City, State & Zip?", "Y"},
    {"Please enter your choice:", "A"},
    {"Relationship to patient", "1"}, {"Enter insured's sex:", "F"}, {"birthdate", "020255"},
    {"employment status:", "1"}, {"Ins.Co. #1:", "BC"}, {"Policy#:", "P111"},
    {"accept assignment?", "Y"}, {"Group#:", "GROUP1234567"}, {"Group/Employer Name:", ""},
    {"Group/Employer Address:", ""}, {"Group/Employer Zip:", ""}};

TEST(NewPatientInsurance, TwoPoliciesWithANewCompanyRecordEveryRecordInOrder)
{
    Fixture f;
    // With this file in place the approval question comes up while a new company is entered. The
    // lock test below has no such file and answers no such question.
    f.inst.WriteFile("C:ECSU", "");
    qxt::Process p = f.Start(f.HandOver(2));
    Answer(p, kInsured1);
    // The empty address for insured #2 keeps that person in the short form, while insured #1 with
    // an address of her own needs the long one. "NW" is not in the company list, so its name,
    // address, zip and payor number are asked for on the spot.
    Answer(p, {{"Insured #2's Name:", "SMITH, JR"}, {"Insured #2's Address:", ""},
               {"Relationship to patient", "2"}, {"Enter insured's sex:", "M"}, {"birthdate", "030380"},
               {"employment status:", ""}, {"Ins.Co. #2:", "NW"},
               {"Enter NAME of insurance company:", "NEW WORLD INS"}, {"Enter ADDRESS:", "5 PINE"},
               {"Enter ZIP CODE:", "62701"}, {"approved for TELVANE?", "Y"}, {"Enter PAYOR ID:", "123456789"},
               {"Is this correct?", "Y"}, {"Policy#:", "P222"}, {"accept assignment?", "N"},
               {"Group#:", "G2"}, {"Group/Employer Name:", ""}, {"Group/Employer Address:", ""},
               {"Group/Employer Zip:", ""}, {"Enter NUMBER to be changed:", ""},
               {"PERMANENT record", "Y"}});
    ASSERT_TRUE(p.WaitFor("This is patient number:  1-1-1")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXNP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.CurrentPatient, "1");
    EXPECT_EQ(rec->block.TransferCode, "");

    const std::string dates = "\x1e\x1eS\x1f\x1fl";
    // The records in order: a blank one, the two policies, insured #2, and the one-time city. The
    // group number of 12 characters does not fit the 9 columns a policy has for it, so "*00001"
    // points to record 1 of C:RESPART2. "G2" fits and stands in place. The 2 after each policy is
    // the patient's record number.
    EXPECT_EQ(f.inst.ReadFile("C:RESPARTY"),
              Rec("\"\",0", 39) +
                  Rec("\"BC" + Padded("P111", 15) + "   *00001Y\",2", 39) +
                  Rec("\"NW" + Padded("P222", 15) + Padded("G2", 9) + "N\",2", 39) +
                  Rec("\"" + Padded("SMITH, JR", 20) + "2" + dates + "M9\",0", 39) +
                  Rec("\"OAKTOWN, CA 99999\",0", 39));
    // The first record holds the long group number. The second is insured #1 in the long form,
    // whose "Z000005" leads to record 5 of C:RESPARTY, the city that is not in the zip list.
    EXPECT_EQ(f.inst.ReadFile("C:RESPART2"),
              Rec("\"" + Padded("GROUP1234567", 20) + std::string(35, ' ') + "Z000001\"", 70) +
                  Rec("\"" + Padded("SMITH, JANE", 20) + Padded("9 OAK AVE", 25) + "Z000005" + "1" + "000004" + "F1\"", 70));
    const pt::PatientRecord r = f.data.Patient(2);
    // Read in parts as 2, 000002, 1, 2 and 000002, this agrees with the files above: insured #1 in
    // the long form at record 2 of C:RESPART2, insured #2 in the short form, and two policies of
    // which the first is record 2 of C:RESPARTY.
    EXPECT_EQ(r.Text().substr(107, 15), "200000212000002");
    EXPECT_EQ(r.claimsDigit, "3");
    // The payor number was typed with 9 digits and is stored filled up with zeros to 13.
    EXPECT_EQ(f.inst.ReadFile("A:INSURE"), Company("BC * BLUE CROSS", "1 MARKET ST", "1", "1234567890000") +
                                               Company("NW * NEW WORLD INS", "5 PINE", "1", "1234567890000"));
    EXPECT_EQ(f.inst.ReadFile("A:INSLOCK"), Rec("\"0\"", 10));
    const pt::PmasHeader h = f.data.Header();
    // The header holds the next free number: 5 records written give 6, 2 give 3, and patient
    // record 2 gives 3. The patient number on the screen ends in 1, one less than the record
    // number.
    EXPECT_EQ(h.res, 6);
    EXPECT_EQ(h.res2, 3);
    EXPECT_EQ(h.pmas, 3);
}

TEST(NewPatientInsurance, ASpecialNumberPastTheEndOwnsThePolicyAtItsFinalNumber)
{
    Fixture f;
    // The added patient takes record 2, so the new one becomes record 3 even though 40 was asked
    // for. The policy must carry that final 3 as its owner. "SAME" makes the patient the insured,
    // so no record for an insured person is written and the kind stays "0".
    f.data.Add({.name = "JONES, AMY"});
    qxt::Process p = f.Start(f.HandOver(1, 40));
    Answer(p, {{"", "SAME"}, {"Ins.Co. #1:", "BC"}, {"Policy#:", "P1"}, {"accept assignment?", "Y"},
               {"Group#:", "G"}, {"Group/Employer Name:", ""}, {"Group/Employer Address:", ""},
               {"Group/Employer Zip:", ""}, {"Enter NUMBER to be changed:", ""}, {"PERMANENT record", "Y"}});
    ASSERT_TRUE(p.WaitFor("This is patient number:  1-1-2")) << p.Report();
    EXPECT_EQ(f.inst.ReadFile("C:RESPARTY"), Rec("\"BC" + Padded("P1", 15) + Padded("G", 9) + "Y\",3", 39));
    const pt::PatientRecord r = f.data.Patient(3);
    EXPECT_EQ(r.insured1Kind, "0");
    EXPECT_EQ(r.policyCount, "1");
    EXPECT_EQ(r.claimsDigit, "1");
}

TEST(NewPatientInsurance, TheChecksOfTheCombinationReturnToCorrection)
{
    struct Case {
        std::vector<qxt::Step> steps;
        std::string message;
    };
    const std::vector<qxt::Step> none1 = {{"", ""}, {"Ins.Co. #1:", ""}};
    const std::vector<qxt::Step> bc1 = {{"", "SAME"},         {"Ins.Co. #1:", "BC"}, {"Policy#:", ""},
                                        {"assignment?", ""},  {"Group#:", ""},       {"Group/Employer Name:", ""},
                                        {"Group/Employer Address:", ""}, {"Group/Employer Zip:", ""}};
    // The first list is taken by value, so joining leaves the shared lists unchanged for the cases
    // that follow.
    auto plus = [](std::vector<qxt::Step> a, const std::vector<qxt::Step>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<qxt::Step> insured2 = {{"Insured #2's Name:", "SMITH, JR"}, {"Insured #2's Address:", ""},
                                             {"Relationship", "2"}, {"sex:", ""}, {"birthdate", ""},
                                             {"employment status:", ""}};
    // The first case breaks two rules, since insured #2 also lacks an insured #1, but it is the
    // message about the company that is expected. In the third, "SAME" gives an insured #1 with a
    // policy, and insured #2 then has none to hold.
    const std::vector<Case> cases = {
        {plus(plus(none1, insured2), {{"Ins.Co. #2:", "BC"}, {"Policy#:", ""}, {"assignment?", ""}, {"Group#:", ""},
                                      {"Group/Employer Name:", ""}, {"Group/Employer Address:", ""},
                                      {"Group/Employer Zip:", ""}}),
         "You may not have an INS. CO. #2 without an INS. CO. #1"},
        {plus(plus(none1, insured2), {{"Ins.Co. #2:", ""}}), "You may not have an INSURED #2 without an INSURED #1"},
        {plus(plus(bc1, insured2), {{"Ins.Co. #2:", ""}}), "You may not have 1 Insurance Policy and 2 Policy Holders."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Fixture f;
        qxt::Process p = f.Start(f.HandOver(2));
        Answer(p, plus(c.steps, {{"Enter NUMBER to be changed:", ""}, {"PERMANENT record", "Y"}}));
        ASSERT_TRUE(p.WaitFor("Enter NUMBER to be changed:")) << p.Report();
        EXPECT_NE(p.Output().find(c.message), std::string::npos) << p.Report();
        // The header still stands at 2, so the refused combination has added no patient although
        // "Y" was given to the question about the permanent record.
        EXPECT_EQ(f.data.Header().pmas, 2);
    }
}

TEST(NewPatientInsurance, EscGoesBackToTheFirstStageWithItsData)
{
    Fixture f;
    const std::string handOver = f.HandOver(1);
    qxt::Process p = f.Start(handOver);
    Answer(p, {{"", "SAME"}, {"Ins.Co. #1:", ""}});
    ASSERT_TRUE(p.WaitFor("Enter NUMBER to be changed:")) << p.Report();
    p.Esc();
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXNP");
    ASSERT_TRUE(rec) << p.Report();
    // The first stage must get back exactly the text it sent, or the user's earlier entries would
    // be lost on the way.
    EXPECT_EQ(rec->block.TransferCode, handOver);
    EXPECT_EQ(f.data.Header().pmas, 2);
}

TEST(NewPatientInsurance, AHandOverOfAnotherLengthGoesBackClearedAndRecordsNothing)
{
    Fixture f;
    // The text is cut to 193 characters. The program ends without asking anything, and the damaged
    // text must not be passed back either.
    qxt::Process p = f.Start(f.HandOver(1).substr(0, 193));
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXNP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "");
}

TEST(NewPatientInsurance, AnInsuranceLockHeldElsewhereRecordsNoCompany)
{
    Fixture f;
    f.inst.WriteFile("A:INSLOCK", Rec("\"3\"", 10));
    const std::string before = *f.inst.ReadFile("A:INSURE");
    qxt::Process p = f.Start(f.HandOver(1));
    Answer(p, {{"", "SAME"}, {"Ins.Co. #1:", "NW"}, {"Enter NAME of insurance company:", "NEW WORLD INS"},
               {"Enter ADDRESS:", "5 PINE"}, {"Enter ZIP CODE:", "62701"}, {"Enter PAYOR ID:", "X1"},
               {"Is this correct?", "Y"}});
    // The code prompt may have been on the screen before, so the wait also asks that the question
    // about the correct entry be gone.
    ASSERT_TRUE(p.WaitUntil([](const qxt::Screen& s) { return s.Contains("Ins.Co. #1:") && !s.Contains("Is this correct?"); },
                            "the code asked again"))
        << p.Report();
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO INSURANCE FILE"), std::string::npos);
    EXPECT_EQ(*f.inst.ReadFile("A:INSURE"), before);
    EXPECT_EQ(f.data.Header().pmas, 2);
}

// A member joining a family with a policy, an insured of its own and a
// balance forward, stopped at every write: no chain ever leads to a
// patient that was not written whole, and a patient the header counts is
// complete.
TEST(NewPatientInsurance, ARunStoppedAtAnyWriteLeavesNoLinkToAnUnwrittenPatient)
{
    pt::NewPatientEntry e;
    pt::PatientRecord& r = e.record;
    r.name = "DOE, JOHN";
    r.address = "1 MAIN ST";
    r.zip = "0062701";
    r.birthDate = "010150";
    r.sex = "M";
    r.homePhone = r.otherPhone = pt::StorePhone("");
    r.marital = "2";
    r.employment = "1";
    r.student = "N";
    r.release = "Y";
    r.printStatements = "Y";
    r.doctor = "01";
    // The number is fixed here and has to match the record that the fixture's first Add creates,
    // so no patient may be added before "DOE, JANE".
    e.head = 2;
    e.policies = 1;
    e.balanceDate = "010126";
    e.balance = 4000;
    qxt::FaultCase c;
    c.program = "QXNP2";
    c.programs = std::vector<std::string>{"QXNP2"};
    c.opts.block = Block();
    c.opts.block->TransferCode = pt::PackHandOver(e);
    c.fixture = [](qxt::Installation& inst) {
        for (const char* d : {"QXMSLT", "QXTRAP", "QXNP"}) inst.InstallDouble(d);
        inst.WriteFile("A:DOCTORS", Rec("\"DR ONE\",\"\",\"\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"", 255) +
                                        Rec("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\"", 255));
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        inst.WriteFile("A:INSURE", Company("BC * BLUE CROSS", "1 MARKET ST", "1", "1234567890000"));
        for (const char* l : {"A:PMSLOCK", "A:DOCLOCK", "A:ZIPLOCK", "A:INSLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
        qxt::PatientData data(inst, Block());
        const long head = data.Add({.name = "DOE, JANE"});
        data.Add({.name = "DOE, JIM", .head = head});
    };
    // The address and the unknown zip force the long form and a city record, which adds to the
    // writes at which the run is stopped.
    c.steps = {{"", "DOE, JUNE"}, {"", "9 OAK AVE"}, {"", "99999"}, {"Enter CITY (ONLY):", "OAKTOWN"},
               {"Enter STATE:", "CA"}, {"CORRECT City, State & Zip?", "Y"}, {"Please enter your choice:", "A"},
               {"Relationship to patient", "1"}, {"Enter insured's sex:", "F"}, {"birthdate", ""},
               {"employment status:", ""}, {"Ins.Co. #1:", "BC"}, {"Policy#:", "P1"}, {"accept assignment?", "Y"},
               {"Group#:", "G"}, {"Group/Employer Name:", ""}, {"Group/Employer Address:", ""},
               {"Group/Employer Zip:", ""}, {"Enter NUMBER to be changed:", ""}, {"PERMANENT record", "Y"},
               {"Press RETURN when ready:", ""}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        qxt::PatientData data(*run.inst, Block());
        const pt::PmasHeader h = data.Header();
        // Follows the family from its head at record 2. Once the new member is joined the chain is
        // 2, 3, 4 and the walk ends at the third step. The limit of 5 keeps a chain that runs in a
        // circle from hanging the test.
        long at = 2;
        for (int steps = 0; steps < 5; ++steps) {
            const long next = data.Patient(at).Number(&pt::PatientRecord::nextMember);
            if (next == 0) break;
            ASSERT_LT(next, h.pmas) << "a family link to a patient the header does not count";
            at = next;
        }
        // The header goes from 4 to 5 when the new patient counts. From then on the name must be
        // there and the account must hold its one item, the balance forward. Before that, a
        // half-written record is allowed as long as no link leads to it.
        if (h.pmas == 5) {
            const pt::PatientRecord added = data.Patient(4);
            EXPECT_EQ(added.name, Padded("DOE, JOHN", 20));
            EXPECT_FALSE(data.Walk(4).damaged());
            EXPECT_EQ(data.Walk(4).items.size(), 1u);
        } else {
            EXPECT_EQ(h.pmas, 4);
        }
    });
    // Makes sure the sweep really stopped the run at a fair number of writes, as with none the
    // checks above would pass unseen.
    EXPECT_GT(sweep.writes, 8);
    EXPECT_EQ(sweep.reference.count("C/PMAS"), 1u);
}

TEST(NewPatientInsurance, TheExtendedRelationshipListStoresItsLetterInTheShortForm)
{
    Fixture f;
    f.inst.WriteFile("A:INSURE", Company("BC * BLUE CROSS", "1 MARKET ST", "1", "1234567890000") +
                                     Company("RP - RESPONSIBLE PARTY", "", "", ""));
    qxt::Process p = f.Start(f.HandOver(1));
    // "M" asks for the longer list, where two-digit choices exist. The record has one column for
    // the relationship, so choice 10 is stored as "A".
    Answer(p, {{"", "SMITH, JANE"}, {"Insured #1's Address:", ""}, {"Relationship to patient", "M"}});
    ASSERT_TRUE(p.WaitFor("7) Ward of court  10) Hndcpd dep. 13) Grandchild   16) Sponsored dep.")) << p.Report();
    Answer(p, {{"Relationship to patient:", "10"}, {"Enter insured's sex:", ""}, {"birthdate", ""},
               {"employment status:", "4"}, {"Ins.Co. #1:", "RP"}, {"Group/Employer Name:", ""},
               {"Group/Employer Address:", ""}, {"Group/Employer Zip:", ""}, {"Enter NUMBER to be changed:", ""},
               {"PERMANENT record", "Y"}});
    ASSERT_TRUE(p.WaitFor("This is patient number:  1-1-1")) << p.Report();
    // For "RP" neither a policy number nor a group number is asked, and the 25 columns after the
    // code stay blank. The insured was given no sex and no birthdate, which leaves "000000" and a
    // blank before the employment status 4.
    EXPECT_EQ(f.inst.ReadFile("C:RESPARTY"),
              Rec("\"RP" + std::string(25, ' ') + "\",2", 39) +
                  Rec("\"" + Padded("SMITH, JANE", 20) + "A000000 4\",0", 39));
    // Here the parts are 1, 000002, 0, 1 and 000001: insured #1 in the short form at record 2, no
    // insured #2, and one policy at record 1.
    EXPECT_EQ(f.data.Patient(2).Text().substr(107, 15), "100000201000001");
}

}  // namespace
