// QXCP, the cross-posting report: the printed pages, the clearing of the
// totals and a posting made while the report is on the screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "charges/batch.h"
#include "charges/cross.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "reflists/doctors.h"

namespace {

namespace ch = qx::charges;
using qxt::Installation;

// Both prompts are matched against the program's screen text, spaced letters included, so a change
// of wording there has to be made here too.
constexpr const char* kReady = "P r e s s   R E T U R N   w h e n   r e a d y :";
constexpr const char* kClear = "Shall I CLEAR these cross posting totals?";

// The station becomes the terminal number, which lets a test run two programs side by side as
// stations 1 and 2. The form feed codes 12 and 13 come back as the bytes 0c 0d that end each page
// in Page().
qx::ChainCommon Block(const std::string& station = "1")
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.TerminalNumber = station;
    b.SingleUser = 2;
    b.DoctorCount = 3;
    b.FormFeedCode1 = 12;
    b.FormFeedCode2 = 13;
    return b;
}

// Doctors 1 to 3 (doctor 3 named only by his first line), the count 3.
void Doctors(const Installation& inst, int count = 3)
{
    inst.WriteFile("A:NOTES", qxt::FixedRecords({"\"010126\",0", std::to_string(count) + ",1"}, 250));
    inst.WriteFile("A:DOCTORS", "");
    // "0" is the state of a lock nobody holds; the tests look for it again in A:DOCLOCK once the
    // programs have ended.
    inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"0\"", 10));
    inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::Block() = Block();
        // Doctor 1's name has blanks at both ends, while the expected page shows it without them.
        // The table has three rows, so a count above 3 would read past its end.
        const char* names[][2] = {{"  DR ANN ONE  ", "NORTH CLINIC"}, {"DR BOB TWO", "SOUTH CLINIC"}, {"DR CY THREE", ""}};
        for (int n = 1; n <= count; ++n) {
            qx::doctors::Identity id;
            id.fields[qx::doctors::kNameField] = names[n - 1][0];
            id.fields[qx::doctors::kGroupField] = names[n - 1][1];
            qx::doctors::WriteIdentity(n, id);
            qx::doctors::WriteZeroTotals(n, "PW");
        }
    }));
}

// ":CROSS" dated `since` with `entries`, ":CROSSPTR" at 7.
void Cross(const Installation& inst, const std::string& since, const std::vector<ch::CrossEntry>& entries)
{
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::Block() = Block();
        const int f = qx::FreeFileNumber();
        qx::CreateRecordFile(ch::CrossFileName(), ch::kCrossLength, f);
        // Record 1 holds the date alone, so the entries start at record 2.
        qx::WriteRecord(f, 1, "s", {since});
        long k = 2;
        for (const ch::CrossEntry& e : entries) qx::schema::WriteSchema(f, k++, e);
        qx::CloseFile(f);
        const int g = qx::FreeFileNumber();
        qx::CreateRecordFile("A:CROSSPTR", 31, g);
        // The 7 does not depend on how many entries were written. The first test writes 2104 of
        // them and expects those past record 7 in print too, so the report cannot take this number
        // as the end of the list.
        qx::WriteRecord(g, 1, "r", {7.0});
        qx::CloseFile(g);
    }));
}

// An installation ready for QXCP but without A:CROSS; a test that needs entries calls Cross()
// itself. Printed() gives an empty string when there is no printer file.
struct Fixture {
    Installation inst;
    Fixture()
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        Doctors(inst);
    }
    qxt::Process Start() const { return inst.Start("QXCP", {.args = {}, .block = Block()}); }
    std::string Printed() const { return inst.ReadFile("PRINTER1").value_or(""); }
};

// A printed line: pieces placed at their columns (1-based), CR LF.
std::string Line(const std::vector<std::pair<int, std::string>>& pieces)
{
    std::string s;
    for (const auto& [col, text] : pieces) {
        // Pads up to the column before the piece: for column 37 the line grows to 36 characters. A
        // piece whose column is already passed is not cut but follows directly, which shifts it to
        // the right.
        if (s.size() < static_cast<std::size_t>(col - 1)) s.resize(static_cast<std::size_t>(col - 1), ' ');
        s += text;
    }
    return s + "\r\n";
}

