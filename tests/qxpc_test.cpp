// Procedure codes: the lists as a user keeps them through QXPC, the fee
// re-index of posted charges, and the entry routines charge entry shares.
#include <functional>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "common/chain.h"
#include "common/recfile.h"
#include "common/console.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "reflists/proccodes.h"

namespace {

constexpr auto Records = qxt::FixedRecords;
namespace pc = qx::proccodes;

// What a deletion leaves behind. The record stays in its place, so the index numbers of the codes
// after it do not change.
const std::string kDeleted = "\"*\",\"*\",0,\"\"";

// The standard and the Medicare list hold the same codes at the same index and differ only in the
// charge. Changes, additions and deletions are expected at the same index in both lists.
const std::vector<std::string> kStandard = {
    "\"99213\",\"OFFICE VISIT\",45.5,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",80,\"1\"",
    "\"90000-AB\",\"INJECTION\",12.25,\"2\"",
};
const std::vector<std::string> kMedicare = {
    "\"99213\",\"OFFICE VISIT\",40,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",70,\"1\"",
    "\"90000-AB\",\"INJECTION\",10,\"2\"",
};

// QXPC and QXSRTIDX are the real programs here, so leaving the menu runs the real index rebuild.
// The selection list is a double that records who called it. SetUp() gives each test free locks
// and an index that has only its header record.
class QxpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        block.SingleUser = 2;
        inst.WriteFile("A:RVS", Records(kStandard, 60));
        inst.WriteFile("A:RVSM", Records(kMedicare, 60));
        inst.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:RVSINDX", qxt::FixedRecord("2,0,\"\",0,0", 30));
    }

    // Hands over the block as it is at this moment, so a test has to make its changes to `block`
    // before calling this.
    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXPC", o);
    }

    // Answers the list choice with `list` and waits for the menu.
    ::testing::AssertionResult ToMenu(qxt::Process& p, const std::string& list = "")
    {
        // A failed wait is returned as it is, so the caller's ASSERT prints its reason.
        auto r = p.WaitFor("you wish to work with (");
        if (!r) return r;
        p.Enter(list);
        return p.WaitFor("Please enter your choice:");
    }

    // Leaves the menu and checks the way out: the rebuild, then the selection list.
    void Leave(qxt::Process& p)
    {
        // A failed ASSERT returns from this method only, and the calling test goes on with its
        // next line.
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
        // The caller must be QXSRTIDX: QXPC reaches the selection list through the rebuild and not
        // directly.
        EXPECT_EQ(inst.Recorded("QXMSLT")->caller, "QXSRTIDX");
        EXPECT_FALSE(inst.Recorded("QXTRAP")) << p.Report();
    }

    qxt::Installation inst{std::vector<std::string>{"QXPC", "QXSRTIDX"}};
    qx::ChainCommon block = qxt::DefaultBlock();
};

::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    // Waits until the program asks for input again, so the screen can be checked straight after
    // the call. The last line of a session cannot be sent this way, since the program ends instead
    // of asking.
    p.Enter(text);
    return p.WaitForInput();
}

std::string Rec(const std::string& text) { return qxt::FixedRecord(text, 60); }

