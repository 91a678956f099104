// Reversal of charges, refunds and payments, driven through QXCR with the
// hand-over charge entry and payment posting give it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charges/batch.h"
#include "charges/cross.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
namespace dr = qx::doctors;
constexpr auto Rec = qxt::FixedRecord;
constexpr std::int64_t kPaid = pt::kPaidInFull;

qx::ChainCommon StationBlock(const std::string& station)
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.TerminalNumber = station;
    b.DoctorCount = 2;
    b.WorkDate = "031527";
    return b;
}

pt::ChargeItem Charge(std::string date, int proc, std::string code, std::int64_t open = 0)
{
    return pt::ChargeItem{.date = std::move(date), .procedure = proc, .code = std::move(code), .open = open};
}

pt::AccountItem Item(std::string date, std::string kind, std::string desc, std::int64_t amount, std::string code,
                     std::int64_t open = 0)
{
    return pt::AccountItem{.date = std::move(date), .kind = std::move(kind), .description = std::move(desc),
                           .amount = amount, .code = std::move(code), .open = open};
}

// The installation of every test: doctors 1 and 2 (a password for 2),
// three codes, free locks, a batch of station 1 with a record not yet
// posted, and the patient of doctor 1; returns the patient's record.
long Populate(qxt::Installation& inst, const qx::ChainCommon& block)
{
    for (const char* d : {"QXAC", "QXPP", "QXTRAP"}) inst.InstallDouble(d);
    for (const char* l : {"A:PMSLOCK", "A:DOCLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
    inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60) +
                                Rec("\"REM\",\"-SEE NOTES\",0,\"\"", 60) +
                                Rec("\"90000\",\"CONSULTATION\",80,\"1\"", 60));
    inst.WriteFile("A:DTR1", Rec("3,2", 100) + Rec("5,2,1,1,0,\"031527\",\"\",\"\",0,\"\",0", 100));
    inst.WriteFile("A:DOCTORS", "");
    qxt::PatientData data(inst, block);
    data.With([] {
        for (int n = 1; n <= 2; ++n) {
            dr::Identity id;
            id.fields[dr::kNameField] = n == 1 ? "Dr. One" : "Dr. Two";
            id.fields[dr::kZipField] = "90210";
            dr::WriteIdentity(n, id);
            dr::WriteZeroTotals(n, n == 2 ? "SECRET" : "");
        }
    });
    return data.Add({.name = "SMITH, JOHN", .doctor = 1});
}

struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXCR"}};
    qx::ChainCommon block;
    long smith = 0;
    qxt::PatientData data;

    explicit Fixture(const std::string& station = "2")
        : block(StationBlock(station)), smith(Populate(inst, block)), data(inst, block)
    {
    }

    qxt::Process Start(const std::string& tc)
    {
        qx::ChainCommon b = block;
        b.TransferCode = tc;
        return inst.Start("QXCR", {.args = {}, .block = b});
    }
    std::string Raw(std::string_view file, int length, long rec) const
    {
        const std::string bytes = *inst.ReadFile(file);
        return bytes.substr(static_cast<std::size_t>((rec - 1) * length), static_cast<std::size_t>(length));
    }
};

