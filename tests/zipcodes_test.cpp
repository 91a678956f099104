// The zip-code list: the dialogue that records a zip not in the list, run on
// scripted keys, with two stations adding the same zip, the one-time choice,
// a full list and a list that is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "reflists/zipcodes.h"

namespace fs = std::filesystem;

namespace {

// Runs the zip-code list on real files, with scripted keys as standard input and the screen output
// caught in a file. SetUp lays down a list of one zip, an index with its entry and a free lock. A
// test then calls a lookup or the recording dialogue and checks the result, the text shown and the
// bytes on disk. Names such as A:ZIP, used by the program, and paths such as A/ZIP, used by the
// tests, reach the same files. The lock record has to read 0 again after an add, whether or not
// anything was written.
constexpr auto Rec = qxt::FixedRecord;

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::ChainCommon& b = qx::Block();
        // The block is shared by the whole process, so it is reset first; otherwise a setting such
        // as the list limit of 2 would carry over into later tests.
        b = qx::ChainCommon{};
        b.SystemFileDrive = "A";
        b.TerminalNumber = "1";
        b.SingleUser = 2;  // shared: the lock is really taken and given back
        b.ListLimit = 500;
        b.TimingFactor = 0;
        b.CursorLeadIn = "ANSI";
        b.RowOffset = b.ColumnOffset = 1;
        // The value 0 in the lock record means that no terminal holds it.
        Write("A/ZIPLOCK", Rec("\"0\"", 10));
        Write("A/ZIP", Rec("\"RENO, NV 89501\"", 30));
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        // The entry points to data record 1, the line just written to the list. The two files are
        // filled separately here, so they must be kept in step by hand.
        qx::InsertIndexEntry("A:ZIPINDX", "RENO, NV 89501", 1);
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the program opens it. Old contents are replaced.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Holder()
    {
        std::string h;
        // The lock is read through the program's own record routines, on file number 1, which is
        // closed again so that the number is free for the next open.
        qx::OpenRecordFile("A:ZIPLOCK", 10, 1);
        qx::ReadRecord(1, 1, "s", {h});
        qx::CloseFile(1);
        return h;
    }
    // Data records of the index from head to tail.
    static std::vector<int> IndexOrder()
    {
        std::vector<int> out;
        qx::IndexFile ix;
        EXPECT_TRUE(ix.Open("A:ZIPINDX"));
        for (const qx::IndexPlace& p : ix.KeyOrder()) out.push_back(p.Entry.DataRecord);
        return out;
    }

