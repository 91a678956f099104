// The start of work on a terminal (QXSTART) and the files of a new
// installation (QXNEWINS), run as a user runs them from the shell; the
// selection list is a recording double.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "common/console.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using qxt::Installation;

// Baseline that every SYSPAR written here starts from. The presets fill the structure first and
// the plain assignments come after, so a preset cannot overwrite them. A test that needs something
// else copies the result and changes one member, as the new-installation test does with a drive.
qx::SysParams Parameters()
{
    qx::SysParams p;
    qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
    qx::ApplyPrinterPreset(p, 1);
    // The B:, C:, D:, E: and F: names used throughout the tests rest on these letters; changing
    // one here moves the files the programs look for.
    p.drives = {"A", "B", "C", "D", "E", "F", "A"};
    p.listLimit = 2000;
    p.timingFactor = 0;
    return p;
}

// Writes SYSPAR with the programs' own writer, so the tests hold no copy of its layout. An ASSERT
// in a helper leaves only the helper, and googletest allows it only in a function returning void.
void WriteSyspar(const Installation& inst, const qx::SysParams& p = Parameters())
{
    ASSERT_TRUE(inst.WithLayer([&] { qx::WriteSysParams(p); }));
}

// The mode is set with chmod after writing, so it depends neither on the umask nor on how the
// harness creates files. The default must stay 0600: QXSTART refuses to start with a SETTINGS that
// others can read, which the 0644 case below relies on.
void WriteSettings(const Installation& inst, const std::string& text, mode_t mode = 0600)
{
    inst.WriteFile("SETTINGS", text);
    ASSERT_EQ(::chmod(inst.Path("SETTINGS").c_str(), mode), 0);
}

// Builds a file of fixed-length records from their texts, each filled to the given length. Record
// n therefore begins at byte (n-1) * length: record 2 of a 250-byte file is substr(250, 250).
constexpr auto Records = qxt::FixedRecords;

// Permission bits alone, without the file type. A missing file gives 0, so comparing with 0660 or
// 0770 also fails when the file was never made.
unsigned Mode(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The real QXSTART and QXNEWINS with the selection list as a double that records the block it is
// handed and ends. Tests that need a session to stay alive install the real QXMSLT over the double
// before they start anything.
struct StartInstallation {
    Installation inst{std::vector<std::string>{"QXSTART", "QXNEWINS"}};
    StartInstallation() { inst.InstallDouble("QXMSLT"); }
    // Without a block this is a user's start from the shell; with one it is a start chained from
    // another program, where the block already holds the work's data.
    qxt::Process Start(std::vector<std::string> args, std::optional<qx::ChainCommon> block = {}) const
    {
        qxt::RunOptions o;
        o.args = std::move(args);
        o.block = std::move(block);
        return inst.Start("QXSTART", o);
    }
    // Reads a terminal's mark with the programs' own function: above 0 is in use, 0 is free. The
    // -1 survives only if the layer never got as far as the call, and then neither kind of check
    // passes.
    int Terminal(int station) const
    {
        int v = -1;
        EXPECT_TRUE(inst.WithLayer([&] {
            // The marks lie on the system file drive, and the test's own block has to name it
            // before the lookup; it is drive B in these installations.
            qx::Block().SystemFileDrive.assign(1, 'B');
            v = qx::TerminalInUse(station);
        }));
        return v;
    }
};

// The practice files of a small installation on drive B.
void WritePracticeFiles(const Installation& inst)
{
    // Record 2 begins with the count of doctors. It says 3 while B:DOCTORS below holds a single
    // record, so a DoctorCount of 3 in the block shows that the start takes the count from here
    // and does not count doctor records.
    inst.WriteFile("B:NOTES", Records({"\"120126\",0", "3,1"}, 250));
    inst.WriteFile("B:DOCTORS", Records({"\"DR ONE\",\"\",\"\",\"90210\""}, 255));
    inst.WriteFile("B:RVS", Records({"\"99213\",\"VISIT\",40,\"1\""}, 60));
    inst.WriteFile("B:RVSM", Records({"\"99213\",\"VISIT\",30,\"1\""}, 60));
    // Left empty on purpose: the other three fee lists hold a record each, and the start then
    // reports "125", with no digit for this one.
    inst.WriteFile("B:RVSMC", "");
    inst.WriteFile("B:RVSCH", Records({"\"99213\",\"VISIT\",35,\"1\""}, 60));
}

TEST(QxStart, FillsTheBlockMarksTheTerminalAndChainsTheSelectionList)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    // Covers the leniency of the settings reader: a # line is skipped, blanks around the equals
    // sign are dropped, keys match in any case, and the codes "pl, AC,PC" come out as "PL,AC,PC".
    WriteSettings(s.inst,
                  "# the practice's settings\n"
                  "SecurityCode = XYZ9\n"
                  "authorizedcodes=pl, AC,PC\n"
                  "Terminals=4\n"
                  "WorkDate=020326\n");
    qxt::Process p = s.Start({"2"});
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = s.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_TRUE(rec->received);
    EXPECT_EQ(rec->caller, "QXSTART");

    qx::ChainCommon expected;
    // The expected block begins as the copy of the same parameters, then gets what SETTINGS and
    // the practice files add. Differences compares whole blocks, so a field the start fills
    // unexpectedly fails the test too.
    qx::CopyToBlock(Parameters(), expected);
    expected.WorkDate = "020326";
    expected.SecurityCode = "XYZ9";
    expected.FollowUpPrompts = "11";
    // Despite its name the field carries the number of terminals, here from Terminals=4; it is 1
    // when SETTINGS does not say.
    expected.SingleUser = 4;
    expected.TerminalNumber = "2";
    expected.AuthorizedCodes = "PL,AC,PC";
    expected.FeeListsPresent = "125";
    expected.DoctorCount = 3;
    EXPECT_EQ(qxt::Differences(expected, rec->block), "");
    // CopyToBlock helped to build the expected block, so a mistake in it would stand on both sides
    // of the comparison above. These literal values catch that.
    EXPECT_EQ(rec->block.ListLimit, 2000);
    EXPECT_EQ(rec->block.PrinterCode2, 17);
    EXPECT_EQ(rec->block.CursorLeadIn, "ANSI");
}

