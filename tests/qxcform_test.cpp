// QXCFORM, the claim-form layout editor, run from the prompt as a user runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "charges/claimformat.h"
#include "common/chain.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using qxt::Installation;
namespace cl = qx::claims;

// A made-up variable list: location and type of service names, then
// `entries` entries whose slots run 1-100 and round again; entries 1 and 2
// are PATNAME and PATADDR.
std::string VariableList(int entries, const std::string& after = {})
{
    // Builds the list line by line with CR LF ends: 15 locations, 15 types, the number of entries,
    // then two lines for each entry, and the closing \x1a byte.
    std::string s;
    for (int k = 1; k <= 15; ++k) s += "\"LOC" + std::to_string(k) + "\"\r\n";
    for (int k = 1; k <= 15; ++k) s += "\"TYP" + std::to_string(k) + "\"\r\n";
    s += std::to_string(entries) + "\r\n";
    for (int k = 1; k <= entries; ++k) {
        const std::string name = k == 1 ? "PATNAME" : k == 2 ? "PATADDR" : "V" + std::to_string(k);
        // Slots run from 1 to 100 and start again: entry 100 has slot 100, entry 101 has slot 1
        // and entry 117 has slot 17. An entry's place in the list is therefore not the same as its
        // slot.
        s += std::to_string((k - 1) % 100 + 1) + "\r\n\"" + name + "\",\"Item " + std::to_string(k) +
             "\"\r\n";
    }
    // The extra text goes in front of the end mark, so the program meets it as further content
    // after the last entry.
    return s + after + "\x1a";
}

// Gives an installation its terminal settings, the variable list and a NOTES file of one record.
// An empty list means that QXIFORM.DAT is not written at all, which is how the missing-file case
// is made. NOTES ends long before records 16 and 17, which the program has to supply itself.
void Prepare(const Installation& inst, const std::string& list = VariableList(117))
{
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::SysParams p;
        qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
        p.timingFactor = 0;
        qx::WriteSysParams(p);
    }));
    if (!list.empty()) inst.WriteFile("A:QXIFORM.DAT", list);
    inst.WriteFile("A:NOTES", qxt::FixedRecord("\"010126\",0", 250));
}

// Starts the editor, declines the printed variable list and stops at the form menu. The checks are
// EXPECT and not ASSERT because the function returns the process, and ASSERT can be used only
// where nothing is returned.
qxt::Process Start(const Installation& inst)
{
    qxt::Process p = inst.Start("QXCFORM");
    EXPECT_TRUE(p.WaitFor("Would you like to print a list of all variable names?"));
    p.Enter("N");
    EXPECT_TRUE(p.WaitFor("Please enter your choice:"));
    return p;
}

// Answers every question with Enter until `text` is on the screen.
::testing::AssertionResult EnterUntil(qxt::Process& p, const std::string& text, int most = 100)
{
    // The screen is examined before Enter is sent, so the question containing the text is still
    // unanswered on return and the caller can reply to it. The limit keeps a question that comes
    // back again and again from running forever, and a program that stops waiting for input ends
    // the loop with its own failure.
    for (int k = 0; k < most; ++k) {
        auto ready = p.WaitForInput();
        if (!ready) return ready;
        if (p.screen().Contains(text)) return ::testing::AssertionSuccess();
        p.Enter();
    }
    return ::testing::AssertionFailure() << "never reached " << text << "\n" << p.Report();
}

// Writes a format through the library.
void WriteFormat(const Installation& inst, std::string_view id, const cl::ClaimFormat& f)
{
    // The drive is set before the file name is formed. Tests then read the file directly under
    // names such as A:IFFMT, A:MFMT or A:BSFMT, made from the id and FMT.
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::Block().SystemFileDrive = "A";
        cl::WriteFormat(cl::FormatFileName(id), f);
    }));
}

// Reads a format back through the library. The id must be a known claim type, as the result of the
// lookup is dereferenced. A failed read is reported, and the test goes on with whatever the format
// then holds.
cl::ClaimFormat ReadFormat(const Installation& inst, std::string_view id)
{
    cl::ClaimFormat f;
    EXPECT_TRUE(inst.WithLayer([&] {
        qx::Block().SystemFileDrive = "A";
        EXPECT_TRUE(cl::ReadFormat(cl::FormatFileName(id), *cl::ClaimTypeById(id), f));
    }));
    return f;
}

