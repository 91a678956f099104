// Charge entry, second stage: pricing by the patient's fee schedule, the
// group questions, the claim's records in the daily batch, the exits, the
// refusals, and a recording stopped at every write.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "charges/batch.h"
#include "charges/claim.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "reflists/codeindex.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
constexpr auto Rec = qxt::FixedRecord;

// A test changes block, work or the files first and calls Start() afterwards, because the work
// file and the block are made from them at that moment. The order of the members matters: data is
// built from inst and block, so both have to be declared before it.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXAC2"}};
    qx::ChainCommon block;
    qxt::PatientData data;
    long smith = 0;
    ch::ChargeWork work;

    // The fee letter picks the price list entry: with 'A' the typed code 99213 is priced from
    // 99213A, and a blank stands for the standard schedule.
    explicit Fixture(const std::string& station = "2", char fee = 'A') : block(Block(station)), data(inst, block)
    {
        // The programs that charge entry may chain to are doubles, so a test can ask which one was
        // started and with what block.
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAC", "QXAF", "QXCR", "QXDT", "QXRN", "ORVANTES"})
            inst.InstallDouble(d);
        // There is no 99214A on purpose: a patient on schedule A who is charged 99214 gets the
        // STANDARD offer. The record numbers count as well, since a charge line stores 2 for
        // 99213A and 3 for 99214.
        inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60) +
                                    Rec("\"99213A\",\"OFFICE VISIT\",45,\"1\"", 60) +
                                    Rec("\"99214\",\"LONG VISIT\",75,\"1\"", 60));
        // "0" means that nobody holds the list lock; a station number in its place means that this
        // station has it.
        inst.WriteFile("A:RVSLOCK", Rec("\"0\"", 10));
        qxt::NewPatient s{.name = "SMITH, JOHN", .birth = "010150", .feeSchedule = fee};
        s.policies = {{.company = "BC", .number = "POL123"}};
        s.insured1 = qxt::InsuredSpec{.name = "SAME"};
        smith = data.Add(s);
        // The claim is taken from the patient's own stored data and given a new comment, so that
        // it differs from what is on file, as changed = 1 says.
        ch::ClaimString c = ch::ClaimString::FromText(data.Dates(smith).claim);
        c.comment = "SEEN AFTER HOURS";
        work = {.permanent = 1, .changed = 1, .claim = c.HandOver(), .referrer = 1,
                .diagnoses = {{"250.00 ", "DIABETES", 1, 1}, {"401.9  ", "HYPERTENSION", 2, 1}}};
    }

    // Static, because the constructor calls it while the members are still being set up. With a
    // DoctorCount of 1 the doctor question is not asked, which the scripts below rely on; a test
    // that wants it raises the count.
    static qx::ChainCommon Block(const std::string& station)
    {
        qx::ChainCommon b = qxt::PatientBlock();
        b.SingleUser = 2;
        b.TerminalNumber = station;
        b.DoctorCount = 1;
        b.WorkDate = "120326";
        return b;
    }

    // The block and work file the first stage hands over.
    qx::ChainCommon HandOver()
    {
        // Writes the station's work file (A:ACTMP2 for station 2) anew at each call, so a test
        // that needs it missing must delete it after this call.
        data.With([&] { ch::WriteChargeWork(block.TerminalNumber, work); });
        qx::ChainCommon b = block;
        b.TransferCode = std::to_string(smith);
        // The last character of the claim is the patient's fee schedule letter; it travels behind
        // the patient's text.
        b.TransferText3 = data.Patient(smith).Text() + std::string(1, data.Dates(smith).claim.back());
        b.TransferText1 = "BC";
        b.TransferInt4 = 1;
        b.TransferInt3 = static_cast<int>(work.diagnoses.size());
        b.CurrentPatient = std::to_string(smith - 1);
        return b;
    }

    // Calls HandOver() first, so the work file is in place before the program runs.
    qxt::Process Start() { return inst.Start("QXAC2", {.args = {}, .block = HandOver()}); }

    // Gives the batch as one string per 100-byte record, the header first, so that element i is
    // record i + 1. The last two bytes of a record and its trailing blanks are dropped, a blank
    // record becomes an empty string, and a missing file gives an empty list.
    std::vector<std::string> Batch(const std::string& station) const
    {
        const std::string bytes = inst.ReadFile("A:DTR" + station).value_or("");
        std::vector<std::string> out;
        for (std::size_t at = 0; at + 100 <= bytes.size(); at += 100) {
            std::string r = bytes.substr(at, 98);
            r.erase(r.find_last_not_of(' ') + 1);
            out.push_back(r);
        }
        return out;
    }
};

