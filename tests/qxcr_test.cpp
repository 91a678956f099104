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
// The length counts the whole record with its blank padding and its CR LF, so a lock record of 10
// leaves 8 characters for text. Expected values built this way compare byte for byte with what
// Fixture::Raw cuts out of a file.
constexpr auto Rec = qxt::FixedRecord;
// A charge's open amount has three readings here: 0 is nothing paid yet, a positive number is the
// cents still owed, and this value is paid in full.
constexpr std::int64_t kPaid = pt::kPaidInFull;

// The doctor count must agree with the two doctors Populate writes. The work date is the one the
// reversing items are expected to carry, "031527", whatever the date of the item they reverse.
// SingleUser 2 is the shared setting, in which the locks are really taken.
qx::ChainCommon StationBlock(const std::string& station)
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.TerminalNumber = station;
    b.DoctorCount = 2;
    b.WorkDate = "031527";
    return b;
}

// The procedure is the record number in the "A:RVS" that Populate writes: 1 is 99213 at 50.00, 2
// the remark, 3 is 90000 at 80.00. The charge holds no price of its own. The first two digits of
// the code are the doctor, so "020110000" is work of doctor 2.
pt::ChargeItem Charge(std::string date, int proc, std::string code, std::int64_t open = 0)
{
    return pt::ChargeItem{.date = std::move(date), .procedure = proc, .code = std::move(code), .open = open};
}

// Amounts are in cents, though the ledger file shows them in dollars: -5000 here reads -50 there.
// The sign is that of the item as entered, so payments and refunds are both positive and their
// reversals negative.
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
    // These programs are doubles that only record the block they are chained with. QXAC gets
    // control back after charges, QXPP after refunds and payments, and QXTRAP when an error was
    // reported.
    for (const char* d : {"QXAC", "QXPP", "QXTRAP", "QXMSLT"}) inst.InstallDouble(d);
    for (const char* l : {"A:PMSLOCK", "A:DOCLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
    // The order of these records fixes the procedure numbers used by Charge; putting a code in
    // between would change the price of every charge after it.
    inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60) +
                                Rec("\"REM\",\"-SEE NOTES\",0,\"\"", 60) +
                                Rec("\"90000\",\"CONSULTATION\",80,\"1\"", 60));
    // The header "3,2" reads as next free record 3 and first record not posted 2. Record 2 is the
    // one waiting, which is why the tests read what a reversal appended from record 3 on.
    inst.WriteFile("A:DTR1", Rec("3,2", 100) + Rec("5,2,1,1,0,\"031527\",\"\",\"\",0,\"\",0", 100));
    inst.WriteFile("A:DOCTORS", "");
    qxt::PatientData data(inst, block);
    // Each doctor takes four records of "A:DOCTORS", so the totals of doctor n start at record
    // 4n-2: record 2 for doctor 1 and record 6 for doctor 2. All totals start at zero, so what a
    // test finds there later is the change itself.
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

// The members are built in the order they are declared, and that order is needed: Populate uses
// inst and block and gives smith, and data opens on the installation only once it is filled.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXCR", "QXAF"}};
    qx::ChainCommon block;
    long smith = 0;
    qxt::PatientData data;

    explicit Fixture(const std::string& station = "2")
        : block(StationBlock(station)), smith(Populate(inst, block)), data(inst, block)
    {
    }

    // The transfer code says what to reverse and for whom: "C" and the patient's record for
    // charges, "R" and the record for refunds, six digits alone for payments. It is set on a copy,
    // so the fixture's own block can start other programs without it.
    qxt::Process Start(const std::string& tc)
    {
        qx::ChainCommon b = block;
        b.TransferCode = tc;
        return inst.Start("QXCR", {.args = {}, .block = b});
    }
    // Records count from 1: record 5 of length 65 starts at byte 260. The file must exist, and a
    // record starting beyond its end throws instead of giving an empty string.
    std::string Raw(std::string_view file, int length, long rec) const
    {
        const std::string bytes = *inst.ReadFile(file);
        return bytes.substr(static_cast<std::size_t>((rec - 1) * length), static_cast<std::size_t>(length));
    }
};

