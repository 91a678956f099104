// Mailing labels as a user meets them: rows of labels with copies, the
// fourth column's short city line, the range refused, the restarts after a
// jam, a saved list, and insurance companies' labels from the last billing
// run with their city lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "reflists/codeindex.h"
#include "reflists/insurance.h"
#include "shell/sysparam.h"

namespace {

using qxt::Step;
// The length stays an argument, because these files differ in record size: 255 for DOCTORS, 30 for
// ZIP and 15 for DBLIST.
constexpr auto Rec = qxt::FixedRecord;

const std::string kDoctor1 = "\"DR ONE\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";

// An installation holding the files the label program reads, ready before the constructor returns.
// The order of the members matters: data is built from a reference to inst, and members are
// initialized in the order they are declared, so inst must come first.
struct Labels {
    qxt::Installation inst{std::vector<std::string>{"QXML"}};
    qxt::PatientData data{inst};

    // At most 6 patients, since the names array has six entries and a larger count would read past
    // its end. Patient n lies in record n + 1, so patient 3 is record 4; tests that delete a
    // record or write a list file count in records, while the prompts take patient numbers.
    explicit Labels(int patients = 5)
    {
        // Doubles take the place of the real programs, and Recorded() tells a test whether one was
        // started. QXMSLT is recorded when an empty answer leaves the main menu, but not when the
        // program was started from the prompt and ended with EX.
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
        const std::string filler = Rec("", 255);
        inst.WriteFile("A:DOCTORS", Rec(kDoctor1, 255) + filler + filler + filler);
        // The third city line is 24 characters long, one more than the fourth column prints.
        // Insurance companies name these records by position, so "2" gives CHICAGO.
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"CHICAGO, IL 60601\"", 30) +
                                    Rec("\"BLOOMINGTONIAN, IL 61701\"", 30));
        const char* names[] = {"ADAMS, ANN", "BAKER, BOB", "CLARK, CY", "DAVIS, DI", "EVANS, ED", "FORD, FAY"};
        for (int k = 0; k < patients; ++k) {
            qxt::NewPatient p;
            p.name = names[k];
            p.address = std::to_string(k + 1) + " OAK ST";
            // Only the fourth patient has the long city line. With four labels across and no
            // copies that patient falls in the fourth column, where the line is shortened; with
            // three across and two copies it prints whole.
            p.zip = k == 3 ? "0061701" : "0062701";
            // The label shows a blank for the first dash: "217-555-0100" prints as "217 555-0100".
            p.homePhone = "217-555-010" + std::to_string(k);
            p.medicalRecord = "MR" + std::to_string(k + 1);
            data.Add(p);
        }
    }

    // Hands the program a block of settings, so no SYSPAR has to be written beforehand. A test
    // that wants the start from the prompt calls inst.Start itself, without options.
    qxt::Process Start() const
    {
        qxt::RunOptions o;
        o.block = qxt::PatientBlock();
        return inst.Start("QXML", o);
    }
    // A printer file that does not exist reads as empty text, so a test that expects nothing
    // printed passes whether or not the file was created.
    std::string Printed() const { return inst.ReadFile("PRINTER1").value_or(""); }
};

// The printer prompt and one alignment form, not repeated, not aborted.
const std::vector<Step> kReady = {{"(X to Exit):", ""}, {"r e p e a t", "N"}, {"ABORT (Y/N)?", "N"}};

// Takes the first script by value and appends to that copy, so the shared kReady is never changed.
// Calls nest to put the menu answers, kReady and the answers after printing in one script.
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The alignment form's row as printed.
const std::string kAlignment =
    "1-1-10001                           1-1-10002                           1-1-10003                           1-1-10004\r\n"
    "SAMPLE, ANN                         SAMPLE, BOB                         SAMPLE, CARL                        SAMPLE, DORA\r\n"
    "100 ANY STREET                      200 ANY STREET                      300 ANY STREET                      400 ANY STREET\r\n"
    "ANYTOWN, CA 90000                   ANYTOWN, CA 90001                   ANYTOWN, CA 90002                   ANYTOWN, CA 90003\r\n"
    "\r\n\r\n";

