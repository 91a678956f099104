// The insurance-company program: additions with the claims-service approval
// and a new zip, changes that keep or change the mark, the protected codes,
// the city line of a lost zip, and the ways in that end at once.
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "reflists/codeindex.h"
#include "shell/sysparam.h"

namespace {

constexpr auto Rec = qxt::FixedRecord;

// The heading holds the two-character code, the mark and the name, as in "AB * ACME BENEFITS"; "*"
// means approved for the claims service and "-" not approved. The zip field is the number of a
// record in the zip file, not the zip itself.
std::string Company(const std::string& heading, const std::string& address, const std::string& zip,
                    const std::string& payor)
{
    return Rec("\"" + heading + "\",\"" + address + "\",\"" + zip + "\",\"" + payor + "\"", 80);
}

class QxilTest : public ::testing::Test {
public:
    // The setup is a static function taking the installation, so that the interrupted-run test can
    // prepare a new one for each of its runs without this fixture.
    void SetUp() override { MakeInstallation(inst); }

    // A fresh installation by QXNEWINS with the patient files on their own
    // drives, and one zip code.
    static void MakeInstallation(qxt::Installation& inst)
    {
        // The doubles record who called them and with which block, and Leave and other checks read
        // that back. QXTRAP is installed so that a run ending there can be noticed.
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        ASSERT_TRUE(inst.WithLayer([] {
            qx::SysParams p;
            qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
            p.timingFactor = 0;
            p.drives = {"A", "A", "C", "D", "E", "F", "A"};
            qx::WriteSysParams(p);
        }));
        qxt::Process p = inst.Start("QXNEWINS");
        ASSERT_TRUE(p.ExitsWith(0));
        // This replaces the zip file with a single record, so "1" in a company's zip field means
        // Springfield in these tests. Writing the bytes directly bypasses the index, which is why
        // it is rebuilt right after.
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        ASSERT_TRUE(inst.WithLayer(
            [&] { qx::RebuildIndexFiles(*qx::FindCodeList("ZC"), "A:ZIP", "A:ZIPINDX"); }));
    }

    static qx::ChainCommon Block()
    {
        qx::ChainCommon b = qxt::PatientBlock();
        b.SingleUser = 2;
        return b;
    }

    // A test that writes a data file itself must call this before starting the program; otherwise
    // the index still describes the earlier contents.
    void ReIndex(const std::string& code, const std::string& data, const std::string& index)
    {
        ASSERT_TRUE(inst.WithLayer(
            [&] { qx::RebuildIndexFiles(*qx::FindCodeList(code), data, index); }));
    }

    // The companies as records of ":INSURE", with their index.
    void WriteCompanies(const std::vector<std::string>& records)
    {
        std::string bytes;
        for (const auto& r : records) bytes += r;
        inst.WriteFile("A:INSURE", bytes);
        ReIndex("IL", "A:INSURE", "A:INSINDX");
    }

    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXIL", o);
    }

    // Returns the index entries in key order, each with its data record number. Keys are eight
    // characters, cut or padded with blanks: "SPRINGFIELD" becomes "SPRINGFI" and "BEVERLY HILLS"
    // becomes "BEVERLY ". The ASSERT leaves only the lambda, so an index that cannot be opened
    // fails the test and gives an empty list.
    std::vector<std::pair<int, std::string>> Walk(const std::string& index) const
    {
        std::vector<std::pair<int, std::string>> out;
        EXPECT_TRUE(inst.WithLayer([&] {
            qx::IndexFile ix;
            ASSERT_TRUE(ix.Open(index));
            for (const auto& e : ix.KeyOrder()) out.emplace_back(e.Entry.DataRecord, e.Entry.Key);
        }));
        return out;
    }

    // Waiting for the next input after the answer lets a test look at the screen straight away.
    // The answer that ends a program is sent with Enter instead, as no further question follows
    // it.
    static ::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
    {
        p.Enter(text);
        return p.WaitForInput();
    }

    static void Answers(qxt::Process& p, const std::vector<std::string>& texts)
    {
        for (const auto& t : texts) ASSERT_TRUE(Answer(p, t)) << t;
    }

