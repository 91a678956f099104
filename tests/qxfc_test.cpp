// Finance charges as a practice runs them once a month: the questions, the
// charge on the overdue part as the ledger ages it, exclusions, the items,
// balances, doctors' totals and batch records written, a second run that
// charges nobody, and a run stopped at any write that a rerun completes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "charges/batch.h"
#include "common/recfile.h"
#include "patients/ledger.h"
#include "reflists/doctors.h"
#include "reports/financecharge.h"

namespace {

namespace pt = qx::patients;
namespace rp = qx::reports;
// Unlike a wrapper with a default, this alias needs the record length at each call.
constexpr auto Rec = qxt::FixedRecord;
// The description the program writes on a charge made with kSteps: rate 18 and aging choice 2. It
// must change together with those answers. One patient below is given an item with this same text
// to look already charged.
constexpr std::string_view kText = "FINANCE CHG. 18% BAL >60 DAYS";

// The charge is a twelfth of the annual rate, in whole cents, with halves rounded up: 18 % on 3300
// cents is 49.5 and becomes 50, on 3299 it is 49.485 and becomes 49. A base of zero or less, a
// credit for instance, is charged nothing.
TEST(FinanceChargeAlgorithm, RateAndRounding)
{
    struct Case {
        const char* rate;
        std::int64_t base;
        std::int64_t charge;
    };
    for (const Case& c : std::vector<Case>{{"18", 10000, 150},    // 18 % a year on 100.00: 1.50
                                           {"1", 50, 0},          // 0.0004: nothing
                                           {"18", 3333, 50},      // 0.49995 rounds up
                                           {"18", 3300, 50},      // 0.495 rounds up
                                           {"18", 3299, 49},
                                           {"1.5", 120000, 150},
                                           {"18", 0, 0},
                                           {"18", -5000, 0}}) {
        SCOPED_TRACE(std::string(c.rate) + " on " + std::to_string(c.base));
        const auto rate = rp::ParseRate(c.rate);
        ASSERT_TRUE(rate);
        EXPECT_EQ(rp::FinanceCharge(c.base, *rate), c.charge);
    }
    // Refused are empty or malformed numbers, a sign, letters, 100 and a fifth decimal place.
    for (const char* bad : {"", ".", "1.2.3", "-1", "100", "1.23456", "X"}) EXPECT_FALSE(rp::ParseRate(bad)) << bad;
    // Trailing zeros are dropped, which matters because the rate becomes part of the text on the
    // ledger.
    EXPECT_EQ(rp::RateText(*rp::ParseRate("1.50")), "1.5");
    EXPECT_EQ(rp::RateText(*rp::ParseRate("18")), "18");
}

qx::ChainCommon ChargeBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    // Ages are counted back from this date: an item of 04/21/26 is 9 + 31 + 30 = 70 days old on
    // 06/30/26. The dates in the tests are picked against it, so a new work date moves items into
    // other aging groups.
    b.WorkDate = "063026";
    // With one doctor on file, doctor 5 of a patient below and the answer "2" to the doctor
    // question both name nobody.
    b.DoctorCount = 1;
    b.SingleUser = 2;  // shared: the locks are taken and given back
    return b;
}

pt::AccountItem Item(const std::string& date, std::int64_t cents, const std::string& text = "VISIT")
{
    return pt::AccountItem{.date = date, .kind = "00001", .description = text, .amount = cents, .code = "010000000"};
}

void Installation(qxt::Installation& inst)
{
    for (const char* d : {"QXPS", "QXTRAP", "QXMSLT"}) inst.InstallDouble(d);
    inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",40,\"1\"", 60));
    inst.WriteFile("A:NOTES", Rec("\"\",0", 250) + Rec("1,1", 250));
    // Both locks start free. The tests compare their first three bytes with "0" in quotes to see
    // that a run has given them back.
    inst.WriteFile("A:PMSLOCK", Rec("\"0\"", 10));
    inst.WriteFile("A:DOCLOCK", Rec("\"0\"", 10));
    inst.WriteFile("A:DOCTORS", "");
    qxt::PatientData data(inst, ChargeBlock());
    // Doctor 1 is written through the functions of reflists, with totals of zero and a password in
    // the same record. The password lets the main test see that adding to the totals leaves the
    // rest of the record alone.
    data.With([] {
        qx::doctors::Identity id;
        id.fields[qx::doctors::kNameField] = "DR. ONE";
        qx::doctors::WriteIdentity(1, id);
        qx::doctors::WriteZeroTotals(1, "SECRET");
    });
}