// Counts the occurrences of `text` in `s`.
int Count(const std::string& s, const std::string& text)
{
    // The search goes on one character after each hit, so overlapping occurrences are counted too.
    int n = 0;
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

TEST_F(QxpcTest, ChangesAndDeletesInEveryListAndLeavesThroughTheRebuild)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("P r o c e d u r e   C o d e s"));
    ASSERT_TRUE(p.WaitFor("Enter the procedure code list you wish to work with (ST,M): "));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.screen().Contains("INSURANCE TYPE: ST"));
    ASSERT_TRUE(p.screen().Contains("CL)  Change Procedure Code List (Ins. type)"));
    // "S" leaves an item as it is: here the code, the description and the type. Then come the
    // charges, 50 for the standard list and 45.75 for list M.
    for (const char* a : {"CH", "", "99213", "Y", "S", "S", "S", "50", "45.75"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("5)  Insurance type:  M")) << p.Report();
    ASSERT_TRUE(p.screen().Contains("Is all of the above correct? "));
    ASSERT_TRUE(Answer(p, "Y"));
    for (const char* a : {"DE", "", "99214-25"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("Is this the one you wish to DELETE? ")) << p.Report();
    ASSERT_TRUE(Answer(p, "Y"));
    // Checked before leaving, while the log still waits to be worked off. Once the program has
    // left, the log must be gone.
    ASSERT_TRUE(inst.Exists("A:CHRVS")) << "the change log exists while a re-index is due";
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"1\"", 10)) << "held for the whole run";
    Leave(p);

    // The deleted second record is overwritten in both lists and the third code keeps index 3.
    EXPECT_EQ(inst.ReadFile("A:RVS"), Rec("\"99213\",\"OFFICE VISIT\",50,\"1\"") + Rec(kDeleted) + Rec(kStandard[2]));
    EXPECT_EQ(inst.ReadFile("A:RVSM"), Rec("\"99213\",\"OFFICE VISIT\",45.75,\"1\"") + Rec(kDeleted) + Rec(kMedicare[2]));
    // The index has one header and one entry for each live code, in code order: 90000-AB is list
    // record 3 and 99213, padded to 8 characters, is list record 1. The deleted code has no entry.
    // The header's leading 4 is the next unused index record.
    EXPECT_EQ(inst.ReadFile("A:RVSINDX"), Records({"4,0,\"\",2,3", "3,\"90000-AB\",0,3", "1,\"99213   \",2,0"}, 30));
    for (const char* gone : {"A:CHRVS", "A:CHRVSB", "A:TRVS1"}) EXPECT_FALSE(inst.Exists(gone)) << gone;
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// Ctrl-C at the menu ends the program as the end of the work does: the
// list's lock, held for the whole run, is free again.
TEST_F(QxpcTest, CtrlCGivesTheListsLockBack)
{
    qxt::Process p = Start();
    ASSERT_TRUE(ToMenu(p));
    ASSERT_TRUE(p.WaitForInput());
    // Seeing the lock held first makes the later check mean something: the "0" at the end is a
    // real release and not the value from SetUp().
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"1\"", 10));
    p.Press(qxt::Key::kCtrlC);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_FALSE(inst.Recorded("QXTRAP"));
}

