// QXAF, the posting of daily batches, run as a station runs it: a batch
// built through the charge library, the ledgers, balances, claim dates,
// diagnosis lists, doctors' totals, cross-posting and billing queue checked
// after, and every write of a run interrupted.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "charges/batch.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "ledger/patientledger.h"
#include "ledger/posting.h"
#include "patients/ledger.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
using qxt::Installation;
using qxt::PatientData;

// The programs QXAF may chain to, put in place as doubles so that a test can ask Recorded() which
// one a run ended in and with what block. QXCR is not among them: the tests that reverse a posting
// start the real program. A recording for QXTRAP means the run stopped on an error.
constexpr const char* kDoubles[] = {"QXMSLT", "QXTRAP", "QXAC", "QXBA", "QXPP", "QXRN", "QXDT", "QXTR"};

// TerminalNumber chooses the batch a run works on, so it must agree with the station given to
// AppendBatch. DoctorCount must match the two doctors Make writes; the test of bad records relies
// on 7 being out of range.
qx::ChainCommon Station(const std::string& station)
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.TerminalNumber = station;
    b.SingleUser = 2;
    b.DoctorCount = 2;
    return b;
}

// A doctor's totals as numbers: record 4n-2 (16 and the password), 4n-1
// (24), 4n (the text and 12).
struct Totals {
    // Indexes count from 0 while the record's fields count from 1: field 16 of the first record is
    // r1[15]. The amounts are in dollars, not the cents of the batch records, so 15000 cents
    // posted shows as 150.
    std::vector<double> r1, r2, r3;
    std::string password;
};

// Two doctors, a procedure list of one (fee 50.00), two patients (doctor 1
// and doctor 2), free locks, the programs it chains as doubles.
struct Fixture {
    // The order of these members matters: data is constructed from inst, so inst must be declared
    // before it. The constructor body runs Make once both exist.
    Installation inst;
    PatientData data{inst, Station("2")};
    long ann = 0, bob = 0;

    Fixture() { Make(inst, data, ann, bob); }

