// The pick list as a user meets it: paging, Home/End, the search with its
// wrap-round, the choice handed back in the answer file, the fee mark of the
// procedure codes, the frame as the terminal can show it, the empty and the
// missing index, a command tail that names a path; and RunPickList reading
// the answer back.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/chain.h"
#include "common/picklist.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"

namespace {

using qxt::Installation;
using qxt::Key;
using qxt::Process;

// The cities in key order; they are written to ":ZIP" in another order.
const std::vector<std::string> kCities = {
    "ALAMEDA",   "BERKELEY",      "BURLINGAME", "CONCORD", "DALY CITY", "DAVIS",
    "EUREKA",    "FREMONT",       "FRESNO",     "HAYWARD", "IRVINE",    "LODI",
    "MERCED",    "NAPA",          "OAKLAND",    "PALO ALTO", "REDDING", "SALINAS",
    "SAN FRANCISCO", "SAN JOSE",  "TRACY",      "UKIAH",   "VALLEJO"};

// The made-up zip code carries the index, so ALAMEDA is "ALAMEDA, CA 90000". City() cuts the name
// at this comma.
std::string CityLine(std::size_t i)
{
    return kCities[i] + ", CA " + std::to_string(90000 + static_cast<int>(i));
}

// ":ZIP" record of the city kCities[i]: the list is written back to front.
int ZipRecord(std::size_t i) { return static_cast<int>(kCities.size() - i); }

// A zip list of the 23 cities with its index; one more line was indexed and
// its entry removed, so the chain holds a removed entry among the live ones.
void SeedZipList(const Installation& inst)
{
    ASSERT_TRUE(inst.WithLayer([] {
        qx::CreateRecordFile("A:ZIP", 30, 1);
        // Records are written in reverse key order, VALLEJO in record 1 and ALAMEDA in record 23.
        // A record number can then not be mistaken for a position in the list.
        for (std::size_t i = kCities.size(); i-- > 0;)
            qx::WriteRecord(1, ZipRecord(i), "s", {CityLine(i)});
        qx::WriteRecord(1, static_cast<long>(kCities.size()) + 1, "s", {"DUBLIN, CA 94568"});
        qx::CloseFile(1);
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        for (std::size_t i = kCities.size(); i-- > 0;) {
            // DUBLIN sorts between DAVIS and EUREKA, so its removed entry lies inside the first
            // page, where a list that failed to skip it would show it. Its record 24 follows the
            // 23 cities and must be the number removed below.
            if (i == 4) qx::InsertIndexEntry("A:ZIPINDX", "DUBLIN, CA 94568", 24);
            qx::InsertIndexEntry("A:ZIPINDX", CityLine(i), ZipRecord(i));
        }
        qx::RemoveIndexEntry("A:ZIPINDX", 24);
    }));
}

// The whole command tail goes to the program as one argument.
qxt::RunOptions Tail(const std::string& tail,
                     std::vector<std::pair<std::string, std::optional<std::string>>> env = {})
{
    qxt::RunOptions o;
    o.args = {tail};
    o.env = std::move(env);
    return o;
}

// Window line `line` (0..9) as shown, and whether it is the highlighted one.
std::string Line(const Process& p, int line) { return p.screen().Text(7 + line, 13, 54); }
// The city name alone from a window line: it starts six columns into the line, behind the indent
// of the zip list, and ends at the comma. A blank line gives an empty string, which the paging
// test expects below the last entry.
std::string City(const Process& p, int line)
{
    std::string s = p.screen().Text(7 + line, 19, 30);
    s = s.substr(0, s.find(','));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// One cell stands for the line; column 20 lies within the text of an entry.
bool Highlighted(const Process& p, int line) { return p.screen().IsReverse(7 + line, 20); }

// The highlighted window line, -1 when none is.
int CursorLine(const Process& p)
{
    int at = -1;
    for (int l = 0; l < 10; ++l)
        if (Highlighted(p, l)) {
            // Two highlighted lines give -2, which matches no expected cursor, so a highlight left
            // behind after a move fails the test.
            if (at != -1) return -2;
            at = l;
        }
    return at;
}

// The answer file's number, or nullopt when there is none.
std::optional<int> Answer(const Installation& inst, const std::string& designator)
{
    if (!inst.Exists(designator)) return std::nullopt;
    // No record has the number -1, so a failed read is not taken for a choice.
    int v = -1;
    EXPECT_TRUE(inst.WithLayer([&] {
        qx::OpenRecordFile(designator, 0, 1);
        qx::ReadFields(1, "i", {v});
        qx::CloseFile(1);
    }));
    return v;
}

// What the window should show after a step. The highlighted entry is top + cursor: {13, 8} is
// kCities[21], UKIAH.
struct Expect {
    int top;      // kCities index on window line 0
    int cursor;   // highlighted window line
};

// The steps run in one process, each from the state the last one left, so adding or dropping a key
// changes all the expectations after it.
TEST(Orvantes, PagingHomeEndAndTheChoice)
{
    Installation inst(std::vector<std::string>{"ORVANTES"});
    SeedZipList(inst);
    Process p = inst.Start("ORVANTES", Tail("ZCA+1"));
    ASSERT_TRUE(p.WaitFor("ALAMEDA"));
    EXPECT_EQ(p.screen().Text(6, 34, 13), "| ZIP CODES |");
    EXPECT_TRUE(p.screen().Contains("PgUp, PgDn, Home, End, Search, Next,"));
    EXPECT_TRUE(p.screen().Contains("Enter, Esc"));

    // Waits until the program asks for a key before reading the screen, since a page still being
    // drawn would be compared half finished. An ASSERT in here leaves only the lambda, and the
    // test goes on to its next step.
    auto check = [&](const char* what, Expect e) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(p.WaitForInput());
        const int n = static_cast<int>(kCities.size());
        for (int l = 0; l < 10; ++l) {
            // Lines beyond the last city must be blank, so text left over from a fuller page is
            // caught.
            const int i = e.top + l;
            EXPECT_EQ(City(p, l), i < n ? kCities[static_cast<std::size_t>(i)] : "") << "line " << l;
        }
        EXPECT_EQ(CursorLine(p), e.cursor) << p.screen().Dump();
    };
    check("first page, the removed entry passed over", {0, 0});
    // The whole 54-column line is compared once, with its six-blank indent and the padding up to
    // the frame.
    EXPECT_EQ(Line(p, 0), "      " + CityLine(0) + std::string(54 - 6 - CityLine(0).size(), ' '));
    for (int i = 0; i < 9; ++i) p.Press(Key::kDown);
    check("down to line 10", {0, 9});
    p.Press(Key::kDown);
    check("the window moves one entry", {1, 9});
    p.Press(Key::kPgDn);
    check("next ten", {11, 9});
    p.Press(Key::kPgDn);
    check("the last entries, cursor kept on an entry", {21, 1});
    p.Press(Key::kDown).Press(Key::kDown);
    check("no entry below the tail", {21, 1});
    p.Press(Key::kPgUp);
    check("previous ten", {11, 1});
    p.Press(Key::kUp);
    check("up to line 1", {11, 0});
    p.Press(Key::kUp);
    check("the window moves one entry up", {10, 0});
    p.Press(Key::kHome);
    check("home", {0, 0});
    p.Press(Key::kUp);
    check("nothing above the head", {0, 0});
    // End fills the window instead of starting it at the last entry: 23 cities less 10 lines puts
    // 13 on top and 22 under the cursor.
    p.Press(Key::kEnd);
    check("end", {13, 9});
    p.Press(Key::kUp);
    check("up", {13, 8});
    p.Press(Key::kEnter);
    ASSERT_TRUE(p.ExitsWith(0));
    // Entry 13 + 8 = 21 was stored in record 23 - 21 = 2.
    EXPECT_EQ(Answer(inst, "A:ACTMPX1"), ZipRecord(21)) << "UKIAH's record";
}

TEST(Orvantes, SearchFindsAfterTheCursorAndWrapsRound)
{
    Installation inst(std::vector<std::string>{"ORVANTES"});
    SeedZipList(inst);
    Process p = inst.Start("ORVANTES", Tail("ZCA+1"));
    ASSERT_TRUE(p.WaitFor("ALAMEDA"));
    // Checks the top line and the cursor only; the paging test covers the other lines.
    auto at = [&](const char* what, Expect e) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(City(p, 0), kCities[static_cast<std::size_t>(e.top)]) << p.screen().Dump();
        EXPECT_EQ(CursorLine(p), e.cursor) << p.screen().Dump();
    };
    p.Type("S");
    ASSERT_TRUE(p.WaitFor("Enter search phrase: "));
    EXPECT_EQ(p.screen().Find("Enter search phrase: "), (qxt::Position{8, 14}));
    p.Type("SAN J").Enter();
    at("a match off the page starts the window", {19, 0});
    // The first "S" is the command that opens the prompt, and what follows it is the phrase. The
    // cursor is on entry 19 and SAN FRANCISCO is 18, so it can be reached only through the end of
    // the list.
    p.Type("S").Type("SAN F").Enter();
    at("only the entry before the cursor matches: found after the wrap", {18, 0});
    p.Type("N");
    at("again: the search comes round to the entry itself", {18, 0});
    // From entry 18 the search passes the tail and meets FREMONT, entry 7. That is off the page,
    // so the window starts there.
    p.Type("S").Type("FRE").Enter();
    at("wrapped to a match", {7, 0});
    // N repeats the last phrase from the entry after the cursor. FRESNO, entry 8, is within the
    // page 7 to 16, so the window stays.
    p.Type("N");
    at("the next match is on the page: only the cursor moves", {7, 1});

