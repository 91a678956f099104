// A whole month-end house cleaning, QXCLEAN1 to QXCLEAN5 on the hard disk:
// what each kind of patient keeps, the files at their ends, no work file
// left; and the same run stopped at every write, and stopped again while
// it is taken up, then taken up with QXCLEAN1 and RETURN: the files end as
// the uninterrupted run left them.
#include <map>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "ledger/cleanrun.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "shell/sysparam.h"

namespace {

namespace pt = qx::patients;
namespace cr = qx::ledger::cleanrun;

constexpr std::int64_t kFee = 3500;  // the one procedure of ":RVS"

qx::ChainCommon CleanBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.FloppyDrive = "B";
    b.WorkDate = "123126";
    return b;
}

pt::ChargeItem Charge(std::string date, int units = 1)
{
    return pt::ChargeItem{.date = std::move(date), .procedure = 1, .code = "01", .units = units};
}
pt::AccountItem Paid(std::string date, std::int64_t amount)
{
    return pt::AccountItem{.date = std::move(date), .kind = "PMT", .description = "PAYMENT", .amount = amount,
                           .code = "010100000"};
}
pt::PaymentItem Payment(std::string date, std::int64_t amount)
{
    return pt::PaymentItem{.date = std::move(date), .amount = amount, .kind = 1, .doctor = 1};
}

// What a chain is worth: charges at units x fee, payments negative.
std::int64_t Value(const pt::ChainWalk& w)
{
    std::int64_t sum = 0;
    for (const auto& i : w.items) {
        if (const auto* c = std::get_if<pt::ChargeItem>(&i.data)) sum += c->units * kFee;
        if (const auto* a = std::get_if<pt::AccountItem>(&i.data)) sum += a->kind == "PMT" ? -a->amount : a->amount;
        if (const auto* p = std::get_if<pt::PaymentItem>(&i.data)) sum -= p->amount;
    }
    return sum;
}

std::vector<pt::ItemData> Unlinked(const std::vector<pt::LedgerItem>& items)
{
    std::vector<pt::ItemData> out;
    for (const auto& i : items) {
        pt::ItemData d = i.data;
        pt::SetNext(d, "");
        out.push_back(d);
    }
    return out;
}

// The patients of the run, by what house cleaning does to them.
struct Patients {
    long consolidated = 0;  // old items and young ones
    long quiet90 = 0;       // zero balance, newest item 90 days old: kept
    long quiet91 = 0;       // zero balance, 91 days: deleted; heads a family
    long orphan1 = 0, orphan2 = 0;  // members of the deleted head
    long gone = 0;          // deleted before the run, mid-range
    long credit = 0;        // owed a credit
    long trio = 0, t1 = 0, t2 = 0, t3 = 0;  // a family of three members
    long billed = 0;        // queued for billing
    long outside = 0;       // after the range: kept whole
    std::vector<long> many; // patients with a city line and a policy each

    std::vector<long> Kept() const
    {
        std::vector<long> k = {consolidated, quiet90, orphan1, orphan2, credit, trio, t1, t2, t3, billed, outside};
        k.insert(k.end(), many.begin(), many.end());
        return k;
    }
};