    // Static, and handed its objects, so that the kill sweep at the end can fill an Installation
    // it was given without building a Fixture. A change here therefore changes the files of both
    // kinds of test.
    static void Make(Installation& inst, PatientData& data, long& ann, long& bob)
    {
        for (const char* d : kDoubles) inst.InstallDouble(d);
        // A lock record holding "0" is free; otherwise it holds the number of the station that has
        // it, as in "3". The tests compare the whole ten-byte record afterwards to see that a run
        // gave its locks back.
        inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:NOTES", qxt::FixedRecords({"\"010126\",0", "2,3"}, 250));
        inst.WriteFile("A:DOCTORS", "");
        inst.WriteFile("A:RVS", qxt::FixedRecord("\"99213\",\"OFFICE VISIT\",50,\"1\"", 60));
        data.With([] {
            for (int n = 1; n <= 2; ++n) {
                qx::doctors::Identity id;
                id.fields[qx::doctors::kNameField] = "DR " + std::to_string(n);
                qx::doctors::WriteIdentity(n, id);
                qx::doctors::WriteZeroTotals(n, "PASSWD" + std::to_string(n));
            }
        });
        // The order of the two additions fixes the record numbers: Ann becomes patient 2 and Bob
        // patient 3. Literals further down depend on it, such as the billing queue of "2" and "3",
        // and so does the loop over patients that starts at 2.
        ann = data.Add({.name = "ALPHA, ANN", .doctor = 1});
        bob = data.Add({.name = "BETA, BOB", .doctor = 2});
    }

    // Builds one charge line whose doctor and amount are repeated in its line string, so the two
    // cannot disagree. The listed flag also picks the description: nonzero is a procedure from the
    // list, 0 a one-time charge. The amount is in cents, 5000 for 50.00.
    static ch::ChargeLineRecord Line(long rec, int doctor, int listed, const std::string& field, const std::string& code,
                                     std::int64_t cents)
    {
        return ch::MakeChargeLine({.patient = rec, .doctor = doctor, .listed = listed, .dateField = field, .code = code,
                                   .description = listed ? "OFFICE VISIT" : "LAB WORK", .charge = cents,
                                   .lineString = ch::LineString({.doctor = doctor, .answer = "Y", .charge = cents}) + "1"});
    }

    // Ann: claim dates, two diagnoses (one one-time), three charge lines
    // (a 2-unit listed one for doctor 1, a one-time one for doctor 2, a
    // listed one over 10 days), the totals of both doctors; Bob: one line.
    void ChargesBatch() const
    {
        // Twelve records, at 2 to 13 of a new batch because record 1 is the header: ten for Ann,
        // then two for Bob from record 12. Each doctor amount is the sum of that doctor's lines:
        // 100.00 + 50.00 = 150.00 for doctor 1 and 25.00 for doctor 2 on Ann. Change a line and
        // its amount must change too, or ledgers and totals no longer agree.
        ch::BatchAppend a;
        a.Add(ch::ClaimDatesRecord{.patient = ann, .referrer = 4, .part = std::string(54, 'a'), .laboratory = 5, .facility = 6})
            .Add(ch::ClaimDatesRecord{.patient = ann, .part = std::string(67, 'b') + "M"})
            .Add(ch::DiagnosisHeaderRecord{.patient = ann, .count = 2})
            .Add(ch::DiagnosisLineRecord{.patient = ann, .code = "401.9", .description = "HYPERTENSION", .index = 17})
            .Add(ch::DiagnosisLineRecord{.patient = ann, .listed = 0, .code = "V70.0", .description = "ROUTINE EXAM", .index = -1})
            .Add(Line(ann, 1, 1, ch::ServiceDateField("121526", 0, 2), "1", 10000))
            .Add(Line(ann, 2, 0, ch::ServiceDateField("121026", 0, 1), "LAB", 2500))
            .Add(Line(ann, 1, 1, ch::ServiceDateField("120126", 10, 1), "1", 5000))
            .Add(ch::DoctorAmountRecord{.patient = ann, .doctor = 1, .doctor5 = 1, .text6 = "Y", .amount = 15000})
            .Add(ch::DoctorAmountRecord{.patient = ann, .doctor = 1, .doctor5 = 2, .text6 = "Y", .amount = 2500})
            .Add(Line(bob, 2, 1, ch::ServiceDateField("121826", 0, 1), "1", 5000))
            .Add(ch::DoctorAmountRecord{.patient = bob, .doctor = 2, .doctor5 = 2, .text6 = "Y", .amount = 5000});
        data.AppendBatch("2", a);
    }

    // Ann pays in one entry: 10.00 named on the lab charge, 20.00 of
    // adjustment (kind 9) by the range 12/01 - 12/05/26 (the 10-day charge
    // of 12/01 only), 120.00 of collection (kind 13) in chain order.
    void PaymentsBatch() const
    {
        // Needs ChargesBatch posted first, since f7 names the lab charge by the link 1000001 that
        // posting gave it. The three entries come to 10.00 + 20.00 + 120.00 = 150.00 against
        // charges of 175.00, so exactly 25.00 stays open.
        ch::BatchAppend a;
        a.Add(ch::PostingRecord{.kind = 5, .patient = ann, .f4 = 1, .f6 = "122026", .f7 = "1000001", .f8 = "CHECK", .f9 = 1000})
            .Add(ch::PostingRecord{.kind = 5, .patient = ann, .f4 = 9, .f6 = "122026", .f8 = "ADJ 12/01 - 12/05/26", .f9 = 2000})
            .Add(ch::PostingRecord{.kind = 5, .patient = ann, .f4 = 13, .f6 = "122026", .f8 = "AGENCY", .f9 = 12000, .f11 = 1});
        data.AppendBatch("2", a);
    }

    // Runs QXAF to its end and expects exit code 0. Station 1 is asked nothing, so its answer is
    // ignored. Any other station is expected to get the question, which an empty batch does not
    // bring up: call this for them only with something left to post.
    qxt::Exit Post(const std::string& answer, const std::string& station = "2", std::string transfer = "") const
    {
        qx::ChainCommon b = Station(station);
        b.TransferCode = std::move(transfer);
        qxt::RunOptions o;
        o.block = b;
        qxt::Process p = inst.Start("QXAF", o);
        if (station != "1") {
            EXPECT_TRUE(p.WaitFor("Enter TOTAL number of patients you wish to update:"));
            p.Enter(answer);
        }
        const qxt::Exit e = p.Wait();
        EXPECT_EQ(e.code, 0) << p.Report();
        return e;
    }

    Totals Doctor(int n) const
    {
        Totals t;
        // Sized before the reads because each Out is tied to one element of these vectors. Growing
        // a vector after that would move its elements and leave the Outs pointing at freed memory.
        t.r1.resize(16);
        t.r2.resize(24);
        t.r3.resize(12);
        data.With([&] {
            qx::ScopedRecordFile f(qx::doctors::FileName(), qx::doctors::kRecordLength);
            std::vector<qx::Out> o1;
            for (double& v : t.r1) o1.emplace_back(v);
            o1.emplace_back(t.password);
            // The type string must match the Outs one for one: 16 numbers and a string here, 24
            // numbers next, then a string and 12 numbers. The string in the third record is read
            // only to get past it and is dropped.
            qx::ReadRecord(f.no(), qx::doctors::TotalsRecord1(n), std::string(16, 'r') + "s", o1);
            std::vector<qx::Out> o2;
            for (double& v : t.r2) o2.emplace_back(v);
            qx::ReadRecord(f.no(), qx::doctors::TotalsRecord2(n), std::string(24, 'r'), o2);
            std::string text;
            std::vector<qx::Out> o3{text};
            for (double& v : t.r3) o3.emplace_back(v);
            qx::ReadRecord(f.no(), qx::doctors::TotalsRecord3(n), "s" + std::string(12, 'r'), o3);
        });
        return t;
    }

    // Gives every record of a file, trimmed, or an empty list when the file does not exist.
    // Element k - 1 holds record k, so [1] of A:DOCTORS is record 2, the first totals record of
    // doctor 1 (4 x 1 - 2), and [1] of A:CROSS is the first entry after its date record.
    std::vector<std::string> Records(const std::string& designator, int length, const std::string& types) const
    {
        std::vector<std::string> out;
        data.With([&] {
            if (!qx::FileExists(designator)) return;
            qx::ScopedRecordFile f(designator, length);
            for (long k = 1; k <= qx::RecordCount(f.no()); ++k) {
                std::string raw;
                qx::ReadRawRecord(f.no(), k, raw);
                out.push_back(qx::Trim(raw));
            }
        });
        (void)types;
        return out;
    }

    // Looks at station 2's batch alone. The header's two numbers are the next free record and the
    // next record to post; the batch is used up when they are equal. {15, 12} means that records
    // 12 to 14 are still to be gone through.
    ch::BatchHeader BatchHeader() const
    {
        ch::BatchHeader h;
        data.With([&] {
            qx::ScopedRecordFile f(ch::BatchName("2"), ch::kBatchLength);
            h = qx::schema::ReadSchema<ch::BatchHeader>(f.no(), 1);
        });
        return h;
    }
};