// The expected text of one doctor's page. The entries come in as finished lines, and the totals in
// the order of the columns: billed, adjustments, payments. The period is fixed, so the file must
// be dated 12/01/26 and the work date be 12/31/26.
std::string Page(int primary, const std::string& name, const std::string& group, const std::string& entries,
                 const std::vector<std::string>& totals)
{
    const std::string rule = std::string(79, '-') + "\r\n";
    return "\r\n" + Line({{21, "C R O S S   P O S T I N G   R E P O R T"}}) + "\r\n" +
           "    PRIMARY PHYSICIAN:  #" + std::to_string(primary) + "\r\n" + Line({{5, name}}) + Line({{5, group}}) +
           Line({{5, "12/01/26 - 12/31/26"}}) + rule +
           "    TREATING PHYSICIAN                  BILLED       ADJUSTMENTS      PAYMENTS\r\n" + rule + entries +
           Line({{34, std::string(12, '=')}, {50, std::string(12, '=')}, {66, std::string(12, '=')}}) +
           Line({{34, totals[0]}, {50, totals[1]}, {66, totals[2]}}) + "\x0c\x0d";
}

TEST(Qxcp, PrintsAPagePerPrimaryDoctorWithEveryEntryAndTheirTotals)
{
    Fixture f;
    std::vector<ch::CrossEntry> entries{
        {1, 2, 2500, 1000, 500, 2},     // billed, payments, adjustments
        {2, 1, 10000, 0, 50, 3},
        {1, 7, 100, 0, 0, 4},           // a treating doctor the practice does not have
        {5, 1, 999, 0, 0, 5},           // a primary doctor above the count: no page
    };
    // More entries than one screenful of the old cap would allow: all printed.
    for (int i = 0; i < 2100; ++i) entries.push_back({1, 3, 1, 2, 3, 0});
    // Amounts are in cents, with payments before adjustments; the page prints adjustments first.
    // So 2500, 1000, 500 becomes 25.00, 5.00, 10.00.
    Cross(f.inst, "12/01/26", entries);
    qxt::Process p = f.Start();
    ASSERT_TRUE(p.WaitFor("C r o s s   P o s t i n g   R e p o r t"));
    ASSERT_TRUE(p.WaitFor(kReady));
    p.Enter("");
    // The longer wait leaves room for a report of more than two thousand lines.
    ASSERT_TRUE(p.WaitFor(kClear, qxt::Ms{30000}));
    EXPECT_TRUE(p.screen().Contains("- -   P R I N T I N G   - -"));
    p.Enter("N");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(f.inst.Recorded("QXMSLT"));

    std::string doctor1 = Line({{1, "     2  DR BOB TWO"}, {37, "    25.00"}, {53, "     5.00"}, {69, "    10.00"}}) +
                          Line({{1, "     7  "}, {37, "     1.00"}, {53, "     0.00"}, {69, "     0.00"}});
    for (int i = 0; i < 2100; ++i)
        doctor1 += Line({{1, "     3  DR CY THREE"}, {37, "     0.01"}, {53, "     0.03"}, {69, "     0.02"}});
    // Doctor 1's totals include the unknown doctor 7: billed 25.00 + 1.00 + 2100 x 0.01 = 47.00,
    // adjustments 5.00 + 2100 x 0.03 = 68.00, payments 10.00 + 2100 x 0.02 = 52.00. Doctor 3 is
    // within the count but is nobody's primary doctor here, so he gets no page.
    const std::string expected =
        Page(1, "DR ANN ONE", "NORTH CLINIC", doctor1, {"      $47.00", "      $68.00", "      $52.00"}) +
        Page(2, "DR BOB TWO", "SOUTH CLINIC",
             Line({{1, "     1  DR ANN ONE"}, {37, "   100.00"}, {53, "     0.50"}, {69, "     0.00"}}),
             {"     $100.00", "       $0.50", "       $0.00"});
    const std::string printed = f.Printed();
    // The size and the first 3000 characters are compared first, because a mismatch in the whole
    // text of over 160,000 characters is hard to read.
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_EQ(printed.substr(0, 3000), expected.substr(0, 3000));
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
}

