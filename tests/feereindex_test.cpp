// The fee re-index as a practice meets it: QXPC changes and deletes codes of
// lists that posted charges name; the charges posted before each change are
// re-pointed to kept copies of the old records, those posted after it are
// not; a re-index stopped anywhere is finished by the next run with the
// files of an uninterrupted one.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/feereindex.h"
#include "patients/ledger.h"
#include "reflists/codeindex.h"
#include "reflists/proccodes.h"

namespace {

namespace pt = qx::patients;
namespace pc = qx::proccodes;
constexpr auto Records = qxt::FixedRecords;

// A charge names a code by its place in this list, counted from 1: 99213 is 1, 99214-25 is 2,
// 90000-AB is 3.
const std::vector<std::string> kStandard = {
    "\"99213\",\"OFFICE VISIT\",45.5,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",80,\"1\"",
    "\"90000-AB\",\"INJECTION\",12.25,\"2\"",
};
// The same codes at the same record numbers, with fees of their own, so one number in a charge
// serves both lists.
const std::vector<std::string> kMedicare = {
    "\"99213\",\"OFFICE VISIT\",40,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",70,\"1\"",
    "\"90000-AB\",\"INJECTION\",10,\"2\"",
};
// What a deletion leaves in the record. The record keeps its place, so 90000-AB behind it is still
// number 3.
const std::string kDeleted = "\"*\",\"*\",0,\"\"";

// `procedure` is a record number of the fee lists, not a code.
pt::ChargeItem Charge(int procedure, const std::string& date = "120126")
{
    return {.date = date, .procedure = procedure, .code = "011100000"};
}

// Two patients with charges on 99213 (record 1) and 99214-25 (record 2) and
// one on 90000-AB, in the charge file as 1, 2, 2, 1, 3.
struct Practice {
    // Fills an installation the caller owns and must keep alive, as `inst` is a reference. The
    // doubles stand where QXPC would go on to the real programs.
    explicit Practice(qxt::Installation& i) : inst(i), data(i, Block())
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile("A:RVS", Records(kStandard, 60));
        inst.WriteFile("A:RVSM", Records(kMedicare, 60));
        // "0" is the state in which a finished run leaves both lock files; the tests compare with
        // it afterwards.
        inst.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:RVSINDX", qxt::FixedRecord("2,0,\"\",0,0", 30));
        smith = data.Add({.name = "SMITH, JOHN"});
        jones = data.Add({.name = "JONES, MARY"});
        // The order of the three Append calls fixes the charge numbers 1 to 5 that the Moved lists
        // below refer to.
        data.Append(smith, {Charge(1), Charge(2)});
        data.Append(jones, {Charge(2, "120226"), Charge(1, "120226")});
        data.Append(smith, {Charge(3, "120326")});
    }
    // Static, so that the sweep and the probes can start programs with the same block without
    // building a Practice.
    static qx::ChainCommon Block()
    {
        qx::ChainCommon b = qxt::PatientBlock();
        b.SingleUser = 2;
        return b;
    }
    qxt::Process Start() const
    {
        qxt::RunOptions o;
        o.block = Block();
        return inst.Start("QXPC", o);
    }

    qxt::Installation& inst;
    qxt::PatientData data;
    long smith = 0, jones = 0;
};

::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    // Returns once the program asks for input again, so the screen can be examined. An answer that
    // ends the program is sent with Enter and ExitsWith instead.
    p.Enter(text);
    return p.WaitForInput();
}

// Changes the fees of 99213 to 50 and 45.75 and deletes 99214-25, in the
// standard list, from the menu on.
std::vector<std::string> ChangeAndDelete()
{
    // One session makes both changes, so a single re-index has a changed and a deleted code to
    // deal with. 50 becomes the standard fee and 45.75 the Medicare fee.
    return {"CH", "", "99213", "Y", "S", "S", "S", "50", "45.75", "Y", "DE", "", "99214-25", "Y"};
}

