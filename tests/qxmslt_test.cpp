// The selection list as a user meets it: the menu on terminal 1 and on other
// terminals, the checks of a choice, the banner and the chain, the security
// code, the hidden codes, the system-command loop and the exit.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using qxt::Installation;
using qxt::Process;
using qxt::RunOptions;

// Takes the function's address, so Rec is called below as Rec(text, length). The length is the
// record size of the file being built: 255 for the doctors, 250 for the notes, 30 for the zip list
// and 10 for the lock file.
constexpr auto Rec = qxt::FixedRecord;

// The cursor address for (row, col) with the test block's offsets of 1.
std::string At(int row, int col)
{
    // Rows and columns are counted from 0 here and from 1 in the sequence, so At(11, 25) gives ESC
    // [12;26f. The tests search the raw output for these bytes, and a sequence ending in H instead
    // of f would not be found.
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "f";
}

// Counts overlapping finds as well, because the search goes on one byte after the last hit and not
// after its end. The tests use it on the whole output since the start, so a title count of 2 means
// the first drawing and one redraw.
std::size_t Count(const std::string& hay, const std::string& needle)
{
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

const std::string kTitle = "S E L E C T I O N   L I S T";
const std::string kPrompt = "Choose one of the above:";
const std::string kNotAuthorized = "You are not authorized for that selection.";
const std::string kTerminalOne = "THIS OPTION MUST BE RUN ON TERMINAL #1";
// The leading blank and the blanks after the colon belong to the text that is searched for, so
// they must match what the program writes.
const std::string kSecurity = " S e c u r i t y   C o d e:    ";

// A scratch installation with the selection list, doctor 1 of the practice
// (zip `zip`), `doctors` doctors in ":NOTES", and the zip list.
struct Menu {
    // A test declares its Menu before the Process it starts, so the process object is destroyed
    // first and the installation it runs in is still there at that moment.
    Installation inst{std::vector<std::string>{"QXMSLT"}};

    // The defaults matter to the tests: zip 94110 is the one in the list below that lies in CA,
    // and 3 is the doctor count that must turn up in the chained block.
    explicit Menu(const std::string& zip = "94110", int doctors = 3)
    {
        inst.WriteFile("A:DOCTORS",
                       Rec("\"JANE ROE MD\",\"ROE CLINIC\",\"1 MAIN ST\",\"" + zip + "\"", 255));
        // The doctor count stands in the second record, behind an empty first one. With the
        // default it reads "3,1".
        inst.WriteFile("A:NOTES",
                       Rec("", 250) + Rec(std::to_string(doctors) + ",1", 250));
        inst.WriteFile("A:ZIP", Rec("\"RENO, NV 89501\"", 30) +
                                    Rec("\"SAN FRANCISCO, CA 94110\"", 30) +
                                    Rec("\"PORTLAND, OR 97201\"", 30));
        // One record for each of three terminals, all marked "1". EveryWayOutFreesTheTerminal
        // starts on terminal 2 and expects just the middle record to become "0".
        inst.WriteFile("A:LKFILE", Rec("1", 10) + Rec("1", 10) + Rec("1", 10));
        // With this double in place a run that ends in the error report leaves a recording, which
        // the last two tests read back.
        inst.InstallDouble("QXTRAP");
    }

    Process Start(const qx::ChainCommon& b, std::vector<std::pair<std::string,
                  std::optional<std::string>>> env = {}, bool terminal = false)
    {
        RunOptions o;
        o.block = b;
        o.env = std::move(env);
        o.terminal = terminal;
        Process p = inst.Start("QXMSLT", o);
        // A block with another lead-in, such as the ESC "F" one below, skips the wait for the
        // prompt text and relies on the wait for input alone. The checks are EXPECT and not ASSERT
        // because an ASSERT cannot be used in a function that returns a value.
        if (b.CursorLeadIn == "ANSI") {
            EXPECT_TRUE(p.WaitFor(kPrompt));
        }
        EXPECT_TRUE(p.WaitForInput());
        return p;
    }

    // Leaves with EX and checks the end.
    void Leave(Process& p)
    {
        // The process comes in by reference, so the caller can go on reading its output and screen
        // after it has ended.
        p.Enter("EX");
        EXPECT_TRUE(p.ExitsWith(0));
    }
};

// The terminal number is what the program goes by when it chooses the entries: "1" brings the full
// list, "2" leaves out those tied to terminal 1.
qx::ChainCommon Station(const std::string& terminal)
{
    qx::ChainCommon b = qxt::DefaultBlock();
    b.TerminalNumber = terminal;
    return b;
}

// The row text as it should appear: texts placed at their columns.
std::string RowOf(std::vector<std::pair<int, std::string>> pieces)
{
    std::string r;
    // The pieces must come in rising column order, since text is only appended and the row only
    // grows. For {7, "NP)  New Patients"} and {43, ...} the row is 7 blanks and 17 characters, 24
    // in all, and is then filled to 43. A piece starting before the end of the one before it would
    // be pushed to the right.
    for (auto& [col, text] : pieces) {
        if (r.size() < static_cast<std::size_t>(col)) r.resize(static_cast<std::size_t>(col), ' ');
        r += text;
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();  // as Screen::Row gives it
    return r;
}

TEST(SelectionList, MenuOnTerminalOneRowByRow)
{
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "through pipes");
        Menu m;
        auto p = m.Start(Station("1"), {}, terminal);
        // The index in this list is the screen row, from the title on row 0 to the prompt on row
        // 22, so an entry added or dropped shifts all those after it. COMSPEC is not set here,
        // which is why "EX)" stands on row 21 with no "SC)" before it.
        const std::vector<std::string> rows = {
            RowOf({{24, kTitle}}),
            RowOf({{24, "---------------------------"}}),
            RowOf({{4, " TERMINAL # 1 "}, {60, " Date: 12/31/26 "}}),
            "",
            RowOf({{7, "NP)  New Patients"}, {43, "DI)  Doctor Information"}}),
            RowOf({{7, "AC)  Add Charges"}, {43, "PI)  Patient Information"}}),
            RowOf({{7, "BA)  Batch Add Charges"}, {43, "AS)  Appointment Schedules"}}),
            RowOf({{7, "PP)  Post Payments"}, {43, "EF)  Encounter Forms"}}),
            RowOf({{7, "SB)  Super Bill"}}),
            RowOf({{43, "IC)  ICD Code List"}}),
            RowOf({{7, "PL)  Patient Ledgers"}, {43, "IL)  Insurance Company List"}}),
            RowOf({{7, "RL)  Retired Ledgers"}, {43, "PC)  Procedure Code List"}}),
            RowOf({{7, "TR)  Transaction Report"}, {43, "PV)  Provider List"}}),
            RowOf({{7, "BR)  Billings/Collections Report"}, {43, "ZC)  Zip Code List"}}),
            RowOf({{7, "BI)  Bill Insurance"}, {43, "DL)  Drug List"}}),
            RowOf({{7, "FR)  First Report of Work Injury"}}),
            RowOf({{43, "CD)  Clinical Data"}}),
            RowOf({{7, "CP)  Cross Posting Report"}, {43, "DS)  Data Search"}}),
            RowOf({{7, "PR)  Production Report"}, {43, "RN)  Recall Notices"}}),
            RowOf({{7, "AR)  Accounts Receivable"}, {43, "ML)  Mailing Labels"}}),
            RowOf({{7, "PS)  Patient Statements"}, {43, "AL)  Alphabetize Patients"}}),
            RowOf({{43, "EX)  Exit"}}),
            kPrompt,
        };
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(p.screen().Row(static_cast<int>(r)), rows[r]) << "row " << r << "\n"
                                                                    << p.screen().Dump();
        // The reverse field takes in the blanks around the text: " TERMINAL # 1 " is 14 characters
        // from column 4, so 17 is its last column and 18 is plain again. The date has 16
        // characters from 60 and ends at 75.
        EXPECT_TRUE(p.screen().IsReverse(2, 4));
        EXPECT_TRUE(p.screen().IsReverse(2, 17));
        EXPECT_FALSE(p.screen().IsReverse(2, 18));
        EXPECT_TRUE(p.screen().IsReverse(2, 60));
        EXPECT_TRUE(p.screen().IsReverse(2, 75));
        EXPECT_FALSE(p.screen().IsReverse(4, 7));
        // The prompt fills columns 0 to 23 of row 22. One blank follows it and the answer is typed
        // from column 25.
        EXPECT_EQ(p.screen().Cursor(), (qxt::Position{22, 25}));
        m.Leave(p);
    }
}