// Follow() takes these in order: exclude BC, 18 % a year, choice 2 for over 60 days, no single
// doctor, and patients from 1 to the last. The reruns give the same answers, so their results can
// be compared file by file.
const std::vector<qxt::Step> kSteps = {{"Enter first insurance code to be excluded:", "BC"},
                                       {"Enter second insurance code to be excluded:", ""},
                                       {"Enter ANNUAL percentage rate", "18"},
                                       {"Please enter the NUMBER of your choice:", "2"},
                                       {"Do you wish to charge by Doctor?", "N"},
                                       {"Enter FIRST patient number:", "1"},
                                       {"Enter LAST patient number:", "END"},
                                       {"Is all of the above correct?", "Y"}};

qxt::Files WithoutRecordings(qxt::Files f)
{
    // The doubles leave files whose names start with RECORDED. They tell which programs were
    // started, not what was charged, and would show as differences between runs that left the same
    // data.
    std::erase_if(f, [](const auto& file) { return file.first.starts_with("RECORDED"); });
    return f;
}

struct Charged {
    std::vector<long> records;
};

// Each patient stands for one reason to be charged or passed over. The amounts come from 1.5 % a
// month on what is older than 60 days, and the passed-over patients are compared byte for byte.
TEST(FinanceCharges, ChargesTheOverdueAsTheLedgerAgesItOnceAMonth)
{
    qxt::Installation inst{std::vector<std::string>{"QXFC"}};
    Installation(inst);
    qxt::PatientData data(inst, ChargeBlock());
    const long hundred = data.Add({.name = "HUNDRED, HAL"});
    data.Append(hundred, {Item("042126", 10000)});  // 70 days: 61-90
    // 150.00 paid against 100.00 at 150, 70 and 40 days: the credit empties
    // over 120, carries through 91-120 and leaves 50.00 of 61-90.
    const long credit = data.Add({.name = "CREDIT, CAL"});
    // The 40-day item is not overdue yet, so the base is the 50.00 left at 70 days, and the charge
    // is 75 cents.
    data.Append(credit, {Item("013126", 10000), Item("042126", 10000), Item("052126", 10000),
                         pt::PaymentItem{.date = "061526", .amount = 15000, .kind = 1, .doctor = 1}});
    // The excluded code BC is the second policy here, so an exclusion has to look beyond the first
    // one.
    const long excluded = data.Add({.name = "POLICY, TWO", .policies = {{.company = "AE"}, {.company = "BC"}}});
    data.Append(excluded, {Item("042126", 10000)});
    const long empty = data.Add({.name = "EMPTY, EVE"});
    // A consolidated balance (settled items the balance still holds) is
    // overdue too: it stands over 120 days.
    const long consolidated = data.Add({.name = "OLD, OLGA"});
    // The item is marked as paid, so adding up open items would find nothing. The balance of 40.00
    // still counts as overdue and brings a charge of 60 cents.
    pt::AccountItem settled = Item("010126", 4000, "BALANCE FORWARD");
    settled.open = pt::kPaidInFull;
    data.Append(consolidated, {settled});
    const long already = data.Add({.name = "DONE, DON"});
    // The second item is this month's finance charge, with the very text the run would write. It
    // keeps the patient from a new charge although 100.00 is overdue.
    data.Append(already, {Item("042126", 10000), Item("061526", 150, std::string(kText))});
    // Doctor 5 does not exist, so there are no totals to add to. The run names the doctor, passes
    // the patient over and goes on.
    const long nodoc = data.Add({.name = "NODOC, NED", .doctor = 5});
    data.Append(nodoc, {Item("042126", 10000)});
    const long small = data.Add({.name = "SMALL, SAM"});
    data.Append(small, {Item("042126", 2)});  // 0.0003: nothing
    std::vector<long> bulk;
    // Together with HUNDRED, CREDIT and OLD these make 26 charged patients, the count the batch
    // check below expects.
    for (int k = 0; k < 23; ++k) {
        bulk.push_back(data.Add({.name = "BULK, NO " + std::to_string(k)}));
        data.Append(bulk.back(), {Item("042126", 10000)});
    }
    const std::vector<long> untouched = {excluded, empty, already, nodoc, small};
    std::vector<std::string> rawBefore;
    // Taken before the run, to prove later that a patient passed over was not rewritten in any
    // byte.
    for (long r : untouched) rawBefore.push_back(data.RawPatient(r));

    qxt::RunOptions o;
    o.block = ChargeBlock();
    {
        qxt::Process p = inst.Start("QXFC", o);
        ASSERT_TRUE(qxt::Follow(p, kSteps));
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_NE(p.Output().find("doctor # 5 does not exist - passed over"), std::string::npos);
    }
    const auto ps = inst.Recorded("QXPS");
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->block.ProgramCode, "PS");
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK")->substr(0, 3), "\"0\"");
    EXPECT_EQ(inst.ReadFile("A:DOCLOCK")->substr(0, 3), "\"0\"");

    // In the order the patients were added, because the batch records are compared by position.
    // The sum is 150 + 75 + 60 + 23 * 150 = 3735 cents.
    const std::vector<std::pair<long, std::int64_t>> charges = [&] {
        std::vector<std::pair<long, std::int64_t>> v{{hundred, 150}, {credit, 75}, {consolidated, 60}};
        for (long b : bulk) v.push_back({b, 150});
        return v;
    }();
    std::int64_t total = 0;
    std::vector<qx::charges::PostingRecord> logged = data.BatchRecords("1");
    ASSERT_EQ(logged.size(), charges.size()) << "every charged patient logged, the 26th too";
    for (std::size_t k = 0; k < charges.size(); ++k) {
        const auto [rec, cents] = charges[k];
        SCOPED_TRACE(rec);
        total += cents;
        const auto walk = data.Walk(rec);
        // The charge has to be the last item of the ledger chain, with the patient's tail link
        // leading to it; otherwise the next item posted would be chained to the wrong place. The
        // batch record carries the link of this one item in both f7 and f8.
        ASSERT_FALSE(walk.items.empty());
        const auto* item = std::get_if<pt::AccountItem>(&walk.items.back().data);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->date, "063026");
        EXPECT_EQ(item->kind, "00000");
        EXPECT_EQ(item->description, kText);
        EXPECT_EQ(item->amount, cents);
        EXPECT_EQ(item->code, "010100000");
        EXPECT_EQ(item->open, 0);
        EXPECT_EQ(data.Patient(rec).ledgerTail, walk.items.back().Link());
        EXPECT_EQ(logged[k].kind, 1);
        EXPECT_EQ(logged[k].patient, rec);
        EXPECT_EQ(logged[k].f6, "063026");
        EXPECT_EQ(logged[k].f7, walk.items.back().Link());
        EXPECT_EQ(logged[k].f8, walk.items.back().Link());
    }
    EXPECT_EQ(data.Balance(hundred), 10150);
    EXPECT_EQ(data.Balance(credit), 30000 - 15000 + 75);
    for (std::size_t k = 0; k < untouched.size(); ++k)
        EXPECT_EQ(data.RawPatient(untouched[k]), rawBefore[k]) << "passed over: " << untouched[k];
    data.With([&] {
        qx::ScopedRecordFile d(qx::doctors::FileName(), qx::doctors::kRecordLength);
        std::string raw;
        qx::ReadRawRecord(d.no(), qx::doctors::TotalsRecord1(1), raw);
        EXPECT_NE(raw.find("\"SECRET\""), std::string::npos) << "the password stays";
        double f[17] = {};
        std::string password;
        // Sixteen numbers and then the password. These totals are in dollars while items are in
        // cents, so the 3735 cents show up as 37.35.
        qx::ReadRecord(d.no(), qx::doctors::TotalsRecord1(1), "rrrrrrrrrrrrrrrrs",
                       {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13],
                        f[14], f[15], password});
        // A charge raises these four totals by the same sum; field 3 stays at zero.
        for (int field : {0, 1, 2, 15}) EXPECT_DOUBLE_EQ(f[field], static_cast<double>(total) / 100) << field;
        EXPECT_DOUBLE_EQ(f[3], 0);
    });

    // The same month again: nobody is charged twice.
    const qxt::Files after = WithoutRecordings(qxt::Snapshot(inst));
    qxt::Process p = inst.Start("QXFC", o);
    ASSERT_TRUE(qxt::Follow(p, kSteps));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_EQ(qxt::FileDifferences(after, WithoutRecordings(qxt::Snapshot(inst))), "");
}