TEST(Qxcp, ClearingLeavesAnEmptyFileDatedTodayAndTheNextReportSaysSo)
{
    Fixture f;
    Cross(f.inst, "12/01/26", {{1, 2, 2500, 1000, 500, 2}});
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{kReady, ""}, {kClear, "Y"}}));
    ASSERT_TRUE(p.WaitFor("I'm clearing these totals now."));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(f.inst.ReadFile("A:CROSS"), qxt::FixedRecord("\"12/31/26\"", 49));
    // 2 is the record right after the date, where the next entry goes.
    EXPECT_EQ(f.inst.ReadFile("A:CROSSPTR"), qxt::FixedRecord("2", 31));

    // Kept from the first run, so that the second can be shown to add nothing, not even an empty
    // page.
    const std::string printed = f.Printed();
    qxt::Process again = f.Start();
    ASSERT_TRUE(qxt::Follow(again, {{kReady, ""}}));
    ASSERT_TRUE(again.WaitFor("THERE ARE NO CROSS POSTED TRANSACTIONS SINCE  12/31/26"));
    ASSERT_TRUE(qxt::Follow(again, {{kClear, "N"}}));
    ASSERT_TRUE(again.ExitsWith(0));
    EXPECT_EQ(f.Printed(), printed) << "nothing printed";
    EXPECT_EQ(f.inst.ReadFile("A:CROSS"), qxt::FixedRecord("\"12/31/26\"", 49));
}