// `fillers` patients more with a city line and a policy: with 70 the run
// copies over 130 references.
Patients Build(qxt::Installation& inst, int fillers)
{
    qx::SysParams sp;
    qx::ApplyTerminalPreset(sp, qx::kAnsiPreset, 1);
    sp.drives = {"A", "A", "C", "D", "E", "F", "B"};
    sp.timingFactor = 0;
    EXPECT_TRUE(inst.WithLayer([&] { qx::WriteSysParams(sp); }));
    inst.WriteFile("A:RVS", qxt::FixedRecord("\"99213\",\"OFFICE VISIT\",35,\"1\"", 60));
    inst.WriteFile("A:NOTES", qxt::FixedRecord("\"010126\",0", 250));
    qxt::PatientData data(inst, CleanBlock());
    data.With([] {
        for (int k = 1; k <= 2; ++k) qx::MarkTerminal(k, 0);
    });
    const qxt::PolicySpec plain{.company = "AE", .number = "P2", .group = "G9"};
    const qxt::PolicySpec grouped{.company = "BC", .number = "P1",
                                  .groupRecord = pt::GroupEmployer{"G-123", "ACME", "2 MILL RD", "0090210"}};
    Patients p;
    p.consolidated = data.Add({.name = "CONS, CAL", .zip = "ZZZZZZZ", .cityLine = "SPRINGFIELD, IL 62701",
                               .policies = {grouped, plain},
                               .insured1 = qxt::InsuredSpec{.name = "CONS, CORA", .ownAddress = true, .address = "9 ELM"},
                               .insured2 = qxt::InsuredSpec{.name = "CONS, CID", .relationship = 2}});
    data.Append(p.consolidated, {Charge("050126", 2), Paid("060126", 2000), Charge("122026"), Payment("122226", 1000)});
    p.quiet90 = data.Add({.name = "QUIET, NINETY"});
    data.Append(p.quiet90, {Charge("100226"), Payment("100226", kFee)});
    p.quiet91 = data.Add({.name = "QUIET, NINETYONE", .policies = {plain}});
    data.Append(p.quiet91, {Charge("100126"), Payment("100126", kFee)});
    p.orphan1 = data.Add({.name = "QUIET, ORA", .head = p.quiet91});
    data.Append(p.orphan1, {Charge("121526")});
    p.gone = data.Add({.name = "GONE, GUS"});
    p.orphan2 = data.Add({.name = "QUIET, OTTO", .head = p.quiet91});
    data.Append(p.orphan2, {Charge("121626")});
    p.credit = data.Add({.name = "CREDIT, CY"});
    data.Append(p.credit, {Charge("111526"), Payment("111626", 5000)});
    p.trio = data.Add({.name = "TRIO, TOM", .zip = "ZZZZZZZ", .cityLine = "TOWN, CA 90210", .policies = {plain},
                       .insured1 = qxt::InsuredSpec{.name = "SAME"},
                       .insured2 = qxt::InsuredSpec{.name = "TRIO, TESS", .ownAddress = true}});
    data.Append(p.trio, {Charge("121026")});
    p.t1 = data.Add({.name = "TRIO, TIA", .head = p.trio});
    data.Append(p.t1, {Charge("121126")});
    p.t2 = data.Add({.name = "TRIO, TED", .head = p.trio});
    data.Append(p.t2, {Charge("121226")});
    p.t3 = data.Add({.name = "TRIO, TAM", .head = p.trio});
    data.Append(p.t3, {Charge("121326")});
    p.billed = data.Add({.name = "BILL, BEA", .policies = {plain}});
    data.Append(p.billed, {Charge("122326")});
    for (int i = 0; i < fillers; ++i) {
        p.many.push_back(data.Add({.name = "MANY, NO " + std::to_string(i), .zip = "ZZZZZZZ",
                                   .cityLine = "TOWN " + std::to_string(i) + ", CA 90210", .policies = {plain}}));
        data.Append(p.many.back(), {Charge("122426")});
    }
    p.outside = data.Add({.name = "LAST, LEE"});
    data.Append(p.outside, {Charge("010126"), Payment("010126", kFee)});
    data.Delete(p.gone);
    data.With([&] {
        // Balances as the chains add up; one-time and listed diagnoses.
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        const pt::LedgerFiles lf;
        for (long rec = 2; rec < h.pmas; ++rec) {
            const pt::PatientSlot s = m.Read(rec);
            if (s.deleted) continue;
            pt::WriteBalance(pt::PatientOfRecord(rec), Value(pt::WalkChain(lf, h, s.record, rec)));
        }
        qx::CreatedRecordFile dx(pt::TransactionFile(":DXLIST"), 25);
        qx::WriteRecord(dx.no(), 1, "rrr", {1000002.0, static_cast<double>(p.t1), 0.0});
        qx::WriteRecord(dx.no(), 2, "rrr", {12.0, static_cast<double>(p.quiet91), 0.0});
        qx::WriteRecord(dx.no(), 3, "rrr", {11.0, static_cast<double>(p.t1), 1.0});
        qx::CreatedRecordFile oto(pt::TransactionFile(":OTODX"), 50);
        qx::WriteRecord(oto.no(), 1, "ssr", {"X1", "UNUSED", static_cast<double>(p.quiet91)});
        qx::WriteRecord(oto.no(), 2, "ssr", {"V70.0", "ROUTINE EXAM", static_cast<double>(p.t1)});
        pt::PmasHeader nh = m.ReadHeader();
        nh.dxlist = 4;
        nh.otodx = 3;
        m.WriteHeader(nh);
        for (auto [rec, first] : {std::pair{p.t1, "000003"}, std::pair{p.quiet91, "000002"}}) {
            pt::PatientRecord r = m.Read(rec).record;
            r.dxList = first;
            m.Write(rec, r);
        }
        qx::CreatedRecordFile billing(pt::PatientFile(":BILLING"), 10);
        qx::WriteRecord(billing.no(), 1, "r", {static_cast<double>(p.billed)});
    });
    return p;
}