TEST(QxCform, AMissingOrDamagedVariableListEndsWithItsMessage)
{
    struct Case {
        const char* name;
        std::string list;
        const char* message;
    };
    // Each case spoils the list in one way: no file, one entry fewer than the 117 that load, a
    // further line after the last entry, and a list announcing 120 entries that breaks off after
    // 900 characters without its end mark.
    const std::vector<Case> cases{
        {"missing", "", "** ERROR  -  CAN NOT OPEN A:QXIFORM.DAT"},
        {"116 entries", VariableList(116), "** ERROR  -  CORRUPTED FILE: A:QXIFORM.DAT"},
        {"more after the entries", VariableList(117, "5\r\n"), "** ERROR  -  CORRUPTED FILE: A:QXIFORM.DAT"},
        {"cut short", VariableList(120).substr(0, 900), "** ERROR  -  CORRUPTED FILE: A:QXIFORM.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst(std::vector<std::string>{"QXCFORM"});
        Prepare(inst, c.list);
        qxt::Process p = inst.Start("QXCFORM");
        // The program has to end with code 1 by itself, before it asks anything; no input is sent
        // in this test.
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_TRUE(p.screen().Contains(c.message)) << p.Report();
    }
}

TEST(QxCform, TheDemoSampleListLoadsAndPrints)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    // Opened as binary so that line ends and the closing byte reach the program unchanged. If the
    // sample could not be read, the text would be empty, Prepare would write no list and the first
    // wait below would fail.
    std::ifstream in(std::string(qxt::kSourceDir) + "/tools/QXIFORM.SAMPLE", std::ios::binary);
    Prepare(inst, std::string(std::istreambuf_iterator<char>(in), {}));
    qxt::RunOptions o;
    // Sends the printer output to a file in the scratch directory, where the test can read it
    // after the program has ended.
    o.env = {{"QX_PRINTER", inst.Scratch() + "/printer"}};
    qxt::Process p = inst.Start("QXCFORM", o);
    ASSERT_TRUE(p.WaitFor("Would you like to print a list of all variable names?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("P r e s s   E N T E R   w h e n   r e a d y :"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    p.Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    const std::string printed = inst.ReadFile(inst.Scratch() + "/printer").value_or("");
    EXPECT_NE(printed.find("INSURANCE FORM VARIABLE LIST"), std::string::npos);
    EXPECT_NE(printed.find("(sample) patient's name"), std::string::npos);
    EXPECT_NE(printed.find("PATNAME"), std::string::npos);
}

// Builds a format from nothing, through the parameters and three sections, and compares the
// written file byte by byte. It then starts the billing program to see that it picks up the new
// menu name.
TEST(QxCform, CreatesAStandardFormatWithFieldsInThreeSections)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    qxt::Process p = Start(inst);
    EXPECT_TRUE(p.screen().Contains("ST) Standard Form"));
    EXPECT_TRUE(p.screen().Contains("CH) Champus Form"));
    p.Enter("ST");
    ASSERT_TRUE(p.WaitFor(" NEW FILE "));
    EXPECT_TRUE(p.screen().Contains("CR) Create New Format"));
    // The copy choices depend on formats that already exist, and here there are none yet. The
    // copying test shows the menu with one.
    EXPECT_FALSE(p.screen().Contains("Copy")) << "no other format to copy";
    p.Enter("CR");
    ASSERT_TRUE(p.WaitFor("Enter left margin (1) "));
    p.Enter("5");
    // Accepts the defaults of the questions in between, so the expected file below holds default
    // values apart from what is typed here.
    ASSERT_TRUE(EnterUntil(p, "Enter MENU name (Standard) "));
    p.Enter("Office");
    ASSERT_TRUE(EnterUntil(p, "OK TO RECORD?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("ENTER ID:"));
    EXPECT_TRUE(p.screen().Contains("Standard format New Standard Form " + qx::TodayDate()));
    p.Enter("TEST FORM");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));

    p.Enter("T");
    ASSERT_TRUE(p.WaitFor("ENTER NEXT Field, B, F, I, DEL, or Q:"));
    EXPECT_TRUE(p.screen().Contains(" TOP OF FORM "));
    // Three ways to place a field: a variable name in small letters with a column, a variable with
    // a semicolon to print on without a column, and free text, which asks for its wording and then
    // its column.
    p.Enter("patname").Enter("10");
    p.Enter("PATADDR").Enter(";");
    p.Enter("REMARK").Enter("Signature on file").Enter("40");
    ASSERT_TRUE(p.WaitFor("CNT=3"));
    EXPECT_TRUE(p.screen().Contains("LAST Field and Column entered: REMARK 'Signature on file' AT 40"));
    // Goes back two fields. With three entered, the next position is the fourth, so two back is
    // PATADDR, shown as PRINTS because it has no column of its own.
    p.Enter("B").Enter("2");
    ASSERT_TRUE(p.WaitFor("CURRENT setting for NEXT Field: PATADDR PRINTS"));
    p.Enter("Q");
    ASSERT_TRUE(p.WaitFor("OK TO RECORD?"));
    p.Enter("Y").Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));

    p.Enter("C");
    ASSERT_TRUE(p.WaitFor("ENTER NEXT Field"));
    p.Enter("%").Enter("1").Enter("3").Enter("2").Enter("5");
    p.Enter("Q").Enter("Y").Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("B");
    ASSERT_TRUE(p.WaitFor("ENTER NEXT Field"));
    // A variable can also be chosen by its slot number, here slot 7 at column 60, which is written
    // as "7  60 ".
    p.Enter("7").Enter("60");
    p.Enter("Q").Enter("Y").Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("ST) Office Form"));
    p.Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("EXITING -"));

    // The expected file in the order it is written: the version 344 among the opening numbers, the
    // margin 5 typed above in three groups, then codes and marks with their defaults, the three
    // sections, and the names at the end.
    std::string want = "4\r\n6\r\n0\r\n1,2,3,0,0\r\n344\r\n0\r\n\"N\"\r\n";
    for (int k = 0; k < 3; ++k) want += "5\r\n\"\"\r\n\"\"\r\n";
    want += "\"\"\r\n\"\"\r\n\"\"\r\n";
    for (int k = 0; k < 5; ++k) want += "\"N/A\",\"N/A\"\r\n";
    for (int k = 0; k < 21; ++k) want += "\"X\"\r\n";
    want += "\"\"\r\n\"N\"\r\n";
    for (int k = 0; k < 30; ++k) want += "\"\"\r\n";
    want += "\"A\"\r\n";
    // PATNAME is slot 1 at column 10. PATADDR is slot 2 with -99, the mark for no column. The free
    // text has the number 101, directly followed by column 40 and its wording. A letter closes
    // each section: T, then M, then B.
    want += "\"1  10 \"\r\n\"2  -99\"\r\n\"10140 Signature on file\"\r\n\"T\"\r\n";
    want += "\"1465  1  3  2  %\"\r\n\"M\"\r\n";
    want += "\"7  60 \"\r\n\"B\"\r\n";
    // The id typed at the end of the parameters, the END mark, the menu name Office, the heading
    // for the program, and the closing byte.
    want += "\"TEST FORM\"\r\n\"END\"\r\n\"Office\"\r\n\"I n s u r a n c e   F o r m s\"\r\n\x1a";
    EXPECT_EQ(qxt::Printable(inst.ReadFile("A:IFFMT").value_or("(missing)")), qxt::Printable(want));

    // The billing run offers the type by the menu name of its format.
    WriteFormat(inst, "CH", cl::ClaimFormat{});
    inst.InstallProgram("QXBI");
    qxt::RunOptions o;
    o.block = qxt::DefaultBlock();
    qxt::Process bi = inst.Start("QXBI", o);
    ASSERT_TRUE(bi.WaitFor("Please enter your choice: "));
    EXPECT_TRUE(bi.screen().Contains("ST)  Office Insurance"));
    EXPECT_TRUE(bi.screen().Contains("CH)  Champus Insurance"));
}