TEST(SelectionList, OnALeadInTerminalATerminalReceivesTheBytesAPipeDoes)
{
    // A lead-in terminal with offsets 0 (ESC "F", row, column): row 10 is
    // the byte 10, which a terminal must not turn into CR LF.
    qx::ChainCommon b = Station("1");
    // The literals are split because a hex escape takes in every hex digit that follows it:
    // "\x1bE" would be read as one escape, 1bE, and not as ESC and the letter E.
    b.ClearScreenSeq = "\x1b" "E";
    b.CursorLeadIn = "\x1b" "F";
    b.ColumnOffset = b.RowOffset = 0;
    b.RowFirst = 1;
    b.ClearToEndSeq = "\x1b" "J";
    // A plain "\0" literal would convert to an empty string. The constructor with a count gives a
    // string of length 1 that holds the zero byte.
    b.ReverseOnSeq = b.ReverseOffSeq = std::string(1, '\0');
    std::string seen[2];
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "through pipes");
        Menu m;
        auto p = m.Start(b, {}, terminal);
        // The bool serves as the index: 0 for the run through pipes, 1 for the run on a terminal.
        // The output is taken before Leave, so the comparison covers the drawing of the menu and
        // nothing of the exit.
        seen[terminal] = p.Output();
        m.Leave(p);
    }
    // Row 10 and column 7 arrive as the raw bytes 0a and 07, with nothing added to either. This
    // proves the piped output right, and the next line then holds the terminal's output to it.
    EXPECT_NE(seen[0].find("\x1b" "F\x0a\x07PL)  Patient Ledgers"), std::string::npos) << qxt::Printable(seen[0]);
    EXPECT_EQ(qxt::Printable(seen[1]), qxt::Printable(seen[0]));
}