    // A phrase with typing corrected by backspace; "X" in a phrase is text.
    p.Type("S").Type("XA").Press(Key::kBackspace).Press(Key::kBackspace).Type("LO").Enter();
    at("LODI, on the page", {7, 4});

    // A failed search must keep both window and cursor, and the key that dismisses the message
    // does nothing else.
    p.Type("S").Type("ZZ").Enter();
    ASSERT_TRUE(p.WaitFor(" Search phrase ZZ not found "));
    ASSERT_TRUE(p.WaitFor(" Press any key to continue "));
    p.Type("q");
    at("the page again", {7, 4});
    p.Type("S").Enter();
    at("an empty phrase shows the page again", {7, 4});
    p.Press(Key::kEnter);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answer(inst, "A:ACTMPX1"), ZipRecord(11));
}

// Names with accents are shown in the terminal's encoding and found by a
// phrase typed in it.
TEST(Orvantes, SearchFindsANameWithAccents)
{
    Installation inst(std::vector<std::string>{"ORVANTES"});
    // The record holds the accented letter as the single byte A5. The literal is split after it
    // because a hex escape runs on through hex digits and would take in the "A" of "ASCO".
    const std::vector<std::string> lines = {"PENA BLANCA, NM 87041", "PE\xa5" "ASCO, NM 87553",
                                            "ALAMEDA, CA 94501"};
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::CreateRecordFile("A:ZIP", 30, 1);
        for (std::size_t i = 0; i < lines.size(); ++i)
            qx::WriteRecord(1, static_cast<long>(i) + 1, "s", {lines[i]});
        qx::CloseFile(1);
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        for (std::size_t i = 0; i < lines.size(); ++i)
            qx::InsertIndexEntry("A:ZIPINDX", lines[i], static_cast<int>(i) + 1);
    }));
    // The UTF-8 locale matters: only with it is the stored byte shown as U+00D1 and the typed
    // phrase matched against it.
    Process p = inst.Start("ORVANTES", Tail("ZCA+1", {{"LANG", "C.UTF-8"}}));
    ASSERT_TRUE(p.WaitFor("PE\u00d1" "ASCO, NM 87553"));
    p.Type("S");
    ASSERT_TRUE(p.WaitFor("Enter search phrase: "));
    p.Type("PE\u00d1").Enter();
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(CursorLine(p), 2) << p.screen().Dump();
    p.Press(Key::kEnter);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Answer(inst, "A:ACTMPX1"), 2);
}

