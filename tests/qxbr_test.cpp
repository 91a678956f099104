// QXBR, the billing and collections report, and QXCHBR, the practice totals
// editor: the printed and viewed pages, the doctor answers, the unattended
// run, ":NOTES" record 1, the access word, and corrections recorded on top of
// what was posted meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/journal.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/master.h"
#include "reflists/doctors.h"

namespace {

using qxt::Installation;
namespace dr = qx::doctors;

qx::ChainCommon Block()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    // Limits the doctor numbers: 4 is refused as not existing, and an unattended hand-over must
    // have three digits.
    b.DoctorCount = 3;
    // Form feed and carriage return in ASCII; the printed page is expected to end with these two
    // bytes.
    b.FormFeedCode1 = 12;
    b.FormFeedCode2 = 13;
    return b;
}

// Doctor 1's totals: billing, checks, insurance, industrial, Medicare, the
// 16th and the password; state aid, cash, agency and the five adjustments;
// the text, charge cards, three carried, refunds, three carried.
const std::string kTotals1 = "100,1000,10000,10,20,30,40,50,60,0,0,0,20,30,40,5,\"SECRET\"";
// The amounts run in threes: day, month, year. Today's collections are 10 + 40 + 0 + 20 from the
// first record, 5 + 15 + 0 from this one and 10 in charge cards: 100. The month comes to 133 and
// the year to 166. The five adjustments, 2 + 3 + 0 + 0 - 5, cancel out to zero.
const std::string kTotals2 = "5,6,7,15,16,17,0,0,0,2,2,2,3,3,3,0,0,0,0,0,0,-5,-5,-5";
// The refunds of 7 do not enter the collections, which would otherwise miss the round 100. The 9s
// and the text are there to show that carried fields survive an edit.
const std::string kTotals3 = "\"X\",10,11,12,9,9,9,7,7,7,9,9,9";

struct Fixture {
    Installation inst;
    // Built from `inst`, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    qxt::PatientData data{inst, Block()};

    // The zip decides a label on the report: with 62701 the state aid line reads "Medi", with
    // 90001 "Medi-cal".
    explicit Fixture(const std::string& zip = "62701") { Make(inst, zip); }

    // Doctors 1 to 3 (2 deleted) with doctor 1's totals, their zip, a patient
    // master whose next-free counts add up to 10, the programs chained as doubles.
    static void Make(Installation& inst, const std::string& zip)
    {
        // Make is static and uses its own PatientData, so that the kill test can fill an
        // installation that it did not create through a Fixture.
        qxt::PatientData data(inst, Block());
        for (const char* d : {"QXMSLT", "QXTRAP", "QXCHBR", "QXSTART"}) inst.InstallDouble(d);
        // Record 1 holds the date and count of the last recorded run. The old values differ from
        // those a new run writes, so an unrecorded run can be told by them.
        inst.WriteFile("A:NOTES", qxt::FixedRecords({"\"010126\",0", "3,1"}, 250));
        inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:DOCTORS", "");
        inst.WriteFile("A:ZIP", qxt::FixedRecords({"\"SPRINGFIELD, IL 62701\"", "\"LOS ANGELES, CA 90001\""}, 30));
        data.With([&] {
            // The name "*" marks doctor 2 as deleted. He stands between two live ones, so a loop
            // that stopped at him would lose doctor 3.
            const char* names[] = {"DR ANN ONE", "*", "DR CY THREE"};
            for (int n = 1; n <= 3; ++n) {
                dr::Identity id;
                id.fields[dr::kNameField] = names[n - 1];
                id.fields[dr::kGroupField] = n == 1 ? "NORTH CLINIC" : "";
                id.fields[dr::kZipField] = zip;
                dr::WriteIdentity(n, id);
                // Doctor 3 keeps these zeros and so becomes the case with no collections to take a
                // share of.
                dr::WriteZeroTotals(n, "PW");
            }
            qx::ScopedRecordFile f(dr::FileName(), dr::kRecordLength);
            qx::WriteRecordUsing(f.no(), dr::TotalsRecord1(1), "&", {kTotals1});
            qx::WriteRecordUsing(f.no(), dr::TotalsRecord2(1), "&", {kTotals2});
            qx::WriteRecordUsing(f.no(), dr::TotalsRecord3(1), "&", {kTotals3});
            // Doctor 2 (deleted) has billed: a page or a sum that took him would show it.
            qx::WriteRecordUsing(f.no(), dr::TotalsRecord1(2), "&",
                                 {std::string("7777,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"PW\"")});
            f.Close();
        });
        qx::patients::PmasHeader h = data.Header();
        // 5 + 3 + 2 gives the 10 expected in ":NOTES" record 1 after a recorded run.
        h.trans = 5;
        h.trans2 = 3;
        h.pay = 2;
        data.WriteHeader(h);
    }