TEST(MailingLabels, ThreeAcrossWithTwoCopiesOfFivePatientsMakeFourRowsTheLastWithOne)
{
    // Five patients with two copies make 10 labels, at three to a row 3 + 3 + 3 + 1. Copies of one
    // patient stay together and may be split over two rows, as ED EVANS is. Item 1 turns the name
    // round: ADAMS, ANN prints as ANN ADAMS. The alignment form keeps its four columns although
    // three across was chosen.
    Labels l;
    qxt::Process p = l.Start();
    ASSERT_TRUE(qxt::Follow(p, Then({{"Please enter your choice:", "AL"},
                                     {"Enter the number you wish to change:", "7"},
                                     {"(1-4) ?", "3"},
                                     {"Enter the number you wish to change:", "5"},
                                     {"copies of each label", "2"},
                                     {"Enter the number you wish to change:", "1"},
                                     {"Enter the number you wish to change:", ""}},
                                    Then(kReady, {{"p r o p e r l y ?", "Y"}, {"Please enter your choice:", ""}}))));
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(l.inst.Recorded("QXMSLT"));
    EXPECT_EQ(l.Printed(),
              kAlignment +
                  "1-1-1                               1-1-1                               1-1-2\r\n"
                  "ANN ADAMS                           ANN ADAMS                           BOB BAKER\r\n"
                  "1 OAK ST                            1 OAK ST                            2 OAK ST\r\n"
                  "SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701\r\n"
                  "\r\n\r\n"
                  "1-1-2                               1-1-3                               1-1-3\r\n"
                  "BOB BAKER                           CY CLARK                            CY CLARK\r\n"
                  "2 OAK ST                            3 OAK ST                            3 OAK ST\r\n"
                  "SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701\r\n"
                  "\r\n\r\n"
                  "1-1-4                               1-1-4                               1-1-5\r\n"
                  "DI DAVIS                            DI DAVIS                            ED EVANS\r\n"
                  "4 OAK ST                            4 OAK ST                            5 OAK ST\r\n"
                  "BLOOMINGTONIAN, IL 61701            BLOOMINGTONIAN, IL 61701            SPRINGFIELD, IL 62701\r\n"
                  "\r\n\r\n"
                  "1-1-5\r\n"
                  "ED EVANS\r\n"
                  "5 OAK ST\r\n"
                  "SPRINGFIELD, IL 62701\r\n"
                  "\r\n\r\n");
}

// In the fourth column the number block is cut to 13 and a city line of 24
// characters loses its 14th; the printed line ends at 131.
TEST(MailingLabels, TheFourthColumnIsNarrower)
{
    Labels l;
    qxt::Process p = l.Start();
    // Items 3 and 4 together add the medical record and the phone number to the number line. In
    // the fourth column the phone is left out.
    ASSERT_TRUE(qxt::Follow(p, Then({{"Please enter your choice:", "AL"},
                                     {"Enter the number you wish to change:", "3"},
                                     {"Enter the number you wish to change:", "4"},
                                     {"Enter the number you wish to change:", ""}},
                                    Then(kReady, {{"p r o p e r l y ?", ""}, {"Please enter your choice:", ""}}))));
    ASSERT_TRUE(p.ExitsWith(0));
    // substr throws std::out_of_range when less than the alignment form was printed, so this line
    // also needs the whole form to be there.
    const std::string printed = l.Printed().substr(kAlignment.size());
    // Compares the first row only; the fifth patient's label is in the second. A row ends with the
    // CR LF of its city line and two blank lines, hence the search for three CR LF in a row and
    // the 6 bytes added to keep them. Columns start 36 apart, so the fourth begins after 108
    // characters and its 23-character city line ends at 131.
    EXPECT_EQ(printed.substr(0, printed.find("\r\n\r\n\r\n") + 6),
              "1-1-1      MR1        217 555-0100  1-1-2      MR2        217 555-0101  1-1-3      MR3        217 555-0102  "
              "1-1-4        MR4\r\n"
              "ADAMS, ANN                          BAKER, BOB                          CLARK, CY                           "
              "DAVIS, DI\r\n"
              "1 OAK ST                            2 OAK ST                            3 OAK ST                            "
              "4 OAK ST\r\n"
              "SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701               SPRINGFIELD, IL 62701               "
              "BLOOMINGTONIA, IL 61701\r\n"
              "\r\n\r\n")
        << printed;
}