// Started from the shell, without the work of a terminal, the program says
// where it is reached from and changes nothing.
TEST(FinanceCharges, StartedByHandItNamesTheProgramThatStartsIt)
{
    qxt::Installation inst{std::vector<std::string>{"QXFC"}};
    // No double is installed and no block passed, so the two snapshots are compared whole, without
    // removing recordings.
    const qxt::Files before = qxt::Snapshot(inst);
    qxt::Process p = inst.Start("QXFC");
    ASSERT_TRUE(p.ExitsWith(1)) << p.Report();
    EXPECT_TRUE(p.screen().Contains("QXFC is the finance charges that the statement printer starts.")) << p.Report();
    EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(inst)), "");
}

// A question that appears twice in the steps shows that the answer before it was refused: rate
// "x", choice 5, doctor 2, and the ranges 0-1 and 1-2 in a practice with one patient. "END" stands
// for the last patient, so the range reads 1-1.
TEST(FinanceCharges, ARangeOutsideThePatientsIsAskedAgainAndNIsAskedFromTheStart)
{
    qxt::Installation inst{std::vector<std::string>{"QXFC"}};
    Installation(inst);
    qxt::PatientData data(inst, ChargeBlock());
    data.Add({.name = "ONLY, ONE"});
    qxt::RunOptions o;
    o.block = ChargeBlock();
    qxt::Process p = inst.Start("QXFC", o);
    ASSERT_TRUE(qxt::Follow(p, {{"Enter first insurance code to be excluded:", ""},
                                {"Enter second insurance code to be excluded:", ""},
                                {"Enter ANNUAL percentage rate", "x"},
                                {"Enter ANNUAL percentage rate", "1.5"},
                                {"Please enter the NUMBER of your choice:", "5"},
                                {"Please enter the NUMBER of your choice:", "4"},
                                {"Do you wish to charge by Doctor?", "Y"},
                                {"Enter Doctor Number:", "2"},
                                {"Enter Doctor Number:", "1"},
                                {"Is this the correct doctor?", "Y"},
                                {"Enter FIRST patient number:", "0"},
                                {"Enter LAST patient number:", "1"},
                                {"Enter FIRST patient number:", "1"},
                                {"Enter LAST patient number:", "2"},
                                {"Enter FIRST patient number:", "1"},
                                {"Enter LAST patient number:", "END"}}))
        << p.Report();
    ASSERT_TRUE(p.WaitFor("Is all of the above correct?")) << p.Report();
    const qxt::Screen& s = p.screen();
    // Empty answers to both exclusion questions are shown as XXX.
    EXPECT_TRUE(s.Contains("Insurance codes to be excluded: XXX  XXX")) << p.Report();
    EXPECT_TRUE(s.Contains("Annual percentage rate: 1.5%")) << p.Report();
    EXPECT_TRUE(s.Contains("Aging category:         OVER 120 DAYS")) << p.Report();
    EXPECT_TRUE(s.Contains("Doctor:                 1  DR. ONE")) << p.Report();
    EXPECT_TRUE(s.Contains("Patient range:          1-1")) << p.Report();
    EXPECT_NE(p.Output().find("***  ILLEGAL RANGE  ***"), std::string::npos);
    p.Enter("N");
    ASSERT_TRUE(p.WaitFor("Enter first insurance code to be excluded:")) << p.Report();
    // A user may sit at the questions for long, so the patient files stay free for other stations
    // until the answers are confirmed.
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK")->substr(0, 3), "\"0\"") << "no lock while the questions are asked";
    // An empty first patient number leaves without charging anybody.
    ASSERT_TRUE(qxt::Follow(p, {{"Enter first insurance code to be excluded:", ""},
                                {"Enter second insurance code to be excluded:", ""},
                                {"Enter ANNUAL percentage rate", "18"},
                                {"Please enter the NUMBER of your choice:", "1"},
                                {"Do you wish to charge by Doctor?", "N"},
                                {"Enter FIRST patient number:", ""}}))
        << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    // Leaving early leads to QXMSLT; QXPS is started after a run that did its work.
    EXPECT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_FALSE(inst.Recorded("QXPS"));
}

