// The aged-receivables report as its users meet it: the selection screen's
// categories, the printed lines with the ledger's aging, families, doctors'
// totals and the grand total, and the output lists saved at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "ledger/patientledger.h"
#include "patients/ledger.h"
#include "patients/searchlists.h"
#include "reflists/doctors.h"

namespace {

namespace pt = qx::patients;
constexpr auto Rec = qxt::FixedRecord;
// Each step pairs a text to wait for with the answer typed; this one marks the selection screen,
// where a number picks an item, an empty answer starts the report and X leaves.
constexpr std::string_view kPrompt = "Enter NUMBER to be changed or press ENTER to print report";

// The work date, 06/30/26, is the day up to which the tests count ages. The two form-feed codes
// are the bytes 0x1b and 0x0c that the report is expected to end with.
qx::ChainCommon ReportBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.WorkDate = "063026";
    b.DoctorCount = 2;
    b.FormFeedCode1 = 27;
    b.FormFeedCode2 = 12;
    return b;
}

// A nine-character code with the doctor's two digits in front: doctor "02" gives "020000000". The
// ninth character is the status, left at 0 here. Amounts are in cents.
pt::AccountItem Item(const std::string& date, std::int64_t cents, const std::string& doctor = "01")
{
    return pt::AccountItem{.date = date, .kind = "00001", .description = "VISIT", .amount = cents, .code = doctor + "0000000"};
}

// Members are initialised in the order they are declared, so inst and block must stand above data,
// which is built from both, and inst above printer, whose path comes from it.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXAR"}};
    qx::ChainCommon block = ReportBlock();
    qxt::PatientData data{inst, block};
    std::string printer = inst.Scratch() + "/printer";

    Fixture()
    {
        // The doubles stand in for the programs QXAR may hand over to. Print later asks whether
        // QXMSLT was recorded, which shows that the report left by way of it.
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
        // The only procedure, priced at 40. A charge item with procedure 1 therefore counts as
        // 40.00 in the balances the tests expect.
        inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",40,\"1\"", 60));
        inst.WriteFile("A:NOTES", Rec("\"\",0", 250) + Rec("2,1", 250));
        inst.WriteFile("A:DOCTORS", "");
        // Two records of 80 bytes. The two letters in front of each name are the company code that
        // the policies carry and the CODE: question accepts.
        inst.WriteFile("A:INSURE", Rec("\"BC - BLUE CROSS\",\"\",\"\",\"\"", 80) + Rec("\"AE - AETNA\",\"\",\"\",\"\"", 80));
        data.With([] {
            for (int n : {1, 2}) {
                qx::doctors::Identity id;
                id.fields[qx::doctors::kNameField] = n == 1 ? "DR. ONE" : "DR. TWO";
                id.fields[qx::doctors::kGroupField] = "CLINIC";
                qx::doctors::WriteIdentity(n, id);
                qx::doctors::WriteZeroTotals(n, "");
            }
        });
    }

    // The block is handed over at each start, so a test may change block after the fixture is
    // built and the next run sees it. QX_PRINTER sends the printed bytes to a scratch file that
    // can be read back.
    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        o.env = {{"QX_PRINTER", printer}};
        return inst.Start("QXAR", o);
    }

    // Changes the items by `steps`, prints and returns the printed bytes.
    std::string Print(const std::vector<qxt::Step>& steps)
    {
        // Removed first, so that what is returned can only come from this run; a test may print
        // several times from one fixture.
        inst.DeleteFile(printer);
        qxt::Process p = Start();
        std::vector<qxt::Step> all = steps;
        // The given steps must end at the selection screen, because these two are added behind
        // them: an empty answer there starts the report, and another lets the printer begin.
        all.push_back({std::string(kPrompt), ""});
        all.push_back({"P r e s s   E N T E R", ""});
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a string. After a failure the method goes on and may
        // return an empty string.
        EXPECT_TRUE(qxt::Follow(p, all)) << p.Report();
        EXPECT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_TRUE(inst.Recorded("QXMSLT"));
        return inst.ReadFile(printer).value_or("");
    }

    // Gives the record numbers in the order they were saved, which lets a test check the order as
    // well as the contents.
    std::vector<long> List(const std::string& name) const
    {
        std::vector<long> out;
        data.With([&] { out = pt::ReadListFile(pt::SavedListFile(name)); });
        return out;
    }
};

