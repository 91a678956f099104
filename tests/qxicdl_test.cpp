// The diagnosis-code and drug-code programs, driven through one table of the
// two: additions with their records and index, the duplicate check, changes
// that move or keep the index entry, deletion and reuse, a full list, the
// exit through the real index rebuild, and the ways in that end at once.
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "shell/sysparam.h"

namespace {

constexpr auto Rec = qxt::FixedRecord;

// Holds what differs between the two programs. The tests reach it through L(), so one test body
// serves both lists.
struct ListProgram {
    std::string name;        // "QXIC"
    std::string code;        // "IC"
    std::string data, index, lock;
    int length;              // data record length
    int textWidth;
    std::string title;
    std::string codePrompt, textPrompt;
    std::string indexNumber;
    std::string full;
    std::string changePrompt;
    std::string printHeading;
};

// The rows are filled by position, and most fields are strings: two swapped texts would still
// compile and show up only as failing tests.
const ListProgram kPrograms[] = {
    {"QXIC", "IC", "A:ICD", "A:ICDINDX", "A:ICDLOCK", 42, 27,
     "I C D   D i a g n o s i s   C o d e s", "Enter ICD CODE number: ",
     "Enter ICD description:            ", "The Index Number for this ICD is",
     "The List of ICD Codes is FULL (500)",
     "Enter the INDEX NUMBER of the ICD code you wish to CHANGE (X to exit):",
     " INDEX   ICD CODE      DESCRIPTION"},
    {"QXDL", "DL", "A:DRUGS", "A:DRGINDX", "A:DRGLOCK", 40, 20, "D r u g   C o d e s",
     "Enter DRUG CODE:        ", "Enter DRUG NAME:                   ",
     "The Index Number for this drug is", "The List of Drugs is FULL (500)",
     "Enter the NUMBER of the DRUG CODE you wish to CHANGE (X to exit): ",
     " INDEX   DRUG CODE     NAME"},
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the row; it has to stay in the namespace of ListProgram.
void PrintTo(const ListProgram& p, std::ostream* os) { *os << p.name; }

class CodeListProgramTest : public ::testing::TestWithParam<ListProgram> {
protected:
    void SetUp() override
    {
        // The doubles stand at the two places a program can end up. Recorded later tells which was
        // reached, from which caller and with what block.
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        ASSERT_TRUE(inst.WithLayer([] {
            qx::SysParams p;
            qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
            p.timingFactor = 0;
            qx::WriteSysParams(p);
        }));
        // Runs to its end before a test starts. The first test reaches the menu without writing a
        // list or index of its own, which relies on the files this leaves behind.
        qxt::Process p = inst.Start("QXNEWINS");
        ASSERT_TRUE(p.ExitsWith(0));
        block.SingleUser = 2;
        // The lock test writes 2 as the holder, which is therefore another station.
        block.TerminalNumber = "1";
    }

    const ListProgram& L() const { return GetParam(); }

    // The block is handed over at the start, so a test that needs other values, such as a list
    // limit, must set them before this call.
    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start(L().name, o);
    }

    // The data record the program writes for (code, text).
    std::string DataRecord(const std::string& code, const std::string& text) const
    {
        // The code is filled with blanks to seven characters: "250.0" gets two. A longer code is
        // not allowed here, since the unsigned subtraction would wrap around.
        std::string c = code + std::string(7 - code.size(), ' ');
        return Rec("\"" + c + "\",\"" + text + "\"", L().length);
    }

    std::string Data() const { return inst.ReadFile(L().data).value_or("<missing>"); }

    // Keys (data record, key) from head to tail of the index as it lies.
    std::vector<std::pair<int, std::string>> Walk() const
    {
        std::vector<std::pair<int, std::string>> out;
        EXPECT_TRUE(inst.WithLayer([&] {
            qx::IndexFile ix;
            // A failed assertion leaves only the lambda; the function then returns what it has
            // collected so far, here an empty list.
            ASSERT_TRUE(ix.Open(L().index));
            for (const auto& e : ix.KeyOrder()) out.emplace_back(e.Entry.DataRecord, e.Entry.Key);
        }));
        return out;
    }

    int IndexRecords() const
    {
        int n = 0;
        EXPECT_TRUE(inst.WithLayer([&] {
            qx::IndexFile ix;
            ASSERT_TRUE(ix.Open(L().index));
            // The next free record serves as a measure of size: three entries give 5. Removed
            // entries keep their place, so replacing one of the three gives 6.
            n = ix.NextFree();
        }));
        return n;
    }

    // Fills the list with `n` codes through the record layer, their index too.
    void Fill(int n)
    {
        ASSERT_TRUE(inst.WithLayer([&] {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(L().data, L().length, f);
            // Record numbers start at 1. The codes are not padded as in Write, because the
            // full-list test compares the files only with their own earlier state.
            for (int i = 1; i <= n; ++i)
                qx::WriteRecord(f, i, "ss", {"C" + std::to_string(i), "TEXT " + std::to_string(i)});
            qx::CloseFile(f);
            qx::RebuildIndexFiles(*qx::FindCodeList(L().code), L().data, L().index);
        }));
    }

    // Writes the list through the record layer, and its index.
    void Write(const std::vector<std::pair<std::string, std::string>>& codes)
    {
        ASSERT_TRUE(inst.WithLayer([&] {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(L().data, L().length, f);
            int i = 0;
            // The position in the list becomes the record number, which the tests type at the
            // prompts and expect from Walk. Codes are padded as in DataRecord, so records the
            // program leaves alone compare equal.
            for (const auto& [code, text] : codes)
                qx::WriteRecord(f, ++i, "ss", {code + std::string(7 - code.size(), ' '), text});
            // The file is closed before the index is built from it.
            qx::CloseFile(f);
            qx::RebuildIndexFiles(*qx::FindCodeList(L().code), L().data, L().index);
        }));
    }

    // Adds (code, text) from the menu and stays in the addition.
    void AddOne(qxt::Process& p, const std::string& code, const std::string& text, int expected)
    {
        // Expects the program at the code prompt and leaves it there, so calls can follow each
        // other; an empty answer then leads back to the menu. A failed assertion ends only this
        // helper, not the calling test.
        ASSERT_TRUE(Answer(p, code));
        ASSERT_TRUE(p.screen().Contains(L().textPrompt)) << p.Report();
        ASSERT_TRUE(Answer(p, text));
        ASSERT_TRUE(p.screen().Contains("Is this correct?"));
        ASSERT_TRUE(Answer(p, "Y"));
        // The blank after the number keeps an expected 1 from matching 10.
        ASSERT_TRUE(p.screen().Contains(L().indexNumber + " " + std::to_string(expected) + " "))
            << p.Report();
        ASSERT_TRUE(Answer(p, ""));  // Press RETURN when ready
        ASSERT_TRUE(p.screen().Contains(L().codePrompt)) << p.Report();
    }

    // From the menu through the warning to the choice of a code to change.
    void StartChange(qxt::Process& p)
    {
        ASSERT_TRUE(Answer(p, "CH"));
        ASSERT_TRUE(p.screen().Contains("WARNING: Changing ")) << p.Report();
        ASSERT_TRUE(Answer(p, ""));
        ASSERT_TRUE(p.screen().Contains(L().changePrompt)) << p.Report();
    }

    // Leaves the menu and checks the way through the real index rebuild.
    void Leave(qxt::Process& p)
    {
        ASSERT_TRUE(p.screen().Contains("Please enter your choice:")) << p.Report();
        // An empty choice leaves the menu. The program passes control to QXSRTIDX, which runs for
        // real, and that passes it to the double of QXMSLT; hence the caller checked below is
        // QXSRTIDX and not the list program.
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded("QXMSLT");
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->caller, "QXSRTIDX");
        EXPECT_EQ(rec->block.TransferCode, L().code);
        EXPECT_FALSE(inst.Recorded("QXTRAP"));
        EXPECT_EQ(inst.ReadFile(L().lock), Rec("\"0\"", 10)) << "the rebuild gave the lock back";
    }

