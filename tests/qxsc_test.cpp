// QXSC, the system-command shell started on F10.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness/harness.h"

namespace {

using qxt::Installation;

// The prompt in the installation directory itself: its path and ">".
std::string TopPrompt(const Installation& inst)
{
    return std::filesystem::canonical(inst.Dir()).string() + ">";
}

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
    p.Enter("echo top > made.txt");
    p.Enter("b:");
    ASSERT_TRUE(p.WaitFor("B:\\>"));
    p.Enter("mkdir sub");
    p.Enter("cd sub");
    ASSERT_TRUE(p.WaitFor("B:\\sub>"));
    p.Enter("echo in-sub > made.txt");
    p.Enter("A:");
    ASSERT_TRUE(p.WaitFor("A:\\>"));
    p.Enter("B:");                 // drive B kept its directory
    ASSERT_TRUE(p.WaitFor("B:\\sub>"));
    p.Enter("CD..");
    ASSERT_TRUE(p.WaitFor("B:\\>"));
    p.Enter("CD ..");              // not above the top of a drive
    ASSERT_TRUE(p.WaitFor("Invalid directory"));
    p.Enter("CD \\sub");
    p.Enter("Q:");
    ASSERT_TRUE(p.WaitFor("Invalid drive specification"));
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
    ASSERT_TRUE(p.WaitFor("No command interpreter: COMSPEC is not set"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(inst.Exists("made.txt"));
}

}  // namespace
