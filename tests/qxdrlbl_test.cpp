// The drug-label list, run from the shell with no common block: the reuse
// of deleted records, the length of the fields, the ways out of the index
// prompts, the printed labels, and the error report of an unusable file.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "shell/sysparam.h"

namespace {

constexpr auto Rec = qxt::FixedRecord;

std::string Drug(const std::string& name, const std::string& instructions)
{
    // The 60 bytes are the record length of LABEL.FIL, so record n starts at byte (n - 1) * 60,
    // which the substr offsets in the tests rely on.
    return Rec("\"" + name + "\",\"" + instructions + "\"", 60);
}

class QxdrlblTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallDouble("QXTRAP");
        // The program gets no common block here, so its terminal and printer settings have to be
        // on file before it starts.
        ASSERT_TRUE(inst.WithLayer([] {
            qx::SysParams p;
            qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
            qx::ApplyPrinterPreset(p, 1);
            p.timingFactor = 0;
            qx::WriteSysParams(p);
        }));
        // Four records are in use, so a further drug is appended as record 5 at byte 240 unless a
        // deleted record can be reused.
        inst.WriteFile("LABEL.FIL", Drug("ASPIRIN", "2 TABS DAILY") + Drug("BENADRYL", "AT NIGHT") +
                                        Drug("CODEINE", "AS NEEDED") + Drug("DIGOXIN", "ONCE A DAY"));
    }

    qxt::Process Start() { return inst.Start("QXDRLBL"); }

    // Waiting for the next prompt before returning means that a screen check made afterwards sees
    // the result of this answer.
    static ::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
    {
        p.Enter(text);
        return p.WaitForInput();
    }
    static void Answers(qxt::Process& p, const std::vector<std::string>& texts)
    {
        // A failed assertion returns from this helper alone; the calling test carries on with its
        // next statement.
        for (const auto& t : texts) ASSERT_TRUE(Answer(p, t)) << t << p.Report();
    }

    // Must be called at the main menu, because EX is typed as a menu choice.
    void Leave(qxt::Process& p)
    {
        ASSERT_TRUE(p.screen().Contains("Please enter your choice: ")) << p.Report();
        p.Enter("EX");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_FALSE(inst.Recorded("QXTRAP"));
    }

    // The placeholder makes a missing file fail the comparison with a readable text.
    std::string Labels() const { return inst.ReadFile("LABEL.FIL").value_or("<missing>"); }

    qxt::Installation inst{std::vector<std::string>{"QXDRLBL"}};
};

TEST_F(QxdrlblTest, AnAdditionTakesTheLowestDeletedRecord)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("D r u g   L a b e l s"));
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    Answers(p, {"DE", "3"});
    ASSERT_TRUE(p.screen().Contains("Is this the one you wish to DELETE? ")) << p.Report();
    Answers(p, {"Y", "DE", "1", "Y"});
    // A deletion overwrites both fields with an asterisk in place, so the file keeps its four
    // records and the others keep their numbers.
    EXPECT_EQ(Labels(), Rec("\"*\",\"*\"", 60) + Drug("BENADRYL", "AT NIGHT") + Rec("\"*\",\"*\"", 60) +
                            Drug("DIGOXIN", "ONCE A DAY"));
    // Record 3 was deleted before record 1, so ZANTAC landing in record 1 shows that the lowest
    // number wins over the earliest deletion.
    Answers(p, {"ADD", "ZANTAC", "TWICE A DAY", "Y", "AD", "ELAVIL", "AT BEDTIME", "Y", "VU"});
    const auto elavil = p.screen().Find("ELAVIL"), zantac = p.screen().Find("ZANTAC");
    ASSERT_TRUE(elavil && zantac) << p.Report();
    EXPECT_LT(elavil->row, zantac->row) << "sorted by name";
    EXPECT_TRUE(p.screen().Contains("     3)  ELAVIL")) << p.Report();
    Answers(p, {""});
    EXPECT_EQ(Labels(), Drug("ZANTAC", "TWICE A DAY") + Drug("BENADRYL", "AT NIGHT") +
                            Drug("ELAVIL", "AT BEDTIME") + Drug("DIGOXIN", "ONCE A DAY"));
    Leave(p);
}