TEST(SelectionList, TerminalOneEntriesAndRowTwelveByStation)
{
    struct Case {
        std::string station;
        bool t1;
    };
    // On terminal 2 the places of the terminal 1 entries must be blank and not closed up, so each
    // is read at its fixed column and compared with as many blanks as the entry is long.
    for (const Case& c : {Case{"1", true}, Case{"2", false}}) {
        SCOPED_TRACE("station " + c.station);
        Menu m;
        auto p = m.Start(Station(c.station));
        const auto& s = p.screen();
        EXPECT_EQ(s.Text(2, 4, 14), " TERMINAL # " + c.station + " ");
        EXPECT_EQ(s.Text(4, 43, 23), c.t1 ? "DI)  Doctor Information" : std::string(23, ' '));
        EXPECT_EQ(s.Text(14, 7, 19), c.t1 ? "BI)  Bill Insurance" : std::string(19, ' '));
        EXPECT_EQ(s.Text(15, 7, 32),
                  c.t1 ? "FR)  First Report of Work Injury" : std::string(32, ' '));
        EXPECT_EQ(s.Text(20, 7, 23), c.t1 ? "PS)  Patient Statements" : std::string(23, ' '));
        // Row 12 is the one place where another entry takes over. Both texts must fill the 24
        // columns read, hence the blank after "Report", which is one character shorter than "AF)
        // Append Master Files".
        EXPECT_EQ(s.Text(12, 7, 24), c.t1 ? "TR)  Transaction Report " : "AF)  Append Master Files");
        // Entries for every terminal stay.
        EXPECT_EQ(s.Text(5, 43, 24), "PI)  Patient Information");
        m.Leave(p);
    }
}

TEST(SelectionList, TerminalOneCodesElsewhereGiveTheMessage)
{
    for (const char* code : {"DI", "TR", "BI", "FR", "PS"}) {
        SCOPED_TRACE(code);
        Menu m;
        // The doubles are there so that a chain made in spite of the message would succeed and
        // leave a recording. Without them such a chain would end in the error report instead.
        m.inst.InstallDouble("QXDI");
        m.inst.InstallDouble("QXAF");
        m.inst.InstallDouble("QXBI");
        auto p = m.Start(Station("2"));
        p.Enter(code);
        ASSERT_TRUE(p.WaitForInput());
        // The message is looked for in the raw output and not on the screen, because the menu has
        // been drawn again by the time the program waits for input.
        EXPECT_NE(p.Output().find(At(11, 25) + kTerminalOne), std::string::npos) << p.Report();
        EXPECT_EQ(Count(p.Output(), kTitle), 2u);  // the menu again
        m.Leave(p);
        EXPECT_FALSE(m.inst.Recorded("QXDI"));
        EXPECT_FALSE(m.inst.Recorded("QXAF"));
        EXPECT_FALSE(m.inst.Recorded("QXBI"));
    }
}

