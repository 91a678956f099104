// Batch charges: the patients of a batch, one set of lines priced by each
// patient's fee schedule, the check list on the printer, the batch records,
// and the menu at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"

namespace {

// A function pointer rather than a wrapper, so calls through it must pass the width too, and the
// name has to stay free of overloads for auto to deduce it.
constexpr auto Rec = qxt::FixedRecord;

// One installation per test, with both batch stages real until Start replaces the stage not under
// test. Member order matters: data is built from inst and block, so both have to be declared
// before it.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXBA", "QXBA2"}};
    qx::ChainCommon block;
    qxt::PatientData data;

    explicit Fixture(const std::string& station = "2") : block(Block(station)), data(inst, block)
    {
        // These stand in for the programs a stage may chain to. QXPP is left out on purpose of the
        // menu test, which expects that choice to end in QXTRAP.
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAF", "QXPL", "QXNP", "QXBR", "ORVANTES"}) inst.InstallDouble(d);
        // Record order counts, because the batch lines carry the fee's position in this list:
        // 99213 is 1, 99213A is 2, 99214 is 3. The suffix A marks the price for fee schedule A;
        // 99214 has no such entry, which is what brings up the offer of the standard code.
        inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60) +
                                    Rec("\"99213A\",\"OFFICE VISIT\",45,\"1\"", 60) +
                                    Rec("\"99214\",\"LONG VISIT\",75,\"1\"", 60));
    }

    // Static, because the constructor calls it while the members are still being initialised.
    static qx::ChainCommon Block(const std::string& station)
    {
        qx::ChainCommon b = qxt::PatientBlock();
        b.SingleUser = 2;
        b.TerminalNumber = station;
        b.DoctorCount = 1;
        // Month, day, year: the printed list shows it as 12/03/26.
        b.WorkDate = "120326";
        // 12 is the ASCII form feed, the "\f" expected at the end of the printed list.
        b.FormFeedCode1 = 12;
        return b;
    }

    // The other stage is a recording double.
    qxt::Process Start(const std::string& program, const qx::ChainCommon& b)
    {
        inst.InstallDouble(program == "QXBA" ? "QXBA2" : "QXBA");
        return inst.Start(program, {.args = {}, .block = b});
    }

    // Splits the station's batch file into its 100-byte records, dropping the last two bytes and
    // the trailing blanks of each. A missing file gives an empty list just as an empty one does,
    // so tests that need the difference ask Exists.
    std::vector<std::string> Batch(const std::string& station) const
    {
        const std::string bytes = inst.ReadFile("A:DTR" + station).value_or("");
        std::vector<std::string> out;
        // A tail shorter than a full record is ignored: 250 bytes give two records.
        for (std::size_t at = 0; at + 100 <= bytes.size(); at += 100) {
            std::string r = bytes.substr(at, 98);
            // For an all-blank record find_last_not_of returns npos, and npos + 1 wraps to 0, so
            // the whole text is erased and an empty string remains.
            r.erase(r.find_last_not_of(' ') + 1);
            out.push_back(r);
        }
        return out;
    }
};