std::vector<qxt::Step> Questions(long lastInRange)
{
    return {{"Press RETURN to continue (X to exit):", ""},
            {"Enter FORMATTED Retired Disk capacity:", "HARD DISK"},
            {"Enter today's date:", "123126"},
            {"Is this the correct date?", "Y"},
            {"Do you wish to House Clean ALL patients?", "N"},
            {"Enter FIRST patient number:", "1"},
            {"Enter FINAL patient number:", std::to_string(pt::PatientOfRecord(lastInRange))},
            {"Is this correct?", "Y"},
            {"Which patients do you wish to DELETE?", "4"},
            {"Is the above MARKED category correct?", "Y"},
            {"CONSOLIDATE transactions?", "3"},
            {"Is the above MARKED category correct?", "Y"},
            {"regardless of aging category?", "Y"},
            {"W h e n   R e a d y", ""}};
}

qxt::RunOptions Options(const std::string& printer)
{
    qxt::RunOptions o;
    o.env = {{"QX_WORKDATE", "123126"}, {"QX_PRINTER", printer}};
    return o;
}

long RecordsOf(const qxt::Installation& inst, const std::string& file, std::size_t length)
{
    return static_cast<long>(inst.ReadFile(file).value_or("").size() / length);
}

TEST(HouseCleaningRun, EachPatientKeepsWhatHeShouldAndEveryFileEndsWhole)
{
    qxt::Installation inst;
    const Patients p = Build(inst, 70);
    qxt::PatientData data(inst, CleanBlock());
    std::map<long, pt::ChainWalk> before;
    std::map<long, std::int64_t> balance;
    for (long rec : p.Kept()) {
        before[rec] = data.Walk(rec);
        balance[rec] = data.Balance(rec);
    }
    const std::string printer = inst.Scratch() + "/printer";
    qxt::Process run = inst.Start("QXCLEAN1", Options(printer));
    ASSERT_TRUE(qxt::Follow(run, Questions(p.outside - 1)));
    ASSERT_TRUE(run.WaitFor("FUNCTION COMPLETE", qxt::Ms(60000)));
    ASSERT_TRUE(run.ExitsWith(0));

    // Every kept chain is worth what it was, and its unchanged balance.
    for (long rec : p.Kept()) {
        SCOPED_TRACE(rec);
        EXPECT_EQ(Value(data.Walk(rec)), Value(before[rec]));
        EXPECT_EQ(data.Balance(rec), balance[rec]);
    }
    // The consolidated patient: a balance forward of what is older than 90
    // days, dated as the newest of it, then the younger items as they were.
    const pt::ChainWalk c = data.Walk(p.consolidated);
    ASSERT_EQ(c.items.size(), 3u);
    EXPECT_EQ(c.items[0].Link(), "1000002");
    data.With([&] {
        qx::ScopedRecordFile f(pt::TransactionFile(pt::kTransrc2), 112);
        std::string raw;
        qx::ReadRawRecord(f.no(), 2, raw);
        EXPECT_EQ(raw + "\r\n", qxt::FixedRecord("\"060126\",\"00000\",\"BALANCE FORWARD  12/31/26\",50,"
                                                 "\"010310000\",-99.99,2,\"0000002\",1",
                                                 112));
    });
    EXPECT_EQ(Unlinked({c.items[1], c.items[2]}), Unlinked({before[p.consolidated].items[2], before[p.consolidated].items[3]}));
    // Younger items are kept as they were; the quiet patient of 90 days has
    // one balance forward of 0.00; after the range everything stays.
    for (long rec : {p.credit, p.trio, p.t1, p.billed, p.outside})
        EXPECT_EQ(Unlinked(data.Walk(rec).items), Unlinked(before[rec].items)) << rec;
    const pt::ChainWalk q = data.Walk(p.quiet90);
    ASSERT_EQ(q.items.size(), 1u);
    EXPECT_EQ(std::get<pt::AccountItem>(q.items[0].data).amount, 0);
    // The deleted and the reusable numbers.
    EXPECT_TRUE(data.Slot(p.quiet91).deleted);
    EXPECT_TRUE(data.Slot(p.gone).deleted);
    const pt::PmasHeader h = data.Header();
    EXPECT_EQ(inst.ReadFile("C:DEL"), std::to_string(p.quiet91) + "\r\n" + std::to_string(p.gone) + "\r\n");
    EXPECT_EQ(h.free, p.quiet91);
    // Every next-free number at its file's end.
    EXPECT_EQ(h.pmas, RecordsOf(inst, "C:PMAS", 210) + 1);
    EXPECT_EQ(h.trans, RecordsOf(inst, "D:TRANSREC", 65) + 1);
    EXPECT_EQ(h.trans2, RecordsOf(inst, "D:TRANSRC2", 112) + 1);
    EXPECT_EQ(h.pay, RecordsOf(inst, "D:PAYMENTS", 50) + 1);
    EXPECT_EQ(h.res, RecordsOf(inst, "C:RESPARTY", 39) + 1);
    EXPECT_EQ(h.res2, RecordsOf(inst, "C:RESPART2", 70) + 1);
    EXPECT_EQ(h.dxlist, RecordsOf(inst, "D:DXLIST", 25) + 1);
    EXPECT_EQ(h.otodx, RecordsOf(inst, "D:OTODX", 50) + 1);
    EXPECT_EQ(h.dxlist, 3);
    EXPECT_EQ(h.otodx, 2);
    EXPECT_EQ(data.Patient(p.t1).dxList, "000001");
    // References and family links.
    struct Want {
        long rec;
        std::string next, head;
    };
    const auto d = [](long v) { return pt::Digits(v, 6); };
    for (const Want& w : {Want{p.orphan1, "000000", "000000"}, Want{p.orphan2, "000000", "000000"},
                          Want{p.trio, d(p.t1), "000000"}, Want{p.t1, d(p.t2), d(p.trio)},
                          Want{p.t2, d(p.t3), d(p.trio)}, Want{p.t3, "000000", d(p.trio)}}) {
        SCOPED_TRACE(w.rec);
        EXPECT_EQ(data.Patient(w.rec).nextMember, w.next);
        EXPECT_EQ(data.Patient(w.rec).familyHead, w.head);
    }
    data.With([&] {
        const pt::PatientRecord cons = data.Patient(p.consolidated);
        EXPECT_EQ(pt::ReadCityLine(pt::CityLineRecord(cons.zip)), "SPRINGFIELD, IL 62701");
        const pt::InsuredPerson first = pt::ReadInsured(cons.insured1Kind, std::stol(cons.insured1Ref));
        EXPECT_EQ(first.name.substr(0, 10), "CONS, CORA");
        EXPECT_EQ(pt::ReadInsured(cons.insured2Kind, std::stol(first.link)).name.substr(0, 9), "CONS, CID");
        const pt::PolicyRecord p1 = pt::ReadPolicy(std::stol(cons.policy1));
        EXPECT_EQ(pt::ReadGroup(p1.policy.GroupRecord()).name.substr(0, 4), "ACME");
        EXPECT_EQ(pt::ReadPolicy(std::stol(cons.policy1) + 1).policy.number.substr(0, 2), "P2");
        const pt::PatientRecord trio = data.Patient(p.trio);
        EXPECT_EQ(pt::ReadInsured(trio.insured2Kind, std::stol(trio.insured1Ref)).name.substr(0, 10), "TRIO, TESS");
        for (std::size_t i = 0; i < p.many.size(); ++i)
            EXPECT_EQ(pt::ReadCityLine(pt::CityLineRecord(data.Patient(p.many[i]).zip)),
                      "TOWN " + std::to_string(i) + ", CA 90210");
    });
    // No work file is left, the terminals are free, the billing queue empty.
    for (const char* f : {"A:CLEANRUN", "A:RPPTR", "C:NEWRES", "C:NEWRES2", "C:DEL.NEW", "D:PMASPTR",
                          "D:DXLIST.NEW", "D:OTODX.NEW", "C:KINMEND.$$$"})
        EXPECT_FALSE(inst.Exists(f)) << f;
    EXPECT_EQ(inst.ReadFile("A:LKFILE"), qxt::FixedRecords({"0", "0"}, 10));
    EXPECT_EQ(inst.ReadFile("C:BILLING"), "");
    // The deleted ledger was printed, no kept one.
    const std::string printed = inst.ReadFile(printer).value_or("");
    EXPECT_NE(printed.find("QUIET, NINETYONE"), std::string::npos);
    EXPECT_EQ(printed.find("CONS, CAL"), std::string::npos);
}