// Two codes over three days, the STANDARD code taken for the second.
std::vector<qxt::Step> TwoCodesOverThreeDays(const std::string& answer)
{
    // The three days give three units when Enter is pressed at the units question. The second,
    // empty answer to the code prompt ends the entry and leads to the review, and the empty answer
    // there accepts the lines. The last answer decides how much is recorded; what is asked after
    // it depends on the test.
    return {{"Enter Procedure Code:", "99213+99214"},
            {"Press <Enter> to accept above STANDARD code", ""},
            {"Enter date:", "120126-120326"},
            {"Enter TOTAL number of units:", ""},
            {"Enter number for Loc. of Serv.:", "11"},
            {"Enter diagnosis number(s):", "1,2"},
            {"Is this correct? (Y/N/YB/YO)", "Y"},
            {"Enter Procedure Code:", ""},
            {"Enter NUMBER of charge to be changed:", ""},
            {"Should a permanent record be made?", answer}};
}

// Runs one line up to the review and reads the screen there, before the review question is
// answered.
TEST(ChargeEntryStage2, TheReviewShowsEachColumnUnderItsHeading)
{
    // A one-day line's code and description start under CODE and
    // DESCRIPTION; a date range pushes them right but never into CHARGE.
    struct Case {
        // The date as typed, and the column where the code must then start: a range takes ten
        // columns more, 24 instead of 14.
        std::string dates;
        std::size_t code;
    };
    for (const Case& c : std::vector<Case>{{"120126", 14}, {"120126-120326", 24}}) {
        SCOPED_TRACE(c.dates);
        Fixture f;
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Enter Procedure Code:", "99213"},
                                    {"Enter date:", c.dates},
                                    {"Enter TOTAL number of units:", ""},
                                    {"Enter number for Loc. of Serv.:", "11"},
                                    {"Enter diagnosis number(s):", "1"},
                                    {"Is this correct? (Y/N/YB/YO)", "Y"},
                                    {"Enter Procedure Code:", ""}}))
            << p.Report();
        // The rows may be read only once this prompt has appeared, since the review is drawn
        // before it.
        ASSERT_TRUE(p.WaitFor("Enter NUMBER of charge to be changed:")) << p.Report();
        const std::string heading = p.screen().Row(3);
        const std::string line = p.screen().Row(4);
        EXPECT_EQ(heading.find("CODE"), 14u) << p.Report();
        EXPECT_EQ(line.find("99213"), c.code) << p.Report();
        // Looks for the first ten characters of the description, not for all of "OFFICE VISIT",
        // because they are what has to fit before CHARGE.
        EXPECT_EQ(line.find("OFFICE VIS"), c.code + 10) << p.Report();
        EXPECT_LT(line.find("OFFICE VIS") + 10, heading.find("CHARGE")) << p.Report();
    }
}