    // Runs `body` with `keys` as the typed input and gives what it showed.
    std::string WithKeys(const std::string& keys, const std::function<void()>& body)
    {
        qx::Flush();
        int in[2];
        EXPECT_EQ(::pipe(in), 0);
        // All keys are written before anything reads them, which works only while they fit in the
        // pipe's buffer; a longer script would block here. Closing the write end then lets the
        // reader meet the end of input after the last key instead of waiting for more.
        EXPECT_EQ(::write(in[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        ::close(in[1]);
        const std::string outFile = (fs::path(scratch_.Path()) / "screen.out").string();
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int savedIn = ::dup(0), savedOut = ::dup(1);
        ::dup2(in[0], 0);
        ::dup2(out, 1);
        ::close(in[0]);
        ::close(out);
        body();
        // Flush before standard output is switched back, or the end of the dialogue would be
        // missing from the file.
        qx::Flush();
        ::dup2(savedIn, 0);
        ::dup2(savedOut, 1);
        ::close(savedIn);
        ::close(savedOut);
        return Read(outFile);
    }

    // The test framework builds a new fixture for each test, so each one has its own scratch
    // directory.
    qxt::ScratchDirectory scratch_;
};

TEST_F(ZipTest, TwoStationsAddTheSameZipOnce)
{
    // Both stations looked 94110 up and did not find it.
    EXPECT_EQ(qx::FindZipCode("94110"), 0);

    qx::Block().TerminalNumber = "2";
    qx::ZipResult second;
    // The answers are city, state, Y to confirm and B for a permanent record.
    std::string shown = WithKeys("SAN FRANCISCO\rCA\rY\rB\r", [&] { second = qx::LookUpZipCode("94110"); });
    EXPECT_NE(shown.find("That ZIP isn't in my Memory Banks yet.  Let's record it, now."), std::string::npos);
    EXPECT_NE(shown.find("B) PERMANENT"), std::string::npos);
    EXPECT_NE(shown.find(" Making a record -- "), std::string::npos);
    EXPECT_EQ(second.CityLine, "SAN FRANCISCO, CA 94110");
    // The link is the zip filled with zeros on the left to seven characters.
    EXPECT_EQ(second.ZipLink, "0094110");
    EXPECT_EQ(second.Record, 2);
    EXPECT_EQ(Holder(), "0");

    // Station 1 records it as well, with its own spelling: the re-scan under
    // the lock finds the line station 2 wrote.
    qx::Block().TerminalNumber = "1";
    qx::ZipResult first;
    // The recording routine is called directly, since a lookup would now find the zip and never
    // open the dialogue. The typed SF is dropped: the result and the list below keep station 2's
    // spelling.
    WithKeys("SF\rCA\rY\rB\r", [&] { first = qx::RecordNewZipCode("94110"); });
    EXPECT_EQ(first.CityLine, "SAN FRANCISCO, CA 94110");
    EXPECT_EQ(first.ZipLink, "0094110");
    EXPECT_EQ(first.Record, 2);
    EXPECT_EQ(Holder(), "0");

    EXPECT_EQ(Read("A/ZIP"), Rec("\"RENO, NV 89501\"", 30) + Rec("\"SAN FRANCISCO, CA 94110\"", 30));
    // The index is ordered by the city line, and RENO comes before SAN FRANCISCO.
    EXPECT_EQ(IndexOrder(), (std::vector<int>{1, 2}));
    qx::IndexFile ix;
    ASSERT_TRUE(ix.Open("A:ZIPINDX"));
    EXPECT_EQ(ix.EntryCount(), 2) << "one index entry for the zip";

    // Later lookups find it without a dialogue.
    qx::ZipResult again = qx::LookUpZipCode("94110");
    EXPECT_EQ(again.CityLine, "SAN FRANCISCO, CA 94110");
    EXPECT_EQ(again.ZipLink, "0094110");
}

TEST_F(ZipTest, DialogueAnswersThatWriteNothing)
{
    // Two outcomes are covered. One time only gives a usable city line with the link ZZZZZZZ and
    // record 0. A refusal or an empty answer gives an empty line, though the link is still built
    // from the zip. As no row writes anything, all of them can use the same zip.
    struct {
        const char* name;
        const char* keys;
        qx::ZipDialogue how;
        const char* line;   // city line given back
        const char* link;
        const char* shown;  // a text the dialogue showed
    } table[] = {
        {"one time only", "OAKLAND\rCA\rY\rA\r", {}, "OAKLAND, CA 94601", "ZZZZZZZ", "A) ONE TIME ONLY"},
        {"a state of 1 or 3 characters is asked again", "OAKLAND\rC\rCAL\rCA\rY\rA\r", {},
         "OAKLAND, CA 94601", "ZZZZZZZ", "2 CHARACTERS, PLEASE - "},
        {"not confirmed", "OAKLAND\rCA\rN\r", {}, "", "0094601", "Is this the CORRECT City, State & Zip? "},
        {"no city", "\r", {}, "", "0094601", "Enter CITY (ONLY): "},
        {"no state", "OAKLAND\r\r", {}, "", "0094601", "Enter STATE: "},
    };
    // The files are compared whole with these copies after each row, so even a change that leaves
    // the zip unfound would show.
    const std::string zip = Read("A/ZIP"), index = Read("A/ZIPINDX");
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        qx::ZipResult z;
        std::string shown = WithKeys(t.keys, [&] { z = qx::RecordNewZipCode("94601", t.how); });
        EXPECT_EQ(z.CityLine, t.line);
        EXPECT_EQ(z.ZipLink, t.link);
        EXPECT_EQ(z.Record, 0);
        EXPECT_NE(shown.find(t.shown), std::string::npos) << shown;
        EXPECT_EQ(Read("A/ZIP"), zip);
        EXPECT_EQ(Read("A/ZIPINDX"), index);
        EXPECT_EQ(Holder(), "0");
    }
}

TEST_F(ZipTest, PermanentOnlyAndTheInsuranceWording)
{
    qx::ZipDialogue permanent;
    permanent.PermanentOnly = true;
    qx::ZipResult z;
    // The script ends after Y because this dialogue does not ask for A or B; the record is always
    // permanent.
    std::string shown = WithKeys("OAKLAND\rCA\rY\r", [&] { z = qx::RecordNewZipCode("94601", permanent); });
    EXPECT_EQ(shown.find("A) ONE TIME ONLY"), std::string::npos) << "no choice";
    EXPECT_EQ(z.CityLine, "OAKLAND, CA 94601");
    EXPECT_EQ(z.Record, 2);

    qx::ZipDialogue insurer;
    insurer.InsuranceCompany = true;
    // The single N is refused and the state asked again. This dialogue has no A or B question
    // either.
    shown = WithKeys("ALBANY\rN\rNY\rY\r", [&] { z = qx::RecordNewZipCode("12201", insurer); });
    EXPECT_NE(shown.find("Enter CITY (ONLY):   "), std::string::npos);
    EXPECT_NE(shown.find("Enter STATE (2-letters only):   "), std::string::npos);
    EXPECT_NE(shown.find("SORRY, 2 CHARACTERS PLEASE. "), std::string::npos);
    EXPECT_NE(shown.find("Making a record -- "), std::string::npos);
    EXPECT_EQ(shown.find("A) ONE TIME ONLY"), std::string::npos);
    EXPECT_EQ(z.CityLine, "ALBANY, NY 12201");
    EXPECT_EQ(z.Record, 3);
    // ALBANY is record 3, OAKLAND 2 and RENO 1: records are added at the end of the list, and only
    // the index is in alphabetical order.
    EXPECT_EQ(IndexOrder(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Holder(), "0");
}

TEST_F(ZipTest, AFullListShowsTheMessageAndWritesNothing)
{
    // Two records already fill a list with this limit, so the third is refused.
    qx::Block().ListLimit = 2;
    Write("A/ZIP", Rec("\"RENO, NV 89501\"", 30) + Rec("\"OAKLAND, CA 94601\"", 30));
    const std::string zip = Read("A/ZIP"), index = Read("A/ZIPINDX");
    qx::ZipDialogue insurer;
    insurer.InsuranceCompany = true;
    // The messages differ by one blank after the count, so each dialogue needs its own text. The
    // insurer's script has no B, as that dialogue asks no such question.
    struct {
        qx::ZipDialogue how;
        const char* keys;
        const char* message;
    } table[] = {
        {{}, "SAN FRANCISCO\rCA\rY\rB\r", "THE ZIP CODE LIST IS FULL ( 2 ZIP CODES)"},
        {insurer, "SAN FRANCISCO\rCA\rY\r", "THE ZIP CODE LIST IS FULL ( 2  ZIP CODES)"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.message);
        qx::ZipResult z;
        std::string shown = WithKeys(t.keys, [&] { z = qx::LookUpZipCode("94110", t.how); });
        EXPECT_NE(shown.find(t.message), std::string::npos) << shown;
        EXPECT_EQ(z.CityLine, "");
        EXPECT_EQ(Read("A/ZIP"), zip);
        EXPECT_EQ(Read("A/ZIPINDX"), index);
        EXPECT_EQ(Holder(), "0");
    }
}

TEST_F(ZipTest, AMissingListOrIndexIsCreatedAtAnAdd)
{
    for (const char* missing : {"A/ZIP", "A/ZIPINDX"}) {
        SCOPED_TRACE(missing);
        // The framework calls SetUp once per test, so the second round restores the starting files
        // itself. TearDown is the inherited one, which does nothing.
        TearDown();
        SetUp();
        fs::remove(missing);
        qx::ZipResult z;
        WithKeys("FRESNO\rCA\rY\rB\r", [&] { z = qx::RecordNewZipCode("93650"); });
        EXPECT_EQ(z.CityLine, "FRESNO, CA 93650");
        EXPECT_EQ(Holder(), "0");
        std::string line;
        EXPECT_EQ(qx::FindZipCode("93650", &line), z.Record);
        EXPECT_EQ(line, "FRESNO, CA 93650");
        // Every line of the list is in the index.
        std::vector<int> all;
        // Records 1 up to the new one must each have one entry. When only the index is missing,
        // the list still holds RENO, so an index made with just the new zip would fail here.
        for (int r = 1; r <= z.Record; ++r) all.push_back(r);
        std::vector<int> order = IndexOrder();
        // The index gives records in city order, FRESNO before RENO, so they are sorted before the
        // comparison with the counted numbers.
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, all);
    }
}

TEST_F(ZipTest, PickListAnswerAndTheLookUpLimit)
{
    qx::ZipResult z = qx::ZipFromRecord(1);
    EXPECT_EQ(z.CityLine, "RENO, NV 89501");
    EXPECT_EQ(z.ZipLink, "0089501");
    // Record 0, like a number past the end, gives an empty city line and no error.
    EXPECT_EQ(qx::ZipFromRecord(0).CityLine, "");
    EXPECT_EQ(qx::ZipFromRecord(7).CityLine, "") << "a record that does not exist";
    // The list goes only now, because the calls above read it.
    fs::remove("A/ZIP");
    EXPECT_EQ(qx::FindZipCode("89501"), 0) << "a missing list is not found";

    // The lookup reads 32000 records: a zip in record 32001 is not found.
    std::string big;
    for (int r = 1; r <= 32000; ++r) big += Rec("\"RENO, NV 89501\"", 30);
    Write("A/ZIP", big + Rec("\"UKIAH, CA 95482\"", 30));
    EXPECT_EQ(qx::FindZipCode("95482"), 0);
    // The same line fills records 1 to 32000, and the first match is the one given. It also shows
    // that the file itself can be read, so the 0 above comes from the limit.
    EXPECT_EQ(qx::FindZipCode("89501"), 1);
}

}  // namespace
