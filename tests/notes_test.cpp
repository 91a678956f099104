// The practice notes file: what missing, never-written and short records
// read as, and that a count is never written back stale.
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/notes.h"

namespace {

namespace notes = qx::notes;

// One record of 250 bytes holding `text`.
std::string Rec(const std::string& text) { return qxt::FixedRecord(text, 250); }

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override { qx::Block() = qxt::DefaultBlock(); }
    qxt::Installation inst{std::vector<std::string>{}};
};

TEST_F(NotesTest, MissingHoleShortAndBlankRecordsReadAsDocumented)
{
    // Record 1 written, 2 holds one field of two, 3 is blank, 4 never written
    // (a hole), 5 holds an end-of-data mark, 7 written; 8 lies past the end.
    std::string file = Rec("\"123126\",12.5") + Rec("4") + Rec("") + std::string(250, '\0') +
                       Rec("\x1a") + Rec("\"x\"") + Rec("\"last\"");
    inst.WriteFile("A:NOTES", file);
    ASSERT_TRUE(inst.WithLayer([&] {
        auto run = notes::ReadBillingRun();
        EXPECT_TRUE(run.present);
        EXPECT_EQ(run.date, "123126");
        EXPECT_EQ(run.total, 12.5);

        auto c = notes::ReadCounts();
        EXPECT_TRUE(c.present) << "a short record is present";
        EXPECT_EQ(c.doctors, 4);
        EXPECT_EQ(c.dataDisks, 0) << "its missing field reads as 0";
        EXPECT_EQ(notes::ReadDoctorCount(), 4);

        EXPECT_EQ(notes::ReadStatementMessage(1), "") << "blank record";
        EXPECT_EQ(notes::ReadStatementMessage(2), "") << "hole";
        EXPECT_EQ(notes::ReadStatementMessage(3), "") << "end-of-data mark";
        EXPECT_EQ(notes::ReadLastPaymentMessage(), "last");
        auto ins = notes::ReadInsuranceMessage();
        EXPECT_EQ(ins, (notes::InsuranceMessage{"", "", ""})) << "past the end";

        std::string s = "junk";
        EXPECT_TRUE(notes::ReadNotesRecord(3, "s", {s})) << "a blank record is present";
        EXPECT_EQ(s, "");
        s = "junk";
        EXPECT_FALSE(notes::ReadNotesRecord(4, "s", {s})) << "a hole is missing";
        EXPECT_EQ(s, "");
        EXPECT_FALSE(notes::ReadNotesRecord(5, "s", {s})) << "^Z is missing";
        double r = 7;
        EXPECT_FALSE(notes::ReadNotesRecord(15, "sr", {s, r})) << "past the end is missing";
        EXPECT_EQ(r, 0);
        auto fp = notes::ReadFormsPrinting();
        EXPECT_FALSE(fp.present);
        EXPECT_EQ(fp.holder, "");
    }));
}

TEST_F(NotesTest, WritingOneCountKeepsTheOtherAsTheFileHoldsItNow)
{
    inst.WriteFile("A:NOTES", Rec("\"010126\",0") + Rec("1,7"));
    ASSERT_TRUE(inst.WithLayer([&] {
        auto before = notes::ReadCounts();  // what a program read at its start
        EXPECT_EQ(before.dataDisks, 7);
        // Another station adds a data disk meanwhile.
        notes::WriteDataDiskCount(8);
        notes::WriteDoctorCount(2);
        auto after = notes::ReadCounts();
        EXPECT_EQ(after.doctors, 2);
        EXPECT_EQ(after.dataDisks, 8);
        // Writing past the end extends the file; the records between are holes.
        notes::WriteEmptyFormsPrinting();
        auto fp = notes::ReadFormsPrinting();
        EXPECT_TRUE(fp.present);
        EXPECT_EQ(fp.holder, "");
        std::string s;
        EXPECT_FALSE(notes::ReadNotesRecord(13, "s", {s}));
    }));
    auto bytes = inst.ReadFile("A:NOTES");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 15u * 250u);
    EXPECT_EQ(bytes->substr(250, 250), Rec("2,8"));
}

}  // namespace
