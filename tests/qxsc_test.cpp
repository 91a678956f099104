// QXSC, the system-command shell started on F10.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"
#include "shell/sysparam.h"

namespace {

using qxt::Installation;

// The prompt in the installation directory itself: its path and ">".
std::string TopPrompt(const Installation& inst)
{
    // The path is compared with symbolic links resolved, so a temporary directory reached through
    // a link still matches the prompt.
    return std::filesystem::canonical(inst.Dir()).string() + ">";
}

// COMSPEC names the interpreter that runs the typed commands. Tests of its absence or of a bad
// value build their options without this helper.
qxt::RunOptions WithShell()
{
    qxt::RunOptions o;
    o.env = {{"COMSPEC", "/bin/sh"}};
    return o;
}

TEST(QxSc, AnEmptyFirstLineEndsAtOnce)
{
    Installation inst(std::vector<std::string>{"QXSC"});
    qxt::Process p = inst.Start("QXSC", WithShell());
    ASSERT_TRUE(p.WaitFor(TopPrompt(inst)));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
}

TEST(QxSc, RunsCommandsAndChangesDriveAndDirectoryItself)
{
    Installation inst(std::vector<std::string>{"QXSC"});
    qxt::Process p = inst.Start("QXSC", WithShell());
    ASSERT_TRUE(p.WaitFor(TopPrompt(inst)));
    // The relative name shows where the command ran: this made.txt must land in the installation
    // directory, the later one in B:sub.
    p.Enter("echo top > made.txt");
    p.Enter("b:");
    ASSERT_TRUE(p.WaitFor("B:\\>"));
    p.Enter("mkdir sub");
    // A cd done by a child process would be lost when that child ends, so QXSC has to carry it out
    // itself for the next prompt to change.
    p.Enter("cd sub");
    ASSERT_TRUE(p.WaitFor("B:\\sub>"));
    p.Enter("echo in-sub > made.txt");
    p.Enter("A:");
    ASSERT_TRUE(p.WaitFor("A:\\>"));
    p.Enter("B:");                 // drive B kept its directory
    ASSERT_TRUE(p.WaitFor("B:\\sub>"));
    // CD is accepted in capitals and without a space before the dots.
    p.Enter("CD..");
    ASSERT_TRUE(p.WaitFor("B:\\>"));
    p.Enter("CD ..");              // not above the top of a drive
    ASSERT_TRUE(p.WaitFor("Invalid directory"));
    p.Enter("CD \\sub");
    p.Enter("Q:");
    ASSERT_TRUE(p.WaitFor("Invalid drive letter"));
    // The message can appear before the next prompt is drawn, so the cursor row is read only once
    // the program waits for input. The refused letter leaves drive and directory as they were.
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(p.screen().Cursor().row), "B:\\sub>");
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("made.txt"), "top\n");
    EXPECT_EQ(inst.ReadFile("B:sub/made.txt"), "in-sub\n");
}

TEST(QxSc, WithoutComspecSaysSoAndRunsNothing)
{
    Installation inst(std::vector<std::string>{"QXSC"});
    qxt::Process p = inst.Start("QXSC");
    ASSERT_TRUE(p.WaitFor(TopPrompt(inst)));
    p.Enter("echo x > made.txt");
    // A missing interpreter does not end the shell: it still takes the empty line and exits with
    // 0.
    ASSERT_TRUE(p.WaitFor("No command interpreter: COMSPEC is not set"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(inst.Exists("made.txt"));
}

// A COMSPEC that names nothing startable (a DOS value, a missing shell) is
// said, not passed over in silence.
TEST(QxSc, AComspecThatCannotBeStartedIsSaid)
{
    for (const char* comspec : {"C:\\COMMAND.COM", "/nonexistent/sh"}) {
        SCOPED_TRACE(comspec);
        Installation inst(std::vector<std::string>{"QXSC"});
        qxt::RunOptions o;
        o.env = {{"COMSPEC", comspec}};
        qxt::Process p = inst.Start("QXSC", o);
        ASSERT_TRUE(p.WaitFor(TopPrompt(inst)));
        p.Enter("ls");
        ASSERT_TRUE(p.WaitFor("No command interpreter: COMSPEC names no program that can be started"))
            << p.Report();
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
    }
}

// Started on F10 from a field, QXSC works on the alternate screen of an ANSI
// terminal: the caller's screen is back as it was when it ends.
TEST(QxSc, FromAFieldLeavesTheCallersScreenAsItWas)
{
    Installation inst(std::vector<std::string>{"QXSC"});
    inst.InstallTestProgram("FIELDPROBE");
    qx::SysParams sp;
    qx::ApplyTerminalPreset(sp, qx::kAnsiPreset, 1);
    ASSERT_TRUE(inst.WithLayer([&] { qx::WriteSysParams(sp); }));
    qxt::RunOptions o = WithShell();
    o.block = qxt::DefaultBlock();
    o.args = {"field", "10"};
    qxt::Process p = inst.Start("FIELDPROBE", o);
    // This first round puts a known text on the caller's screen, which is looked for again once
    // the shell has ended.
    p.Enter("X");
    ASSERT_TRUE(p.WaitFor("GOT 1 [X] ENTER"));
    // F10 is pressed with "A" typed but not entered, so the field is left half filled while the
    // shell runs.
    p.Type("A").Press(qxt::Key::kF10);
    ASSERT_TRUE(p.WaitFor(TopPrompt(inst)));
    EXPECT_EQ(p.screen().Find(TopPrompt(inst))->row, 0) << "a screen of its own\n" << p.Report();
    p.Enter("echo SHELL-OUTPUT");
    ASSERT_TRUE(p.WaitFor("SHELL-OUTPUT"));
    p.Enter();
    // The old screen comes back some time after the empty line is sent, so the test waits for the
    // shell's output to vanish before checking what is left.
    ASSERT_TRUE(p.WaitUntil([](const qxt::Screen& s) { return !s.Contains("SHELL-OUTPUT"); },
                            "the shell's screen gone"));
    EXPECT_FALSE(p.screen().Contains(TopPrompt(inst))) << p.Report();
    EXPECT_TRUE(p.screen().Contains("GOT 1 [X] ENTER")) << p.Report();
    ASSERT_TRUE(p.WaitForInput());
    // The "B" must join the "A" typed before F10, giving "AB": text and cursor position both
    // survived the shell.
    p.Type("B");
    ASSERT_TRUE(p.WaitFor(" Name: AB"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("GOT 2 [AB] ENTER"));
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
}

}  // namespace