// Goes through the whole path once and compares every record of the batch, then checks what is
// left behind and where control goes.
TEST(ChargeEntryStage2, AClaimOfTwoCodesOverThreeDaysIsAppendedWhole)
{
    Fixture f;
    qxt::Process p = f.Start();
    std::vector<qxt::Step> steps = TwoCodesOverThreeDays("Y");
    steps.push_back({"Would you like to set a recall?", "N"});
    steps.push_back({"Would you like to enter drug treatments?", "Y"});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();

    const std::string n = std::to_string(f.smith);
    const std::string claim = f.work.claim;
    const std::vector<std::string> batch = f.Batch("2");
    // The header "10,2" holds the next free record and the first one not posted: the eight records
    // of the claim fill 2 to 9. The claim string is split after 54 characters over two "8"
    // records. The charges are 3 x 45 = 135 from schedule A and 3 x 75 = 225 from the accepted
    // standard code, and the "6" record closes the claim with their sum, 360. In "011112000"
    // characters 3 and 4 are the place 11, and the next two are diagnoses 1 and 2.
    const std::vector<std::string> expected = {
        "10,2",
        "8," + n + ",1,1,1,\"" + claim.substr(0, 54) + "\",\"\",\"\",0,\"\",0",
        "8," + n + ",1,1,0,\"" + claim.substr(54) + "\",\"\",\"\",0,\"\",0",
        "9," + n + ",1,1,2,\"\",\"\",\"X\",1,\"\",0",
        "9," + n + ",1,1,1,\"250.00 \",\"DIABETES                   \",\"\",1,\"\",0",
        "9," + n + ",1,1,1,\"401.9  \",\"HYPERTENSION               \",\"\",2,\"\",0",
        "4," + n + ",1,1,1,\"120126  3  3\",\"2\",\"OFFICE VISIT\",135,\"011112000\",0",
        "4," + n + ",1,1,1,\"120126  3  3\",\"3\",\"LONG VISIT\",225,\"011112000\",0",
        "6," + n + ",1,1,1,\"Y\",\"\",\"\",0,\"\",360",
    };
    EXPECT_EQ(batch, expected);
    // The two parts, 54 and 68 characters, must add up to the full length of the hand-over, so
    // that nothing of the claim is lost between the two "8" records.
    ASSERT_EQ(claim.size(), ch::kHandOverLength);
    EXPECT_EQ(claim.substr(54).size(), 68u);
    EXPECT_EQ(claim.back(), 'A');
    // Once the claim is in the batch the work file must be gone, and the price list lock must read
    // as free.
    EXPECT_FALSE(f.inst.Exists("A:ACTMP2"));
    EXPECT_EQ(f.inst.ReadFile("A:RVSLOCK"), Rec("\"0\"", 10));
    // The "Y" at the drug treatments question sends control to QXDT, with the patient's number in
    // TransferText1.
    const auto rec = f.inst.Recorded("QXDT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferText1, n);
}

// With these authorisations the program ends right after the permanent record answer and returns
// to QXAC, so the script has no further steps. The small "y" is taken like "Y", which the closing
// "6" record shows.
TEST(ChargeEntryStage2, RecallIsAskedOnlyWhenAuthorised)
{
    Fixture f;
    f.block.AuthorizedCodes = "AC,PL,";
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, TwoCodesOverThreeDays("y"))) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_EQ(p.Output().find("recall"), std::string::npos);
    EXPECT_TRUE(f.inst.Recorded("QXAC"));
    EXPECT_EQ(f.Batch("2").back().substr(0, 2), "6,");
}

// A batch that already holds a record shows how the header moves. The earlier item is record 2 and
// the claim data take 3 and 4, so the header must read "5,3". The answer N leaves out the charge
// lines, although they were entered.
TEST(ChargeEntryStage2, StationOnePostsAtOnceAndNRecordsTheClaimDataOnly)
{
    Fixture f("1");
    f.work.permanent = 0;
    // This has to be in the batch before the program starts, because the program appends behind
    // it.
    ch::BatchAppend earlier;
    earlier.AddText("4,5,1,1,0,\"x\",\"x\",\"x\",1,\"x\",0");
    f.data.AppendBatch("1", earlier);
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, TwoCodesOverThreeDays("N"))) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const std::vector<std::string> batch = f.Batch("1");
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[0], "5,3");  // first-not-posted at this claim
    EXPECT_EQ(batch[2].substr(0, 2), "8,");
    EXPECT_EQ(batch[3].substr(0, 2), "8,");
    const auto rec = f.inst.Recorded("QXAF");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "AC");
}

