// The patient ledger program and the F6 ledger viewer as their users meet
// them: the items with their values and kinds, pages of seven, the aging box
// of the whole chain, family totals, the printed ledger, the note and the
// next program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "common/journal.h"
#include "ledger/ledgernote.h"
#include "patients/ledger.h"

namespace {

namespace pt = qx::patients;
// The second argument is the record length. Data files here are such records end to end with no
// line breaks between them, so the first Rec in a chain is record 1, the next is record 2, and the
// length must match what the program reads.
constexpr auto Rec = qxt::FixedRecord;

// The work date fixes "today" at 06/30/26, and the expected ages count back from it: an item of
// 05/01/26 is 60 days old and still falls in 31-60. Moving the date moves amounts between the
// boxes of nearly every test. The codes 27 and 12 are the two bytes that the print tests look for
// as \x1b\x0c.
qx::ChainCommon LedgerBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.WorkDate = "063026";
    b.DoctorCount = 1;
    b.FormFeedCode1 = 27;
    b.FormFeedCode2 = 12;
    return b;
}

// Members are initialised in the order they are declared, and data is built from inst and block,
// so it has to stay below both.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXPL", "BELMORAN"}};
    qx::ChainCommon block = LedgerBlock();
    qxt::PatientData data{inst, block};
    // The record number of the first patient. The number a user types is one less, see Number().
    long smith = 0;

    Fixture()
    {
        // Doubles stand in for the programs that QXPL hands over to. They record the block they
        // receive, which the tests read back with Recorded().
        for (const char* d : {"QXMSLT", "QXTRAP", "QXPP"}) inst.InstallDouble(d);
        // Procedure 1 of a ChargeItem is the first record here and procedure 2 the second. Both
        // cost 35, so two units of the first make 70.00 and one of the second 35.00.
        inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",35,\"1\"", 60) +
                                    Rec("\"99214\",\"INJECTION SERIES\",35,\"1\"", 60));
        // A lock record of "0" means that nobody holds the clinical lock, so a note can be written
        // at once. Any other station number would leave the note tests waiting.
        inst.WriteFile("A:DRGLOCK", Rec("\"0\"", 10));
        smith = data.Add({.name = "SMITH, JOHN", .birth = "010150", .medicalRecord = "MR55"});
    }

    // Eight items: two pages. Balance 75.00; open 70.00 and 35.00 in 31-60,
    // 20.00 and 15.00 current; the credit of 65.00 comes off 31-60.
    void EightItems()
    {
        // Amounts are in cents. The running balance goes 70, 105, 125, 95, 85, 80, 60, 75. The
        // credit is 30 + 10 + 5 + 20 = 65.00, the reversal counting along with the payments, which
        // leaves 105 - 65 = 40.00 in 31-60. The date "052026010" is 05/20/26 followed by a span of
        // 010 days.
        data.Append(smith, {
            pt::ChargeItem{.date = "050126", .procedure = 1, .code = "01", .units = 2},
            pt::ChargeItem{.date = "052026010", .procedure = 2, .code = "01", .units = 1},
            pt::AccountItem{.date = "061526", .kind = "00001", .description = "SUPPLIES", .amount = 2000, .code = "010000000"},
            pt::AccountItem{.date = "061626", .kind = "PMT", .description = "PAYMENT - THANK YOU", .amount = 3000,
                            .code = "010700000", .open = pt::kPaidInFull},
            pt::PaymentItem{.date = "061726", .amount = 1000, .kind = 4, .doctor = 1},
            pt::PaymentItem{.date = "061826", .amount = 500, .kind = 9, .doctor = 1},
            pt::AccountItem{.date = "061926", .kind = "00001", .description = "REVERSAL OF SUPPLIES", .amount = -2000, .code = "010000000"},
            pt::AccountItem{.date = "062026", .kind = "00001", .description = "LAB FEE", .amount = 1500, .code = "010000000"},
        });
    }

    // The block is copied into the options at this moment, so a test that changes a field of
    // f.block must do so before it calls Start. A block already set in the options is overwritten.
    qxt::Process Start(qxt::RunOptions o = {})
    {
        o.block = block;
        return inst.Start("QXPL", o);
    }
    // Screens, prompts and printed ledgers use the record number less one. File contents such as
    // the billing queue and the caller's state take the record number itself.
    std::string Number() const { return std::to_string(smith - 1); }
};