TEST(Orvantes, EscAndXLeaveNoAnswer)
{
    for (const std::string how : {"Esc", "X"}) {
        SCOPED_TRACE(how);
        Installation inst(std::vector<std::string>{"ORVANTES"});
        SeedZipList(inst);
        Process p = inst.Start("ORVANTES", Tail("ZCA+1"));
        ASSERT_TRUE(p.WaitFor("ALAMEDA"));
        // Moves off the first entry, so that leaving is tried with a choice under way.
        p.Press(Key::kDown);
        if (how == "Esc")
            p.Esc();
        else
            p.Type("X");
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_FALSE(inst.Exists("A:ACTMPX1"));
        EXPECT_FALSE(inst.Exists(":ACTMPX1"));
        // The window was drawn on the alternate screen: the caller's screen
        // is back as it was.
        EXPECT_FALSE(p.screen().Contains("ALAMEDA")) << p.screen().Dump();
    }
}

TEST(Orvantes, ProcedureCodesShowTheFeeMark)
{
    // A tail is the list code, the drive letter, "+" and the terminal number, then optionally "+"
    // and a fee. The drive and the number make the answer's name: "PCB+12+1" answers in
    // B:ACTMPX12. The mark goes to codes whose sixth character is the fee, so fee 2 marks 100602
    // and fee 1 marks 992011; without a fee no line is marked.
    struct {
        const char* tail;
        const char* answer;
        const char* marks;  // mark of each line, in key order
    } table[] = {
        {"PCA+3", "A:ACTMPX3", "    "},
        {"PCA+3+2", "A:ACTMPX3", "*   "},
        {"PCB+12+1", "B:ACTMPX12", " *  "},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.tail);
        Installation inst(std::vector<std::string>{"ORVANTES"});
        const char drive = t.tail[2];
        const std::string d(1, drive);
        // Records as the procedure-code program writes them: code,
        // description, charge, type of service. The mark goes by the sixth
        // character, which in the 8-character form is the dash.
        struct Code {
            const char* code;
            const char* description;
            double charge;
            const char* tos;
            const char* chargeText;
        } codes[] = {
            {"100602", "DRAIN ABSCESS", 80, "2", "   80.00"},
            {"992011", "NEW PATIENT BRIEF VISIT AND MORE", 30.5, "1", "   30.50"},
            {"99213-2A", "OFFICE VISIT", 12345.67, "10", "12345.67"},
            {"99214", "EXTENDED VISIT", 0, "1", "    0.00"},
        };
        ASSERT_TRUE(inst.WithLayer([&] {
            // Records are numbered from 4 down while the codes are in key order, so codes[i] is
            // record 4 - i. The index entries below use the same sum and must change with it.
            qx::CreateRecordFile(d + ":RVS", 60, 1);
            int r = 4;
            for (const Code& c : codes) qx::WriteRecord(1, r--, "ssrs", {c.code, c.description, c.charge, c.tos});
            qx::CloseFile(1);
            qx::CreateEmptyIndexFile(d + ":RVSINDX");
            for (int i = 0; i < 4; ++i) qx::InsertIndexEntry(d + ":RVSINDX", codes[i].code, 4 - i);
        }));
        Process p = inst.Start("ORVANTES", Tail(t.tail));
        ASSERT_TRUE(p.WaitFor("DRAIN ABSCESS"));
        EXPECT_EQ(p.screen().Text(6, 31, 19), "| PROCEDURE CODES |");
        for (int i = 0; i < 4; ++i) {
            const Code& c = codes[i];
            // Pads or cuts to exactly n characters, as resize does both.
            auto fit = [](std::string s, std::size_t n) {
                s.resize(n, ' ');
                return s;
            };
            // The description is cut at 27 characters, so "NEW PATIENT BRIEF VISIT AND MORE" ends
            // at "AND". The charge is right-aligned in eight, which 12345.67 fills completely.
            std::string line = fit(c.code, 8) + "  " + fit(c.tos, 2) + " " + t.marks[i] +
                               fit(std::string(c.description).substr(0, 27), 27) + "   " + c.chargeText + " ";
            EXPECT_EQ(Line(p, i), fit(line, 54)) << "line " << i;
        }
        p.Press(Key::kDown).Press(Key::kDown).Press(Key::kEnter);
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answer(inst, t.answer), 2) << "the third code in key order is record 2";
    }
}