// No SETTINGS file is written at all, which is no error: each setting has its default. With one
// terminal as the default, station 1 is the only one that can start.
TEST(QxStart, DefaultsToTodayAllCodesAndASingleUser)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    qxt::Process p = s.Start({"1"});
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = s.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    std::string today;
    ASSERT_TRUE(s.inst.WithLayer([&] { today = qx::TodayDate(); }));
    EXPECT_EQ(rec->block.WorkDate, today);
    EXPECT_EQ(rec->block.SingleUser, 1);
    EXPECT_EQ(rec->block.SecurityCode, "VELMIRA");
    EXPECT_EQ(rec->block.AuthorizedCodes, qxt::DefaultBlock().AuthorizedCodes);
    EXPECT_EQ(rec->block.TerminalNumber, "1");
}

// Six lines, each wrong in its own way, so every message must carry the right line number: ACX is
// a code of three letters, and 023026 has six digits but names 30 February. Bad settings do not
// stop the start; it goes on with the defaults after RETURN.
TEST(QxStart, NamesASettingsLineItCannotUseWithoutItsValueAndKeepsTheDefault)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    WriteSettings(s.inst,
                  "SecurityCode=se\"cret\n"
                  "AuthorizedCodes=PL,ACX\n"
                  "Terminals=many\n"
                  "WorkDate=023026\n"
                  "Colour=red\n"
                  "no equals sign\n");
    qxt::Process p = s.Start({"1"}, {});
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue")) << "the lines stay until read";
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    for (const char* line : {"SETTINGS line 1: holds a double quote", "SETTINGS line 2: codes must be",
                             "SETTINGS line 3: Terminals must be", "SETTINGS line 4: WorkDate must be",
                             "SETTINGS line 5: unknown setting", "SETTINGS line 6: not KEY=VALUE"})
        EXPECT_NE(p.Output().find(line), std::string::npos) << line << "\n" << p.Report();
    // Searches for the tail of the value, after the quote, so that a message showing only part of
    // the code is caught as well. The whole output is searched, not just what is left on the
    // screen.
    EXPECT_EQ(p.Output().find("cret"), std::string::npos) << "a security code is never shown";
    auto rec = s.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.SecurityCode, "VELMIRA");
    EXPECT_EQ(rec->block.AuthorizedCodes, qxt::DefaultBlock().AuthorizedCodes);
    EXPECT_EQ(rec->block.SingleUser, 1);
    // Only the length is checked here; that the default is today's date is compared in the test
    // before this one.
    EXPECT_EQ(rec->block.WorkDate.size(), 6u);
}

// A mark no live work holds (the window was closed, the program crashed) is
// taken over, with a line saying so. The locks that work left stay taken
// for the lock reset: it may have stopped half-way through its changes.
TEST(QxStart, TakesOverAStationLeftMarkedByWorkThatEnded)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    WriteSettings(s.inst, "Terminals=2\n");
    // Record 2 marks terminal 2, but no running process stands behind the mark. That is what
    // separates this from a live session.
    s.inst.WriteFile("B:LKFILE", Records({"0", "1"}, 10));
    // A lock file holds the number of the terminal that has it, "0" when free. One lock belongs to
    // the station being taken over and one to the other station; both must come through the start
    // unchanged.
    s.inst.WriteFile("B:ZIPLOCK", Records({"\"2\""}, 10));
    s.inst.WriteFile("B:DOCLOCK", Records({"\"1\""}, 10));
    qxt::Process p = s.Start({"2"});
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("TERMINAL # 2 WAS LEFT IN USE BY WORK THAT ENDED WITHOUT EX - TAKEN OVER."))
        << p.Report();
    EXPECT_TRUE(s.inst.Recorded("QXMSLT"));
    EXPECT_EQ(s.inst.ReadFile("B:ZIPLOCK"), Records({"\"2\""}, 10));
    EXPECT_EQ(s.inst.ReadFile("B:DOCLOCK"), Records({"\"1\""}, 10));
}