// The files that hold data: neither a temporary file a killed rewrite left
// (a name starting with ".") nor the printer's output, which a run taken up
// prints again.
qxt::Files Data(qxt::Files f)
{
    for (auto it = f.begin(); it != f.end();) {
        const std::string name = it->first.substr(it->first.find('/') + 1);
        it = name[0] == '.' ? f.erase(it) : std::next(it);
    }
    return f;
}

// Without fillers the patient after the range is record 14.
constexpr long kLastInRange = 13;

// QXCLEAN1 after a kill: RETURN takes up the run of the run file; without
// one (stopped before the run began, or after it ended) the operator starts
// again. `fault` kills this run too.
void TakeUp(const qxt::Installation& inst, const std::string& printer, const std::string& fault = {})
{
    qxt::RunOptions o = Options(printer);
    if (!fault.empty()) o.env.push_back({"QX_FAULT", fault});
    // A run file of unanswered questions (no disk begun) asks them again.
    std::optional<cr::Run> run;
    qx::Block() = CleanBlock();
    ASSERT_TRUE(inst.WithLayer([&] { run = cr::Read(); }));
    const bool begun = run && (run->disk > 0 || run->phase != cr::Phase::kPass1);
    if (!run && inst.Exists("A:CLEAN")) return;  // the run had ended: nothing to do
    qxt::Process again = inst.Start("QXCLEAN1", o);
    const std::vector<qxt::Step> steps =
        begun ? std::vector<qxt::Step>{{"W h e n   R e a d y", ""}} : Questions(kLastInRange);
    if (!fault.empty()) {
        qxt::Follow(again, steps);
        again.Wait();
        return;
    }
    ASSERT_TRUE(qxt::Follow(again, steps));
    ASSERT_TRUE(again.ExitsWith(0));
}

