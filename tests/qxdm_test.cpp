// QXDM, the statement messages and criteria, driven as a user at the
// statement preparation meets it: each item changed and the records read
// back, the cut-off answers, the refused quote, and leaving without a write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

using qxt::Installation;

// Length of one record in bytes. Record k starts at byte (k - 1) * 250, so the writer and the
// reader below must agree on this value.
constexpr int kNotesLength = 250;

// ":NOTES" records 1 and 2, the messages 3-8 and, unless empty, record 13.
std::string NotesFile(const std::string& record13)
{
    std::vector<std::string> r = {"\"010126\",0", "1,1", "\"OVER 30\"", "\"OVER 60\"", "\"OVER 90\"",
                                  "\"OVER 120\"", "\"THANK YOU\"", "\"INS ONE\",\"INS TWO\",\"INS THREE\""};
    // An empty argument leaves a file of eight records. Otherwise records 9 to 12 are filled in as
    // blanks, so that the pushed string lands as the 13th.
    if (!record13.empty()) {
        r.resize(12, "");
        r.push_back(record13);
    }
    return qxt::FixedRecords(r, kNotesLength);
}

// Record k as it lies in the file, trailing blanks dropped.
std::string Record(const Installation& inst, int k)
{
    // k counts from 1; a k of 0 would pass the size check and then make substr throw. The last two
    // bytes of the record are left out of the text. A wholly blank record gives an empty string,
    // because npos + 1 wraps to 0.
    const auto bytes = inst.ReadFile("A:NOTES");
    // "(missing)" cannot be mistaken for a message record, since those begin with a quotation
    // mark.
    if (!bytes || bytes->size() < static_cast<std::size_t>(k) * kNotesLength) return "(missing)";
    std::string r = bytes->substr(static_cast<std::size_t>(k - 1) * kNotesLength, kNotesLength - 2);
    return r.substr(0, r.find_last_not_of(' ') + 1);
}

struct Fixture {
    Installation inst{std::vector<std::string>{"QXDM"}};
    // Record 13 is one quoted string of fixed columns: 1-3 the cut-off days, 4-6 the billing
    // cycle, 7 the hold or cut-off choice, 8-17 the minimum balance, 18 Y or N. The default reads
    // as 0 days, 5 days, choice 0, .01 and no 18th column.
    explicit Fixture(const std::string& record13 = "\"  0  50       .01\"")
    {
        inst.InstallDouble("QXPS");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile("A:NOTES", NotesFile(record13));
    }
    // The block is what tells a start by the statement printer from one by hand; without it the
    // program ends with exit code 1, as a test below shows.
    qxt::Process Start() const { return inst.Start("QXDM", {.args = {}, .block = qxt::DefaultBlock()}); }
};

constexpr const char* kChoose = "Enter the NUMBER you wish to change:";
constexpr const char* kPermanent = "Should these changes be made permanent?";