// The charge file with field 2 of the given records replaced.
std::string Moved(std::string file, const std::vector<std::pair<int, std::string>>& moves)
{
    for (const auto& [rec, procedure] : moves) {
        // Charge records start 65 bytes apart, record 4 at byte 195. The first 63 bytes are edited
        // and the 2 that end the record are left alone.
        std::string r = file.substr(static_cast<std::size_t>(rec - 1) * 65, 63);
        const std::size_t a = r.find(',') + 1, b = r.find(',', a);
        r.replace(a, b - a, procedure);
        // Cut or padded back to 63, so a number with more or fewer digits does not shift the
        // records behind it.
        r.resize(63, ' ');
        file.replace(static_cast<std::size_t>(rec - 1) * 65, 63, r);
    }
    return file;
}

// The links of a patient's chain, taken before and after the run to show that re-pointing a charge
// does not disturb the chain it is in.
std::vector<std::string> Links(const pt::ChainWalk& w)
{
    std::vector<std::string> v;
    for (const pt::LedgerItem& i : w.items) v.push_back(i.Link());
    return v;
}

TEST(FeeReindex, OldChargesKeepTheCodeAndFeeTheyWerePostedWith)
{
    qxt::Installation inst;
    Practice practice(inst);
    // The expected file is derived from this one, so a change to any byte other than the procedure
    // numbers fails the test.
    const std::string charges = *inst.ReadFile("D:TRANSREC");
    const auto smithChain = Links(practice.data.Walk(practice.smith));
    const auto jonesChain = Links(practice.data.Walk(practice.jones));

    qxt::Process p = practice.Start();
    ASSERT_TRUE(p.WaitFor("you wish to work with ("));
    ASSERT_TRUE(Answer(p, ""));
    for (const std::string& a : ChangeAndDelete()) ASSERT_TRUE(Answer(p, a)) << a;
    ASSERT_TRUE(p.screen().Contains("Please enter your choice:"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
    // QXMSLT is reached by way of QXSRTIDX, which shows that the index was sorted before the
    // return to the list.
    EXPECT_EQ(inst.Recorded("QXMSLT")->caller, "QXSRTIDX");
    EXPECT_FALSE(inst.Recorded("QXTRAP"));
    EXPECT_NE(p.Output().find("R e - i n d e x i n g   N e w   F e e s"), std::string::npos);

    // The copies in first-match order, each list with its own old fee.
    EXPECT_EQ(inst.ReadFile("A:RVS"), Records({"\"99213\",\"OFFICE VISIT\",50,\"1\"", kDeleted, kStandard[2],
                                               "\"99213~\",\"OFFICE VISIT\",45.5,\"1\"",
                                               "\"99214~25\",\"OFFICE VISIT EXTENDED\",80,\"1\""},
                                              60));
    // A kept code has "~" as its sixth character: 99213 becomes 99213~ and 99214-25 becomes
    // 99214~25. The copies take numbers 4 and 5 in both lists, so a re-pointed charge finds its
    // old fee in either.
    EXPECT_EQ(inst.ReadFile("A:RVSM"), Records({"\"99213\",\"OFFICE VISIT\",45.75,\"1\"", kDeleted, kMedicare[2],
                                                "\"99213~\",\"OFFICE VISIT\",40,\"1\"",
                                                "\"99214~25\",\"OFFICE VISIT EXTENDED\",70,\"1\""},
                                               60));
    // Charges on record 1 go to 4 and those on record 2 to 5. Charge 5 names record 3, which did
    // not change, and stays.
    EXPECT_EQ(inst.ReadFile("D:TRANSREC"), Moved(charges, {{1, "4"}, {2, "5"}, {3, "5"}, {4, "4"}}));
    EXPECT_EQ(Links(practice.data.Walk(practice.smith)), smithChain);
    EXPECT_EQ(Links(practice.data.Walk(practice.jones)), jonesChain);
    // The index now has entries for 90000-AB and 99213 alone; the deleted record and copies 4 and
    // 5 have none.
    EXPECT_EQ(inst.ReadFile("A:RVSINDX"), Records({"4,0,\"\",2,3", "3,\"90000-AB\",0,3", "1,\"99213   \",2,0"}, 30));
    // The log, its boundaries and the work file must go, or the next run would take up a re-index
    // that is already finished.
    for (const char* gone : {"A:CHRVS", "A:CHRVSB", "A:TRVS1"}) EXPECT_FALSE(inst.Exists(gone)) << gone;
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));

    // Nobody is shown a copy: not View, not the pick list, not charge entry.
    qxt::Process view = practice.Start();
    ASSERT_TRUE(view.WaitFor("you wish to work with ("));
    ASSERT_TRUE(Answer(view, "M"));
    ASSERT_TRUE(Answer(view, "VU"));
    EXPECT_TRUE(view.screen().Contains("1) 99213   1    OFFICE VISIT"));
    EXPECT_FALSE(view.screen().Contains("~")) << view.Report();
    // Leaves View and asks to change record 4 by its number, the one way to name a copy without
    // typing its code.
    for (const char* a : {"X", "CH", "", "I4"}) ASSERT_TRUE(Answer(view, a));
    EXPECT_NE(view.Output().find("SORRY, THAT PROCEDURE CODE HAS BEEN DELETED."), std::string::npos) << view.Report();
    qxt::RunOptions o;
    o.block = Practice::Block();
    o.args = {"PCA+1"};
    qxt::Process pick = inst.Start("ORVANTES", o);
    ASSERT_TRUE(pick.WaitFor("99213"));
    EXPECT_FALSE(pick.screen().Contains("~")) << pick.Report();
    inst.InstallTestProgram("CODEPROBE");
    // The probe asks for codes by index number: the copy at 4 is said not to exist.
    qxt::Process probe = inst.Start("CODEPROBE", o);
    ASSERT_TRUE(probe.WaitFor("Index: "));
    ASSERT_TRUE(Answer(probe, "I4"));
    EXPECT_TRUE(probe.screen().Contains("SORRY, PROCEDURE INDEX #4 DOES NOT EXIST  ")) << probe.Report();
    ASSERT_TRUE(Answer(probe, "I1"));
    // Record 1 answers with 5000, the new fee of 50 in cents, and not with the 45.5 kept in the
    // copy.
    EXPECT_TRUE(probe.screen().Contains("FOUND 1 [99213] [OFFICE VISIT] 5000 [1]")) << probe.Report();
}

