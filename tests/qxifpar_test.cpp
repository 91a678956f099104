// QXIFPAR, the claim-form settings, run from the prompt as a user runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/chain.h"
#include "harness/harness.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using qxt::Installation;

constexpr const char* kTitle = "INSURANCE FORM PARAMETERS - VER 3.4   4/15/87";

// SYSPAR with the practice files on drive B, and ":NOTES" there holding
// records 1 to 11 and, unless it is empty, `record12` as its raw text and a
// record 13.
void Prepare(const Installation& inst, const std::string& record12)
{
    // A failed ASSERT here returns only from Prepare, so the calling test carries on with whatever
    // had been set up by then.
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::SysParams p;
        p.drives[qx::kSystemFileDrive] = "B";
        p.timingFactor = 0;
        qx::WriteSysParams(p);
    }));
    // Record 1 takes 250 bytes and records 2 to 11 are blank, 2750 bytes together, so the next
    // bytes appended start record 12.
    std::string notes = qxt::FixedRecord("\"010126\",0", 250) + std::string(10 * 250, ' ');
    // With an empty argument the file stops at 2750 bytes, which puts record 12 past its end
    // rather than making it a blank record.
    if (!record12.empty())
        notes += qxt::FixedRecord(record12, 250) + qxt::FixedRecord("\"0\",0", 250);
    inst.WriteFile("B:NOTES", notes);
}

// Record 12 as the file holds it.
std::string Record12(const Installation& inst)
{
    // Record 12 spans offsets 2750 to 2999, so a file under 3000 bytes has no complete one. The
    // last two of its 250 bytes are left out before the trailing blanks are trimmed; a wholly
    // blank record gives an empty string, because npos + 1 wraps to 0.
    auto bytes = inst.ReadFile("B:NOTES");
    if (!bytes || bytes->size() < 12 * 250) return "(missing)";
    std::string r = bytes->substr(11 * 250, 248);
    return r.substr(0, r.find_last_not_of(' ') + 1);
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Runs the program with one answer a line; true when it ended with 0.
::testing::AssertionResult RunWith(const Installation& inst, const std::vector<std::string>& answers,
                               std::string* output = nullptr)
{
    // The answers are sent without waiting for their questions, so one answer too many or too few
    // shifts those after it. Output is read after the exit, which makes it the whole run, and it
    // is filled in even when the exit check fails.
    qxt::Process p = inst.Start("QXIFPAR");
    for (const std::string& a : answers) p.Enter(a);
    auto r = p.ExitsWith(0);
    if (output) *output = p.Output();
    return r;
}

TEST(QxIfpar, AScriptedRunWritesTheRecordKeepingSettingsPastPosition8)
{
    Installation inst(std::vector<std::string>{"QXIFPAR"});
    Prepare(inst, "\"1 00    XY\",\"3\",\"\",\"\"");
    qxt::Process p = inst.Start("QXIFPAR");
    ASSERT_TRUE(p.WaitFor(kTitle));
    ASSERT_TRUE(p.WaitFor("ENTER MESSAGE TO BE PRINTED IN BOXES 12 & 13: ()"));
    // The V marks the end of the 25 characters that start at column 47.
    ASSERT_TRUE(p.WaitForInput());
    // The cursor is read only once the program waits for input, when it has come to rest. Columns
    // count from 0 here: the answer fills 46 to 70, and the V at 71 stands just after its last
    // character.
    const qxt::Position at = p.screen().Cursor();
    EXPECT_EQ(at.col, 46);
    EXPECT_EQ(p.screen().Row(at.row - 1), std::string(71, ' ') + "V");
    p.Enter("PAY TO DR SMITH");
    ASSERT_TRUE(p.WaitFor("ENTER CLINIC GROUP NUMBER OR \"NONE\": (NONE)"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Cursor().col, 37);
    p.Enter("G-123");
    ASSERT_TRUE(p.WaitFor("DO YOU WANT AMOUNT PAID & BALANCE DUE LEFT BLANK ON SECONDARY FORMS (N) ?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("DO YOU WISH ALPHA MODIFIERS TO BE SCREENED FROM PROCEDURE CODES (N) ?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("ENTER LOCATION OF SERVICE DEFAULT NUMBER (3) :"));
    p.Enter("11");
    ASSERT_TRUE(p.WaitFor("DO YOU WISH TO PRINT ZERO CHARGES (N) ?"));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("SHOULD THE AMOUNT PAID ON PRIMARY INSURANCE ALWAYS BE ZERO (N) ?"));
    p.Enter("N");
    ASSERT_TRUE(p.WaitFor("SHOULD SECONDARY BILLING WAIT UNTIL PAYMENT IS APPLIED (N) ?"));
    p.Enter("250");
    ASSERT_TRUE(p.WaitFor(" Is all of the above correct? "));
    p.Enter("Y");
    ASSERT_TRUE(p.ExitsWith(0));
    // The settings string is built position by position: "0" for amounts left blank, "A" for
    // screened modifiers, "1" for zero charges printed, "0" for the primary amount not forced to
    // zero, then the wait of 250 right-aligned in four places as " 250". The "XY" from position 9
    // on must survive the rewrite. Location, clinic and message follow as separate fields, in a
    // different order from the questions.
    EXPECT_EQ(Record12(inst), "\"0A10 250XY\",\"11\",\"G-123\",\"PAY TO DR SMITH\"");
    auto bytes = inst.ReadFile("B:NOTES");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 250), qxt::FixedRecord("\"010126\",0", 250));
    // The tail is taken without a length, so the comparison also fails if the program adds
    // anything after record 13.
    EXPECT_EQ(bytes->substr(12 * 250), qxt::FixedRecord("\"0\",0", 250)) << "record 13 untouched";
}