// Posts in two steps so that the state between them can be checked: "1" must stop after Ann's
// group and leave Bob's untouched, then "ALL" must take up at Bob without posting Ann again.
TEST(Qxaf, ACountOfOnePostsTheFirstPatientAndAllTheRest)
{
    Fixture f;
    f.ChargesBatch();  // records 2 to 13
    const std::string passwordRecord = f.Records("A:DOCTORS", 255, "")[1];

    f.Post("1");
    EXPECT_EQ(f.BatchHeader(), (ch::BatchHeader{15, 12})) << "one audit appended, Bob's charge next";
    // 100.00 + 25.00 + 50.00 = 175.00, in cents. Bob's balance must still be 0 because his records
    // come after the one patient asked for.
    EXPECT_EQ(f.data.Balance(f.ann), 17500);
    EXPECT_EQ(f.data.Balance(f.bob), 0);
    const pt::PatientRecord ann = f.data.Patient(f.ann);
    EXPECT_EQ(ann.ledgerHead, "0000001");
    EXPECT_EQ(ann.ledgerTail, "0000002");
    EXPECT_EQ(ann.postingLink, "0000001");
    EXPECT_EQ(ann.dxList, "000001");
    // The chain keeps the order of the batch, not of the service dates. Listed charges and
    // one-time charges are numbered apart, from 0000001 and from 1000001, so the lab charge sits
    // between the two listed ones as 1000001 and the tail is 0000002.
    const pt::ChainWalk walk = f.data.Walk(f.ann);
    ASSERT_EQ(walk.items.size(), 3u) << walk.damage;
    EXPECT_EQ(walk.items[0].Link(), "0000001");
    EXPECT_EQ(walk.items[1].Link(), "1000001");
    EXPECT_EQ(walk.items[2].Link(), "0000002");
    // A listed charge comes back as a ChargeItem and a one-time charge as an AccountItem. std::get
    // throws on the wrong kind, so the index used must fit the order checked just above.
    const auto& visit = std::get<pt::ChargeItem>(walk.items[0].data);
    EXPECT_EQ(visit.date, "121526");
    EXPECT_EQ(visit.units, 2);
    EXPECT_EQ(std::get<pt::ChargeItem>(walk.items[2].data).date, "120126 10");
    EXPECT_EQ(std::get<pt::AccountItem>(walk.items[1].data).amount, 2500);
    const pt::DatesRecord d = f.data.Dates(f.ann);
    // The two claim-date records are joined, 54 characters and then 67, and the link of the first
    // new charge is put in before the closing M. The second record leaves the referrer, laboratory
    // and facility unset, and those of the first must survive it.
    EXPECT_EQ(d.claim, std::string(54, 'a') + std::string(67, 'b') + "0000001M");
    EXPECT_EQ(d.referrer, 4);
    EXPECT_EQ(d.laboratory, 5);
    EXPECT_EQ(d.facility, 6);
    // The listed diagnosis is stored by its index, 17. The one-time diagnosis gets a number from
    // 1000001 instead, and its code and text go to D:OTODX.
    EXPECT_EQ(f.Records("D:DXLIST", 25, ""), (std::vector<std::string>{"17,2,2", "1000001,2,0"}));
    EXPECT_EQ(f.Records("D:OTODX", 50, ""), (std::vector<std::string>{R"("V70.0","ROUTINE EXAM",2)"}));

    const Totals d1 = f.Doctor(1), d2 = f.Doctor(2);
    // A charge goes into fields 1 to 3 and into field 16: 100.00 + 50.00 = 150 for doctor 1. The
    // lab charge goes to doctor 2 although Ann is doctor 1's patient, which is also why A:CROSS
    // gets its one entry of 25.
    EXPECT_EQ(std::vector<double>(d1.r1.begin(), d1.r1.begin() + 3), (std::vector<double>{150, 150, 150}));
    EXPECT_EQ(d1.r1[15], 150);
    EXPECT_EQ(d2.r1[0], 25);
    EXPECT_EQ(d1.password, "PASSWD1");
    EXPECT_EQ(f.Records("A:CROSS", 49, ""), (std::vector<std::string>{R"("12/31/26")", "1,2,25,0,0,2"}));
    EXPECT_EQ(f.Records("C:BILLING", 10, ""), (std::vector<std::string>{"2"}));
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_TRUE(f.inst.Recorded("QXMSLT"));

    f.Post("ALL");
    // The second run adds Bob's audit at record 15, so the next free record is 16, and the audits
    // themselves are not left over as work to post.
    EXPECT_EQ(f.BatchHeader(), (ch::BatchHeader{16, 16}));
    EXPECT_EQ(f.data.Balance(f.bob), 5000);
    EXPECT_EQ(f.Doctor(2).r1[0], 75);
    EXPECT_EQ(f.Doctor(2).r1[15], 75);
    EXPECT_EQ(f.Records("C:BILLING", 10, ""), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(f.Records("A:CROSS", 49, "").size(), 2u) << "Bob's own doctor: no cross entry";
    // The totals record keeps its password bytes.
    const std::string after = f.Records("A:DOCTORS", 255, "")[1];
    // Compared from the first quote on, because the 16 numbers before the password have changed
    // with the posting and only the quoted text has to stay as it was.
    EXPECT_EQ(after.substr(after.find('"')), passwordRecord.substr(passwordRecord.find('"')));
    // The audits: Ann's charges at 14, Bob's at 15.
    const auto batch = f.data.BatchRecords("2");
    // BatchRecords leaves out the header, so element i is record i + 2: Ann's audit at record 14
    // is batch[12]. Its f7 and f8 are the first and last listed charge the run posted for her.
    ASSERT_EQ(batch.size(), 14u);
    EXPECT_EQ(batch[12].kind, 1);
    EXPECT_EQ(batch[12].f7, "0000001");
    EXPECT_EQ(batch[12].f8, "0000002");
    EXPECT_EQ(batch[13].patient, f.bob);
}

// Follows 150.00 of payments by hand. The lab charge gets its named 10.00 (15.00 left) and the
// 12/01 charge 20.00 by range (30.00 left). The 120.00 then goes down the chain: 100.00 to the
// visit, 15.00 to the lab charge, 5.00 to the 12/01 charge, leaving 25.00 open there.
TEST(Qxaf, EachCentOfAPaymentIsCreditedOnceToTheDoctorOfWhatItPays)
{
    Fixture f;
    f.ChargesBatch();
    f.Post("ALL");
    f.PaymentsBatch();
    // Taken after the charges are posted and before the payments, so that the differences below
    // show the payments alone.
    const Totals b1 = f.Doctor(1), b2 = f.Doctor(2);
    f.Post("ALL");

    EXPECT_EQ(f.data.Balance(f.ann), 17500 - 15000);
    const pt::ChainWalk walk = f.data.Walk(f.ann);
    ASSERT_EQ(walk.items.size(), 6u) << walk.damage;
    EXPECT_EQ(std::get<pt::ChargeItem>(walk.items[0].data).open, pt::kPaidInFull);
    EXPECT_EQ(std::get<pt::AccountItem>(walk.items[1].data).open, pt::kPaidInFull);
    EXPECT_EQ(std::get<pt::ChargeItem>(walk.items[2].data).open, 2500) << "50.00 - 20.00 by range - 5.00 in chain order";
    EXPECT_EQ(std::get<pt::PaymentItem>(walk.items[3].data).amount, 1000);

    const Totals a1 = f.Doctor(1), a2 = f.Doctor(2);
    // Takes the field number as the records count it, from 1, and gives the change in dollars.
    auto moved = [](const std::vector<double>& a, const std::vector<double>& b, std::size_t field) {
        return a[field - 1] - b[field - 1];
    };
    // Kind 1 in 4n-2 4-6, kind 9 in 4n-1 10-12, kind 13 in 4n 2-4.
    EXPECT_EQ(moved(a2.r1, b2.r1, 4), 10);
    EXPECT_EQ(moved(a1.r1, b1.r1, 4), 0);
    EXPECT_EQ(moved(a1.r2, b1.r2, 10), 20);
    EXPECT_EQ(moved(a1.r2, b1.r2, 12), 20);
    // The 120.00 of kind 13 splits by whose charge it paid: 100.00 + 5.00 to doctor 1 and 15.00 to
    // doctor 2. The 20.00 of kind 9 went wholly to doctor 1's charge.
    EXPECT_EQ(moved(a1.r3, b1.r3, 2), 105);
    EXPECT_EQ(moved(a2.r3, b2.r3, 2), 15);
    // Field 16 rises with charges and falls with what is credited: 20 + 105 = 125 for doctor 1 and
    // 10 + 15 = 25 for doctor 2.
    EXPECT_EQ(moved(a1.r1, b1.r1, 16), -125);
    EXPECT_EQ(moved(a2.r1, b2.r1, 16), -25);
    EXPECT_EQ(moved(a1.r1, b1.r1, 1), 0) << "payments bill nothing";
    // The fourth number has gone from 0 to 25, the 10.00 and 15.00 that reached doctor 2 from
    // doctor 1's patient, so it now equals the 25 charged.
    EXPECT_EQ(f.Records("A:CROSS", 49, "")[1], "1,2,25,25,0,2");
    // Audits: the payment items (kind 2), then what went to doctor 2 (kind 7).
    const auto batch = f.data.BatchRecords("2");
    std::vector<std::pair<long, std::int64_t>> sevens;
    for (const auto& r : batch)
        if (r.kind == 7) sevens.emplace_back(ch::PostingRecord::Whole(r.f9), r.f11);
    // One kind 7 audit for each payment that reached doctor 2, with the payment's kind and the
    // cents: 10.00 of kind 1 and 15.00 of kind 13. The kind 9 entry has none because its whole
    // amount stayed with doctor 1.
    EXPECT_EQ(sevens, (std::vector<std::pair<long, std::int64_t>>{{1, 1000}, {13, 1500}}));
    EXPECT_EQ(f.BatchHeader().Empty(), true);
}

// Payments distributed in chain order, the newest reversed by the reversal
// program: every charge, doctor's field and cross-posting entry it moved is
// as if it had never been posted.
TEST(Qxaf, APostedPaymentReversedLeavesEverythingAsIfNeverPosted)
{
    auto payments = [](const Fixture& f, bool second) {
        ch::BatchAppend a;
        a.Add(ch::PostingRecord{.kind = 5, .patient = f.ann, .f4 = 1, .f6 = "122026", .f8 = "CHECK", .f9 = 1000, .f11 = 1});
        if (second)
            a.Add(ch::PostingRecord{.kind = 5, .patient = f.ann, .f4 = 13, .f6 = "122126", .f8 = "CARD", .f9 = 12000, .f11 = 1});
        f.data.AppendBatch("2", a);
    };
    // The twin gets the same charges and the first payment but never the second, and so holds the
    // state that the reversal must bring back. Comparing with it avoids working out each expected
    // field by hand.
    Fixture f, twin;
    for (Fixture* x : {&f, &twin}) {
        x->ChargesBatch();
        x->Post("ALL");
        payments(*x, x == &f);
        x->Post("ALL");
    }
    // Shows that the second payment of 120.00 was posted in full on one side only. Without this
    // the comparisons below could hold with nothing to reverse.
    ASSERT_EQ(twin.data.Balance(twin.ann) - f.data.Balance(f.ann), 12000);

    qx::ChainCommon b = Station("2");
    b.TransferCode = pt::Digits(f.ann, 6);
    qxt::RunOptions o;
    o.block = b;
    qxt::Process p = f.inst.Start("QXCR", o);
    ASSERT_TRUE(p.WaitFor("End of payment list.")) << p.Report();
    // The newest payment is listed first, so choice 1 is the 12/21 card payment that only this
    // installation has.
    ASSERT_TRUE(p.screen().Contains("  1) 12/21/26    Charge Card")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"End of payment list.", "1"}, {"Is this the payment you wish to reverse?", "Y"}}))
        << p.Report();
    // It starts again with the payment that is left.
    ASSERT_TRUE(p.WaitFor("End of payment list.")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("  1) 12/20/26    Personal CK")) << p.Report();
    EXPECT_FALSE(p.screen().Contains("  2) ")) << p.Report();
    p.Enter("X");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    ASSERT_TRUE(f.inst.Recorded("QXPP"));

    EXPECT_EQ(f.data.Balance(f.ann), twin.data.Balance(twin.ann));
    const pt::ChainWalk reversed = f.data.Walk(f.ann), never = twin.data.Walk(twin.ann);
    ASSERT_EQ(reversed.items.size(), never.items.size() + 2) << "the payment and its reversal";
    // Elements 0 and 2 are listed charges and element 1 the one-time lab charge, which is held as
    // another type and is compared on its own below.
    for (std::size_t i : {0, 2})
        EXPECT_EQ(std::get<pt::ChargeItem>(reversed.items[i].data).open, std::get<pt::ChargeItem>(never.items[i].data).open)
            << "charge " << i;
    EXPECT_EQ(std::get<pt::AccountItem>(reversed.items[1].data).open, std::get<pt::AccountItem>(never.items[1].data).open);
    for (int n = 1; n <= 2; ++n) {
        const Totals r = f.Doctor(n), t = twin.Doctor(n);
        // An exact comparison of doubles: undoing a payment must bring each field back to the very
        // same value, not just near it.
        EXPECT_EQ(r.r1, t.r1) << "doctor " << n;
        EXPECT_EQ(r.r2, t.r2) << "doctor " << n;
        EXPECT_EQ(r.r3, t.r3) << "doctor " << n;
    }
    EXPECT_EQ(f.Records("A:CROSS", 49, ""), twin.Records("A:CROSS", 49, ""));
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