::testing::AssertionResult Starts(const std::string& bytes, std::string_view text)
{
    // Only the front of the record is compared. An expected text that ends in a comma also pins
    // its last number, so "-50," does not match -500.
    if (bytes.starts_with(text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the record is " << bytes;
}

// What the error report was given, if it ran.
std::string Trap(const Fixture& f)
{
    // Gives an empty string when QXTRAP did not run, so it can be added to any failure message.
    const auto r = f.inst.Recorded("QXTRAP");
    if (!r) return {};
    return "error " + r->block.ErrorCode + " in line " + std::to_string(r->block.ErrorLine) + " " + r->errorSource;
}

// A visit of the patient of doctor 1: lines of doctors 1 and 2, a remark
// line, a partly paid charge, a refund, and the newest charge at the tail.
void Visit(qxt::PatientData& data, long smith)
{
    // Charges and other items are numbered apart, each in its own file, with a leading 1 for the
    // latter, while the chain runs through both in the order appended. Listed newest first, the
    // choices are 1 for 0000005, 2 for the remark, 3 for 0000002 and 4 for 0000001. The remark is
    // offered although it is marked as paid.
    data.Append(smith, {Charge("011527", 1, "010110000"),                 // 0000001  50.00 dr 1
                            Charge("011527", 3, "020110000"),                 // 0000002  80.00 dr 2
                            Charge("011527", 2, "020110001", kPaid),          // 0000003  remark
                            Charge("020127", 1, "010110000", 2000),           // 0000004  partly paid
                            Item("020527", "REF", "REFUND: OVERPAYMENT", 1500, "010110000"),  // 1000001
                            Charge("030127", 1, "010110000")});              // 0000005  the tail
    // The balance is set by hand and is not the sum of the items; the tests look only at how far a
    // reversal moves it. It is filed by patient number, so the record number is converted first.
    data.With([&] { pt::WriteBalance(pt::PatientOfRecord(smith), 19000); });
}
// The sweeps further down have a PatientData but no Fixture, so the work is done in the other
// overload.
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
    // Every offered line has a number with a bracket, so a row without ")" shows that the list
    // ended at row 14.
    EXPECT_EQ(s.Row(15).find(")"), std::string::npos) << "the partly paid charge and the refund are not offered";

    // The second answer is again a number of the first list: 3 is still doctor 2's consultation
    // after charge 1 was reversed. Were the rest renumbered, it would reach the 01/15/27 office
    // visit and the checks on record 2 below would fail.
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
    // Charge 0000005 is written for two reasons: it is marked as reversed (code ending in 23, open
    // -99.99), and as the old tail it must now point to the new item 1000002. A relink made from a
    // copy read before the marking would bring the old code and open amount back.
    EXPECT_EQ(f.Raw("D:TRANSREC", 65, 5),
              Rec("\"030127\",1,\"010110023\",-99.99," + owner + ",\"1000002\",1", 65));
    // This charge lies inside the chain, so it gets the marks but its link to 0000003 must stay;
    // the reversing item goes to the end of the chain, not behind the charge.
    EXPECT_EQ(f.Raw("D:TRANSREC", 65, 2),
              Rec("\"011527\",3,\"020110023\",-99.99," + owner + ",\"0000003\",1", 65));
    // The refund already holds record 1, so the first reversal becomes 1000002. It is dated with
    // the work date, names the old charge date in its text, and came to point to 1000003 when the
    // second reversal was added.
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
    // Totals are kept in dollars. The 50.00 charge lowers the first three numbers and the 16th,
    // and nothing else in the record.
    EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, 2), "-50,-50,-50,0,0,0,0,0,0,0,0,0,0,0,0,-50,"));
    std::vector<ch::CrossEntry> cross;
    f.data.With([&] { cross = ch::ReadCross(); });
    // A cross entry arises only where the doctor who did the work is not the patient's own. The
    // reversal for doctor 1 therefore leaves none, and the one for doctor 2 leaves -8000 cents
    // between doctors 1 and 2.
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross[0], (ch::CrossEntry{1, 2, -8000, 0, 0, 0}));

    // Four audit records after the one not yet posted; first-not-posted kept.
    ch::BatchHeader h;
    std::vector<ch::PostingRecord> batch;
    f.data.With([&] {
        h = ch::ReadBatchHeader("1");
        batch = ch::ReadBatch("1", 3, h.nextFree);
    });
    // Each charge reversal appends a record of kind 1 and one of kind 6. Two reversals fill
    // records 3 to 6, so the next free record moves from 3 to 7 while the 2 stays, as nothing has
    // been posted yet.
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

    // Posting the batch leaves the totals the reversal set as they are.
    const qxt::Files reversed = qxt::Snapshot(f.inst);
    // The reversals ran on station 2 but their records went into batch 1, so posting has to be
    // started as station 1 to find them.
    qx::ChainCommon one = f.block;
    one.TerminalNumber = "1";
    qxt::Process post = f.inst.Start("QXAF", {.args = {}, .block = one});
    ASSERT_TRUE(post.ExitsWith(0)) << post.Report();
    const qxt::Files posted = qxt::Snapshot(f.inst);
    // The reversal has already changed both files. If posting counted its audit records too,
    // doctor 2 would go from -80 to -160.
    for (const char* file : {"A/DOCTORS", "A/CROSS"}) EXPECT_EQ(posted.at(file), reversed.at(file)) << file;
    // No patient queued for billing (posting makes the queue when missing).
    EXPECT_EQ(posted.count("C/BILLING") ? posted.at("C/BILLING") : "",
              reversed.count("C/BILLING") ? reversed.at("C/BILLING") : "");

    // Neither is offered again.
    qxt::Process again = f.Start("C" + std::to_string(f.smith));
    ASSERT_TRUE(again.WaitFor("End of charge list.")) << again.Report();
    EXPECT_EQ(again.screen().Row(11).find("03/01/27    99213"), std::string::npos);
    // Two lines are left, the remark and the 01/15/27 office visit, in rows 11 and 12. A number in
    // row 13 would mean that a reversed charge or a reversing item is offered.
    EXPECT_EQ(again.screen().Row(13).find(")"), std::string::npos) << again.Report();
}

