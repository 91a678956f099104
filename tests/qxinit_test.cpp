// QXINIT driven through its dialogue: the SYSPAR it writes, byte for byte,
// the answers it refuses and the answers an empty line keeps.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "shell/sysparam.h"

namespace {

// One answer: the prompt that must stand on the cursor's row, then the keys
// typed before Enter.
struct Step {
    std::string prompt;
    std::string keys;
};
using Script = std::vector<Step>;

// A record of 250 bytes: the text, blanks, CR LF.
std::string Rec(const std::string& text) { return qxt::FixedRecord(text, 250); }
std::string Syspar(const std::string& r1, const std::string& r2, const std::string& r3)
{
    return Rec(r1) + Rec(r2) + Rec(r3);
}

const std::string kPages[] = {"Press RETURN to continue", "Press RETURN to continue"};

Script Cat(std::initializer_list<Script> parts)
{
    Script s;
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    return s;
}
Script Intro() { return {{kPages[0], ""}, {kPages[1], ""}}; }
Script Terminal(const std::string& t) { return {{"What VIDEO Terminal are you using:", t}}; }
Script Timing(const std::string& f) { return {{"Enter the new value:", f}}; }
Script Limit(const std::string& l) { return {{"Enter the new limit (32000 max):", l}}; }
Script Printer(const std::string& c) { return {{"Which PRINTER DRIVER do you want:", c}}; }
// Seven drive answers (types 1-6, floppy), then the confirmation.
Script Drives(const std::vector<std::string>& d = std::vector<std::string>(7), const std::string& ok = "Y")
{
    Script s;
    for (int t = 0; t < 6; ++t) s.push_back({"Enter DRIVE for type " + std::to_string(t + 1) + " files:", d[t]});
    s.push_back({"Enter FLOPPY DRIVE:", d[6]});
    s.push_back({"Are the above drives correct?", ok});
    return s;
}
// Only Enter, on an installation that has SYSPAR.
Script EnterOnly() { return Cat({Intro(), Terminal(""), Timing(""), Limit(""), Printer(""), Drives()}); }

// A SYSPAR as QXINIT writes it, with a value other than the default in every
// carried item, NUL reverse sequences and a timing factor of 0.
const std::string kFixture = Syspar(
    R"("A","B","C","D","E","F","G",2,"PL","123","PL,RN,AC",3,750,1)",
    std::string("\"\x1b*\",\"\x1by\",\"\x1b=\",33,33,\"") + '\0' + "\",\"" + '\0' + "\",1,\"\",\"\",\"\"",
    "0,17,0,19,0,20,0,18,0,12,27,50,0,0,0,0,0");

// Runs QXINIT through `script` and returns the screen lines seen at the
// answers (for checks of messages); fails the test when a prompt is not
// where it should be or the program does not end with 0.
std::vector<std::string> RunInit(qxt::Installation& inst, const Script& script)
{
    std::vector<std::string> seen;
    qxt::Process p = inst.Start("QXINIT");
    for (const Step& s : script) {
        EXPECT_TRUE(p.WaitForInput());
        const auto& scr = p.screen();
        for (int r = 0; r < qxt::Screen::kRows; ++r) seen.push_back(scr.Row(r));
        const std::string row = scr.Row(scr.Cursor().row);
        if (row.find(s.prompt) == std::string::npos) {
            ADD_FAILURE() << "expected the prompt \"" << s.prompt << "\"\n" << p.Report();
            return seen;
        }
        p.Enter(s.keys);
    }
    EXPECT_TRUE(p.ExitsWith(0));
    return seen;
}

bool Saw(const std::vector<std::string>& lines, const std::string& text)
{
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::optional<qx::SysParams> Params(const qxt::Installation& inst)
{
    qx::SysParams p;
    int read = 0;
    if (!inst.WithLayer([&] { read = qx::ReadSysParams(p); }) || read != 3) return std::nullopt;
    return p;
}

struct WriteCase {
    const char* what;
    std::optional<std::string> before;  // SYSPAR at start
    Script script;
    std::string expected;
};

TEST(Qxinit, WritesSysparByteForByteAndEnterAloneKeepsIt)
{
    const std::string esc = "\x1b";
    const std::vector<WriteCase> cases = {
        {"first run, ANSI terminal with home 1,1, parallel printer, drives in lower case",
         std::nullopt,
         Cat({Intro(), Terminal("12"), {{"What is the HOME POSITION of your screen?", "1"}},
              {{"Do you want to use COLOR? (Y/N)", "N"}}, Timing("0"), Limit("32000"), Printer("2"),
              {{"Enter DRIVE for type 1 files:", "BB"}, {"Enter DRIVE for type 1 files:", "1"}},
              Drives({"b", "c", "d", "e", "f", "a", "g"}, "Y")}),
         Syspar(R"("B","C","D","E","F","A","G",1,"","","",0,32000,0)",
                "\"" + esc + "[2J\",\"" + esc + "[0J\",\"ANSI\",1,1,\"" + esc + "[7m\",\"" + esc +
                    "[0m\",1,\"\",\"\",\"\"",
                "0,0,0,0,27,9,27,11,0,12,0,0,0,0,0,0,0")},
        {"first run, CP/M-86 colours white on blue, serial printer, drives asked again on N and on RETURN",
         std::nullopt,
         Cat({Intro(), Terminal("8"), {{"Do you want to use COLOR? (Y/N)", "Y"}},
              {{"Enter FOREGROUND color:", "9"}, {"Enter FOREGROUND color:", "8"},
               {"Enter BACKGROUND color:", "5"}},
              Timing("5.5"), Limit(""), Printer("1"), Drives({"c", "", "", "", "", "", ""}, "N"),
              Drives(std::vector<std::string>(7), ""), Drives()}),
         Syspar(R"("C","A","A","A","A","A","A",1,"","","",0,32000,0)",
                "\"" + esc + "E\",\"" + esc + "J\",\"" + esc + "Y\",32,32,\"" + esc + "p\",\"" + esc +
                    "q\",1,\"" + esc + "b7\",\"" + esc + "c1\",\"" + esc + "b7" + esc + "c0\"",
                "0,17,0,19,0,20,0,18,0,12,27,50,0,0,0,0,5.5")},
        {"IBM DOS over an installation: colours yellow on black, rows blanked line by line",
         kFixture,
         Cat({Intro(), Terminal("11"), {{"Do you want to use COLOR? (Y/N)", "Y"}},
              {{"Enter FOREGROUND color:", "4"}, {"Enter BACKGROUND color:", "1"}}, Timing(""),
              Limit(""), Printer("3"), Drives()}),
         Syspar(R"("A","B","C","D","E","F","G",2,"PL","123","PL,RN,AC",3,750,1)",
                "\"" + esc + "[2J\",\"NOCEOS" + esc + "[K\",\"ANSI\",1,1,\"" + esc + "[7m\",\"" +
                    esc + "[0m\",1,\"" + esc + "[33m\",\"" + esc + "[40m\",\"" + esc + "[0m\"",
                "0,0,0,0,27,9,27,11,0,12,0,0,27,31,13,0,0")},
        {"screen-driver entry and custom printer over an installation",
         kFixture,
         Cat({Intro(), Terminal("13"),
              {{"Enter CLEAR SCREEN sequence:", "\x0c"},
               {"IS THIS CORRECT?", "N"},
               {"Enter CLEAR SCREEN sequence:", "\x1a"},
               {"IS THIS CORRECT?", "Y"},
               // ANSI addressing typed key by key, so the screen here follows.
               {"Enter POSITION CURSOR lead-in:", "ANSI"},
               {"Enter ROW OFFSET:", "1"},
               {"Enter COLUMN OFFSET:", "2"},
               {"Is the order, ROW followed by COLUMN?", "N"},
               {"Is this centered on screen?", "Y"},
               {"or enter 'NONE' if not available:", "NONE"},
               {"Enter CLEAR TO END OF LINE sequence:", esc + "T"},
               {"Is this correct?", "Y"},
               // A double quote is refused, backspace takes back a key.
               {"Enter REVERSE VIDEO ON sequence:", esc + "\"X\x7fG"},
               {"Enter REVERSE VIDEO OFF sequence:", ""},
               {"Is this correct?", "Y"}},
              Timing(""), Limit(""), Printer("4"),
              {{"Enter FORM FEED lead-in #1:", "12"},
               {"Enter FORM FEED lead-in #2:", ""},
               {"Enter HORIZONTAL SPACING lead-in #1:", "27"},
               {"Enter HORIZONTAL SPACING lead-in #2:", "31"},
               {"Enter HORIZONTAL SPACING lead-in #3:", "300"},
               {"Enter HORIZONTAL SPACING lead-in #3:", "13"},
               {"Enter HORIZONTAL SPACING lead-in #4:", ""}},
              Drives()}),
         Syspar(R"("A","B","C","D","E","F","G",2,"PL","123","PL,RN,AC",3,750,1)",
                "\"\x9a\",\"NOCEOS" + esc + "T\",\"ANSI\",2,1,\"" + esc + "G\",\"" +
                    std::string(1, '\0') + "\",0,\"\",\"\",\"\"",
                "0,17,0,19,0,20,0,18,12,12,27,50,27,31,13,0,0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qxt::Installation inst(std::vector<std::string>{"QXINIT"});
        if (c.before) inst.WriteFile("SYSPAR", *c.before);
        const auto seen = RunInit(inst, c.script);
        EXPECT_EQ(qxt::Printable(inst.ReadFile("SYSPAR").value_or("")), qxt::Printable(c.expected));
        if (std::string(c.what).starts_with("screen")) {
            EXPECT_TRUE(Saw(seen, "DO NOT USE QUOTATION MARKS -"));  // rows are trimmed
        }
        RunInit(inst, EnterOnly());
        EXPECT_EQ(qxt::Printable(inst.ReadFile("SYSPAR").value_or("")), qxt::Printable(c.expected))
            << "a run answering only Enter changed SYSPAR";
    }
}

TEST(Qxinit, EnterAloneKeepsEveryCarriedValue)
{
    qxt::Installation inst(std::vector<std::string>{"QXINIT"});
    inst.WriteFile("SYSPAR", kFixture);
    RunInit(inst, EnterOnly());
    EXPECT_EQ(qxt::Printable(inst.ReadFile("SYSPAR").value_or("")), qxt::Printable(kFixture));
}

TEST(Qxinit, ListLimitOutsideRangeIsRefused)
{
    const std::string msg = "** LIMIT NOT WITHIN RANGE (500 - 32000) **";
    struct Case {
        std::string typed;
        bool refused;
        int stored;
    };
    for (const Case& c : {Case{"499", true, 1000}, Case{"32001", true, 1000}, Case{"500", false, 500},
                          Case{"32000", false, 32000}}) {
        SCOPED_TRACE(c.typed);
        qxt::Installation inst(std::vector<std::string>{"QXINIT"});
        inst.WriteFile("SYSPAR", kFixture);
        Script limit = Limit(c.typed);
        if (c.refused) limit.push_back({"Enter the new limit (32000 max):", "1000"});
        const auto seen =
            RunInit(inst, Cat({Intro(), Terminal(""), Timing(""), limit, Printer(""), Drives()}));
        EXPECT_EQ(Saw(seen, msg), c.refused);
        if (c.refused) {
            EXPECT_TRUE(Saw(seen, std::string(16, ' ') + msg));  // at column 17
        }
        auto p = Params(inst);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->listLimit, c.stored);
    }
}

// A timing factor that is no finite number is asked again (it would be
// stored as 0 or as the largest real).
TEST(Qxinit, TimingFactorIsAFiniteNumber)
{
    for (const std::string typed : {"inf", "-inf", "nan", "1e999"}) {
        SCOPED_TRACE(typed);
        qxt::Installation inst(std::vector<std::string>{"QXINIT"});
        inst.WriteFile("SYSPAR", kFixture);
        RunInit(inst, Cat({Intro(), Terminal(""), Timing(typed), Timing("+7.5"), Limit(""), Printer(""),
                           Drives()}));
        auto p = Params(inst);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->timingFactor, 7.5);
    }
}

// A factor set far too large (hours of pause) can be corrected: a key ends
// the timing message at once and is the first of the answer.
TEST(Qxinit, AKeyEndsTheTimingMessage)
{
    qxt::Installation inst(std::vector<std::string>{"QXINIT"});
    inst.WriteFile("SYSPAR", Syspar(R"("A","B","C","D","E","F","G",2,"PL","123","PL,RN,AC",3,750,1)",
                                    "\"\",\"\",\"ANSI\",1,1,\"\",\"\",1,\"\",\"\",\"\"",
                                    "0,17,0,19,0,20,0,18,0,12,27,50,0,0,0,0,10000000"));
    qxt::Process p = inst.Start("QXINIT");
    for (const Step& s : Cat({Intro(), Terminal("")})) {
        ASSERT_TRUE(p.WaitFor(s.prompt));
        p.Enter(s.keys);
    }
    ASSERT_TRUE(p.WaitFor("Catch me if you can"));
    p.Enter("300");
    ASSERT_TRUE(p.WaitFor("Enter the new limit (32000 max):"));
    for (const Step& s : Cat({Limit(""), Printer(""), Drives()})) {
        ASSERT_TRUE(p.WaitForInput());
        p.Enter(s.keys);
    }
    ASSERT_TRUE(p.ExitsWith(0));
    auto params = Params(inst);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->timingFactor, 300);
}

// SYSPAR that cannot be written is said so, and the old one stays.
TEST(Qxinit, ASysparThatCannotBeWrittenIsSaid)
{
    qxt::Installation inst(std::vector<std::string>{"QXINIT"});
    inst.WriteFile("SYSPAR", kFixture);
    qxt::RunOptions o;
    o.env.emplace_back("QX_FAULT", "fail:1");  // its first write, the new file, fails
    qxt::Process p = inst.Start("QXINIT", o);
    for (const Step& s : EnterOnly()) {
        ASSERT_TRUE(p.WaitForInput());
        p.Enter(s.keys);
    }
    ASSERT_TRUE(p.ExitsWith(1));
    EXPECT_TRUE(p.screen().Contains("SYSPAR COULD NOT BE WRITTEN (ERROR ")) << p.Report();
    EXPECT_FALSE(p.screen().Contains("YOUR SYSTEM IS NOW INITIALIZED")) << p.Report();
    EXPECT_EQ(inst.ReadFile("SYSPAR"), kFixture);
}

TEST(Qxinit, AnsiTerminalTakesTheHomePositionAsBothOffsets)
{
    struct Case {
        Script home;
        int offset;
    };
    const std::string q = "What is the HOME POSITION of your screen?";
    for (const Case& c : {Case{{{q, "1"}}, 1}, Case{{{q, "0"}}, 0}, Case{{{q, "2"}, {q, ""}, {q, "1"}}, 1}}) {
        SCOPED_TRACE(c.home.front().keys);
        qxt::Installation inst(std::vector<std::string>{"QXINIT"});
        inst.WriteFile("SYSPAR", kFixture);  // offsets 33: Enter cannot keep them
        RunInit(inst, Cat({Intro(), Terminal("12"), c.home, {{"Do you want to use COLOR? (Y/N)", ""}},
                       Timing(""), Limit(""), Printer(""), Drives()}));
        auto p = Params(inst);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->columnOffset, c.offset);
        EXPECT_EQ(p->rowOffset, c.offset);
        EXPECT_EQ(p->cursorLeadIn, "ANSI");
    }
}