TEST(BatchCharges, TwentyPatientsAreTakenAndTheTwentyFirstListedForReEntry)
{
    Fixture f;
    const long smith = f.data.Add({.name = "SMITH, JOHN"});
    std::string typed = "SMITH, JOHN";
    std::vector<long> recs = {smith};
    // With Smith this makes 21 patients, one over the limit; the last, NUMBER19, is the one left
    // for re-entry.
    for (int i = 0; i < 20; ++i) {
        const long r = f.data.Add({.name = "PATIENT, NUMBER" + std::to_string(i)});
        recs.push_back(r);
        // The number typed for a patient is one below the record number that Add returns.
        typed += "," + std::to_string(r - 1);
    }
    qxt::Process p = f.Start("QXBA", f.block);
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name(s) or Number(s):", typed},
                                {"PATIENTS FOR RE-ENTRY:", ""}}))
        << p.Report();
    ASSERT_TRUE(p.WaitFor("enter the LINE NUMBER:")) << p.Report();
    EXPECT_TRUE(p.screen().Row(3).starts_with(" 1) SMITH, JOHN")) << p.Report();
    // Entry n stands on row n + 2, and Smith takes entry 1, so entry 20 is NUMBER18.
    EXPECT_TRUE(p.screen().Row(22).starts_with("20) PATIENT, NUMBER18")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"enter the LINE NUMBER:", ""}, {"Enter Patient Name(s) or Number(s):", ""}}))
        << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_NE(p.Output().find("Sorry, only 20 patients may be Batched at a time."), std::string::npos);
    EXPECT_NE(p.Output().find(std::to_string(recs.back() - 1)), std::string::npos);
    const auto rec = f.inst.Recorded("QXBA2");
    ASSERT_TRUE(rec) << p.Report();
    std::string expected;
    // The next stage gets record numbers, not the typed ones, in the order of entry and without
    // the 21st.
    for (std::size_t i = 0; i < 20; ++i) expected += (i ? "," : "") + std::to_string(recs[i]);
    EXPECT_EQ(rec->block.TransferText1, expected);
    EXPECT_EQ(rec->block.FeeListsPresent, "1");
}

// Answers for a single charge line of two units. The second, empty procedure code ends the entry
// and the empty charge number leaves the lines as they are. The permanent record question must
// stay last: one test changes its answer through steps.back(), and others append the prompts that
// follow it.
std::vector<qxt::Step> OneLine(const std::string& code)
{
    return {{"Enter Procedure Code:", code},
            {"Is this correct?", "Y"},
            {"Enter Date of Charge:", "120326"},
            {"Enter TOTAL number of units:", "2"},
            {"Enter number for Loc. of Serv.:", "3"},
            {"Enter Procedure Code:", ""},
            {"Enter NUMBER of charge to be changed:", ""},
            {"Should a permanent record be made?", "Y"}};
}

TEST(BatchCharges, EachPatientIsPricedByHisOwnFeeSchedule)
{
    Fixture f;
    const long plain = f.data.Add({.name = "PLAIN, ANN"});
    const long alt = f.data.Add({.name = "ALT, BOB", .feeSchedule = 'A'});
    qx::ChainCommon b = f.block;
    b.TransferText1 = std::to_string(plain) + "," + std::to_string(alt);
    qxt::Process p = f.Start("QXBA2", b);
    std::vector<qxt::Step> steps = OneLine("99213");
    steps.push_back({"(N to Skip)", ""});
    steps.push_back({"DO YOU WANT TO RECORD ALL CHARGES", "Y"});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const std::string a = std::to_string(plain), c = std::to_string(alt);
    // The first number of the head record is one more than the records in the file: five here, so
    // 6. Each patient then has a "4" and a "6" record, priced at 2 x 50 = 100 for the plain
    // schedule and 2 x 45 = 90 for schedule A.
    const std::vector<std::string> expected = {
        "6,2",
        "4," + a + ",1,1,1,\"120326     2\",\"1\",\"OFFICE VISIT\",100,\"010310000\",0",
        "6," + a + ",1,1,1,\"Y\",\"\",\"\",0,\"\",100",
        "4," + c + ",1,1,1,\"120326     2\",\"2\",\"OFFICE VISIT\",90,\"010310000\",0",
        "6," + c + ",1,1,1,\"Y\",\"\",\"\",0,\"\",90",
    };
    EXPECT_EQ(f.Batch("2"), expected);
    const std::string printed = f.inst.ReadFile("PRINTER2").value_or("");
    EXPECT_NE(printed.find("Batch Posting of Patients: 12/03/26"), std::string::npos) << printed;
    EXPECT_NE(printed.find(" 1)  PLAIN, ANN  1-1-" + std::to_string(plain - 1)), std::string::npos) << printed;
    EXPECT_NE(printed.find("P R O C E D U R E S"), std::string::npos);
    // The list shows the code as typed, although the second patient is priced from 99213A.
    EXPECT_NE(printed.find("12/03/26            99213    OFFICE VISIT"), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with("\f")) << "a form feed after the list";
    EXPECT_TRUE(f.inst.Recorded("QXBA"));
}