// REVERSE leaves charge entry at the first prompt. The changed claim still has to reach the batch:
// the header "4,2" covers its two records, 2 and 3. QXCR then gets the patient's number with a "C"
// in front.
TEST(ChargeEntryStage2, ReverseRecordsTheChangedClaimFirst)
{
    Fixture f;
    f.work.permanent = 0;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Procedure Code:", "REVERSE"}})) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const std::vector<std::string> batch = f.Batch("2");
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0], "4,2");
    EXPECT_FALSE(f.inst.Exists("A:ACTMP2"));
    const auto rec = f.inst.Recorded("QXCR");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "C" + std::to_string(f.smith));
}

TEST(ChargeEntryStage2, WithoutTheWorkFileTheFirstStageComesBack)
{
    Fixture f;
    // The block is made first and the file deleted after it. The program is started directly here,
    // because Start() would write the work file again.
    qx::ChainCommon b = f.HandOver();
    f.inst.DeleteFile("A:ACTMP2");
    qxt::Process p = f.inst.Start("QXAC2", {.args = {}, .block = b});
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_TRUE(f.inst.Recorded("QXAC"));
    EXPECT_FALSE(f.inst.Exists("A:DTR2"));
}

// After each refusal the program must be waiting for input again with the message in its output,
// the work file still there and no batch begun.
TEST(ChargeEntryStage2, RefusalsAskAgain)
{
    struct Case {
        std::string name;
        std::vector<qxt::Step> steps;  // after the first code prompt
        std::string shown;             // in the output
        std::string then{};            // shown again after it
    };
    // The first range runs to 1068 days, counting both ends. The two seven-character codes differ
    // in one letter: all digits are looked up as an index number, while the "A" makes it a format
    // error. At the permanent question the whole word YES is not taken for Y.
    const std::vector<Case> cases = {
        {"a range over 999 days", {{"Enter Procedure Code:", "99213"}, {"Enter date:", "010124-120326"}},
         "999 DAYS AT MOST"},
        {"a bad date", {{"Enter Procedure Code:", "99213"}, {"Enter date:", "023126"}}, "***  BAD DATE  ***"},
        {"a range backwards", {{"Enter Procedure Code:", "99213"}, {"Enter date:", "120326-120126"}},
         "***  BAD DATE  ***"},
        {"a 7-digit code is an index number", {{"Enter Procedure Code:", "9921355"}},
         "SORRY, PROCEDURE INDEX #"},
        {"a 7-character code", {{"Enter Procedure Code:", "99A1355"}}, "***  ILLEGAL FORMAT  ***"},
        {"YES at the permanent question",
         {{"Enter Procedure Code:", ""}, {"Enter NUMBER of charge to be changed:", ""},
          {"Should a permanent record be made?", "YES"}},
         "YES", "Should a permanent record be made?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, c.steps)) << p.Report();
        ASSERT_TRUE(p.WaitForInput()) << p.Report();
        const std::size_t at = p.Output().find(c.shown);
        EXPECT_NE(at, std::string::npos) << p.Report();
        // The search starts at the refused answer, so the first showing of the question, which
        // comes before it, does not count.
        if (!c.then.empty() && at != std::string::npos) {
            EXPECT_NE(p.Output().find(c.then, at), std::string::npos) << p.Report();
        }
        EXPECT_TRUE(f.inst.Exists("A:ACTMP2"));
        EXPECT_FALSE(f.inst.Exists("A:DTR2"));
    }
}

// Follows the three answers to the offer through to the batch, to see which code ends up in the
// charge line.
TEST(ChargeEntryStage2, TheStandardOfferTakesEnterEscOrANewCode)
{
    struct Case {
        std::string typed;  // at the offer ("\e" Esc)
        std::string code;   // field 7 of the charge line, "" when none is recorded
    };
    // Enter takes the standard entry, stored by its record number 3. Esc drops the code, so no
    // charge line is written. With "E" a code of the patient's own schedule is described on the
    // spot, and choice A uses it without adding it to the list; the line then carries the text
    // 99214A, as there is no record number to store.
    const std::vector<Case> cases = {{"", "3"}, {"\e", ""}, {"E", "99214A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Enter Procedure Code:", "99214"}})) << p.Report();
        ASSERT_TRUE(p.WaitFor("Press <Enter> to accept above STANDARD code")) << p.Report();
        if (c.typed == "\e") {
            p.Esc();
        } else {
            p.Enter(c.typed);
        }
        if (c.typed == "E") {
            ASSERT_TRUE(qxt::Follow(p, {{"Enter description:", "LONG VISIT A"},
                                        {"Enter type of service:", "1"},
                                        {"Enter charge:", "70"},
                                        {"Please enter your choice:", "A"}}))
                << p.Report();
        }
        // After Esc there is no line to ask about, and the code prompt comes straight back; the
        // questions about date, units, place and diagnosis belong to the other two answers.
        std::vector<qxt::Step> rest;
        if (!c.code.empty())
            rest = {{"Enter date:", ""},
                    {"Enter TOTAL number of units:", ""},
                    {"Enter number for Loc. of Serv.:", "3"},
                    {"Enter diagnosis number(s):", "1"},
                    {"Is this correct? (Y/N/YB/YO)", "Y"}};
        rest.push_back({"Enter Procedure Code:", ""});
        rest.push_back({"Enter NUMBER of charge to be changed:", ""});
        rest.push_back({"Should a permanent record be made?", "Y"});
        rest.push_back({"Would you like to set a recall?", "N"});
        rest.push_back({"Would you like to enter drug treatments?", "N"});
        ASSERT_TRUE(qxt::Follow(p, rest)) << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        const std::vector<std::string> batch = f.Batch("2");
        std::string code;
        // Cuts out field 7. The first "," between quotes closes the date field, so the code starts
        // three characters after it and runs to the next such mark: from "120126  3
        // 3","2","OFFICE VISIT" this gives 2. With no charge line the result stays empty.
        for (const std::string& r : batch)
            if (r.starts_with("4,")) code = r.substr(r.find("\",\"") + 3, r.find("\",\"", r.find("\",\"") + 3) - r.find("\",\"") - 3);
        EXPECT_EQ(code, c.code);
    }
}