    // Leaves the menu: through the real index rebuild to the selection list.
    void Leave(qxt::Process& p)
    {
        // An empty answer leaves the program only at the menu, so the position is checked first;
        // inside a dialogue it would answer some other question.
        ASSERT_TRUE(p.screen().Contains("Please enter your choice:")) << p.Report();
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded("QXMSLT");
        ASSERT_TRUE(rec) << p.Report();
        // QXSRTIDX as the caller proves that the real rebuild ran between QXIL and the selection
        // list. The lock reading "0" afterwards shows that it was given back.
        EXPECT_EQ(rec->caller, "QXSRTIDX");
        EXPECT_EQ(rec->block.TransferCode, "IL");
        EXPECT_FALSE(inst.Recorded("QXTRAP"));
        EXPECT_EQ(inst.ReadFile("A:INSLOCK"), Rec("\"0\"", 10));
    }

    qxt::Installation inst{std::vector<std::string>{"QXIL", "QXNEWINS", "QXSRTIDX"}};
    qx::ChainCommon block = Block();
};

using Entries = std::vector<std::pair<int, std::string>>;

TEST_F(QxilTest, AddsAnApprovedCompanyWithANewZip)
{
    // The presence of this file, even empty, makes the program ask about approval. The test that
    // leaves it out sees no such question.
    inst.WriteFile("C:ECSU", "");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("I n s u r a n c e   C o m p a n i e s"));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    Answers(p, {"AD", "AB", "ACME BENEFITS", "1 MAIN ST", "90210"});
    ASSERT_TRUE(p.screen().Contains("Enter CITY (ONLY):   ")) << p.Report();
    Answers(p, {"BEVERLY HILLS", "CA", "Y"});
    ASSERT_TRUE(p.screen().Contains("Enter PAYOR ID:  ")) << p.Report();
    // Eight characters together with approval are refused, and the identifier is asked again. Nine
    // are accepted and filled with zeros to 13, so 123456789 is stored as 1234567890000 and shown
    // in groups of 5, 4 and 4.
    Answers(p, {"12345678", "Y"});
    EXPECT_NE(p.Output().find("SORRY, ONLY 9 OR 13 CHARACTERS ALLOWED - "), std::string::npos);
    Answers(p, {"123456789", "Y"});
    ASSERT_TRUE(p.screen().Contains("AB * ACME BENEFITS")) << p.Report();
    ASSERT_TRUE(p.screen().Contains("BEVERLY HILLS, CA 90210"));
    ASSERT_TRUE(p.screen().Contains("12345 6789 0000"));
    Answers(p, {"Y"});
    ASSERT_TRUE(p.screen().Contains("Enter INS. CODE:  ")) << "the next addition" << p.Report();
    // A code in use is refused; a company not approved gets " - ".
    Answers(p, {"AB"});
    EXPECT_NE(p.Output().find("SORRY, THIS CODE IS ALREADY USED. "), std::string::npos);
    // The zip 62701 is already on file, so no city or state is asked. Without approval the
    // identifier may have any length, here the four characters of "CC-1". The empty line at the
    // next code question returns to the menu.
    Answers(p, {"CC", "CITY CARE", "2 OAK AVE", "62701", "CC-1", "N", "Y", ""});

    // The first company's zip field is "2" because its new zip was appended as the second zip
    // record; the other company refers to Springfield, record 1.
    EXPECT_EQ(inst.ReadFile("A:INSURE"),
              Company("AB * ACME BENEFITS", "1 MAIN ST", "2", "1234567890000") +
                  Company("CC - CITY CARE", "2 OAK AVE", "1", "CC-1"));
    EXPECT_EQ(inst.ReadFile("A:ZIP"),
              Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"BEVERLY HILLS, CA 90210\"", 30));
    // Key order differs from record order: "BEVERLY " sorts before "SPRINGFI" though it was added
    // later. Companies are indexed by name, not by code.
    EXPECT_EQ(Walk("A:ZIPINDX"), (Entries{{2, "BEVERLY "}, {1, "SPRINGFI"}}));
    EXPECT_EQ(Walk("A:INSINDX"), (Entries{{1, "ACME BEN"}, {2, "CITY CAR"}}));
    // INSPEND marks an approval change that the patient files do not show yet. It has to outlast
    // the menu, and is gone once leaving has brought them up to date.
    EXPECT_TRUE(inst.Exists("A:INSPEND")) << "the approval waits for the patient files";
    Leave(p);
    EXPECT_FALSE(inst.Exists("A:INSPEND")) << "the patient files are up to date";
}