TEST(Qxaf, AReversedTotalAndBadRecordsArePassedOver)
{
    Fixture f;
    // Five records, each to be passed over: a total marked "X", an amount and a charge for patient
    // 99 who does not exist, a doctor number above the two there are, and a posting of kind 15.
    ch::BatchAppend a;
    a.Add(ch::DoctorAmountRecord{.patient = f.ann, .doctor = 1, .doctor5 = 2, .text6 = "X", .amount = -2500})
        .Add(ch::DoctorAmountRecord{.patient = 99, .doctor = 1, .doctor5 = 1, .text6 = "Y", .amount = 100})
        .Add(Fixture::Line(99, 1, 1, ch::ServiceDateField("121526", 0, 1), "1", 100))
        .Add(ch::DoctorAmountRecord{.patient = f.bob, .doctor = 2, .doctor5 = 7, .text6 = "Y", .amount = 100})
        .Add(ch::PostingRecord{.kind = 5, .patient = f.bob, .f4 = 15, .f6 = "122026", .f8 = "?", .f9 = 100});
    f.data.AppendBatch("2", a);
    const auto before = qxt::Snapshot(f.inst);
    f.Post("ALL");
    const auto after = qxt::Snapshot(f.inst);
    // Only files present before the run are compared, as the run may make a file that was not
    // there. Snapshot names are written with a slash, A/DOCTORS for A:DOCTORS. A file that
    // vanished makes at() throw and so fails the test.
    for (const char* file : {"A/DOCTORS", "C/PMAS", "D/ACCOUNTS", "A/CROSS"})
        if (before.count(file)) {
            EXPECT_EQ(after.at(file), before.at(file)) << file;
        }
    // The records passed over still count as dealt with: five records at 2 to 6 leave both numbers
    // at 7. If they did not, the next run would meet them again.
    EXPECT_EQ(f.BatchHeader(), (ch::BatchHeader{7, 7}));
}