// A refund had raised the balance, so its reversal lowers it by 1500, from 19000 to 17500. The
// refund belongs to the patient's own doctor, so "A:CROSS" is not even created, and one audit
// record is enough where a charge needs two.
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
    // The fourth record of doctor 1 starts with a string, so the three changed amounts are the 7th
    // to 9th numbers after it.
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
    // The patient exists but has no items in the first case; the others name a record not on file
    // or no number at all. All end in the same message, and the front of the transfer code alone
    // decides the way back: "C" to QXAC, "R" or digits to QXPP.
    for (const Case& c : std::vector<Case>{{"C" + std::to_string(f.smith), "QXAC"},
                                           {"C999", "QXAC"},
                                           {"Cxx", "QXAC"},
                                           {"R999", "QXPP"},
                                           {"000999", "QXPP"}}) {
        SCOPED_TRACE(c.tc);
        qxt::Process p = f.Start(c.tc);
        ASSERT_TRUE(p.WaitFor("There are no transactions on file for this patient.")) << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        const auto rec = f.inst.Recorded(c.back);
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.TransferCode, "");
    }
}

struct PaymentCase {
    std::string name;
    std::vector<pt::ItemData> ledger;
    int choice = 1;                                // newest first
    // Entry i is compared with item i of the chain, so a case must put its charges before its
    // payments in the ledger.
    std::vector<std::int64_t> opens;               // of the ":TRANSREC" charges 1.., after
    std::string doctor1, doctor2;                  // record 4n-2 (or 4n-1) as it starts, after
    long doctor1Record = 2, doctor2Record = 6;
    std::vector<ch::CrossEntry> cross;
    std::vector<int> audit;                        // kinds appended to ":DTR1"
    std::int64_t balanceChange = 0;
    // Left empty, it says that no payment remains and the program must end by itself after the
    // reversal.
    std::string restartList{};                     // the start again lists the rest: its newest
};