TEST(Orvantes, EachListHasItsTitleAndLine)
{
    auto fit = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    // `types` is the field string given to WriteRecord, one letter for each entry of `fields`, and
    // `line` is the window line expected from them. Long fields are cut in it: the provider's name
    // ends after 20 characters at "MEDICA", and the numbers behind the address are not shown.
    struct {
        std::string code, title, data, index;
        int length;
        std::string types;
        std::vector<std::string> fields;
        std::string line;
    } table[] = {
        {"IC", " DIAGNOSIS CODES ", "A:ICD", "A:ICDINDX", 42, "ss", {"250.0  ", "DIABETES MELLITUS"},
         "      250.0       " + fit("DIABETES MELLITUS", 27)},
        {"DL", " DRUGS ", "A:DRUGS", "A:DRGINDX", 40, "ss", {"ASP    ", "ASPIRIN"},
         "      ASP         " + fit("ASPIRIN", 27)},
        {"PV", " PROVIDERS ", "A:PROVIDER", "A:PRVINDX", 65, "sss",
         {"DR JOHN SMITH MEDICAL", "1 MAIN STREET SUITE 2000", "123456789"},
         "  DR JOHN SMITH MEDICA    1 MAIN STREET SUITE 200"},
        {"IL", " INSURANCE COMPANIES ", "A:INSURE", "A:INSINDX", 80, "ssss",
         {"MC * MEDICARE OF CALIFORNIA", "PO BOX 1234 SACRAMENTO CA", "12", "1234567890000"},
         "MC * MEDICARE OF CALIFORNIA  PO BOX 1234 SACRAMENTO "},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.code);
        Installation inst(std::vector<std::string>{"ORVANTES"});
        ASSERT_TRUE(inst.WithLayer([&] {
            qx::CreateRecordFile(t.data, t.length, 1);
            // A braced argument list has its number of elements fixed in the source, so each field
            // count needs its own call.
            if (t.types == "ss")
                qx::WriteRecord(1, 1, "ss", {t.fields[0], t.fields[1]});
            else if (t.types == "sss")
                qx::WriteRecord(1, 1, "sss", {t.fields[0], t.fields[1], t.fields[2]});
            else
                qx::WriteRecord(1, 1, "ssss", {t.fields[0], t.fields[1], t.fields[2], t.fields[3]});
            qx::CloseFile(1);
            qx::CreateEmptyIndexFile(t.index);
            // The key differs from the record's text on purpose of the check below: a line built
            // from the key instead of the record would show "KEY".
            qx::InsertIndexEntry(t.index, "KEY", 1);
        }));
        Process p = inst.Start("ORVANTES", Tail(t.code + "A+1"));
        ASSERT_TRUE(p.WaitFor(t.title));
        ASSERT_TRUE(p.WaitForInput());
        // The title is centred on column 40: " DRUGS " has 7 characters and starts at 40 - 3 = 37.
        EXPECT_EQ(p.screen().Find(t.title),
                  (qxt::Position{6, 40 - static_cast<int>(t.title.size()) / 2}));
        EXPECT_EQ(Line(p, 0), fit(t.line, 54)) << p.screen().Dump();
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Answer(inst, "A:ACTMPX1"), 1);
    }
}

