// The run-time layer as programs meet it: error reports, the hand-over of an
// error to the error report, line input, end of input, the printer channel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness/harness.h"

namespace {

using qxt::Installation;
using qxt::RunOptions;

// The single argument chooses what the probe program does. The block stands for the common data a
// program gets from the one before it, and tests can compare it with what is handed on.
RunOptions Probe(const std::string& what, bool withBlock = true)
{
    RunOptions o;
    o.args = {what};
    if (withBlock) o.block = qxt::DefaultBlock();
    return o;
}

using qxt::AnnouncedLine;

TEST(Runtime, UnhandledErrorReportsCodeAndLineAndExitsWith3)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("unhandled"));
    ASSERT_TRUE(p.ExitsWith(3));
    // The expected line number comes from the run itself, so the test does not depend on where the
    // statement stands in the probe's source.
    const int line = AnnouncedLine(p);
    ASSERT_GT(line, 0);
    EXPECT_NE(p.Output().find("Error FC\r\nLine number = " + std::to_string(line) + " \r\n"),
              std::string::npos)
        << p.Report();
}

TEST(Runtime, ErrorBeforeTheFirstStatementShowsOnlyTheCode)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    // The code and exit status are those of any unhandled error, but there is no statement yet to
    // name, so the line-number text must be absent altogether.
    auto p = inst.Start("RTPROBE", Probe("line0"));
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_NE(p.Output().find("Error FC\r\n"), std::string::npos);
    EXPECT_EQ(p.Output().find("Line number"), std::string::npos) << p.Report();
}

TEST(Runtime, ProgramHandlerHandsTheErrorToTheErrorReport)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    // The double takes the place of the error report and records what it is handed. It also
    // decides the exit status: the same probe without it falls back to its own message and ends
    // with 3.
    inst.InstallDouble("QXTRAP");
    auto p = inst.Start("RTPROBE", Probe("handler"));
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->caller, "RTPROBE");
    EXPECT_EQ(rec->block.ErrorCode, "OE");
    EXPECT_EQ(rec->block.ErrorLine, AnnouncedLine(p));
    // The two transfer fields carry values as text, 12.5 and -3, and are the fields besides the
    // error code and line that may change on the way.
    EXPECT_EQ(rec->block.TransferText1, "12.5");
    EXPECT_EQ(rec->block.TransferCode, "-3");
    EXPECT_EQ(rec->errorSource, "RTPROBE.cpp") << "the source file goes to the error log";
    // Everything else arrives as it was.
    qx::ChainCommon expected = qxt::DefaultBlock();
    expected.ErrorCode = "OE";
    // The line was checked against the announced one above, so it is copied here to keep it out of
    // the comparison of the remaining fields.
    expected.ErrorLine = rec->block.ErrorLine;
    expected.TransferText1 = "12.5";
    expected.TransferCode = "-3";
    EXPECT_EQ(qxt::Differences(expected, rec->block), "");
}

// A fault that is no run-time error (here a failed bounds check of the
// library) is reported like one, never an abort.
TEST(Runtime, AnotherExceptionIsReportedAsAnError)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    inst.InstallDouble("QXTRAP");
    auto p = inst.Start("RTPROBE", Probe("outofrange"));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.ErrorCode, "IE");
    // No statement can be named for a library exception, so the line is 0 and the source field
    // carries its message instead.
    EXPECT_EQ(rec->block.ErrorLine, 0);
    EXPECT_FALSE(rec->errorSource.empty()) << "what the library said is logged";

    // Without a handler the same fault takes the path of an unhandled run-time error: the code on
    // the screen and exit status 3.
    auto q = inst.Start("RTPROBE", Probe("outofrange-unhandled"));
    ASSERT_TRUE(q.ExitsWith(3)) << q.Report();
    EXPECT_NE(q.Output().find("Error IE\r\n"), std::string::npos) << q.Report();
}

TEST(Runtime, AChainToAMissingProgramNamesIt)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    inst.InstallDouble("QXTRAP");
    auto p = inst.Start("RTPROBE", Probe("chainmissing"));
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    // A chain that fails comes back to the calling program as error "CH", which its handler passes
    // on like any other, together with the name of the program that was not found.
    EXPECT_EQ(rec->block.ErrorCode, "CH");
    EXPECT_EQ(rec->missing, "QXNOPE");
}