TEST_F(QxilTest, WithoutTheClaimsServiceAChangeKeepsTheMark)
{
    WriteCompanies({Company("AB * ACME BENEFITS", "1 MAIN ST", "1", "1234567890000")});
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    Answers(p, {"CH", ""});
    ASSERT_TRUE(p.screen().Contains("SPRINGFIELD, IL 62701")) << p.Report();
    // "S" in place of a zip keeps the one on record. The five-character identifier is refused
    // although approval was not asked about, since the company still carries the "*" mark and so
    // falls under the 9 or 13 rule.
    Answers(p, {"1", "Y", "AB", "ACME BENEFITS", "9 NEW RD", "S", "12345"});
    EXPECT_FALSE(p.screen().Contains("TELVANE"));
    EXPECT_NE(p.Output().find("SORRY, ONLY 9 OR 13 CHARACTERS ALLOWED - "), std::string::npos)
        << "the kept approval needs its identifier";
    Answers(p, {"123456789", "Y", "X"});
    EXPECT_EQ(inst.ReadFile("A:INSURE"),
              Company("AB * ACME BENEFITS", "9 NEW RD", "1", "1234567890000"));
    EXPECT_FALSE(inst.Exists("A:INSPEND")) << "no approval changed";
    Leave(p);
}

TEST_F(QxilTest, ProtectedCodesStayUnlessOverridden)
{
    WriteCompanies({Company("MC - MEDICARE", "PO BOX 1", "1", "MC1"),
                    Company("RP - RESPONSIBLE PARTY", "", "1", "")});
    const std::string before = *inst.ReadFile("A:INSURE");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    // The refusal waits for an answer. An empty one gives up the deletion without reaching the
    // confirmation, whereas "OVERRIDE", typed further down for record 2, lets it go on.
    Answers(p, {"DE", "", "1"});
    ASSERT_TRUE(p.screen().Contains("Sorry, Insurance Code MC cannot be deleted.")) << p.Report();
    Answers(p, {""});
    EXPECT_FALSE(p.screen().Contains("Is this the one you wish to DELETE? "));
    Answers(p, {"X"});
    EXPECT_EQ(*inst.ReadFile("A:INSURE"), before);
    // The code of a protected company is shown, not asked.
    Answers(p, {"CH", "", "1", "Y"});
    ASSERT_TRUE(p.screen().Contains("INS CODE:  MC")) << p.Report();
    EXPECT_FALSE(p.screen().Contains("Enter INS. CODE:  "));
    // The answers begin with the name, as the code is not asked for a protected company. The name
    // and address may change, while "MC" and the mark stay as they were.
    Answers(p, {"MEDICARE PART B", "PO BOX 2", "S", "MC2", "Y", "X"});
    Answers(p, {"DE", "", "2", "OVERRIDE", "Y", "X"});
    // Deleting overwrites the fields with "*" and leaves the record in place, so the file keeps
    // its length and other companies their record numbers. Only the index loses the entry.
    EXPECT_EQ(*inst.ReadFile("A:INSURE"),
              Company("MC - MEDICARE PART B", "PO BOX 2", "1", "MC2") +
                  Rec("\"*\",\"*\",\"*\",\"*\"", 80));
    EXPECT_EQ(Walk("A:INSINDX"), (Entries{{1, "MEDICARE"}}));
    Leave(p);
}

