// Doctor information: adding a doctor with a new zip, changing a doctor's
// identity and password, the record-length check and the doctor number.
#include <algorithm>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"

namespace {

// A record of length n holding `text`: blank-padded, CR LF.
std::string Rec(const std::string& text, int n = 255) { return qxt::FixedRecord(text, n); }

std::string Zeros(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? ",0" : "0";
    return s;
}

const std::string kTotals1 =
    "1.25,2,3,4,5,6,7,8,9,10,11,12,13,14,15,-16.5,\"SECRET1\"";
const std::string kTotals2 =
    "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24.75";
const std::string kTotals3 = "\"LAST\",1,2,3,4,5,6,7,8,9,10,11,12";

std::string Identity1(const std::string& name, const std::string& address,
                      const std::string& extra)
{
    return "\"" + name + "\",\"Smith Clinic\",\"" + address +
           "\",\"62701\",\"555-0100\",\"111-22-3333\",\"PRV1\",\"MCR1\",\"MCD1\",\"EIN1\","
           "\"BS1\",\"CH1\",\"" + extra + "\"";
}

void WriteDoctor1(qxt::Installation& inst, const std::string& identity)
{
    inst.WriteFile("A:DOCTORS", Rec(identity) + Rec(kTotals1) + Rec(kTotals2) + Rec(kTotals3));
}

qx::ChainCommon SharedBlock()
{
    qx::ChainCommon b = qxt::DefaultBlock();
    b.SingleUser = 2;  // shared: the locks are really taken
    return b;
}

// Doctor 1, the count 1, free locks and a zip list of one.
void DoctorFixture(qxt::Installation& inst)
{
    inst.InstallDouble("QXMSLT");
    inst.InstallDouble("QXTRAP");
    WriteDoctor1(inst, Identity1("Dr. Alan Smith", "1 Elm St", "KEEP-THIS-13TH"));
    inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("1,3", 250));
    inst.WriteFile("A:ZIPLOCK", Rec("\"0\"", 10));
    inst.WriteFile("A:DOCLOCK", Rec("\"0\"", 10));
    inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
    qx::Block() = SharedBlock();
    ASSERT_TRUE(inst.WithLayer([] {
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        ASSERT_TRUE(qx::InsertIndexEntry("A:ZIPINDX", "SPRINGFIELD, IL 62701", 1));
    }));
}

class QxdiTest : public ::testing::Test {
protected:
    void SetUp() override { DoctorFixture(inst); }

    void WriteDoctor1(const std::string& identity) { ::WriteDoctor1(inst, identity); }

    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXDI", o);
    }

    std::string Record(const std::string& file, int k, std::size_t n)
    {
        auto bytes = inst.ReadFile(file);
        if (!bytes || bytes->size() < k * n) return "<missing>";
        return bytes->substr((k - 1) * n, n);
    }

    // Leaves the menu with an empty answer: QXDI chains the selection list.
    void Leave(qxt::Process& p)
    {
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
        EXPECT_FALSE(inst.Recorded("QXTRAP")) << p.Report();
    }

    qxt::Installation inst{std::vector<std::string>{"QXDI"}};
    qx::ChainCommon block = SharedBlock();
};

// Types an answer and waits until the program asks for the next one.
::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    p.Enter(text);
    return p.WaitForInput();
}