TEST(SelectionList, UnauthorisedCodesAreRefused)
{
    struct Case {
        const char* codes;
        const char* answer;
    };
    // Whole codes only ("CP" is not inside "AC,PL"); the shell and the data
    // disk program need their codes as well.
    for (const Case& c : {Case{"AC,PL", "CP"}, Case{"AC,PL", "NP"}, Case{"AC,PL", "SC"},
                          Case{"AC,PL", "AD"}, Case{"", "AC"}}) {
        SCOPED_TRACE(c.answer);
        Menu m;
        m.inst.InstallDouble("QXCP");
        m.inst.InstallDouble("QXNP");
        m.inst.InstallDouble("QXAD");
        m.inst.InstallDouble("QXAC");
        qx::ChainCommon b = Station("1");
        // The list replaces the default one, and the empty list in the last case must authorize
        // nothing, not everything. COMSPEC is set below so that "SC" is really on offer and its
        // refusal can come from the missing code alone.
        b.AuthorizedCodes = c.codes;
        auto p = m.Start(b, {{"COMSPEC", "/bin/sh"}});
        p.Enter(c.answer);
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_NE(p.Output().find(At(11, 20) + kNotAuthorized), std::string::npos) << p.Report();
        EXPECT_EQ(p.Output().find("Enter command: "), std::string::npos);
        EXPECT_EQ(Count(p.Output(), kTitle), 2u);
        m.Leave(p);
        for (const char* prog : {"QXCP", "QXNP", "QXAD", "QXAC"}) EXPECT_FALSE(m.inst.Recorded(prog));
    }
}

TEST(SelectionList, NewPatientsBannerThenChainWithTheBlock)
{
    Menu m;
    m.inst.InstallDouble("QXNP");
    qx::ChainCommon b = Station("1");
    // These four fields start with values the program has to replace: 7 becomes 0, "1234" becomes
    // empty, 0 becomes 1 and 9 becomes 3. Had they started at the expected values, a program that
    // left them alone would pass.
    b.TransferInt4 = 7;
    b.CurrentPatient = "1234";
    b.MediCalNames = 0;
    b.DoctorCount = 9;
    auto p = m.Start(b);
    p.Enter("NP");
    ASSERT_TRUE(p.ExitsWith(0));
    const auto& s = p.screen();
    EXPECT_EQ(s.Row(12), "          P r e p a r i n g -") << s.Dump();
    const std::string title = "   t o   e n t e r   N e w   P a t i e n t s   ";
    // The reverse bar includes the three blanks on either side of the title, so the checks below
    // test its first and last columns and the plain column right after it.
    EXPECT_EQ(s.Text(13, 17, static_cast<int>(title.size())), title);
    EXPECT_TRUE(s.IsReverse(13, 17));
    EXPECT_TRUE(s.IsReverse(13, 17 + static_cast<int>(title.size()) - 1));
    EXPECT_FALSE(s.IsReverse(13, 17 + static_cast<int>(title.size())));
    EXPECT_FALSE(s.Contains(kTitle));  // cleared before the banner

    auto rec = m.inst.Recorded("QXNP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->caller, "QXMSLT");
    // Starting from a copy of the block that was sent, the comparison also catches a field changed
    // by accident, not just the five that are meant to change.
    qx::ChainCommon expected = b;
    expected.ProgramCode = "NP";
    expected.TransferInt4 = 0;
    expected.CurrentPatient = "";
    expected.MediCalNames = 1;  // doctor 1's zip lies in CA
    expected.DoctorCount = 3;
    EXPECT_EQ(qxt::Differences(expected, rec->block), "");
}

TEST(SelectionList, MediCalNamesFollowsThePracticeZip)
{
    struct Case {
        std::string zip;
        bool zipList;
        int expected;
    };
    // The zip is looked up in the list and the state there decides: 94110 is in CA and gives 1,
    // 89501 is in NV and gives 0. A zip that is not listed, or a list that is missing, also gives
    // 0 and does not stop the chain.
    for (const Case& c : {Case{"94110", true, 1}, Case{"89501", true, 0}, Case{"10001", true, 0},
                          Case{"94110", false, 0}}) {
        SCOPED_TRACE(c.zip + (c.zipList ? "" : " without a zip list"));
        Menu m(c.zip, 2);
        if (!c.zipList) m.inst.DeleteFile("A:ZIP");
        m.inst.InstallDouble("QXAC");
        qx::ChainCommon b = Station("1");
        // Starts the field at the opposite of what is expected, so a value merely passed through
        // would fail in each case.
        b.MediCalNames = 1 - c.expected;
        auto p = m.Start(b);
        p.Enter("AC");
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = m.inst.Recorded("QXAC");
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.MediCalNames, c.expected);
        EXPECT_EQ(rec->block.DoctorCount, 2);
    }
}