TEST(BatchCharges, TheStandardOfferComesBeforeAnyWriteAndStationOnePostsAtOnce)
{
    Fixture f("1");
    const long alt = f.data.Add({.name = "ALT, BOB", .feeSchedule = 'A'});
    qx::ChainCommon b = f.block;
    b.TransferText1 = std::to_string(alt);
    qxt::Process p = f.Start("QXBA2", b);
    std::vector<qxt::Step> steps = OneLine("99214");
    steps.push_back({"(N to Skip)", "N"});
    steps.push_back({"DO YOU WANT TO RECORD ALL CHARGES", "Y"});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.WaitFor("Press <Enter> to accept above STANDARD code")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("Processing Patient: ALT, BOB")) << p.Report();
    // The recording question has already been answered Y, yet nothing may be on disk while a
    // patient's price is still open.
    EXPECT_FALSE(f.inst.Exists("A:DTR1"));
    p.Enter("");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const std::vector<std::string> batch = f.Batch("1");
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0], "4,2");
    // Fee record 3 at its standard price: 2 x 75 = 150.
    EXPECT_NE(batch[1].find(",\"3\",\"LONG VISIT\",150,"), std::string::npos) << batch[1];
    // Station 1 goes on to QXAF, where station 2 returns to QXBA.
    const auto rec = f.inst.Recorded("QXAF");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "BA");
    EXPECT_FALSE(f.inst.Exists("PRINTER1"));
}

TEST(BatchCharges, NAtThePermanentQuestionWritesNothing)
{
    Fixture f;
    const long plain = f.data.Add({.name = "PLAIN, ANN"});
    qx::ChainCommon b = f.block;
    b.TransferText1 = std::to_string(plain);
    qxt::Process p = f.Start("QXBA2", b);
    std::vector<qxt::Step> steps = OneLine("99213");
    // The script ends here, so neither the print question nor the recording question may follow an
    // N.
    steps.back().line = "N";
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_FALSE(f.inst.Exists("A:DTR2"));
    EXPECT_TRUE(f.inst.Recorded("QXBA"));
}

TEST(BatchCharges, TheEndOfTaskMenuChecksCodesAsTheSelectionListDoes)
{
    struct Case {
        // An empty security means that no code is typed, and program is the double that must have
        // been started.
        std::string station, choice, security, program;
    };
    const std::vector<Case> cases = {
        {"2", "PL", "", "QXPL"},       {"2", "DI", "", "QXMSLT"},       {"1", "BR", "XYZ", "QXMSLT"},
        {"1", "BR", "ABC", "QXBR"},    {"2", "PP", "", "QXTRAP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station + " " + c.choice);
        // A fresh installation per case, so a start recorded for an earlier choice can't satisfy a
        // later one.
        Fixture f(c.station);
        qxt::Process p = f.Start("QXBA", f.block);
        // An empty answer at the first patient prompt leads to the menu instead of to QXBA2.
        ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name(s) or Number(s):", ""},
                                    {"Please enter your choice:", c.choice}}))
            << p.Report();
        if (!c.security.empty()) {
            ASSERT_TRUE(p.WaitFor("S e c u r i t y   C o d e:")) << p.Report();
            p.Type(c.security);
        }
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        const auto rec = f.inst.Recorded(c.program);
        ASSERT_TRUE(rec) << p.Report();
        if (c.program == "QXTRAP") {
            EXPECT_NE(rec->missing.find("QXPP"), std::string::npos) << rec->missing;
        }
    }
}

}  // namespace