TEST_F(QxilTest, AZipFieldOfNoZipRecordShowsTheLostZip)
{
    // The zip file has one record, so 7 points past its end, and the second company has an empty
    // zip field. Listing them must show the lost zip and still reach the end of the list.
    WriteCompanies({Company("AB - ACME BENEFITS", "1 MAIN ST", "7", "A1"),
                    Company("BB - BETA", "2 MAIN ST", "", "B1")});
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    Answers(p, {"VU"});
    EXPECT_TRUE(p.screen().Contains("LOST ZIP CODE - 7")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("LOST ZIP CODE - "));
    EXPECT_TRUE(p.screen().Contains("End of List"));
    Answers(p, {"X"});
    Leave(p);
}

TEST_F(QxilTest, AMissingIndexOrAHeldLockEndsAtOnce)
{
    // Without its index the program does not show the menu, yet it ends with 0. The selection list
    // receives "ILX" instead of "IL", and by then the index exists again.
    ASSERT_TRUE(inst.DeleteFile("A:INSINDX"));
    qxt::Process p = Start();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(p.Output().find("Please enter your choice:"), std::string::npos);
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "ILX");
    EXPECT_TRUE(inst.Exists("A:INSINDX"));

    // A lock reading "2" counts as held elsewhere. Here QXIL itself is the caller of the selection
    // list, so the index rebuild is skipped for a file that another station is using.
    inst.WriteFile("A:INSLOCK", Rec("\"2\"", 10));
    qxt::Process q = Start();
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_NE(q.Output().find("UNSUCCESSFUL ACCESS TO INSURANCE FILE"), std::string::npos);
    rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->caller, "QXIL");
}

// The new-company dialogue of the patient entry, through a probe.
class NewCompanyTest : public QxilTest {
protected:
    // Starts the dialogue for an unknown code without the rest of patient entry. The probe prints
    // a RESULT line with the company's heading and mark, which the tests compare.
    qxt::Process Probe(const std::string& code)
    {
        inst.InstallTestProgram("INSPROBE");
        qxt::RunOptions o;
        o.block = block;
        o.args = {code};
        return inst.Start("INSPROBE", o);
    }
};

TEST_F(NewCompanyTest, RecordsAnApprovedCompanyWithItsIndexEntryUnderTheLock)
{
    inst.WriteFile("C:ECSU", "");
    // Record 1 is a deleted company. The new one must take over that slot, leaving the file at two
    // records and MEDICARE at record 2.
    WriteCompanies({Company("*", "*", "*", "*"), Company("MC - MEDICARE", "PO BOX 1", "1", "MC1")});
    qxt::Process p = Probe("BC");
    ASSERT_TRUE(p.WaitFor("That code I haven't seen yet.  Let's make a record of it."));
    Answers(p, {"BLUE CROSS", "5 ELM ST", "62701"});
    ASSERT_TRUE(p.screen().Contains("Is this carrier approved for TELVANE? ")) << p.Report();
    // This dialogue asks for approval before the identifier, the reverse of the order in QXIL, so
    // the two answer lists cannot be exchanged. The 9 or 13 rule and the filling with zeros are
    // the same.
    Answers(p, {"Y", "12345", "123456789"});
    EXPECT_NE(p.Output().find("9 or 13 CHARACTERS, PLEASE - "), std::string::npos);
    ASSERT_TRUE(p.screen().Contains("Is this correct? ")) << p.Report();
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("RESULT BC * BLUE CROSS|*|1"));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("A:INSURE"), Company("BC * BLUE CROSS", "5 ELM ST", "1", "1234567890000") +
                                             Company("MC - MEDICARE", "PO BOX 1", "1", "MC1"));
    EXPECT_EQ(Walk("A:INSINDX"), (Entries{{1, "BLUE CRO"}, {2, "MEDICARE"}}));
    EXPECT_EQ(inst.ReadFile("A:INSLOCK"), Rec("\"0\"", 10));
}