// A doctor's totals that would no longer fit their record stop the run at
// that group with nothing of it written (nor of the groups gathered with
// it); once corrected, the next run posts them all.
TEST(Qxaf, ATotalsRecordThatWouldOverflowStopsItsGroupUntilCorrected)
{
    Fixture f;
    f.ChargesBatch();
    // 16 zeros and a password of 215 fill 249 of the 253 characters; the
    // charges' 150 in four fields need 8 more.
    f.data.With([] { qx::doctors::WriteZeroTotals(1, std::string(215, 'P')); });
    const qxt::Files before = qxt::Snapshot(f.inst);
    {
        qxt::RunOptions o;
        o.block = Station("2");
        qxt::Process p = f.inst.Start("QXAF", o);
        ASSERT_TRUE(qxt::Follow(p, {{"Enter TOTAL number of patients you wish to update:", "ALL"}}));
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    }
    const auto trap = f.inst.Recorded("QXTRAP");
    ASSERT_TRUE(trap);
    EXPECT_EQ(trap->block.ErrorCode, "ER");
    const qxt::Files after = qxt::Snapshot(f.inst);
    EXPECT_EQ(after.at("A/DOCTORS"), before.at("A/DOCTORS"));
    EXPECT_EQ(f.Records("A:CROSS", 49, ""), (std::vector<std::string>{R"("12/31/26")"})) << "made, no entry";
    // Record 2 is still the next to post and 14 the next free one, so no audit was appended
    // either. This is what lets the later run start the whole batch over without posting anything
    // twice.
    EXPECT_EQ(f.BatchHeader(), (ch::BatchHeader{14, 2})) << "the run's groups not counted posted";
    EXPECT_EQ(f.data.Balance(f.ann), 0);
    EXPECT_EQ(f.data.Balance(f.bob), 0);
    EXPECT_EQ(f.data.Walk(f.ann).items.size(), 0u) << "the groups before it are posted by the next run";

    f.data.With([] { qx::doctors::WriteZeroTotals(1, "PASSWD1"); });
    f.Post("ALL");
    EXPECT_TRUE(f.BatchHeader().Empty());
    const Totals d1 = f.Doctor(1);
    EXPECT_EQ(std::vector<double>(d1.r1.begin(), d1.r1.begin() + 3), (std::vector<double>{150, 150, 150}));
    EXPECT_EQ(f.data.Balance(f.ann), 17500);
    EXPECT_EQ(f.data.Balance(f.bob), 5000);
    EXPECT_EQ(f.Records("A:CROSS", 49, ""), (std::vector<std::string>{R"("12/31/26")", "1,2,25,0,0,2"}));
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// Each file posting keeps made when it alone is missing, holding what the
// run put there.
TEST(Qxaf, AMissingPostingFileIsMadeWithWhatTheRunPutsThere)
{
    const struct {
        std::string file;
        int length;
        std::vector<std::string> records;
    } cases[] = {
        {"A:CROSS", 49, {R"("12/31/26")", "1,2,25,0,0,2"}},
        {"C:BILLING", 10, {"2", "3"}},
        {"D:DXLIST", 25, {"17,2,2", "1000001,2,0"}},
        {"D:OTODX", 50, {R"("V70.0","ROUTINE EXAM",2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Fixture f;
        // Makes all the posting files first and then deletes one, so that each case starts with
        // exactly one of them absent. The assertion on DeleteFile also proves that the file had
        // been made.
        f.data.With([] { qx::posting::CreateMissingPostingFiles(); });
        ASSERT_TRUE(f.inst.DeleteFile(c.file));
        f.ChargesBatch();
        f.Post("ALL");
        EXPECT_TRUE(f.BatchHeader().Empty());
        EXPECT_EQ(f.Records(c.file, c.length, ""), c.records);
        EXPECT_FALSE(f.inst.Recorded("QXTRAP"));
    }
}

TEST(Qxaf, EachExitReachesItsProgram)
{
    // With no batch written, the run has nothing to post and goes straight on to the program that
    // the transfer code picks. An empty code leads to QXMSLT.
    const struct {
        std::string transfer, program;
    } cases[] = {{"PP", "QXPP"}, {"BA", "QXBA"}, {"", "QXMSLT"}};
    for (const auto& c : cases) {
        Fixture f;
        qx::ChainCommon b = Station("2");
        b.TransferCode = c.transfer;
        qxt::RunOptions o;
        o.block = b;
        qxt::Process p = f.inst.Start("QXAF", o);
        ASSERT_TRUE(p.WaitFor("THERE ARE NO TRANSACTIONS TO BE APPENDED")) << c.program;
        EXPECT_EQ(p.Wait().code, 0);
        ASSERT_TRUE(f.inst.Recorded(c.program)) << c.program;
        if (c.transfer == "BA") {
            // The code has done its work once the program is chosen and must arrive blank.
            EXPECT_EQ(f.inst.Recorded(c.program)->block.TransferCode, "");
        }
    }
}

TEST(Qxaf, AHeldDoctorsLockGivesThePatientLockBackAndPostingStartsAgain)
{
    Fixture f;
    f.ChargesBatch();
    // Held in the name of station 3, so the run gets the patient lock but not this one. It has to
    // give the first lock back instead of keeping it while it waits.
    f.inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"3\"", 10));
    qxt::RunOptions o;
    o.block = Station("2");
    qxt::Process p = f.inst.Start("QXAF", o);
    ASSERT_TRUE(p.WaitFor("Enter TOTAL number of patients you wish to update:"));
    p.Enter("ALL");
    ASSERT_TRUE(p.WaitForInput());  // asked again: back at the start
    // Looked for in everything the program has written, since the screen may by now show only the
    // question asked again.
    ASSERT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO DOCTORS FILES"), std::string::npos) << p.Report();
    ASSERT_TRUE(p.screen().Contains("Enter TOTAL number of patients you wish to update:"));
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"3\"", 10)) << "another station's lock is left";
    EXPECT_EQ(f.data.Balance(f.ann), 0);
    // The same process goes on from here: with the lock free, a second answer posts the batch in
    // full, which shows that the failed try left nothing half done.
    f.inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"0\"", 10));
    p.Enter("ALL");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(f.data.Balance(f.ann), 17500);
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
}