TEST(FeeReindex, AChargePostedAfterAChangeKeepsTheChangedRecord)
{
    qxt::Installation inst;
    Practice practice(inst);
    qxt::Process p = practice.Start();
    ASSERT_TRUE(p.WaitFor("you wish to work with ("));
    ASSERT_TRUE(Answer(p, ""));
    for (const std::string& a : ChangeAndDelete()) ASSERT_TRUE(Answer(p, a)) << a;
    // Another terminal posts a charge on the changed code while QXPC waits.
    practice.data.Append(practice.jones, {Charge(1, "123026")});
    // Read after the sixth charge was added, so the expected file contains it. No move is listed
    // for it, although it names the changed record 1 just as charges 1 and 4 do.
    const std::string charges = *inst.ReadFile("D:TRANSREC");
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
    EXPECT_EQ(inst.ReadFile("D:TRANSREC"), Moved(charges, {{1, "4"}, {2, "5"}, {3, "5"}, {4, "4"}}))
        << "charge 6, posted at the new fee, still names record 1";
}

// The state after a run whose re-index could not take the patient files: the
// lists changed, the log and its boundaries kept.
void ChangedButNotReindexed(qxt::Installation& inst)
{
    // The Practice ends with this function, but the files it wrote stay in `inst` for the run
    // under test.
    Practice practice(inst);
    qxt::Process p = practice.Start();
    p.Enter();
    for (const std::string& a : ChangeAndDelete()) p.Enter(a);
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(p.WaitForInput());
    // Set while QXPC waits at its menu with the changes made, so it is the re-index on leaving
    // that finds the patient files taken.
    inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"2\"", 10));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES"), std::string::npos) << p.Report();
    ASSERT_TRUE(inst.Exists("A:CHRVS"));
    // Both locks are put back to "0" so that the next run can start; what remains of the stopped
    // one is the changed lists and the log.
    inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
    inst.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"0\"", 10));
}