// Work going on at a terminal: its mark holds against a second start and
// against the lock reset, until it ends with EX.
TEST(QxStart, ALiveSessionIsRefusedAndKeptByTheResetUntilEx)
{
    StartInstallation s;
    // With the real list the session waits at its menu; the double would end at once and leave no
    // live work to refuse.
    s.inst.InstallProgram("QXMSLT");
    s.inst.InstallProgram("QXRESET");
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    WriteSettings(s.inst, "Terminals=2\n");
    qxt::Process work = s.Start({"2"});
    ASSERT_TRUE(work.WaitFor("Choose one of the above:"));
    // Waiting until the program asks for input makes sure it has finished its start, so the marks
    // read next no longer change under the test.
    ASSERT_TRUE(work.WaitForInput());
    EXPECT_GT(s.Terminal(2), 0) << "terminal 2 is marked in use";
    EXPECT_EQ(s.Terminal(1), 0);
    // Kept to show that a refused start writes nothing to the marks.
    const auto marks = s.inst.ReadFile("B:LKFILE");

    qxt::Process second = s.Start({"2"});
    ASSERT_TRUE(second.ExitsWith(1));
    EXPECT_TRUE(second.screen().Contains("TERMINAL # 2 IS ALREADY IN USE.")) << second.Report();
    EXPECT_EQ(s.inst.ReadFile("B:LKFILE"), marks);

    // Now both terminals are marked, but only terminal 2 has live work. The reset must tell them
    // apart: the marks go from 1, 1 to 0, 1, the lock of terminal 1 becomes "0", and the lock of
    // terminal 2 stays.
    s.inst.WriteFile("B:LKFILE", Records({"1", "1"}, 10));  // terminal 1 left marked
    s.inst.WriteFile("B:ZIPLOCK", Records({"\"2\""}, 10));
    s.inst.WriteFile("B:ICDLOCK", Records({"\"1\""}, 10));
    s.inst.WriteFile("B:.PMAS.a1B2c3", "");  // a rewrite under way on terminal 2
    qxt::RunOptions resetTwo;
    resetTwo.args = {"2"};
    qxt::Process reset = s.inst.Start("QXRESET", resetTwo);
    ASSERT_TRUE(reset.ExitsWith(0));
    EXPECT_TRUE(reset.screen().Contains("TERMINAL # 2 IS IN USE - LEFT AS IT IS")) << reset.Report();
    EXPECT_TRUE(reset.screen().Contains("HELD BY TERMINAL # 2, WHICH IS IN USE - LEFT AS IT IS"));
    EXPECT_EQ(s.inst.ReadFile("B:LKFILE"), Records({"0", "1"}, 10));
    EXPECT_EQ(s.inst.ReadFile("B:ZIPLOCK"), Records({"\"2\""}, 10));
    EXPECT_EQ(s.inst.ReadFile("B:ICDLOCK"), Records({"\"0\""}, 10));
    EXPECT_TRUE(s.inst.Exists("B:.PMAS.a1B2c3")) << "kept while a terminal works";
    // The reset ran while terminal 2 was working; a further refusal shows that it took away
    // neither the mark nor what the start checks behind it.
    qxt::Process third = s.Start({"2"});
    ASSERT_TRUE(third.ExitsWith(1));

    work.Enter("EX");
    ASSERT_TRUE(work.ExitsWith(0));
    EXPECT_EQ(s.Terminal(2), 0);
    qxt::Process after = s.Start({"2"});
    ASSERT_TRUE(after.WaitFor("Choose one of the above:"));
    // EX cleared the mark itself, so this start finds nothing to take over.
    EXPECT_FALSE(after.screen().Contains("TAKEN OVER")) << after.Report();
}