// Sends the printed output to a plain file, so that a test can read back the exact bytes.
qxt::RunOptions PrinterTo(const std::string& printer)
{
    qxt::RunOptions o;
    o.env = {{"QX_PRINTER", printer}};
    return o;
}

// Passes the tail as one argument even when it is empty, so Tail("") still gives the program an
// argument.
qxt::RunOptions Tail(const std::string& tail)
{
    qxt::RunOptions o;
    o.args = {tail};
    return o;
}

// Finds the text anywhere in the row. The spacing inside the text is checked, but not the column
// where it starts.
bool Has(const qxt::Screen& s, int row, const std::string& text) { return s.Row(row).find(text) != std::string::npos; }

// Walks the view through the menus, one answer for each prompt, then turns the pages forward and
// back and leaves by the empty answers. The rows expected are those of EightItems().
TEST(PatientLedger, ViewShowsItemsInPagesTheAgingBoxStatementAndNote)
{
    Fixture f;
    f.EightItems();
    // The date 061026 in the second record is what the view shows as "Statement sent 06/10/26".
    f.inst.WriteFile("D:UPS", Rec("\"0\"", 35) + Rec("\"061026\",\"0000000\",0", 35));
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "SI"},
                                {"Enter Patient Name or Number:", f.Number()},
                                {"Please enter your choice:", "VU"}}));
    ASSERT_TRUE(p.WaitFor("Page 1 of 2")) << p.Report();
    const qxt::Screen& s = p.screen();
    EXPECT_TRUE(Has(s, 6, "05/01/26 OFFICE VISIT")) << p.Report();
    EXPECT_TRUE(Has(s, 6, "X2       70.00      70.00")) << p.Report();
    EXPECT_TRUE(Has(s, 7, "05/20/26 INJECTION SERIES")) << p.Report();
    EXPECT_TRUE(Has(s, 7, "35.00     105.00")) << p.Report();
    EXPECT_TRUE(Has(s, 8, "SUPPLIES")) << p.Report();
    EXPECT_TRUE(Has(s, 9, "PAYMENT - THANK YOU")) << p.Report();
    // The item was stored as 3000 with kind PMT. The ledger shows a payment as a negative amount
    // and takes it off the balance: 125.00 - 30.00 = 95.00.
    EXPECT_TRUE(Has(s, 9, "-30.00      95.00   PMT")) << p.Report();
    EXPECT_TRUE(Has(s, 10, "Medicaid")) << p.Report();
    EXPECT_TRUE(Has(s, 10, "-10.00      85.00   PMT")) << p.Report();
    EXPECT_TRUE(Has(s, 11, "Medicare Adj")) << p.Report();
    EXPECT_TRUE(Has(s, 11, "-5.00      80.00   ADJ")) << p.Report();
    // The reversal was stored as a negative charge, so it lowers the balance like a payment, from
    // 80.00 to 60.00, but is shown without the PMT or ADJ mark being expected here.
    EXPECT_TRUE(Has(s, 12, "-20.00      60.00")) << p.Report();
    // Items fill rows 6 to 12. The eighth starts page 2, again at row 6.
    EXPECT_FALSE(s.Contains("LAB FEE")) << "seven to a screen";
    // The box already counts the LAB FEE of page 2: 20.00 + 15.00 = 35.00 current. The boxes add
    // up to 35 + 40 = 75.00, the final balance.
    EXPECT_TRUE(Has(s, 15, "|  CURRENT:      $35.00|   31-60:      $40.00|   61-90:       $0.00")) << p.Report();
    EXPECT_TRUE(Has(s, 16, "|        91-120:          $0.00       |       OVER 120:       $0.00")) << p.Report();
    EXPECT_TRUE(Has(s, 18, "UNAPPLIED CREDIT:         $65.00")) << p.Report();
    EXPECT_TRUE(Has(s, 18, "Statement sent 06/10/26")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.WaitFor("Page 2 of 2")) << p.Report();
    EXPECT_TRUE(Has(p.screen(), 6, "LAB FEE")) << p.Report();
    // The running balance carries over from the page before: 60.00 + 15.00 = 75.00.
    EXPECT_TRUE(Has(p.screen(), 6, "15.00      75.00")) << p.Report();
    p.Keys("B");
    ASSERT_TRUE(p.WaitFor("Page 1 of 2")) << p.Report();
    p.Keys("X");
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    // An empty answer goes up one level at a time: first to the menu of choices, then out to
    // QXMSLT.
    p.Enter();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    auto r = f.inst.Recorded("QXMSLT");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->block.CurrentPatient, "") << "cleared on the way back";
}