TEST(PaymentReversal, UndoesWhatThePaymentPaidOffTheDoctorsItPaid)
{
    // In the first case 100.00 had paid 50.00 to each doctor, so both charges are wholly open
    // again. In the second the range starts in December 2026, as it ends on 01/06/27. Its 70.00 is
    // taken back from the newest charge inside it first: the 30.00 paid on 01/05/27, then 40.00 of
    // the 80.00 of 12/25/26. The other 40.00 came from the earlier check and stays paid, and the
    // charge of 01/09/27 is outside the range.
    const std::vector<PaymentCase> cases = {
        {.name = "an insurance payment of two charges of two doctors",
         .ledger = {Charge("011527", 1, "010110000", kPaid), Charge("011527", 3, "020110000", 3000),
                    Item("020127", "PMT", "INSURANCE PAYMENT", 10000, "010200000")},
         .opens = {0, 0},
         .doctor1 = "0,0,0,0,0,0,-50,-50,-50,0,0,0,0,0,0,50,",
         .doctor2 = "0,0,0,0,0,0,-50,-50,-50,0,0,0,0,0,0,50,",
         .cross = {{1, 2, 0, -5000, 0, 0}},
         .audit = {7, 2},
         .balanceChange = 10000},
        {.name = "a range over a year end after a plain payment",
         .ledger = {Charge("122526", 3, "020110000", kPaid), Charge("010527", 1, "010110000", 2000),
                    Charge("010927", 1, "010110000", kPaid),
                    Item("011027", "PMT", "PERSONAL CHECK", 4000, "010100000"),
                    Item("020127", "PMT", "PAID 12/20 - 01/06/27", 7000, "010100000")},
         .opens = {4000, 0, kPaid},
         .doctor1 = "0,0,0,-30,-30,-30,0,0,0,0,0,0,0,0,0,30,",
         .doctor2 = "0,0,0,-40,-40,-40,0,0,0,0,0,0,0,0,0,40,",
         .cross = {{1, 2, 0, -4000, 0, 0}},
         .audit = {7, 2},
         .balanceChange = 7000,
         .restartList = "  1) 01/10/27    Personal CK"},
        {.name = "a Medicare adjustment naming its charge",
         .ledger = {Charge("011527", 1, "010110000", kPaid), Charge("011627", 3, "020110000", 6000),
                    Item("020127", "PMT", "MEDICARE ADJ 01/16/27 90000", 2000, "020900000")},
         .opens = {kPaid, 0},
         .doctor1 = "", .doctor2 = "0,0,0,0,0,0,0,0,0,-20,-20,-20,",
         .doctor1Record = 2, .doctor2Record = 7,
         .cross = {{1, 2, 0, 0, -2000, 0}},
         .audit = {7, 2},
         .balanceChange = 2000},
        {.name = "payments with no paid charge, one left after",
         .ledger = {pt::PaymentItem{.date = "020127", .amount = 2000, .kind = 1},
                    pt::PaymentItem{.date = "020227", .amount = 1000, .kind = 7}},
         .opens = {},
         .doctor1 = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,10,",
         .doctor2 = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         .cross = {},
         .audit = {2},
         .balanceChange = 1000,
         .restartList = "  1) 02/01/27    Personal CK"},
    };
    // The Medicare case moves a different record of doctor 2, 7 instead of 6, since an adjustment
    // is not counted as money received. In the last case no charge was paid, so nothing is
    // reopened, no kind 7 record is written, and only the balance and the patient's own doctor
    // change.
    for (const PaymentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.data.Append(f.smith, c.ledger);
        qxt::Process p = f.Start(pt::Digits(f.smith, 6));
        const std::int64_t before = f.data.Balance(f.smith);
        ASSERT_TRUE(qxt::Follow(p, {{"End of payment list.", std::to_string(c.choice)},
                                    {"Is this the payment you wish to reverse?", "Y"}}))
            << p.Report() << Trap(f);
        if (!c.restartList.empty()) {
            ASSERT_TRUE(p.WaitFor("End of payment list.")) << p.Report();
            EXPECT_TRUE(p.screen().Contains(c.restartList)) << p.Report();
            // The reversing item is itself of kind "PMT"; a second line would mean that it, or the
            // payment just reversed, can be chosen again.
            EXPECT_FALSE(p.screen().Contains("  2) ")) << p.Report();
            p.Enter("X");
        }
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report() << Trap(f);
        const auto rec = f.inst.Recorded("QXPP");
        ASSERT_TRUE(rec) << Trap(f);
        EXPECT_EQ(rec->block.TransferCode, "");
        EXPECT_EQ(f.data.Balance(f.smith) - before, c.balanceChange);
        for (std::size_t i = 0; i < c.opens.size(); ++i) {
            const pt::LedgerItem it = f.data.Walk(f.smith).items[i];
            ASSERT_TRUE(std::holds_alternative<pt::ChargeItem>(it.data));
            EXPECT_EQ(std::get<pt::ChargeItem>(it.data).open, c.opens[i]) << "charge " << i + 1;
        }
        // An empty text means that the case makes no statement about doctor 1.
        if (!c.doctor1.empty()) {
            EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, c.doctor1Record), c.doctor1));
        }
        EXPECT_TRUE(Starts(f.Raw("A:DOCTORS", 255, c.doctor2Record), c.doctor2));
        std::vector<ch::CrossEntry> cross;
        std::vector<ch::PostingRecord> batch;
        f.data.With([&] {
            cross = ch::ReadCross();
            batch = ch::ReadBatch("1", 3, ch::ReadBatchHeader("1").nextFree);
        });
        EXPECT_EQ(cross, c.cross);
        std::vector<int> kinds;
        std::int64_t off = 0;
        for (const auto& r : batch) kinds.push_back(r.kind);
        for (const auto& r : batch) off += r.kind == 7 ? r.f11 : 0;
        EXPECT_EQ(kinds, c.audit);
        // The reversing item ends the chain; the payment is marked.
        const pt::ChainWalk w = f.data.Walk(f.smith);
        const auto& last = std::get<pt::AccountItem>(w.items.back().data);
        EXPECT_EQ(last.kind, "PMT");
        // A payment had lowered the balance, so the item that undoes it carries the negative
        // amount and the balance rises by as much.
        EXPECT_EQ(last.amount, -c.balanceChange);
        EXPECT_EQ(last.description.substr(0, 17), "PAYMENT REVERSAL ");
    }
}