// The date prompt comes directly after the code, and at that point an offer would already be in
// the output.
TEST(ChargeEntryStage2, TheStandardScheduleIsNeverOfferedASubstitute)
{
    Fixture f("2", ' ');
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Procedure Code:", "99214"}, {"Enter date:", ""}})) << p.Report();
    EXPECT_EQ(p.Output().find("STANDARD"), std::string::npos);
}

// The sixth code gets its own round of questions without a new code prompt. The two rounds are
// given different diagnoses, so the last line shows that it took its answers from the second.
TEST(ChargeEntryStage2, SixCodesMakeAGroupOfFiveAndCarryTheSixthOver)
{
    Fixture f("2", ' ');
    qxt::Process p = f.Start();
    // YB at the date goes on to the diagnosis question, with units and place not asked. With six
    // lines the review question has to be answered twice, where two lines needed one answer.
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Procedure Code:", "99213,99213,99213,99213,99213,99214"},
                                {"Enter date:", "YB"},
                                {"Enter diagnosis number(s):", "1"},
                                {"Is this correct? (Y/N/YB/YO)", "Y"},
                                {"Enter date:", "YB"},
                                {"Enter diagnosis number(s):", "2"},
                                {"Is this correct? (Y/N/YB/YO)", "Y"},
                                {"Enter Procedure Code:", ""},
                                {"Enter NUMBER of charge to be changed:", ""},
                                {"Enter NUMBER of charge to be changed:", ""},
                                {"Should a permanent record be made?", "Y"},
                                {"Would you like to set a recall?", "N"},
                                {"Would you like to enter drug treatments?", "N"}}))
        << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    int lines = 0;
    std::string last;
    for (const std::string& r : f.Batch("2"))
        if (r.starts_with("4,")) {
            ++lines;
            last = r;
        }
    EXPECT_EQ(lines, 6);
    // The fifth character is the diagnosis: 2, from the second round.
    EXPECT_NE(last.find("\"010320000\""), std::string::npos) << last;
}

