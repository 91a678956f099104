// The field editor as a user meets it: the field probe driven with keys in
// the forms of several terminals, the function keys starting recording
// doubles, the check of stored text.
#include <filesystem>
#include <functional>
#include <sstream>

#include "harness/harness.h"

namespace {

using qxt::Dialect;
using qxt::Key;

// Each test has an installation of its own with the field probe in it. The probe writes the
// answers it receives to FIELDPROBE.OUT, which the tests compare with what was typed.
class FieldEditor : public ::testing::Test {
protected:
    FieldEditor() { inst.InstallTestProgram("FIELDPROBE"); }

    qxt::Process Start(const std::string& mode, int width, qx::ChainCommon b = qxt::DefaultBlock())
    {
        qxt::RunOptions o;
        o.block = b;
        o.args = {mode, std::to_string(width)};
        o.terminal = terminal;
        qxt::Process p = inst.Start("FIELDPROBE", o);
        // On a terminal, keys typed before the program takes it are the
        // terminal's to echo: type when the field is there, as a user does.
        if (terminal) {
            EXPECT_TRUE(p.WaitForInput());
        }
        return p;
    }

    // Runs `body` through pipes and then on a pseudo-terminal, each with no
    // answers recorded yet.
    void InBothModes(const std::function<void()>& body)
    {
        // An ASSERT that fails in `body` leaves that call alone, so the other mode is still tried;
        // the trace names the mode that failed.
        for (bool t : {false, true}) {
            SCOPED_TRACE(t ? "on a terminal" : "through pipes");
            terminal = t;
            inst.DeleteFile("FIELDPROBE.OUT");
            body();
        }
        terminal = false;
    }

    // The answers the probe recorded, "<n>|ENTER|<text>" / "<n>|ESC|<text>".
    std::vector<std::string> Answers() const
    {
        std::vector<std::string> out;
        // No file counts as no answers, which is what a program ended before its first answer
        // leaves behind.
        std::istringstream in(inst.ReadFile("FIELDPROBE.OUT").value_or(""));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

    qxt::Installation inst{std::vector<std::string>{}};
    bool terminal = false;
};

using Lines = std::vector<std::string>;

TEST_F(FieldEditor, ListAndF5BothGiveThePickListAnswer)
{
    for (Dialect d : qxt::AllDialects()) {
        SCOPED_TRACE(qxt::DialectName(d));
        inst.DeleteFile("FIELDPROBE.OUT");
        qxt::Process p = Start("field", 3);
        p.Enter("LIST");  // beyond the width of 3: still the request for the list
        // F5 ends the field by itself, without Enter, and gives the same answer as typing LIST.
        p.Press(Key::kF5, d);
        p.Enter("LIS");
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        // "LIS" is one letter short of the request and stays an ordinary answer.
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|_ ", "2|ENTER|_ ", "3|ENTER|LIS", "4|ENTER|Q"}));
    }
}

TEST_F(FieldEditor, EchoesNothingBeyondTheWidth)
{
    InBothModes([&] {
        qxt::Process p = Start("field", 3);
        p.Type("ABCDE");
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Row(5), " Name: ABC");
        // Columns count from 0: " Name: " fills 0 to 6, the field starts at 7, and three letters
        // put the cursor at 10. D and E neither show nor move it.
        EXPECT_EQ(p.screen().Cursor(), (qxt::Position{5, 10}));
        p.Enter();
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|ABC", "2|ENTER|Q"}));
    });
}

TEST_F(FieldEditor, BackspaceEditsAndDoesNothingOnAnEmptyField)
{
    InBothModes([&] {
        qxt::Process p = Start("field", 3);
        ASSERT_TRUE(p.WaitFor("Name: ___"));
        // Two presses on the empty field, where a careless step back would eat into the prompt.
        p.Press(Key::kBackspace).Press(Key::kBackspace);
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Row(5), " Name: ___");
        EXPECT_EQ(p.screen().Cursor(), (qxt::Position{5, 7}));
        p.Type("AB").Press(Key::kBackspace);
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Row(5), " Name: A__");
        p.Keys("\b");  // 8 is backspace as well
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Row(5), " Name: ___");
        p.Enter("Z");
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|Z", "2|ENTER|Q"}));
    });
}