    // Sends one line and waits until the program wants input again, so that screen checks after it
    // see the outcome of the answer. The result is returned so that the caller's ASSERT_TRUE
    // reports its own line.
    static ::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
    {
        p.Enter(text);
        return p.WaitForInput();
    }

    // These programs run for real: the two under test, the one SetUp needs and the index rebuild
    // that Leave passes through.
    qxt::Installation inst{std::vector<std::string>{"QXIC", "QXDL", "QXNEWINS", "QXSRTIDX"}};
    qx::ChainCommon block = qxt::DefaultBlock();
};

TEST_P(CodeListProgramTest, AddsCodesInKeyOrderAndRefusesADuplicate)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor(L().title));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    AddOne(p, "250.0", "MIGRAINE", 1);
    AddOne(p, "401.9", "ASTHMA", 2);
    // Eight characters, one too many. The program stays at the code prompt, so the next AddOne can
    // go on and still gets record 3.
    ASSERT_TRUE(Answer(p, "12345678"));
    EXPECT_NE(p.Output().find("SORRY, ONLY 7 CHARACTERS ALLOWED - "), std::string::npos);
    AddOne(p, "V20", "HEADACHE", 3);
    ASSERT_TRUE(Answer(p, "250.0"));
    EXPECT_NE(p.Output().find("SORRY, THIS CODE IS ALREADY USED. "), std::string::npos);
    ASSERT_TRUE(p.screen().Contains(L().codePrompt)) << "asked again";
    ASSERT_TRUE(Answer(p, ""));  // back to the menu

    EXPECT_EQ(Data(), DataRecord("250.0", "MIGRAINE") + DataRecord("401.9", "ASTHMA") +
                          DataRecord("V20", "HEADACHE"));
    using Entries = std::vector<std::pair<int, std::string>>;
    // The data file keeps the order of entry, while the index follows the description: record 2,
    // ASTHMA, comes first. The expected keys are eight characters wide, so ASTHMA carries two
    // blanks.
    EXPECT_EQ(Walk(), (Entries{{2, "ASTHMA  "}, {3, "HEADACHE"}, {1, "MIGRAINE"}}));
    EXPECT_EQ(IndexRecords(), 5) << "each addition inserted at once";

    ASSERT_TRUE(Answer(p, "VU"));
    const auto first = p.screen().Find("ASTHMA");
    const auto last = p.screen().Find("MIGRAINE");
    ASSERT_TRUE(first && last) << p.Report();
    EXPECT_LT(first->row, last->row);
    ASSERT_TRUE(p.screen().Contains("End of List"));
    ASSERT_TRUE(Answer(p, "X"));
    ASSERT_TRUE(Answer(p, "PR"));
    ASSERT_TRUE(Answer(p, ""));  // the printer is ready
    const std::string printed = inst.ReadFile("PRINTER1").value_or("");
    EXPECT_NE(printed.find(L().printHeading), std::string::npos) << printed;
    const auto asthma = printed.find("ASTHMA"), migraine = printed.find("MIGRAINE");
    EXPECT_LT(asthma, migraine);
    // Needed beside the comparison above: a missing MIGRAINE gives npos, the largest value, and
    // any found position would count as lying before it.
    EXPECT_NE(migraine, std::string::npos);
    Leave(p);
    // The rebuild on the way out must arrive at the same order as the single insertions did.
    EXPECT_EQ(Walk(), (Entries{{2, "ASTHMA  "}, {3, "HEADACHE"}, {1, "MIGRAINE"}}));
}