// The program is killed at each write in turn, with nothing given back or tidied up. A rerun with
// the same answers must then reach the files of an undisturbed run: no patient charged twice, none
// left out, totals and batch records included.
TEST(FinanceCharges, ARunStoppedAtAnyWriteIsCompletedByARerun)
{
    // The patients differ on purpose: one plain charge, one reduced by a payment, one empty
    // ledger, and one 91 days old whose 37.5 cents round up to 38. The sweep calls this to set up
    // an installation, so what it builds must be the same each time.
    auto fixture = [](qxt::Installation& inst) {
        Installation(inst);
        qxt::PatientData data(inst, ChargeBlock());
        const long a = data.Add({.name = "HUNDRED, HAL"});
        data.Append(a, {Item("042126", 10000)});
        const long b = data.Add({.name = "CREDIT, CAL"});
        data.Append(b, {Item("013126", 10000), Item("042126", 10000),
                        pt::PaymentItem{.date = "061526", .amount = 5000, .kind = 1, .doctor = 1}});
        data.Add({.name = "EMPTY, EVE"});
        const long c = data.Add({.name = "LATE, LOU"});
        data.Append(c, {Item("033126", 2500)});
    };
    qxt::FaultCase c;
    c.program = "QXFC";
    c.opts.block = ChargeBlock();
    c.steps = kSteps;
    c.fixture = fixture;
    c.programs = std::vector<std::string>{"QXFC"};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        ASSERT_TRUE(run.killed);
        qxt::RunOptions o;
        o.block = ChargeBlock();
        qxt::Process p = run.inst->Start("QXFC", o);
        // The killed run could not free its locks, so the rerun also has to get past what it left
        // behind.
        ASSERT_TRUE(qxt::Follow(p, kSteps)) << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_EQ(qxt::FileDifferences(WithoutRecordings(*run.reference), WithoutRecordings(qxt::Snapshot(*run.inst))),
                  "");
    });
    // Without this a sweep that met hardly any writes would pass without testing anything.
    EXPECT_GT(sweep.writes, 10);
}