// A closed window (the terminal hangs up) ends the program as the end of
// input does: the list's lock is given back too.
TEST_F(QxpcTest, AHangUpGivesTheListsLockBack)
{
    qxt::RunOptions o;
    o.block = block;
    o.terminal = true;
    qxt::Process p = inst.Start("QXPC", o);
    ASSERT_TRUE(ToMenu(p));
    ASSERT_TRUE(p.WaitForInput());
    // SIGHUP is what a process receives when its terminal hangs up. Left to its default action it
    // would kill the program at once, with no exit code and the lock still held. The expected exit
    // code therefore shows that the program ended in its own way.
    ASSERT_EQ(::kill(p.Pid(), SIGHUP), 0);
    ASSERT_TRUE(p.ExitsWith(qx::kExitEndOfInput));
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// A session of typed lines from the list choice on, and what it leaves.
struct InputCase {
    std::string name;
    // Runs after the default files are written and can replace them or change the block. An empty
    // function is skipped.
    std::function<void(qxt::Installation&, qx::ChainCommon&)> setup;
    // The first line answers the list choice and the last one ends the program. An empty vector
    // means that the program must end with no input at all.
    std::vector<std::string> lines;
    std::vector<std::string> rvs;                  // ":RVS" afterwards (empty: as before)
    std::vector<std::string> rvsm;                 // ":RVSM" afterwards (empty: as before)
    std::vector<std::pair<std::string, int>> shown;  // texts and how often they appeared
    // QXPC stands here when the program gives up before the menu, so no rebuild comes in between.
    std::string leavesFrom = "QXSRTIDX";           // the caller of the selection list
};

// Replaces record `at` in a copy of the list, or extends the copy to reach it. With three codes,
// With(kStandard, 3, rec) adds rec as the fourth.
std::vector<std::string> With(std::vector<std::string> v, std::size_t at, const std::string& rec)
{
    if (at >= v.size()) v.resize(at + 1);
    v[at] = rec;
    return v;
}

TEST_F(QxpcTest, TypedInputAndTheLimitsOfTheLists)
{
    // The typed charge 12.345678 ends up as 12.35, rounded to cents, while "abc" is asked again.
    // In the second case 99213 is renamed to 99215 within the run: adding 99215 is then refused
    // once, and 99213 is free for a new code at index 4.
    const std::vector<InputCase> cases = {
        {"bad codes are asked again; a charge is a number of cents",
         {},
         {"", "AD", "99~13", "9921", "9921345", "00000-11", "10060", "3", "DRAIN", "abc", "12.345678", "7", "Y", ""},
         With(kStandard, 3, "\"10060\",\"DRAIN\",12.35,\"3\""),
         With(kMedicare, 3, "\"10060\",\"DRAIN\",7,\"3\""),
         {{"***  ILLEGAL FORMAT  ***", 3}, {"THE INDEX NUMBER FOR THIS PROCEDURE CODE IS 4 ", 1}}},
        {"a code changed in the run is in use under its new value only",
         {},
         {"", "CH", "", "99213", "Y", "99215", "S", "S", "S", "S", "Y",
          "AD", "99215", "1", "X", "1", "1", "Y",
          "AD", "99213", "1", "OLD CODE", "2", "3", "Y", ""},
         With(With(kStandard, 0, "\"99215\",\"OFFICE VISIT\",45.5,\"1\""), 3, "\"99213\",\"OLD CODE\",2,\"1\""),
         With(With(kMedicare, 0, "\"99215\",\"OFFICE VISIT\",40,\"1\""), 3, "\"99213\",\"OLD CODE\",3,\"1\""),
         {{"SORRY, THIS PROCEDURE CODE IS ALREADY IN USE - ", 1}}},
        {"a deleted code can be added again",
         {},
         {"", "DE", "", "90000-AB", "Y", "AD", "90000-AB", "2", "INJECTION", "13", "11", "Y", ""},
         With(With(kStandard, 2, kDeleted), 3, "\"90000-AB\",\"INJECTION\",13,\"2\""),
         With(With(kMedicare, 2, kDeleted), 3, "\"90000-AB\",\"INJECTION\",11,\"2\""),
         {{"I'M DELETING THIS PROCEDURE CODE NOW --", 1}}},
        {"a new code takes the last deleted record, then the next deleted one below it",
         [](qxt::Installation& i, qx::ChainCommon&) {
             // Records 1 and 3 are deleted. The first new code goes to 3, the second to 1, and
             // with no deleted record left the third is appended as 4.
             i.WriteFile("A:RVS", Records({kDeleted, kStandard[1], kDeleted}, 60));
             i.WriteFile("A:RVSM", Records({kDeleted, kMedicare[1], kDeleted}, 60));
         },
         {"", "AD", "10001", "1", "A", "1", "2", "Y", "AD", "10002", "1", "B", "3", "4", "Y",
          "AD", "10003", "1", "C", "5", "6", "Y", ""},
         {"\"10002\",\"B\",3,\"1\"", kStandard[1], "\"10001\",\"A\",1,\"1\"", "\"10003\",\"C\",5,\"1\""},
         {"\"10002\",\"B\",4,\"1\"", kMedicare[1], "\"10001\",\"A\",2,\"1\"", "\"10003\",\"C\",6,\"1\""},
         {{"THE INDEX NUMBER FOR THIS PROCEDURE CODE IS 3 ", 1}, {"THE INDEX NUMBER FOR THIS PROCEDURE CODE IS 1 ", 1}}},
        {"a full list writes nothing",
         [](qxt::Installation& i, qx::ChainCommon& b) {
             // The limit equals the 500 codes written, and none of them is deleted, so there is no
             // record to use again and no room for another.
             b.ListLimit = 500;
             std::vector<std::string> full;
             for (int k = 0; k < 500; ++k) full.push_back("\"" + std::to_string(10000 + k) + "\",\"X\",1,\"1\"");
             i.WriteFile("A:RVS", Records(full, 60));
         },
         {"", "AD", ""},
         {},
         {},
         {{"The list of procedure codes is FULL ", 1}}},
        {"one list: no CL",
         [](qxt::Installation& i, qx::ChainCommon&) { i.WriteFile("A:RVSM", ""); },
         {"", "CL", ""},
         {},
         {},
         {{"work with (ST): ", 1}, {"CL)", 0}}},
        {"an empty change log found at start is removed",
         [](qxt::Installation& i, qx::ChainCommon&) { i.WriteFile("A:CHRVS", ""); },
         {"", ""},
         {},
         {},
         {{"R e - i n d e x i n g", 0}}},
        {"the list held by station 2",
         [](qxt::Installation& i, qx::ChainCommon&) { i.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"2\"", 10)); },
         {},
         {},
         {},
         {{"UNSUCCESSFUL ACCESS TO FILE", 1}, {"WAITING TO ACCESS PROCEDURE CODE FILE - ", 34}},
         "QXPC"},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own installation, separate from the fixture's, so the files of one
        // session cannot reach the next. Only the block is copied from the fixture.
        qxt::Installation i{std::vector<std::string>{"QXPC", "QXSRTIDX"}};
        i.InstallDouble("QXMSLT");
        i.InstallDouble("QXTRAP");
        qx::ChainCommon b = block;
        i.WriteFile("A:RVS", Records(kStandard, 60));
        i.WriteFile("A:RVSM", Records(kMedicare, 60));
        i.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"0\"", 10));
        i.WriteFile("A:RVSINDX", qxt::FixedRecord("2,0,\"\",0,0", 30));
        if (c.setup) c.setup(i, b);
        // Read after the setup and before the start, so "as before" means the files as the setup
        // left them.
        const auto rvs = i.ReadFile("A:RVS"), rvsm = i.ReadFile("A:RVSM"), lock = i.ReadFile("A:RVSLOCK");
        qxt::RunOptions o;
        o.block = b;
        qxt::Process p = i.Start("QXPC", o);
        if (!c.lines.empty()) {
            ASSERT_TRUE(p.WaitFor("you wish to work with ("));
            // The last line is held back and sent with a plain Enter(), because no further prompt
            // follows it.
            for (std::size_t k = 0; k + 1 < c.lines.size(); ++k) ASSERT_TRUE(Answer(p, c.lines[k])) << k;
            p.Enter(c.lines.back());
        }
        ASSERT_TRUE(p.ExitsWith(0));
        auto chained = i.Recorded("QXMSLT");
        ASSERT_TRUE(chained) << p.Report();
        EXPECT_EQ(chained->caller, c.leavesFrom);
        EXPECT_FALSE(i.Recorded("QXTRAP"));
        EXPECT_EQ(i.ReadFile("A:RVS"), c.rvs.empty() ? rvs : Records(c.rvs, 60));
        EXPECT_EQ(i.ReadFile("A:RVSM"), c.rvsm.empty() ? rvsm : Records(c.rvsm, 60));
        for (const auto& [text, times] : c.shown) EXPECT_EQ(Count(p.Output(), text), times) << text;
        for (const char* gone : {"A:CHRVS", "A:CHRVSB", "A:TRVS1"}) EXPECT_FALSE(i.Exists(gone)) << gone;
        if (c.leavesFrom == "QXPC") {
            // The lock belongs to station 2, so giving up must not clear it.
            EXPECT_EQ(i.ReadFile("A:RVSLOCK"), lock);
        }
    }
}