// A program that keeps other stations out (the posting) holds their
// session lock: their start is refused, not taken over.
TEST(QxStart, AStationHeldByAnotherProgramIsRefused)
{
    StartInstallation s;
    s.inst.InstallTestProgram("LOCKPROBE");
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    WriteSettings(s.inst, "Terminals=2\n");
    // The same marks are met twice: while the probe holds station 2 the start is refused, and once
    // the probe has ended they are taken over. The mark alone therefore does not decide; what the
    // running program holds does.
    s.inst.WriteFile("B:LKFILE", Records({"1", "1"}, 10));
    qxt::RunOptions o;
    o.block = qxt::DefaultBlock();
    // The probe must look on the drive where the installation keeps its marks, or it would hold
    // something QXSTART never checks.
    o.block->SystemFileDrive = "B";
    o.args = {"hold", "2", "field"};
    qxt::Process posting = s.inst.Start("LOCKPROBE", o);
    ASSERT_TRUE(posting.WaitFor("HELD 1"));
    // The start must not run before the hold is in place, so the test waits both for the probe's
    // message and for its prompt.
    ASSERT_TRUE(posting.WaitForInput());
    qxt::Process p = s.Start({"2"});
    ASSERT_TRUE(p.ExitsWith(1));
    EXPECT_TRUE(p.screen().Contains("TERMINAL # 2 IS ALREADY IN USE.")) << p.Report();
    EXPECT_EQ(s.inst.ReadFile("B:LKFILE"), Records({"1", "1"}, 10));
    posting.Enter();
    ASSERT_TRUE(posting.ExitsWith(0));
    qxt::Process after = s.Start({"2"});
    ASSERT_TRUE(after.ExitsWith(0));
    EXPECT_TRUE(after.screen().Contains("TAKEN OVER")) << after.Report();
}

// Ctrl-C inside a program of the work, or a closed window, ends it as EX
// does; a killed session leaves its mark, which the next start takes over.
TEST(QxStart, CtrlCEndsTheWorkAndAKilledSessionIsTakenOver)
{
    StartInstallation s;
    s.inst.InstallProgram("QXMSLT");
    s.inst.InstallProgram("QXDI");
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    WriteSettings(s.inst, "Terminals=2\n");
    {
        qxt::Process work = s.Start({"1"});
        ASSERT_TRUE(work.WaitFor("Choose one of the above:"));
        // Moves from the list into another program, so that Ctrl-C strikes a program QXSTART did
        // not chain itself. The terminal has to stay marked across that change and still be freed
        // at the end.
        work.Enter("DI");
        ASSERT_TRUE(work.WaitFor("Please enter your choice:"));
        ASSERT_TRUE(work.WaitForInput());
        EXPECT_GT(s.Terminal(1), 0);
        work.Press(qxt::Key::kCtrlC);
        ASSERT_TRUE(work.ExitsWith(0));
        EXPECT_EQ(s.Terminal(1), 0) << "out of use, as after EX";
    }
    qxt::RunOptions onTerminal;
    onTerminal.args = {"1"};
    // Run on a terminal instead of through pipes, as in a window that can be closed.
    onTerminal.terminal = true;
    qxt::Process work = s.inst.Start("QXSTART", onTerminal);
    ASSERT_TRUE(work.WaitFor("Choose one of the above:"));
    // A second proof that Ctrl-C left no mark behind: otherwise this start would announce a
    // takeover.
    EXPECT_FALSE(work.screen().Contains("TAKEN OVER"));
    ASSERT_TRUE(work.WaitForInput());
    ASSERT_EQ(::kill(work.Pid(), SIGHUP), 0);  // the window closed
    ASSERT_TRUE(work.ExitsWith(qx::kExitEndOfInput));
    EXPECT_EQ(s.Terminal(1), 0) << "out of use, as at the end of input";

    work = s.Start({"1"});
    ASSERT_TRUE(work.WaitFor("Choose one of the above:"));
    ASSERT_TRUE(work.WaitForInput());
    // SIGKILL cannot be caught, so the program has no chance to clear its mark. This is the one
    // ending in this test that leaves the terminal marked.
    ASSERT_EQ(::kill(work.Pid(), SIGKILL), 0);
    work.Wait();
    EXPECT_GT(s.Terminal(1), 0) << "a killed program cannot free its terminal";
    qxt::Process next = s.Start({"1"});
    ASSERT_TRUE(next.WaitFor("Choose one of the above:"));
    // The real list draws its own screen after the message, so the whole output is searched
    // instead of the current screen.
    EXPECT_TRUE(next.Output().find("TERMINAL # 1 WAS LEFT IN USE BY WORK THAT ENDED WITHOUT EX") !=
                std::string::npos)
        << next.Report();
}

