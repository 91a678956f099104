// The insurance-company program: additions with the claims-service approval
// and a new zip, changes that keep or change the mark, the protected codes,
// the city line of a lost zip, and the ways in that end at once.
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "shell/sysparam.h"

namespace {

constexpr auto Rec = qxt::FixedRecord;

std::string Company(const std::string& heading, const std::string& address, const std::string& zip,
                    const std::string& payor)
{
    return Rec("\"" + heading + "\",\"" + address + "\",\"" + zip + "\",\"" + payor + "\"", 80);
}

class QxilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        ASSERT_TRUE(inst.WithLayer([] {
            qx::SysParams p;
            qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
            p.timingFactor = 0;
            qx::WriteSysParams(p);
        }));
        qxt::Process p = inst.Start("QXNEWINS");
        ASSERT_TRUE(p.ExitsWith(0));
        block.SingleUser = 2;
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        ReIndex("ZC", "A:ZIP", "A:ZIPINDX");
    }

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
        ASSERT_TRUE(p.screen().Contains("Please enter your choice:")) << p.Report();
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded("QXMSLT");
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->caller, "QXSRTIDX");
        EXPECT_EQ(rec->block.TransferCode, "IL");
        EXPECT_FALSE(inst.Recorded("QXTRAP"));
        EXPECT_EQ(inst.ReadFile("A:INSLOCK"), Rec("\"0\"", 10));
    }

    qxt::Installation inst{std::vector<std::string>{"QXIL", "QXNEWINS", "QXSRTIDX"}};
    qx::ChainCommon block = qxt::DefaultBlock();
};

using Entries = std::vector<std::pair<int, std::string>>;

TEST_F(QxilTest, AddsAnApprovedCompanyWithANewZip)
{
    inst.WriteFile("A:ECSU", "");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("I n s u r a n c e   C o m p a n i e s"));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    Answers(p, {"AD", "AB", "ACME BENEFITS", "1 MAIN ST", "90210"});
    ASSERT_TRUE(p.screen().Contains("Enter CITY (ONLY):   ")) << p.Report();
    Answers(p, {"BEVERLY HILLS", "CA", "Y"});
    ASSERT_TRUE(p.screen().Contains("Enter PAYOR ID:  ")) << p.Report();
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
    Answers(p, {"CC", "CITY CARE", "2 OAK AVE", "62701", "CC-1", "N", "Y", ""});

    EXPECT_EQ(inst.ReadFile("A:INSURE"),
              Company("AB * ACME BENEFITS", "1 MAIN ST", "2", "1234567890000") +
                  Company("CC - CITY CARE", "2 OAK AVE", "1", "CC-1"));
    EXPECT_EQ(inst.ReadFile("A:ZIP"),
              Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"BEVERLY HILLS, CA 90210\"", 30));
    EXPECT_EQ(Walk("A:ZIPINDX"), (Entries{{2, "BEVERLY "}, {1, "SPRINGFI"}}));
    EXPECT_EQ(Walk("A:INSINDX"), (Entries{{1, "ACME BEN"}, {2, "CITY CAR"}}));
    EXPECT_TRUE(inst.Exists("A:INSPEND")) << "the approval waits for the patient files";
    Leave(p);
    EXPECT_FALSE(inst.Exists("A:INSPEND")) << "no patient files: nothing left to do";
}

TEST_F(QxilTest, WithoutTheClaimsServiceAChangeKeepsTheMark)
{
    WriteCompanies({Company("AB * ACME BENEFITS", "1 MAIN ST", "1", "1234567890000")});
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    Answers(p, {"CH", ""});
    ASSERT_TRUE(p.screen().Contains("SPRINGFIELD, IL 62701")) << p.Report();
    Answers(p, {"1", "Y", "AB", "ACME BENEFITS", "9 NEW RD", "S", "1234567890000"});
    EXPECT_FALSE(p.screen().Contains("TELVANE"));
    Answers(p, {"Y", "X"});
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
    Answers(p, {"MEDICARE PART B", "PO BOX 2", "S", "MC2", "Y", "X"});
    Answers(p, {"DE", "", "2", "OVERRIDE", "Y", "X"});
    EXPECT_EQ(*inst.ReadFile("A:INSURE"),
              Company("MC - MEDICARE PART B", "PO BOX 2", "1", "MC2") +
                  Rec("\"*\",\"*\",\"*\",\"*\"", 80));
    EXPECT_EQ(Walk("A:INSINDX"), (Entries{{1, "MEDICARE"}}));
    Leave(p);
}

TEST_F(QxilTest, AZipFieldOfNoZipRecordShowsTheLostZip)
{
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
    ASSERT_TRUE(inst.DeleteFile("A:INSINDX"));
    qxt::Process p = Start();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(p.Output().find("Please enter your choice:"), std::string::npos);
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "ILX");
    EXPECT_TRUE(inst.Exists("A:INSINDX"));

    inst.WriteFile("A:INSLOCK", Rec("\"2\"", 10));
    qxt::Process q = Start();
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_NE(q.Output().find("UNSUCCESSFUL ACCESS TO INSURANCE FILE"), std::string::npos);
    rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->caller, "QXIL");
}

}  // namespace