TEST(PatientLedger, MedicalNamesAndANameEndingInTheChoiceLetter)
{
    Fixture f;
    // With this flag payment kind 4 reads "Medi-cal" instead of "Medicaid". Kind 10 is its
    // adjustment and carries ADJ instead of PMT.
    f.block.MediCalNames = 1;
    f.data.Append(f.smith, {pt::PaymentItem{.date = "061726", .amount = 1000, .kind = 4, .doctor = 1},
                            pt::PaymentItem{.date = "061826", .amount = 500, .kind = 10, .doctor = 1}});
    const long kovac = f.data.Add({.name = "KOVAC, ANN", .birth = "020260"});
    // KOVAC is looked up by name, unlike the patients of the other tests, which are reached by
    // number.
    f.data.Alphabetise();
    qxt::Process p = f.Start();
    // A number with a choice letter behind it goes straight to that choice and skips the patient's
    // menu.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "V"}}));
    ASSERT_TRUE(p.WaitFor("Page 1 of 1")) << p.Report();
    EXPECT_TRUE(Has(p.screen(), 6, "Medi-cal ")) << p.Report();
    EXPECT_TRUE(Has(p.screen(), 7, "Medi-cal Adj")) << p.Report();
    EXPECT_TRUE(Has(p.screen(), 7, "ADJ")) << p.Report();
    p.Keys("X");
    // The name ends in C, the letter that opens the note when it follows a number. It must be
    // taken whole as a name, so the patient's menu appears and not the note prompt.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "KOVAC"}}));
    ASSERT_TRUE(p.WaitFor("VU)  View Patient Ledger")) << "a name, not a choice: " << p.Report();
    EXPECT_TRUE(p.screen().Contains(std::to_string(kovac - 1))) << p.Report();
}

// Leaving out payments changes the lines and their running balance, but not the aging box or the
// unapplied credit, which are still worked out from all the items.
TEST(PatientLedger, PrintedLedgerAndThePrintWithoutPaymentsAgesAlike)
{
    Fixture f;
    f.EightItems();
    const std::string printer = f.inst.Scratch() + "/printer";
    for (const bool payments : {true, false}) {
        SCOPED_TRACE(payments);
        // Each pass must read its own print only. A ledger left from the first pass would make the
        // search for "Medicaid" succeed in the second.
        f.inst.DeleteFile(printer);
        qxt::Process p = f.Start(PrinterTo(printer));
        // Empty answers take the defaults: no first date gives "ALL DATES" and an empty answer on
        // payments means yes. First and last number are the same, so one patient is printed. The
        // last two empty answers leave the menu of choices and then the next program menu.
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "RA"},
                                    {"Enter number of FIRST Patient:", f.Number()},
                                    {"Enter number of LAST Patient:", f.Number()},
                                    {"Enter FIRST date of charges", ""},
                                    {"Do you wish to include payments? Y", payments ? "" : "N"},
                                    {"P r e s s", ""},
                                    {"Please enter your choice:", ""},
                                    {"Please enter your choice:", ""}}));
        ASSERT_TRUE(p.ExitsWith(0));
        const std::string out = f.inst.ReadFile(printer).value_or("");
        EXPECT_EQ(out.substr(0, 2), "\x1b\x0c") << qxt::Printable(out);
        EXPECT_NE(out.find("\x1b\x0c                              PATIENT LEDGER\r\n"), std::string::npos) << qxt::Printable(out);
        EXPECT_NE(out.find("Patient #1-1-" + f.Number()), std::string::npos);
        EXPECT_NE(out.find("Date:  06/30/26\r\n"), std::string::npos);
        EXPECT_NE(out.find("M.R.#     MR55\r\n"), std::string::npos);
        EXPECT_NE(out.find("Period: ALL DATES\r\n"), std::string::npos);
        // The span of 010 days counts the first day, so it runs from 05/20 to 05/29. It is printed
        // on a line of its own above the item.
        EXPECT_NE(out.find("\r\n05/20/26 - 05/29/26   (10 DAYS)\r\n05/20/26 INJECTION SERIES"), std::string::npos)
            << qxt::Printable(out);
        EXPECT_EQ(out.find("Medicaid") != std::string::npos, payments);
        EXPECT_NE(out.find("|  CURRENT:      $35.00|   31-60:      $40.00|   61-90:       $0.00\r\n"), std::string::npos)
            << "the box of the whole chain: " << qxt::Printable(out);
        EXPECT_NE(out.find("UNAPPLIED CREDIT:         $65.00\r\n"), std::string::npos);
        // Without payments the lines add up to 70 + 35 + 20 - 20 + 15 = 120.00. The reversal stays
        // because it is a charge item with a negative amount; the 45.00 of payments and adjustment
        // are what is missing from 75.00.
        const std::string last = payments ? "15.00      75.00" : "15.00     120.00";
        EXPECT_NE(out.find(last), std::string::npos) << "running balance of the lines shown";
    }
}