TEST_F(NewCompanyTest, ACodeRecordedMeanwhileElsewhereIsTakenAndNothingWritten)
{
    qxt::Process p = Probe("BC");
    ASSERT_TRUE(p.WaitFor("That code I haven't seen yet.  Let's make a record of it."));
    Answers(p, {"BLUE CROSS", "5 ELM ST", "", "BC1"});
    ASSERT_TRUE(p.screen().Contains("-- MISSING ZIP CODE --")) << p.Report();
    // The company is written while the dialogue waits at its last question, as if another station
    // had recorded it. The program must therefore look for the code again after the confirmation;
    // relying on its first search would store "BC" twice.
    WriteCompanies({Company("BC - BLUE CROSS OF CA", "1 MARKET ST", "1", "B")});
    const std::string before = *inst.ReadFile("A:INSURE");
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("RESULT BC - BLUE CROSS OF CA|-|1")) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(*inst.ReadFile("A:INSURE"), before);
}

// The companies and patients of the claims-digit tests: "AB" (not approved
// yet) as primary, as secondary and as both; uninsured; with another
// company only; deleted.
struct ClaimsFixture {
    // Record numbers in the patient master, set by Make and 0 before it. Digits and WithDigit
    // depend on them, so Make must run first.
    long primary = 0, primaryOfTwo = 0, secondary = 0, both = 0, uninsured = 0, other = 0, gone = 0;

    void Make(qxt::Installation& inst, const qx::ChainCommon& block)
    {
        inst.WriteFile("C:ECSU", "");
        // "AB" is company 1 and not yet approved, "XX" is already approved and "CC" never becomes
        // so. The approval scripts choose entry 1 of the list, so "AB" has to stay first there.
        inst.WriteFile("A:INSURE", Company("AB - ACME BENEFITS", "1 MAIN ST", "1", "A1") +
                                       Company("XX * X RAY INS", "2 MAIN ST", "1", "1234567890000") +
                                       Company("CC - CITY CARE", "3 MAIN ST", "1", "C1"));
        ASSERT_TRUE(inst.WithLayer(
            [&] { qx::RebuildIndexFiles(*qx::FindCodeList("IL"), "A:INSURE", "A:INSINDX"); }));
        qxt::PatientData data(inst, block);
        using qxt::PolicySpec;
        primary = data.Add({.name = "PRIMARY, ONE", .policies = {PolicySpec{.company = "AB"}}});
        // The approved second company gives this patient a digit before the test begins. It shows
        // that approving "AB" adds to the digit and that withdrawing it takes away only its own
        // part.
        primaryOfTwo = data.Add({.name = "PRIMARY, TWO",
                                 .policies = {PolicySpec{.company = "AB"},
                                              PolicySpec{.company = "XX", .approved = true}}});
        secondary = data.Add({.name = "SECOND, ONE",
                              .policies = {PolicySpec{.company = "CC"}, PolicySpec{.company = "AB"}}});
        both = data.Add({.name = "BOTH, ONE",
                         .policies = {PolicySpec{.company = "AB"}, PolicySpec{.company = "AB"}}});
        uninsured = data.Add({.name = "NONE, ONE"});
        other = data.Add({.name = "OTHER, ONE", .policies = {PolicySpec{.company = "CC"}}});
        // The deleted patient still has a record in the master. Digits leaves it out, but the
        // comparison of the whole file would show a change to it.
        gone = data.Add({.name = "GONE, ONE", .policies = {PolicySpec{.company = "AB"}}});
        data.Delete(gone);
    }

    // The claims digits of the live patients, in the order above.
    std::string Digits(const qxt::Installation& inst, const qx::ChainCommon& block) const
    {
        qxt::PatientData data(inst, block);
        std::string out;
        // The order here must match the two digit constants, which are compared character by
        // character.
        for (long rec : {primary, primaryOfTwo, secondary, both, uninsured, other})
            out += data.Patient(rec).claimsDigit;
        return out;
    }
};

// The digit is 1 for an approved primary company plus 2 for an approved secondary one. With "AB"
// approved, the second patient goes from 2 to 3, the one with "AB" twice from 0 to 3, and the last
// two stay at 0.
constexpr std::string_view kDigitsBefore = "020000";
constexpr std::string_view kDigitsApproved = "132300";