// The files a reversal may change.
qxt::Files DataFiles(const qxt::Installation& inst)
{
    // Journals and locks are compared along with the data, so a run that leaves a lock taken or a
    // journal filled counts as a change. Files outside this choice, such as what the doubles
    // record, are left out.
    qxt::Files out;
    for (auto& [name, bytes] : qxt::Snapshot(inst))
        if (name.starts_with("C/") || name.starts_with("D/") || name == "A/DOCTORS" || name == "A/CROSS" ||
            name == "A/DTR1" || name.ends_with(".JNL") || name.ends_with("LOCK"))
            out[name] = bytes;
    return out;
}

TEST(ReversalLocks, AnItemPaidWhileTheListIsReadIsNotReversed)
{
    Fixture f;
    Visit(f);
    qxt::Process p = f.Start("C" + std::to_string(f.smith));
    ASSERT_TRUE(qxt::Follow(p, {{"End of charge list.", "3"}, {"Is this the charge you wish to reverse?", ""}}))
        << p.Report();
    // Meanwhile another station's posting pays doctor 2's charge.
    EXPECT_EQ(*f.inst.ReadFile("A:PMSLOCK"), Rec("\"0\"", 10)) << "no lock held while the user reads";
    // An open amount of 3000 on the 80.00 consultation means 50.00 has been paid, so the charge is
    // no longer wholly unpaid as it was when listed.
    f.data.With([&] {
        const pt::LedgerFiles files;
        pt::LedgerItem it = files.Read(pt::LedgerFile::kCharges, 2);
        std::get<pt::ChargeItem>(it.data).open = 3000;
        files.Write(it);
    });
    // Taken after the other station's payment, so the comparison at the end also proves that the
    // payment was not overwritten.
    const qxt::Files before = DataFiles(f.inst);
    p.Enter("Y");
    // The refusal is shown for a pause (none in tests), then a fresh list
    // leaves the paid charge out.
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    EXPECT_NE(p.Output().find("has changed since it was listed: nothing was reversed."), std::string::npos)
        << p.Report();
    ASSERT_TRUE(p.WaitFor("End of charge list.")) << p.Report();
    EXPECT_FALSE(p.screen().Contains("CONSULTATION")) << p.Report();
    p.Enter("X");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_EQ(qxt::FileDifferences(before, DataFiles(f.inst)), "");
}