TEST(SelectionList, ChainTargetsAndBanners)
{
    struct Case {
        const char* answer;
        const char* program;
        const char* title;  // "" for no banner
        int column;
    };
    // "AF" and "TR" lead to the same program, which can tell them apart by ProgramCode only. "AF",
    // "F2" and "AD" are accepted on terminal 1 although its menu does not list them, and the last
    // two go without a banner.
    const Case cases[] = {
        {"AF", "QXAF", "   t o   A p p e n d   M a s t e r   F i l e s   ", 15},
        {"TR", "QXAF", "   t o   P r i n t   T r a n s a c t i o n   R e p o r t   ", 14},
        {"DI", "QXDI", "   D o c t o r   I n f o r m a t i o n   ", 20},
        {"PR", "QXPR", "   P r o d u c t i o n    R e p o r t   ", 20},
        {"EF", "QXEF", "   E n c o u n t e r   F o r m s   ", 22},
        {"F2", "QXF2", "", 0},
        {"AD", "QXAD", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Menu m;
        m.inst.InstallDouble(c.program);
        auto p = m.Start(Station("1"));
        p.Enter(c.answer);
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = m.inst.Recorded(c.program);
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->block.ProgramCode, c.answer);
        EXPECT_EQ(rec->block.ErrorLine, 0);
        const std::string title = c.title;
        if (title.empty()) {
            EXPECT_FALSE(p.screen().Contains("P r e p a r i n g")) << p.screen().Dump();
        } else {
            EXPECT_EQ(p.screen().Text(13, c.column, static_cast<int>(title.size())), title)
                << p.screen().Dump();
            EXPECT_TRUE(p.screen().IsReverse(13, c.column));
        }
    }
}

TEST(SelectionList, SecurityCodeGuardsTheBillingReport)
{
    struct Case {
        std::string security;
        std::string typed;
        bool reaches;
    };
    // The wrong codes differ in the last letter, in the first letter and in case. The first-letter
    // case matters for the count of X answers below: three are expected for it too, so the program
    // must read the full length before it refuses.
    const Case cases[] = {
        {"ABC", "ABD", false},
        {"ABC", "XBC", false},
        {"ABC", "abc", false},
        {"ABC", "ABC", true},
        {"", "", false},  // an empty code lets nobody through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code \"" + c.security + "\" typed \"" + c.typed + "\"");
        Menu m;
        m.inst.InstallDouble("QXBR");
        qx::ChainCommon b = Station("1");
        b.SecurityCode = c.security;
        auto p = m.Start(b);
        p.Enter("BR");
        // Type sends the keys without RETURN: the program takes as many as the code is long and
        // goes on by itself. With an empty code there is nothing to type, though the prompt is
        // still expected in the output.
        if (!c.security.empty()) {
            ASSERT_TRUE(p.WaitFor(kSecurity));
            p.Type(c.typed);
        }
        if (c.reaches) {
            ASSERT_TRUE(p.ExitsWith(0));
            auto rec = m.inst.Recorded("QXBR");
            ASSERT_TRUE(rec);
            EXPECT_EQ(rec->block.ProgramCode, "BR");
            EXPECT_EQ(rec->block.ErrorLine, 0);
            EXPECT_TRUE(p.screen().Contains(
                "   B i l l i n g s / C o l l e c t i o n s   R e p o r t   "));
        } else {
            ASSERT_TRUE(p.WaitForInput());
            EXPECT_NE(p.Output().find(kSecurity), std::string::npos);
            EXPECT_EQ(Count(p.Output(), kTitle), 2u);  // the menu again, no message
            EXPECT_EQ(p.Output().find(kNotAuthorized), std::string::npos);
            m.Leave(p);
            EXPECT_FALSE(m.inst.Recorded("QXBR"));
        }
        // Each key is answered by an X, never echoed.
        EXPECT_EQ(Count(p.Output(), "\bX\b"), c.security.size());
        // An empty string is found at the start of any output, so the check for echoed keys would
        // fail for the case in which nothing is typed.
        if (!c.typed.empty()) {
            EXPECT_EQ(p.Output().find(c.typed), std::string::npos);
        }
    }
}

TEST(SelectionList, ChangedBillingFiguresArriveWithErrorLineMinusOne)
{
    Menu m;
    m.inst.InstallDouble("QXBR");
    auto p = m.Start(Station("1"));
    p.Enter("CB");
    ASSERT_TRUE(p.WaitFor(kSecurity));
    // The test sets no SecurityCode of its own and so depends on the default block holding "ABC".
    p.Type("ABC");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = m.inst.Recorded("QXBR");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.ProgramCode, "CB");
    // "BR" reaches the same program with ErrorLine 0 and a banner. Here -1 goes across and no
    // banner is shown, so a change to one path must keep the other distinct.
    EXPECT_EQ(rec->block.ErrorLine, -1);
    EXPECT_FALSE(p.screen().Contains("P r e p a r i n g"));
}