TEST_F(QxdrlblTest, TwoTerminalsAddingAtOnceNeverShareARecord)
{
    qxt::Process a = Start(), b = Start();
    ASSERT_TRUE(a.WaitFor("Please enter your choice: "));
    ASSERT_TRUE(b.WaitFor("Please enter your choice: "));
    // Both terminals stop at the confirmation with their entries typed but not yet written.
    Answers(a, {"AD", "ZANTAC", "TWICE A DAY"});
    Answers(b, {"AD", "ELAVIL", "AT BEDTIME"});
    // Both read the file when they started: each would take record 5.
    Answers(a, {"Y"});
    Answers(b, {"Y"});
    // The first Y takes record 5 and the second must move on to record 6, so both drugs follow the
    // 240 bytes of the fixture.
    EXPECT_EQ(Labels().substr(4 * 60), Drug("ZANTAC", "TWICE A DAY") + Drug("ELAVIL", "AT BEDTIME"));
    // A deletion confirmed after another terminal reused the record leaves it.
    Answers(b, {"DE", "6"});
    ASSERT_TRUE(b.screen().Contains("Is this the one you wish to DELETE? ")) << b.Report();
    // Record 6 is the one deleted record at this point, so MOTRIN goes into the very record whose
    // deletion the other terminal is still confirming.
    Answers(a, {"DE", "6", "Y", "AD", "MOTRIN", "WITH FOOD", "Y"});
    Answers(b, {"Y"});
    EXPECT_EQ(Labels().substr(5 * 60), Drug("MOTRIN", "WITH FOOD"))
        << "a record another terminal filled meanwhile is not deleted";
    Leave(a);
    Leave(b);
}

TEST_F(QxdrlblTest, TwentyFiveCharactersAreTakenTwentySixRefused)
{
    // Two fields of 25 characters with their quotes and comma take 55 bytes, which still fits the
    // record of 60.
    const std::string name25(25, 'N'), instr25 = "TAKE ONE TABLET EACH HOUR";
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    Answers(p, {"AD", name25 + "X"});
    EXPECT_NE(p.Output().find("SORRY, ONLY 25 CHARACTERS ALLOWED - "), std::string::npos);
    // The refused name leaves its prompt open, so name25 answers the name again and the
    // 26-character text goes to the instructions.
    Answers(p, {name25, instr25 + "S"});
    ASSERT_TRUE(p.screen().Contains("Enter Instructions: ")) << "asked again" << p.Report();
    Answers(p, {instr25, "Y"});
    EXPECT_EQ(Labels().substr(4 * 60), Drug(name25, instr25));
    Leave(p);
}

TEST_F(QxdrlblTest, EmptyAnswersAtTheIndexPromptsGoBackToTheMenu)
{
    const std::string before = Labels();
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    Answers(p, {"DE", "9"});
    ASSERT_TRUE(p.screen().Contains("Enter the INDEX NUMBER of the Drug you wish to DELETE: "))
        << "no such drug: asked again" << p.Report();
    Answers(p, {""});
    ASSERT_TRUE(p.screen().Contains("What do you wish to do: ")) << p.Report();
    Answers(p, {"PL", "", "DR JONES", ""});
    ASSERT_TRUE(p.screen().Contains("What do you wish to do: ")) << p.Report();
    EXPECT_EQ(Labels(), before);
    // Leaving at the drug's index prompt comes before any printing, so the printer file must not
    // even be created.
    EXPECT_FALSE(inst.Exists("PRINTER1"));
    Leave(p);
}

TEST_F(QxdrlblTest, TwoRowsOfLabelsPrintFourLabelsARow)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    Answers(p, {"PL", "", "DR JONES", "2"});
    ASSERT_TRUE(p.screen().Contains("Is this the correct drug? ")) << p.Report();
    Answers(p, {"Y", "0", "2"});
    // The labels start at columns 0, 33, 70 and 106; the fourth is not padded, so the line ends
    // right after its text.
    auto four = [](const std::string& t) {
        std::string a = t + std::string(33 - t.size(), ' ');
        std::string b = t + std::string(37 - t.size(), ' ');
        std::string c = t + std::string(36 - t.size(), ' ');
        return a + b + c + t + "\r\n";
    };
    // Three text lines and two blank ones make up the five lines from one row of labels to the
    // next.
    const std::string row = four("BENADRYL") + four("AT NIGHT") + four("DR JONES") + "\r\n\r\n";
    EXPECT_EQ(inst.ReadFile("PRINTER1"), row + row);
    Leave(p);
}

TEST_F(QxdrlblTest, AnUnusableFileGoesToTheErrorReportWithTheScreenSettings)
{
    ASSERT_TRUE(inst.DeleteFile("LABEL.FIL"));
    // A directory under the file's name exists but cannot be used as a file; the real one is
    // deleted first because mkdir fails on a name already taken.
    ASSERT_EQ(::mkdir(inst.Path("LABEL.FIL").c_str(), 0700), 0);
    qxt::Process p = Start();
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.WorkDate, "");
    // With no block handed in, this value can be traced to the ANSI preset that SetUp saved, so
    // the settings were read before the file failed.
    EXPECT_EQ(rec->block.CursorLeadIn, "ANSI");
    EXPECT_EQ(rec->block.ProgramDrive, "A");
    EXPECT_FALSE(rec->block.ErrorCode.empty());
}

}  // namespace