// Every case must end with exit code 1 before the terminal is marked and before the selection list
// is chained; each gets a fresh installation so that nothing carries over.
TEST(QxStart, RefusesWhatItCannotStartWith)
{
    // The two flags say whether SYSPAR and the practice files are written. Empty settings mean no
    // SETTINGS file, not an empty one, and the mode then has no effect.
    struct Case {
        std::string what;
        std::vector<std::string> args;
        bool syspar, files;
        std::string settings;
        mode_t mode;
        std::vector<std::string> messages;  // each on one row of the screen
    };
    // Some cases need more than the table can hold, and the loop finds them by the text of their
    // name. Rename such a case in both places, or its special setup is silently left out.
    const std::vector<Case> cases = {
        {"no station", {}, true, true, "", 0600, {"Usage: QXSTART station-number"}},
        {"station not a number", {"x1"}, true, true, "", 0600, {"Usage: QXSTART station-number"}},
        {"station 0", {"0"}, true, true, "", 0600, {"Usage: QXSTART station-number"}},
        {"no SYSPAR", {"1"}, false, true, "", 0600, {"SYSPAR not found: run QXINIT"}},
        {"SYSPAR cut after record 1", {"1"}, false, true, "", 0600,
         {"SYSPAR is damaged (1 of its 3 records can be read): run QXINIT to write it again"}},
        {"no practice files", {"1"}, true, false, "", 0600, {"B:NOTES is missing: run QXNEWINS"}},
        {"doctor file emptied", {"1"}, true, true, "", 0600,
         {"B:DOCTORS holds no record of doctor 1: run QXNEWINS"}},
        {"settings readable by others", {"1"}, true, true, "SecurityCode=X\n", 0644,
         {"QXSTART does not start until SETTINGS is private", "be private (chmod 600 SETTINGS)"}},
        {"settings a FIFO", {"1"}, true, true, "", 0600, {"SETTINGS: not a regular file"}},
        {"station beyond the terminals", {"3"}, true, true, "Terminals=2\n", 0600,
         {"Terminal 3 is above the number of terminals of SETTINGS (Terminals=2)"}},
        {"a second station on a single-user installation", {"2"}, true, true, "Terminals=1\n", 0600,
         {"Terminal 2 is above the number of terminals of SETTINGS (Terminals=1)"}},
        {"house cleaning under way", {"1"}, true, true, "", 0600,
         {"House cleaning is in progress (B:CLEANRUN): QXCLEAN1 must finish it first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartInstallation s;
        if (c.syspar) WriteSyspar(s.inst);
        // The table says false for SYSPAR here because this branch writes the file itself. Its
        // first 252 bytes are exactly one of the three records, which gives the "1 of its 3" in
        // the message.
        if (c.what == "SYSPAR cut after record 1") {
            WriteSyspar(s.inst);
            s.inst.WriteFile("SYSPAR", s.inst.ReadFile("SYSPAR")->substr(0, 252));
        }
        if (c.files) WritePracticeFiles(s.inst);
        if (c.what == "house cleaning under way") s.inst.WriteFile("B:CLEANRUN", "CLEANRUN 1\n");
        // Shorter than the 255 bytes of one doctor record, so the file exists and is not empty,
        // yet record 1 cannot be read in full.
        if (c.what == "doctor file emptied") s.inst.WriteFile("B:DOCTORS", "\"DR ONE\",\"\"");
        if (!c.settings.empty()) WriteSettings(s.inst, c.settings, c.mode);
        // Opening a FIFO for reading normally waits for a writer, so a start that opened SETTINGS
        // without looking at its type would hang here instead of refusing. The name is free for
        // mkfifo because this case writes no settings.
        if (c.what == "settings a FIFO") {
            ASSERT_EQ(::mkfifo(s.inst.Path("SETTINGS").c_str(), 0600), 0);
        }
        qxt::Process p = s.Start(c.args);
        ASSERT_TRUE(p.ExitsWith(1));
        for (const std::string& m : c.messages) EXPECT_TRUE(p.screen().Contains(m)) << p.Report();
        EXPECT_FALSE(s.inst.Recorded("QXMSLT"));
        // The setup never writes this file, so its absence shows that the refusal came before any
        // terminal was marked.
        EXPECT_FALSE(s.inst.Exists("B:LKFILE"));
    }
}

// The programs of a terminal's work, started by hand from the shell: each
// says how work is started instead of an error code.
TEST(QxStart, ProgramsStartedByHandSayHowWorkIsStarted)
{
    // Built without StartInstallation, since here QXMSLT must be the real program and not the
    // double. None of the programs is given a block, which is how they can tell that no work was
    // started.
    Installation inst(std::vector<std::string>{"QXMSLT", "QXDI", "QXSRTIDX", "ORVANTES", "QXHELP"});
    for (const char* program : {"QXMSLT", "QXDI", "QXSRTIDX", "ORVANTES", "QXHELP"}) {
        SCOPED_TRACE(program);
        qxt::Process p = inst.Start(program);
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_TRUE(p.screen().Contains("start work on a terminal with QXSTART n")) << p.Report();
        EXPECT_EQ(p.Output().find("ERROR"), std::string::npos) << p.Report();
    }
    // The list is the program a user is likeliest to try by hand, so its message must also say
    // what it is.
    qxt::Process menu = inst.Start("QXMSLT");
    ASSERT_TRUE(menu.ExitsWith(1));
    EXPECT_TRUE(menu.screen().Contains("QXMSLT is the selection list of a terminal's work")) << menu.Report();
}

// Data others can read is told of before the work starts.
TEST(QxStart, WarnsOfDataOthersCanRead)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    // Two separate findings: read permission for others on one file, and access for others to the
    // directory of drive C. Unlike a readable SETTINGS, these only warn, and the work starts after
    // RETURN.
    ASSERT_EQ(::chmod(s.inst.Path("B:DOCTORS").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(s.inst.Path("C:").c_str(), 0775), 0);
    qxt::Process p = s.Start({"1"});
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue"));
    EXPECT_TRUE(p.screen().Contains("WARNING: every user of this computer can read 1 data file: B:DOCTORS"))
        << p.Report();
    EXPECT_TRUE(p.screen().Contains("WARNING: every user of this computer can open the directory of drive C"));
    // The installation directory was not opened up, so it must not be named along with the two
    // real findings.
    EXPECT_FALSE(p.screen().Contains("installation directory"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(s.inst.Recorded("QXMSLT"));
    EXPECT_EQ(Mode(s.inst.Path("B:SESSIONS")), 0660u);
}

// A filled block means the terminal is already at work. No station number, SYSPAR or practice file
// is given here, so the test passes only if the start needs none of them, hands the block on
// unchanged and marks no terminal.
TEST(QxStart, ChainedWithAFilledBlockOnlyChainsTheSelectionList)
{
    StartInstallation s;
    qx::ChainCommon b = qxt::DefaultBlock();
    b.TerminalNumber = "1";
    b.TransferText1 = "after the billing run";
    qxt::Process p = s.Start({}, b);
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = s.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(qxt::Differences(b, rec->block), "");
    EXPECT_FALSE(s.inst.Exists("A:LKFILE"));
}

TEST(QxNewIns, MakesTheMissingFilesThenTheStartReachesTheSelectionList)
{
    StartInstallation s;
    qx::SysParams p = Parameters();
    p.drives[qx::kPatientFileDrive] = "G";  // a drive whose directory is missing
    WriteSyspar(s.inst, p);
    WriteSettings(s.inst, "Terminals=3\nWorkDate=070426\n");
    // The started program inherits the umask. With 022, a requested 0660 would come out as 0640
    // and 0770 as 0750, so the modes checked below hold only if the program sets them explicitly.
    // The old umask is put back at once, for the test process itself.
    const mode_t umask = ::umask(022);  // a user's usual umask
    qxt::Process n = s.inst.Start("QXNEWINS");
    ::umask(umask);
    ASSERT_TRUE(n.ExitsWith(0));
    EXPECT_TRUE(n.screen().Contains("Done.")) << n.Report();
    EXPECT_TRUE(s.inst.Exists("G:")) << "the directory of drive G";
    // The practice's own: the owner and the group, whatever the user's umask.
    EXPECT_EQ(Mode(s.inst.Path("G:")), 0770u);
    for (const char* f : {"B:NOTES", "B:DOCTORS", "B:LKFILE", "B:ZIPINDX"}) EXPECT_EQ(Mode(s.inst.Path(f)), 0660u) << f;
    // What posting keeps: the cross-posting files with their first records.
    EXPECT_EQ(s.inst.ReadFile("B:CROSSPTR"), qxt::FixedRecord("2", 31));
    ASSERT_TRUE(s.inst.ReadFile("B:CROSS"));
    EXPECT_EQ(s.inst.ReadFile("B:CROSS")->size(), 49u);

    qx::notes::BillingRun run;
    qx::notes::Counts counts;
    qx::notes::FourStrings claim;
    qx::notes::FormsPrinting forms;
    std::string doctor;
    qx::IndexHeader header;
    // Reads the new files with the functions the programs use, so the test checks that they can be
    // read back, not just their bytes.
    ASSERT_TRUE(s.inst.WithLayer([&] {
        qx::Block().SystemFileDrive = "B";
        run = qx::notes::ReadBillingRun();
        counts = qx::notes::ReadCounts();
        claim = qx::notes::ReadClaimFormParameters();
        forms = qx::notes::ReadFormsPrinting();
        qx::OpenRecordFile("B:DOCTORS", 255, 1);
        qx::ReadRecord(1, 1, "s", {doctor});
        qx::CloseFile(1);
        qx::IndexFile index;
        ASSERT_TRUE(index.Open("B:RVSINDX"));
        header = index.Header();
    }));
    EXPECT_TRUE(run.present);
    // The date of the billing run comes from WorkDate in SETTINGS, not from the computer's clock.
    EXPECT_EQ(run.date, "070426");
    EXPECT_TRUE(counts.present);
    EXPECT_EQ(counts.doctors, 0);
    EXPECT_EQ(claim[1], "3");
    EXPECT_TRUE(forms.present);
    EXPECT_EQ(forms.holder, "0");
    EXPECT_EQ(doctor, "");
    // An empty index: the header takes record 1, so the first free record is 2, and a head of 0
    // means no entry. With two entries it would be 4, as in the header "4,0,\"\",2,3" further
    // down.
    EXPECT_EQ(header.NextFree, 2);
    EXPECT_EQ(header.Head, 0);
    // One record for each terminal, three because of Terminals=3, all out of use.
    EXPECT_EQ(s.inst.ReadFile("B:LKFILE"), Records({"0", "0", "0"}, 10));
    for (std::string_view lock : qx::kLockFiles)
        EXPECT_EQ(s.inst.ReadFile("B:" + std::string(lock)), Records({"\"0\""}, 10)) << lock;
    for (std::string_view name : {"RVS", "ICD", "DRUGS", "INSURE", "ZIP", "PROVIDER"})
        EXPECT_EQ(s.inst.ReadFile("B:" + std::string(name)), "") << name;
    // All the indexes must equal B:RVSINDX byte for byte, so the header checked above speaks for
    // each of them.
    for (std::string_view name : {"ICDINDX", "DRGINDX", "INSINDX", "ZIPINDX", "PRVINDX"})
        EXPECT_EQ(s.inst.ReadFile("B:" + std::string(name)), s.inst.ReadFile("B:RVSINDX")) << name;
    EXPECT_EQ(s.inst.ReadFile("E:DRGLST"), Records({"2"}, 75));
    EXPECT_EQ(s.inst.ReadFile("E:AGLST"), Records({"2"}, 25));

    // The highest station that Terminals=3 allows.
    qxt::Process start = s.Start({"3"});
    ASSERT_TRUE(start.ExitsWith(0));
    auto rec = s.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << start.Report();
    EXPECT_EQ(rec->block.DoctorCount, 0);
    // B:RVS counts as present although it is empty here, whereas the empty B:RVSMC in the first
    // test gave no digit.
    EXPECT_EQ(rec->block.FeeListsPresent, "1");
    EXPECT_EQ(rec->block.SingleUser, 3);
    EXPECT_EQ(rec->block.WorkDate, "070426");
}

TEST(QxNewIns, NeverOverwritesWhatExists)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    s.inst.WriteFile("B:PMSLOCK", Records({"\"2\""}, 10));
    // A valid empty header that differs from the one QXNEWINS writes, so rewriting it would show
    // in the comparison.
    s.inst.WriteFile("B:ICDINDX", Records({"2,7,\"XY\",0,0"}, 30));  // empty, as its list
    s.inst.WriteFile("B:LKFILE", Records({"1"}, 10));
    // A missing file gives an empty optional, so a deleted file shows up as a difference just like
    // a changed one.
    const auto before = [&] {
        std::vector<std::optional<std::string>> v;
        for (const char* f : {"B:DOCTORS", "B:RVS", "B:RVSM", "B:PMSLOCK", "B:ICDINDX", "B:LKFILE"})
            v.push_back(s.inst.ReadFile(f));
        return v;
    };
    const auto kept = before();
    qxt::Process n = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(n.ExitsWith(0));
    EXPECT_EQ(before(), kept);
    // ":NOTES" keeps records 1 and 2 and gains the missing ones.
    const std::string notes = *s.inst.ReadFile("B:NOTES");
    EXPECT_EQ(notes.substr(0, 500), Records({"\"120126\",0", "3,1"}, 250));
    // The file grows from 2 records to 17. Record 15, checked next, begins at byte 14 * 250 =
    // 3500.
    EXPECT_EQ(notes.size(), 17u * 250u);
    EXPECT_EQ(notes.substr(14 * 250, 250), Records({"\"0\",0"}, 250));

    const std::string afterFirst = notes;
    qxt::Process again = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(again.ExitsWith(0));
    EXPECT_TRUE(again.screen().Contains("Nothing was missing.")) << again.Report();
    EXPECT_EQ(*s.inst.ReadFile("B:NOTES"), afterFirst);
}

// A ":NOTES" cut short before record 2 gets its count of doctors from the
// doctor file, never 0 beside doctors.
TEST(QxNewIns, ACutNotesTakesItsDoctorCountFromTheDoctorFile)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    // Each doctor takes four records: the first at 1 to 4, the second at 5 to 8. The third has
    // only record 9, so nine records make two whole doctors, and the count must be 2.
    const std::string doctors =
        Records({"\"DR ONE\"", "0", "0", "0", "\"DR TWO\"", "0", "0", "0", "\"DR THREE, CUT\""}, 255);
    s.inst.WriteFile("B:DOCTORS", doctors);
    s.inst.WriteFile("B:NOTES", Records({"\"120126\",0"}, 250));
    qxt::Process n = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(n.ExitsWith(0));
    EXPECT_NE(n.Output().find("its count of doctors taken from B:DOCTORS: 2"), std::string::npos)
        << n.Report();
    // Record 2 is made with the count found, where a new installation would get "0,1".
    EXPECT_EQ(s.inst.ReadFile("B:NOTES")->substr(250, 250), Records({"2,1"}, 250));
    EXPECT_EQ(s.inst.ReadFile("B:DOCTORS"), doctors) << "no doctor lost";
}

TEST(QxNewIns, NeedsSyspar)
{
    StartInstallation s;
    qxt::Process n = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(n.ExitsWith(1));
    EXPECT_TRUE(n.screen().Contains("SYSPAR not found: run QXINIT")) << n.Report();
}

// An index cut short (an interrupted copy), with a header that names no index,
// or missing beside a list that holds codes would shut them out of every pick
// list: it is made from its list.
TEST(QxNewIns, MakesAMissingOrDamagedIndexFromItsList)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    WritePracticeFiles(s.inst);
    const std::string zip = Records({"\"RENO, NV 89501\"", "\"ALBANY, NY 12201\""}, 30);
    s.inst.WriteFile("B:ZIP", zip);
    // Ten of the header's 30 bytes are left, so the index cannot be read although its file exists.
    s.inst.WriteFile("B:ZIPINDX", Records({"4,0,\"\",2,3"}, 30).substr(0, 10));
    // The header is complete but impossible: the next free record is 0, when the header itself
    // already takes record 1.
    s.inst.WriteFile("B:ICDINDX", Records({"0,0,\"\",0,0"}, 30));
    s.inst.WriteFile("B:DRUGS", Records({"\"D1\",\"ASPIRIN\"", "\"D2\",\"ACETAMINOPHEN\""}, 40));
    s.inst.DeleteFile("B:DRGINDX");
    qxt::Process n = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(n.ExitsWith(0));
    EXPECT_TRUE(n.screen().Contains("made B:ZIPINDX again from B:ZIP (its header was damaged): 2 entries"))
        << n.Report();
    EXPECT_TRUE(n.screen().Contains("made B:DRGINDX from B:DRUGS: 2 entries")) << n.Report();
    EXPECT_EQ(*s.inst.ReadFile("B:ZIP"), zip) << "the list itself is left as it was";
    std::vector<int> order, drugOrder;
    // Starts at -1 so that an index that was never read is not mistaken for an empty one, whose
    // count is 0.
    int icdEntries = -1;
    ASSERT_TRUE(s.inst.WithLayer([&] {
        qx::IndexFile ix;
        ASSERT_TRUE(ix.Open("B:ZIPINDX"));
        // The entries are walked in key order, collecting the record each points to in the list.
        // ALBANY is record 2 and RENO record 1, so a sorted index gives 2, 1, while one that only
        // followed the list would give 1, 2.
        for (const qx::IndexPlace& e : ix.KeyOrder()) order.push_back(e.Entry.DataRecord);
        qx::IndexFile icd;
        ASSERT_TRUE(icd.Open("B:ICDINDX"));
        icdEntries = icd.EntryCount();
        qx::IndexFile drugs;
        ASSERT_TRUE(drugs.Open("B:DRGINDX"));
        for (const qx::IndexPlace& e : drugs.KeyOrder()) drugOrder.push_back(e.Entry.DataRecord);
    }));
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(icdEntries, 0) << "the diagnosis list is empty";
    EXPECT_EQ(drugOrder, (std::vector<int>{2, 1})) << "ACETAMIN before ASPIRIN";
}

}  // namespace

