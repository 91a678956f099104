// A chain carries the 50 items of the common block byte for byte and names
// the caller: a probe chains itself and then the recording double.
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>

#include "common/runtime.h"
#include "harness/harness.h"

namespace {

// Every item set, with the bytes a chain must not lose: NUL, ESC, a double
// quote, high bytes, empty strings, negative and extreme integers, a real
// that has no short binary form.
qx::ChainCommon AwkwardBlock()
{
    qx::ChainCommon b;
    b.WorkDate = "123126";
    b.SecurityCode = "A\"B";
    b.FollowUpPrompts = "10";
    b.ErrorLine = -1;
    b.TransferInt2 = 0;  // the probe's step counter: it chains itself first
    b.TransferInt3 = -32768;
    b.TransferInt4 = 32767;
    b.Reserved8 = -7;
    b.ErrorCode = "SO";
    b.TransferText1 = std::string("a\0b", 3);
    b.TransferCode = "\x1b[7m";
    b.TransferText3 = "\"quoted\", comma\r\n";
    b.CurrentPatient = "123";
    b.SingleUser = 3;
    b.TerminalNumber.assign(1, '2');
    b.ProgramDrive.assign(1, 'A');
    b.SystemFileDrive.assign(1, 'B');
    b.PatientFileDrive.assign(1, 'C');
    b.TransactionFileDrive.assign(1, 'D');
    b.ClinicalFileDrive.assign(1, 'E');
    b.AlphaFileDrive.assign(1, 'F');
    b.FloppyDrive = "";
    b.TutorialMode = 1;
    b.ProgramCode = "PC";
    b.FeeListsPresent = "0123";
    b.AuthorizedCodes = qxt::DefaultBlock().AuthorizedCodes;
    b.DoctorCount = 4;
    b.ListLimit = 500;
    b.MediCalNames = 1;
    b.ClearScreenSeq = "\x1b[2J\x1b[H";
    b.CursorLeadIn = std::string("\x1b=\0", 3);
    b.ColumnOffset = 32;
    b.RowOffset = -1;
    b.ClearToEndSeq = "NOCEOS" + std::string(10, ' ');
    b.ReverseOnSeq = "\xff\x80";
    b.ReverseOffSeq = "\x1b[0m";
    b.RowFirst = 0;
    b.PrinterCode1 = 27;
    b.PrinterCode2 = -2;
    b.PrinterCode3 = 3;
    b.PrinterCode4 = 4;
    b.PrinterCode5 = 5;
    b.PrinterCode6 = 6;
    b.PrinterCode7 = 7;
    b.PrinterCode8 = 8;
    b.FormFeedCode1 = 12;
    b.FormFeedCode2 = 0;
    b.PrinterCode11 = -300;
    b.PrinterCode12 = 255;
    b.TimingFactor = 0.37;
    return b;
}

struct ChainTest : ::testing::Test {
    qxt::Installation inst{std::vector<std::string>{}};
    void SetUp() override
    {
        inst.InstallTestProgram("PROBECHAIN");
        inst.InstallDouble("QXMSLT");
    }
    qxt::RunOptions With(const qx::ChainCommon& b)
    {
        qxt::RunOptions o;
        o.block = b;
        return o;
    }
};

TEST_F(ChainTest, CarriesEveryItemByteForByteAndNamesTheCaller)
{
    const qx::ChainCommon sent = AwkwardBlock();
    qxt::Process p = inst.Start("PROBECHAIN", With(sent));
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_TRUE(rec->received);
    EXPECT_EQ(qxt::Differences(sent, rec->block), "");
    EXPECT_EQ(rec->caller, "PROBECHAIN");
    EXPECT_EQ(rec->missing, "");
    EXPECT_TRUE(rec->args.empty());
    EXPECT_EQ(inst.Recordings("QXMSLT").size(), 1u);
}

// A program that is there but cannot be started: the chain fails at the exec
// itself, and the caller goes on with its files as they were.
TEST_F(ChainTest, AFailedChainLeavesTheCallersFilesOpen)
{
    inst.WriteFile(":BROKEN", "not a program\n");
    ASSERT_EQ(::chmod(inst.Path(":BROKEN").c_str(), 0755), 0);
    qx::ChainCommon sent = qxt::DefaultBlock();
    sent.TransferInt2 = 5;
    qxt::Process p = inst.Start("PROBECHAIN", With(sent));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->missing, "BROKEN");
    EXPECT_EQ(inst.ReadFile(":SEQ"), "\"one\"\r\n\"two\"\r\n");
}