TEST(Qxdm, EveryItemChangedIsRecordedInItsRecord)
{
    Fixture f;
    qxt::Process p = f.Start();
    // The insurance message has three lines. The blank answer to the second keeps "INS TWO", while
    // the first and third are replaced. Items 10 and 11 ask nothing further: choosing them flips
    // the setting.
    ASSERT_TRUE(qxt::Follow(p, {{kChoose, "1"},
                                {"Enter NEW over 30-days message:", "PLEASE PAY"},
                                {kChoose, "2"},
                                {"Enter NEW over 60-days message:", "PAST DUE"},
                                {kChoose, "3"},
                                {"Enter NEW over 90-days message:", "SERIOUSLY PAST DUE"},
                                {kChoose, "4"},
                                {"Enter NEW over 120-days message:", "FINAL NOTICE"},
                                {kChoose, "5"},
                                {"Enter NEW Insurance message:", "BILLED TO YOUR INSURER"},
                                {"", ""},
                                {"", "CALL US"},
                                {"Is this message correct?", "Y"},
                                {kChoose, "6"},
                                {"Enter NEW Last Payment message:", "LAST PAID"},
                                {kChoose, "7"},
                                {"Enter new cut off date (or number of days):", "30"},
                                {kChoose, "8"},
                                {"Enter the number of days in your billing cycle:", "30"},
                                {kChoose, "9"},
                                {"Enter the minimum balance to be billed:", "12.5"},
                                {kChoose, "10"},
                                {kChoose, "11"}}));
    ASSERT_TRUE(p.WaitForInput());
    const qxt::Screen& s = p.screen();
    EXPECT_TRUE(s.IsReverse(2, 31));
    EXPECT_EQ(s.Text(2, 31, 18), " Dunning Messages ");
    EXPECT_EQ(s.Text(5, 9, 10), "PLEASE PAY");
    EXPECT_EQ(s.Text(13, 9, 22), "BILLED TO YOUR INSURER");
    EXPECT_EQ(s.Text(14, 9, 7), "INS TWO");
    EXPECT_EQ(s.Text(15, 9, 7), "CALL US");
    // 30 days back from the work date, 12/31/26, is 12/01/26.
    EXPECT_EQ(s.Text(7, 51, 8), "12/01/26");
    EXPECT_EQ(s.Text(9, 51, 7), "30 days");
    EXPECT_EQ(s.Text(11, 51, 8), "  $12.50");
    // The 28 columns are the full width of "Hold charges pending payment", the other label, so the
    // trailing blanks prove that none of it is left behind. "NO " over "YES" is checked the same
    // way.
    EXPECT_EQ(s.Text(13, 51, 28), "Cut-off date only           ");
    EXPECT_EQ(s.Text(16, 51, 3), "NO ");
    // A blank answer at the menu leaves it, and after a change brings up the question about
    // keeping the changes.
    p.Enter("");
    ASSERT_TRUE(p.WaitFor(kPermanent));
    p.Enter("Y");
    ASSERT_TRUE(p.ExitsWith(0));

    EXPECT_EQ(Record(f.inst, 1), "\"010126\",0");
    EXPECT_EQ(Record(f.inst, 3), "\"PLEASE PAY\"");
    EXPECT_EQ(Record(f.inst, 4), "\"PAST DUE\"");
    EXPECT_EQ(Record(f.inst, 5), "\"SERIOUSLY PAST DUE\"");
    EXPECT_EQ(Record(f.inst, 6), "\"FINAL NOTICE\"");
    EXPECT_EQ(Record(f.inst, 7), "\"LAST PAID\"");
    EXPECT_EQ(Record(f.inst, 8), "\"BILLED TO YOUR INSURER\",\"INS TWO\",\"CALL US\"");
    // Columns: " 30" days, " 30" cycle, "1" from item 10, "12.5" right-aligned in ten, "N" from
    // item 11.
    EXPECT_EQ(Record(f.inst, 13), "\" 30 301      12.5N\"");
    // On leaving, QXPS is started again, with its own code in the block.
    const auto rec = f.inst.Recorded("QXPS");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.ProgramCode, "PS");
}

struct CutOffCase {
    const char* name;
    std::vector<std::string> typed;  // the last one is taken
    const char* shown;               // the cut-off date then on the screen
    const char* days;                // positions 1-3 of record 13
};

TEST(Qxdm, StartedByHandItNamesTheProgramThatStartsIt)
{
    qxt::Installation inst{std::vector<std::string>{"QXDM"}};
    qxt::Process p = inst.Start("QXDM");
    ASSERT_TRUE(p.ExitsWith(1)) << p.Report();
    EXPECT_TRUE(p.screen().Contains("QXDM is the statement messages that the statement printer starts.")) << p.Report();
}

TEST(Qxdm, TheCutOffIsADateOfThisOrLastYearOrUpTo365Days)
{
    // The limit of 365 holds for a number of days, not for a date: 120125 lies 395 days before
    // 12/31/26 and is taken, as it falls in last year. In the last case four answers are refused
    // before 123126, the work date itself, gives 0 days.
    const std::vector<CutOffCase> cases{
        {"0 days is today", {"0"}, "12/31/26", "  0"},
        {"365 is a year back, 366 asked again", {"366", "365"}, "12/31/25", "365"},
        {"a date of last year", {"120125"}, "12/01/25", "395"},
        {"after the work date, two years back, no date: asked again", {"010127", "123124", "1000", "0x", "123126"},
         "12/31/26", "  0"},
    };
    for (const CutOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 7 days, shown as 12/24/26, makes an answer of 0 visible as a change.
        Fixture f("\"  7  50       .01\"");
        qxt::Process p = f.Start();
        ASSERT_TRUE(p.WaitFor(kChoose));
        EXPECT_EQ(p.screen().Text(7, 51, 8), "12/24/26");
        p.Enter("7");
        for (const std::string& t : c.typed) {
            ASSERT_TRUE(p.WaitFor("Enter new cut off date (or number of days):"));
            ASSERT_TRUE(p.WaitForInput());
            p.Enter(t);
        }
        ASSERT_TRUE(p.WaitFor(kChoose));
        ASSERT_TRUE(p.WaitForInput());
        // The question must be gone from the screen, which shows that the last answer was taken
        // and not asked again.
        EXPECT_FALSE(p.screen().Contains("Enter new cut off date"));
        EXPECT_EQ(p.screen().Text(7, 51, 8), c.shown);
        p.Enter("");
        ASSERT_TRUE(p.WaitFor(kPermanent));
        p.Enter("Y");
        ASSERT_TRUE(p.ExitsWith(0));
        // The opening quotation mark and the three day columns make up these four characters.
        EXPECT_EQ(Record(f.inst, 13).substr(0, 4), "\"" + std::string(c.days));
    }
}