TEST(Orvantes, EmptyAndMissingIndex)
{
    {
        // The index exists but has no entries. The program ends by itself without waiting for a
        // key, and its exit code tells the caller that a message is still on the screen.
        Installation inst(std::vector<std::string>{"ORVANTES"});
        inst.WriteFile("A:ICD", "");
        ASSERT_TRUE(inst.WithLayer([] { qx::CreateEmptyIndexFile("A:ICDINDX"); }));
        Process p = inst.Start("ORVANTES", Tail("ICA+1"));
        ASSERT_TRUE(p.ExitsWith(qx::kPickListLeftMessage)) << "the caller leaves the message standing";
        EXPECT_EQ(p.screen().Find(" LIST IS EMPTY "), (qxt::Position{7, 32})) << p.screen().Dump();
        EXPECT_FALSE(inst.Exists("A:ACTMPX1"));
    }
    {
        // Nothing is seeded here, so the index cannot be opened. This message waits for RETURN,
        // and having been acknowledged it ends with exit code 0, unlike the empty list.
        Installation inst(std::vector<std::string>{"ORVANTES"});
        Process p = inst.Start("ORVANTES", Tail("DLA+1"));
        ASSERT_TRUE(p.WaitFor("ERROR OPENING INDEX FILE"));
        EXPECT_EQ(p.screen().Find("ERROR OPENING INDEX FILE"), (qxt::Position{8, 28}));
        ASSERT_TRUE(p.WaitFor("Press RETURN to continue"));
        p.Type("x");
        // Waits until the "x" has been taken; without this the program could still be running
        // merely because it had not read the key yet.
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_TRUE(p.Running()) << "only RETURN goes on";
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_FALSE(inst.Exists("A:ACTMPX1"));
    }
}

TEST(Orvantes, ATailThatNamesAPathIsRefused)
{
    // Each tail breaks one part of the form: a drive of two characters or one that is no letter, a
    // number with path characters or none at all, a missing "+", an unknown list code.
    for (const std::string tail : {"ZCAB+1", "ZC/+1", "ZC.+1", "ZCA+../1", "ZCA+1/x", "ZCA+", "ZCA1",
                                   "QQA+1"}) {
        SCOPED_TRACE(tail);
        Installation inst(std::vector<std::string>{"ORVANTES"});
        // The list is present, so only the tail can be the reason for the error.
        SeedZipList(inst);
        Process p = inst.Start("ORVANTES", Tail(tail));
        ASSERT_TRUE(p.WaitFor("ERROR FC"));
        EXPECT_EQ(p.screen().Find("ERROR FC"), (qxt::Position{10, 36}));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        // An answer wrongly written would have a name made from the bad tail, so every file name
        // is searched rather than one expected name.
        for (const std::string& f : inst.Files()) EXPECT_EQ(f.find("ACTMPX"), std::string::npos) << f;
        for (const std::string& f : inst.Files("A")) EXPECT_EQ(f.find("ACTMPX"), std::string::npos) << f;
    }
}