// A format marked 343 is offered for conversion when it is chosen. Saving it must raise the
// version to 344 and add the newer marks, while the fields, the id and the names stay as they
// were.
TEST(QxCform, ConvertsAnOlderFormatAndWritesItsNewMarks)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    cl::ClaimFormat old;
    old.version = 343;
    old.sections[cl::kTop] = {"1  10 "};
    old.id = "OLD MEDICARE";
    old.menuName = "Medicare";
    old.programHeader = "M e d i c a r e   F o r m s";
    WriteFormat(inst, "M", old);
    const std::string before = inst.ReadFile("A:MFMT").value_or("");
    ASSERT_EQ(before.find("\"X\"\r\n\"\"\r\n\"N\"\r\n"), before.rfind("\"X\"\r\n\"\"\r\n\"N\"\r\n"));

    qxt::Process p = Start(inst);
    p.Enter("M");
    ASSERT_TRUE(p.WaitFor("Convert to 3.4-5 specifications?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    // Nothing is edited here. Leaving the editor and confirming the recording is enough to write
    // the converted format.
    p.Enter("A").Enter("Q").Enter("Y").Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("").Enter("");
    ASSERT_TRUE(p.ExitsWith(0));

    cl::ClaimFormat now = ReadFormat(inst, "M");
    EXPECT_EQ(now.version, 344);
    // Checks the marks one by one against the library's conversion table. The search in the file
    // further down then checks how they are written, including the blanks in front of some of
    // them.
    for (int k = 0; k < cl::kMark344Count; ++k) EXPECT_EQ(now.marks344[k], cl::kConvertedMarks344[k]);
    EXPECT_EQ(now.sections[cl::kTop], old.sections[cl::kTop]);
    EXPECT_EQ(now.id, "OLD MEDICARE");
    const std::string after = inst.ReadFile("A:MFMT").value_or("");
    EXPECT_NE(after.find("344\r\n"), std::string::npos);
    EXPECT_NE(after.find("\"       X\"\r\n\"X\"\r\n\"      X\"\r\n\"X\"\r\n\"      X\"\r\n\"            X\"\r\n"),
              std::string::npos);
}

TEST(QxCform, RefusesThe46thFreeTextAndA179thFieldLeavingTheFileAsItWas)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    cl::ClaimFormat f;
    // Fills the format exactly to its limits. The first 45 fields are free texts numbered 101 to
    // 145, and 75 variables bring the top section to 120. With 58 in the bottom section the total
    // is 178.
    for (int k = 0; k < 45; ++k) f.sections[cl::kTop].push_back(cl::FreeTextLine(101 + k, 1, "T"));
    for (int k = 45; k < 120; ++k) f.sections[cl::kTop].push_back(cl::VariableLine(1, 1));
    for (int k = 0; k < 58; ++k) f.sections[cl::kBottom].push_back(cl::VariableLine(2, 1));
    f.id = "FULL";
    f.menuName = "Standard";
    f.programHeader = "I n s u r a n c e   F o r m s";
    WriteFormat(inst, "IF", f);
    const std::string before = inst.ReadFile("A:IFFMT").value_or("");

    qxt::Process p = Start(inst);
    p.Enter("ST");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("T").Enter("F").Enter("END");
    ASSERT_TRUE(p.WaitFor("CNT=120"));
    // The section is full at 120, so the field is refused as soon as it is named.
    p.Enter("PATNAME");
    ASSERT_TRUE(p.WaitFor("Field limit (120) reached"));
    p.Enter("Q").Enter("N");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("B").Enter("F").Enter("END");
    ASSERT_TRUE(p.WaitFor("CNT=58"));
    // The bottom section still has room, but all 45 free texts are used up in the top one; the
    // limit on them holds for the whole format.
    p.Enter("REMARK");
    ASSERT_TRUE(p.WaitFor("SORRY, NO MORE FREE TEXT"));
    // A variable is accepted, as the section has 59 fields at most here. The total is now 179, and
    // this limit is checked when recording, hence the message with an excess of 1.
    p.Enter("PATNAME").Enter("5");
    ASSERT_TRUE(p.WaitFor("CNT=59"));
    p.Enter("Q").Enter("Y");
    ASSERT_TRUE(p.WaitFor("UNABLE TO RECORD, MAXIMUM FIELD LIMIT EXCEEDED BY 1"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("").Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    // Neither the section left with N nor the refused recording may have changed a byte.
    EXPECT_EQ(inst.ReadFile("A:IFFMT"), before);
}

TEST(QxCform, ACopyKeepsTheLayoutWithDefaultCodesAndNoToRecordOffersTheCopyAgain)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    cl::ClaimFormat m;
    // The codes are set to values that differ from the defaults. If the copy took them over, the
    // comparisons at the end would show it.
    m.providers = {5, 5, 5, 5, 5};
    m.formBox[1] = {"F2", "B2"};
    m.crossover = "MC";
    m.sections[cl::kBottom] = {"1  10 ", "2  -99"};
    m.id = "MEDICARE UB82";
    m.menuName = "Medicare";
    m.programHeader = "M e d i c a r e   F o r m s";
    WriteFormat(inst, "M", m);

    qxt::Process p = Start(inst);
    p.Enter("BS");
    ASSERT_TRUE(p.WaitFor("M ) Copy Medicare Format"));
    p.Enter("M");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("A").Enter("Q");
    ASSERT_TRUE(p.WaitFor("OK TO RECORD?"));
    // Declining must leave no file behind, and the program returns to the menu for a new file,
    // where the same copy can be chosen a second time.
    p.Enter("N");
    ASSERT_TRUE(p.WaitFor(" NEW FILE "));
    EXPECT_FALSE(inst.Exists("A:BSFMT"));
    p.Enter("M").Enter("A").Enter("Q").Enter("Y").Enter("");
    ASSERT_TRUE(p.WaitFor("S) Set Parameters"));
    p.Enter("").Enter("");
    ASSERT_TRUE(p.ExitsWith(0));

    cl::ClaimFormat bs = ReadFormat(inst, "BS");
    // The sections and the id come from the Medicare format. Providers, form codes and crossover
    // are back at their defaults, and the menu name and heading are those of Blue Shield, the type
    // being created.
    EXPECT_EQ(bs.sections, m.sections);
    EXPECT_EQ(bs.providers, (std::array<int, 5>{1, 2, 3, 0, 0}));
    EXPECT_EQ(bs.formBox[1].form, "N/A");
    EXPECT_EQ(bs.crossover, "N/A");
    EXPECT_EQ(bs.id, "MEDICARE UB82");
    EXPECT_EQ(bs.menuName, "Blue Shield");
    EXPECT_EQ(bs.programHeader, "B l u e   S h i e l d   F o r m s");
}

TEST(QxCform, PrintFormatHandsTheIdToTheLayoutPrinterOrNamesItWhenMissing)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    cl::ClaimFormat f;
    f.id = "BS FORM";
    WriteFormat(inst, "BS", f);
    {
        // The first run has no QXPRFMT installed. The editor must name the missing program and
        // stay at its menu, from which it can still be left normally. The braces end this process
        // before the second run starts.
        qxt::Process p = Start(inst);
        p.Enter("BS").Enter("P");
        ASSERT_TRUE(p.WaitFor("THE PROGRAM QXPRFMT IS NOT INSTALLED"));
        EXPECT_TRUE(p.screen().Contains("S) Set Parameters"));
        p.Enter("").Enter("");
        ASSERT_TRUE(p.ExitsWith(0));
    }
    // With a double installed the same choice ends the editor, and the block it passed on can be
    // read.
    inst.InstallDouble("QXPRFMT");
    qxt::Process p = Start(inst);
    p.Enter("BS").Enter("P");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXPRFMT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->caller, "QXCFORM");
    // The layout printer learns the form from the id in TransferText3 and finds its file through
    // the system drive. The ANSI lead-in comes from the terminal settings written by Prepare.
    EXPECT_EQ(rec->block.TransferText3, "BS");
    EXPECT_EQ(rec->block.SystemFileDrive, "A");
    EXPECT_EQ(rec->block.CursorLeadIn, "ANSI");
}