TEST(ReversalLocks, PatientFilesHeldElsewhereLeaveEverythingAsItWas)
{
    Fixture f;
    Visit(f);
    qxt::Process p = f.Start("C" + std::to_string(f.smith));
    ASSERT_TRUE(qxt::Follow(p, {{"End of charge list.", "1"}})) << p.Report();
    ASSERT_TRUE(p.WaitFor("Is this the charge you wish to reverse?")) << p.Report();
    // The lock is set only now because the program takes it after the "Y", not while listing. The
    // snapshot that follows includes it, so the refused run must also leave station 3's lock as it
    // is.
    f.inst.WriteFile("A:PMSLOCK", Rec("\"3\"", 10));
    const qxt::Files before = DataFiles(f.inst);
    p.Enter("Y");
    // Back to the list, nothing written; the refusal was shown on the way
    // (the list drawn again may already cover it on the screen).
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES"), std::string::npos) << p.Report();
    ASSERT_TRUE(p.WaitFor("End of charge list.")) << p.Report();
    p.Enter("X");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_EQ(qxt::FileDifferences(before, DataFiles(f.inst)), "");
}

// Kills a reversal at every write; after the next start the files are
// those before or those after it, byte for byte.
void SweepReversal(const std::string& handOver, const std::vector<qxt::Step>& steps,
                   const std::function<void(qxt::PatientData&, long)>& ledger, const std::string& listEnd)
{
    const qx::ChainCommon block = StationBlock("2");
    qxt::FaultCase c;
    c.program = "QXCR";
    c.programs = std::vector<std::string>{"QXCR"};
    c.fixture = [&](qxt::Installation& inst) {
        const long smith = Populate(inst, block);
        qxt::PatientData data(inst, block);
        ledger(data, smith);
        // With this file in place the reversal changes an existing "A:CROSS"; in the tests above
        // it starts without one.
        inst.WriteFile("A:CROSS", Rec("\"01/01/27\"", 49));
    };
    // The block is optional in the options, so it has to be set before the transfer code can be
    // written into it.
    c.opts.block = block;
    c.opts.block->TransferCode = handOver;
    c.steps = steps;
    int whole = 0, none = 0;
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        EXPECT_TRUE(run.killed) << run.exit.Describe();
        // The next start finishes or drops what the killed run left.
        qxt::Process next = run.inst->Start("QXCR", c.opts);
        ASSERT_TRUE(qxt::Follow(next, {{listEnd, "X"}})) << next.Report();
        ASSERT_TRUE(next.ExitsWith(0)) << next.Report();
        const qxt::Files now = DataFiles(*run.inst);
        qxt::Files before = now, after = now;
        // Both sides take their names from the files there now, and a file a snapshot lacks counts
        // as empty. A journal that was created and then emptied is therefore no difference.
        for (auto& [name, bytes] : before) bytes = run.before->count(name) ? run.before->at(name) : "";
        for (auto& [name, bytes] : after) bytes = run.reference->count(name) ? run.reference->at(name) : "";
        if (now == after) ++whole;
        else if (now == before) ++none;
        else ADD_FAILURE() << "neither before nor after:\n" << qxt::FileDifferences(after, now);
    });
    ASSERT_GT(sweep.writes, 0);
    // Both outcomes must occur. Kills early in the reversal have to leave nothing of it and later
    // ones all of it; a sweep seeing just one of the two would not have crossed the point where
    // the change becomes final.
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