    qxt::Process Start(qx::ChainCommon b = Block()) const { return inst.Start("QXBR", {.args = {}, .block = b}); }
    std::string Printed() const { return inst.ReadFile("PRINTER1").value_or(""); }
    std::string Record(const std::string& designator, int length, int k) const
    {
        // Records count from 1: with length 255, record 2 is read from byte 255 on. The last two
        // bytes are left off and the padding is trimmed. A file too short gives "(missing)", which
        // cannot be mistaken for a blank record.
        const auto bytes = inst.ReadFile(designator);
        if (!bytes || bytes->size() < static_cast<std::size_t>(k * length)) return "(missing)";
        return qx::Trim(bytes->substr(static_cast<std::size_t>((k - 1) * length), static_cast<std::size_t>(length - 2)));
    }
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2)
        out.push_back(text.substr(at, nl - at));
    // What follows the last line end is kept as an entry of its own, even when empty; the page
    // test finds the form feed there.
    out.push_back(text.substr(at));
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    // Whole lines are compared, so a shifted column or an extra character counts as a miss.
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// A totals line: the label at column 21, the amount at 54.
std::string TotalsLine(const std::string& label, const std::string& amount)
{
    // The label is padded to 33 characters: "Today's Billing:" has 16 and gets 17 blanks. A label
    // longer than 33 must not be passed, as the unsigned subtraction would wrap round.
    return std::string(20, ' ') + label + std::string(static_cast<std::size_t>(33 - label.size()), ' ') + amount;
}

constexpr const char* kDoctorPrompt = "Enter Doctor Number:";
constexpr const char* kChoice = "Please enter your choice:";
constexpr const char* kReady = "P r e s s   E N T E R   w h e n   r e a d y   (X to Exit):";