TEST_F(QxdiTest, AddsADoctorWithANewZipAndZeroTotals)
{
    const std::string before = *inst.ReadFile("A:DOCTORS");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("D o c t o r   I n f o r m a t i o n"));
    ASSERT_TRUE(p.WaitFor("AD) Add NEW doctor"));
    ASSERT_TRUE(p.screen().Contains("CH) Change EXISTING doctor"));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    ASSERT_TRUE(p.screen().Contains("Doctor's Name: "));
    for (const char* a : {"Dr. Jane Roe", "Roe Clinic", "12 Main St"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(Answer(p, "90210"));
    ASSERT_TRUE(p.screen().Contains("That ZIP isn't in my Memory Banks yet.")) << p.Report();
    ASSERT_TRUE(p.screen().Contains("Enter CITY (ONLY):   "));
    ASSERT_TRUE(Answer(p, "BEVERLY HILLS"));
    ASSERT_TRUE(p.screen().Contains("Enter STATE (2-letters only):   "));
    ASSERT_TRUE(Answer(p, "CA"));
    ASSERT_TRUE(p.screen().Contains("Is this the CORRECT City, State & Zip? "));
    ASSERT_TRUE(Answer(p, "Y"));
    for (const char* a : {"555-0199", "222-33-4444", "PRV2", "MCR2", "MCD2", "EIN2", "BS2", "CH2"})
        ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("Should Permanent Record Be Made?")) << p.Report();
    // A new data disk is set up meanwhile: its count must not be written back stale.
    inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("1,4", 250));
    ASSERT_TRUE(Answer(p, "Y"));
    EXPECT_NE(p.Output().find("I ' m   r e c o r d i n g   t h e   i n f o r m a t i o n   n o w - "),
              std::string::npos);
    Leave(p);

    auto doctors = inst.ReadFile("A:DOCTORS");
    ASSERT_TRUE(doctors);
    ASSERT_EQ(doctors->size(), 8u * 255u);
    EXPECT_EQ(doctors->substr(0, 4 * 255), before) << "doctor 1 untouched";
    EXPECT_EQ(Record("A:DOCTORS", 5, 255),
              Rec("\"Dr. Jane Roe\",\"Roe Clinic\",\"12 Main St\",\"90210\",\"555-0199\","
                  "\"222-33-4444\",\"PRV2\",\"MCR2\",\"MCD2\",\"EIN2\",\"BS2\",\"CH2\""));
    EXPECT_EQ(Record("A:DOCTORS", 6, 255), Rec(Zeros(16) + ",\"\""));
    EXPECT_EQ(Record("A:DOCTORS", 7, 255), Rec(Zeros(24)));
    EXPECT_EQ(Record("A:DOCTORS", 8, 255), Rec("\"\"," + Zeros(12)));

    EXPECT_EQ(Record("A:NOTES", 2, 250), Rec("2,4", 250)) << "count 2, disks as the file holds them";
    auto zip = inst.ReadFile("A:ZIP");
    ASSERT_TRUE(zip);
    EXPECT_EQ(*zip, Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"BEVERLY HILLS, CA 90210\"", 30));
    EXPECT_EQ(Record("A:ZIPLOCK", 1, 10), Rec("\"0\"", 10));
    EXPECT_EQ(Record("A:DOCLOCK", 1, 10), Rec("\"0\"", 10));
    ASSERT_TRUE(inst.WithLayer([] {
        qx::IndexFile index;
        ASSERT_TRUE(index.Open("A:ZIPINDX"));
        auto entries = index.KeyOrder();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].Entry.Key, "BEVERLY ");
        EXPECT_EQ(entries[0].Entry.DataRecord, 2);
        EXPECT_EQ(entries[1].Entry.DataRecord, 1);
    }));
}

