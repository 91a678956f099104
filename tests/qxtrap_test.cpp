// The error report: a failing program (the test program ERRPROBE installed
// under a program's name) chains the real QXTRAP, which shows the error,
// logs it and goes back to a recording double of the selection list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using qxt::Installation;
using qxt::RunOptions;

constexpr const char* kSecret = "SECRET77";

RunOptions Failing(std::vector<std::string> args)
{
    RunOptions o;
    qx::ChainCommon b = qxt::DefaultBlock();
    b.ProgramCode = "AC";
    b.SecurityCode = kSecret;
    b.TerminalNumber = "4";
    o.block = b;
    o.args = std::move(args);
    return o;
}

using qxt::AnnouncedLine;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        out.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    if (from < text.size()) out.push_back(text.substr(from) + "<no line end>");
    return out;
}

TEST(ErrorReport, ShowsTheErrorLogsItAndGoesBackToTheSelectionList)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallTestProgram("ERRPROBE", "QXAC");
    inst.InstallDouble("QXMSLT");
    auto p = inst.Start("QXAC", Failing({"oe"}));
    ASSERT_TRUE(p.WaitFor("Press RETURN to go back to the selection list"));
    const int line = AnnouncedLine(p);
    ASSERT_GT(line, 0);
    const auto& s = p.screen();
    EXPECT_EQ(s.Row(5), "          Program:     QXAC   (code AC)") << s.Dump();
    EXPECT_EQ(s.Row(6), "          Error:       OE - a file could not be opened");
    EXPECT_EQ(s.Row(7), "          Line:        " + std::to_string(line));
    EXPECT_EQ(s.Row(8), "          Values:      12.5   -3");
    EXPECT_FALSE(s.Contains("not installed"));
    EXPECT_TRUE(s.Contains("This report was added to the error log."));
    EXPECT_FALSE(inst.Recorded("QXMSLT")) << "waits for RETURN";

    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->caller, "QXTRAP");
    qx::ChainCommon expected = *Failing({}).block;
    expected.ErrorCode = "OE";
    expected.ErrorLine = line;
    expected.TransferText1 = "12.5";
    expected.TransferCode = "-3";
    EXPECT_EQ(qxt::Differences(expected, rec->block), "");

    auto log = inst.ReadFile("A:ERRORLOG");
    ASSERT_TRUE(log);
    auto lines = Lines(*log);
    ASSERT_EQ(lines.size(), 1u) << *log;
    EXPECT_NE(lines[0].find(R"("123126","4","QXAC","AC","OE",)" + std::to_string(line) +
                            R"(,"12.5","-3","")"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(log->find(kSecret), std::string::npos) << "the security code is never logged";
}

TEST(ErrorReport, NamesAProgramThatIsNotInstalled)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallTestProgram("ERRPROBE", "QXAC");
    inst.InstallDouble("QXMSLT");
    auto p = inst.Start("QXAC", Failing({"chain", ":QXNOPE"}));
    ASSERT_TRUE(p.WaitFor("The program QXNOPE is not installed."));
    EXPECT_TRUE(p.screen().Contains("Error:       CH"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_NE(inst.ReadFile("A:ERRORLOG").value_or("").find(R"("CH",)"), std::string::npos);
    EXPECT_NE(inst.ReadFile("A:ERRORLOG").value_or("").find(R"("QXNOPE")"), std::string::npos);
}

// A menu target that is not installed: the report names it and goes back to
// the selection list that chained it.
TEST(ErrorReport, GoesBackToTheSelectionListWhenAMenuTargetIsMissing)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallTestProgram("ERRPROBE", "QXMSLT");
    auto p = inst.Start("QXMSLT", Failing({"chain", ":QXPC"}));
    ASSERT_TRUE(p.WaitFor("Press RETURN to go back to the selection list:"));
    EXPECT_TRUE(p.screen().Contains("The program QXPC is not installed."));
    inst.InstallDouble("QXMSLT");
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->caller, "QXTRAP");
}