// Returns the first line that begins with the given text, without its line end, or an empty string
// if there is none. The search includes the preceding line end, so the text is not matched inside
// a line, and the very first line of the output cannot be found. Callers end a number with a
// space, as in "1-1-1 ", so that 1-1-10 does not match.
std::string Line(const std::string& out, const std::string& start)
{
    const std::size_t at = out.find("\r\n" + start);
    if (at == std::string::npos) return {};
    return out.substr(at + 2, out.find("\r\n", at + 2) - at - 2);
}

// One money column, 11 characters wide: 102300 cents gives "1023.00" with four spaces in front.
// The "    ---    " expected for an empty bucket has the same width, so the columns line up.
std::string Money(std::int64_t cents) { return qx::FormatUsing("########.##", {qx::CentsToReal(cents)}); }

TEST(AgedReceivables, AgesPrintsFamiliesAndTotalsByDoctor)
{
    Fixture f;
    // Ages 0, 30, 31, 60, 61, 90, 91, 120, 121 days and a date after today.
    const long ages = f.data.Add({.name = "AGES, ALL", .homePhone = "415-555-1234"});
    // Each amount is double the one before, so a sum tells which items went into it. Current is
    // 1.00 + 2.00 + 512.00 = 515.00, so day 30 and the future date both belong there; then come
    // 4.00 + 8.00 = 12.00, 16.00 + 32.00 = 48.00, 64.00 + 128.00 = 192.00, and 256.00 for day 121.
    f.data.Append(ages, {Item("063026", 100), Item("053126", 200), Item("053026", 400), Item("050126", 800),
                         Item("043026", 1600), Item("040126", 3200), Item("033126", 6400), Item("030226", 12800),
                         Item("030126", 25600), Item("070526", 51200)});
    // A deferred charge (05/30/26 + 5 days ages from 06/03/26: current), a
    // cash payment and an adjustment after it; doctor 2.
    const long deferred = f.data.Add({.name = "LATER, LOU", .doctor = 2, .policies = {{.company = "BC", .number = "X123"}}});
    // The charge of 40.00 less 10.00 and 5.00 leaves 25.00. Aged from 05/30/26 it would be 31 days
    // old and fall in the second bucket, so finding the 25.00 under CURRENT proves that the five
    // days were counted.
    f.data.Append(deferred, {pt::ChargeItem{.date = "053026005", .procedure = 1, .code = "020000000"},
                             pt::PaymentItem{.date = "061026", .amount = 1000, .kind = 7, .doctor = 2},
                             pt::PaymentItem{.date = "062026", .amount = 500, .kind = 9, .doctor = 2}});
    // The stored balance is set to the same 25.00 that the items add up to, so no out-of-balance
    // line is due for this patient.
    f.data.With([&] { pt::WriteBalance(pt::PatientOfRecord(deferred), 2500); });
    // A credit: 80.00 paid on 50.00 over 120 days empties it and leaves -30.00 current.
    const long credit = f.data.Add({.name = "CREDIT, CAL"});
    f.data.Append(credit, {Item("010126", 5000), pt::PaymentItem{.date = "061526", .amount = 8000, .kind = 2, .doctor = 1}});
    // A shortfall (a settled item the balance still holds) stands over 120;
    // the account is out by a cent.
    const long shortfall = f.data.Add({.name = "SHORT, SUE"});
    // The item is only 15 days old, yet its 40.00 is expected in the last bucket, so the item's
    // own date does not place it. The stored 40.01 against the reported 40.00 gives the error of
    // one cent.
    pt::AccountItem settled = Item("061526", 4000);
    settled.open = pt::kPaidInFull;
    f.data.Append(shortfall, {settled});
    f.data.With([&] { pt::WriteBalance(pt::PatientOfRecord(shortfall), 4001); });
    // A family in range mode: the head, then his member.
    const long head = f.data.Add({.name = "FAMILY, HEAD"});
    // Linked to the head by record number. The member is also a patient of the run in its own
    // right, which is why the test checks that it is not printed a second time.
    const long member = f.data.Add({.name = "FAMILY, KID", .head = head});
    f.data.Append(head, {Item("062026", 1000)});
    f.data.Append(member, {Item("010126", 2000)});
    // Doctor "00".
    const long nobody = f.data.Add({.name = "NODOC, NED", .doctor = 0});
    // Both the patient's doctor and the item's code are zero, so the 7.00 must appear on a totals
    // page of its own, one without a name.
    f.data.Append(nobody, {Item("062026", 700, "00")});

    const std::string out = f.Print({});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.rfind("AGED-ACCOUNTS RECEIVABLE AS OF 06/30/26", 0), 0u) << qxt::Printable(out.substr(0, 200));
    EXPECT_NE(out.find("USER SELECTED CATEGORIES:      BALANCE DUE: / CREDITS / ZERO BALANCE / BALANCE OWING \r\n"),
              std::string::npos);
    EXPECT_NE(out.find(std::string(128, '=') + "\r\nNUMBER    PATIENT NAME          \\ BAL.DUE  \\ CURRENT  "),
              std::string::npos);
    // The first figure of the number is the doctor and the last the patient. After the text come
    // the balance and five buckets; the dashes at the end stand where a last payment would, as
    // this patient has none.
    EXPECT_EQ(Line(out, "1-1-1 "), "1-1-1      AGES, ALL            " + Money(102300) + Money(51500) + Money(1200) +
                                        Money(4800) + Money(19200) + Money(25600) + "  ----  ");
    EXPECT_EQ(Line(out, "2-1-2 "), "2-1-2      LATER, LOU           " + Money(2500) + Money(2500) + "    ---    " +
                                        "    ---    " + "    ---    " + "    ---    " + "  06/10/26       10.00  Cash")
        << "the adjustment after the payment is no last payment";
    EXPECT_NE(out.find("        PHONE:  415 555-1234\r\n"), std::string::npos);
    EXPECT_NE(out.find("        INS #1:  BC - BLUE CROSS   POLICY #: X123\r\n"), std::string::npos);
    // 32 characters of number and name plus two columns of 11 make 54. The line below compares 32
    // + 6 * 11 = 98, the balance and all five buckets.
    EXPECT_EQ(Line(out, "1-1-3 ").substr(0, 54), "1-1-3      CREDIT, CAL          " + Money(-3000) + Money(-3000));
    EXPECT_EQ(Line(out, "1-1-4 ").substr(0, 98), "1-1-4      SHORT, SUE           " + Money(4000) + "    ---    " +
                                                    "    ---    " + "    ---    " + "    ---    " + Money(4000));
    EXPECT_EQ(Line(out, "PATIENT #4"), "PATIENT #4       ERROR  -  ACCOUNT OUT OF BALANCE BY       $0.01, PLEASE RUN "
                                       "POSTMEND AND OWEAUDIT.");
    // The family: head, members, totals; the member printed once.
    const std::size_t h = out.find("1-1-5      FAMILY, HEAD");
    // Each search starts where the one before matched, so finding all four also proves their
    // order. A failed search passes npos on to the next, which then fails too.
    const std::size_t members = out.find(" FAMILY MEMBERS :", h);
    const std::size_t kid = out.find("1-1-6      FAMILY, KID", members);
    const std::size_t totals = out.find("FAMILY ACCOUNT TOTALS :", kid);
    ASSERT_TRUE(h != std::string::npos && members != std::string::npos && kid != std::string::npos &&
                totals != std::string::npos)
        << qxt::Printable(out);
    // The name begins 11 characters after kid, so starting at 12 skips the line already found and
    // would catch only a second one.
    EXPECT_EQ(out.find("FAMILY, KID", kid + 12), std::string::npos) << qxt::Printable(out);
    // The head's 10.00 is current and the member's 20.00 is over 120 days, together 30.00. The 32
    // spaces put the totals under the columns of the patient lines.
    EXPECT_NE(out.find("\r\n" + std::string(32, ' ') + Money(3000) + Money(1000) + "    ---    " + "    ---    " +
                           "    ---    " + Money(2000),
                       totals),
              std::string::npos);
    EXPECT_NE(out.find("0-1-7      NODOC, NED"), std::string::npos);

    // Buckets as the patient ledger ages the same chain.
    f.data.With([&] {
        // Reads the same accounts through the ledger's own code and formats them as the report
        // does, so a change to the aging rules in one place but not the other shows up here.
        const qx::ledger::LedgerSources src;
        for (long rec : {ages, deferred, credit, shortfall}) {
            const auto l = qx::ledger::ReadLedger(src, rec);
            std::string figures = Money(l.aging.balance);
            for (std::int64_t b : l.aging.buckets) figures += b == 0 ? "    ---    " : Money(b);
            EXPECT_NE(out.find(figures), std::string::npos) << rec;
        }
    });

    // Doctors' pages: 1 and 2 with their names, 0 without, then the grand total.
    const std::size_t one = out.find("PRIMARY PHYSICIAN #1  DR. ONE  CLINIC\r\n");
    const std::size_t two = out.find("PRIMARY PHYSICIAN #2  DR. TWO  CLINIC\r\n");
    const std::size_t zero = out.find("PRIMARY PHYSICIAN #0  \r\n");
    const std::size_t grand = out.find("GRAND TOTAL\r\n");
    ASSERT_TRUE(one != std::string::npos && two != std::string::npos && zero != std::string::npos &&
                grand != std::string::npos)
        << qxt::Printable(out);
    // Current is 515.00 + 25.00 - 30.00 + 10.00 + 7.00 = 527.00, the credit being subtracted.
    // Adding 12.00, 48.00, 192.00 and 256.00 from the first patient, 40.00 from the shortfall and
    // 20.00 from the family member gives 1,095.00. The family counts once.
    const std::string g = out.substr(grand);
    EXPECT_NE(g.find("CURRENT:                          $527.00\r\n"), std::string::npos) << qxt::Printable(g);
    EXPECT_NE(g.find("TOTAL RECEIVABLES:              $1,095.00\r\n"), std::string::npos) << qxt::Printable(g);
    EXPECT_NE(g.find("OUT OF BALANCE ACCOUNTS:            $0.01\r\n"), std::string::npos) << qxt::Printable(g);
    EXPECT_EQ(g.substr(g.size() - 2), "\x1b\x0c") << "every page ends with the form feeds";
    EXPECT_NE(out.substr(zero, grand - zero).find("CURRENT:                            $7.00"), std::string::npos);

    // Totals only: no patient lines, the same grand total.
    const std::string totals2 = f.Print({{std::string(kPrompt), "15"}, {"Totals only?", "Y"}});
    EXPECT_EQ(totals2.find("AGES, ALL"), std::string::npos);
    // Compares everything from the grand total to the end of the output, form feeds included, with
    // the full report's.
    EXPECT_EQ(totals2.substr(totals2.find("GRAND TOTAL\r\n")), g);
}