// Names with accents: stored one byte a character in the PC set, at the
// same positions, and shown as typed, whatever the terminal's encoding; a
// character the set cannot hold is refused with a message.
TEST_F(QxdiTest, AccentedNamesAreKeptInThePcSet)
{
    struct Case {
        const char* what;
        const char* locale;
        std::string shown;  // "JOS\x90 MU\xa5OZ" as the terminal shows it
        std::string typed;  // "ZO\x89 \x80" "A" as the terminal sends it (a character the set lacks too)
    };
    const std::vector<Case> cases = {
        {"UTF-8", "C.UTF-8", "JOS\u00c9 MU\u00d1OZ", "ZO\u00eb \u20ac\u00c7A"},
        {"8-bit", "en_US.ISO-8859-1", "JOS\x90 MU\xa5OZ", "ZO\x89 \x80" "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDoctor1(Identity1("JOS\x90 MU\xa5OZ", "1 Elm St", "KEEP"));
        qxt::RunOptions o;
        o.block = block;
        o.env = {{"LANG", c.locale}};
        qxt::Process p = inst.Start("QXDI", o);
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        ASSERT_TRUE(Answer(p, "CH"));
        ASSERT_TRUE(Answer(p, "1"));
        ASSERT_TRUE(p.screen().Contains(c.shown)) << p.Report();
        ASSERT_TRUE(Answer(p, "A"));
        ASSERT_TRUE(Answer(p, c.typed));
        if (std::string(c.what) == "UTF-8") {
            EXPECT_NE(p.Output().find("THAT CHARACTER CANNOT BE STORED - "), std::string::npos);
        }
        ASSERT_TRUE(Answer(p, ""));
        Leave(p);
        EXPECT_EQ(Record("A:DOCTORS", 1, 255), Rec(Identity1("ZO\x89 \x80" "A", "1 Elm St", "KEEP")));
        inst.DeleteFile("RECORDED.QXMSLT");
    }
}

// On a terminal without an alternate screen the windows draw over the
// doctor screen: afterwards it is back as it was, the cursor included.
TEST_F(QxdiTest, TheScreenAWindowCoveredComesBackWithoutAnAlternateScreen)
{
    for (const char* program : {"QXHELP", "QXSC", "ORVANTES"}) inst.InstallProgram(program);
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "pseudo-terminal" : "pipes");
        qxt::RunOptions o;
        o.block = block;
        o.alternateScreen = false;
        o.terminal = terminal;
        qxt::Process p = inst.Start("QXDI", o);
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        ASSERT_TRUE(Answer(p, "AD"));
        ASSERT_TRUE(Answer(p, "Dr. Jane Roe"));
        p.Type("Roe");
        ASSERT_TRUE(p.WaitForInput());
        const std::string atGroup = p.screen().Picture();

        p.Press(qxt::Key::kF1);
        ASSERT_TRUE(p.WaitFor("Sorry, no help available at this prompt"));
        p.Type("x");
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Picture(), atGroup) << "after the help window\n" << p.Report();

        p.Press(qxt::Key::kF10);
        ASSERT_TRUE(p.WaitFor(">"));
        ASSERT_TRUE(p.WaitForInput());
        p.Enter();
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Picture(), atGroup) << "after the system command shell\n" << p.Report();

        ASSERT_TRUE(Answer(p, " Clinic"));
        ASSERT_TRUE(Answer(p, "12 Main St"));
        ASSERT_TRUE(p.screen().Contains("Zip Code: _____"));
        const std::string atZip = p.screen().Picture();
        p.Press(qxt::Key::kF5);
        ASSERT_TRUE(p.WaitFor("SPRINGFIELD, IL 62701"));
        ASSERT_TRUE(p.WaitForInput());
        p.Esc();
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_EQ(p.screen().Picture(), atZip) << "after the pick list\n" << p.Report();
    }
}

TEST_F(QxdiTest, ChangeKeepsThe13thStringAndRewritesOnlyThePassword)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(p.screen().Contains("Enter Doctor Number You Wish To Change: "));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(p.screen().Contains("Dr. Alan Smith")) << p.Report();
    ASSERT_TRUE(p.screen().Contains("Enter LETTER to be changed: "));
    ASSERT_TRUE(Answer(p, "C"));
    ASSERT_TRUE(Answer(p, "99 New Road"));
    ASSERT_TRUE(p.screen().Contains("99 New Road"));
    ASSERT_TRUE(Answer(p, "PASSWORD"));
    ASSERT_TRUE(p.screen().Contains("ENTER PASSWORD: "));
    ASSERT_TRUE(Answer(p, "NINECHARS"));
    ASSERT_TRUE(p.screen().Contains("ENTER PASSWORD: ")) << "more than 8 characters: asked again";
    ASSERT_TRUE(Answer(p, "NEWPW8"));
    ASSERT_TRUE(p.screen().Contains("Enter LETTER to be changed: "));
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);

    EXPECT_EQ(p.Output().find("NEWPW8"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(p.Output().find("SECRET1"), std::string::npos);
    auto doctors = inst.ReadFile("A:DOCTORS");
    ASSERT_TRUE(doctors);
    ASSERT_EQ(doctors->size(), 4u * 255u);
    EXPECT_EQ(Record("A:DOCTORS", 1, 255),
              Rec(Identity1("Dr. Alan Smith", "99 New Road", "KEEP-THIS-13TH")));
    EXPECT_EQ(Record("A:DOCTORS", 2, 255),
              Rec("1.25,2,3,4,5,6,7,8,9,10,11,12,13,14,15,-16.5,\"NEWPW8\""));
    EXPECT_EQ(Record("A:DOCTORS", 3, 255), Rec(kTotals2));
    EXPECT_EQ(Record("A:DOCTORS", 4, 255), Rec(kTotals3));
    EXPECT_EQ(Record("A:DOCLOCK", 1, 10), Rec("\"0\"", 10)) << "lock released";
    EXPECT_EQ(Record("A:NOTES", 2, 250), Rec("1,3", 250));
}

// Control sequences held in the doctor file never reach the terminal.
TEST_F(QxdiTest, StoredControlSequencesAreShownAsBlanks)
{
    WriteDoctor1(Identity1("Dr. \x1b[31mRed\x1b]0;owned\x07", "1 Elm St\r\x1b[2K", "KEEP-THIS-13TH"));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(p.screen().Contains("Dr.  [31mRed ]0;owned ")) << p.Report();
    for (const char* seq : {"\x1b[31m", "\x1b]0;", "\x07", "St\r"})
        EXPECT_EQ(p.Output().find(seq), std::string::npos) << qxt::Printable(seq);
    p.Esc();
    Leave(p);
}

TEST_F(QxdiTest, APasswordIsNotWrittenWhileAnotherStationHoldsTheDoctorFile)
{
    inst.WriteFile("A:DOCLOCK", Rec("\"2\"", 10));
    const std::string before = *inst.ReadFile("A:DOCTORS");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "PASSWORD"));
    ASSERT_TRUE(Answer(p, "NEWPW8"));
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO DOCTORS FILE"), std::string::npos)
        << p.Report();
    ASSERT_TRUE(p.screen().Contains("Enter LETTER to be changed: ")) << "the change screen returns";
    p.Esc();
    Leave(p);
    EXPECT_EQ(*inst.ReadFile("A:DOCTORS"), before);
    EXPECT_EQ(Record("A:DOCLOCK", 1, 10), Rec("\"2\"", 10)) << "another station's lock is left alone";
}