TEST_F(FieldEditor, TellsEscFromEnter)
{
    InBothModes([&] {
        qxt::Process p = Start("field", 5);
        p.Enter();
        p.Esc();
        // ESC throws away what was typed: answer 3 is empty although AB was in the field.
        p.Type("AB").Esc();
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|", "2|ESC|", "3|ESC|", "4|ENTER|Q"}));
    });
}

// A masked field shows a "*" for each character it holds, never the text.
TEST_F(FieldEditor, MaskedFieldShowsOnlyStarsAndTellsEscFromEnter)
{
    InBothModes([&] {
        qxt::Process p = Start("masked", 0);
        p.Type("SECRET").Press(Key::kBackspace).Press(Key::kBackspace);
        ASSERT_TRUE(p.WaitForInput());
        // Six letters less two backspaces leave four stars, with the cursor at 7 + 4 = 11.
        EXPECT_EQ(p.screen().Row(5), " Name: ****");
        EXPECT_EQ(p.screen().Cursor(), (qxt::Position{5, 11}));
        // Goes on after SECR and includes a double quote, which the masked field accepts.
        p.Enter("x\"");
        p.Type("AB").Esc();
        // F5 is no request for a list here: it adds nothing, and Enter gives an empty answer.
        p.Press(Key::kF5).Enter();
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        const std::string& out = p.Output();
        // The search stops at "GOT 1" because there the probe itself prints the answer it was
        // given.
        EXPECT_EQ(out.substr(0, out.find("GOT 1")).find("SECR"), std::string::npos) << "the text is never echoed";
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|SECRx\"", "2|ESC|", "3|ENTER|", "4|ENTER|Q"}));
    });
}

TEST_F(FieldEditor, LoneEscIsNotTakenAsTheStartOfTheKeyAfterIt)
{
    qxt::Process p = Start("field", 5);
    // The code of the Up key begins with the ESC character too. The first ESC must end field 1 by
    // itself, and Up must then add nothing to the X of field 2.
    p.Esc().Press(Key::kUp).Enter("X");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ESC|", "2|ENTER|X", "3|ENTER|Q"}));
}

TEST_F(FieldEditor, ControlCharactersAndUnknownSequencesNeverEnterTheText)
{
    qxt::Process p = Start("field", 0);
    // The literals are split because a hex escape takes every hex digit after it: \x1a followed
    // directly by B would be read as one longer number.
    p.Keys("A\x1a" "B\t\x01" "C");
    // A letter follows each sequence to show where its reading stops: D, E, F and G survive, and
    // the keypad key adds its 8.
    p.Keys("\x1b[99zD\x1b[200~E\x1b[1;5AF\x1bOxG");  // unknown, paste mark, Ctrl-Up, keypad 8
    p.Enter();
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|ABCDEF8G", "2|ENTER|Q"}));
}

TEST_F(FieldEditor, CrLfAndLfEachEndOneField)
{
    qxt::Process p = Start("field", 5);
    // The line feed after a carriage return belongs to the same end of line. Taken separately it
    // would give an empty answer between A and B.
    p.Keys("A\r\nB\nC\r");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|A", "2|ENTER|B", "3|ENTER|C", "4|ENTER|Q"}));
}

TEST_F(FieldEditor, StoredFieldRefusesADoubleQuoteAndAsksAgain)
{
    qxt::Process p = Start("stored", 10);
    p.Enter("A\"B");
    p.Enter("AB");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    // The refused text is not handed to the caller: the first answer recorded is the one typed
    // after it.
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"}));
    EXPECT_NE(p.Output().find("DO NOT USE QUOTATION MARKS - "), std::string::npos);
    EXPECT_EQ(p.screen().Row(24), "") << "the message is taken away again";
}

TEST_F(FieldEditor, StoredFieldIsAskedAgainInThePlaceOfTheField)
{
    qxt::Process p = Start("stored", 10);
    p.Enter("\"quoted\"");
    ASSERT_TRUE(p.WaitForInput());
    // The field comes back empty at its full width of 10, with the cursor on its first place.
    EXPECT_EQ(p.screen().Row(5), " Name: __________");
    EXPECT_EQ(p.screen().Cursor(), (qxt::Position{5, 7}));
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|Q"}));
}