TEST(Qxbr, APrintedPageShowsTotalsSharesAndTheNoteAndRecordsTheRun)
{
    Fixture f;
    qxt::Process p = f.Start();
    // An empty answer to the doctor prompt ends the program; the empty answer before it starts the
    // printing.
    ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, "1"}, {kChoice, "PR"}, {kReady, ""}, {kDoctorPrompt, ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    const std::vector<std::string> lines = Lines(f.Printed());
    EXPECT_TRUE(Has(lines, std::string(34, ' ') + "DOCTOR #1"));
    EXPECT_TRUE(Has(lines, std::string(35, ' ') + "DR ANN ONE"));
    EXPECT_TRUE(Has(lines, std::string(34, ' ') + "NORTH CLINIC"));
    EXPECT_TRUE(Has(lines, std::string(28, ' ') + "Practice Totals as of: 12/31/26"))
        << "the working date, not the date of the last run";
    EXPECT_TRUE(Has(lines, TotalsLine("Today's Billing:", "    $100.00")));
    EXPECT_TRUE(Has(lines, TotalsLine("Year To Date Billing:", "  $10000.00")));
    EXPECT_TRUE(Has(lines, TotalsLine("Today's Collections:", "    $100.00")));
    // 20 + 50 + 30 + 6 + 16 + 11, the second amount of each kind of collection.
    EXPECT_TRUE(Has(lines, TotalsLine("Month To Date Collections:", "    $133.00")));
    EXPECT_TRUE(Has(lines, TotalsLine("Today's Adjustments:", "      $0.00")));
    // A share is taken of the collections of its own period: 10 of 100, 20 of 133 and 30 of 166.
    EXPECT_TRUE(Has(lines, "Personal Checks        10.00(  10.0%)       20.00(  15.0%)       30.00(  18.1%)"))
        << qx::Trim(f.Printed());
    EXPECT_TRUE(Has(lines, "Charge Cards           10.00(  10.0%)       11.00(   8.3%)       12.00(   7.2%)"));
    // Adjustments are also measured against the collections, not against the adjustments' own sum,
    // which is zero here; -5 of 133 gives -3.8%.
    EXPECT_TRUE(Has(lines, "Adjust: Cat. #2        -5.00( -5.0%)        -5.00( -3.8%)        -5.00( -3.0%)"));
    EXPECT_TRUE(Has(lines, "Medi                    5.00(   5.0%)        6.00(   4.5%)        7.00(   4.2%)"));
    EXPECT_TRUE(Has(lines, "Adjust: Medi            3.00(   3.0%)        3.00(   2.3%)        3.00(   1.8%)"));
    EXPECT_TRUE(Has(lines, "NOTE:  COLLECTION TOTALS ASSUME ALL CROSS PAYMENTS"));
    EXPECT_TRUE(Has(lines, "       BETWEEN TREATING PHYSICIANS HAVE BEEN MADE."));
    EXPECT_EQ(lines.back(), "\x0c\x0d");
    EXPECT_EQ(f.Record("A:NOTES", 250, 1), "\"123126\",10");
    const auto rec = f.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.WorkDate, "123126") << "the run's date does not reach the next program";
}