TEST(MailingLabels, ARangeOutsideThePatientsOrBackwardsIsRefused)
{
    Labels l;
    qxt::Process p = l.Start();
    // Each pair is wrong in its own way: backwards, past the fifth patient, below the first, and
    // not a number.
    const std::vector<std::pair<std::string, std::string>> ranges = {{"3", "2"}, {"1", "6"}, {"0", "2"}, {"A", "2"}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(first + " TO " + last);
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "RA"},
                                    {"Enter the number you wish to change:", ""},
                                    {"FIRST label:", first},
                                    {"LAST label:", last}}));
        // After a refusal the program returns to the menu and does not ask for the range again, so
        // each round starts from the menu choice.
        ASSERT_TRUE(p.WaitFor("What do you wish to do:"));
    }
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Counts the message over the output of the whole run. Stepping one character past each hit
    // keeps find from returning the same place again; four ranges must give exactly four messages.
    std::size_t refused = 0;
    for (std::size_t at = 0; (at = p.Output().find("ILLEGAL PATIENT NUMBER OR RANGE", at)) != std::string::npos; ++at)
        ++refused;
    EXPECT_EQ(refused, ranges.size());
    // Not even the alignment form is printed, because the refusal comes before the printer prompt.
    EXPECT_EQ(l.Printed(), "");
}

// The first lines of each row printed after the alignment form.
std::vector<std::string> RowsOfNumbers(const std::string& printed)
{
    // Text no longer than the alignment form gives no rows. The walk relies on every row ending
    // with two blank lines, and it skips one alignment form only, so a second form would be
    // returned as a row.
    std::vector<std::string> rows;
    for (std::size_t at = kAlignment.size(); at < printed.size();) {
        const std::size_t end = printed.find("\r\n", at);
        rows.push_back(printed.substr(at, end - at));
        at = printed.find("\r\n\r\n\r\n", at) + 6;
    }
    return rows;
}

TEST(MailingLabels, AfterAJamPrintingStartsAfterTheLastGoodLabel)
{
    Labels l;
    // The argument is a record number, one more than the patient number. The gap lets the restart
    // after 3 show that a deleted patient is still accepted as the last good label.
    l.data.Delete(4);  // patient 3
    qxt::Process p = l.Start();
    const std::vector<Step> again = {{"a n o t h e r", "N"}};
    // The first pass prints 2, 4 and 5. The answer 1 is refused, OVERRIDE prints 2, 4 and 5 again,
    // 2 leaves 4 and 5, 3 leaves 4 and 5 as well, and 5 leaves nothing. That makes four printed
    // rows from five passes through the question.
    ASSERT_TRUE(qxt::Follow(
        p, Then(Then({{"Please enter your choice:", "RA"},
                      {"Enter the number you wish to change:", ""},
                      {"FIRST label:", "2"},
                      {"LAST label:", "END"}},
                     kReady),
                {{"p r o p e r l y ?", "N"},
                 {"printed LABEL (X to exit):", "1"},   // outside 2 to 5
                 {"printed LABEL (X to exit):", "OVERRIDE"},
                 {"a n o t h e r", "N"},                // all again
                 {"p r o p e r l y ?", "N"},
                 {"printed LABEL (X to exit):", "2"},   // after 2
                 {"a n o t h e r", "N"},
                 {"p r o p e r l y ?", "N"},
                 {"printed LABEL (X to exit):", "3"},   // deleted: after it
                 {"a n o t h e r", "N"},
                 {"p r o p e r l y ?", "N"},
                 {"printed LABEL (X to exit):", "5"}})));  // the last: nothing more
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // END was taken as the last patient, so the message shows 5 as the upper bound.
    EXPECT_NE(p.Output().find("PATIENT NUMBER NOT WITHIN RANGE (2 TO 5)"), std::string::npos);
    EXPECT_NE(p.Output().find("WELL EXCUSE ME!"), std::string::npos);
    EXPECT_NE(p.Output().find("THAT MEANS THAT ALL LABELS PRINTED PROPERLY, YOU BOZO."), std::string::npos);
    EXPECT_EQ(RowsOfNumbers(l.Printed()),
              (std::vector<std::string>{"1-1-2                               1-1-4                               1-1-5",
                                        "1-1-2                               1-1-4                               1-1-5",
                                        "1-1-4                               1-1-5",
                                        "1-1-4                               1-1-5"}));
}