TEST(Qxaf, TheFinalUpdateWaitsForEveryOtherTerminalThenPostsTheirBatches)
{
    Fixture f;
    f.ChargesBatch();
    ch::BatchAppend three;
    three.Add(Fixture::Line(f.bob, 2, 1, ch::ServiceDateField("121926", 0, 1), "1", 5000));
    f.data.AppendBatch("3", three);
    qx::ChainCommon b = Station("1");
    // Station 1 with this program code asks for the final update, which takes in the batches of
    // the other stations as well as its own.
    b.ProgramCode = "TR";
    qxt::RunOptions o;
    o.block = b;

    // Record n is terminal n: station 1 is logged on itself, 2 is off and 3 is still on, which is
    // enough to hold the update back. The snapshot is taken after this write so that it counts as
    // part of the starting state.
    f.inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "0", "1"}, 10));
    const auto before = qxt::Snapshot(f.inst);
    {
        qxt::Process p = f.inst.Start("QXAF", o);
        ASSERT_TRUE(p.WaitFor("WARNING:  All other terminals MUST be logged off before final"));
        ASSERT_TRUE(p.ExitsWith(0));
    }
    EXPECT_TRUE(f.inst.Recorded("QXMSLT"));
    qxt::Files after = qxt::Snapshot(f.inst);
    // The double's own recording is the one file expected to be new, so it is taken out before the
    // two states are compared.
    after.erase("RECORDED.QXMSLT");
    EXPECT_EQ(qxt::FileDifferences(before, after), "") << "nothing written";

    f.inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "0", "0"}, 10));
    qxt::Process p = f.inst.Start("QXAF", o);
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_TRUE(f.inst.Recorded("QXTR"));
    EXPECT_EQ(f.data.Balance(f.ann), 17500);
    // 50.00 from station 2's batch and 50.00 from station 3's, both posted by the one run.
    EXPECT_EQ(f.data.Balance(f.bob), 10000);
    EXPECT_TRUE(f.BatchHeader().Empty());
    EXPECT_EQ(f.inst.ReadFile("A:LKFILE"), qxt::FixedRecords({"1", "1", "1"}, 10)) << "stations 2 and 3 stay marked";
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