TEST(Orvantes, TheFrameAsTheTerminalCanShowIt)
{
    using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
    const std::string box = "\u2561 ZIP CODES \u255e";
    const std::string ascii = "| ZIP CODES |";
    struct {
        Env env;
        std::string title;
        std::string corner;
    } table[] = {
        {{}, ascii, "+"},
        {{{"LANG", "en_US.UTF-8"}}, box, "\u2552"},
        {{{"LC_CTYPE", "C.utf8"}}, box, "\u2552"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, ascii, "+"},
        {{{"LANG", "de_DE.ISO-8859-1"}}, ascii, "+"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.title + (t.env.empty() ? "" : " " + t.env[0].first));
        Installation inst(std::vector<std::string>{"ORVANTES"});
        SeedZipList(inst);
        Process p = inst.Start("ORVANTES", Tail("ZCA+1", t.env));
        ASSERT_TRUE(p.WaitFor("ALAMEDA"));
        EXPECT_EQ(p.screen().Text(6, 34, 13), t.title);
        // The 54 text columns run from 13 to 66 and the ten lines from row 7 to 16, which puts the
        // corners at (6, 12) and (17, 67).
        EXPECT_EQ(p.screen().Text(6, 12, 1), t.corner);
        EXPECT_EQ(p.screen().Text(17, 67, 1), t.corner == "+" ? "+" : "\u255b");
        p.Esc();
        ASSERT_TRUE(p.ExitsWith(0));
    }
}

// RunPickList with a stand-in for ORVANTES that runs the real one on keys
// from a file and records its command tail.
TEST(RunPickList, ReturnsTheChosenRecordAndDeletesTheAnswer)
{
    // The keys are raw terminal input, with ESC [ B for the down arrow. Two of them and RETURN
    // choose entry 2, record 23 - 2 = 21. A list left without a choice returns 0.
    struct {
        const char* keys;
        const char* list;
        const char* fee;
        int expected;
        const char* tail;
    } table[] = {
        {"\x1b[B\x1b[B\r", "ZC", "", ZipRecord(2), "ZCA+4"},
        {"\x1b", "ZC", "", 0, "ZCA+4"},
        {"X", "ZC", "+2", 0, "ZCA+4+2"},
        {"\r", "PV", "", 0, "PVA+4"},  // no index: the error path, no answer
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.tail);
        Installation inst(std::vector<std::string>{});
        SeedZipList(inst);
        inst.WriteFile("KEYS", t.keys);
        // The script notes its arguments in TAIL, then exec puts the real program in the shell's
        // place, so RunPickList receives that program's own exit code.
        inst.WriteFile("A:ORVANTES", "#!/bin/sh\necho \"$@\" > TAIL\nexec '" + std::string(qxt::kBinDir) +
                                         "/ORVANTES' \"$@\" < KEYS > /dev/null 2>&1\n");
        ASSERT_EQ(::chmod(inst.Path("A:ORVANTES").c_str(), 0755), 0);
        // A stale answer of an earlier run must not pass for this one's.
        inst.WriteFile("A:ACTMPX4", "17\r\n");
        // Starts at a value that is not expected in any row, so a call that was never made cannot
        // pass for the 0 of a cancelled list.
        int chosen = -1;
        ASSERT_TRUE(inst.WithLayer([&] {
            qx::ChainCommon& b = qx::Block();
            b = qxt::DefaultBlock();
            // Must be set before the call: the 4 appears in the tail and in the name of the answer
            // file, ACTMPX4.
            b.TerminalNumber = "4";
            chosen = qx::RunPickList(t.list, t.fee);
        }));
        EXPECT_EQ(chosen, t.expected);
        EXPECT_EQ(inst.ReadFile("TAIL"), std::string(t.tail) + "\n");
        EXPECT_FALSE(inst.Exists("A:ACTMPX4")) << "the reader deletes the answer";
    }
}

}  // namespace