// The script that approves "AB" with a 9-character payor identifier and leaves.
std::vector<qxt::Step> ApproveScript()
{
    // A step with an empty prompt waits for whatever input comes next; only the menu is awaited by
    // its text. After the identifier, the first "Y" gives the approval, the second confirms the
    // record, and "X" returns to the menu.
    std::vector<qxt::Step> s = {{"Please enter your choice:", "CH"}};
    for (const char* line : {"", "1", "Y", "AB", "ACME BENEFITS", "1 MAIN ST", "S", "123456789", "Y",
                             "Y", "X"})
        s.push_back({"", line});
    s.push_back({"Please enter your choice:", ""});
    return s;
}

void Drive(qxt::Process& p, const std::vector<qxt::Step>& steps)
{
    // The last line is sent without waiting for its effect, so a caller must wait for input, for a
    // prompt or for the exit before it checks files or the screen.
    for (const auto& st : steps) {
        if (st.await.empty())
            ASSERT_TRUE(p.WaitForInput());
        else
            ASSERT_TRUE(p.WaitFor(st.await));
        p.Enter(st.line);
    }
}

// The patient master with the claims digit of record `rec` as `digit`.
std::string WithDigit(std::string pmas, long rec, char digit)
{
    // Records are 210 bytes and numbered from 1, with the digit at offset 201 within each; record
    // 2 has it at 210 + 201 = 411. The string is passed by value, so the caller's copy stays
    // unchanged.
    pmas[static_cast<std::size_t>((rec - 1) * 210 + 201)] = digit;
    return pmas;
}

TEST_F(QxilTest, ApprovalSetsAndWithdrawalClearsTheClaimsDigits)
{
    ClaimsFixture f;
    f.Make(inst, block);
    const std::string before = *inst.ReadFile("C:PMAS");
    ASSERT_EQ(f.Digits(inst, block), kDigitsBefore);
    {
        qxt::Process p = Start();
        Drive(p, ApproveScript());
        ASSERT_TRUE(p.ExitsWith(0));
    }
    EXPECT_EQ(inst.ReadFile("A:INSURE")->substr(0, 80),
              Company("AB * ACME BENEFITS", "1 MAIN ST", "1", "1234567890000"));
    EXPECT_EQ(f.Digits(inst, block), kDigitsApproved);
    // The expected file is the old one with four digits replaced, so comparing all of it catches a
    // change to any other byte, including those of patients who must be left alone.
    std::string expected = before;
    for (auto [rec, d] : {std::pair{f.primary, '1'}, {f.primaryOfTwo, '3'}, {f.secondary, '2'}, {f.both, '3'}})
        expected = WithDigit(expected, rec, d);
    EXPECT_EQ(*inst.ReadFile("C:PMAS"), expected) << "only the digits changed";
    EXPECT_FALSE(inst.Exists("A:INSPEND"));

    // An address change with the approval kept touches no patient.
    {
        qxt::Process p = Start();
        // The full 13-character identifier and a repeated "Y" keep the approval, so only the
        // address differs. No INSPEND may appear, because there is nothing to carry over to the
        // patients.
        Drive(p, {{"Please enter your choice:", "CH"}, {"", ""}, {"", "1"}, {"", "Y"}, {"", "AB"},
                  {"", "ACME BENEFITS"}, {"", "9 NEW RD"}, {"", "S"}, {"", "1234567890000"}, {"", "Y"},
                  {"", "Y"}, {"", "X"}});
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_FALSE(inst.Exists("A:INSPEND"));
        Leave(p);
    }
    EXPECT_EQ(*inst.ReadFile("C:PMAS"), expected);

    // Withdrawing the approval reverses it.
    {
        qxt::Process p = Start();
        // "N" withdraws the approval, which also lifts the length rule, so "A1" is accepted. The
        // second patient goes back from 3 to 2, not to 0, as "XX" is still approved.
        Drive(p, {{"Please enter your choice:", "CH"}, {"", ""}, {"", "1"}, {"", "Y"}, {"", "AB"},
                  {"", "ACME BENEFITS"}, {"", "9 NEW RD"}, {"", "S"}, {"", "A1"}, {"", "N"},
                  {"", "Y"}, {"", "X"}});
        ASSERT_TRUE(p.WaitForInput());
        Leave(p);
    }
    EXPECT_EQ(*inst.ReadFile("C:PMAS"), before);
}