qxt::FaultCase WholeRun(int part, int parts)
{
    qxt::FaultCase c;
    c.program = "QXCLEAN1";
    c.fixture = [](qxt::Installation& inst) { Build(inst, 0); };
    c.steps = Questions(kLastInRange);
    c.opts = Options("/dev/null");
    c.part = part;
    c.parts = parts;
    return c;
}

// Every k, over four tests that each take a quarter of the writes.
void StoppedAtEveryWrite(int part)
{
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(WholeRun(part, 4), qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        if (!run.killed) return;
        TakeUp(*run.inst, "/dev/null");
        EXPECT_EQ(qxt::FileDifferences(Data(*run.reference), Data(qxt::Snapshot(*run.inst))), "");
    });
    EXPECT_GT(sweep.writes, 50);
}
// A write that fails (a full disk) anywhere in the run: the run stops with
// its error, never goes on as if written, and is taken up to the end.
void FailedAtEveryWrite(int part)
{
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(WholeRun(part, 2), qxt::Fault::kFail, [](const qxt::FaultRun& run) {
        EXPECT_NE(run.exit.code, 0) << run.screen;
        TakeUp(*run.inst, "/dev/null");
        EXPECT_EQ(qxt::FileDifferences(Data(*run.reference), Data(qxt::Snapshot(*run.inst))), "");
    });
    EXPECT_GT(sweep.writes, 50);
}
TEST(HouseCleaningRunStopped, AFailedWriteThenTakenUpPart1) { FailedAtEveryWrite(0); }
TEST(HouseCleaningRunStopped, AFailedWriteThenTakenUpPart2) { FailedAtEveryWrite(1); }