TEST_F(QxdiTest, OverLongRecordCountingThe13thStringWarnsAndWritesNothing)
{
    // 71 characters in the twelve fields and 144 in the 13th: the full 215,
    // and the record's 253 characters of text.
    WriteDoctor1(Identity1("Dr. A", "1 Elm St", std::string(144, 'x')));
    const std::string before = *inst.ReadFile("A:DOCTORS");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "A"));
    ASSERT_TRUE(Answer(p, "Dr. Alan"));  // 3 characters more
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_NE(p.Output().find(" *** WARNING ***"), std::string::npos) << p.Report();
    EXPECT_NE(p.Output().find("Total record length exceeded by  3  character(s)"), std::string::npos)
        << p.Report();
    EXPECT_NE(p.Output().find("Please try to reenter"), std::string::npos);
    ASSERT_TRUE(p.screen().Contains("Enter LETTER to be changed: ")) << "the change screen returns";
    p.Esc();
    Leave(p);
    EXPECT_EQ(*inst.ReadFile("A:DOCTORS"), before);
}

TEST_F(QxdiTest, RefusesDoctorNumbersOutsideTheCount)
{
    qxt::Process p = Start();
    struct Case {
        const char* answer;
        const char* shown;
    };
    const std::vector<Case> cases = {{"0", " 0 "}, {"100", " 100 "}, {"2", " 2 "}, {"x", " 0 "}};
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        ASSERT_TRUE(Answer(p, "CH"));
        ASSERT_TRUE(Answer(p, c.answer));
        const std::string msg =
            std::string("      Sorry,  Doctor # ") + c.shown + " doesn't exist - - ";
        const std::size_t at = p.Output().find(msg, seen);
        ASSERT_NE(at, std::string::npos) << p.Report();
        seen = at + 1;
        ASSERT_TRUE(p.screen().Contains("AD) Add NEW doctor")) << "back at the menu";
    }
    Leave(p);
    EXPECT_FALSE(inst.Recorded("QXTRAP"));
}

TEST_F(QxdiTest, The99thDoctorIsAddedAndThenOnlyChangeIsOffered)
{
    std::string file = *inst.ReadFile("A:DOCTORS");
    for (int n = 2; n <= 98; ++n)
        file += Rec("\"Dr. " + std::to_string(n) + "\",\"\",\"\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"") +
                Rec(Zeros(16) + ",\"\"") + Rec(Zeros(24)) + Rec("\"\"," + Zeros(12));
    inst.WriteFile("A:DOCTORS", file);
    inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("98,1", 250));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    ASSERT_TRUE(Answer(p, "Dr. Last"));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "62701"));  // in the list: no dialogue
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.screen().Contains("Should Permanent Record Be Made?")) << p.Report();
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(p.screen().Contains("Enter Doctor Number You Wish To Change: ")) << p.Report();
    EXPECT_FALSE(p.screen().Contains("AD) Add NEW doctor"));
    ASSERT_TRUE(Answer(p, "99"));
    ASSERT_TRUE(p.screen().Contains("Dr. Last"));
    p.Esc();
    ASSERT_TRUE(p.WaitFor("Enter Doctor Number You Wish To Change: "));
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_EQ(Record("A:NOTES", 2, 250), Rec("99,1", 250));
    EXPECT_EQ(inst.ReadFile("A:DOCTORS")->size(), 99u * 4u * 255u);
    EXPECT_EQ(*inst.ReadFile("A:ZIP"), Rec("\"SPRINGFIELD, IL 62701\"", 30));
}