TEST(Qxbr, ViewedTotalsOfAListAndZeroPeriodsShowNoShareAndLeaveTheRunAlone)
{
    Fixture f("90001");
    const auto notes = f.inst.ReadFile("A:NOTES");
    qxt::Process p = f.Start();
    // Doctor 3 adds zeros, so the sum must show doctor 1's figures unchanged. The 7777 billed by
    // doctor 2, who is not on the list, would stand out.
    ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, "TOTAL 1,3"}, {kChoice, "VU"}}));
    ASSERT_TRUE(p.WaitFor("Press ENTER for Breakdown of Collections and Adjustments:"));
    EXPECT_TRUE(p.screen().Contains("DOCTORS: 1,3"));
    EXPECT_TRUE(p.screen().Contains("Today's Billing:                     $100.00"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("Personal Checks"));
    EXPECT_TRUE(p.screen().Contains("Medi-cal                5.00(   5.0%)")) << p.screen().Dump();
    EXPECT_TRUE(p.screen().Contains("Adjust: Medi-cal        3.00(   3.0%)"));
    ASSERT_TRUE(qxt::Follow(p, {{"Press ENTER to continue:", ""}, {kDoctorPrompt, "3"}, {kChoice, "VU"}}));
    ASSERT_TRUE(p.WaitFor("DOCTOR #3"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("Personal Checks"));
    // Collections of zero must not be divided by; the share is then shown as 0.0%.
    EXPECT_TRUE(p.screen().Contains("Personal Checks         0.00(   0.0%)        0.00(   0.0%)        0.00(   0.0%)"));
    ASSERT_TRUE(qxt::Follow(p, {{"Press ENTER to continue:", ""}, {kDoctorPrompt, ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(f.inst.ReadFile("A:NOTES"), notes) << "a viewed run is not recorded";
    EXPECT_EQ(f.Printed(), "");
}

// A terminal of today does not home the cursor on a clear: the pages still
// start at the top and their prompts below the last line.
TEST(Qxbr, ViewedPagesKeepTheirRowsOnATerminalThatLeavesTheCursorOnAClear)
{
    Fixture f("90001");
    qxt::RunOptions o;
    o.block = Block();
    // Makes the test terminal leave the cursor where it is on a clear, so a page that relied on
    // the clear alone would start too low.
    o.clearHomes = false;
    qxt::Process p = f.inst.Start("QXBR", o);
    ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, "1"}, {kChoice, "VU"}}));
    ASSERT_TRUE(p.WaitFor("Press ENTER for Breakdown of Collections and Adjustments:"));
    ASSERT_TRUE(p.WaitForInput());
    // The first and last labels of the page are both looked for, since a page begun too low would
    // scroll its top away.
    for (const char* label : {"DOCTOR #1", "Today's Billing:", "Month To Date Adjustments:", "Year To Date Adjustments:"})
        EXPECT_TRUE(p.screen().Contains(label)) << label << "\n" << p.screen().Dump();
    EXPECT_EQ(p.screen().Find("DOCTOR #1")->row, 2) << p.screen().Dump();
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("Press ENTER to continue:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Find("Breakdown of Collections and Adjustments")->row, 2) << p.screen().Dump();
    EXPECT_TRUE(p.screen().Contains("Adjust: Cat. #1 ")) << p.screen().Dump();
    ASSERT_TRUE(qxt::Follow(p, {{"Press ENTER to continue:", ""}, {kDoctorPrompt, ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(Qxbr, AllPassesOverADeletedDoctorAndAMissingOneIsRefused)
{
    Fixture f;
    qxt::Process p = f.Start();
    // Four is past the doctor count. In "1,x" the second part is read as number 0 and the whole
    // answer is refused. The "x" at the ready prompt then gives up doctor 1's page before ALL is
    // asked for.
    ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, "4"}, {kDoctorPrompt, "1,x"}, {kDoctorPrompt, "1"}, {kChoice, "PR"}, {kReady, "x"},
                                {kDoctorPrompt, "ALL"}, {kChoice, "PR"}, {kReady, ""}, {kDoctorPrompt, ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    const std::string printed = f.Printed();
    EXPECT_NE(printed.find("DOCTOR #1"), std::string::npos);
    EXPECT_EQ(printed.find("DOCTOR #2"), std::string::npos) << "the deleted doctor";
    EXPECT_NE(printed.find("DOCTOR #3"), std::string::npos) << "the doctor past him";
    // The first and the last find are the same place, so the page was printed exactly once, by the
    // ALL run.
    EXPECT_EQ(printed.find("DOCTOR #1"), printed.rfind("DOCTOR #1")) << "X printed nothing";
    EXPECT_NE(p.Output().find("D o c t o r   N u m b e r   4   d o e s n ' t   e x i s t -"), std::string::npos);
    EXPECT_NE(p.Output().find("D o c t o r   N u m b e r   0   d o e s n ' t   e x i s t -"), std::string::npos);
}

TEST(Qxbr, AHandOverOfZerosAndOnesPrintsUnattendedAnythingElseIsALeftOver)
{
    {
        Fixture f;
        qx::ChainCommon b = Block();
        // One digit for each doctor: 101 prints doctors 1 and 3, and no prompt has to be answered.
        b.TransferText1 = "101";
        qxt::Process p = f.Start(b);
        ASSERT_TRUE(p.ExitsWith(0));
        const std::string printed = f.Printed();
        EXPECT_NE(printed.find("DOCTOR #1"), std::string::npos);
        EXPECT_NE(printed.find("DOCTOR #3"), std::string::npos);
        EXPECT_EQ(printed.find("DOCTOR #2"), std::string::npos);
        const auto rec = f.inst.Recorded("QXSTART");
        ASSERT_TRUE(rec);
        // The hand-over is cleared before going on, so that the next program does not find it
        // again.
        EXPECT_EQ(rec->block.TransferText1, "");
        EXPECT_EQ(f.Record("A:NOTES", 250, 1), "\"123126\",10");
    }
    // "0" is also what an error report leaves there.
    for (const char* left : {"523", "1111", "1 1", "0", "000"}) {
        // None of these may start an unattended run: 523 has other digits, 1111 is one too long
        // for three doctors, "1 1" has a blank, "0" is too short, and 000 selects nobody.
        SCOPED_TRACE(left);
        Fixture f;
        qx::ChainCommon b = Block();
        b.TransferText1 = left;
        qxt::Process p = f.Start(b);
        // That the prompt appears at all shows the value was ignored; leaving at once must then
        // print and record nothing.
        ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, ""}}));
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(f.Printed(), "");
        EXPECT_FALSE(f.inst.Recorded("QXSTART"));
        EXPECT_EQ(f.Record("A:NOTES", 250, 1), "\"010126\",0");
        const auto rec = f.inst.Recorded("QXMSLT");
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.TransferText1, "");
    }
}

TEST(Qxbr, TheAccessWordRecordsTheRunWithoutPagesAndIsNeverShown)
{
    struct Case {
        const char* settings;  // "" for none
        const char* typed;
        bool printed;
    };
    // Without a setting the built-in word works, but in its exact case alone. A word in the
    // settings replaces it, so the built-in one then counts as an ordinary answer and the pages
    // are printed.
    for (const Case& c : {Case{"", "tamrik", false}, Case{"", "TAMRIK", true},
                          Case{"AccessWord=Zebra9\n", "Zebra9", false}, Case{"AccessWord=Zebra9\n", "tamrik", true}}) {
        SCOPED_TRACE(std::string(c.settings) + c.typed);
        Fixture f;
        if (*c.settings) {
            f.inst.WriteFile("SETTINGS", c.settings);
            ASSERT_EQ(::chmod(f.inst.Path("SETTINGS").c_str(), 0600), 0);
        }
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, "ALL"}, {kChoice, "PR"}, {kReady, c.typed}, {kDoctorPrompt, ""}}));
        ASSERT_TRUE(p.ExitsWith(0));
        // Checked for the refused words too, as whatever is typed at this prompt must not be
        // echoed.
        EXPECT_EQ(p.Output().find(c.typed), std::string::npos);
        EXPECT_EQ(f.Printed().empty(), !c.printed);
        // Expected in every case: the word suppresses the pages, not the recording of the run.
        EXPECT_EQ(f.Record("A:NOTES", 250, 1), "\"123126\",10");
    }
}