TEST(Qxdm, AQuotedMessageIsRefusedAndBadNumbersAskedAgain)
{
    Fixture f;
    qxt::Process p = f.Start();
    // Messages are stored between quotation marks, so one typed inside a message is refused and
    // the question comes back.
    ASSERT_TRUE(qxt::Follow(p, {{kChoose, "6"}, {"Enter NEW Last Payment message:", "SAY \"HI\""}}));
    ASSERT_TRUE(p.WaitFor("Enter NEW Last Payment message:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_NE(p.Output().find("PLEASE DO NOT USE QUOTATION MARKS "), std::string::npos);
    // A cycle of -5 and balances of "ten" and -1 are asked again, but a balance of 0 is accepted.
    // 12 is no item, so the menu returns.
    ASSERT_TRUE(qxt::Follow(p, {{"Enter NEW Last Payment message:", "SAY HI"},
                                {kChoose, "8"},
                                {"Enter the number of days in your billing cycle:", "-5"},
                                {"Enter the number of days in your billing cycle:", "7"},
                                {kChoose, "9"},
                                {"Enter the minimum balance to be billed:", "ten"},
                                {"Enter the minimum balance to be billed:", "-1"},
                                {"Enter the minimum balance to be billed:", "0"},
                                {kChoose, "12"},
                                {kChoose, ""},
                                {kPermanent, "Y"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Record(f.inst, 7), "\"SAY HI\"");
    // Y is written out although the starting record had no 18th column: a missing one counts as
    // yes.
    EXPECT_EQ(Record(f.inst, 13), "\"  0  70         0Y\"");
}

TEST(Qxdm, LeavingWithoutAChangeOrAnsweringNWritesNothing)
{
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed, then N" : "nothing changed");
        Fixture f("");  // no record 13: the default criteria
        const auto before = f.inst.ReadFile("A:NOTES");
        qxt::Process p = f.Start();
        ASSERT_TRUE(p.WaitFor(kChoose));
        ASSERT_TRUE(p.WaitForInput());
        const qxt::Screen& s = p.screen();
        EXPECT_EQ(s.Text(5, 9, 7), "OVER 30");
        EXPECT_EQ(s.Text(5, 51, 9), "THANK YOU");
        EXPECT_EQ(s.Text(7, 51, 8), "12/31/26");
        EXPECT_EQ(s.Text(9, 51, 6), "5 days");
        EXPECT_EQ(s.Text(11, 51, 8), "   $0.01");
        EXPECT_EQ(s.Text(13, 51, 28), "Hold charges pending payment");
        EXPECT_EQ(s.Text(16, 51, 3), "YES");
        // Item 11 makes a real change to discard. X is neither Y nor N, so the question is
        // repeated before N drops the change.
        if (change) {
            ASSERT_TRUE(qxt::Follow(p, {{kChoose, "11"}, {kChoose, ""}, {kPermanent, "X"}, {kPermanent, "N"}}));
        } else {
            p.Enter("");
        }
        ASSERT_TRUE(p.ExitsWith(0));
        // The whole file is compared, so a record 13 added with the default criteria would fail
        // here too.
        EXPECT_EQ(f.inst.ReadFile("A:NOTES"), before);
        const auto rec = f.inst.Recorded("QXPS");
        ASSERT_TRUE(rec);
        EXPECT_EQ(rec->block.ProgramCode, "PS");
    }
}

}  // namespace