// The whole print of one patient, byte for byte: the form feed, the
// headers, both insured persons and the policy, the item lines with the
// deferred line, the box and the balance line.
TEST(PatientLedger, PrintedLedgerByteForByte)
{
    Fixture f;
    const long jones = f.data.Add({.name = "JONES, MARY",
                                   .homePhone = "555-123-4567",
                                   .medicalRecord = "MR7",
                                   .policies = {{.company = "BC", .number = "XY123", .assignment = "Y"}},
                                   .insured1 = qxt::InsuredSpec{.name = "JONES, PAUL"},
                                   .insured2 = qxt::InsuredSpec{.name = "JONES, ANN", .relationship = 2}});
    // The charges of 70.00 and 35.00 are both 31 to 60 days old. The payment of 10.00 is applied
    // to neither, so it prints as unapplied credit and the box shows 105 - 10 = 95.00.
    f.data.Append(jones, {pt::ChargeItem{.date = "050126", .procedure = 1, .code = "01", .units = 2},
                          pt::ChargeItem{.date = "052026010", .procedure = 2, .code = "01", .units = 1},
                          pt::PaymentItem{.date = "061726", .amount = 1000, .kind = 1, .doctor = 1}});
    const std::string printer = f.inst.Scratch() + "/printer";
    const std::string number = std::to_string(jones - 1);
    qxt::Process p = f.Start(PrinterTo(printer));
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "RA"},
                                {"Enter number of FIRST Patient:", number},
                                {"Enter number of LAST Patient:", number},
                                {"Enter FIRST date of charges", ""},
                                {"Do you wish to include payments? Y", ""},
                                {"P r e s s", ""},
                                {"Please enter your choice:", ""},
                                {"Please enter your choice:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Neighbouring literals join before any + is applied, so each + needs a std::string on one
    // side; keep that when adding lines. The text ends with the credit line: a form feed comes
    // before a ledger, never after it.
    const std::string expected =
        "\x1b\x0c                              PATIENT LEDGER\r\n"
        "\r\n"
        "Patient #1-1-" + number + "                                    Date:  06/30/26\r\n"
        "JONES, MARY                                       M.R.#     MR7\r\n"
        "1 MAIN ST                                         Phone: 555 123-4567\r\n"
        "Period: ALL DATES\r\n"
        "Insured #1: JONES, PAUL                 Insured #2: JONES, ANN\r\n"
        "Ins. #1: BC                    Policy #: XY123             Assign: Yes\r\n"
        "\r\n"
        "05/01/26 OFFICE VISIT                X2       70.00      70.00\r\n"
        "05/20/26 - 05/29/26   (10 DAYS)\r\n"
        "05/20/26 INJECTION SERIES                     35.00     105.00\r\n"
        "06/17/26   Personal CK                       -10.00      95.00   PMT\r\n"
        "\r\n" +
        std::string(70, '=') + "\r\n"
        "|  CURRENT:       $0.00|   31-60:      $95.00|   61-90:       $0.00\r\n"
        "|        91-120:          $0.00       |       OVER 120:       $0.00\r\n" +
        std::string(70, '-') + "\r\n"
        "UNAPPLIED CREDIT:         $10.00\r\n";
    // Both sides go through Printable so that a mismatch in control bytes can be read in the
    // failure message.
    EXPECT_EQ(qxt::Printable(f.inst.ReadFile(printer).value_or("")), qxt::Printable(expected));
}