// A listing line up to the charge, which stands at column 64.
std::string AtCharge(std::string line)
{
    // Pads with blanks to 63 characters, so whatever is appended starts at column 64. A longer
    // line would be cut.
    line.resize(63, ' ');
    return line;
}

// Record k of a list of n codes for the listings: codes that sort in the
// reverse of their record order.
std::vector<std::string> Numbered(int n, int first)
{
    // Code k is first - 5 * k. With first = 30105 and n = 20, record 1 holds 30100 and record 20
    // holds 30005, so a listing in code order runs through the index numbers backwards. The gaps
    // of 5 leave room to look for a code that does not exist.
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k)
        v.push_back("\"" + std::to_string(first - 5 * k) + "\",\"CODE " + std::to_string(k) + "\"," +
                    std::to_string(k) + ",\"1\"");
    return v;
}

TEST_F(QxpcTest, ViewPagesInCodeOrderAndMovesToAnIndexOrACode)
{
    inst.WriteFile("A:RVS", Records(Numbered(20, 30105), 60));
    inst.WriteFile("A:RVSM", "");
    qxt::Process p = Start();
    ASSERT_TRUE(ToMenu(p));
    ASSERT_TRUE(Answer(p, "VU"));
    // A reference, so it shows the current screen after each further answer.
    const qxt::Screen& s = p.screen();
    // A page has 16 codes in rows 4 to 19. It starts with the lowest code, 30005 at index 20, and
    // ends with 30080 at index 5. The other four fill rows 4 to 7 of the second page.
    EXPECT_EQ(s.Row(4), AtCharge("    20) 30005   1    CODE 20") + "   20.00");
    EXPECT_EQ(s.Text(19, 0, 13), "     5) 30080");
    EXPECT_TRUE(s.Contains("Enter Index #, Procedure Code, or Press RETURN to continue: ")) << p.Report();
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_EQ(s.Text(4, 0, 13), "     4) 30085");
    EXPECT_EQ(s.Text(7, 0, 13), "     1) 30100");
    EXPECT_EQ(s.Row(8), "");
    EXPECT_TRUE(s.Contains("End of List"));
    EXPECT_TRUE(s.Contains("Enter Index # or Procedure Code (X to Exit): "));
    ASSERT_TRUE(Answer(p, "I10"));
    EXPECT_EQ(s.Text(4, 0, 13), "    10) 30055");
    // 30032 lies between 30030 and 30035, so the listing starts at 30035, index 14.
    ASSERT_TRUE(Answer(p, "30032"));
    EXPECT_EQ(s.Text(4, 0, 13), "    14) 30035") << "backwards to the first code not below the one typed";
    ASSERT_TRUE(Answer(p, "I99"));
    EXPECT_NE(p.Output().find("SORRY, PROCEDURE INDEX #99 DOES NOT EXIST  "), std::string::npos);
    ASSERT_TRUE(Answer(p, "X"));
    Leave(p);
}

