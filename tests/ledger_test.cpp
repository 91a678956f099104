// The ledger chain as the patient library writes and walks it: exact item
// bytes, the one old item an append rewrites, damaged chains, and appends
// broken off at every write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/ledger.h"

namespace {

namespace pt = qx::patients;
using qxt::PatientData;

// Builds patients and item chains in scratch installations and checks them both as raw record
// bytes and through Walk. The three builders supply items for Append, which writes them to
// TRANSREC, TRANSRC2 or PAYMENTS and ties them together by links; the patient record keeps the
// head and the tail. A link is one file digit (0, 1 or 2 in that order) and a six-digit record
// number, so "2000001" is record 1 of PAYMENTS. Snapshots taken around an append show which
// records it touched, and the last test repeats an append that is killed at each write.
pt::ChargeItem Charge(std::int64_t open = 4000)
{
    return {.date = "120126", .procedure = 3, .code = "011100000", .open = open};
}
pt::AccountItem Pmt(std::int64_t amount = 1500)
{
    return {.date = "120126", .kind = "PMT", .description = "CHECK 101", .amount = amount, .code = "010200000"};
}
pt::PaymentItem Payment(std::int64_t amount = 1000)
{
    return {.date = "120226", .amount = amount, .kind = 7, .doctor = 1};
}

// The records of a file that differ (or are new) from one snapshot to another.
std::vector<long> Changed(const qxt::Files& before, const qxt::Files& after, const std::string& file,
                          std::size_t length)
{
    // The name is a snapshot key such as "D/TRANSREC", with a slash, not the "D:TRANSREC" form
    // that ReadFile takes.
    const std::string& b = before.at(file);
    const std::string& a = after.at(file);
    std::vector<long> v;
    // Steps through the later snapshot by record and reports numbers from 1: with length 65, a
    // difference at byte 70 is record 2. Records that exist only in the earlier snapshot are not
    // reported.
    for (std::size_t at = 0; at < a.size(); at += length)
        if (at >= b.size() || a.compare(at, length, b, at, length) != 0) v.push_back(static_cast<long>(at / length) + 1);
    return v;
}

// Reduces a walk to its links in chain order, so one comparison checks files, record numbers and
// sequence together.
std::vector<std::string> Links(const pt::ChainWalk& w)
{
    std::vector<std::string> v;
    for (const pt::LedgerItem& i : w.items) v.push_back(i.Link());
    return v;
}

TEST(Ledger, RegistrationBalanceForwardAndAnAppendToAnEmptyChain)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    // The first patient added gets number 2, because record 1 of PMAS is the header. The number
    // stands in the item below, just before "END".
    const long fwd = data.Add({.name = "FWD, A", .doctor = 7, .balanceDate = "113026", .balance = 12550});
    EXPECT_EQ(data.Patient(fwd).ledgerHead, "1000001");
    EXPECT_EQ(data.Patient(fwd).ledgerTail, "1000001");
    EXPECT_EQ(*inst.ReadFile("D:TRANSRC2"),
              qxt::FixedRecord("\"113026\",\"00000\",\"BALANCE FORWARD\",125.5,\"070310000\",0,2,\"END\",1", 112));
    EXPECT_EQ(data.Balance(fwd), 12550);

    const long empty = data.Add({.name = "EMPTY, B"});
    EXPECT_EQ(data.Patient(empty).ledgerHead, "0000000");
    // A payment lowers the balance, so the negative one raises it: 4000 + 250 gives the 4250
    // expected below.
    const pt::Appended a = data.Append(empty, {Charge(), Payment(-250)});
    EXPECT_EQ(a.first, "0000001");
    EXPECT_EQ(a.last, "2000001");
    const pt::PatientRecord r = data.Patient(empty);
    EXPECT_EQ(r.ledgerHead, "0000001");
    EXPECT_EQ(r.ledgerTail, "2000001");
    EXPECT_EQ(*inst.ReadFile("D:TRANSREC"),
              qxt::FixedRecord("\"120126\",3,\"011100000\",40,3,\"2000001\",1", 65));
    EXPECT_EQ(*inst.ReadFile("D:PAYMENTS"), qxt::FixedRecord("\"120226\",-2.5,7,0,0,1,3,\"END\"", 50));
    const pt::PmasHeader h = data.Header();
    // The header counts hold the next free record, not the number of records: one item in each
    // file leaves each count at 2.
    EXPECT_EQ(h.trans, 2);
    EXPECT_EQ(h.trans2, 2);
    EXPECT_EQ(h.pay, 2);
    EXPECT_EQ(data.Balance(empty), 4250);
    EXPECT_EQ(Links(data.Walk(empty)), (std::vector<std::string>{"0000001", "2000001"}));
    EXPECT_FALSE(data.Walk(empty).damaged());
}