// An empty zip list: the pick list's " LIST IS EMPTY " stays on the screen
// and the zip is asked again.
TEST_F(QxdiTest, AnEmptyZipListIsToldAndTheZipAskedAgain)
{
    inst.InstallProgram("ORVANTES");
    ASSERT_TRUE(inst.WithLayer([] { qx::CreateEmptyIndexFile("A:ZIPINDX"); }));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    for (const char* a : {"Dr. Jane Roe", "Roe Clinic", "12 Main St"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("Zip Code: _____"));
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_EQ(p.screen().Text(7, 32, 15), " LIST IS EMPTY ") << p.Report();
    EXPECT_TRUE(p.screen().Contains("D) Zip Code: _____"));
    ASSERT_TRUE(Answer(p, "62701"));  // in the list: no dialogue
    EXPECT_TRUE(p.screen().Contains("E) Telephone #: _"));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "N"));
    Leave(p);
}

// A full zip list: the doctor program's own wording of the message, nothing
// written, the zip asked again.
TEST_F(QxdiTest, AFullZipListIsToldInTheDoctorProgramsWords)
{
    block.ListLimit = 1;  // the one zip of the list fills it
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    for (const char* a : {"Dr. Jane Roe", "Roe Clinic", "12 Main St", "90210", "BEVERLY HILLS", "CA"})
        ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(Answer(p, "Y"));
    EXPECT_NE(p.Output().find("THE ZIP CODE LIST IS FULL."), std::string::npos) << p.Report();
    EXPECT_EQ(p.Output().find("THE ZIP CODE LIST IS FULL ("), std::string::npos);
    EXPECT_TRUE(p.screen().Contains("D) Zip Code: _____"));
    EXPECT_EQ(*inst.ReadFile("A:ZIP"), Rec("\"SPRINGFIELD, IL 62701\"", 30));
}

// A zip of other than 5 characters is asked again and never reaches the zip
// list, from which nothing is ever deleted.
TEST_F(QxdiTest, AZipOfOtherThanFiveCharactersIsAskedAgain)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    for (const char* a : {"Dr. Jane Roe", "Roe Clinic", "12 Main St"}) ASSERT_TRUE(Answer(p, a));
    for (const char* zip : {"9021", "902"}) {
        SCOPED_TRACE(zip);
        ASSERT_TRUE(Answer(p, zip));
        EXPECT_FALSE(p.screen().Contains("Memory Banks")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("D) Zip Code: _____"));
    }
    ASSERT_TRUE(Answer(p, "62701"));
    EXPECT_TRUE(p.screen().Contains("E) Telephone #: _"));
    EXPECT_EQ(*inst.ReadFile("A:ZIP"), Rec("\"SPRINGFIELD, IL 62701\"", 30));
}

// F1 at the state prompt of the new-zip dialogue asks help for that prompt;
// the state field still takes a third character to refuse it.
TEST_F(QxdiTest, HelpAtTheStatePromptIsForThatPrompt)
{
    inst.InstallDouble("QXHELP");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    for (const char* a : {"Dr. Jane Roe", "Roe Clinic", "12 Main St", "90210", "BEVERLY HILLS"})
        ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("Enter STATE (2-letters only):   "));
    p.Press(qxt::Key::kF1);
    ASSERT_TRUE(Answer(p, "CAL"));
    EXPECT_TRUE(p.screen().Contains("SORRY, 2 CHARACTERS PLEASE. ")) << p.Report();
    auto rec = inst.Recorded("QXHELP");
    ASSERT_TRUE(rec);
    ASSERT_TRUE(rec->callerState);
    EXPECT_EQ(rec->callerState->HelpKey, "Enter STATE (2-letters only):   ");
}

