// The daily batch as its writers append to it and posting reads it back:
// each kind's bytes, records that do not fit, concurrent appends; the
// claim string, its hand-over form and the charge work file.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "charges/batch.h"
#include "charges/claim.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/ledger.h"

namespace {

namespace ch = qx::charges;

// An installation of its own for each test, with the common block its bodies run under.
struct Batch {
    qxt::Installation inst{std::vector<std::string>{}};
    qx::ChainCommon block = qxt::PatientBlock();
    // Sets the common block afresh on each call, so a body's changes to it do not reach the next
    // one; results leave through captured variables. A failed ASSERT here returns from With only,
    // and the test goes on.
    void With(const std::function<void()>& body) const
    {
        ASSERT_TRUE(inst.WithLayer([&] {
            qx::Block() = block;
            body();
        }));
    }
};

// Appends one batch holding every kind from 1 to 9, then compares the file's bytes and the decoded
// fields with the same table.
TEST(Batch, EachKindIsWrittenAndReadBackByPostingsType)
{
    Batch b;
    ch::ChargeLineRecord line{.patient = 3, .doctor = 2, .listed = 1, .dateField = ch::ServiceDateField("120126", 3, 2),
                              .code = "17", .description = "OFFICE VISIT", .charge = 8000,
                              .lineString = ch::LineString({.doctor = 2, .place = 11, .pointers = "100",
                                                            .answer = "Y", .charge = 8000}) + "1"};
    // The same line without a charge: its record is expected to carry -99.99 in the last field,
    // where the charged line has 0.
    ch::ChargeLineRecord free = line;
    free.charge = 0;
    free.lineString = ch::LineString({.doctor = 2, .answer = "Y", .partialStatements = true, .charge = 0});
    // The parts have 54 and 68 characters, the two pieces a 122-character hand-over string is cut
    // into.
    ch::ClaimDatesRecord dates1{.patient = 3, .doctor = 2, .referrer = 4, .part = std::string(54, 'a'),
                                .laboratory = 5, .facility = 6};
    ch::ClaimDatesRecord dates2{.patient = 3, .doctor = 2, .part = std::string(68, 'b')};
    ch::PostingRecord payment{.kind = 5, .patient = 3, .f3 = 1, .f4 = 2, .f5 = 2, .f6 = "120126", .f8 = "CHECK",
                              .f9 = 2000, .f10 = "YNS"};

    // Amounts are hundredths in memory and plain numbers in the file: 12.5 is read back as 1250.
    // The reader scales fields 9 and 11 for every kind, so the index 17 comes back as 1700.
    const struct {
        std::string text;
        int kind;
        std::int64_t f9, f11;
    } rows[] = {
        {R"(1,3,1,2,0,"123126","1000001","1000001",0,"",0)", 1, 0, 0},
        {R"(2,3,1,2,0,"123126","2000001","2000002",0,"",0)", 2, 0, 0},
        {R"(3,3,1,2,2,"123126","1000004","1000004",0,"",-25)", 3, 0, -2500},
        {R"(4,3,2,1,1,"120126  3  2","17","OFFICE VISIT",80,"0211100001",0)", 4, 8000, 0},
        {R"(4,3,2,1,1,"120126  3  2","17","OFFICE VISIT",0,"021110000",-99.99)", 4, 0, -9999},
        {R"(5,3,1,2,2,"120126","","CHECK",20,"YNS",0)", 5, 2000, 0},
        {R"(6,3,1,2,2,"Y","","",0,"",80)", 6, 0, 8000},
        {R"(7,3,1,2,5,"123126","","",3,"",12.5)", 7, 300, 1250},
        {R"(8,3,1,2,4,")" + std::string(54, 'a') + R"(","","",5,"",6)", 8, 500, 600},
        {R"(8,3,1,2,0,")" + std::string(68, 'b') + R"(","","",0,"",0)", 8, 0, 0},
        {R"(9,3,2,1,2,"","","X",1,"",0)", 9, 100, 0},
        {R"(9,3,2,1,1,"401.9","ESSENTIAL HYPERTENSION","",17,"",0)", 9, 1700, 0},
        {R"(9,3,2,1,0,"V70.0","ROUTINE EXAM","",-1,"",0)", 9, -100, 0},
    };

    // The order must follow `rows`, because texts and decoded records are compared by position.
    ch::BatchAppend a;
    a.Add(ch::LedgerAuditRecord{.patient = 3, .doctor = 2, .workDate = "123126", .firstLink = "1000001",
                                .lastLink = "1000001"})
        .Add(ch::LedgerAuditRecord{.kind = 2, .patient = 3, .doctor = 2, .workDate = "123126",
                                   .firstLink = "2000001", .lastLink = "2000002"})
        .Add(ch::RefundReversalRecord{.patient = 3, .doctor = 2, .doctor5 = 2, .workDate = "123126",
                                      .link = "1000004", .link8 = "1000004", .minusAmount = -2500})
        .Add(ch::MakeChargeLine(line))
        .Add(ch::MakeChargeLine(free))
        .Add(payment)
        .Add(ch::DoctorAmountRecord{.patient = 3, .doctor = 2, .doctor5 = 2, .text6 = "Y", .amount = 8000})
        .Add(ch::DoctorAmountRecord{.kind = 7, .patient = 3, .doctor = 2, .doctor5 = 5, .text6 = "123126",
                                    .number9 = 3, .amount = 1250})
        .Add(dates1)
        .Add(dates2)
        .Add(ch::DiagnosisHeaderRecord{.patient = 3, .doctor = 2, .count = 2})
        .Add(ch::DiagnosisLineRecord{.patient = 3, .doctor = 2, .code = "401.9",
                                     .description = "ESSENTIAL HYPERTENSION", .index = 17})
        .Add(ch::DiagnosisLineRecord{.patient = 3, .doctor = 2, .listed = 0, .code = "V70.0",
                                     .description = "ROUTINE EXAM", .index = -1});
    std::vector<ch::PostingRecord> read;
    b.With([&] {
        const ch::AppendedRecords r = ch::AppendToBatch("2", a);
        // Record 1 is the header, so the first record appended to a new batch is number 2.
        EXPECT_EQ(r.first, 2);
        // The end is exclusive: 2 to 15 reads the 13 records 2-14.
        read = ch::ReadBatch("2", 2, 2 + static_cast<long>(std::size(rows)));
    });
    // The header holds the next free record, 2 + 13 = 15, and the first one not posted, 2.
    std::vector<std::string> texts{"15,2"};
    for (const auto& r : rows) texts.push_back(r.text);
    EXPECT_EQ(*b.inst.ReadFile("A:DTR2"), qxt::FixedRecords(texts, 100));
    // Must stop the test on failure, since the loop uses the same index for `rows`.
    ASSERT_EQ(read.size(), std::size(rows));
    for (std::size_t k = 0; k < read.size(); ++k) {
        SCOPED_TRACE(rows[k].text);
        EXPECT_EQ(read[k].kind, rows[k].kind);
        EXPECT_EQ(read[k].patient, 3);
        EXPECT_EQ(read[k].f9, rows[k].f9);
        EXPECT_EQ(read[k].f11, rows[k].f11);
    }
    // The date, then 3 and 2, each right-aligned in three columns.
    EXPECT_EQ(read[3].f6, "120126  3  2");
    EXPECT_EQ(read[3].f10, "0211100001");
    // Whole undoes the scaling: -100 in memory is the index -1.
    EXPECT_EQ(ch::PostingRecord::Whole(read[12].f9), -1);
}

TEST(Batch, TheLastKind8RecordFitsAtTheLargestNumbersAndALongerOneWritesNothing)
{
    Batch b;
    ch::ClaimDatesRecord last{.patient = 99999, .disk = 9, .doctor = 99, .part = std::string(68, 'x')};
    // The longest text that fits a 100-byte record here; the six-digit patient below makes it 99
    // and is refused.
    EXPECT_EQ(qx::schema::EncodeSchema(last).size(), 98u);
    b.With([&] { ch::AppendToBatch("1", ch::BatchAppend().Add(last)); });
    const std::string before = *b.inst.ReadFile("A:DTR1");
    // Offset 100 is the start of record 2: kind 8, then the first digit of the patient.
    EXPECT_EQ(before.substr(100, 3), "8,9");

    last.patient = 100000;
    std::optional<qx::Err> code;
    b.With([&] {
        code = qx::TrapAny([&] {
            ch::BatchAppend claim;
            // This record would fit by itself. It comes first to show that a later misfit keeps
            // the whole claim out of the file, header included.
            claim.Add(ch::DoctorAmountRecord{.patient = 100000, .text6 = "Y"});
            claim.Add(last);
            ch::AppendToBatch("1", claim);
        });
    });
    EXPECT_EQ(code, qx::Err::ER);
    EXPECT_EQ(*b.inst.ReadFile("A:DTR1"), before);
}

TEST(Batch, AMissingBatchIsMadeEmptyAndFirstNotPostedStaysAsRead)
{
    Batch b;
    ch::BatchHeader h;
    b.With([&] {
        // Reading the header of a missing batch gives {2, 2} without making the file; the empty
        // append below is what makes it.
        h = ch::ReadBatchHeader("1");
        EXPECT_FALSE(qx::FileExists("A:DTR1"));
        ch::AppendToBatch("1", ch::BatchAppend());
    });
    EXPECT_EQ(h, (ch::BatchHeader{2, 2}));
    EXPECT_EQ(*b.inst.ReadFile("A:DTR1"), qxt::FixedRecord("2,2", 100));
    // An unposted claim stays unposted for station 1's next append too.
    b.With([&] {
        ch::AppendToBatch("1", ch::BatchAppend().Add(ch::DoctorAmountRecord{.patient = 2, .text6 = "Y"}));
        ch::AppendToBatch("1", ch::BatchAppend().Add(ch::DoctorAmountRecord{.patient = 3, .text6 = "Y"}));
        h = ch::ReadBatchHeader("1");
    });
    // Two appends of one record each move the next free record from 2 to 4, while the first not
    // posted stays at 2.
    EXPECT_EQ(h, (ch::BatchHeader{4, 2}));
    long next = 0;
    b.With([&] {
        ch::SetFirstNotPosted("1", 3);
        EXPECT_EQ(ch::ReadBatchHeader("1"), (ch::BatchHeader{4, 3}));
        // Returns the next free record, 4, and leaves nothing waiting to be posted.
        next = ch::MarkAllPosted("1");
        h = ch::ReadBatchHeader("1");
    });
    EXPECT_EQ(next, 4);
    EXPECT_TRUE(h.Empty());
}

// Each claim is a kind 4 record followed by a kind 6 for the same patient. The two programs may
// alternate between claims but not inside one.
TEST(Batch, TwoProcessesAppendingAtOnceLoseNoClaim)
{
    Batch b;
    b.inst.InstallTestProgram("BATCHPROBE");
    qxt::RunOptions o1{.args = {"1", "500", "1"}, .block = b.block};
    qxt::RunOptions o2{.args = {"1", "500", "2"}, .block = b.block};
    o1.timeout = o2.timeout = qxt::Ms(60000);
    qxt::Process p1 = b.inst.Start("BATCHPROBE", o1);
    // Started before the first is waited for, so that their appends can overlap.
    qxt::Process p2 = b.inst.Start("BATCHPROBE", o2);
    ASSERT_TRUE(p1.ExitsWith(0));
    ASSERT_TRUE(p2.ExitsWith(0));
    ch::BatchHeader h;
    b.With([&] { h = ch::ReadBatchHeader("1"); });
    // 2000 records after the header: 2 + 2000 = 2002. An append that overwrote another's records
    // would leave the count short.
    EXPECT_EQ(h, (ch::BatchHeader{2002, 2}));
    const std::vector<ch::PostingRecord> read = qxt::PatientData(b.inst, b.block).BatchRecords("1");
    // The even count also keeps read[k + 1] in range in the loop below.
    ASSERT_EQ(read.size(), 2000u);
    std::set<long> claims;
    for (std::size_t k = 0; k < read.size(); k += 2) {
        EXPECT_EQ(read[k].kind, 4);
        EXPECT_EQ(read[k + 1].kind, 6);
        EXPECT_EQ(read[k + 1].patient, read[k].patient) << "a claim's records stay together";
        claims.insert(read[k].patient);
    }
    // Patients differ from claim to claim, so 1000 distinct numbers mean that each claim is there
    // once.
    EXPECT_EQ(claims.size(), 1000u);
}

TEST(Claim, InitialStringHandOverAndTheKind8Parts)
{
    const ch::ClaimString initial = ch::ClaimString::Initial('M');
    EXPECT_EQ(initial.Text(), qx::patients::InitialClaimString('M'));
    // Seven more than the hand-over form, which leaves out the ledger link.
    EXPECT_EQ(initial.Text().size(), 129u);
    EXPECT_EQ(initial.similar, "N");
    EXPECT_EQ(initial.condition, "1");
    EXPECT_EQ(initial.certification, "1");
    EXPECT_EQ(initial.emergency, "N");
    EXPECT_EQ(initial.document, "0");
    EXPECT_EQ(initial.program, "00");
    EXPECT_EQ(initial.ledgerLink, "0000000");

    ch::ClaimString c = initial;
    c.firstSymptom = "110126";
    c.disabilityTo = "PERM";
    c.accident = "A";
    c.accidentHour = "10A";
    c.priorAuth = "AUTH123";
    c.comment = "FELL OFF A LADDER";
    c.ledgerLink = "0000042";
    const std::string h = c.HandOver();
    ASSERT_EQ(h.size(), 122u);
    EXPECT_EQ(h.substr(0, 6), "110126");
    // Shorter values are padded with blanks to the width of their field, which keeps the later
    // offsets fixed.
    EXPECT_EQ(h.substr(24, 6), "PERM  ");
    EXPECT_EQ(h.substr(62, 3), "10A");
    EXPECT_EQ(h[121], 'M');
    // As posting rebuilds it from the two kind-8 parts: 54 characters and
    // the first 67 of the 68, the 68th the fee schedule.
    const std::string part2 = h.substr(ch::kFirstClaimPart);
    ASSERT_EQ(part2.size(), 68u);
    // 54 + 67 + 7 + 1 = 129: the ledger link goes back in just before the last character.
    const std::string rebuilt = h.substr(0, 54) + part2.substr(0, 67) + c.ledgerLink + part2.substr(67);
    EXPECT_EQ(rebuilt, c.Text());
    // The link 0000042 is not in the hand-over string, so it has to come from the second argument.
    EXPECT_EQ(ch::ClaimString::FromHandOver(h, c).Text(), c.Text());
    EXPECT_EQ(ch::ClaimString::FromText(c.Text()).Text(), c.Text());
}

TEST(Claim, TheWorkFileIsReadThenDeletedOnlyWhenAsked)
{
    Batch b;
    ch::ChargeWork w{.permanent = 1, .changed = 1, .claim = ch::ClaimString::Initial().HandOver(), .referrer = 3,
                     .diagnoses = {{"401.9", "ESSENTIAL HYPERTENSION", 17, 0}, {"V70.0", "EXAM", -1, 0},
                                   {"E11", "DIABETES", 1000004, 0}}};
    std::optional<ch::ChargeWork> read;
    b.With([&] {
        // A missing work file gives no value and raises no error.
        EXPECT_FALSE(ch::ReadChargeWork("2"));
        ch::WriteChargeWork("2", w);
        read = ch::ReadChargeWork("2");
        // Reading leaves the file in place; only DeleteChargeWork removes it.
        EXPECT_TRUE(qx::FileExists("A:ACTMP2"));
        ch::DeleteChargeWork("2");
        EXPECT_FALSE(qx::FileExists("A:ACTMP2"));
    });
    ASSERT_TRUE(read);
    // Written as 0 but read back as 1 for the diagnosis with index 17; those with -1 and 1000004
    // stay at 0.
    w.diagnoses[0].listed = 1;
    EXPECT_EQ(*read, w);
}

}  // namespace