// Patient numbers 1-6 and the cases of the selection screen.
TEST(AgedReceivables, SelectionByCategoryInsuranceDoctorRangeAndList)
{
    Fixture f;
    const long p1 = f.data.Add({.name = "CREDIT, CAL", .policies = {{.company = "BC"}}});
    // 50.00 less 80.00 leaves a credit of 30.00. The patients after it stand at zero, 20.00
    // current, 50.00 at 70 days, 30.00 at 180 days and 40.00 current, so the cases below can tell
    // the categories apart.
    f.data.Append(p1, {Item("010126", 5000), pt::PaymentItem{.date = "061526", .amount = 8000, .kind = 2, .doctor = 1}});
    const long p2 = f.data.Add({.name = "ZERO, ZOE"});
    f.data.Append(p2, {Item("061026", 2000), pt::PaymentItem{.date = "061526", .amount = 2000, .kind = 1, .doctor = 1}});
    const long p3 = f.data.Add({.name = "OWING, OLLIE", .doctor = 2, .policies = {{.company = "AE"}}});
    f.data.Append(p3, {Item("062026", 2000, "02")});
    const long p4 = f.data.Add({.name = "OLD, OTTO", .policies = {{.company = "BC"}}});
    f.data.Append(p4, {Item("042126", 5000)});
    const long p5 = f.data.Add({.name = "ANCIENT, AL"});
    f.data.Append(p5, {Item("010126", 3000)});
    // A charge the insurer has not yet acted on (status 1 at position 9).
    const long p6 = f.data.Add({.name = "SLOW, SAM", .policies = {{.company = "AE"}, {.company = "BC"}}});
    f.data.Append(p6, {pt::ChargeItem{.date = "062026", .procedure = 1, .code = "010000001"}});
    // Saved out of number order and with 999, which is no patient here. The "list" case expects
    // the order kept and 999 in neither output list.
    f.data.With([&] { pt::SaveList("PICKED", {p4, p1, 999}, false); });

    const std::string prompt(kPrompt);
    // The included records are given in the order the report saves them, not as a set; only the
    // "list" case departs from number order.
    struct Case {
        const char* what;
        std::vector<qxt::Step> steps;
        std::vector<long> included;
    };
    // Items 1 to 3 each switch a category off, and choosing 4 a second time drops the amount.
    // "Over 30.00" is strict: the patient owing exactly 30.00 is left out. "Over 60 days" takes
    // the account of 70 days, "over 90" does not. BC finds p6 by its second policy, but not among
    // the slow pays. In the "range" case the empty answer at the end must leave the first number
    // at 2.
    const std::vector<Case> cases = {
        {"defaults", {}, {p1, p2, p3, p4, p5, p6}},
        {"no credits", {{prompt, "1"}}, {p2, p3, p4, p5, p6}},
        {"no zero balance", {{prompt, "2"}}, {p1, p3, p4, p5, p6}},
        {"no balance owing", {{prompt, "3"}}, {p1, p2}},
        {"over 30.00", {{prompt, "4"}, {"Enter Amount:", "30"}}, {p4, p6}},
        {"over 30.00 and cleared", {{prompt, "4"}, {"Enter Amount:", "30"}, {prompt, "4"}}, {p1, p2, p3, p4, p5, p6}},
        {"over 30 days", {{prompt, "6"}}, {p4, p5}},
        {"over 60 days", {{prompt, "7"}}, {p4, p5}},
        {"over 90 days", {{prompt, "8"}}, {p5}},
        {"over 120 days", {{prompt, "9"}}, {p5}},
        {"all insurance", {{prompt, "10"}, {"CODE:", "99"}, {"SLOW PAY", "N"}}, {p1, p2, p3, p4, p5, p6}},
        {"no insurance", {{prompt, "10"}, {"CODE:", "NONE"}}, {p2, p5}},
        {"either policy", {{prompt, "10"}, {"CODE:", "BC"}, {"SLOW PAY", "N"}, {prompt, "2"}}, {p1, p4, p6}},
        {"slow pays", {{prompt, "10"}, {"CODE:", "BC"}, {"SLOW PAY", "Y"}, {prompt, "2"}}, {p1, p4}},
        {"doctor", {{prompt, "11"}, {"Doctor Number:", "2"}}, {p3}},
        {"range", {{prompt, "12"}, {"First Patient #:", "2"}, {prompt, "13"}, {"Last Patient #:", "3"},
                   {prompt, "12"}, {"First Patient #:", ""}}, {p2, p3}},
        {"list", {{prompt, "14"}, {"Enter NAME of list file:", "PICKED"}, {"Is this correct?", "Y"}}, {p4, p1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name already saved brings up the SHALL I REPLACE? question, which the steps below do
        // not answer, so both lists are deleted before each case.
        f.data.With([] {
            pt::DeleteSavedList("IN");
            pt::DeleteSavedList("OUT");
        });
        std::vector<qxt::Step> steps = c.steps;
        // Item 17 names the list of patients included, item 18 the list of those left out. They
        // come after the case's own steps, so the selection is complete by then.
        steps.push_back({prompt, "17"});
        steps.push_back({"please enter a name for this list:", "IN"});
        steps.push_back({prompt, "18"});
        steps.push_back({"please enter a name for this list:", "OUT"});
        const std::string out = f.Print(steps);
        EXPECT_EQ(f.List("IN"), c.included) << qxt::Printable(out);
        std::vector<long> all = f.List("IN");
        for (long r : f.List("OUT")) all.push_back(r);
        std::sort(all.begin(), all.end());
        // A list or a range limits the run itself, so patients outside it appear in neither file,
        // while the other choices move a patient from IN to OUT. Since duplicates stay in the
        // joined vector, a patient saved in both would fail the comparison.
        const std::vector<long> run = c.what == std::string("list") ? std::vector<long>{p1, p4}
                                      : c.what == std::string("range") ? std::vector<long>{p2, p3}
                                                                       : std::vector<long>{p1, p2, p3, p4, p5, p6};
        EXPECT_EQ(all, run) << "every patient of the run in one list or the other";
        for (long r : c.included)
            EXPECT_NE(out.find(std::to_string(pt::PatientOfRecord(r)) + "      "), std::string::npos) << r;
    }
}

TEST(AgedReceivables, OutputListNamesAreCheckedAsTheyAreEntered)
{
    Fixture f;
    const long p = f.data.Add({.name = "OWING, OLLIE"});
    f.data.Append(p, {Item("062026", 2000)});
    f.inst.WriteFile("C:APTMNT", "appointments");
    f.data.With([&] { pt::SaveList("OLD", {5, 6}, false); });
    // Taken after the setup, so that any later difference comes from the program's run.
    const qxt::Files before = qxt::Snapshot(f.inst);
    {
        qxt::Process proc = f.Start();
        const std::string prompt(kPrompt);
        // A refused name, or N to replacing OLD, brings the same question back; the empty answer
        // gives up and returns to the selection screen without a list.
        ASSERT_TRUE(qxt::Follow(proc, {{prompt, "17"}, {"name for this list:", "APTMNT"},
                                       {"name for this list:", "A:X"},
                                       {"name for this list:", "../X"},
                                       {"name for this list:", "OLD"},
                                       {"SHALL I REPLACE?", "N"},
                                       {"name for this list:", ""},
                                       {prompt, "X"}}))
            << proc.Report();
        ASSERT_TRUE(proc.ExitsWith(0));
        const std::string& o = proc.Output();
        EXPECT_NE(o.find("Sorry, that name is being used by the system."), std::string::npos);
        EXPECT_NE(o.find("Please do not specify drive or path name"), std::string::npos);
        qxt::Files after = qxt::Snapshot(f.inst);
        // Files whose names start with RECORDED are left out, so they cannot count as a change to
        // the practice's data.
        std::erase_if(after, [](const auto& file) { return file.first.starts_with("RECORDED"); });
        EXPECT_EQ(qxt::FileDifferences(before, after), "") << "nothing saved or touched";
    }
    // Replace an existing list; an aborted report (X at the printer) saves nothing.
    {
        qxt::Process proc = f.Start();
        const std::string prompt(kPrompt);
        // Y only agrees to the replacement. The X at the printer ends the report before anything
        // is saved, and OLD must still hold 5 and 6.
        ASSERT_TRUE(qxt::Follow(proc, {{prompt, "17"}, {"name for this list:", "OLD"}, {"SHALL I REPLACE?", "Y"},
                                       {prompt, ""}, {"P r e s s   E N T E R", "X"}, {prompt, "X"}}))
            << proc.Report();
        ASSERT_TRUE(proc.ExitsWith(0));
        EXPECT_EQ(f.List("OLD"), (std::vector<long>{5, 6}));
    }
    // "old" is refused as the second name because it matches OLD whatever the case. The run then
    // saves only the included list, which replaces 5 and 6 with the one patient.
    EXPECT_TRUE(f.Print({{std::string(kPrompt), "17"}, {"name for this list:", "OLD"}, {"SHALL I REPLACE?", "Y"},
                         {std::string(kPrompt), "18"}, {"name for this list:", "old"},
                         {"name for this list:", ""}})
                    .size() > 0);
    EXPECT_EQ(f.List("OLD"), std::vector<long>{p}) << "Incl and Excl must differ: Excl was refused";
    // A full directory is refused at entry.
    f.data.With([] {
        // With OLD still saved, these twenty names fill the directory, so the next new name is
        // turned down when it is typed, before a report is printed.
        for (int k = 0; k < 20; ++k) pt::SaveList("L" + std::to_string(k), {2}, false);
    });
    qxt::Process proc = f.Start();
    const std::string prompt(kPrompt);
    ASSERT_TRUE(qxt::Follow(proc, {{prompt, "18"}, {"name for this list:", "NEWONE"}, {"name for this list:", ""},
                                   {prompt, "X"}}))
        << proc.Report();
    ASSERT_TRUE(proc.ExitsWith(0));
    EXPECT_NE(proc.Output().find("The list of saved file names is full."), std::string::npos);
}

TEST(AgedReceivables, UnknownInsuranceAndDoctorAreAskedAgain)
{
    Fixture f;
    f.data.Add({.name = "OWING, OLLIE"});
    qxt::Process p = f.Start();
    const std::string prompt(kPrompt);
    // CODE: and Doctor Number: each come twice because a refused answer repeats the question
    // itself and does not go back to the selection screen. Doctor 3 is unknown, as the fixture has
    // only 1 and 2.
    ASSERT_TRUE(qxt::Follow(p, {{prompt, "10"}, {"CODE:", "ZZ"}, {"CODE:", "AE"}, {"SLOW PAY", "Y"},
                                {prompt, "11"}, {"Doctor Number:", "3"}, {"Doctor Number:", "2"}}))
        << p.Report();
    ASSERT_TRUE(p.WaitFor("INSURANCE: 10) AE (Slow Pays)")) << p.Report();
    ASSERT_TRUE(p.WaitFor("DOCTOR: 11) 2")) << p.Report();
    EXPECT_NE(p.Output().find("Sorry, Ins. code ZZ does not exist. "), std::string::npos);
    EXPECT_NE(p.Output().find("Sorry,  Doctor # "), std::string::npos);
    p.Enter("X");
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(AgedReceivables, TotalsByTreatingPhysicianSplitAPatientsItems)
{
    Fixture f;
    const long p = f.data.Add({.name = "SPLIT, SID"});
    // Doctor 1 treated for 30.00; doctor 2 for 20.00, less the 5.00 paid to him, 15.00. By
    // treating physician the pages show 30.00 and 15.00; by primary physician the whole 45.00 goes
    // to doctor 1 and doctor 2 shows 0.00. The grand total is 45.00 either way.
    f.data.Append(p, {Item("062026", 3000, "01"), Item("062026", 2000, "02"),
                      pt::PaymentItem{.date = "062526", .amount = 500, .kind = 1, .doctor = 2}});
    for (const bool treating : {false, true}) {
        SCOPED_TRACE(treating);
        const std::string out =
            f.Print({{std::string(kPrompt), "16"}, {"treating physician?", treating ? "Y" : "N"}});
        const std::string kind = treating ? "TREATING" : "PRIMARY";
        const std::size_t one = out.find(kind + " PHYSICIAN #1");
        const std::size_t two = out.find(kind + " PHYSICIAN #2");
        const std::size_t grand = out.find("GRAND TOTAL");
        ASSERT_TRUE(one < two && two < grand) << qxt::Printable(out);
        const std::string first = out.substr(one, two - one), second = out.substr(two, grand - two);
        // The figures end in the same column: 27 spaces before "$45.00" and 28 before the shorter
        // "$0.00".
        EXPECT_NE(first.find(treating ? std::string("CURRENT:") + std::string(27, ' ') + "$30.00" : std::string("CURRENT:") + std::string(27, ' ') + "$45.00"),
                  std::string::npos)
            << qxt::Printable(first);
        EXPECT_NE(second.find(treating ? std::string("CURRENT:") + std::string(27, ' ') + "$15.00" : std::string("CURRENT:") + std::string(28, ' ') + "$0.00"),
                  std::string::npos)
            << qxt::Printable(second);
        EXPECT_NE(out.substr(grand).find(std::string("CURRENT:") + std::string(27, ' ') + "$45.00"), std::string::npos);
    }
}

TEST(AgedReceivables, AnInvalidFamilyMemberIsReportedAndXEndsTheReport)
{
    Fixture f;
    const long head = f.data.Add({.name = "FAMILY, HEAD"});
    const long kid = f.data.Add({.name = "FAMILY, KID", .head = head});
    f.data.With([&] {
        pt::PatientMaster m;
        // The record is read, changed in one field and written back whole, so only the link is
        // wrong: the next member is now 999, a patient that does not exist.
        pt::PatientRecord r = m.Read(kid).record;
        r.SetNumber(&pt::PatientRecord::nextMember, 999);
        m.Write(kid, r);
    });
    qxt::Process p = f.Start();
    // Driven by hand because Print expects the report to run to its end. Here the report stops to
    // ask, and X goes back to the selection screen, so a second X is needed to leave the program.
    ASSERT_TRUE(qxt::Follow(p, {{std::string(kPrompt), "17"}, {"name for this list:", "IN"},
                                {std::string(kPrompt), ""}, {"P r e s s   E N T E R", ""},
                                {"Press ENTER to continue (X to Exit).", "X"}}))
        << p.Report();
    ASSERT_TRUE(p.WaitFor(std::string(kPrompt))) << p.Report();
    EXPECT_NE(f.inst.ReadFile(f.printer).value_or("").find("ERROR  -  INVALID FAMILY ACCOUNT MEMBER, PLEASE RUN KINMEND."),
              std::string::npos);
    EXPECT_TRUE(f.List("IN").empty()) << "an aborted report saves no list";
    p.Enter("X");
    ASSERT_TRUE(p.ExitsWith(0));
}

// A form-feed code of 0 means none: the printer gets the other code alone,
// never a NUL byte.
TEST(AgedReceivables, AFormFeedCodeOfNoneSendsNoNulByte)
{
    Fixture f;
    // Set before the program starts, since Start copies the block into the run's options.
    f.block.FormFeedCode1 = 0;
    const long p = f.data.Add({.name = "OWING, OLLIE"});
    f.data.Append(p, {Item("062026", 2000)});
    const std::string out = f.Print({});
    ASSERT_NE(out.find("GRAND TOTAL"), std::string::npos) << qxt::Printable(out);
    // The search is for the character '\0', which finds a NUL byte anywhere in the output; a
    // string literal in its place would be taken as empty.
    EXPECT_EQ(out.find('\0'), std::string::npos) << qxt::Printable(out);
    EXPECT_EQ(out.substr(out.size() - 1), "\x0c");
}

}  // namespace