::testing::AssertionResult Starts(const std::string& bytes, std::string_view text)
{
    if (bytes.starts_with(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the record is " << bytes;
}

// What the error report was given, if it ran.
std::string Trap(const Fixture& f)
{
    const auto r = f.inst.Recorded("QXTRAP");
    if (!r) return {};
    return "error " + r->block.ErrorCode + " in line " + std::to_string(r->block.ErrorLine) + " " + r->errorSource;
}

// A visit of the patient of doctor 1: lines of doctors 1 and 2, a remark
// line, a partly paid charge, a refund, and the newest charge at the tail.
void Visit(qxt::PatientData& data, long smith)
{
    data.Append(smith, {Charge("011527", 1, "010110000"),                 // 0000001  50.00 dr 1
                            Charge("011527", 3, "020110000"),                 // 0000002  80.00 dr 2
                            Charge("011527", 2, "020110001", kPaid),          // 0000003  remark
                            Charge("020127", 1, "010110000", 2000),           // 0000004  partly paid
                            Item("020527", "REF", "REFUND: OVERPAYMENT", 1500, "010110000"),  // 1000001
                            Charge("030127", 1, "010110000")});              // 0000005  the tail
    data.With([&] { pt::WriteBalance(pt::PatientOfRecord(smith), 19000); });
}
void Visit(Fixture& f) { Visit(f.data, f.smith); }

TEST(ChargeReversal, OffersTheUnpaidChargesNewestFirstAndReversesTheTailAndAnotherDoctors)
{
    Fixture f;
    Visit(f);
    qxt::Process p = f.Start("C" + std::to_string(f.smith));
    ASSERT_TRUE(p.WaitFor("End of charge list.")) << p.Report();
    const qxt::Screen& s = p.screen();
    EXPECT_EQ(s.Row(11).substr(0, 71),
              "  1) 03/01/27    99213       OFFICE VISIT                         50.00");
    EXPECT_NE(s.Row(12).find("REM"), std::string::npos);
    EXPECT_NE(s.Row(13).find("CONSULTATION"), std::string::npos);
    EXPECT_NE(s.Row(14).find("01/15/27    99213"), std::string::npos);
    EXPECT_EQ(s.Row(15).find(")"), std::string::npos) << "the partly paid charge and the refund are not offered";

    ASSERT_TRUE(qxt::Follow(p, {{"Enter NUMBER of charge , or press RETURN", "1"},
                                {"Is this the charge you wish to reverse?", "Y"},
                                {"", "3"},
                                {"Is this the charge you wish to reverse?", "Y"},
                                {"", "X"}}))
        << p.Report() << Trap(f);
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const auto rec = f.inst.Recorded("QXAC");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferCode, "");

    // The old tail keeps its marks through the relink.
    const std::string owner = std::to_string(f.smith);
    EXPECT_EQ(f.Raw("D:TRANSREC", 65, 5),
              Rec("\"030127\",1,\"010110023\",-99.99," + owner + ",\"1000002\",1", 65));
    EXPECT_EQ(f.Raw("D:TRANSREC", 65, 2),
              Rec("\"011527\",3,\"020110023\",-99.99," + owner + ",\"0000003\",1", 65));
    EXPECT_EQ(f.Raw("D:TRANSRC2", 112, 2),
              Rec("\"031527\",\"99213\",\"CHARGE REVERSAL  03/01/27\",-50,\"010110023\",-99.99," + owner +
                      ",\"1000003\",1",
                  112));
    EXPECT_EQ(f.Raw("D:TRANSRC2", 112, 3),
              Rec("\"031527\",\"90000\",\"CHARGE REVERSAL  01/15/27\",-80,\"020110023\",-99.99," + owner +
                      ",\"END\",1",
                  112));
    const pt::PatientRecord pr = f.data.Patient(f.smith);
    EXPECT_EQ(pr.ledgerHead, "0000001");
    EXPECT_EQ(pr.ledgerTail, "1000003");
    EXPECT_EQ(f.data.Balance(f.smith), 19000 - 5000 - 8000);

    // Doctor 2: billing and receivable lowered, the password kept.
    EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, 6), "-80,-80,-80,0,0,0,0,0,0,0,0,0,0,0,0,-80,\"SECRET\""));
    EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, 2), "-50,-50,-50,0,0,0,0,0,0,0,0,0,0,0,0,-50,"));
    std::vector<ch::CrossEntry> cross;
    f.data.With([&] { cross = ch::ReadCross(); });
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross[0], (ch::CrossEntry{1, 2, -8000, 0, 0, 0}));

    // Four audit records after the one not yet posted; first-not-posted kept.
    ch::BatchHeader h;
    std::vector<ch::PostingRecord> batch;
    f.data.With([&] {
        h = ch::ReadBatchHeader("1");
        batch = ch::ReadBatch("1", 3, h.nextFree);
    });
    EXPECT_EQ(h, (ch::BatchHeader{7, 2}));
    ASSERT_EQ(batch.size(), 4u);
    EXPECT_EQ(batch[0].kind, 1);
    EXPECT_EQ(batch[0].f6, "031527");
    EXPECT_EQ(batch[0].f7, "1000002");
    EXPECT_EQ(batch[1].kind, 6);
    EXPECT_EQ(batch[1].f5, 1);
    EXPECT_EQ(batch[1].f6, "X");
    EXPECT_EQ(batch[1].f11, -5000);
    EXPECT_EQ(batch[3].kind, 6);
    EXPECT_EQ(batch[3].f5, 2);
    EXPECT_EQ(batch[3].f11, -8000);

    // Neither is offered again.
    qxt::Process again = f.Start("C" + std::to_string(f.smith));
    ASSERT_TRUE(again.WaitFor("End of charge list.")) << again.Report();
    EXPECT_EQ(again.screen().Row(11).find("03/01/27    99213"), std::string::npos);
    EXPECT_EQ(again.screen().Row(13).find(")"), std::string::npos) << again.Report();
}