// A fresh installation whose selection list fails at start: one report, then
// the end, never the selection list again.
TEST(ErrorReport, DoesNotLoopWhenTheSelectionListFails)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallTestProgram("ERRPROBE", "QXMSLT");
    auto p = inst.Start("QXMSLT", Failing({}));
    ASSERT_TRUE(p.WaitFor("Press RETURN to end:"));
    EXPECT_TRUE(p.screen().Contains("Program:     QXMSLT"));
    EXPECT_TRUE(p.screen().Contains("The selection list itself cannot run"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_EQ(Lines(inst.ReadFile("A:ERRORLOG").value_or("")).size(), 1u);
}

// When the report ends the work on the terminal, the terminal is out of use
// again: its next start is not refused.
TEST(ErrorReport, EndingTheWorkFreesTheTerminal)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallTestProgram("ERRPROBE", "QXMSLT");
    const std::string inUse = qxt::FixedRecord("1", 10);
    inst.WriteFile("A:LKFILE", inUse + inUse + inUse + inUse + inUse);
    auto p = inst.Start("QXMSLT", Failing({}));  // station 4
    ASSERT_TRUE(p.WaitFor("Press RETURN to end:"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_EQ(inst.ReadFile("A:LKFILE").value_or(""),
              inUse + inUse + inUse + qxt::FixedRecord("0", 10) + inUse);
}

TEST(ErrorReport, EndsWhenTheSelectionListIsMissing)
{
    // The failing program's chain to the selection list is what failed.
    {
        Installation inst(std::vector<std::string>{"QXTRAP"});
        inst.InstallTestProgram("ERRPROBE", "QXAC");
        auto p = inst.Start("QXAC", Failing({"chain", ":QXMSLT"}));
        ASSERT_TRUE(p.WaitFor("Press RETURN to end:"));
        EXPECT_TRUE(p.screen().Contains("The program QXMSLT is not installed."));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(3));
    }
    // Another error, and no selection list to go back to.
    {
        Installation inst(std::vector<std::string>{"QXTRAP"});
        inst.InstallTestProgram("ERRPROBE", "QXAC");
        auto p = inst.Start("QXAC", Failing({"oe"}));
        ASSERT_TRUE(p.WaitFor("Press RETURN to go back to the selection list"));
        p.Enter();
        ASSERT_TRUE(p.WaitFor("The selection list QXMSLT is not installed."));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(3));
    }
}

// Programs run from the prompt have no block: the report is shown as plain
// lines and the program ends.
TEST(ErrorReport, EndsWithAnEmptyBlock)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    inst.InstallDouble("QXMSLT");
    auto p = inst.Start("QXTRAP");
    ASSERT_TRUE(p.WaitFor("Press RETURN to end:"));
    EXPECT_TRUE(p.screen().Contains("it ends here"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_FALSE(inst.Recorded("QXMSLT"));
    EXPECT_TRUE(inst.Exists(":ERRORLOG"));
}

// A block source that is no block (a directory, a device, a file far larger
// than any block) is read no further than a block can be: the program runs
// as without one.
TEST(ErrorReport, ABlockSourceThatIsNoBlockIsPassedOver)
{
    Installation inst(std::vector<std::string>{"QXTRAP"});
    const std::string huge = inst.Scratch() + "/huge";
    inst.WriteFile(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), 1LL << 30), 0);
    for (const std::string& source : {inst.Scratch(), std::string("/dev/zero"), huge}) {
        SCOPED_TRACE(source);
        RunOptions o;
        o.env.emplace_back("QX_COMMON", source);
        auto p = inst.Start("QXTRAP", o);
        ASSERT_TRUE(p.WaitFor("Press RETURN to end:"));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(3));
    }
}

TEST(ErrorReport, OnALeadInTerminalATerminalReceivesTheBytesAPipeDoes)
{
    // Lead-in ESC "F" with offsets 0: the report's column 10 is the byte 10.
    std::string seen[2];
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "through pipes");
        Installation inst(std::vector<std::string>{"QXTRAP"});
        inst.InstallTestProgram("ERRPROBE", "QXAC");
        inst.InstallDouble("QXMSLT");
        RunOptions o = Failing({"oe"});
        o.block->ClearScreenSeq = "\x1b" "E";
        o.block->CursorLeadIn = "\x1b" "F";
        o.block->ColumnOffset = o.block->RowOffset = 0;
        o.block->RowFirst = 1;
        o.block->ClearToEndSeq = "\x1b" "J";
        o.terminal = terminal;
        auto p = inst.Start("QXAC", o);
        ASSERT_TRUE(p.WaitForInput());
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        ASSERT_TRUE(inst.Recorded("QXMSLT"));
        seen[terminal] = p.Output();
    }
    EXPECT_NE(seen[0].find("\x1b" "F\x05\x0aProgram:"), std::string::npos) << qxt::Printable(seen[0]);
    EXPECT_EQ(qxt::Printable(seen[1]), qxt::Printable(seen[0]));
}

}  // namespace