TEST_F(QxilTest, APatientLockHeldElsewhereIsAskedForAgainAndTheUpdateRunsOnceFree)
{
    ClaimsFixture f;
    f.Make(inst, block);
    // The patient lock is separate from the company lock, so the company can still be changed. The
    // program stops only on leaving the menu, when it turns to the patient files.
    inst.WriteFile("A:PMSLOCK", Rec("\"2\"", 10));
    qxt::Process p = Start();
    std::vector<qxt::Step> script = ApproveScript();
    Drive(p, script);
    ASSERT_TRUE(p.WaitFor("Press RETURN to try again: "));
    EXPECT_TRUE(p.screen().Contains("UNSUCCESSFUL ACCESS TO PATIENT FILES")) << p.Report();
    // While the lock is held no digit may change, and INSPEND must stay as the record of the work
    // still to be done.
    EXPECT_EQ(f.Digits(inst, block), kDigitsBefore);
    EXPECT_TRUE(inst.Exists("A:INSPEND"));
    // The first retry is made with the lock still held, which shows that the program keeps asking
    // and does not give up or go ahead. Only then is the lock set to "0".
    p.Enter();
    ASSERT_TRUE(p.WaitForInput());
    ASSERT_TRUE(p.screen().Contains("Press RETURN to try again: ")) << "asked again";
    inst.WriteFile("A:PMSLOCK", Rec("\"0\"", 10));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
    EXPECT_EQ(f.Digits(inst, block), kDigitsApproved);
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), Rec("\"0\"", 10));
    EXPECT_FALSE(inst.Exists("A:INSPEND"));
}

// Stopped at any write, the next run leaves every digit as the company's
// record says: approved, or not yet.
TEST(QxilInterrupted, TheNextRunFinishesTheClaimsDigitsOfAStoppedRun)
{
    qx::ChainCommon block = QxilTest::Block();
    ClaimsFixture f;
    qxt::FaultCase c;
    c.program = "QXIL";
    c.opts.block = block;
    c.steps = ApproveScript();
    c.programs = std::vector<std::string>{"QXIL", "QXNEWINS", "QXSRTIDX"};
    // The fixture fills the shared ClaimsFixture anew with each installation, so the record
    // numbers used by the check below belong to the patients just made.
    c.fixture = [&](qxt::Installation& inst) {
        QxilTest::MakeInstallation(inst);
        f.Make(inst, block);
    };
    int killed = 0;
    // The program is killed at one write after another. A run that was not stopped needs no
    // recovery and is passed over; the others are started again on the same files.
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        if (!run.killed) return;
        ++killed;
        qxt::RunOptions o;
        o.block = block;
        qxt::Process again = run.inst->Start("QXIL", o);
        ASSERT_TRUE(again.WaitFor("Please enter your choice:")) << run.screen;
        // The second run makes no change of its own and only leaves the menu, so any digits that
        // are put right come from the work the stopped run left.
        again.Enter();
        ASSERT_TRUE(again.ExitsWith(0));
        // Offset 4 is the mark: in "AB * ACME the opening quote is at 0, the code at 1 and 2 and a
        // blank at 3. The kill may come before or after the company is written, so either outcome
        // is accepted as long as the digits agree with it.
        const bool approved = run.inst->ReadFile("A:INSURE")->substr(4, 1) == "*";
        EXPECT_EQ(f.Digits(*run.inst, block), approved ? kDigitsApproved : kDigitsBefore);
        EXPECT_FALSE(run.inst->Exists("A:INSPEND"));
    });
    // Without this check a sweep that found no writes would pass with nothing tested. The next one
    // makes sure that each write had a run stopped at it.
    EXPECT_GT(sweep.writes, 0);
    EXPECT_EQ(killed, sweep.writes) << "every run was stopped";
}

}  // namespace