TEST_P(CodeListProgramTest, ChangesMoveTheIndexEntryAndAskAgainForNoRecord)
{
    Write({{"250.0", "MIGRAINE"}, {"401.9", "ASTHMA"}, {"V20", "HEADACHE"}});
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    StartChange(p);
    // The list has three records, so 4 is the first number past its end; -1 and 999 lie further
    // out on either side.
    for (const char* none : {"-1", "999", "4"}) {
        ASSERT_TRUE(Answer(p, none));
        EXPECT_FALSE(p.screen().Contains("Is this the one")) << none;
        ASSERT_TRUE(p.screen().Contains(L().changePrompt)) << none << p.Report();
    }
    // The code alone: the entry is removed and inserted again with its key.
    ASSERT_TRUE(Answer(p, "2"));
    ASSERT_TRUE(p.screen().Contains("Is this the one you wish to CHANGE? ")) << p.Report();
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(Answer(p, "493.9"));
    // S keeps a field as it is: here the description, in the next change the code.
    ASSERT_TRUE(Answer(p, "S"));
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(p.screen().Contains(L().changePrompt)) << "the page again" << p.Report();
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Walk(), (Entries{{2, "ASTHMA  "}, {3, "HEADACHE"}, {1, "MIGRAINE"}}));
    EXPECT_EQ(IndexRecords(), 6) << "one entry more: the old one is marked removed";
    // The description: the entry moves in key order.
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(Answer(p, "S"));
    ASSERT_TRUE(Answer(p, "ANGINA"));
    ASSERT_TRUE(Answer(p, "Y"));
    // Read while the program is still running, so the change must reach the index file at once and
    // not only through the rebuild at the exit.
    EXPECT_EQ(Walk(), (Entries{{1, "ANGINA  "}, {2, "ASTHMA  "}, {3, "HEADACHE"}}));
    ASSERT_TRUE(Answer(p, "X"));
    EXPECT_EQ(Data(), DataRecord("250.0", "ANGINA") + DataRecord("493.9", "ASTHMA") +
                          DataRecord("V20", "HEADACHE"));
    Leave(p);
}