TEST_F(ChainTest, NamesAProgramAFailedChainCouldNotStart)
{
    qx::ChainCommon sent = AwkwardBlock();
    sent.TransferInt2 = 2;
    qxt::Process p = inst.Start("PROBECHAIN", With(sent));
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->missing, "NOSUCHPG");
    EXPECT_EQ(rec->caller, "PROBECHAIN");
    sent.TransferInt2 = 0;
    EXPECT_EQ(qxt::Differences(sent, rec->block), "");
}

TEST_F(ChainTest, AChainToAProgramNotInstalledIsAnError)
{
    ASSERT_TRUE(inst.RemoveProgram("QXMSLT"));
    qx::ChainCommon sent = AwkwardBlock();
    sent.TransferInt2 = 1;
    qxt::Process p = inst.Start("PROBECHAIN", With(sent));
    ASSERT_TRUE(p.WaitFor("Error " + std::string(qx::Letters(qx::Err::CH))));
    EXPECT_TRUE(p.ExitsWith(qx::kExitUnhandledError));
}

TEST_F(ChainTest, AKeyReadAheadAfterEnterSurvivesTheChain)
{
    // After CR the decoder looks at the next byte for a LF; a key typed at
    // once after Enter must reach the program chained to.
    qx::ChainCommon sent = qxt::DefaultBlock();
    sent.TransferInt2 = 3;
    qxt::Process p = inst.Start("PROBECHAIN", With(sent));
    p.Keys("\rZ");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferInt3, 'Z');
}

TEST_F(ChainTest, OnATerminalRawModeLastsAcrossTheChainAndKeysTypedMeanwhileAreNotEchoed)
{
    // The program chained to is a script that notes the terminal's mode,
    // gives the test time to type, and then runs the line-input probe; the
    // work ends there, in the mode the terminal had before it began.
    inst.InstallTestProgram("FIELDPROBE");
    inst.RemoveProgram("QXMSLT");
    inst.WriteFile("A:QXMSLT",
                   "#!/bin/sh\nstty -a > STTY.TMP 2>&1; mv STTY.TMP STTY.OUT; sleep 0.3; exec A/FIELDPROBE line\n");
    std::filesystem::permissions(inst.Path("A:QXMSLT"), std::filesystem::perms::owner_all);
    qx::ChainCommon sent = qxt::DefaultBlock();
    sent.TransferInt2 = 1;
    qxt::RunOptions o = With(sent);
    o.terminal = true;
    qxt::Process p = inst.Start("PROBECHAIN", o);
    ASSERT_TRUE(p.WaitUntil([&](const qxt::Screen&) { return inst.Exists("STTY.OUT"); }, "the chained script"));
    p.Enter("SECRET");
    ASSERT_TRUE(p.WaitFor("GOT 1 [SECRET]"));
    std::string stty = " " + inst.ReadFile("STTY.OUT").value_or("") + " ";
    std::replace(stty.begin(), stty.end(), '\n', ' ');
    for (const char* flag : {"-icanon", "-echo", "-opost"})
        EXPECT_NE(stty.find(std::string(" ") + flag + " "), std::string::npos) << flag << "\n" << stty;
    EXPECT_EQ(p.Output().find("SECRET"), p.Output().find("Name: ") + 6) << "shown once, by the field\n" << p.Report();
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    const auto t = p.TerminalMode();
    ASSERT_TRUE(t);
    EXPECT_TRUE((t->c_lflag & ICANON) && (t->c_lflag & ECHO) && (t->c_oflag & OPOST));
}

}  // namespace