TEST(Qxaf, StationOnePostsAtOnceAndOffersARecallAfterChargeEntry)
{
    const struct {
        std::string followUp, answer, program;
    } cases[] = {{"11", "Y", "QXRN"}, {"11", "N", "QXAC"}, {"01", "Y", "QXDT"}, {"00", "", "QXAC"}};
    for (const auto& c : cases) {
        Fixture f;
        ch::BatchAppend a;
        a.Add(Fixture::Line(f.ann, 1, 1, ch::ServiceDateField("121526", 0, 1), "1", 5000));
        f.data.AppendBatch("1", a);
        qx::ChainCommon b = Station("1");
        b.TransferCode = "AC";
        b.FollowUpPrompts = c.followUp;
        qxt::RunOptions o;
        o.block = b;
        qxt::Process p = f.inst.Start("QXAF", o);
        if (!c.answer.empty()) {
            ASSERT_TRUE(p.WaitFor(c.program == "QXDT" ? "Would you like to enter drug treatments?"
                                                      : "Would you like to set a recall?")) << c.program;
            // Waits until the program reads the keyboard, so that row 15 is looked at when the
            // screen is complete.
            ASSERT_TRUE(p.WaitForInput()) << p.Report();
            // The question's line holds the question alone, no progress text.
            EXPECT_EQ(p.screen().Row(15).find("- -"), std::string::npos) << p.Report();
            p.Enter(c.answer);
        }
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_EQ(f.data.Balance(f.ann), 5000) << c.program;
        const auto rec = f.inst.Recorded(c.program);
        ASSERT_TRUE(rec) << c.program << p.Report();
        // The patient's number is handed over in TransferText1 to QXDT but in TransferCode to
        // QXRN. QXAC must get a blank TransferCode.
        const std::string handed = c.program == "QXRN"   ? rec->block.TransferCode
                                   : c.program == "QXDT" ? rec->block.TransferText1
                                                         : rec->block.TransferCode;
        EXPECT_EQ(handed, c.program == "QXAC" ? "" : std::to_string(f.ann)) << c.program;
    }
}

// Station 2 posts 500 patients while stations 3 and 4 enter claims into
// their batches, station 1 enters a claim and posts it at once, and station
// 5 reverses a posted charge; then 3 and 4 post. Every claim is posted once,
// every chain is whole and sums to its balance, and the locks are free.
TEST(Qxaf, PostingBesideChargeEntryAndReversalOnOtherStations)
{
    Fixture f;
    std::vector<long> many;
    for (int i = 0; i < 500; ++i) many.push_back(f.data.Add({.name = "PATIENT, NO" + std::to_string(i), .doctor = 1 + i % 2}));
    std::map<long, int> claims;  // claims entered per patient
    // Counts the claim as it builds it, so each result must be appended to exactly one batch, or
    // the counts checked at the end will be off.
    auto claim = [&](long rec, int doctor) {
        ch::BatchAppend a;
        a.Add(Fixture::Line(rec, doctor, 1, ch::ServiceDateField("121526", 0, 1), "1", 5000))
            .Add(ch::DoctorAmountRecord{.patient = rec, .doctor = doctor, .doctor5 = doctor, .text6 = "Y", .amount = 5000});
        ++claims[rec];
        return a;
    };
    // A charge of Ann's posted before, for station 5 to reverse.
    f.data.AppendBatch("5", claim(f.ann, 1));
    f.Post("ALL", "5");
    {
        // Gathers the 500 claims into a single append of 1000 records, a charge line and a doctor
        // amount each, so that station 2's run lasts long enough for the other stations to work
        // beside it.
        ch::BatchAppend a;
        for (std::size_t i = 0; i < many.size(); ++i) {
            const ch::BatchAppend one = claim(many[i], 1 + static_cast<int>(i % 2));
            for (const std::string& t : one.Texts()) a.AddText(t);
        }
        f.data.AppendBatch("2", a);
    }

    auto start = [&](const std::string& program, const std::string& station, const std::string& transfer) {
        qx::ChainCommon b = Station(station);
        b.TransferCode = transfer;
        qxt::RunOptions o;
        o.block = b;
        o.timeout = qxt::Ms(120000);
        return f.inst.Start(program, o);
    };
    qxt::Process posting = start("QXAF", "2", "");
    ASSERT_TRUE(qxt::Follow(posting, {{"Enter TOTAL number of patients you wish to update:", "ALL"}}));

    // Station 5 reverses Ann's charge; station 1 posts its claim at once.
    qxt::Process reversal = start("QXCR", "5", "C" + std::to_string(f.ann));
    f.data.With([&] { ch::AppendToBatch("1", claim(f.bob, 2), true); });
    qxt::Process stationOne = start("QXAF", "1", "");
    // Stations 3 and 4 keep entering claims while station 2 posts.
    for (std::size_t i = 0; i < many.size() / 2 && (i < 40 || posting.Running()); ++i) {
        f.data.AppendBatch("3", claim(many[i], 1 + static_cast<int>(i % 2)));
        f.data.AppendBatch("4", claim(many[499 - i], 1 + static_cast<int>((499 - i) % 2)));
    }
    // The reversal was started before the loop but is answered only now, so station 5 sits at its
    // question while the others enter claims.
    ASSERT_TRUE(qxt::Follow(reversal, {{"Enter NUMBER of charge , or press RETURN", "1"},
                                       {"Is this the charge you wish to reverse?", "Y"}}))
        << reversal.Report();
    ASSERT_TRUE(reversal.ExitsWith(0)) << reversal.Report();
    ASSERT_TRUE(stationOne.ExitsWith(0)) << stationOne.Report();
    ASSERT_TRUE(posting.ExitsWith(0)) << posting.Report();
    f.Post("ALL", "3");
    f.Post("ALL", "4");
    EXPECT_FALSE(f.inst.Recorded("QXTRAP"));

    // The reversal's audits may have come after station 1 posted: it posts again.
    f.Post("", "1");
    // Ann has one reversal; reading the map for another patient gives 0. The number of items
    // expected is thus claims plus reversals, 1 + 1 = 2 for her.
    std::map<long, int> reversed{{f.ann, 1}};
    long next = 0;
    f.data.With([&] {
        for (const std::string station : {"1", "2", "3", "4", "5"})
            EXPECT_TRUE(ch::ReadBatchHeader(station).Empty()) << station;
        // The number the next new patient would get, so the loop below stops after the last one
        // added.
        next = pt::PatientMaster().ReadHeader().pmas;
    });
    for (long rec = 2; rec < next; ++rec) {
        const pt::ChainWalk walk = f.data.Walk(rec);
        EXPECT_EQ(walk.damage, "") << rec;
        int charges = 0;
        for (const auto& item : walk.items) charges += std::holds_alternative<pt::ChargeItem>(item.data) ? 1 : 0;
        EXPECT_EQ(charges, claims[rec]) << "each claim posted once: " << rec;
        EXPECT_EQ(static_cast<int>(walk.items.size()), claims[rec] + reversed[rec]) << rec;
        std::int64_t sum = 0;
        f.data.With([&] {
            // Adds up the ledger item by item instead of using the balance, so that a balance
            // updated without its item, or the other way round, shows up.
            qx::ledger::LedgerSources src;
            for (const auto& item : qx::ledger::ReadLedger(src, rec).items) sum += item.value;
        });
        EXPECT_EQ(sum, f.data.Balance(rec)) << "the balance is its ledger's sum: " << rec;
    }
    for (const char* lock : {"A:PMSLOCK", "A:DOCLOCK"}) EXPECT_EQ(f.inst.ReadFile(lock), qxt::FixedRecord("\"0\"", 10)) << lock;
}