TEST_P(CodeListProgramTest, ADeletedRecordIsReusedByTheNextAddition)
{
    Write({{"250.0", "MIGRAINE"}, {"401.9", "ASTHMA"}, {"V20", "HEADACHE"}});
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "DE"));
    ASSERT_TRUE(p.screen().Contains("WARNING: Deleting ")) << p.Report();
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "2"));
    ASSERT_TRUE(p.screen().Contains("Is this the one you wish to DELETE? ")) << p.Report();
    ASSERT_TRUE(Answer(p, "Y"));
    // Choosing the same number again is refused with a message, and the record stays deleted.
    ASSERT_TRUE(Answer(p, "2"));
    EXPECT_NE(p.Output().find("INDEX # 2 ALREADY HAS BEEN DELETED."), std::string::npos);
    ASSERT_TRUE(Answer(p, "X"));
    // A deleted record stays in place with an asterisk in both fields, so the records after it
    // keep their numbers; only its index entry goes.
    EXPECT_EQ(Data(), DataRecord("250.0", "MIGRAINE") + Rec("\"*\",\"*\"", L().length) +
                          DataRecord("V20", "HEADACHE"));
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Walk(), (Entries{{3, "HEADACHE"}, {1, "MIGRAINE"}}));
    ASSERT_TRUE(Answer(p, "AD"));
    // The expected number is 2 and not 4: the addition takes the deleted record before the file
    // grows.
    AddOne(p, "401.9", "ASTHMA", 2);
    ASSERT_TRUE(Answer(p, ""));
    EXPECT_EQ(Data(), DataRecord("250.0", "MIGRAINE") + DataRecord("401.9", "ASTHMA") +
                          DataRecord("V20", "HEADACHE"));
    Leave(p);
}

TEST_P(CodeListProgramTest, AFullListWritesNothing)
{
    block.ListLimit = 500;
    Fill(500);
    // Taken before the start, so that any write to either file during the refused addition shows
    // up.
    const std::string data = Data(), index = *inst.ReadFile(L().index);
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(Answer(p, "AD"));
    ASSERT_TRUE(Answer(p, "NEW"));
    ASSERT_TRUE(Answer(p, "NEW TEXT"));
    // The limit shows only now: code, description and confirmation are all asked for before the
    // addition is refused.
    ASSERT_TRUE(Answer(p, "Y"));
    EXPECT_NE(p.Output().find(L().full), std::string::npos) << p.Report();
    ASSERT_TRUE(p.screen().Contains("Please enter your choice:")) << "back at the menu";
    EXPECT_EQ(Data(), data);
    EXPECT_EQ(*inst.ReadFile(L().index), index);
    Leave(p);
}

TEST_P(CodeListProgramTest, AMissingIndexGoesToTheRebuildAtOnceAndAMissingListIsMade)
{
    Write({{"250.0", "MIGRAINE"}});
    ASSERT_TRUE(inst.DeleteFile(L().index));
    qxt::Process p = Start();
    ASSERT_TRUE(p.ExitsWith(0));
    // Without an index the program must leave before it ever shows the menu.
    EXPECT_EQ(p.Output().find("Please enter your choice:"), std::string::npos);
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    // The added X sets this way out apart from Leave, where the plain code arrives.
    EXPECT_EQ(rec->block.TransferCode, L().code + "X");
    using Entries = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(Walk(), (Entries{{1, "MIGRAINE"}}));

    // Now the list is gone while the rebuilt index remains; this time the program makes the file
    // and goes on to the menu.
    ASSERT_TRUE(inst.DeleteFile(L().data));
    qxt::Process q = Start();
    ASSERT_TRUE(q.WaitFor("Please enter your choice:"));
    ASSERT_TRUE(inst.Exists(L().data));
    Leave(q);
}

TEST_P(CodeListProgramTest, ALockHeldElsewhereLeavesForTheSelectionList)
{
    inst.WriteFile(L().lock, Rec("\"2\"", 10));
    const std::string data = Data();
    qxt::Process p = Start();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO FILE"), std::string::npos) << p.Report();
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    // The caller is the list program itself, so the index rebuild was not run in between.
    EXPECT_EQ(rec->caller, L().name);
    EXPECT_EQ(Data(), data);
    // The other station's lock must survive; resetting it on the way out would open the list while
    // that station still holds it.
    EXPECT_EQ(inst.ReadFile(L().lock), Rec("\"2\"", 10));
}

// Runs each test once per row and ends its name with the program's, for example QXIC. GoogleTest
// requires these names to be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Programs, CodeListProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.param.name; });

}  // namespace