// Insured #2 is found through insured #1's link field, or, when the patient
// is insured #1 himself, at the patient's own field.
TEST(PatientLedger, TheViewShowsInsuredTwoFoundEitherWay)
{
    // With "SAME" the patient is his own first insured, and the left half of the row stays blank.
    // Insured #2 must keep its column in both cases.
    const struct {
        std::string insured1, shown;
    } cases[] = {{"KIM, PAUL", "Insured #1: KIM, PAUL                   Insured #2: KIM, ANN"},
                 {"SAME", "                                        Insured #2: KIM, ANN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insured1);
        Fixture f;
        const long kim = f.data.Add({.name = "KIM, LEE",
                                     .policies = {{.company = "BC", .number = "K1"}},
                                     .insured1 = qxt::InsuredSpec{.name = c.insured1},
                                     .insured2 = qxt::InsuredSpec{.name = "KIM, ANN", .ownAddress = true,
                                                                  .address = "9 OAK ST", .relationship = 1}});
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", std::to_string(kim - 1) + "V"}}));
        ASSERT_TRUE(p.WaitFor("Insured #2: KIM, ANN")) << p.Report();
        // Compares the whole row, so that a stray Insured #1 label in the "SAME" case fails the
        // test.
        EXPECT_EQ(p.screen().Row(2), c.shown) << p.Report();
    }
}

TEST(PatientLedger, AllLedgersPassOverDeletedPatientsAndAListTakesOnlyANameShown)
{
    Fixture f;
    // JONES and SMITH have no items here, and each still gets a ledger of its own.
    const long jones = f.data.Add({.name = "JONES, AMY"});
    const long gone = f.data.Add({.name = "GONE, GARY"});
    f.data.Delete(gone);
    const std::string printer = f.inst.Scratch() + "/printer";
    qxt::Process p = f.Start(PrinterTo(printer));
    // AL asks for no patient numbers, unlike RA, and goes straight to the dates.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "AL"},
                                {"Enter FIRST date of charges", ""},
                                {"Do you wish to include payments? Y", ""},
                                {"P r e s s", ""}}));
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    std::string out = f.inst.ReadFile(printer).value_or("");
    EXPECT_NE(out.find("SMITH, JOHN"), std::string::npos);
    EXPECT_NE(out.find("JONES, AMY"), std::string::npos);
    EXPECT_EQ(out.find("GONE"), std::string::npos);
    // Two patients remain after the deletion, so a form feed for the deleted one, or one at the
    // end of the print, would make the count 3.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x0c'), 2) << "one form feed a ledger";

    // The billing queue holds JONES only.
    f.inst.WriteFile("C:BILLING", Rec(std::to_string(jones), 10));
    // The same process prints again, so the first print has to go. Otherwise SMITH would still be
    // found below.
    f.inst.DeleteFile(printer);
    // SECRET is not among the lists shown. The program answers "** NO FILE **" and asks for the
    // name again, which the next Follow relies on.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "LS"},
                                {"Enter NAME of list file:", "SECRET"}}));
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    EXPECT_NE(p.Output().find("** NO FILE **"), std::string::npos) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter NAME of list file:", "BILLING"},
                                {"Is this correct?", "Y"},
                                {"Enter FIRST date of charges", ""},
                                {"Do you wish to include payments? Y", ""},
                                {"P r e s s", ""}}));
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    out = f.inst.ReadFile(printer).value_or("");
    EXPECT_NE(out.find("JONES, AMY"), std::string::npos);
    EXPECT_EQ(out.find("SMITH"), std::string::npos);
}