// Killed at every write of a run, then run again: the files are those of a
// run never stopped, every cent once.
TEST(Qxaf, KilledAtEveryWriteARerunGivesTheUninterruptedFiles)
{
    qxt::FaultCase c;
    c.program = "QXAF";
    c.opts.block = Station("2");
    c.steps = {{"Enter TOTAL number of patients you wish to update:", "ALL"}};
    // Builds the starting files afresh in the installation it is given, and must write the same
    // bytes each time, because the interrupted runs are compared with an uninterrupted one.
    c.fixture = [](Installation& inst) {
        PatientData data(inst, Station("2"));
        long ann = 0, bob = 0;
        Fixture::Make(inst, data, ann, bob);
        // Charges posted first, then charges and payments in one batch.
        ch::BatchAppend a;
        // One batch that touches as many files as it can: charges for both doctors, a one-time
        // diagnosis, a payment spread over the charges, and a second patient so that there is more
        // than one group to stop between.
        a.Add(Fixture::Line(ann, 2, 0, ch::ServiceDateField("121026", 0, 1), "LAB", 2500))
            .Add(Fixture::Line(ann, 1, 1, ch::ServiceDateField("121526", 0, 2), "1", 10000))
            .Add(ch::DoctorAmountRecord{.patient = ann, .doctor = 1, .doctor5 = 2, .text6 = "Y", .amount = 2500})
            .Add(ch::DoctorAmountRecord{.patient = ann, .doctor = 1, .doctor5 = 1, .text6 = "Y", .amount = 10000})
            .Add(ch::DiagnosisHeaderRecord{.patient = ann, .count = 1})
            .Add(ch::DiagnosisLineRecord{.patient = ann, .listed = 0, .code = "V70.0", .description = "EXAM", .index = -1})
            .Add(ch::PostingRecord{.kind = 5, .patient = ann, .f4 = 2, .f6 = "122026", .f8 = "INS", .f9 = 6000, .f11 = 1})
            .Add(Fixture::Line(bob, 2, 1, ch::ServiceDateField("121826", 0, 1), "1", 5000))
            .Add(ch::DoctorAmountRecord{.patient = bob, .doctor = 2, .doctor5 = 2, .text6 = "Y", .amount = 5000});
        data.AppendBatch("2", a);
    };
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        // Where the run was not killed there is nothing to recover, so only the killed ones are
        // started again.
        if (!run.killed) return;
        qxt::RunOptions o;
        o.block = Station("2");
        qxt::Process p = run.inst->Start("QXAF", o);
        // A run killed before its first group committed still finds the batch to post.
        if (p.WaitFor("Enter TOTAL number of patients you wish to update:", qxt::Ms(3000))) p.Enter("ALL");
        EXPECT_EQ(p.Wait().code, 0) << p.Report();
        EXPECT_FALSE(run.inst->Recorded("QXTRAP")) << p.Report();
        // A rerun that finds an empty batch has no posting to do, so a journal left by the killed
        // run may still be there. In every other case a journal left behind counts as a
        // difference.
        const bool nothingLeft = p.screen().Contains("THERE ARE NO TRANSACTIONS TO BE APPENDED");
        qxt::Files now = qxt::Snapshot(*run.inst);
        qxt::Files ref = *run.reference;
        // Left aside: the doubles' recordings, the temporary file of a
        // whole-file rewrite stopped before its rename (never read), and the
        // locks, which a killed run leaves taken for the lock reset, and a
        // journal killed after its last write but before its removal (the
        // next take of the lock finishes it; its bytes are those on disk).
        for (const char* lock : {"A/PMSLOCK", "A/DOCLOCK"}) {
            const std::string held = now.count(lock) ? now.at(lock) : "";
            // Either free or still held by station 2, the station that was killed. An absent lock
            // file reads as empty here and fails.
            EXPECT_TRUE(held == qxt::FixedRecord("\"0\"", 10) || held == qxt::FixedRecord("\"2\"", 10)) << lock;
        }
        auto aside = [&](const std::string& path) {
            const std::string base = path.substr(path.rfind('/') + 1);
            return path.find("QXMSLT") != std::string::npos || path.find("RECORD") != std::string::npos ||
                   base[0] == '.' || path == "A/PMSLOCK" || path == "A/DOCLOCK" ||
                   (path == "A/PMSLOCK.JNL" && nothingLeft);
        };
        for (auto* files : {&now, &ref})
            for (auto it = files->begin(); it != files->end();) it = aside(it->first) ? files->erase(it) : std::next(it);
        EXPECT_EQ(qxt::FileDifferences(ref, now), "");
    });
    // Guards against a sweep that passes because it hardly interrupted anything: the run must have
    // made more than 20 writes.
    EXPECT_GT(sweep.writes, 20);
}

}  // namespace