// Repeats the recording with a fault at each write in turn and compares the files with an
// undisturbed run. The header decides whether the claim counts as recorded.
TEST(ChargeEntryStage2, ARecordingStoppedAtAnyWriteLeavesTheBatchAsItWas)
{
    Fixture f;
    qxt::FaultCase c;
    c.program = "QXAC2";
    // HandOver() also writes the work file into f.inst, so it has to run before the snapshot below
    // is copied into each run's installation.
    c.opts.block = f.HandOver();
    c.fixture = [&](qxt::Installation& inst) {
        for (const auto& [name, bytes] : qxt::Snapshot(f.inst)) inst.WriteFile(inst.Dir() + "/" + name, bytes);
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAC", "QXAF", "QXCR", "QXDT", "QXRN", "ORVANTES"})
            inst.InstallDouble(d);
    };
    c.programs = std::vector<std::string>{"QXAC2"};
    c.steps = TwoCodesOverThreeDays("Y");
    c.steps.push_back({"Would you like to set a recall?", "N"});
    c.steps.push_back({"Would you like to enter drug treatments?", "N"});
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        const qxt::Files now = qxt::Snapshot(*run.inst);
        // The first 100 bytes are the batch header. When they match the finished run, the claim
        // has been recorded; count() comes first because at() throws when the file is not there.
        const bool whole = now.count("A/DTR2") && now.at("A/DTR2").substr(0, 100) == run.reference->at("A/DTR2").substr(0, 100);
        if (whole) {
            // The header was written last: the claim is in, only the work file may be left.
            EXPECT_EQ(now.at("A/DTR2"), run.reference->at("A/DTR2"));
        } else {
            EXPECT_TRUE(now.count("A/ACTMP2")) << "the work file is kept";
            // The header must be missing, unchanged or that of an empty batch, "2,2". Just the
            // header is compared, so records already written behind it do not matter as long as it
            // does not count them.
            const std::string before = run.before->count("A/DTR2") ? run.before->at("A/DTR2").substr(0, 100) : "";
            const std::string head = now.count("A/DTR2") ? now.at("A/DTR2").substr(0, 100) : "";
            EXPECT_TRUE(head.empty() || head == before || head.starts_with("2,2")) << head;
        }
    });
    // Makes sure that the sweep really met writes; with none, the checks above would never have
    // run.
    EXPECT_GT(sweep.writes, 3);

    // A write that fails as on a full disk is reported, never passed over.
    qxt::RunAtEveryWrite(c, qxt::Fault::kFail, [](const qxt::FaultRun& run) {
        const qxt::Files now = qxt::Snapshot(*run.inst);
        // Unlike a killed program, one whose write fails can still act: if the claim is not in, it
        // must have gone to QXTRAP and kept the work file for another try.
        const bool recorded =
            now.count("A/DTR2") && now.at("A/DTR2").substr(0, 100) == run.reference->at("A/DTR2").substr(0, 100);
        if (!recorded) {
            EXPECT_TRUE(now.count("A/ACTMP2")) << "the work file is kept";
            EXPECT_TRUE(run.inst->Recorded("QXTRAP")) << "the failed write went to the error report";
        }
    });
}