// An add that was stopped after the zip's line was written and before its
// index entry (the line of CHICAGO): the next add brings the index back in
// step with the list, so that every zip is in the pick list again.
TEST_F(QxdiTest, AZipLineLeftOutOfTheIndexByAStoppedAddIsIndexedAtTheNextAdd)
{
    inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"CHICAGO, IL 60601\"", 30));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "D"));
    for (const char* a : {"75001", "DALLAS", "TX", "Y"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(p.screen().Contains("Enter LETTER to be changed: ")) << p.Report();
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    EXPECT_EQ(Record("A:ZIP", 3, 30), Rec("\"DALLAS, TX 75001\"", 30));
    std::vector<int> order;
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::IndexFile ix;
        ASSERT_TRUE(ix.Open("A:ZIPINDX"));
        for (const qx::IndexPlace& e : ix.KeyOrder()) order.push_back(e.Entry.DataRecord);
    }));
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1})) << "CHICAGO, DALLAS, SPRINGFIELD";
}

// A ":NOTES" without its record 2 gives no count of doctors: the program ends
// in the error report and never writes a new doctor over doctor 1.
TEST_F(QxdiTest, WithoutTheDoctorCountNothingIsWritten)
{
    for (const std::string& notes : {std::string(), Rec("\"010126\",0", 250)}) {
        SCOPED_TRACE(notes.size());
        inst.WriteFile("A:NOTES", notes);
        const std::string before = *inst.ReadFile("A:DOCTORS");
        qxt::Process p = Start();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        auto rec = inst.Recorded("QXTRAP");
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->block.ErrorCode, "EF");
        EXPECT_FALSE(p.screen().Contains("AD) Add NEW doctor"));
        EXPECT_EQ(*inst.ReadFile("A:DOCTORS"), before);
        EXPECT_EQ(*inst.ReadFile("A:NOTES"), notes);
    }
}

// The answers of an add with a zip already in the list.
void AddDoctor(qxt::Process& p, const std::string& name)
{
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    ASSERT_TRUE(Answer(p, name));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "62701"));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.screen().Contains("Should Permanent Record Be Made?")) << p.Report();
}

// A count that does not tell the doctors the file holds is never used to
// place a new doctor: nothing is written and the program says why.
TEST_F(QxdiTest, AnAddIsRefusedWhenTheCountDoesNotMatchTheDoctorFile)
{
    std::string two = *inst.ReadFile("A:DOCTORS");
    two += Rec("\"Dr. Two\"") + Rec("5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\"") + Rec(Zeros(24)) +
           Rec("\"\"," + Zeros(12));
    struct Case {
        const char* what;
        std::string record2;
    };
    for (const Case& c : {Case{"damaged", "X2,3"}, Case{"negative", "-2,3"}, Case{"a fraction", "1.5,3"},
                          Case{"wrapped at 16 bits", "65538,3"}, Case{"wrapped to 0", "65536,3"},
                          Case{"stale", "1,3"}, Case{"ahead", "3,3"}, Case{"empty", ""}}) {
        SCOPED_TRACE(c.what);
        inst.WriteFile("A:DOCTORS", two);
        inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec(c.record2, 250));
        const qxt::Files before = qxt::Snapshot(inst);
        qxt::Process p = Start();
        AddDoctor(p, "Dr. New");
        ASSERT_TRUE(Answer(p, "Y"));
        EXPECT_NE(p.Output().find("DOCTOR COUNT IN NOTES DOES NOT MATCH THE DOCTOR FILE - NOTHING WRITTEN"),
                  std::string::npos)
            << p.Report();
        Leave(p);
        qxt::Files after = qxt::Snapshot(inst);
        after.erase("RECORDED.QXMSLT");
        EXPECT_EQ(qxt::FileDifferences(before, after), "");
        inst.DeleteFile("RECORDED.QXMSLT");
    }
}

// Two stations adding at once: two doctors, the count 3.
TEST_F(QxdiTest, TwoStationsAddingAtOnceGiveTwoDoctors)
{
    qx::ChainCommon second = block;
    second.TerminalNumber = "2";
    qxt::RunOptions o;
    o.block = second;
    qxt::Process p1 = Start();
    qxt::Process p2 = inst.Start("QXDI", o);
    AddDoctor(p1, "Dr. First");
    AddDoctor(p2, "Dr. Second");
    p1.Enter("Y");
    p2.Enter("Y");
    Leave(p1);
    Leave(p2);
    EXPECT_EQ(Record("A:NOTES", 2, 250), Rec("3,3", 250));
    const std::string doctors = *inst.ReadFile("A:DOCTORS");
    ASSERT_EQ(doctors.size(), 12u * 255u);
    const std::string d2 = Record("A:DOCTORS", 5, 255), d3 = Record("A:DOCTORS", 9, 255);
    EXPECT_TRUE((d2.find("Dr. First") == 1 && d3.find("Dr. Second") == 1) ||
                (d2.find("Dr. Second") == 1 && d3.find("Dr. First") == 1))
        << d2 << d3;
    EXPECT_EQ(Record("A:DOCLOCK", 1, 10), Rec("\"0\"", 10));
}