TEST(Qxcp, WithoutTheFileThereAreNoEntriesAndXLeavesAtOnce)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{kReady, ""}}));
    ASSERT_TRUE(p.WaitFor("THERE ARE NO CROSS POSTED TRANSACTIONS SINCE"));
    ASSERT_TRUE(qxt::Follow(p, {{kClear, "N"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Reporting on a missing file must not create it.
    EXPECT_FALSE(f.inst.Exists("A:CROSS"));

    Cross(f.inst, "12/01/26", {{1, 2, 2500, 1000, 500, 2}});
    // Taken after Cross(), so that the comparison covers what the program itself changes when the
    // operator leaves with a small x.
    auto before = qxt::Snapshot(f.inst);
    qxt::Process x = f.Start();
    ASSERT_TRUE(qxt::Follow(x, {{kReady, "x"}}));
    ASSERT_TRUE(x.ExitsWith(0));
    auto after = qxt::Snapshot(f.inst);
    before.erase("RECORDED.QXMSLT");  // what the double recorded of the chains
    after.erase("RECORDED.QXMSLT");
    EXPECT_EQ(qxt::FileDifferences(before, after), "");
}

// Ann (doctor 1) charged by doctor 2 in station 2's batch.
void CrossCharge(const qxt::PatientData& data, long ann)
{
    // The primary doctor 1 differs from the treating doctor 2, which is what makes this charge a
    // cross posting. The batch belongs to station 2, the one QXAF is started on.
    ch::BatchAppend a;
    a.Add(ch::MakeChargeLine({.patient = ann, .doctor = 2, .listed = 1, .dateField = ch::ServiceDateField("121526", 0, 1),
                              .code = "1", .description = "OFFICE VISIT", .charge = 2500,
                              .lineString = ch::LineString({.doctor = 2, .answer = "Y", .charge = 2500}) + "1"}))
        .Add(ch::DoctorAmountRecord{.patient = ann, .doctor = 1, .doctor5 = 2, .text6 = "Y", .amount = 2500});
    data.AppendBatch("2", a);
}

TEST(Qxcp, APostingWhileTheReportIsShownWaitsAndIsNotCleared)
{
    Fixture f;
    for (const char* d : {"QXAC", "QXBA", "QXPP", "QXRN", "QXDT", "QXTR"}) f.inst.InstallDouble(d);
    // The listed price of 50 differs from the 25.00 in the batch, so the balance of 2500 expected
    // below shows that the batch amount is posted.
    f.inst.WriteFile("A:RVS", qxt::FixedRecord("\"99213\",\"OFFICE VISIT\",50", 60));
    qxt::PatientData data(f.inst, Block("2"));
    const long ann = data.Add({.name = "ALPHA, ANN", .doctor = 1});
    CrossCharge(data, ann);
    Cross(f.inst, "12/01/26", {{1, 2, 2500, 1000, 500, 2}});

    qxt::Process report = f.Start();
    ASSERT_TRUE(qxt::Follow(report, {{kReady, ""}}));
    ASSERT_TRUE(report.WaitFor(kClear));
    // The report must be sitting at its question, with the doctor file held, before the posting
    // starts; otherwise the posting could get in first.
    ASSERT_TRUE(report.WaitForInput());

    qx::ChainCommon two = Block("2");
    // 34 x 300 ms is 10.2 seconds, the time within which the report has to be answered and let go
    // of the doctor file.
    two.TimingFactor = 300;  // the posting waits up to 34 x 300 ms for the doctor file
    qxt::Process post = f.inst.Start("QXAF", {.args = {}, .block = two, .timeout = qxt::Ms{60000}});
    ASSERT_TRUE(qxt::Follow(post, {{"Enter TOTAL number of patients you wish to update:", "ALL"}}));
    ASSERT_TRUE(post.WaitFor("WAITING TO ACCESS DOCTORS FILES"));
    EXPECT_EQ(data.Balance(ann), 0) << "nothing posted while the report holds the doctor file";

    report.Enter("Y");
    ASSERT_TRUE(report.ExitsWith(0));
    ASSERT_TRUE(post.ExitsWith(0, qxt::Ms{60000}));
    EXPECT_EQ(data.Balance(ann), 2500);
    // The old entry is gone and the new one stands in record 2, its 2500 cents written as 25.
    EXPECT_EQ(f.inst.ReadFile("A:CROSS"),
              qxt::FixedRecords({"\"12/31/26\"", "1,2,25,0,0,2"}, 49))
        << "the entry posted after the clear survives it";
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// The clear killed at any write: each file is as it was or cleared, never cut.
TEST(QxcpInterrupted, AClearKilledAtAnyWriteLeavesEachFileWhole)
{
    qxt::FaultCase c;
    c.program = "QXCP";
    c.opts.block = Block();
    c.fixture = [](Installation& inst) {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        Doctors(inst);
        Cross(inst, "12/01/26", {{1, 2, 2500, 1000, 500, 2}, {2, 1, 100, 0, 0, 3}});
    };
    c.steps = {{kReady, ""}, {kClear, "Y"}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        const qxt::Files now = qxt::Snapshot(*run.inst);
        // Each file is judged by itself: a kill between the two may leave one cleared and the
        // other as it was, and that passes.
        for (const char* file : {"A/CROSS", "A/CROSSPTR"}) {
            SCOPED_TRACE(file);
            // Stops here if the file is missing, since at() would throw.
            ASSERT_TRUE(now.count(file));
            EXPECT_TRUE(now.at(file) == run.before->at(file) || now.at(file) == run.reference->at(file));
        }
    });
    // With no writes the check above would not have run once, and the test would pass without
    // testing anything.
    ASSERT_GT(sweep.writes, 0);
    // The uninterrupted run must really have cleared both files; if it had changed nothing, "as
    // before or as the reference" would prove little.
    EXPECT_EQ(sweep.reference.at("A/CROSS"), qxt::FixedRecord("\"12/31/26\"", 49));
    EXPECT_EQ(sweep.reference.at("A/CROSSPTR"), qxt::FixedRecord("2", 31));
}

}  // namespace