TEST(PatientLedger, FamilyTotalsAndABrokenFamily)
{
    Fixture f;
    // Dated 15 days before the work date, so it is current, as is Tim's item. Jane's of 01/15/26
    // is 166 days old and falls in OVER 120.
    f.data.Append(f.smith, {pt::AccountItem{.date = "061526", .kind = "00001", .description = "VISIT", .amount = 1000, .code = "010000000"}});
    const long jane = f.data.Add({.name = "SMITH, JANE", .head = f.smith});
    const long tim = f.data.Add({.name = "SMITH, TIM", .head = f.smith});
    f.data.Append(jane, {pt::AccountItem{.date = "011526", .kind = "00001", .description = "VISIT", .amount = 2000, .code = "010000000"}});
    f.data.Append(tim, {pt::AccountItem{.date = "061526", .kind = "00001", .description = "VISIT", .amount = 4000, .code = "010000000"}});
    {
        qxt::Process p = f.Start();
        // A space between number and letter is accepted too. Enter on the last page leads on to
        // the family totals.
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + " V"}, {"Page 1 of 1", ""}}));
        ASSERT_TRUE(p.WaitFor("FAMILY ACCOUNT TOTALS :")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("SMITH, JANE")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("SMITH, TIM")) << p.Report();
        // The family box adds up the members: 10.00 + 40.00 = 50.00 current, with Jane's 20.00
        // alone in OVER 120.
        EXPECT_TRUE(p.screen().Contains("|  CURRENT:      $50.00|   31-60:       $0.00|   61-90:       $0.00")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("OVER 120:      $20.00")) << p.Report();
        p.Enter();
        // Seen from a member who is not the head, the ledger names the head of the account and his
        // number.
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", std::to_string(jane - 1) + "V"}}));
        ASSERT_TRUE(p.WaitFor(" Head of Acct: SMITH, JOHN  #" + f.Number())) << p.Report();
    }
    // Tim's next link back to Jane (a loop), then to a record outside the file.
    for (const long next : {jane, 999L}) {
        // Each pass overwrites the same link, so the second starts from record 999 and not from
        // the loop. A walk that did not notice the return to Jane would never end.
        SCOPED_TRACE(next);
        // The master is changed through the program's own record classes, so only the link differs
        // from a sound family.
        f.data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(tim).record;
            r.SetNumber(&pt::PatientRecord::nextMember, next);
            m.Write(tim, r);
        });
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "V"}, {"Page 1 of 1", ""}}));
        ASSERT_TRUE(p.WaitFor("ERROR  -  INVALID FAMILY ACCOUNT MEMBER, PLEASE RUN KINMEND.")) << p.Report();
        // The walk reaches Tim before it meets his bad link, so he is still on the screen next to
        // the error.
        EXPECT_TRUE(p.screen().Contains("SMITH, TIM")) << "the members before the break are listed";
    }
}

// Changes the clinical file while the program waits at the note prompt, then checks that saving
// touches only the note pointer. Writing back a copy read before the prompt would undo the other
// program's change.
TEST(PatientLedger, ChangedNoteKeepsTheOtherCharactersOfThePatientsClinicalRecord)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "C"}}));
    ASSERT_TRUE(p.WaitFor("1) ")) << p.Report();
    // A clinical program changes the drug pointer meanwhile.
    const std::string before = f.inst.ReadFile("E:PMAS2").value_or("");
    // Without a full record the replace below would lengthen the file or throw, instead of
    // changing a field.
    ASSERT_GE(before.size(), 50u);
    std::string changed = before;
    // Records are 50 bytes and that of patient record n starts at 50 * (n - 2). For record 2 that
    // is byte 0, so the seven digits take bytes 1 to 7.
    changed.replace(50 * (f.smith - 2) + 1, 7, "1234567");  // after the opening quote
    f.inst.WriteFile("E:PMAS2", changed);
    ASSERT_TRUE(qxt::Follow(p, {{"1) ", "CALL BEFORE BILLING"}, {"2) ", ""}}));
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    // Record 1 holds the number of the next free record. The note line is in record 2 and its link
    // 0 ends the chain. The empty second line takes no record, so the next free one is 3.
    EXPECT_EQ(f.inst.ReadFile("E:PTNOTES").value_or(""),
              Rec("3", 100) + Rec("\"CALL BEFORE BILLING\",0", 100));
    const std::string after = f.inst.ReadFile("E:PMAS2").value_or("");
    std::string expected = changed;
    // The note pointer is six digits, 14 characters into the quoted text, and now names record 2
    // of PTNOTES. All other bytes must equal the changed file.
    expected.replace(50 * (f.smith - 2) + 1 + 14, 6, "000002");
    EXPECT_EQ(after, expected);

    // An empty answer at an existing line keeps it. The new second line goes to record 3, record 2
    // now links to it, and the next free record becomes 4.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "C"}, {"1) ", ""}, {"2) ", "SECOND"}}));
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    EXPECT_EQ(f.inst.ReadFile("E:PTNOTES").value_or(""),
              Rec("4", 100) + Rec("\"CALL BEFORE BILLING\",3", 100) + Rec("\"SECOND\",0", 100));
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "V"}}));
    ASSERT_TRUE(p.WaitFor("Ledger Note:")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("SECOND")) << p.Report();
}