// A new installation gets patient-data disk 1; a second run, or an
// installation that has patient data, keeps every byte.
TEST(QxNewIns, MakesPatientDataDiskOneOnce)
{
    StartInstallation s;
    WriteSyspar(s.inst);
    qxt::Process n = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(n.ExitsWith(0));
    EXPECT_EQ(s.inst.ReadFile("C:PMAS"), Records({"0,1,2,1,1,1,1,1,0,1,1,1,0,1,1,1,1,1"}, 210));
    for (const char* f : {"C:RESPARTY", "C:RESPART2", "C:DATES", "D:TRANSREC", "D:TRANSRC2", "D:PAYMENTS",
                          "D:ACCOUNTS", "E:PMAS2"})
        EXPECT_EQ(s.inst.ReadFile(f), "") << f;
    // These must not be made in advance; a new installation starts without them.
    for (const char* f : {"C:DEL", "F:CONTROL", "F:A", "B:DTR1"}) EXPECT_FALSE(s.inst.Exists(f)) << f;
    EXPECT_EQ(s.inst.ReadFile("B:NOTES")->substr(250, 250), Records({"0,1"}, 250));

    // Patient data that differs from what QXNEWINS would write: this first record holds 16 numbers
    // where a new one holds 18, and must not be brought up to the new form.
    s.inst.WriteFile("C:PMAS", Records({"0,3,9,1,1,1,1,1,0,1,1,1,0,1,1,1", "\"SMITH, A\""}, 210));
    s.inst.WriteFile("D:ACCOUNTS", Records({"12.5"}, 14));
    // Takes in every file on drives B to F, whatever its name, so a file added by the second run
    // changes the result as well as one rewritten.
    auto all = [&] {
        std::vector<std::optional<std::string>> v;
        for (const char* d : {"B", "C", "D", "E", "F"})
            for (const std::string& f : s.inst.Files(d)) v.push_back(s.inst.ReadFile(std::string(d) + ":" + f));
        return v;
    };
    const auto before = all();
    qxt::Process again = s.inst.Start("QXNEWINS");
    ASSERT_TRUE(again.ExitsWith(0));
    EXPECT_TRUE(again.screen().Contains("Nothing was missing.")) << again.Report();
    EXPECT_EQ(all(), before);
}