// Stops after the diagnoses, where the doctor question follows if there is more than one doctor.
// The lone date and units answers take what the program offers.
std::vector<qxt::Step> OneCodeUpToDoctor(const std::string& code)
{
    return {{"Enter Procedure Code:", code},
            {"Enter date:", ""},
            {"Enter TOTAL number of units:", ""},
            {"Enter number for Loc. of Serv.:", "3"},
            {"Enter diagnosis number(s):", "1"}};
}

TEST(ChargeEntryStage2, ADoctorOutsideTheDoctorCountIsRefused)
{
    Fixture f;
    f.block.DoctorCount = 2;
    std::string doctors;
    // Each doctor takes four records of 255 bytes with the name in the first, so DR TWO starts at
    // record 5.
    for (const char* name : {"DR ONE", "DR TWO"})
        doctors += Rec(std::string("\"") + name + "\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"", 255) +
                   Rec("0", 255) + Rec("0", 255) + Rec("0", 255);
    f.inst.WriteFile("A:DOCTORS", doctors);
    qxt::Process p = f.Start();
    std::vector<qxt::Step> steps = OneCodeUpToDoctor("99213");
    // Both sides of the range 1 to 2 are tried before a valid number; the confirmation is asked
    // for the valid one.
    steps.push_back({"Enter DOCTOR NUMBER:", "0"});
    steps.push_back({"Enter DOCTOR NUMBER:", "3"});
    steps.push_back({"Enter DOCTOR NUMBER:", "2"});
    steps.push_back({"Is this the correct Doctor?", "Y"});
    steps.push_back({"Is this correct? (Y/N/YB/YO)", "Y"});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.WaitFor("Enter Procedure Code:")) << p.Report();
    const std::string& out = p.Output();
    const std::size_t first = out.find("Sorry,  Doctor #");
    ASSERT_NE(first, std::string::npos) << p.Report();
    EXPECT_NE(out.find("Sorry,  Doctor #", first + 1), std::string::npos) << "0 and 3 are both refused";
    EXPECT_NE(p.Output().find("DOCTOR #2 - DR TWO"), std::string::npos) << p.Report();
}

// A new code "99215" for a patient on the standard schedule, up to the
// choice of what it is.
std::vector<qxt::Step> NewCodeUpToChoice()
{
    // 99215 is not in the price list, so the program asks for its description, type and charge.
    // Use it with a blank fee schedule, so that the questions come in this order.
    return {{"Enter Procedure Code:", "99215"},
            {"Enter description:", "EXTENDED VISIT"},
            {"Enter type of service:", "1"},
            {"Enter charge:", "120"}};
}

// A code's record number has to mean the same code in every fee list, so a shorter list must be
// filled up before the new code is added to it.
TEST(ChargeEntryStage2, APermanentCodeTakesOneRecordNumberInEveryList)
{
    Fixture f("2", ' ');
    // A fee list one record shorter than the standard one.
    f.inst.WriteFile("A:RVSM", Rec("\"99213\",\"OFFICE VISIT\",40,\"1\"", 60) + Rec("\"99213A\",\"OFFICE VISIT\",40,\"1\"", 60));
    // The index has to match the list before the code is added; otherwise the check at the end
    // would say nothing about the addition.
    EXPECT_TRUE(f.inst.WithLayer([] { qx::RebuildIndexFiles(*qx::FindCodeList("PC"), "A:RVS", "A:RVSINDX"); }));
    qxt::Process p = f.Start();
    std::vector<qxt::Step> steps = NewCodeUpToChoice();
    // Choice B makes the code permanent. Each "S" takes over the standard entry's value, and just
    // the charge differs in the second list: 100 against 120.
    steps.insert(steps.end(), {{"Please enter your choice:", "B"},
                               {"Enter PROCEDURE CODE number:", "S"},
                               {"Enter type of service:", "S"},
                               {"Enter description:", "S"},
                               {"Enter charge:", "100"},
                               {"Is all of the above correct?", "Y"},
                               {"Press RETURN when ready:", ""},
                               {"Enter date:", ""}});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    EXPECT_NE(p.Output().find("THE INDEX NUMBER FOR THIS CODE IS: 4"), std::string::npos);
    // Record 4 starts at byte 3 x 60 = 180. The other list had two records, so from byte 120 it
    // must hold a "*" filler as record 3 and then the new code as record 4.
    EXPECT_EQ(f.inst.ReadFile("A:RVS")->substr(180), Rec("\"99215\",\"EXTENDED VISIT\",120,\"1\"", 60));
    EXPECT_EQ(f.inst.ReadFile("A:RVSM")->substr(120), Rec("\"*\",\"*\",0,\"\"", 60) +
                                                      Rec("\"99215\",\"EXTENDED VISIT\",100,\"1\"", 60));
    EXPECT_EQ(f.inst.ReadFile("A:RVSLOCK"), Rec("\"0\"", 10));
    bool agrees = false;
    EXPECT_TRUE(f.inst.WithLayer([&] { agrees = qx::IndexAgreesWithList(*qx::FindCodeList("PC"), "A:RVS", "A:RVSINDX"); }));
    EXPECT_TRUE(agrees) << "the index holds the new code by its code, in walk order";
}