// Runs the same note once for every write, killing the program there. PTNOTES and the pointer in
// PMAS2 must not disagree afterwards: a pointer to a note that was never finished is the failure
// looked for.
TEST(PatientLedger, ANoteStoppedAtAnyWriteIsWholeOrNotThere)
{
    qxt::FaultCase c;
    c.program = "QXPL";
    c.opts.block = LedgerBlock();
    c.programs = std::vector<std::string>{"QXPL"};
    // Builds the installation for the sweep. It holds one patient, who is therefore number 1,
    // which is why the first step answers "1C".
    c.fixture = [](qxt::Installation& inst) {
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
        inst.WriteFile("A:DRGLOCK", Rec("\"0\"", 10));
        qxt::PatientData data(inst, LedgerBlock());
        data.Add({.name = "SMITH, JOHN"});
    };
    c.steps = {{"Please enter your choice:", "1C"}, {"1) ", "FIRST"}, {"2) ", "SECOND"},
               {"Please enter your choice:", ""}, {"Please enter your choice:", ""}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        // What the next take of the lock does with a journal left behind.
        EXPECT_TRUE(run.inst->WithLayer([] { qx::FinishJournal(qx::LockJournal(qx::ledger::kNoteLockName)); }));
        const qxt::Files now = qxt::Snapshot(*run.inst);
        // Snapshot keys use a slash where the program's paths use a colon. A file that is gone
        // gives an empty string, so the check below fails with a message instead of at() throwing.
        const std::string pmas2 = now.count("E/PMAS2") ? now.at("E/PMAS2") : "";
        // The pointer decides. If PMAS2 has its final contents, the note file must have them too;
        // otherwise PMAS2 must be just as before the run, and the patient has no new note.
        if (pmas2 == run.reference->at("E/PMAS2")) {
            EXPECT_EQ(now.at("E/PTNOTES"), run.reference->at("E/PTNOTES"));
        } else {
            EXPECT_EQ(pmas2, run.before->at("E/PMAS2"));
        }
    });
    // Without any write the checks above would never run and the test would pass for nothing. The
    // next line likewise makes sure that the reference run stored both lines.
    EXPECT_GT(sweep.writes, 0);
    EXPECT_NE(sweep.reference.at("E/PTNOTES").find("SECOND"), std::string::npos);
}

TEST(PatientLedger, TheNoteWaitsForTheClinicalLock)
{
    Fixture f;
    f.block.SingleUser = 2;
    // The lock is held under "7" before the program starts. The wait must come after the lines are
    // typed and before anything is written, so PTNOTES may not exist yet.
    f.inst.WriteFile("A:DRGLOCK", Rec("\"7\"", 10));
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", f.Number() + "C"}, {"1) ", "LINE"}, {"2) ", ""}}));
    ASSERT_TRUE(p.WaitFor("WAITING TO ACCESS PATIENT FILES")) << p.Report();
    EXPECT_FALSE(f.inst.Exists("E:PTNOTES"));
    // Putting "0" back frees the lock. The waiting program must notice this by itself, as no key
    // is sent.
    f.inst.WriteFile("A:DRGLOCK", Rec("\"0\"", 10));
    ASSERT_TRUE(p.WaitFor("What do you wish to do:")) << p.Report();
    EXPECT_TRUE(f.inst.Exists("E:PTNOTES"));
}

// The empty answer to the first prompt opens the next program menu, which uses the same prompt
// text. A code that leads nowhere, such as ZZ, ends at QXMSLT, and so does DI from station 2.
TEST(PatientLedger, NextProgramMenu)
{
    struct Way {
        const char* code;
        const char* station;
        const char* reaches;
    };
    for (const Way& w : {Way{"PP", "1", "QXPP"}, Way{"TR", "1", "QXAF"}, Way{"DI", "2", "QXMSLT"},
                         Way{"ZZ", "1", "QXMSLT"}}) {
        SCOPED_TRACE(w.code);
        Fixture f;
        // The code TR reaches a program of another name, and the fixture does not install its
        // double.
        f.inst.InstallDouble("QXAF");
        f.block.TerminalNumber = w.station;
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", ""}, {"Please enter your choice:", w.code}}));
        ASSERT_TRUE(p.ExitsWith(0));
        auto r = f.inst.Recorded(w.reaches);
        ASSERT_TRUE(r) << p.Report();
        // Comparing the const char pointers directly would compare addresses, so one side becomes
        // a std::string. The code is checked only where a program other than QXMSLT was reached.
        if (std::string(w.reaches) != "QXMSLT") {
            EXPECT_EQ(r->block.ProgramCode, w.code);
        }
    }
    Fixture f;
    qxt::Process p = f.Start();
    // BR does not go on at once: it stops at the security code.
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", ""}, {"Please enter your choice:", "BR"}}));
    ASSERT_TRUE(p.WaitFor("S e c u r i t y   C o d e:")) << p.Report();
}

// ---------------------------------------------------------------------------
// The viewer
// ---------------------------------------------------------------------------