// The files that count: everything but a killed rewrite's temporary file and
// the recordings of the doubles.
qxt::Files Data(qxt::Files f)
{
    for (auto it = f.begin(); it != f.end();) {
        // The name after the drive: "A/.x" gives ".x". Without a slash, find returns npos, npos +
        // 1 is 0 and the whole name is used.
        const std::string name = it->first.substr(it->first.find('/') + 1);
        const bool drop = name[0] == '.' || it->first.find("QXMSLT") != std::string::npos ||
                          it->first.find("QXTRAP") != std::string::npos;
        // erase returns the entry after the one removed, so the loop steps on by itself only when
        // it keeps an entry.
        it = drop ? f.erase(it) : std::next(it);
    }
    return f;
}

TEST(FeeReindex, AReindexStoppedAtAnyWriteIsFinishedByTheNextRun)
{
    qxt::FaultCase c;
    c.program = "QXPC";
    c.opts.block = Practice::Block();
    // The first empty answer takes the standard list, the second leaves the menu; no code is
    // changed, so the work to be done comes from the log in the fixture.
    c.steps = {{"you wish to work with (", ""}, {"Please enter your choice:", ""}};
    c.fixture = ChangedButNotReindexed;
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        // A run that reached its end has nothing left to finish.
        if (!run.killed) return;
        qxt::Process again = run.inst->Start("QXPC", c.opts);
        ASSERT_TRUE(again.WaitFor("you wish to work with (")) << again.Report();
        again.Enter();
        ASSERT_TRUE(again.WaitFor("Please enter your choice:")) << again.Report();
        again.Enter();
        ASSERT_TRUE(again.ExitsWith(0));
        // The files after the second run must equal those of a run nobody stopped, wherever the
        // first one was killed.
        EXPECT_EQ(qxt::FileDifferences(Data(*run.reference), Data(qxt::Snapshot(*run.inst))), "");
    });
    // Guards the sweep itself: with few or no writes there would be hardly a place to stop at, and
    // the test would pass without proving much.
    EXPECT_GT(sweep.writes, 10);
    // Byte 180 is the start of record 4, after three records of 60. The copy found there shows
    // that the reference run did re-index.
    EXPECT_EQ(sweep.reference.at("A/RVS").substr(180, 8), "\"99213~\"");
}