TEST_F(QxpcTest, PrintsFiftyCodesAPageWithHeadersAndFormFeeds)
{
    inst.WriteFile("A:RVS", Records(Numbered(60, 40305), 60));
    // The two codes 27 and 12 are sent as the bytes \x1b\x0c, which the checks below look for
    // before page 2 and at the very end.
    block.FormFeedCode1 = 27;
    block.FormFeedCode2 = 12;
    block.WorkDate = "123126";
    const std::string printer = inst.Scratch() + "/printer";
    // Built here and not through Start(), because the printer file is passed in the environment.
    qxt::RunOptions o;
    o.block = block;
    o.env = {{"QX_PRINTER", printer}};
    qxt::Process p = inst.Start("QXPC", o);
    ASSERT_TRUE(ToMenu(p));
    ASSERT_TRUE(Answer(p, "PR"));
    ASSERT_TRUE(p.screen().Contains("T u r n   p r i n t e r   o n ."));
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_NE(p.Output().find("---   P R I N T I N G   P R O C E D U R E   C O D E S   ---"), std::string::npos);
    // The program is seen to its end before the printer file is read, so the output is complete.
    Leave(p);
    auto out = inst.ReadFile(printer);
    ASSERT_TRUE(out);
    const std::string heading = " INDEX  PR. CODE  TOS   DESCRIPTION                                CHARGE";
    EXPECT_EQ(Count(*out, "INSURANCE TYPE: ST\r\n"), 2);
    EXPECT_EQ(Count(*out, heading), 2);
    EXPECT_EQ(Count(*out, "P a g e    2 "), 1);
    // The codes run from 40005 to 40300, so each printed line has ") 40" once and the count is the
    // number of codes. The part before the heading of page 2 must have 50 of them, which leaves 10
    // for page 2.
    EXPECT_EQ(Count(*out, ") 40"), 60);
    const std::size_t page2 = out->find("P a g e    2 ");
    EXPECT_EQ(Count(out->substr(0, page2), ") 40"), 50);
    EXPECT_NE(out->find("\r\n" + AtCharge("    60) 40005   1    CODE 60") + "   60.00\r\n"),
              std::string::npos)
        << *out;
    EXPECT_NE(out->find("\x1b\x0c\r\nINSURANCE TYPE: ST"), std::string::npos) << "a form feed before page 2";
    // The output ends with a form feed, so the last page leaves the printer too.
    EXPECT_EQ(out->substr(out->size() - 2), "\x1b\x0c");
}