// One question answered with refused answers first, then one that is taken;
// every other question keeps its value.
struct AnswerCase {
    const char* name;
    int question;                  // 0-based, in the order asked
    std::vector<std::string> typed;
    std::string prompt;            // the question's text, once per time asked
    std::string record;            // record 12 afterwards
};

TEST(QxIfpar, RefusesAnswersOutsideTheirRangeAndStoresTheirForms)
{
    // In this starting record the yes/no questions stand at N, the wait is blank, the location is
    // 3 and the clinic is "X1", so a question that wrongly loses its value shows up in the
    // comparison.
    const std::string start = "\"1 00    \",\"3\",\"X1\",\"\"";
    const std::string msg = "ENTER MESSAGE TO BE PRINTED";
    const std::string loc = "ENTER LOCATION OF SERVICE DEFAULT NUMBER";
    const std::string wait = "SHOULD SECONDARY BILLING WAIT";
    const std::string zero = "DO YOU WISH TO PRINT ZERO CHARGES";
    // The cases pin both ends of each range: a location of 1 to 15 stored without its leading
    // zero, and a wait of 100 to 9999, or Y, which is stored as 500. The clinic answer starts at
    // column 37, so 43 characters reach the end of an 80-column line and the other seven of the 50
    // are dropped.
    const std::vector<AnswerCase> cases{
        {"message of 26, then 25", 0, {std::string(26, 'M'), std::string(25, 'M')}, msg,
         "\"1 00    \",\"3\",\"X1\",\"" + std::string(25, 'M') + "\""},
        {"quote refused", 0, {"A \"B\"", "AB"}, msg, "\"1 00    \",\"3\",\"X1\",\"AB\""},
        {"clinic NONE", 1, {"none"}, "ENTER CLINIC GROUP", "\"1 00    \",\"3\",\"\",\"\""},
        {"clinic cut to its line", 1, {std::string(50, '7')}, "ENTER CLINIC GROUP",
         "\"1 00    \",\"3\",\"" + std::string(43, '7') + "\",\"\""},
        {"yes/no only Y or N", 5, {"X", "YES", "Y"}, zero, "\"1 10    \",\"3\",\"X1\",\"\""},
        {"location 0, 16, then 03", 4, {"0", "16", "3X", "03"}, loc,
         "\"1 00    \",\"3\",\"X1\",\"\""},
        {"location 15", 4, {"15"}, loc, "\"1 00    \",\"15\",\"X1\",\"\""},
        {"wait 99, 10000, then 100", 7, {"99", "10000", "100"}, wait,
         "\"1 00 100\",\"3\",\"X1\",\"\""},
        {"wait 9999", 7, {"9999"}, wait, "\"1 009999\",\"3\",\"X1\",\"\""},
        {"wait Y", 7, {"y"}, wait, "\"1 00 500\",\"3\",\"X1\",\"\""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst(std::vector<std::string>{"QXIFPAR"});
        Prepare(inst, start);
        // Eight empty answers keep all eight values. The typed answers go in behind the blank of
        // their question and that blank is then erased: for question 4 with four answers, 8 + 4 -
        // 1 gives 11, and the closing "Y" makes 12. The erase takes a new begin(), since the
        // insert may have moved the vector's storage.
        std::vector<std::string> answers(8);
        answers.insert(answers.begin() + c.question + 1, c.typed.begin(), c.typed.end());
        answers.erase(answers.begin() + c.question);
        answers.push_back("Y");
        std::string out;
        ASSERT_TRUE(RunWith(inst, answers, &out));
        EXPECT_EQ(Record12(inst), c.record);
        // A refused answer makes the program ask once more, so the question appears as often as
        // there are typed answers; four location answers mean four prompts.
        EXPECT_EQ(Count(out, c.prompt), c.typed.size()) << out;
    }
}

TEST(QxIfpar, WaitStoredAsYesShowsYOnTheNextRunAndNStoresBlanks)
{
    Installation inst(std::vector<std::string>{"QXIFPAR"});
    Prepare(inst, "\"0A11 500\",\"7\",\"\",\"MSG\"");
    std::string out;
    // Seven empty answers keep the other settings, "N" turns the wait off and "Y" confirms.
    // Positions 5 to 8 go from " 500" to blanks, while "0A11" stays.
    ASSERT_TRUE(RunWith(inst, {"", "", "", "", "", "", "", "N", "Y"}, &out));
    EXPECT_NE(out.find("PAYMENT IS APPLIED (Y) ?"), std::string::npos);
    EXPECT_NE(out.find("FORMS (Y) ?"), std::string::npos) << "position 1 \"0\" is yes";
    EXPECT_NE(out.find("NUMBER (7) :"), std::string::npos);
    EXPECT_EQ(Record12(inst), "\"0A11    \",\"7\",\"\",\"MSG\"");
}

TEST(QxIfpar, NoAtTheEndAsksAgainWithTheAnswersGivenAsDefaults)
{
    Installation inst(std::vector<std::string>{"QXIFPAR"});
    Prepare(inst, "\"1 00    \",\"3\",\"\",\"\"");
    qxt::Process p = inst.Start("QXIFPAR");
    for (const char* a : {"FIRST", "C9", "", "", "12", "", "", "Y"}) p.Enter(a);
    ASSERT_TRUE(p.WaitFor(" Is all of the above correct? "));
    // Neither Y nor N, so the confirmation is asked again without going back to the questions.
    // That makes three in all: after the first round, after "maybe" and after the second round.
    p.Enter("maybe");
    p.Enter("N");
    ASSERT_TRUE(p.WaitFor("BOXES 12 & 13: (FIRST)"));
    p.Enter("");
    ASSERT_TRUE(p.WaitFor("\"NONE\": (C9)"));
    for (const char* a : {"", "", "", "", "", "", ""}) p.Enter(a);
    // These defaults can come only from the second round, as the first one offered 3 and N. The
    // record is written with them although the second round was answered with empty lines.
    ASSERT_TRUE(p.WaitFor("NUMBER (12) :"));
    ASSERT_TRUE(p.WaitFor("APPLIED (Y) ?"));
    p.Enter("Y");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Count(p.Output(), " Is all of the above correct? "), 3u);
    EXPECT_EQ(Record12(inst), "\"1 00 500\",\"12\",\"C9\",\"FIRST\"");
}