// A program started on F1 that switches to the terminal's alternate screen
// saves the cursor there, which on xterm and most terminals overwrites the
// place the stored field keeps: a refused answer is still asked again where
// the field is.
TEST_F(FieldEditor, StoredFieldIsAskedAgainInPlaceAfterHelpOnTheAlternateScreen)
{
    const std::string help = inst.Path("A:QXHELP");
    inst.WriteFile(help,
                   "#!/bin/sh\nprintf '\\033[?1049h\\033[20;1H\\033[s\\033[?1049l'\n"
                   "rm -f \"TMPV$1\"\n");
    std::filesystem::permissions(help, std::filesystem::perms::owner_all);
    qxt::Process p = Start("stored", 10);
    p.Type("A").Press(Key::kF1);
    ASSERT_TRUE(p.WaitForInput());
    p.Enter("\"");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(5), " Name: __________") << p.screen().Dump();
    EXPECT_EQ(p.screen().Cursor(), (qxt::Position{5, 7}));
    EXPECT_EQ(p.screen().Row(19), "");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|Q"}));
}

// A help program killed on its alternate screen cannot leave it: the field
// editor brings its own screen back.
TEST_F(FieldEditor, AKilledHelpProgramLeavesTheFieldOnItsScreen)
{
    const std::string help = inst.Path("A:QXHELP");
    // The script kills itself before it sends the code that leaves the alternate screen, so nobody
    // but the field editor can restore the display.
    inst.WriteFile(help, "#!/bin/sh\nprintf '\\033[?1049h\\033[2J HELP'\nrm -f \"TMPV$1\"\nkill -9 $$\n");
    std::filesystem::permissions(help, std::filesystem::perms::owner_all);
    qxt::Process p = Start("field", 10);
    p.Type("A").Press(Key::kF1);
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(5), " Name: A_________") << p.screen().Dump();
    // Enter on its own accepts the A typed before the help, and Q then ends the probe.
    p.Enter("").Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST_F(FieldEditor, StoredFieldAskedInLineModeIsAskedAgainOnItsOwnRow)
{
    // The dialogue printed lines after the last address: the field is asked
    // again where it was on the screen, not at the addressed row.
    qxt::Process p = Start("linestored", 10);
    p.Enter("A\"B");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(5), " first line");
    // The prompt stands at the left edge here, without the leading blank of the addressed form, so
    // the field starts at column 6.
    EXPECT_EQ(p.screen().Row(7), "Name: __________");
    EXPECT_EQ(p.screen().Cursor(), (qxt::Position{7, 6}));
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|Q"}));
}

TEST_F(FieldEditor, StoredFieldOfNegativeWidthIsAskedAgainWithoutItsOldField)
{
    qxt::Process p = Start("stored", -5);
    p.Enter("A\"");
    ASSERT_TRUE(p.WaitForInput());
    // The blanks of the refused field are gone as well; they come back with the first key, as on
    // the first asking.
    EXPECT_EQ(p.screen().Row(5), " Name:");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|Q"}));
}

TEST_F(FieldEditor, NegativeWidthShowsTheFieldAtTheFirstKey)
{
    // The sign says when the field is shown and 3 is still its width: blanks appear with the first
    // key, and of A and BCD the D no longer fits.
    qxt::Process p = Start("field", -3);
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(5), " Name:");
    p.Type("A");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(5), " Name: A__");
    p.Enter("BCD");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers()[0], "1|ENTER|ABC");
}

TEST_F(FieldEditor, CtrlCEndsTheProgram)
{
    for (Dialect d : qxt::AllDialects()) {
        SCOPED_TRACE(qxt::DialectName(d));
        qxt::Process p = Start("field", 5);
        p.Type("AB").Press(Key::kCtrlC, d);
        // Ctrl-C is an orderly end with status 0, and the AB being typed is not recorded as an
        // answer.
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_TRUE(Answers().empty());
        // The line is ended, so the shell's prompt starts on a line of its own.
        const std::string& out = p.Output();
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << qxt::Printable(out);
    }
}