TEST(SelectionList, TransactionReportAsksForTheCodeOnlyForTheMasterSecurity)
{
    struct Case {
        const char* settings;  // nullptr: no settings file
        std::string security;
        bool asks;
    };
    // No master value (the default): nobody is asked, not even a user
    // without a security code.
    for (const Case& c : {Case{nullptr, "ABC", false}, Case{nullptr, "", false},
                          Case{"MasterSecurity=XYZ\n", "ABC", false},
                          Case{"MasterSecurity=ABC\n", "ABC", true}}) {
        // The inner parentheses make a std::string first. Without them two character pointers
        // would be added, which does not compile.
        SCOPED_TRACE((c.settings ? c.settings : "no settings") + (" code " + c.security));
        Menu m;
        m.inst.InstallDouble("QXAF");
        if (c.settings) {
            m.inst.WriteFile("SETTINGS", c.settings);
            ::chmod(m.inst.Path("SETTINGS").c_str(), 0600);
        }
        qx::ChainCommon b = Station("1");
        b.SecurityCode = c.security;
        auto p = m.Start(b);
        p.Enter("TR");
        if (c.asks) {
            ASSERT_TRUE(p.WaitFor(kSecurity));
            p.Type("ABC");
        }
        ASSERT_TRUE(p.ExitsWith(0));
        // Compares the two truths, so the test fails when the prompt is missing and also when it
        // comes unasked. The deciding point is that the master value equals the user's own code:
        // "XYZ" against "ABC" asks nothing, "ABC" against "ABC" asks.
        EXPECT_EQ(p.Output().find(kSecurity) != std::string::npos, c.asks);
        auto rec = m.inst.Recorded("QXAF");
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.ProgramCode, "TR");
    }
}

TEST(SelectionList, AnswersThatRedrawTheMenuSilently)
{
    // Codes in lower case, too short, too long or empty are dropped without a message. "L," would
    // be found by a plain search in a list such as "PL,CP", so it shows that the answer is matched
    // as a whole code.
    for (const char* answer : {"ac", "DP", "A", "NPX", "", "L,", "DUMP", "VER"}) {
        SCOPED_TRACE(answer);
        Menu m;
        m.inst.InstallDouble("QXAC");
        m.inst.InstallDouble("QXNP");
        auto p = m.Start(Station("1"));
        p.Enter(answer);
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(Count(p.Output(), kTitle), 2u) << p.Report();
        EXPECT_EQ(p.Output().find(kNotAuthorized), std::string::npos);
        const std::string version = p.screen().Text(2, 31, 13);
        EXPECT_EQ(version == "Version 3.4-4", std::string(answer) == "VER") << p.screen().Dump();
        if (std::string(answer) == "DUMP") {
            // The amount of free memory differs between machines, so the test asks just for a
            // digit somewhere in columns 34 to 53.
            const std::string free = p.screen().Text(2, 34, 20);
            EXPECT_NE(free.find_first_of("0123456789"), std::string::npos) << p.screen().Dump();
        }
        m.Leave(p);
        EXPECT_FALSE(m.inst.Recorded("QXAC"));
        EXPECT_FALSE(m.inst.Recorded("QXNP"));
    }
}

TEST(SelectionList, TutorToggleRunsTheTutorialWithoutRedrawing)
{
    Menu m;
    m.inst.InstallDouble("QXTUTOR");
    m.inst.InstallDouble("QXNP");
    auto p = m.Start(Station("1"));
    p.Enter("TUTOR");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Text(2, 34, 8), "Tutorial");
    // The title count stays at 1 throughout: the toggle changes the mark on row 2 and blanks the
    // answer field at column 25, but does not draw the menu again as other answers do.
    EXPECT_EQ(Count(p.Output(), kTitle), 1u);
    EXPECT_EQ(p.screen().Text(22, 25, 5), "     ");
    p.Enter("TUTORIAL");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Text(2, 34, 8), "        ");
    p.Enter("TUTOR");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(Count(p.Output(), kTitle), 1u);
    p.Enter("NP");
    ASSERT_TRUE(p.ExitsWith(0));

    auto runs = m.inst.Recordings("QXTUTOR");
    // Three toggles start the tutorial program three times, with "AMS2" when the mode goes on and
    // "AMS1" when it goes off. On, off, on leaves it on, and so the chain carries TutorialMode 2.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"AMS2"});
    EXPECT_EQ(runs[1].args, std::vector<std::string>{"AMS1"});
    EXPECT_EQ(runs[2].args, std::vector<std::string>{"AMS2"});
    auto rec = m.inst.Recorded("QXNP");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.TutorialMode, 2);
}