// Logs the change of 99213 (its old values in both lists) as QXPC does and
// writes its new fees.
void Change99213(const Practice& practice)
{
    practice.data.With([] {
        // List 1 is the standard one and list 2 the Medicare one. Both entries are for record 1
        // and hold the old fees in cents, 45.50 and 40.00, and they are logged before the lists
        // are overwritten.
        pc::NoteChange({{1, 1, {"99213", "OFFICE VISIT", 4550, "1"}}, {2, 1, {"99213", "OFFICE VISIT", 4000, "1"}}});
    });
    std::string rvs = *practice.inst.ReadFile("A:RVS"), rvsm = *practice.inst.ReadFile("A:RVSM");
    // Replaces 58 of the 60 bytes and keeps the 2 that end the record.
    rvs.replace(0, 58, qxt::FixedRecord("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60).substr(0, 58));
    rvsm.replace(0, 58, qxt::FixedRecord("\"99213\",\"OFFICE VISIT\",45.75,\"1\"", 60).substr(0, 58));
    practice.inst.WriteFile("A:RVS", rvs);
    practice.inst.WriteFile("A:RVSM", rvsm);
}

TEST(FeeReindex, ALastGroupCutShortIsDroppedAndTheRestIsReindexed)
{
    qxt::Installation inst;
    Practice practice(inst);
    Change99213(practice);
    // Stopped while logging the deletion of 99214-25: one of its two records.
    practice.data.With([] { pc::AppendChangeLog({{1, 2, {"99214-25", "OFFICE VISIT EXTENDED", 8000, "1"}}}); });
    // A damaged charge is left as it is and reported.
    std::string charges = *inst.ReadFile("D:TRANSREC");
    // Charge 5 starts at byte 4 * 65 = 260. Its text breaks off inside the last quoted field. It
    // names record 1, so a re-index that overlooked the damage would move it to 4.
    charges.replace(4 * 65, 63, qxt::FixedRecord("\"120326\",1,\"01110", 65).substr(0, 63));
    inst.WriteFile("D:TRANSREC", charges);
    qxt::Process p = practice.Start();
    // The pending log is worked off at the start, before QXPC asks for a list, so the report
    // appears first.
    ASSERT_TRUE(p.WaitFor("WARNING:  EF and/or RE ERRORS were found in the TRANSREC file from"));
    ASSERT_TRUE(p.WaitFor("          records 5 to 5."));
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue:"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("you wish to work with ("));
    ASSERT_TRUE(Answer(p, ""));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    // 99213 gets its copy. 99214-25 keeps its record and gets none, because its group in the log
    // was incomplete.
    EXPECT_EQ(inst.ReadFile("A:RVS"), Records({"\"99213\",\"OFFICE VISIT\",50,\"1\"", kStandard[1], kStandard[2],
                                               "\"99213~\",\"OFFICE VISIT\",45.5,\"1\""},
                                              60));
    // Charges 2 and 3 still name record 2, and the damaged charge 5 is unchanged byte for byte.
    EXPECT_EQ(inst.ReadFile("D:TRANSREC"), Moved(charges, {{1, "4"}, {4, "4"}}));
    EXPECT_FALSE(inst.Exists("A:CHRVS"));
    EXPECT_FALSE(inst.Exists("A:CHRVSB"));
}

TEST(FeeReindex, WithNoRecordNumberLeftForACopyNothingIsMovedAndTheLogIsKept)
{
    qxt::Installation inst;
    Practice practice(inst);
    std::vector<std::string> full = kStandard, fullM = kMedicare;
    // Three records exist, so filling starts at 4 and goes up to the highest number allowed. The
    // codes 50004, 50005 and so on differ from each other and from the real ones.
    for (int k = 4; k <= pc::kMaxRecord; ++k) {
        full.push_back("\"" + std::to_string(50000 + k) + "\",\"FILLER\",1,\"1\"");
        fullM.push_back(full.back());
    }
    inst.WriteFile("A:RVS", Records(full, 60));
    inst.WriteFile("A:RVSM", Records(fullM, 60));
    Change99213(practice);
    // Taken after the change, so the files to be kept are the lists with the new fees and the log
    // of the old ones.
    const auto rvs = inst.ReadFile("A:RVS"), log = inst.ReadFile("A:CHRVS");
    const std::string charges = *inst.ReadFile("D:TRANSREC");
    qxt::Process p = practice.Start();
    ASSERT_TRUE(p.WaitFor("NO RECORD NUMBERS ARE LEFT FOR THE OLD FEES OF CHANGED CODES."));
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue:"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("you wish to work with ("));
    ASSERT_TRUE(Answer(p, ""));
    p.Enter();
    // Leaving the menu tries the re-index again and asks for RETURN a second time.
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue:"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
    EXPECT_EQ(inst.ReadFile("D:TRANSREC"), charges);
    EXPECT_EQ(inst.ReadFile("A:RVS"), rvs);
    // The log is the one record of the old fees while no copy exists, so it has to survive for a
    // later run.
    EXPECT_EQ(inst.ReadFile("A:CHRVS"), log);
    // The patient files are released even though nothing was moved.
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

}  // namespace
