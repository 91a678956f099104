// Tests of the harness itself: the screen model, driving a program through
// its pipes, and the recording double.
#include <signal.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/recfile.h"
#include "harness/harness.h"

namespace {

using qxt::Ms;
using qxt::Position;
using qxt::Screen;

// One row of the table. The chunks go into a fresh screen, then the cells from row and col on are
// compared with text. Rows and columns count from 0 here, while the escape sequences count from 1.
struct ScreenCase {
    const char* what;
    std::vector<std::string> chunks;  // fed one after another
    int row, col;
    std::string text;                 // expected Text(row, col, cells of text)
    // Counted in cells, not bytes: two box characters and an X are seven bytes but three cells.
    int cells;
    // Left empty, the cursor is not checked.
    std::optional<Position> cursor;
};

TEST(Screen, RendersTheSequencesTheSystemSends)
{
    // Exactly one full row. The 80 dashes fill row 0, so a following Y lands at row 1, column 0.
    // With a CR instead, the pending wrap must not happen, and the Z overwrites the first dash of
    // row 0.
    const std::string dashes(80, '-');
    // Expected positions are worked out from the sequences: ESC [ 6;11 f is row 5, column 10, and
    // the five letters of Hello leave the cursor at column 15. The split case joins to 10;20,
    // hence 9, 19. An address of 99;99 ends in the last cell, 24, 79.
    const std::vector<ScreenCase> cases = {
        {"ESC [ r ; c f, 1-based", {"\x1b[2J\x1b[6;11fHello"}, 5, 10, "Hello", 5, Position{5, 15}},
        {"ESC [ r ; c H", {"\x1b[3;4HAb"}, 2, 3, "Ab", 2, Position{2, 5}},
        {"no parameters: home", {"xx\x1b[HZ"}, 0, 0, "Zx", 2, Position{0, 1}},
        {"missing row", {"\x1b[;5HQ"}, 0, 4, "Q", 1, {}},
        {"missing column", {"\x1b[7HQ"}, 6, 0, "Q", 1, {}},
        {"sequence split across reads", {"\x1b[1", "0;2", "0fX"}, 9, 19, "X", 1, {}},
        {"ESC [2J clears and homes", {"abc\x1b[5;5fdef\x1b[2JZ"}, 0, 0, "Z  ", 3, Position{0, 1}},
        {"ESC [0J clears to the end", {"AAAA\r\nBBBB\x1b[1;3f\x1b[0J"}, 0, 0, "AA  ", 4, {}},
        {"ESC [J clears the rows below", {"AAAA\r\nBBBB\x1b[1;3f\x1b[J"}, 1, 0, "    ", 4, {}},
        {"ESC [K clears the rest of the line", {"ABCDEF\r\nGH\x1b[1;3f\x1b[KX"}, 0, 0, "ABX   ", 6, {}},
        {"ESC [K leaves other rows", {"ABCDEF\r\nGH\x1b[1;3f\x1b[K"}, 1, 0, "GH", 2, {}},
        {"CR returns to column 0", {"abc\rX"}, 0, 0, "Xbc", 3, Position{0, 1}},
        {"BS steps back", {"abc\bX"}, 0, 0, "abX", 3, {}},
        {"an underscore field and its backspaces",
         {"Name: ____\b\b\b\bJo"}, 0, 0, "Name: Jo__", 10, Position{0, 8}},
        {"CR LF starts the next row", {"one\r\ntwo"}, 1, 0, "two", 3, Position{1, 3}},
        {"LF alone starts the next row at column 0", {"one\ntwo"}, 1, 0, "two", 3, {}},
        {"TAB to the next multiple of 8", {"a\tb"}, 0, 8, "b", 1, {}},
        {"UTF-8 box characters are one cell each", {"\xe2\x94\x8c\xe2\x94\x80X"}, 0, 0,
         "\xe2\x94\x8c\xe2\x94\x80X", 3, Position{0, 3}},
        {"UTF-8 split across reads", {"\xe2\x94", "\x80Y"}, 0, 0, "\xe2\x94\x80Y", 2, Position{0, 2}},
        {"a stray high byte is a cell of its own", {"\xc4X\xb3"}, 0, 0, "\xc4X\xb3", 3, Position{0, 3}},
        {"unknown sequences are skipped",
         {"\x1b[?25l\x1b(B\x1b]0;title\x07\x1b[1;31mA\x1b=B\x1b[5nC\x1b[0;7;1mD"}, 0, 0, "ABCD", 4,
         Position{0, 4}},
        {"printing past column 80 wraps", {dashes + "Y"}, 1, 0, "Y", 1, Position{1, 1}},
        {"column 80 itself does not wrap yet", {dashes, "\rZ"}, 0, 0, "Z-", 2, Position{0, 1}},
        {"addressing is clipped to the screen", {"\x1b[99;99fE"}, 24, 79, "E", 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        // One Feed for each chunk, so that a sequence or a UTF-8 character cut in two must be
        // carried over from one call to the next.
        for (const auto& chunk : c.chunks) s.Feed(chunk);
        EXPECT_EQ(s.Text(c.row, c.col, c.cells), c.text) << s.Dump();
        if (c.cursor) {
            EXPECT_EQ(s.Cursor().row, c.cursor->row);
            EXPECT_EQ(s.Cursor().col, c.cursor->col);
        }
    }
}

TEST(Screen, ATerminalOfTodayLeavesTheCursorOnAClear)
{
    Screen s;
    // With this off, ESC [2J empties the cells but does not home. The word def starts at column 4
    // and leaves the cursor at column 7, so Z is printed there, and the cursor ends at column 8.
    s.SetClearHomes(false);
    s.Feed("abc\x1b[5;5fdef\x1b[2JZ");
    EXPECT_EQ(s.Row(0), "");
    EXPECT_EQ(s.Row(4), std::string(7, ' ') + "Z") << s.Dump();
    EXPECT_EQ(s.Cursor(), (Position{4, 8}));
}

TEST(Screen, KeepsReverseVideoPerCell)
{
    Screen s;
    // ESC [m without a parameter ends reverse video just as ESC [0m does, so f is plain. The last
    // part turns reverse on again and then only erases row 1, which must not leave reversed cells
    // behind.
    s.Feed("a\x1b[7mbc\x1b[0md\x1b[7me\x1b[mf\x1b[7m\x1b[2;1f\x1b[K");
    const bool want[] = {false, true, true, false, true, false};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(s.IsReverse(0, c), want[c]) << "column " << c;
    EXPECT_FALSE(s.IsReverse(1, 0)) << "cleared cells are plain";
    // The dump marks reversed cells with a ^ below them: the pattern is a plain, b and c reversed,
    // d plain, e reversed.
    EXPECT_NE(s.Dump().find(" ^^ ^"), std::string::npos) << s.Dump();
}

TEST(Screen, ScrollsAtTheBottom)
{
    Screen s;
    // Writes 26 lines to 25 rows. The line break comes before each line but the first, so the
    // screen scrolls exactly once: L0 is lost, L1 moves to row 0 and L25 stands in row 24.
    for (int i = 0; i <= 25; ++i) s.Feed((i ? "\r\nL" : "L") + std::to_string(i));
    EXPECT_EQ(s.Row(0), "L1");
    EXPECT_EQ(s.Row(24), "L25");
    EXPECT_EQ(s.Cursor(), (Position{24, 3}));
}

TEST(Screen, TextTakesAnyLengthAndResetLeavesTheAlternateScreen)
{
    Screen s;
    s.Feed("\x1b[3;5fHello");
    // The length is clipped at the end of the row: 76 cells remain from column 4, five for Hello
    // and 71 blanks. Adding INT_MAX to the column unchecked would overflow.
    EXPECT_EQ(s.Text(2, 4, INT_MAX), "Hello" + std::string(71, ' '));
    EXPECT_EQ(s.Text(2, 79, INT_MAX), " ");
    // A reset screen is a fresh terminal: leaving an alternate screen shown
    // before the reset brings nothing back.
    s.Feed("\x1b[1;1fMAIN\x1b[?1049h");
    s.Reset();
    s.Feed("NEW\x1b[?1049l");
    EXPECT_EQ(s.Row(0), "NEW");
}

TEST(Screen, FindsTextAndTrimsRows)
{
    Screen s;
    // Column 20 is cell 19, so World begins at cell 25. The blanks after it are there to be
    // trimmed by Row. The byte c4 would start a two-byte character, but the ! after it cannot
    // continue one, so both become cells of their own.
    s.Feed("\x1b[4;20fHello World   \x1b[25;1f\xe2\x94\x80 end\xc4!");
    EXPECT_EQ(s.Find("World"), (Position{3, 25}));
    EXPECT_EQ(s.Find(" end"), (Position{24, 1})) << "a UTF-8 cell counts once";
    EXPECT_FALSE(s.Find("absent"));
    EXPECT_EQ(s.Row(3), std::string(19, ' ') + "Hello World");
    EXPECT_EQ(s.Row(0), "");
    const std::string dump = s.Dump();
    // Row numbers in the dump are 0-based and padded to two places, which gives the blank before
    // the 3.
    EXPECT_NE(dump.find(" 3|" + std::string(19, ' ') + "Hello World"), std::string::npos) << dump;
    EXPECT_NE(dump.find("end?!"), std::string::npos) << "a stray byte dumps as '?'\n" << dump;
}

TEST(Keys, SendTheSequencesOfEachDialect)
{
    using qxt::Dialect;
    using qxt::Key;
    struct Case {
        Key key;
        Dialect d;
        const char* bytes;
    };
    // Holds the places where the dialects differ. The cursor keys change from ESC [ to ESC O in
    // application mode, the Linux console has its own ESC [[ form for F1 to F5 but shares the
    // tilde form from F6 on, and Backspace is either 7f or 8.
    const Case cases[] = {
        {Key::kF1, Dialect::kXterm, "\x1bOP"},       {Key::kF5, Dialect::kXterm, "\x1b[15~"},
        {Key::kF6, Dialect::kXterm, "\x1b[17~"},     {Key::kF10, Dialect::kXterm, "\x1b[21~"},
        {Key::kUp, Dialect::kXterm, "\x1b[A"},       {Key::kUp, Dialect::kXtermApp, "\x1bOA"},
        {Key::kHome, Dialect::kXterm, "\x1b[H"},     {Key::kEnd, Dialect::kXterm, "\x1b[F"},
        {Key::kHome, Dialect::kLinux, "\x1b[1~"},    {Key::kEnd, Dialect::kVt220, "\x1b[4~"},
        {Key::kPgUp, Dialect::kXterm, "\x1b[5~"},    {Key::kPgDn, Dialect::kLinux, "\x1b[6~"},
        {Key::kF1, Dialect::kLinux, "\x1b[[A"},      {Key::kF5, Dialect::kLinux, "\x1b[[E"},
        {Key::kF6, Dialect::kLinux, "\x1b[17~"},     {Key::kF10, Dialect::kLinux, "\x1b[21~"},
        {Key::kF1, Dialect::kVt220, "\x1bOP"},       {Key::kF1, Dialect::kVt220Tilde, "\x1b[11~"},
        {Key::kF5, Dialect::kVt220Tilde, "\x1b[15~"}, {Key::kEnter, Dialect::kLinux, "\r"},
        {Key::kF1, Dialect::kRxvt, "\x1b[11~"},     {Key::kHome, Dialect::kRxvt, "\x1b[7~"},
        {Key::kEnd, Dialect::kRxvt, "\x1b[8~"},     {Key::kBackspace, Dialect::kRxvt, "\b"},
        {Key::kBackspace, Dialect::kXterm, "\x7f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qxt::KeyBytes(c.key, c.d), c.bytes) << qxt::DialectName(c.d) << " key "
                                                      << static_cast<int>(c.key);
}

// Programs driven through the pipes: a POSIX shell stands in for a program
// here, so these tests need nothing of the system built.
qxt::RunOptions Shell(const std::string& script)
{
    qxt::RunOptions o;
    // The path names the program to run, so the name given to Start need not be one that was
    // installed.
    o.path = "/bin/sh";
    // The whole script is a single argument after -c, so its blanks and quotes reach the shell
    // unchanged.
    o.args = {"-c", script};
    return o;
}

TEST(Process, TypesKeysAndRendersTheScreen)
{
    qxt::Installation inst(std::vector<std::string>{});
    // The doubled backslashes leave the octal escapes for the shell's printf to turn into ESC. The
    // output of pwd follows the greeting without a line break, so both are in the same row.
    qxt::Process p = inst.Start(
        "sh", Shell("printf '\\033[2J\\033[3;5fName: '; read n; printf '\\033[4;1fHello %s' \"$n\"; "
                    "pwd; exit 3"));
    // Waiting for the prompt first makes sure that it is on the screen before its position is
    // looked up and before anything is typed.
    ASSERT_TRUE(p.WaitFor("Name: "));
    EXPECT_EQ(p.screen().Find("Name: "), (Position{2, 4}));
    p.Keys("Bob\n");
    ASSERT_TRUE(p.ExitsWith(3));
    // The canonical path is compared because the temporary directory may be reached through a
    // symbolic link, which pwd may show resolved.
    EXPECT_EQ(p.screen().Row(3), "Hello Bob" + std::filesystem::canonical(inst.Dir()).string())
        << "runs in the installation directory";
}

TEST(Process, WaitForInputSeesEverythingTheKeysCaused)
{
    // The program itself tells that it waits: a program of the system, here
    // the field probe's line input, through pipes and on a terminal.
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipes");
        qxt::Installation inst(std::vector<std::string>{});
        inst.InstallTestProgram("FIELDPROBE");
        qxt::Process p = inst.Start(
            "FIELDPROBE", {.args = {"line"}, .block = qxt::DefaultBlock(), .terminal = terminal});
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Row(5), " Name:");
        // The row is compared at once after each wait, without polling for the text. A wait that
        // returned too early would still find the answer of the round before, such as GOT 2 when
        // GOT 3 is due; twenty rounds give such a race many chances to show.
        for (int n = 1; n <= 20; ++n) {
            p.Enter("a" + std::to_string(n));
            ASSERT_TRUE(p.WaitForInput());
            ASSERT_EQ(p.screen().Row(10), " GOT " + std::to_string(n) + " [a" + std::to_string(n) + "] ENTER");
        }
        // Q ends the probe, which must then leave with exit code 0.
        p.Enter("Q");
        ASSERT_TRUE(p.ExitsWith(0));
    }
}

TEST(Process, KeepsALoneEscApartFromTheKeysAfterIt)
{
    // The first read comes late, after the test has sent everything: only
    // the harness holding the later keys back keeps them out of that read.
    // (The hold ends after 1 s for a program not built on the console: the
    // delay stays well below it, also on a loaded machine.)
    qxt::Installation inst(std::vector<std::string>{});
    // Each dd makes a single read of up to 64 bytes, and od prints what that read returned. The
    // two output rows therefore show how the bytes were divided between the reads.
    qxt::Process p = inst.Start(
        "sh", Shell("sleep 0.1; dd bs=64 count=1 2>/dev/null | od -An -tx1; "
                    "dd bs=64 count=1 2>/dev/null | od -An -tx1"));
    p.Esc().Keys("\x1b[A");
    ASSERT_TRUE(p.ExitsWith(0));
    // The first read holds the Esc alone. Had the keys been sent together, this row would be 1b 1b
    // 5b 41 and the second one empty.
    EXPECT_EQ(p.screen().Row(0), " 1b");
    EXPECT_EQ(p.screen().Row(1), " 1b 5b 41");
}

TEST(Process, ReportsAnEndWithoutTheAwaitedText)
{
    qxt::Installation inst(std::vector<std::string>{});
    qxt::Process p = inst.Start("sh", Shell("echo bye; exit 1"));
    // The program ends without showing the text, so the wait has to fail with the reason. The
    // result is kept because its message is examined below.
    auto r = p.WaitFor("never shown");
    ASSERT_FALSE(r);
    const std::string msg = r.message();
    EXPECT_NE(msg.find("ended (exit code 1)"), std::string::npos) << msg;
    EXPECT_NE(msg.find(" 0|bye"), std::string::npos) << "the message holds the screen\n" << msg;
}

TEST(Process, ReportsASignal)
{
    qxt::Installation inst(std::vector<std::string>{});
    // The shell sends the signal to itself, so this end must be told apart from a kill by the
    // harness after a time-out.
    qxt::Process p = inst.Start("sh", Shell("kill -TERM $$"));
    qxt::Exit e = p.Wait();
    EXPECT_FALSE(e.timedOut);
    EXPECT_EQ(e.signal, SIGTERM);
    // Asked after Wait has already collected the end: the outcome is kept, and death by a signal
    // does not count as exit code 0.
    EXPECT_FALSE(p.ExitsWith(0));
}

// Polls every 10 ms for up to about 5 s, since a killed process need not vanish at once. Returns
// false if it is still running after that.
bool Gone(int pid)
{
    // Dead: no longer in /proc, or a zombie waiting to be collected by init.
    for (int i = 0; i < 500; ++i) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(f, stat)) return true;
        // The program name stands in parentheses and may itself hold blanks or parentheses, so the
        // last ) is searched for. In "12 (sh) Z 1" it is at index 6 and the state letter at 8.
        auto close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(Process, KillsEverythingItStartedOnATimeOut)
{
    qxt::Installation inst(std::vector<std::string>{});
    // The shell prints the process number of its background child and then waits for it, so both
    // are alive when the time runs out.
    qxt::Process p = inst.Start("sh", Shell("sleep 100 & echo \"child $!\"; wait"));
    ASSERT_TRUE(p.WaitFor("child "));
    // Skips the six characters of "child " and reads the number behind them.
    const int child = std::stoi(p.screen().Row(0).substr(6));
    // Far shorter than the 100 s sleep, so the wait can only end by the time-out.
    qxt::Exit e = p.Wait(Ms(200));
    EXPECT_TRUE(e.timedOut);
    EXPECT_NE(e.Describe().find("time-out"), std::string::npos);
    EXPECT_TRUE(Gone(p.Pid()));
    // Killing just the shell would leave the sleep running as an orphan.
    EXPECT_TRUE(Gone(child)) << "the program's own child is killed too";
}

TEST(Process, DestructionKillsARunningProgram)
{
    qxt::Installation inst(std::vector<std::string>{});
    // Declared outside the block, because the number is needed after the Process has been
    // destroyed.
    int pid = 0;
    {
        // The read blocks for input that never comes, so only the destructor can end the shell.
        qxt::Process p = inst.Start("sh", Shell("echo ready; read x"));
        ASSERT_TRUE(p.WaitFor("ready"));
        pid = p.Pid();
    }
    EXPECT_TRUE(Gone(pid));
}

TEST(Installation, HoldsDrivesAndFilesAndIsRemoved)
{
    // Kept outside the block to look for the directory once the installation is gone.
    std::string dir;
    {
        qxt::Installation inst(std::vector<std::string>{});
        dir = inst.Dir();
        for (char d = 'A'; d <= 'F'; ++d) EXPECT_TRUE(std::filesystem::is_directory(dir + "/" + d)) << d;
        // The explicit length keeps the zero byte and what follows it; the read below must return
        // all three bytes.
        inst.WriteFile("A:NOTES", std::string("x\0y", 3));
        inst.WriteFile("SYSPAR", "p");
        // An empty drive name means the same place as none: both files are listed in the
        // installation directory itself.
        inst.WriteFile(":LKFILE", "l");
        // The drive letter is taken in either case.
        EXPECT_EQ(inst.Path("a:NOTES"), dir + "/A/NOTES");
        EXPECT_EQ(inst.ReadFile("A:NOTES"), std::string("x\0y", 3));
        EXPECT_EQ(inst.Files(), (std::vector<std::string>{"LKFILE", "SYSPAR"}));
        EXPECT_EQ(inst.Files("A"), (std::vector<std::string>{"NOTES"}));
        // Set inside the callback and read after it, so the layer has to run the callback in this
        // process.
        bool seen = false;
        EXPECT_TRUE(inst.WithLayer([&] { seen = qx::FileExists("A:NOTES") && qx::FileExists("SYSPAR"); }));
        EXPECT_TRUE(seen) << "the layer resolves designators in the installation";
        EXPECT_TRUE(inst.DeleteFile("A:NOTES"));
        EXPECT_FALSE(inst.Exists("A:NOTES"));
        EXPECT_FALSE(inst.ReadFile("A:NOTES"));
    }
    const char* keep = std::getenv("QXT_KEEP");
    // With QXT_KEEP set to 1 the directory stays for inspection, so its removal is checked only
    // without it.
    if (!keep || std::string(keep) != "1") {
        EXPECT_FALSE(std::filesystem::exists(dir));
    }
}

// The recording double.
qx::ChainCommon SampleBlock()
{
    // Values that are easily damaged on the way: quotes, a control character, a zero byte, a
    // negative number and a fraction with no exact binary form.
    qx::ChainCommon b = qxt::DefaultBlock();
    b.TransferText1 = "say \"hi\"";
    // The length is given because a plain literal would end at the zero byte.
    b.TransferCode = std::string("\x1b\0z", 3);
    b.ErrorLine = -12;
    b.TimingFactor = 0.37;
    return b;
}

TEST(Recorder, RecordsTheBlockCallerAndArguments)
{
    qxt::Installation inst(std::vector<std::string>{});
    inst.InstallDouble("QXMSLT");
    const qx::ChainCommon b = SampleBlock();
    {
        qxt::RunOptions o;
        o.block = b;
        o.caller = "QXPC";
        // The second argument holds a blank and must arrive as one argument, not two.
        o.args = {"X", "two words"};
        qxt::Process p = inst.Start("QXMSLT", o);
        ASSERT_TRUE(p.ExitsWith(0));
    }
    {
        // A second run without options: it must be recorded as having received no block, and not
        // repeat the block of the first.
        qxt::Process p = inst.Start("QXMSLT");
        ASSERT_TRUE(p.ExitsWith(0));
    }
    auto all = inst.Recordings("QXMSLT");
    // Stops the test here if a recording is lacking, since both are indexed below.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].received);
    // Differences gives an empty text for equal blocks; otherwise the text shows up in the
    // failure.
    EXPECT_EQ(qxt::Differences(b, all[0].block), "");
    EXPECT_EQ(all[0].caller, "QXPC");
    EXPECT_EQ(all[0].missing, "");
    EXPECT_EQ(all[0].args, (std::vector<std::string>{"X", "two words"}));
    EXPECT_FALSE(all[0].callerState);
    EXPECT_FALSE(all[1].received);
    EXPECT_FALSE(all[1].block.Filled());
    EXPECT_EQ(inst.Recorded("QXMSLT")->received, false) << "Recorded gives the last run";
    // A program that never ran has no recording, which is an empty result and not a recording with
    // nothing in it.
    EXPECT_FALSE(inst.Recorded("QXTRAP"));
}

TEST(Recorder, TakesTheCallerStateOfAStationArgument)
{
    qxt::Installation inst(std::vector<std::string>{});
    inst.InstallDouble("QXHELP");
    qx::CallerStateRecord st;
    st.block = qxt::DefaultBlock();
    st.block.TransferText1 = "12.5";
    st.block.ErrorLine = -12;
    st.block.TimingFactor = 0.37;
    st.CallerPatient = 42;
    st.HelpKey = "Enter patient number: ";
    // Writes the state under the name TMPV1, which the argument "1" below refers to. It has to be
    // there before the program starts.
    ASSERT_TRUE(inst.WriteCallerState(st));
    ASSERT_TRUE(inst.Exists("TMPV1"));
    qxt::RunOptions o;
    o.args = {"1"};
    // Tells the double which code to exit with, through a variable that carries the program's
    // name.
    o.env = {{"QXT_EXIT_QXHELP", "5"}};
    qxt::Process p = inst.Start("QXHELP", o);
    ASSERT_TRUE(p.ExitsWith(5));
    auto rec = inst.Recorded("QXHELP");
    ASSERT_TRUE(rec);
    // Checked apart from the recording, because a run without a state is recorded too, with this
    // left empty.
    ASSERT_TRUE(rec->callerState);
    EXPECT_EQ(qxt::Differences(st.block, rec->callerState->block), "");
    EXPECT_EQ(rec->callerState->CallerPatient, 42);
    EXPECT_EQ(rec->callerState->HelpKey, st.HelpKey);
    EXPECT_FALSE(inst.Exists("TMPV1")) << "the started program deletes the state file";
}

// The fault hook counts the writes of one piece of work across its chains:
// a program chained to goes on from the writes made before it.
TEST(FaultHook, CountsAcrossAChain)
{
    qxt::FaultCase c;
    c.program = "WRITEPROBE";
    c.programs = std::vector<std::string>{};
    c.fixture = [](qxt::Installation& inst) { inst.InstallTestProgram("WRITEPROBE"); };
    c.opts.block = qxt::DefaultBlock();
    c.opts.block->TransferInt3 = 4;  // four programs, one record each
    // The callback examines the files after each run that was killed at write k.
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        EXPECT_TRUE(run.killed) << run.exit.Describe();
        // Each program creates or opens the file (a create counts) and writes one record.
        const std::string file = qxt::Snapshot(*run.inst).count("A/WRITES") ? qxt::Snapshot(*run.inst).at("A/WRITES") : "";
        // Records are 10 bytes long, and write k itself is still carried out. Killed at write 1
        // there is just the create and no record; at write 3 there are two records. The first
        // program makes only two writes, so a later kill is reached only if the count goes on
        // through the chain.
        EXPECT_EQ(file.size() / 10, static_cast<std::size_t>(run.k <= 1 ? 0 : run.k - 1)) << "killed at write " << run.k;
    });
    EXPECT_EQ(sweep.writes, 5) << "the create and four records";
    // The reference comes from a run to the end: four records of 10 bytes.
    EXPECT_EQ(sweep.reference.at("A/WRITES").size(), 40u);
}

}  // namespace