TEST(SelectionList, TutorWithoutTheTutorialSaysSoAndLeavesTheMode)
{
    Menu m;
    // The real program is installed here and not a double, because the proof that the mode stayed
    // off is a field that waits for input in the next program.
    m.inst.InstallProgram("QXDI");
    auto p = m.Start(Station("1"));
    p.Enter("TUTOR");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.screen().Row(23), "The tutorial (QXTUTOR) is not installed.") << p.Report();
    EXPECT_EQ(p.screen().Text(2, 34, 8), "        ");
    EXPECT_EQ(Count(p.Output(), kTitle), 1u);
    p.Enter("DI");
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.Output().find("EXEC ERROR"), std::string::npos) << "the next field runs no tutorial";
}

// The version and the free-memory figure stand on row 2 where the tutorial
// mark goes; the toggle must not leave pieces of them beside it.
TEST(SelectionList, TutorToggleAfterVersionOrMemoryLeavesRowTwoClean)
{
    for (const char* shown : {"VER", "DUMP"}) {
        SCOPED_TRACE(shown);
        Menu m;
        m.inst.InstallDouble("QXTUTOR");
        auto p = m.Start(Station("1"));
        p.Enter(shown);
        ASSERT_TRUE(p.WaitForInput());
        p.Enter("TUTOR");
        ASSERT_TRUE(p.WaitForInput());
        // Reads columns 31 to 59, the whole stretch between the terminal number and the date: 3
        // blanks, the 8 letters of the mark from 34, and 18 blanks. The version begins at 31 and
        // the memory figure may reach 53, both outside the mark itself.
        EXPECT_EQ(p.screen().Text(2, 31, 29), "   Tutorial" + std::string(18, ' '));
        p.Enter("TUTOR");
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Text(2, 31, 29), std::string(29, ' '));
        // The clearing has to stop at column 59, since the date field begins at 60.
        EXPECT_EQ(p.screen().Text(2, 60, 16), " Date: 12/31/26 ");
        m.Leave(p);
    }
}

TEST(SelectionList, TutorialMarkShownWhenTheModeIsOn)
{
    Menu m;
    qx::ChainCommon b = Station("1");
    b.TutorialMode = 2;
    auto p = m.Start(b);
    EXPECT_EQ(p.screen().Text(2, 34, 8), "Tutorial");
    m.Leave(p);
}

TEST(SelectionList, SystemCommandsRunThroughComspec)
{
    Menu m;
    auto p = m.Start(Station("1"), {{"COMSPEC", "/bin/sh"}});
    // With COMSPEC set the entry takes row 21 and the exit moves down to 22, the row that also
    // holds the prompt.
    EXPECT_EQ(p.screen().Text(21, 43, 19), "SC)  System Command");
    EXPECT_EQ(p.screen().Text(22, 43, 9), "EX)  Exit");
    p.Enter("SC");
    ASSERT_TRUE(p.WaitFor("Enter command: "));
    p.Enter("echo hello > SCOUT");
    ASSERT_TRUE(p.WaitForInput());
    p.Enter("false");  // a failing command is not reported
    ASSERT_TRUE(p.WaitForInput());
    // One prompt on entry and one after each of the two commands. The empty line that follows ends
    // the loop and brings the menu back.
    EXPECT_EQ(Count(p.Output(), "Enter command: "), 3u);
    p.Enter("");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(Count(p.Output(), kTitle), 2u);
    m.Leave(p);
    auto out = m.inst.ReadFile("SCOUT");
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "hello\n");
}

// "CD" and a drive change last for the commands after them, as in QXSC;
// the loop's end is back where it began.
TEST(SelectionList, SystemCommandLoopChangesDriveAndDirectoryItself)
{
    Menu m;
    ASSERT_EQ(::mkdir(m.inst.Path("B:SUB").c_str(), 0770), 0);
    auto p = m.Start(Station("1"), {{"COMSPEC", "/bin/sh"}});
    p.Enter("SC");
    ASSERT_TRUE(p.WaitFor("Enter command: "));
    // A change of drive or directory made in a shell would be gone when that shell ends, so the
    // program must act on these lines itself. The files show where it stood: ONB on B:, INSUB in
    // B:SUB, TOPB back at the top of B:, ONA on A:. The lower case "cd" and "a:" must work as
    // well.
    for (const char* line : {"B:", "echo b > ONB", "cd SUB", "echo s > INSUB", "CD \\",
                             "echo top > TOPB", "a:", "echo a > ONA"}) {
        p.Enter(line);
        ASSERT_TRUE(p.WaitForInput());
    }
    EXPECT_EQ(p.Output().find("not found"), std::string::npos) << p.Report();
    p.Enter("");
    ASSERT_TRUE(p.WaitForInput());
    // The first loop was left while on A:. A second one writes ATHOME, which must land in the
    // starting directory and not on A:.
    p.Enter("SC");
    ASSERT_TRUE(p.WaitFor("Enter command: "));
    p.Enter("echo home > ATHOME");
    ASSERT_TRUE(p.WaitForInput());
    p.Enter("");
    ASSERT_TRUE(p.WaitForInput());
    m.Leave(p);
    // The result of ReadFile is compared whole, so a file that was not written shows as a failed
    // check and is not dereferenced.
    EXPECT_EQ(m.inst.ReadFile("B:ONB"), "b\n");
    EXPECT_EQ(m.inst.ReadFile("B:SUB/INSUB"), "s\n");
    EXPECT_EQ(m.inst.ReadFile("B:TOPB"), "top\n");
    EXPECT_EQ(m.inst.ReadFile("A:ONA"), "a\n");
    EXPECT_EQ(m.inst.ReadFile("ATHOME"), "home\n");
}