// A chain over all three files: an append changes the new items' records,
// the header, the old last item's link and the patient's tail, nothing else.
TEST(Ledger, AnAppendRewritesExactlyOneOldItem)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long p = data.Add({.name = "CHAIN, A"});
    const long other = data.Add({.name = "OTHER, B"});
    data.Append(p, {Charge(), Pmt()});
    // The other patient's payment takes PAYMENTS record 1, so p's next payment is record 2 and p's
    // chain has to skip a foreign record.
    data.Append(other, {Payment()});
    data.Append(p, {Payment(), Pmt(700)});
    const qxt::Files before = qxt::Snapshot(inst);
    // The new charge becomes TRANSREC record 2. Until now the chain ended in TRANSRC2 record 2,
    // which is therefore the one old item whose link must change.
    data.Append(p, {Charge(1200)});
    const qxt::Files after = qxt::Snapshot(inst);

    EXPECT_EQ(Changed(before, after, "D/TRANSREC", 65), (std::vector<long>{2}));
    EXPECT_EQ(Changed(before, after, "D/TRANSRC2", 112), (std::vector<long>{2}));
    EXPECT_EQ(Changed(before, after, "D/PAYMENTS", 50), (std::vector<long>{}));
    EXPECT_EQ(Changed(before, after, "C/PMAS", 210), (std::vector<long>{1, p}));
    std::string old = before.at("D/TRANSRC2").substr(112, 112);
    // The link is four characters longer than "END", so the record outgrows its 112 bytes here.
    // The next line cuts the padding off at the first double blank and pads again; this works
    // because no field holds two blanks in a row.
    old.replace(old.find("\"END\""), 5, "\"0000002\"");
    EXPECT_EQ(after.at("D/TRANSRC2").substr(112, 112), qxt::FixedRecord(old.substr(0, old.find("  ")), 112));
    const pt::ChainWalk w = data.Walk(p);
    EXPECT_FALSE(w.damaged()) << w.damage;
    EXPECT_EQ(Links(w), (std::vector<std::string>{"0000001", "1000001", "2000002", "1000002", "0000002"}));
    EXPECT_EQ(data.Patient(p).ledgerTail, "0000002");
    EXPECT_EQ(Links(data.Walk(other)), (std::vector<std::string>{"2000001"}));
}

TEST(Ledger, TheWalkEndsAtEndAndReportsADamagedChain)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long p = data.Add({.name = "WALK, A"});
    const long q = data.Add({.name = "WALK, B"});
    data.Append(p, {Charge()});
    // These become TRANSREC records 2 and 3. A walk that read on through the file instead of
    // stopping at "END" would return them for p.
    data.Append(q, {Charge(), Charge()});  // records after p's "END"
    EXPECT_EQ(Links(data.Walk(p)), (std::vector<std::string>{"0000001"}));

    // Damage p's only item's link in turn.
    const struct {
        const char* what;
        std::string link;
        // Items the walk should still return before it stops; 0 means the count is not checked.
        std::size_t items;
    } cases[] = {
        {"a loop back to itself", "0000001", 0},
        {"into another patient's items", "0000002", 1},
        {"a record past the end of its file", "1000009", 1},
        {"a bad file digit", "7000001", 1},
        {"not a link", "00A0001", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data.With([&] {
            pt::LedgerFiles f;
            // Charge record 1 is p's only item, both head and tail. Each case overwrites the link
            // left by the case before, so the cases do not add up.
            pt::LedgerItem item = f.Read(pt::LedgerFile::kCharges, 1);
            pt::SetNext(item.data, c.link);
            f.Write(item);
        });
        const pt::ChainWalk w = data.Walk(p);
        EXPECT_TRUE(w.damaged());
        if (c.items) {
            // The item with the bad link is itself still returned; nothing reached through that
            // link is. For "0000002" this means that the other patient's charge stays out of p's
            // walk.
            EXPECT_EQ(w.items.size(), c.items);
        }
        // An append refuses to build on a damaged end and writes nothing.
        const qxt::Files before = qxt::Snapshot(inst);
        std::optional<qx::Err> code;
        // AppendItems is called directly, with a header read just before, so that TrapAny can hand
        // the error code to the checks below.
        data.With([&] {
            pt::PatientMaster m;
            pt::PmasHeader h = m.ReadHeader();
            code = qx::TrapAny([&] { pt::AppendItems(m, h, pt::LedgerFiles(), p, {Payment()}); });
        });
        // For the loop case only the walk is checked, not the outcome of the append.
        if (std::string(c.what) != "a loop back to itself") {
            EXPECT_EQ(code, qx::Err::DC);
            EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(inst)), "");
        }
    }
}