// An empty SYSPAR holds nothing: the run is a first run, and Enter at the
// terminal choice takes the ANSI terminal.
TEST(Qxinit, EmptySysparIsAFirstRunAndEnterTakesTheAnsiTerminal)
{
    qxt::Installation inst(std::vector<std::string>{"QXINIT"});
    inst.WriteFile("SYSPAR", "");
    RunInit(inst, Cat({Intro(), Terminal(""), {{"What is the HOME POSITION of your screen?", "1"}},
                   {{"Do you want to use COLOR? (Y/N)", ""}}, Timing("0"), Limit(""), Printer(""),
                   Drives()}));
    auto p = Params(inst);
    ASSERT_TRUE(p);
    qx::SysParams ansi;
    qx::ApplyTerminalPreset(ansi, qx::kAnsiPreset, 1);
    ansi.timingFactor = 0;
    EXPECT_EQ(*p, ansi);
}

// A SYSPAR cut after its first record is no SYSPAR to keep: RETURN at the
// terminal takes the ANSI terminal (not the empty driver of a missing
// record), and the drives it held are kept.
TEST(Qxinit, ADamagedSysparIsWrittenAgainFromTheAnswers)
{
    qxt::Installation inst(std::vector<std::string>{"QXINIT"});
    inst.WriteFile("SYSPAR", kFixture.substr(0, 252));
    const auto seen = RunInit(inst, Cat({Intro(), Terminal(""), {{"What is the HOME POSITION of your screen?", "1"}},
                                         {{"Do you want to use COLOR? (Y/N)", ""}}, Timing(""), Limit(""),
                                         Printer(""), Drives()}));
    EXPECT_TRUE(Saw(seen, "SYSPAR IS DAMAGED: IT WILL BE WRITTEN AGAIN FROM YOUR ANSWERS"));
    auto p = Params(inst);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cursorLeadIn, "ANSI");
    EXPECT_EQ(p->clearScreen, "\x1b[2J");
    EXPECT_EQ(p->drives[6], "G");
    EXPECT_EQ(p->listLimit, 750);
}

}  // namespace