TEST(RefundReversal, ReversesTheRefundAloneWithKindThree)
{
    Fixture f;
    Visit(f);
    qxt::Process p = f.Start("R" + std::to_string(f.smith));
    ASSERT_TRUE(qxt::Follow(p, {{"Enter NUMBER of refund , or press RETURN", "1"},
                                {"Is this the refund you wish to reverse?", "Y"}}))
        << p.Report();
    // Nothing more to reverse: the run ends by itself.
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    ASSERT_TRUE(f.inst.Recorded("QXPP"));
    EXPECT_EQ(f.data.Balance(f.smith), 19000 - 1500);
    EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, 2), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-15,"));
    EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, 4), "\"\",0,0,0,0,0,0,-15,-15,-15,0,0,0"));
    EXPECT_FALSE(f.inst.Exists("A:CROSS"));
    std::vector<ch::PostingRecord> batch;
    f.data.With([&] { batch = ch::ReadBatch("1", 3, ch::ReadBatchHeader("1").nextFree); });
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].kind, 3);
    EXPECT_EQ(batch[0].f11, -1500);
}

TEST(ChargeReversal, NoTransactionsOrABadHandOverSaysSoAndGoesBack)
{
    struct Case {
        std::string tc;
        std::string back;
    };
    Fixture f;
    for (const Case& c : std::vector<Case>{{"C" + std::to_string(f.smith), "QXAC"},
                                           {"C999", "QXAC"},
                                           {"Cxx", "QXAC"},
                                           {"R999", "QXPP"}}) {
        SCOPED_TRACE(c.tc);
        qxt::Process p = f.Start(c.tc);
        ASSERT_TRUE(p.WaitFor("There are no transactions on file for this patient.")) << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        const auto rec = f.inst.Recorded(c.back);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.TransferCode, "");
    }
}

// The files a reversal may change.
qxt::Files DataFiles(const qxt::Installation& inst)
{
    qxt::Files out;
    for (auto& [name, bytes] : qxt::Snapshot(inst))
        if (name.starts_with("C/") || name.starts_with("D/") || name == "A/DOCTORS" || name == "A/CROSS" ||
            name == "A/DTR1" || name.ends_with(".JNL") || name.ends_with("LOCK"))
            out[name] = bytes;
    return out;
}

TEST(ReversalInterrupted, AChargeReversalKilledAtAnyWriteIsWholeOrNotMadeAfterTheNextStart)
{
    const qx::ChainCommon block = StationBlock("2");
    long smith = 0;
    qxt::FaultCase c;
    c.program = "QXCR";
    c.programs = std::vector<std::string>{"QXCR"};
    c.fixture = [&](qxt::Installation& inst) {
        smith = Populate(inst, block);
        qxt::PatientData data(inst, block);
        Visit(data, smith);
        inst.WriteFile("A:CROSS", Rec("\"01/01/27\"", 49));
    };
    c.opts.block = block;
    c.opts.block->TransferCode = "C2";
    c.steps = {{"Enter NUMBER of charge", "3"}, {"Is this the charge", "Y"}, {"", "X"}};
    int whole = 0, none = 0;
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        EXPECT_TRUE(run.killed) << run.exit.Describe();
        // The next start finishes or drops what the killed run left.
        qxt::Process next = run.inst->Start("QXCR", c.opts);
        ASSERT_TRUE(qxt::Follow(next, {{"Enter NUMBER of charge", "X"}})) << next.Report();
        ASSERT_TRUE(next.ExitsWith(0)) << next.Report();
        const qxt::Files now = DataFiles(*run.inst);
        qxt::Files before = DataFiles(*run.inst), after = before;
        for (auto& [name, bytes] : before) bytes = run.before->count(name) ? run.before->at(name) : "";
        for (auto& [name, bytes] : after) bytes = run.reference->count(name) ? run.reference->at(name) : "";
        if (now == after) ++whole;
        else if (now == before) ++none;
        else ADD_FAILURE() << "neither before nor after:\n" << qxt::FileDifferences(after, now);
    });
    ASSERT_GT(sweep.writes, 0);
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

}  // namespace