TEST(LedgerViewer, ShowsTheCallersPatientAndEnds)
{
    Fixture f;
    f.EightItems();
    qx::CallerStateRecord state;
    state.block = f.block;
    state.block.TerminalNumber = "2";
    // The state carries the record number, not the number a user types, and it is stored as a
    // double.
    state.CallerPatient = static_cast<double>(f.smith);
    ASSERT_TRUE(f.inst.WriteCallerState(state));
    // The tail is the station number. It matches TerminalNumber and picks the state file, here
    // TMPV2.
    qxt::Process p = f.inst.Start("BELMORAN", Tail("2"));
    ASSERT_TRUE(p.WaitFor("Page 1 of 2")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("SMITH, JOHN"));
    // The state file must be gone while the ledger is still on the screen, not only after the
    // viewer ends.
    EXPECT_FALSE(f.inst.Exists("TMPV2"));
    p.Keys("X");
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(LedgerViewer, WithoutAPatientItAsks)
{
    Fixture f;
    qx::CallerStateRecord state;
    state.block = f.block;
    // With "0" as current patient and no CallerPatient set, the viewer has nobody to show and
    // asks. An empty answer then ends it normally.
    state.block.CurrentPatient = "0";
    ASSERT_TRUE(f.inst.WriteCallerState(state));
    qxt::Process p = f.inst.Start("BELMORAN", Tail("1"));
    ASSERT_TRUE(p.WaitFor("Enter Patient Name or Number:")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(LedgerViewer, ATailThatIsNoStationTouchesNoFile)
{
    // A digit outside the stations, a digit with a letter behind it, a path and an empty tail must
    // all be refused with exit code 1.
    for (const char* tail : {"", "../X", "1A", "7"}) {
        SCOPED_TRACE(tail);
        Fixture f;
        // These files are what the tails "1A" and "../X" might reach if they were pasted into a
        // file name. The snapshots show that nothing was read away, changed or added.
        f.inst.WriteFile("TMPV1A", "keep");
        f.inst.WriteFile("X", "keep");
        const qxt::Files before = qxt::Snapshot(f.inst);
        qxt::Process p = f.inst.Start("BELMORAN", Tail(tail));
        ASSERT_TRUE(p.ExitsWith(1)) << p.Report();
        EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(f.inst)), "");
    }
}

TEST(LedgerViewer, F6AtAnotherProgramsFieldShowsTheLedgerAndGivesTheFieldBack)
{
    Fixture f;
    // The probe names record 42 as its patient.
    long rec = f.smith;
    while (rec < 41) rec = f.data.Add({.name = "FILLER, " + std::to_string(rec)});
    ASSERT_EQ(f.data.Add({.name = "CALLER, CARL"}), 42);
    f.inst.InstallTestProgram("FIELDPROBE");
    const std::string marker = f.inst.Scratch() + "/INTERPRETER.RAN";
    const std::string script = f.inst.Scratch() + "/interpreter.sh";
    // The script leaves a marker when it runs, and COMSPEC points to it. It must be executable, or
    // the missing marker at the end would prove nothing.
    f.inst.WriteFile(script, "#!/bin/sh\ntouch " + marker + "\n");
    ::chmod(script.c_str(), 0700);
    qxt::RunOptions o;
    o.block = f.block;
    o.args = {"field", "10"};
    o.env = {{"COMSPEC", script}};
    qxt::Process p = f.inst.Start("FIELDPROBE", o);
    // One character is typed before F6, so that the field has contents to lose.
    p.Type("A").Press(qxt::Key::kF6);
    ASSERT_TRUE(p.WaitFor("Page 1 of 1")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("CALLER, CARL")) << p.Report();
    EXPECT_FALSE(f.inst.Exists("TMPV1"));
    p.Keys("X");
    // Wait until the ledger has left the screen. Keys sent sooner could go to the viewer instead
    // of the field.
    ASSERT_TRUE(p.WaitUntil([](const qxt::Screen& s) { return !s.Contains("Page 1 of 1"); }, "the caller's screen"));
    p.Enter("B").Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    // The first field reads AB: the A from before F6 and the B typed after it. F6 itself leaves no
    // trace in the field or in the key that ended it.
    EXPECT_EQ(f.inst.ReadFile("FIELDPROBE.OUT").value_or(""), "1|ENTER|AB\n2|ENTER|Q\n");
    EXPECT_FALSE(f.inst.Exists(marker)) << "the interpreter never runs";
}

}  // namespace