TEST(Qxbr, TheCorrectionsModeGoesOnToTheEditor)
{
    Fixture f;
    qx::ChainCommon b = Block();
    // Minus one selects the corrections mode; leaving the report then leads to QXCHBR instead of
    // QXMSLT.
    b.ErrorLine = -1;
    qxt::Process p = f.Start(b);
    ASSERT_TRUE(qxt::Follow(p, {{kDoctorPrompt, ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXCHBR");
    ASSERT_TRUE(rec);
    // Set back to zero, so the mode does not travel on with the block.
    EXPECT_EQ(rec->block.ErrorLine, 0);
}

// --- the totals editor -------------------------------------------------------

constexpr const char* kDoctor = "Enter Doctor's Number:";
constexpr const char* kBilling = "Enter NUMBER to change or press RETURN for Breakdown of Collections:";
constexpr const char* kBreakdown = "Enter NUMBER to be changed or press RETURN when completed:";
constexpr const char* kLine = "IS THIS THE LINE YOU WISH TO CHANGE?";
constexpr const char* kAmount = "ENTER THE AMOUNT OF THE CHANGE (EITHER + OR -):";
constexpr const char* kPermanent = "SHOULD PERMANENT RECORD OF THESE CHANGES BE MADE?";

qxt::Process StartEditor(Fixture& f)
{
    f.inst.InstallProgram("QXCHBR");  // the fixture's double of it replaced
    qxt::Process p = f.inst.Start("QXCHBR", {.args = {}, .block = Block()});
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a Process cannot do.
    EXPECT_TRUE(p.WaitFor("S e c u r i t y   C o d e:"));
    return p;
}

TEST(Qxchbr, AWrongSecurityCodeKeepsTheEditorClosed)
{
    Fixture f;
    const auto doctors = f.inst.ReadFile("A:DOCTORS");
    qxt::Process p = StartEditor(f);
    // The keys go out without Enter, since the code is judged as soon as its third key arrives.
    p.Type("ABD");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(p.screen().Contains(kDoctor));
    EXPECT_TRUE(f.inst.Recorded("QXMSLT"));
    EXPECT_EQ(f.inst.ReadFile("A:DOCTORS"), doctors);
}

TEST(Qxchbr, ChangesAreAddedToWhatWasPostedMeanwhileAndCarriedBytesStay)
{
    Fixture f;
    qxt::Process p = StartEditor(f);
    p.Type("ABC");
    // The first two changes to billing cancel each other, and number 2 is declined with "N", so of
    // the billing amounts just the year's is really changed. On the second page, 50 is the month's
    // refunds and 34 an adjustment.
    ASSERT_TRUE(qxt::Follow(p, {{kDoctor, "1"},
                                {kBilling, "1"}, {kLine, "Y"}, {kAmount, "-25"},
                                {kBilling, "1"}, {kLine, "Y"}, {kAmount, "+25"},
                                {kBilling, "2"}, {kLine, "N"},
                                {kBilling, "3"}, {kLine, "Y"}, {kAmount, "12.34"},
                                {kBilling, ""},
                                {kBreakdown, "50"}, {kLine, "Y"}, {kAmount, "-1.5"},
                                {kBreakdown, "34"}, {kLine, "Y"}, {kAmount, "2"}}));
    ASSERT_TRUE(p.WaitFor(kBreakdown));
    ASSERT_TRUE(p.WaitForInput());
    // The page already shows 7.00 - 1.50 although nothing has been written yet.
    EXPECT_TRUE(p.screen().Contains("REFUNDS            49)      7.00        50)      5.50      51)      7.00"))
        << p.screen().Dump();
    // A posting adds to doctor 1's billing while the editor is open.
    f.data.With([] { dr::AddToBillingTotals(1, 500); });
    ASSERT_TRUE(qxt::Follow(p, {{kBreakdown, ""}, {kPermanent, "Y"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Today's 100 and the month's 1000 gain just the posted 5. The year is 10000 + 5 + 12.34, and
    // the sixteenth field went from 5 to 10 through the posting as well.
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 2), "105,1005,10017.34,10,20,30,40,50,60,0,0,0,20,30,40,10,\"SECRET\"");
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 3), "5,6,7,15,16,17,0,0,0,2,2,2,5,3,3,0,0,0,0,0,0,-5,-5,-5");
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 4), "\"X\",10,11,12,9,9,9,7,5.5,7,9,9,9");
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), qxt::FixedRecord("\"0\"", 10));
}