// A saved list in its own order, a number outside the patients skipped; a
// restart number outside the list is asked again, OVERRIDE is no number.
TEST(MailingLabels, AListsLabelsInItsOrderAndRestartOnlyWithinIt)
{
    Labels l;
    l.inst.WriteFile("E:DBLIST", Rec("\"PICK\"", 15));
    // The list holds record numbers: 6, 3 and 5 are patients 5, 2 and 4, and 99 has no patient.
    // The name is typed in lower case below and still finds this file.
    l.inst.WriteFile("E:PICK", "6\r\n99\r\n3\r\n5\r\n");
    qxt::Process p = l.Start();
    ASSERT_TRUE(qxt::Follow(
        p, Then(Then({{"Please enter your choice:", "LS"},
                      {"Enter the number you wish to change:", ""},
                      {"Enter NAME of list file:", "pick"},
                      {"Is this correct?", "Y"}},
                     kReady),
                {{"p r o p e r l y ?", "N"},
                 {"printed LABEL (X to exit):", "1"},
                 {"printed LABEL (X to exit):", "OVERRIDE"},
                 {"printed LABEL (X to exit):", "5"},
                 {"a n o t h e r", "N"},
                 {"p r o p e r l y ?", ""},
                 {"Please enter your choice:", ""}})));
    ASSERT_TRUE(p.ExitsWith(0));
    // The bounds are the first and last patients in list order, not the smallest and largest, so
    // they may run backwards. Whether a number is accepted depends on its being in the list: 1 is
    // refused, while 5 restarts after the first label and prints 2 and 4.
    EXPECT_NE(p.Output().find("PATIENT NUMBER NOT WITHIN RANGE (5 TO 4)"), std::string::npos);
    EXPECT_EQ(p.Output().find("WELL EXCUSE ME!"), std::string::npos);
    EXPECT_EQ(RowsOfNumbers(l.Printed()),
              (std::vector<std::string>{"1-1-5                               1-1-2                               1-1-4",
                                        "1-1-2                               1-1-4"}));
}

TEST(MailingLabels, CurrentInsuranceLabelsComeFromTheLastBillingRun)
{
    Labels l(1);
    ASSERT_TRUE(l.inst.WithLayer([] {
        // The same block that Start() gives the program later.
        qx::Block() = qxt::PatientBlock();
        qx::CreateEmptyIndexFile(qx::CodeListFile(qx::kInsuranceIndexFile));
        const int f = qx::FreeFileNumber();
        qx::CreateRecordFile(qx::InsuranceListName(), qx::kInsuranceRecordLength, f);
        // Code, name, address and the number of the city record in ZIP. The companies are stored
        // as MC, BC, AE, so labels that come out in name order cannot be following the record
        // order. AETNA names record 9 of a file with three, but it is never billed here and gets
        // no label.
        const char* companies[][4] = {{"MC", "MEDICARE", "PO BOX 1", "1"},
                                      {"BC", "BLUE CROSS", "PO BOX 2", "2"},
                                      {"AE", "AETNA", "PO BOX 3", "9"}};
        int rec = 1;
        for (const auto& c : companies)
            qx::StoreInsuranceCompanyAt(f, rec++, {qx::InsuranceHeading(c[0], false, c[1]), c[2], c[3], ""});
        qx::CloseFile(f);
    }));
    qxt::Process p = l.Start();
    const std::vector<Step> current = {{"Please enter your choice:", "IN"},
                                       {"Enter the number you wish to change:", ""},
                                       {"CU)  Print CURRENT insurance labels", "CU"}};
    ASSERT_TRUE(qxt::Follow(p, current));
    // With no INSCODES yet, the program reports that there is nothing to print and goes back to
    // the menu. The test waits until input is expected before it reads the output and creates the
    // file for the second try.
    ASSERT_TRUE(p.WaitFor("What do you wish to do:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_NE(p.Output().find("There are no current insurance labels to print."), std::string::npos);
    // One line for each patient billed, repeats included: BC twice gives two labels, MC gives one.
    // At two across, they fill one row and start another.
    l.inst.WriteFile("C:INSCODES", "\"BC\"\r\n\"MC\"\r\n\"BC\"\r\n");
    ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "IN"},
                                {"Enter the number you wish to change:", "3"},
                                {"Enter the number you wish to change:", "2"},
                                {"(1-4) ?", "2"},
                                {"Enter the number you wish to change:", ""},
                                {"CU)  Print CURRENT insurance labels", "CU"}}));
    // The menu follows directly after the labels; unlike patient labels, these bring no question
    // whether they were printed properly.
    ASSERT_TRUE(qxt::Follow(p, Then(kReady, {{"Please enter your choice:", ""}})));
    ASSERT_TRUE(p.ExitsWith(0));
    // In the index's order (by name); one label per patient billed; the
    // city line is the ":ZIP" record the company names.
    EXPECT_EQ(l.Printed().substr(kAlignment.size()),
              "BLUE CROSS                          BLUE CROSS\r\n"
              "PO BOX 2                            PO BOX 2\r\n"
              "CHICAGO, IL 60601                   CHICAGO, IL 60601\r\n"
              "\r\n\r\n\r\n"
              "MEDICARE\r\n"
              "PO BOX 1\r\n"
              "SPRINGFIELD, IL 62701\r\n"
              "\r\n\r\n\r\n");
}