TEST_F(FieldEditor, F1StartsHelpWithTheStateRecordAndTypingGoesOn)
{
    InBothModes([&] {
        inst.InstallDouble("QXHELP");
        qx::ChainCommon b = qxt::DefaultBlock();
        b.TerminalNumber = "3";
        // The comma is there on purpose: the text must come through the state record in one piece.
        b.TransferText3 = "kept, as is";
        qxt::Process p = Start("field", 10, b);
        // The field keeps AB while the help program runs, and C is added behind it.
        p.Type("AB").Press(Key::kF1).Type("C").Enter();
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|ABC", "2|ENTER|Q"}));
        auto rec = inst.Recorded("QXHELP");
        ASSERT_TRUE(rec);
        // The terminal number is the one argument; with it the help program finds its state file,
        // TMPV3 for terminal 3.
        EXPECT_EQ(rec->args, (std::vector<std::string>{"3"}));
        ASSERT_TRUE(rec->callerState) << "TMPV3 was there for the help program";
        // An empty text means that the block the help program read equals the one the field probe
        // was started with.
        EXPECT_EQ(qxt::Differences(b, rec->callerState->block), "");
        EXPECT_EQ(rec->callerState->CallerPatient, 42);
        // The prompt of the field travels in the record, which tells the help program where help
        // was asked for.
        EXPECT_EQ(rec->callerState->HelpKey, "Name: ");
        EXPECT_FALSE(inst.Exists("TMPV3"));
    });
}

TEST_F(FieldEditor, StateFileIsForTheOwnerOnly)
{
    const std::string help = inst.Path("A:QXHELP");
    // Notes the permissions while the file still exists, then removes it. The state record must be
    // closed to other users because it carries the security code.
    inst.WriteFile(help, "#!/bin/sh\nstat -c %a \"TMPV$1\" > PERM; rm -f \"TMPV$1\"\n");
    std::filesystem::permissions(help, std::filesystem::perms::owner_all);
    qxt::Process p = Start("field", 10);
    p.Press(Key::kF1).Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("PERM").value_or(""), "600\n");
}

TEST_F(FieldEditor, F6StartsTheLedgerViewerWithTheStateRecord)
{
    inst.InstallDouble("BELMORAN");
    qxt::Process p = Start("field", 10);
    // F6 interrupts the field just as F1 does: A stays, B follows it, and one Enter ends the
    // field.
    p.Type("A").Press(Key::kF6).Enter("B");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"}));
    auto rec = inst.Recorded("BELMORAN");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->args, (std::vector<std::string>{"1"}));
    ASSERT_TRUE(rec->callerState);
    EXPECT_EQ(rec->callerState->HelpKey, "Name: ");
}

TEST_F(FieldEditor, F6StartsTheViewerItselfWhateverCOMSPECNames)
{
    // An interpreter named in the environment never decides what F6 runs.
    inst.InstallDouble("BELMORAN");
    // The script named in COMSPEC creates this file if it is ever run, so its absence at the end
    // shows that BELMORAN was started directly.
    const std::string marker = inst.Scratch() + "/INTERPRETER.RAN";
    const std::string script = inst.Scratch() + "/interpreter.sh";
    inst.WriteFile(script, "#!/bin/sh\ntouch " + marker + "\n");
    ::chmod(script.c_str(), 0700);
    // Built by hand because Start() of the fixture has no way to set the environment.
    qxt::RunOptions o;
    o.block = qxt::DefaultBlock();
    o.block->TerminalNumber = "2";
    o.args = {"field", "10"};
    o.env = {{"COMSPEC", script}};
    qxt::Process p = inst.Start("FIELDPROBE", o);
    p.Type("A").Press(Key::kF6).Enter("B");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"}));
    auto rec = inst.Recorded("BELMORAN");
    ASSERT_TRUE(rec);
    // Number 2 from the block reaches the viewer unchanged, and TMPV2 below is the state file that
    // belongs to it.
    EXPECT_EQ(rec->args, (std::vector<std::string>{"2"}));
    ASSERT_TRUE(rec->callerState);
    EXPECT_FALSE(inst.Exists("TMPV2"));
    EXPECT_FALSE(inst.Exists(marker));
}