TEST(ReversalInterrupted, AChargeReversalKilledAtAnyWriteIsWholeOrNotMade)
{
    // The record number is written out because the patient is only added inside the fixture;
    // Populate gives record 2. Choice 3 is doctor 2's charge, so the cross file is part of the
    // change that is interrupted.
    SweepReversal("C2", {{"Enter NUMBER of charge", "3"}, {"Is this the charge", "Y"}, {"", "X"}},
                  [](qxt::PatientData& d, long smith) { Visit(d, smith); }, "Enter NUMBER of charge");
}

TEST(ReversalInterrupted, APaymentReversalKilledAtAnyWriteIsWholeOrNotMade)
{
    SweepReversal("000002", {{"End of payment list.", "1"}, {"Is this the payment", "Y"}, {"End of payment list.", "X"}},
                  [](qxt::PatientData& d, long smith) {
                      // Choice 1 is the payment of 02/02/27. The insurance payment stays behind,
                      // so the list comes up again after the reversal and at the next start.
                      d.Append(smith, {Charge("011527", 1, "010110000", kPaid), Charge("011527", 3, "020110000", 3000),
                                       Item("020127", "PMT", "INSURANCE PAYMENT", 10000, "010200000"),
                                       pt::PaymentItem{.date = "020227", .amount = 1000, .kind = 1}});
                  },
                  "End of payment list.");
}

// A claim appended to the reversal's batch after a kill, before anyone takes
// the patient files again, stays counted in the batch: the pending change
// is finished before the append, never put back over it.
TEST(ReversalInterrupted, AClaimAppendedAfterAKilledReversalStaysInTheBatch)
{
    const qx::ChainCommon block = StationBlock("2");
    qxt::FaultCase c;
    c.program = "QXCR";
    c.programs = std::vector<std::string>{"QXCR"};
    c.fixture = [&](qxt::Installation& inst) {
        inst.InstallTestProgram("BATCHPROBE");
        const long smith = Populate(inst, block);
        qxt::PatientData data(inst, block);
        Visit(data, smith);
        inst.WriteFile("A:CROSS", Rec("\"01/01/27\"", 49));
    };
    c.opts.block = block;
    c.opts.block->TransferCode = "C2";
    c.steps = {{"Enter NUMBER of charge", "3"}, {"Is this the charge", "Y"}, {"", "X"}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        // The probe has to run before QXCR is started again, as that start would settle the
        // interrupted change and the append would no longer meet it.
        qxt::Process probe = run.inst->Start("BATCHPROBE", {.args = {"1", "1", "7"}, .block = block});
        ASSERT_TRUE(probe.ExitsWith(0)) << probe.Report();
        qxt::Process next = run.inst->Start("QXCR", c.opts);
        ASSERT_TRUE(qxt::Follow(next, {{"Enter NUMBER of charge", "X"}})) << next.Report();
        ASSERT_TRUE(next.ExitsWith(0)) << next.Report();
        const std::vector<ch::PostingRecord> batch = qxt::PatientData(*run.inst, block).BatchRecords("1");
        int kinds = 0;
        // The reversal writes kind 6 records too, so the patient number tells the claim's records
        // from its own. Kind 4 sets bit 1, kind 6 bit 2 and any other kind bit 4; the expected 3
        // means that both kinds are there and no other.
        for (const ch::PostingRecord& r : batch)
            if (r.patient == 70000) kinds |= r.kind == 4 ? 1 : r.kind == 6 ? 2 : 4;
        EXPECT_EQ(kinds, 3) << "the appended claim is in the batch after a kill at write " << run.k;
    });
    ASSERT_GT(sweep.writes, 0);
}

}  // namespace