// Single labels by number or by the start of a name (any case), refusals
// asked again under the same label number; run from the prompt, EX ends.
TEST(MailingLabels, SingleLabelsByNumberOrNameFromThePrompt)
{
    Labels l;
    // Started without a block, the program needs a SYSPAR to take its drives and terminal from, so
    // one is written first. The drives stand in the order of file types 1 to 6, then the floppy
    // drive. The timing factor of 0 keeps its pauses from slowing the test.
    ASSERT_TRUE(l.inst.WithLayer([] {
        qx::SysParams s;
        s.drives = {"A", "A", "C", "D", "E", "F", "A"};
        qx::ApplyTerminalPreset(s, qx::kAnsiPreset, 1);
        s.timingFactor = 0;
        qx::WriteSysParams(s);
    }));
    qxt::Process p = l.inst.Start("QXML");
    // Labels print in the order typed: 4, then BAKER found by "ba", then 1, which at two across
    // makes one full row and one with a single label. A refused answer does not use up its label
    // number, and an empty one ends the entry.
    ASSERT_TRUE(qxt::Follow(p, Then({{"EX)  Exit", "SI"}, {"Enter the number you wish to change:", "7"},
                                     {"(1-4) ?", "2"}, {"Enter the number you wish to change:", ""}},
                                    Then(kReady, {{"label #1:", "4"},
                                                  {"label #2:", "9"},      // no such patient
                                                  {"label #2:", "ba"},
                                                  {"label #3:", "NOBODY"},
                                                  {"label #3:", "1"},
                                                  {"label #4:", ""},
                                                  {"p r o p e r l y ?", "N"},
                                                  {"printed LABEL (X to exit):", "3"},  // not printed
                                                  {"printed LABEL (X to exit):", "X"},
                                                  {"EX)  Exit", "EX"}}))));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(l.inst.Recorded("QXMSLT"));
    EXPECT_NE(p.Output().find("Sorry, Patient #9  does not exist."), std::string::npos);
    EXPECT_NE(p.Output().find("Sorry, Patient NOBODY does not exist."), std::string::npos);
    // As with a saved list, the bounds are the first and last labels entered, here 4 and 1.
    // Patient 3 lies between them but was not printed, so it is refused.
    EXPECT_NE(p.Output().find("PATIENT NUMBER NOT WITHIN RANGE (4 TO 1)"), std::string::npos);
    EXPECT_EQ(RowsOfNumbers(l.Printed()),
              (std::vector<std::string>{"1-1-4                               1-1-2", "1-1-1"}));
}

}  // namespace