TEST_F(FieldEditor, F5AtALineInputTypesThePickListRequest)
{
    for (Dialect d : qxt::AllDialects()) {
        SCOPED_TRACE(qxt::DialectName(d));
        inst.DeleteFile("FIELDPROBE.OUT");
        qxt::Process p = Start("line", 0);
        p.Press(Key::kF5, d);
        // At a line input F1 and Up add nothing and start nothing, so the answer is X alone; F5
        // before it ended its line without Enter.
        p.Type("X").Press(Key::kF1, d).Press(Key::kUp, d).Enter();
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|_ ", "2|ENTER|X", "3|ENTER|Q"}));
    }
}

TEST_F(FieldEditor, F10StartsTheSystemShellWithoutAStateFile)
{
    inst.InstallDouble("QXSC");
    qxt::Process p = Start("field", 10);
    p.Type("A").Press(Key::kF10).Enter("B");
    ASSERT_TRUE(p.WaitFor("GOT 1"));
    // Checked while the probe is still running, so a file cleared away at its exit would be
    // noticed.
    EXPECT_FALSE(inst.Exists("TMPV1"));
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"}));
    auto rec = inst.Recorded("QXSC");
    ASSERT_TRUE(rec);
    // Unlike F1 and F6, F10 passes neither the terminal number nor a state record.
    EXPECT_TRUE(rec->args.empty());
    EXPECT_FALSE(rec->callerState);
}

TEST_F(FieldEditor, F10NeedsTheSystemCommandCode)
{
    inst.InstallDouble("QXSC");
    qx::ChainCommon b = qxt::DefaultBlock();
    // SCX and XSC contain the letters SC but do not open F10: a part of a longer code must not
    // count as the code.
    b.AuthorizedCodes = "PL,AC,SCX,XSC";
    qxt::Process p = Start("field", 10, b);
    p.Type("A").Press(Key::kF10).Enter("B");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"})) << "the field goes on where it was";
    EXPECT_FALSE(inst.Recorded("QXSC"));
    // The refusal, as the screen showed it before the message line was cleared.
    const std::string refusal = "You are not authorized for that selection.";
    const std::size_t at = p.Output().find(refusal);
    ASSERT_NE(at, std::string::npos) << p.Report();
    qxt::Screen shown;
    // The final screen no longer has the message, so the output up to its last character is
    // replayed on a second screen to see where it stood.
    shown.Feed(std::string_view(p.Output()).substr(0, at + refusal.size()));
    EXPECT_EQ(shown.Find(refusal), (qxt::Position{24, 1})) << "on the message line\n" << shown.Dump();
}

TEST_F(FieldEditor, MissingHelpProgramLeavesTheFieldAsItWas)
{
    // No QXHELP is installed, so F1 has nothing to start. The editor must then remove the state
    // record itself, as no help program does it.
    qxt::Process p = Start("field", 10);
    p.Type("A").Press(Key::kF1).Enter("B");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|Q"}));
    EXPECT_FALSE(inst.Exists("TMPV1")) << "no state record left behind with the security code";
}

TEST_F(FieldEditor, FunctionKeysOffDoNothingButCtrlCStillEnds)
{
    inst.InstallDouble("QXHELP");
    qxt::Process p = Start("keysoff", 10);
    // F5 does not end the field here, so A and B form one answer.
    p.Type("A").Press(Key::kF1).Press(Key::kF5).Enter("B");
    ASSERT_TRUE(p.WaitFor("GOT 1"));
    p.Press(Key::kCtrlC);
    ASSERT_TRUE(p.ExitsWith(0));
    // Ctrl-C came during the second field, which therefore leaves no answer.
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB"}));
    EXPECT_FALSE(inst.Recorded("QXHELP"));
}