TEST(Ledger, NoItemIsAppendedForADeletedPatient)
{
    qxt::Installation inst(std::vector<std::string>{});
    PatientData data(inst);
    const long p = data.Add({.name = "GONE, A"});
    data.Delete(p);
    // Taken after the deletion, so that any difference found below comes from the refused append
    // alone.
    const qxt::Files before = qxt::Snapshot(inst);
    std::optional<qx::Err> code;
    data.With([&] {
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        code = qx::TrapAny([&] { pt::AppendItems(m, h, pt::LedgerFiles(), p, {Payment()}); });
    });
    EXPECT_EQ(code, qx::Err::DC);
    EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(inst)), "");
}

TEST(Ledger, PaymentKinds)
{
    const struct {
        int kind;
        const char* ledger;
        const char* shortName;
        bool adjustment;
    } rows[] = {
        {1, "  Personal CK", "Per CK", false}, {2, "  Insurance", "Ins", false},
        {3, "  Medicare", "Mcare", false},     {4, "  Medicaid", "Mcaid", false},
        {5, "  Coll. Agency", "Col", false},   {6, "  Adj. Cat. #1", "Adj #1", true},
        {7, "  Cash", "Cash", false},          {8, "  Industrial", "Indus", false},
        {9, "  Medicare Adj", "Mcar Adj", true}, {10, "  Medicaid Adj", "Mcaid Aj", true},
        {11, "  Coll. Adjust", "Col Adj", true}, {12, "  Adj. Cat. #2", "Adj #2", true},
        {13, "  Charge Card", "Chg Crd", false},
    };
    for (const auto& r : rows) {
        // The state aid word is put into the Medicaid names only: kind 4 gives "Mcaid" here and
        // "M-cal" with the other word. The remaining kinds ignore it.
        EXPECT_EQ(pt::PaymentLedgerName(r.kind, pt::StateAidWord(false)), r.ledger);
        EXPECT_EQ(pt::PaymentShortName(r.kind, pt::StateAidWord(false)), r.shortName);
        EXPECT_EQ(pt::IsAdjustmentKind(r.kind), r.adjustment) << r.kind;
    }
    EXPECT_EQ(pt::PaymentLedgerName(10, pt::StateAidWord(true)), "  Medi-cal Adj");
    EXPECT_EQ(pt::PaymentShortName(4, pt::StateAidWord(true)), "M-cal");
    // 14 is one past the last kind and gives an empty name, not an error.
    EXPECT_EQ(pt::PaymentLedgerName(14, "caid"), "");
    EXPECT_EQ(Pmt().PaymentKind(), 2);
}

// Two patients with chains; the probe appends three items to the first, and
// is killed after each of its writes in turn.
qxt::FaultCase AppendThreeItems()
{
    qxt::FaultCase c;
    c.program = "LEDGERPROBE";
    c.programs = std::vector<std::string>{};
    c.opts.block = qxt::PatientBlock();
    // The probe gets patient number 2, so the fixture must add the patient it extends first. The
    // check below walks patients 2 and 3 by number for the same reason.
    c.opts.args = {"2", "cap"};
    c.fixture = [](qxt::Installation& inst) {
        inst.InstallTestProgram("LEDGERPROBE");
        PatientData data(inst);
        const long p = data.Add({.name = "KILL, A"});
        const long q = data.Add({.name = "KILL, B"});
        data.Append(p, {Pmt(), Payment()});
        // The second patient's items lie in the same files, at TRANSREC 1 and TRANSRC2 2, so a
        // broken append that touched foreign records would show in this chain.
        data.Append(q, {Charge(), Pmt()});
    };
    return c;
}

TEST(LedgerInterrupted, AnAppendKilledAtAnyWriteLeavesChainsThatWalk)
{
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(AppendThreeItems(), qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        EXPECT_TRUE(run.killed) << run.exit.Describe();
        PatientData data(*run.inst);
        const pt::ChainWalk p = data.Walk(2);
        EXPECT_FALSE(p.damaged()) << p.damage;
        // The two old items must survive every kill; how many of the three new ones are already
        // linked depends on the write at which the probe died.
        EXPECT_GE(p.items.size(), 2u);
        const pt::ChainWalk q = data.Walk(3);
        EXPECT_FALSE(q.damaged()) << q.damage;
        EXPECT_EQ(Links(q), (std::vector<std::string>{"0000001", "1000002"}));
        // The next append builds on whatever the broken one left.
        data.Append(2, {Charge(99)});
        const pt::ChainWalk again = data.Walk(2);
        EXPECT_FALSE(again.damaged()) << again.damage;
        // The new charge must sit in the record just below the next free one. This fails if the
        // broken append left the count behind the records in use.
        EXPECT_EQ(again.items.back().record, data.Header().trans - 1);
        EXPECT_EQ(Links(data.Walk(3)), (std::vector<std::string>{"0000001", "1000002"}));
    });
    // The checks above run once for each write, so a probe that wrote nothing would pass unnoticed
    // without this minimum.
    EXPECT_GE(sweep.writes, 6) << "three items, the header, the old tail, the patient, the balance";
}

}  // namespace