TEST_F(QxpcTest, ALogThatDoesNotFitTheListsIsKeptAndNothingIsChanged)
{
    // AppendChangeLog() runs in the test's own process, so the block of that process is set first.
    qx::Block() = block;
    ASSERT_TRUE(inst.WithLayer([] {
        // Both entries point to list record 2, and their charges are in cents: 8000 is the 80 of
        // the standard list and 7000 the 70 of the Medicare list.
        pc::AppendChangeLog({{1, 2, {"99214-25", "OFFICE VISIT EXTENDED", 8000, "1"}},
                             {3, 2, {"99214-25", "OFFICE VISIT EXTENDED", 7000, "1"}}});
    }));
    const auto log = inst.ReadFile("A:CHRVS");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("THE LOG OF CHANGED PROCEDURE CODES DOES NOT FIT THE CODE LISTS."));
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue:"));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_EQ(inst.Recorded("QXMSLT")->caller, "QXSRTIDX");
    // The log is kept byte for byte and both lists are unchanged, although the program still
    // leaves through the rebuild.
    EXPECT_EQ(inst.ReadFile("A:CHRVS"), log);
    EXPECT_EQ(inst.ReadFile("A:RVS"), Records(kStandard, 60));
    EXPECT_EQ(inst.ReadFile("A:RVSM"), Records(kMedicare, 60));
}

TEST_F(QxpcTest, TheIndexRebuildIsHandedTheListWithItsLockHeld)
{
    // Takes the place of the real rebuild for this test, so the hand-over itself is recorded.
    inst.InstallDouble("QXSRTIDX");
    qxt::Process p = Start();
    ASSERT_TRUE(ToMenu(p));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    auto rebuild = inst.Recorded("QXSRTIDX");
    ASSERT_TRUE(rebuild) << p.Report();
    EXPECT_EQ(rebuild->caller, "QXPC");
    EXPECT_EQ(rebuild->block.TransferCode, "PC");
    // QXPC leaves the lock held for the rebuild to work under. In the tests with the real QXSRTIDX
    // it is "0" by the time the selection list is reached.
    EXPECT_EQ(inst.ReadFile("A:RVSLOCK"), qxt::FixedRecord("\"1\"", 10));
    EXPECT_FALSE(inst.Exists("A:TRVS1"));
}

}  // namespace