TEST(SelectionList, SystemCommandNotOfferedWithoutComspec)
{
    Menu m;
    auto p = m.Start(Station("1"));
    EXPECT_EQ(p.screen().Text(21, 43, 9), "EX)  Exit");
    EXPECT_FALSE(p.screen().Contains("SC)"));
    p.Enter("SC");
    // "SC" typed although it is not offered must redraw the menu and open no command loop.
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(p.Output().find("Enter command: "), std::string::npos);
    EXPECT_EQ(Count(p.Output(), kTitle), 2u);
    m.Leave(p);
}

// EX and RS end the work on the terminal, and so does Ctrl-C, at the menu
// or in the system-command loop: a terminal left marked in use could not be
// started again.
TEST(SelectionList, EveryWayOutFreesTheTerminal)
{
    struct Way {
        const char* what;
        const char* answer;  // typed and entered
        const char* before;  // entered first, waiting for "Enter command: "
        bool ctrlC;
    } ways[] = {
        {"EX", "EX", "", false},
        {"RS", "RS", "", false},
        {"Ctrl-C at the menu", "", "", true},
        {"Ctrl-C at a command", "", "SC", true},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        Menu m;
        auto p = m.Start(Station("2"), {{"COMSPEC", "/bin/sh"}});
        if (*w.before) {
            p.Enter(w.before);
            ASSERT_TRUE(p.WaitFor("Enter command: "));
        }
        if (w.ctrlC) {
            // A letter is typed first, so that Ctrl-C arrives with an answer half entered.
            p.Type("A");
            p.Press(qxt::Key::kCtrlC);
        } else {
            p.Enter(w.answer);
        }
        ASSERT_TRUE(p.ExitsWith(0));
        auto lk = m.inst.ReadFile("A:LKFILE");
        ASSERT_TRUE(lk);
        EXPECT_EQ(*lk, Rec("1", 10) + Rec("0", 10) + Rec("1", 10));
    }
}

// What comes on the terminal after the exit must not land among the menu's
// lines.
TEST(SelectionList, ExitClearsTheMenuAway)
{
    Menu m;
    auto p = m.Start(Station("1"), {{"COMSPEC", "/bin/sh"}});
    m.Leave(p);
    for (int row = 0; row < qxt::Screen::kRows; ++row) EXPECT_EQ(p.screen().Row(row), "") << row;
    // A terminal's clear-screen sequence need not home the cursor: the exit does.
    const std::string& out = p.Output();
    // Takes the last clear in the output, the one of the exit, because the first drawing of the
    // menu may have cleared the screen as well. The home address ESC [1;1f must come after it.
    const std::size_t cleared = out.rfind(qxt::DefaultBlock().ClearScreenSeq);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_NE(out.find(At(0, 0), cleared), std::string::npos);
}

TEST(SelectionList, AProgramNotInstalledGoesToTheErrorReport)
{
    Menu m;
    auto p = m.Start(Station("1"));
    p.Enter("PP");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = m.inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    // The run still ends with 0, as the chain went on to the error report. That report learns the
    // name of the program that was not found, while ProgramCode keeps the choice that led there.
    EXPECT_EQ(rec->block.ErrorCode, "CH");
    EXPECT_EQ(rec->missing, "QXPP");
    EXPECT_EQ(rec->block.ProgramCode, "PP");
    EXPECT_EQ(rec->caller, "QXMSLT");
}

TEST(SelectionList, AMissingDoctorFileGoesToTheErrorReport)
{
    Menu m;
    m.inst.DeleteFile("A:DOCTORS");
    // Started by hand, since Menu::Start waits for the prompt and this run ends before it could
    // show one.
    RunOptions o;
    o.block = Station("1");
    auto p = m.inst.Start("QXMSLT", o);
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = m.inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.ErrorCode, "OE");
    EXPECT_GT(rec->block.ErrorLine, 0);
}

}  // namespace