// Adding doctor 2 with a new zip, as a script for interrupted runs.
qxt::FaultCase AddDoctorWithNewZip()
{
    qxt::FaultCase c;
    c.program = "QXDI";
    c.programs = std::vector<std::string>{"QXDI"};
    c.opts.block = SharedBlock();
    c.fixture = DoctorFixture;
    c.steps = {{"Please enter your choice:", "AD"}, {"", "Dr. Jane Roe"}, {"", "Roe Clinic"},
               {"", "12 Main St"}, {"", "90210"}, {"Enter CITY", "BEVERLY HILLS"},
               {"Enter STATE", "CA"}, {"CORRECT City", "Y"}};
    for (const char* a : {"555-0199", "222-33-4444", "PRV2", "MCR2", "MCD2", "EIN2", "BS2", "CH2"})
        c.steps.push_back({"", a});
    c.steps.push_back({"Should Permanent Record Be Made?", "Y"});
    c.steps.push_back({"", ""});
    return c;
}

// What must hold after any interruption of the add: doctor 1 as it was; the
// count 1, or 2 with doctor 2 complete; every live zip entry in the walk.
void ExpectNothingLost(const qxt::FaultRun& run)
{
    const qxt::Files now = qxt::Snapshot(*run.inst);
    const std::string& before = run.before->at("A/DOCTORS");
    const std::string& after = run.reference->at("A/DOCTORS");
    const std::string doctors = now.at("A/DOCTORS");
    EXPECT_EQ(doctors.substr(0, before.size()), before) << "doctor 1 untouched";
    const std::string count = now.at("A/NOTES").substr(250, 3);
    if (count == "2,3") {
        EXPECT_EQ(doctors, after) << "a counted doctor is complete";
    } else {
        EXPECT_EQ(count, "1,3");
    }
    ASSERT_TRUE(run.inst->WithLayer([] {
        qx::IndexFile ix;
        ASSERT_TRUE(ix.Open("A:ZIPINDX"));
        int live = 0;
        for (int r = 2; r < ix.NextFree(); ++r) live += ix.Read(r).Removed() ? 0 : 1;
        std::vector<qx::IndexPlace> walk = ix.KeyOrder();
        EXPECT_EQ(static_cast<int>(walk.size()), live) << "every live entry in the walk";
        for (std::size_t i = 1; i < walk.size(); ++i) EXPECT_LE(walk[i - 1].Entry.Key, walk[i].Entry.Key);
    }));
}

TEST(QxdiInterrupted, AnAddKilledAtAnyWriteLosesNothing)
{
    qxt::FaultSweep sweep = qxt::RunAtEveryWrite(AddDoctorWithNewZip(), qxt::Fault::kKill,
                                                 [](const qxt::FaultRun& run) {
                                                     EXPECT_TRUE(run.killed) << run.exit.Describe();
                                                     ExpectNothingLost(run);
                                                 });
    EXPECT_GT(sweep.writes, 10) << "the doctor's four records, the count, the zip and its index";
    EXPECT_EQ(sweep.reference.at("A/NOTES").substr(250, 3), "2,3");
}

// The zip index in walk order: the data records.
std::vector<int> ZipWalk(const qxt::Installation& inst)
{
    std::vector<int> order;
    inst.WithLayer([&] {
        qx::IndexFile ix;
        if (!ix.Open("A:ZIPINDX")) return;
        for (const qx::IndexPlace& e : ix.KeyOrder()) order.push_back(e.Entry.DataRecord);
    });
    return order;
}

// A write that fails is reported by the error report, never passed over: the
// data come out as after a complete add (an index rebuilt instead of added
// to, a lock or the flush file left behind count as the same) or the report
// was chained.
TEST(QxdiInterrupted, AFailedWriteGoesToTheErrorReport)
{
    qxt::RunAtEveryWrite(AddDoctorWithNewZip(), qxt::Fault::kFail, [](const qxt::FaultRun& run) {
        ExpectNothingLost(run);
        auto data = [](qxt::Files f) {
            for (const char* n : {"A/DUMY1", "A/ZIPLOCK", "A/DOCLOCK", "A/ZIPINDX"}) f.erase(n);
            return f;
        };
        const qxt::Files now = qxt::Snapshot(*run.inst);
        const std::string differences = qxt::FileDifferences(data(*run.reference), data(now));
        if (differences.empty() && ZipWalk(*run.inst) == std::vector<int>{2, 1}) return;
        auto report = run.inst->Recorded("QXTRAP");
        ASSERT_TRUE(report) << "the data differ from a complete add and no error was reported\n"
                            << differences << run.screen;
        EXPECT_TRUE(report->block.ErrorCode == "DW" || report->block.ErrorCode == "ME")
            << report->block.ErrorCode;
    });
}