TEST(Runtime, WithoutTheErrorReportTheGuardedFallbackPrintsAndWaits)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("handler"));
    const std::string expected = "OE ERROR IN LINE ";
    ASSERT_TRUE(p.WaitFor(expected));
    // Checked before any key is sent: had the program ended after its message, the user would not
    // have had time to read it.
    EXPECT_TRUE(p.Running()) << "waits for a key";
    p.Keys("x");
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_NE(p.Output().find("\r\n" + expected + std::to_string(AnnouncedLine(p)) + "\r\n"),
              std::string::npos)
        << p.Report();

    // The unguarded form ends at once.
    auto q = inst.Start("RTPROBE", Probe("unguarded"));
    // The status is 3 here as well, but no message is printed and no key is awaited.
    ASSERT_TRUE(q.ExitsWith(3));
    EXPECT_EQ(q.Output().find("ERROR IN LINE"), std::string::npos);
}

TEST(Runtime, InputFieldsReprompts)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("input2"));
    // One value where two are wanted: the whole line is refused and must be entered again, so the
    // 1 is not kept.
    p.Enter("1");
    ASSERT_TRUE(p.WaitFor("improper input -- reenter"));
    p.Enter("x, 7");
    // The count of values is checked, not their form: "x" passes as a number and reads as 0.
    ASSERT_TRUE(p.WaitFor("GOT 0 7"));
    EXPECT_TRUE(p.ExitsWith(0));

    auto q = inst.Start("RTPROBE", Probe("inputs"));
    q.Enter("\"a, \"\"b\"\"\", 2.5");   // too few values
    ASSERT_TRUE(q.WaitFor("improper input -- reenter"));
    q.Enter("\"open, 1, x");           // an unclosed quote
    q.Enter("\"a, \"\"b\"\"\",  2.5,  tail ");
    // Doubled quotes inside a quoted value become one, and the comma there does not separate.
    // Blanks before an unquoted value are dropped, those after it are kept, as in "tail ".
    ASSERT_TRUE(q.WaitFor("GOT [a, \"b\"] 2.5 [tail ]"));
    // The first and the last place of the word differ, so the request came at least twice: once
    // for the missing value and once for the open quote.
    EXPECT_NE(q.Output().find("reenter"), q.Output().rfind("reenter")) << "asked twice";
}

TEST(Runtime, EndOfInputEndsTheProgram)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("eof"));
    p.Enter("one").CloseInput();
    // The first line is read normally and the next read finds the input closed. Status 4 keeps
    // this apart from the 3 of a reported error.
    EXPECT_TRUE(p.ExitsWith(4));
}

TEST(Runtime, StringLimit)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("sl"));
    ASSERT_TRUE(p.ExitsWith(3));
    const int line = AnnouncedLine(p);
    ASSERT_GT(line, 0);
    // The number must be that of the statement in the program, although the limit is checked
    // inside the run-time layer.
    EXPECT_NE(p.Output().find("Error SL\r\nLine number = " + std::to_string(line) + " \r\n"), std::string::npos)
        << "the line of the program's statement\n" << p.Report();
}

TEST(Runtime, PrinterChannelGoesToTheStationsPrinterFile)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("printer"));
    ASSERT_TRUE(p.ExitsWith(0));
    // The bytes go out unchanged; the form feed takes no column, so TAB(20)
    // puts "col" at column 20.
    EXPECT_EQ(inst.ReadFile("PRINTER1").value_or(""),
              "to printer\f" + std::string(9, ' ') + "col\r\n");
    EXPECT_TRUE(p.screen().Contains("back"));
    // Text for the printer must not show on the terminal too, while output after it, "back", goes
    // to the screen again.
    EXPECT_EQ(p.Output().find("to printer"), std::string::npos);

    // A command to pipe into.
    RunOptions o = Probe("printer");
    // A leading bar makes the setting a command that gets the job on its standard input. It runs
    // in the installation directory, where piped.out is then found.
    o.env = {{"QX_PRINTER", "|cat > piped.out"}};
    auto q = inst.Start("RTPROBE", o);
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("piped.out").value_or("").substr(0, 10), "to printer");
}