TEST(HouseCleaningRunStopped, AtEveryWriteThenTakenUpPart1) { StoppedAtEveryWrite(0); }
TEST(HouseCleaningRunStopped, AtEveryWriteThenTakenUpPart2) { StoppedAtEveryWrite(1); }
TEST(HouseCleaningRunStopped, AtEveryWriteThenTakenUpPart3) { StoppedAtEveryWrite(2); }
TEST(HouseCleaningRunStopped, AtEveryWriteThenTakenUpPart4) { StoppedAtEveryWrite(3); }

// Stopped in the middle, then stopped again at each of the first writes of
// the take-up, then taken up to the end.
TEST(HouseCleaningRunStopped, AKillWhileTakingUpIsTakenUpToo)
{
    const auto runUntil = [](qxt::Installation& inst, const std::string& fault) {
        Build(inst, 0);
        qxt::RunOptions o = Options("/dev/null");
        o.env.push_back({"QX_FAULT", fault});
        qxt::Process first = inst.Start("QXCLEAN1", o);
        qxt::Follow(first, Questions(kLastInRange));
        return first.Wait();
    };
    qxt::Installation whole;
    ASSERT_EQ(runUntil(whole, "count:" + whole.Scratch() + "/writes").code, 0);
    const qxt::Files reference = Data(qxt::Snapshot(whole));
    const int writes = std::stoi(whole.ReadFile(whole.Scratch() + "/writes").value_or("0"));
    ASSERT_GT(writes, 50);
    for (const int k : {writes / 3, 2 * writes / 3}) {
        for (int m = 1; m <= 8; ++m) {
            SCOPED_TRACE("killed at write " + std::to_string(k) + ", then at write " + std::to_string(m) +
                         " of the take-up");
            qxt::Installation inst;
            runUntil(inst, "kill:" + std::to_string(k));
            TakeUp(inst, "/dev/null", "kill:" + std::to_string(m));
            TakeUp(inst, "/dev/null");
            EXPECT_EQ(qxt::FileDifferences(reference, Data(qxt::Snapshot(inst))), "");
        }
    }
}

}  // namespace