TEST(QxCform, DumpShowsTheStateAndPrintPrintsASection)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    cl::ClaimFormat f;
    // One field with a column and one that follows on the same line. In print the first reads "AT
    // 10" and the second "PRINTS".
    f.sections[cl::kTop] = {cl::VariableLine(1, 10), cl::FreeTextLine(101, cl::kSameLine, "DR")};
    f.id = "BS FORM";
    WriteFormat(inst, "BS", f);
    qxt::RunOptions o;
    // With this argument the program shows its state after the question about the list and waits
    // for RETURN before the form menu. The figure 117 is the number of entries in the list from
    // Prepare.
    o.args = {"DUMP"};
    o.env = {{"QX_PRINTER", inst.Scratch() + "/printer"}};
    qxt::Process p = inst.Start("QXCFORM", o);
    ASSERT_TRUE(p.WaitFor("Would you like to print a list of all variable names?"));
    p.Enter("N");
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue"));
    EXPECT_TRUE(p.screen().Contains("FRE="));
    EXPECT_TRUE(p.screen().Contains("VARIABLES=117"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    // PRINT is typed where the next field is expected. It prints the section and comes back to the
    // same question without adding a field.
    p.Enter("BS").Enter("T").Enter("PRINT");
    ASSERT_TRUE(p.WaitFor("P r e s s   E N T E R   w h e n   r e a d y :"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("ENTER NEXT Field"));
    p.Enter("Q").Enter("N").Enter("").Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    const std::string printed = inst.ReadFile(inst.Scratch() + "/printer").value_or("");
    EXPECT_NE(printed.find(" TOP OF FORM  - BS FORM"), std::string::npos) << printed;
    EXPECT_NE(printed.find("PATNAME AT 10"), std::string::npos) << printed;
    EXPECT_NE(printed.find("REMARK 'DR' PRINTS"), std::string::npos) << printed;
}

// The program keeps names in records 16 and 17 of NOTES, four to a record. A complete record is
// kept, and an incomplete or absent one is filled from the variable list.
TEST(QxCform, KeepsThePracticesServiceNamesAndWritesThemBack)
{
    Installation inst(std::vector<std::string>{"QXCFORM"});
    Prepare(inst);
    // Record 16 whole, record 17 with two fields only.
    inst.WriteFile("A:NOTES", qxt::FixedRecord("\"010126\",0", 250) + std::string(14 * 250, ' ') +
                                  qxt::FixedRecord("\"HOME\",\"SNF\",\"ER\",\"LAB\"", 250) +
                                  qxt::FixedRecord("\"A\",\"B\"", 250));
    qxt::Process p = Start(inst);
    // The run does nothing but leave the menu, so the two records are written back even when no
    // format was touched.
    p.Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    auto notes = inst.ReadFile("A:NOTES").value_or("");
    // The file must not have grown or shrunk: 17 records of 250 bytes. Record 16 begins after the
    // first 15, at 15 * 250.
    ASSERT_EQ(notes.size(), 17u * 250);
    EXPECT_EQ(notes.substr(15 * 250), qxt::FixedRecords({"\"HOME\",\"SNF\",\"ER\",\"LAB\"",
                                                         "\"TYP12\",\"TYP13\",\"TYP14\",\"TYP15\""},
                                                        250));

    // Missing records are written from the list.
    Installation fresh(std::vector<std::string>{"QXCFORM"});
    // NOTES has a single record here, so the program has to extend it to 17. The names taken are
    // numbers 12 to 15 of the locations and of the types.
    Prepare(fresh);
    qxt::Process q = Start(fresh);
    q.Enter("");
    ASSERT_TRUE(q.ExitsWith(0));
    notes = fresh.ReadFile("A:NOTES").value_or("");
    ASSERT_EQ(notes.size(), 17u * 250);
    EXPECT_EQ(notes.substr(15 * 250), qxt::FixedRecords({"\"LOC12\",\"LOC13\",\"LOC14\",\"LOC15\"",
                                                         "\"TYP12\",\"TYP13\",\"TYP14\",\"TYP15\""},
                                                        250));
}

}  // namespace