TEST(Qxchbr, AChangeTheTotalsCannotHoldExactlyIsAskedAgain)
{
    Fixture f;
    qxt::Process p = StartEditor(f);
    p.Type("ABC");
    // Today's billing is 100: a field holds 9,999,999,999.99 at most.
    ASSERT_TRUE(qxt::Follow(p, {{kDoctor, "1"}, {kBilling, "1"}, {kLine, "Y"},
                                {kAmount, "12345678901.23"},
                                {kAmount, "92233720368547758"},
                                {kAmount, "9999999899.99"},
                                {kBilling, "1"}, {kLine, "Y"},
                                {kAmount, "0.01"},
                                {kAmount, "-5"},
                                {kBilling, "2"}, {kLine, "Y"},
                                {kAmount, "-10000000001000"},
                                {kAmount, "-9999999999.99"},
                                {kBilling, ""}, {kBreakdown, ""}, {kPermanent, "Y"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // 9999999999.99 - 5 and 1000 - 9999999999.99; the lower limit mirrors the upper one. The
    // year's 10000 shows that refused amounts left no trace.
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 2).substr(0, 34), "9999999994.99,-9999998999.99,10000");
}

TEST(Qxchbr, ADoctorFileInUseKeepsTheChangesAndAsksAgain)
{
    Fixture f;
    // With "2" in the lock, the recording finds the doctors file in use.
    f.inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"2\"", 10));
    qxt::Process p = StartEditor(f);
    p.Type("ABC");
    ASSERT_TRUE(qxt::Follow(p, {{kDoctor, "9"}, {kDoctor, "1"}, {kBilling, "1"}, {kLine, "Y"}, {kAmount, "1"}, {kBilling, ""},
                                {kBreakdown, ""}, {kPermanent, "Y"}}));
    ASSERT_TRUE(p.WaitFor(kPermanent));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO DOCTORS FILE"), std::string::npos);
    EXPECT_NE(p.Output().find("YOUR CHANGES ARE KEPT."), std::string::npos);
    // The failed attempt wrote nothing.
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 2).substr(0, 4), "100,");
    f.inst.WriteFile("A:DOCLOCK", qxt::FixedRecord("\"0\"", 10));
    // The same answer again is enough: the change entered before the failure is recorded without
    // being typed anew.
    p.Enter("Y");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(f.Record("A:DOCTORS", 255, 2).substr(0, 4), "101,");
}

