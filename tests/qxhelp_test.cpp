// QXHELP, the help screen started on F1: the caller's state record, the topic
// of its program and prompt, paging, and the rewrite of a topic.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "harness/harness.h"

namespace {

using qxt::Installation;
using qxt::Key;

// Builds one record of the help file: two quoted fields, closed by CR LF. A topic opens with its
// program and prompt, goes on with text lines whose first field is empty, and closes with an END
// line. Nothing is escaped, so neither argument may hold a quotation mark.
std::string Line(const std::string& a, const std::string& b) { return "\"" + a + "\",\"" + b + "\"\r\n"; }

// Two topics; the second has ten lines (two pages).
const std::string kAcTopic = Line("AC", "Enter patient number: ") + Line("", "Type the patient's number,") +
                             Line("", "or a name to search for.") + Line("END", "");
std::string PcTopic()
{
    std::string t = Line("PC", "Enter code: ");
    for (int i = 1; i <= 10; ++i) t += Line("", "Procedure help line " + std::to_string(i));
    return t + Line("END", "");
}

// Sets the stage for one help request: the constructor writes the help file and the caller's state
// record, and Start runs the program on them. The program deletes the record when it has read it,
// so one object serves one Start.
struct HelpInstallation {
    Installation inst{std::vector<std::string>{"QXHELP"}};
    HelpInstallation(const std::string& program, const std::string& prompt, bool withFile = true,
                     std::optional<std::string> securityCode = {})
    {
        if (withFile) inst.WriteFile("A:QXHELP.TXT", kAcTopic + PcTopic());
        qx::CallerStateRecord st;
        st.block = qxt::DefaultBlock();
        // An absent value keeps the code of DefaultBlock, which the rewrite tests type; a given
        // one replaces it, even when it is empty.
        if (securityCode) st.block.SecurityCode = *securityCode;
        // Start passes this same number on the command line, and the state record the tests look
        // for, TMPV3, ends in it.
        st.block.TerminalNumber = "3";
        st.block.ProgramCode = program;
        st.block.TutorialMode = 2;
        st.CallerPatient = 7;
        st.HelpKey = prompt;
        EXPECT_TRUE(inst.WriteCallerState(st));
    }
    qxt::Process Start() const
    {
        qxt::RunOptions o;
        o.args = {"3"};
        return inst.Start("QXHELP", o);
    }
};

TEST(QxHelp, ShowsTheTopicOfTheCallersProgramAndPromptAndPagesIt)
{
    HelpInstallation h("PC", "Enter code: ");
    qxt::Process p = h.Start();
    ASSERT_TRUE(p.WaitFor("Procedure help line 1"));
    EXPECT_TRUE(p.screen().Contains(" VMR HELP SCREEN "));
    EXPECT_TRUE(p.screen().Contains("Press Esc to exit"));
    EXPECT_FALSE(h.inst.Exists("TMPV3")) << "the state record is read and deleted";
    // The other topic comes first in the same file, so its absence shows that the topic was picked
    // by program and prompt and not by position.
    EXPECT_FALSE(p.screen().Contains("Type the patient's number"));
    EXPECT_EQ(p.screen().Text(5, 15, 22), "Procedure help line 1 ");
    EXPECT_EQ(p.screen().Text(11, 15, 21), "Procedure help line 7");
    EXPECT_FALSE(p.screen().Contains("Procedure help line 8"));
    EXPECT_EQ(p.screen().Text(11, 66, 1), "v") << "more text below";
    EXPECT_EQ(p.screen().Text(5, 66, 1), " ");

    p.Press(Key::kPgDn);
    ASSERT_TRUE(p.WaitFor("Procedure help line 10"));
    EXPECT_EQ(p.screen().Text(5, 15, 21), "Procedure help line 8");
    EXPECT_EQ(p.screen().Text(5, 66, 1), "^") << "more text above";
    p.Press(Key::kHome);
    ASSERT_TRUE(p.WaitFor("Procedure help line 1 "));
    // Enter pages forward, as PgDn does.
    p.Enter();
    ASSERT_TRUE(p.WaitFor("Procedure help line 8"));
    p.Press(Key::kPgUp);
    ASSERT_TRUE(p.WaitFor("Procedure help line 7"));
    p.Esc();
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(QxHelp, SaysSorryForAPromptWithoutHelpAndForAMissingFile)
{
    struct Case {
        std::string program, prompt;
        bool file;
    };
    // Both halves of the key must match: the first case pairs PC with a prompt of AC, the second
    // pairs a prompt of PC with a program that has no topic. The third has a valid key but no
    // file.
    for (const Case& c : {Case{"PC", "Enter patient number: ", true}, Case{"XX", "Enter code: ", true},
                          Case{"AC", "Enter patient number: ", false}}) {
        SCOPED_TRACE(c.program + " / " + c.prompt);
        HelpInstallation h(c.program, c.prompt, c.file);
        qxt::Process p = h.Start();
        ASSERT_TRUE(p.WaitFor("Sorry, no help available at this prompt"));
        p.Type("x");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_FALSE(h.inst.Exists("TMPV3"));
    }
}

TEST(QxHelp, AMissingStateRecordIsARunTimeError)
{
    // The installation is built directly because HelpInstallation would write the state record
    // that has to be absent here.
    Installation inst(std::vector<std::string>{"QXHELP"});
    qxt::RunOptions o;
    o.args = {"3"};
    qxt::Process p = inst.Start("QXHELP", o);
    ASSERT_TRUE(p.WaitFor("OE ERROR IN LINE "));
    p.Type("x");
    ASSERT_TRUE(p.ExitsWith(3));
}

TEST(QxHelp, OverrideWithTheSecurityCodeRewritesOnlyThatTopic)
{
    HelpInstallation h("AC", "Enter patient number: ");
    // Replaces the file written by the constructor. The edited topic now lies between two others,
    // so the rewrite has to carry over text on both sides, including a last topic without an END
    // line and the closing 0x1A byte.
    h.inst.WriteFile("A:QXHELP.TXT", PcTopic() + kAcTopic + Line("ZZ", "Last: ") + Line("", "tail") +
                                         std::string("\x1a", 1));
    qxt::Process p = h.Start();
    ASSERT_TRUE(p.WaitFor("Type the patient's number,"));
    // The word is typed as plain keys on the help screen, without Enter.
    p.Type("OVERRIDE");
    ASSERT_TRUE(p.WaitFor("S e c u r i t y   C o d e:"));
    p.Type("ABC");
    ASSERT_TRUE(p.WaitFor("Press Esc when done"));
    p.Type("New: ");                  // inserted at the start of line 1
    p.Press(Key::kDown);
    p.Press(Key::kEnd);
    p.Keys(std::string(1, '\x7f'));   // backspace: drops the "."
    p.Type("\"");                      // refused
    ASSERT_TRUE(p.WaitFor("DO NOT USE QUOTATION MARKS - "));
    p.Press(Key::kDown);              // a third line
    p.Type("Third line");
    p.Esc();
    ASSERT_TRUE(p.WaitFor("Ok to record text? "));
    p.Enter("y");
    ASSERT_TRUE(p.ExitsWith(0));
    // The whole file is compared byte by byte: three changed text lines inside the one topic, no
    // trace of the refused quotation mark, and the neighbours as they were.
    EXPECT_EQ(*h.inst.ReadFile("A:QXHELP.TXT"),
              PcTopic() + Line("AC", "Enter patient number: ") +
                  Line("", "New: Type the patient's number,") + Line("", "or a name to search for") +
                  Line("", "Third line") + Line("END", "") + Line("ZZ", "Last: ") + Line("", "tail") +
                  std::string("\x1a", 1));
    EXPECT_EQ(h.inst.Files("A"), (std::vector<std::string>{"QXHELP", "QXHELP.TXT"}))
        << "no temporary file left";
}

TEST(QxHelp, AWrongSecurityCodeOrAnAnswerOtherThanYesLeavesTheFile)
{
    {
        HelpInstallation h("AC", "Enter patient number: ");
        qxt::Process p = h.Start();
        ASSERT_TRUE(p.WaitFor("Type the patient's number,"));
        // Lower case is accepted for the word, so what fails below is the code, wrong in its last
        // letter only.
        p.Type("override");
        ASSERT_TRUE(p.WaitFor("S e c u r i t y   C o d e:"));
        p.Type("ABD");
        // A refusal brings no new text to wait for; waiting until the program wants input again
        // gives the negative check on the next line its meaning.
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_FALSE(p.screen().Contains("Press Esc when done"));
        EXPECT_TRUE(p.screen().Contains("Press Esc to exit"));
        p.Esc();
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(*h.inst.ReadFile("A:QXHELP.TXT"), kAcTopic + PcTopic());
    }
    {
        HelpInstallation h("AC", "Enter patient number: ");
        qxt::Process p = h.Start();
        ASSERT_TRUE(p.WaitFor("Type the patient's number,"));
        // Word and code are sent in one go, so the code is already typed ahead when its prompt
        // appears.
        p.Type("OVERRIDEABC");
        ASSERT_TRUE(p.WaitFor("Press Esc when done"));
        p.Type("changed");
        p.Esc();
        ASSERT_TRUE(p.WaitFor("Ok to record text? "));
        p.Enter("N");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(*h.inst.ReadFile("A:QXHELP.TXT"), kAcTopic + PcTopic());
    }
    {
        // Without a security code nobody may rewrite a text.
        HelpInstallation h("AC", "Enter patient number: ", true, "");
        qxt::Process p = h.Start();
        ASSERT_TRUE(p.WaitFor("Type the patient's number,"));
        p.Type("OVERRIDE");
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_FALSE(p.screen().Contains("Press Esc when done"));
        p.Esc();
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(*h.inst.ReadFile("A:QXHELP.TXT"), kAcTopic + PcTopic());
    }
}

// Two stations recording two topics at the same moment: both edits are kept.
TEST(QxHelp, TwoStationsRecordingAtOnceKeepBothTopics)
{
    // Whether the two writes overlap depends on timing, so one round proves little. Each round
    // starts from a fresh installation, so that an edit of an earlier round cannot satisfy the
    // searches.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Installation inst(std::vector<std::string>{"QXHELP"});
        inst.WriteFile("A:QXHELP.TXT", kAcTopic + PcTopic());
        std::vector<qxt::Process> stations;
        for (const auto& [station, program, prompt] :
             {std::tuple{"3", "AC", "Enter patient number: "}, std::tuple{"4", "PC", "Enter code: "}}) {
            qx::CallerStateRecord st;
            st.block = qxt::DefaultBlock();
            st.block.TerminalNumber = station;
            st.block.ProgramCode = program;
            st.HelpKey = prompt;
            ASSERT_TRUE(inst.WriteCallerState(st));
            qxt::RunOptions o;
            o.args = {station};
            stations.push_back(inst.Start("QXHELP", o));
        }
        // Both stations are brought to the last question before either is answered, so each has
        // its topic loaded from the unedited file.
        for (qxt::Process& p : stations) {
            ASSERT_TRUE(p.WaitFor("Press Esc to exit"));
            p.Type("OVERRIDEABC");
            ASSERT_TRUE(p.WaitFor("Press Esc when done"));
            p.Type("Edited ");
            p.Esc();
            ASSERT_TRUE(p.WaitFor("Ok to record text? "));
        }
        // All answers go out before any exit is awaited; in a single loop the first station would
        // finish before the second began to write.
        for (qxt::Process& p : stations) p.Enter("y");
        for (qxt::Process& p : stations) ASSERT_TRUE(p.ExitsWith(0));
        const std::string file = *inst.ReadFile("A:QXHELP.TXT");
        // A station that wrote back the file as it was before the other's write would lose one of
        // these two lines.
        EXPECT_NE(file.find(Line("", "Edited Type the patient's number,")), std::string::npos) << file;
        EXPECT_NE(file.find(Line("", "Edited Procedure help line 1")), std::string::npos) << file;
    }
}

}  // namespace