// Here the write fails but the program lives on, so it can still report the error and free its
// locks. The test asks for both, and for a rerun that completes the work.
TEST(FinanceCharges, AFailedWriteIsReportedWithTheLocksGivenBackAndARerunCompletes)
{
    qxt::FaultCase c;
    c.program = "QXFC";
    c.opts.block = ChargeBlock();
    c.steps = kSteps;
    c.fixture = [](qxt::Installation& inst) {
        Installation(inst);
        qxt::PatientData data(inst, ChargeBlock());
        const long a = data.Add({.name = "HUNDRED, HAL"});
        data.Append(a, {Item("042126", 10000)});
        const long b = data.Add({.name = "LATE, LOU"});
        data.Append(b, {Item("033126", 2500)});
    };
    c.programs = std::vector<std::string>{"QXFC"};
    std::vector<int> heldAfterError;
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kFail, [&](const qxt::FaultRun& run) {
        const auto trap = run.inst->Recorded("QXTRAP");
        // Either the error report was started or the run carried on to its normal end; a run that
        // shows neither fails here.
        ASSERT_TRUE(trap || run.inst->Recorded("QXPS")) << "a failed write is never passed over: " << run.screen;
        // The numbers of the failed writes are collected and checked after the sweep, so one
        // message lists them together instead of stopping at the first.
        if (trap && run.inst->ReadFile("A:PMSLOCK")->substr(0, 3) != "\"0\"") heldAfterError.push_back(run.k);
        qxt::RunOptions o;
        o.block = ChargeBlock();
        qxt::Process p = run.inst->Start("QXFC", o);
        ASSERT_TRUE(qxt::Follow(p, kSteps)) << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_EQ(qxt::FileDifferences(WithoutRecordings(*run.reference), WithoutRecordings(qxt::Snapshot(*run.inst))),
                  "");
    });
    EXPECT_TRUE(heldAfterError.empty()) << "the lock stayed taken after the failed writes " << ::testing::PrintToString(heldAfterError);
    EXPECT_GT(sweep.writes, 10);
}

// The lock is asked for after the last question, so the steps can be followed to the end. The run
// then gives up, charges nobody, leaves the other station's "2" in place and goes to QXMSLT, still
// with exit code 0.
TEST(FinanceCharges, APatientFileLockHeldElsewhereEndsTheRunUntouched)
{
    qxt::Installation inst{std::vector<std::string>{"QXFC"}};
    Installation(inst);
    qxt::PatientData data(inst, ChargeBlock());
    const long a = data.Add({.name = "HUNDRED, HAL"});
    data.Append(a, {Item("042126", 10000)});
    inst.WriteFile("A:PMSLOCK", Rec("\"2\"", 10));
    // Taken after the lock is set, so the comparison at the end also covers the lock file.
    const qxt::Files before = qxt::Snapshot(inst);
    qxt::RunOptions o;
    o.block = ChargeBlock();
    qxt::Process p = inst.Start("QXFC", o);
    ASSERT_TRUE(qxt::Follow(p, kSteps));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES"), std::string::npos);
    EXPECT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_FALSE(inst.Recorded("QXPS"));
    EXPECT_EQ(qxt::FileDifferences(WithoutRecordings(before), WithoutRecordings(qxt::Snapshot(inst))), "");
}

}  // namespace