// PC text goes out in the terminal's encoding, and to the printer as its
// setting says: the PC codes, or UTF-8.
TEST(Runtime, PcTextInTheEncodingOfTheTerminalAndThePrinter)
{
    struct Case {
        std::vector<std::pair<std::string, std::optional<std::string>>> env;
        std::string screen, printer;
    };
    // The terminal follows LANG and the printer follows its own setting: in the second case the
    // screen is UTF-8 while the printer still gets the single byte a5.
    const std::vector<Case> cases = {
        {{}, "JOS\x90", "MU\xa5OZ\r\n"},
        {{{"LANG", "C.UTF-8"}}, "JOS\u00c9", "MU\xa5OZ\r\n"},
        {{{"LANG", "C.UTF-8"}, {"QX_PRINTER_CHARSET", "UTF-8"}}, "JOS\u00c9", "MU\u00d1OZ\r\n"},
    };
    for (const Case& c : cases) {
        // A new installation for each case, so that PRINTER1 holds the output of that case alone.
        Installation inst(std::vector<std::string>{});
        inst.InstallTestProgram("RTPROBE");
        RunOptions o = Probe("accents");
        o.env = c.env;
        auto p = inst.Start("RTPROBE", o);
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(p.screen().Row(0), c.screen) << qxt::Printable(p.Output());
        EXPECT_EQ(inst.ReadFile("PRINTER1").value_or(""), c.printer);
    }
}

TEST(Runtime, NonBlockingInputIsWaitedFor)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    auto p = inst.Start("RTPROBE", Probe("nonblocking"));
    ASSERT_TRUE(p.WaitFor("Type: "));
    // A read from an empty non-blocking input fails at once instead of waiting. Taken for the end
    // of input, that would end the program before anything is typed.
    ASSERT_TRUE(p.WaitForInput()) << "an empty input is not its end";
    p.Enter("abc");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("GOT abc"));
}

// Output the printer cannot take is never dropped unsaid: the printer-ready
// dialogue tells why, X gives the job up and the program goes on.
TEST(Runtime, APrinterThatCannotTakeTheOutputIsSaid)
{
    struct Case {
        std::string printer;
        std::string why;
        std::string probe = "printerpipe";  // 100 lines; "printer": one
    };
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    const std::string dir = inst.Scratch();
    // The first three cannot be opened or written. The fourth takes all the output and then fails,
    // so its exit status is the one sign. The last ends without reading its input.
    for (const Case& c : {Case{dir + "/no/such/dir/PRN", "cannot be written: No such file or directory"},
                          Case{dir, "cannot be written: Is a directory"},
                          Case{"/dev/full", "cannot be written: No space left on device"},
                          Case{"exec false", "ended with a failure", "printer"},
                          Case{"|true", "did not take the output"}}) {
        SCOPED_TRACE(c.printer);
        RunOptions o = Probe(c.probe);
        // "exec false" is a mere label for the fourth case; the command put in its place reads the
        // job to the end before it fails.
        o.env = {{"QX_PRINTER", c.printer == "exec false" ? "|cat >/dev/null; false" : c.printer}};
        auto p = inst.Start("RTPROBE", o);
        ASSERT_TRUE(p.WaitFor("T u r n   p r i n t e r   o n ."));
        EXPECT_TRUE(p.screen().Contains("T H E   P R I N T E R   D I D   N O T   P R I N T ."));
        EXPECT_TRUE(p.screen().Contains(c.why)) << p.Report();
        EXPECT_TRUE(p.screen().Contains("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit) :"));
        p.Enter("X");
        ASSERT_TRUE(p.ExitsWith(0));
        // Exit status 0 and the probe's closing word show that the program went on to its normal
        // end after the job was given up.
        EXPECT_TRUE(p.screen().Contains(c.probe == "printer" ? "back" : "survived"));
    }
}

// RETURN tries the job again once the printer can take it.
TEST(Runtime, APrintJobIsTriedAgainOnReturn)
{
    Installation inst(std::vector<std::string>{});
    inst.InstallTestProgram("RTPROBE");
    // The directory does not exist yet, so the first attempt to open the printer file inside it
    // must fail and bring up the dialogue.
    const std::string dir = inst.Scratch() + "/spool";
    RunOptions o = Probe("printer");
    o.env = {{"QX_PRINTER", dir + "/PRN"}};
    auto p = inst.Start("RTPROBE", o);
    ASSERT_TRUE(p.WaitFor("T u r n   p r i n t e r   o n ."));
    // Done while the program waits in the dialogue, so the second attempt finds the directory in
    // place.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    // The whole job is there exactly once: the failed attempt neither lost its start nor left a
    // part to be printed twice.
    EXPECT_EQ(inst.ReadFile(dir + "/PRN").value_or(""), "to printer\f" + std::string(9, ' ') + "col\r\n");
    EXPECT_TRUE(p.screen().Contains("back"));
}

}  // namespace