// When choice B is refused, the same choice must come back, and A must still let the charge go on
// with the code unlisted.
TEST(ChargeEntryStage2, NoCodeIsMadePermanentWhileTheLockIsHeldOrAReindexIsDue)
{
    struct Case {
        std::string name;
        std::function<void(Fixture&)> setUp;
        std::string shown;
    };
    // The lock file names station 3 while the test runs as station 2. For the re-index the mere
    // presence of A:CHRVS is enough, as the file is empty.
    const std::vector<Case> cases = {
        {"the list lock held by station 3", [](Fixture& f) { f.inst.WriteFile("A:RVSLOCK", Rec("\"3\"", 10)); },
         "UNSUCCESSFUL ACCESS TO"},
        {"a fee re-index due", [](Fixture& f) { f.inst.WriteFile("A:CHRVS", ""); }, "Unable to record new code."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f("2", ' ');
        c.setUp(f);
        qxt::Process p = f.Start();
        std::vector<qxt::Step> steps = NewCodeUpToChoice();
        steps.push_back({"Please enter your choice:", "B"});
        ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
        // This refusal waits for RETURN before the choice is shown again; the one for the lock
        // does not.
        if (c.shown.starts_with("Unable")) {
            ASSERT_TRUE(qxt::Follow(p, {{"Press RETURN to continue:", ""}})) << p.Report();
        }
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "A"}, {"Enter date:", ""}})) << p.Report();
        EXPECT_NE(p.Output().find(c.shown), std::string::npos) << p.Report();
        EXPECT_EQ(f.inst.ReadFile("A:RVS")->size(), 180u) << "nothing added";
    }
}

// Five groups of five fill all 25 lines, so after the last group the review must come without
// another code prompt.
TEST(ChargeEntryStage2, TheTwentySixthLineIsNotAsked)
{
    Fixture f("2", ' ');
    qxt::Process p = f.Start();
    std::vector<qxt::Step> steps;
    for (int group = 0; group < 5; ++group) {
        steps.push_back({"Enter Procedure Code:", "99213,99213,99213,99213,99213"});
        steps.push_back({"Enter date:", "YB"});
        steps.push_back({"Enter diagnosis number(s):", "1"});
        steps.push_back({"Is this correct? (Y/N/YB/YO)", "Y"});
    }
    steps.push_back({"Enter NUMBER of charge to be changed:", ""});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.WaitFor("Enter NUMBER of charge to be changed:")) << p.Report();
    std::size_t asked = 0;
    // Counts the code prompts in everything written so far; moving on by one character after each
    // find keeps the search from finding the same one again.
    for (std::size_t at = p.Output().find("Enter Procedure Code:"); at != std::string::npos;
         at = p.Output().find("Enter Procedure Code:", at + 1))
        ++asked;
    EXPECT_EQ(asked, 5u) << "five entries of five lines, then the review";
}

}  // namespace