// Seven zips, and a doctor added with an eighth whose city sorts among
// them: every interruption of its index insert leaves the pick list showing
// every zip the index counts, and the next add brings all eight in order.
const std::vector<std::string> kCities = {"ALBANY, NY 12201", "BOISE, ID 83701",  "DENVER, CO 80201",
                                          "FRESNO, CA 93701", "OMAHA, NE 68101",  "SALEM, OR 97301",
                                          "TULSA, OK 74101"};

void SevenZips(qxt::Installation& inst)
{
    DoctorFixture(inst);
    inst.InstallProgram("ORVANTES");
    std::string zip;
    for (const std::string& c : kCities) zip += Rec("\"" + c + "\"", 30);
    inst.WriteFile("A:ZIP", zip);
    ASSERT_TRUE(inst.WithLayer([] {
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        // Entered out of order, so that entries and their links differ.
        for (int i : {3, 0, 6, 1, 5, 2, 4}) ASSERT_TRUE(qx::InsertIndexEntry("A:ZIPINDX", kCities[i], i + 1));
    }));
}

// The cities the pick list of zips shows (one page holds them all).
std::vector<std::string> PickListCities(const qxt::Installation& inst)
{
    qxt::RunOptions o;
    o.args = {"ZCA+1"};
    qxt::Process p = inst.Start("ORVANTES", o);
    EXPECT_TRUE(p.WaitForInput()) << p.Report();
    std::vector<std::string> shown;
    for (int line = 0; line < 10; ++line) {
        std::string text = p.screen().Text(7 + line, 19, 30);
        const auto comma = text.find(',');
        if (comma != std::string::npos) shown.push_back(text.substr(0, comma));
    }
    p.Esc();
    p.Wait();
    return shown;
}

TEST(QxdiInterrupted, AZipIndexInsertKilledAtAnyWriteHidesNoZip)
{
    qxt::FaultCase c = AddDoctorWithNewZip();
    c.programs = std::vector<std::string>{"QXDI"};
    c.fixture = SevenZips;
    for (qxt::Step& s : c.steps) {
        if (s.line == "90210") s.line = "68501";
        if (s.line == "BEVERLY HILLS") s.line = "LINCOLN";
        if (s.line == "CA") s.line = "NE";
    }
    const std::vector<std::string> all = {"ALBANY", "BOISE", "DENVER", "FRESNO", "LINCOLN", "OMAHA", "SALEM", "TULSA"};
    qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        int counted = 0;
        ASSERT_TRUE(run.inst->WithLayer([&] {
            qx::IndexFile ix;
            ASSERT_TRUE(ix.Open("A:ZIPINDX"));
            counted = ix.EntryCount();
        }));
        const std::vector<std::string> shown = PickListCities(*run.inst);
        EXPECT_GE(static_cast<int>(shown.size()), counted) << "every entry the index counts is listed";
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        // The next add of a zip brings the index in step with the list.
        qxt::Process p = run.inst->Start("QXDI", c.opts);
        ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "CH"}, {"", "1"}, {"", "D"}, {"", "59601"},
                                    {"Enter CITY", "HELENA"}, {"Enter STATE", "MT"}, {"CORRECT City", "Y"},
                                    {"", ""}, {"", ""}}));
        p.Wait();
        std::vector<std::string> expected = all;
        expected.insert(expected.begin() + 4, "HELENA");
        if (shown.size() < 8 && std::find(shown.begin(), shown.end(), "LINCOLN") == shown.end() &&
            run.inst->ReadFile("A:ZIP")->find("LINCOLN") == std::string::npos)
            expected.erase(std::find(expected.begin(), expected.end(), "LINCOLN"));
        EXPECT_EQ(PickListCities(*run.inst), expected);
    });
    EXPECT_EQ(sweep.reference.count("A/ZIPINDX"), 1u);
}

}  // namespace