// Recording killed at any write: the three totals records are all as they
// were or all changed, once the journal a stopped run left is finished.
TEST(QxchbrInterrupted, ARecordingKilledAtAnyWriteIsWholeOrNotMade)
{
    qxt::FaultCase c;
    c.program = "QXCHBR";
    c.opts.block = Block();
    c.opts.block->SecurityCode = "AB\r";  // the step's Enter is the code's last key
    c.fixture = [](Installation& inst) {
        Fixture::Make(inst, "62701");
        inst.InstallProgram("QXCHBR");
    };
    // Numbers 1, 50 and 22 fall into the first, third and second totals record, so a recording
    // that stopped half way would leave a mixture. The numbers do not follow the order of the
    // file: 22 is the fourth field of its record, while 34 is the thirteenth of the same one.
    c.steps = {{"S e c u r i t y   C o d e:", "AB"}, {kDoctor, "1"}, {kBilling, "1"}, {kLine, "Y"}, {kAmount, "5"},
               {kBilling, ""}, {kBreakdown, "50"}, {kLine, "Y"}, {kAmount, "-1"}, {kBreakdown, "22"},
               {kLine, "Y"}, {kAmount, "3"}, {kBreakdown, ""}, {kPermanent, "Y"}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        // Finishes any journal left by the killed run, under the doctors file's lock, before the
        // file is read. Without this step a half-written file could be seen that the next user of
        // the journal would still complete.
        ASSERT_TRUE(run.inst->WithLayer([] {
            qx::Block() = Block();
            qx::FinishJournal(qx::LockJournal(dr::kLockName));
        }));
        const std::string now = run.inst->ReadFile("A:DOCTORS").value_or("");
        // The whole file is compared with both states, so a mixture of old and new records matches
        // neither.
        EXPECT_TRUE(now == run.before->at("A/DOCTORS") || now == run.reference->at("A/DOCTORS"));
    });
    ASSERT_GT(sweep.writes, 0);
    // The sweep compares with the reference run, so that run is checked itself: had it changed
    // nothing, both states would be equal and the test would prove little.
    const std::string& after = sweep.reference.at("A/DOCTORS");
    auto starts = [&](long k, const std::string& text) {
        return after.substr(static_cast<std::size_t>(k - 1) * 255, text.size()) == text;
    };
    // 100 + 5. The two blanks at the end make sure that the text stops there, with nothing left
    // over behind it.
    EXPECT_TRUE(starts(2, "105,1000,10000,10,20,30,40,50,60,0,0,0,20,30,40,5,\"SECRET\"  "));
    EXPECT_TRUE(starts(3, "5,6,7,18,16,17,0,0,0,2,2,2,3,3,3,0,0,0,0,0,0,-5,-5,-5  "));
    EXPECT_TRUE(starts(4, "\"X\",10,11,12,9,9,9,7,6,7,9,9,9  "));
}

}  // namespace