TEST(QxIfpar, AMissingOrShortRecordReadsAsANewInstallations)
{
    // No record 12 (past the end of the file), and one whose settings string
    // is cut short and which has no location.
    for (const char* record : {"", "\"1 0\""}) {
        SCOPED_TRACE(record);
        Installation inst(std::vector<std::string>{"QXIFPAR"});
        Prepare(inst, record);
        std::string out;
        ASSERT_TRUE(RunWith(inst, {"", "", "", "", "", "", "", "", "Y"}, &out));
        EXPECT_NE(out.find("FORMS (N) ?"), std::string::npos);
        EXPECT_NE(out.find("NUMBER (3) :"), std::string::npos);
        // Both cases end in a complete record: the settings string is filled out to eight
        // positions and the location becomes 3. For the file that ended at record 11 this also
        // shows that the run lengthened it, since Record12 would otherwise return "(missing)".
        EXPECT_EQ(Record12(inst), "\"1 00    \",\"3\",\"\",\"\"");
    }
}

TEST(QxIfpar, AMissingSysparOrNotesFileIsNamed)
{
    {
        Installation inst(std::vector<std::string>{"QXIFPAR"});
        qxt::Process p = inst.Start("QXIFPAR");
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_TRUE(p.screen().Contains("SYSPAR not found")) << p.Report();
    }
    Installation inst(std::vector<std::string>{"QXIFPAR"});
    // SYSPAR has to exist for this half, because it supplies drive B, which the message names.
    Prepare(inst, "");
    inst.DeleteFile("B:NOTES");
    qxt::Process p = inst.Start("QXIFPAR");
    ASSERT_TRUE(p.ExitsWith(1));
    EXPECT_TRUE(p.screen().Contains("B:NOTES is missing")) << p.Report();
    // The failed run must not leave an empty notes file behind, which a later run could take for a
    // real one.
    EXPECT_FALSE(inst.Exists("B:NOTES"));
}

}  // namespace