TEST_F(FieldEditor, PrinterPromptShowsItsLinesAndGivesTheAnswer)
{
    qxt::Process p = Start("printer", 0);
    ASSERT_TRUE(p.WaitFor("(X to Exit) :  "));
    EXPECT_EQ(p.screen().Find("P l a c e   p a p e r   i n   p r i n t e r ."), (qxt::Position{9, 19}));
    EXPECT_EQ(p.screen().Find("T u r n   p r i n t e r   o n ."), (qxt::Position{11, 26}));
    EXPECT_EQ(p.screen().Find("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit) :  "),
              (qxt::Position{13, 12}));
    // The answer is returned as typed, in lower case; telling X from other answers is left to the
    // caller.
    p.Enter("x");
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|x", "2|ENTER|Q"}));
}

// The same script in the key forms of each terminal.
TEST_F(FieldEditor, SameScriptInEveryTerminalsKeyForms)
{
    inst.InstallDouble("QXHELP");
    for (Dialect d : qxt::AllDialects()) {
        SCOPED_TRACE(qxt::DialectName(d));
        inst.DeleteFile("FIELDPROBE.OUT");
        // Cleared for each terminal, so the count at the end of the loop is that of this
        // terminal's F1 alone.
        inst.DeleteFile("RECORDED.QXHELP");
        qxt::Process p = Start("field", 10);
        p.Type("AX").Press(Key::kBackspace, d);
        // Keys without a task in a plain field. F6 and F10 are left out because they start
        // programs; F1, F5, Enter and ESC are pressed separately.
        for (Key k : {Key::kHome, Key::kEnd, Key::kUp, Key::kDown, Key::kLeft, Key::kRight, Key::kPgUp,
                      Key::kPgDn, Key::kF2, Key::kF3, Key::kF4, Key::kF7, Key::kF8, Key::kF9})
            p.Press(k, d);
        p.Press(Key::kF1, d).Type("B");
        ASSERT_TRUE(p.WaitForInput());
        // A sequence read only in part would leave its remaining characters in the field between A
        // and B.
        EXPECT_EQ(p.screen().Row(5), " Name: AB________") << "no stray text";
        p.Press(Key::kEnter, d);
        p.Press(Key::kF5, d);
        p.Press(Key::kEsc, d);
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answers(), (Lines{"1|ENTER|AB", "2|ENTER|_ ", "3|ESC|", "4|ENTER|Q"}));
        // Exactly one start: F1 was recognized, and none of the other keys was taken for it.
        EXPECT_EQ(inst.Recordings("QXHELP").size(), 1u);
    }
}

TEST_F(FieldEditor, TutorialModeRunsTheTutorialWithDriveCodeAndPrompt)
{
    inst.InstallDouble("QXTUTOR");
    qx::ChainCommon b = qxt::DefaultBlock();
    b.TutorialMode = 2;
    b.ProgramCode = "PC";
    qxt::Process p = Start("field", 10, b);
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|Q"}));
    auto rec = inst.Recorded("QXTUTOR");
    ASSERT_TRUE(rec);
    // One argument made of three parts: drive A, the program code PC and the prompt "Name: ".
    EXPECT_EQ(rec->args, (std::vector<std::string>{"APCName: "}));
    // The tutorial learns what it needs from that argument and gets no state record.
    EXPECT_FALSE(rec->callerState);
    EXPECT_FALSE(p.screen().Contains("EXEC ERROR"));
}

TEST_F(FieldEditor, TutorialThatCannotStartShowsExecErrorAndWaitsForAKey)
{
    qx::ChainCommon b = qxt::DefaultBlock();
    b.TutorialMode = 2;
    qxt::Process p = Start("field", 10, b);
    p.Enter("A");
    ASSERT_TRUE(p.WaitFor("EXEC ERROR 2"));
    ASSERT_TRUE(p.WaitForInput());
    // The answer is held back until the key: the caller must not go on and draw over the error
    // message.
    EXPECT_FALSE(p.screen().Contains("GOT 1")) << "waits for a key first";
    // F1 sends several characters. Were only the first taken, the rest would fall into the next
    // field and answer 2 would not be Q alone.
    p.Press(Key::kF1);  // any key, taken whole
    ASSERT_TRUE(p.WaitFor("GOT 1 [A] ENTER"));
    // The tutorial cannot start after Q either, so the x is the key that lets the program end.
    p.Enter("Q").Type("x");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answers(), (Lines{"1|ENTER|A", "2|ENTER|Q"}));
}

}  // namespace
