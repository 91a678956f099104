// The alphabetised patient list as a user meets it: AL over a practice with
// deleted, lower-case, digit-led and equal names (exact files, the same at
// a capacity of three lines, a search that lists nobody twice), a run
// stopped at any write, the list printed for one doctor with addresses, and
// the program run from the prompt.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/lookup.h"
#include "shell/sysparam.h"

namespace {

namespace pt = qx::patients;
using qxt::Step;
constexpr auto Rec = qxt::FixedRecord;

const std::string kDoctor1 = "\"DR ONE\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
const std::string kDoctor2 = "\"JANE ROE MD\",\"\",\"2 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";

// 40 patients: patient k is name k-1 of this table; doctor 2 for every
// third; patients 4 and 18 deleted afterwards.
const std::vector<std::string> kNames = {
    "SMITH, ZOE", "smith, amy", "SMITH, AMY", "SMITH, Amy", "SANDS, BO",  "ADAMS, RAY", "BROWN, UMA", "4TH, MAN",
    "XU, SAL",    "ZED, TOM",   "EVANS, VI",  "FORD, WES",  "GRAY, AL",   "HILL, BO",   "IVES, CY",   "JAMES, DI",
    "KING, ED",   "LANE, FLO",  "MOSS, GIL",  "NASH, HAL",  "OWEN, IDA",  "PAGE, JO",   "QUINN, KAY", "ROSS, LEE",
    "TATE, MO",   "UNDER, NED", "VANCE, OLA", "WEST, PIA",  " BLANK, AL", "SAGE, HAL",  "SAGE, HAL",  "sage, hal",
    "CLARK, ABE", "DAVIS, BEA", "ALLEN, CAL", "BAKER, DEB", "COOK, EDE",  "DUNN, FAY",  "EATON, GUS", "FOX, HOPE"};

struct Practice {
    qxt::Installation inst{std::vector<std::string>{"QXAL"}};
    qxt::PatientData data{inst};
    std::vector<long> recs;

    explicit Practice(std::size_t count = kNames.size())
    {
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
        const std::string filler = Rec("", 255);
        inst.WriteFile("A:DOCTORS", Rec(kDoctor1, 255) + filler + filler + filler + Rec(kDoctor2, 255) +
                                        filler + filler + filler);
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30) + Rec("\"LONGVIEW HEIGHTS, IL 62702\"", 30));
        for (std::size_t i = 0; i < count; ++i) {
            qxt::NewPatient p;
            p.name = kNames[i];
            p.birth = i % 5 == 4 ? "" : "0" + std::to_string(1 + i % 9) + "1" + std::to_string(i % 10) + "6" +
                                            std::to_string(i % 10);
            p.doctor = i % 3 == 2 ? 2 : 1;
            p.address = std::to_string(i + 1) + " OAK ST";
            if (i % 4 == 1) p.zip = "0062701";
            if (i % 4 == 3) p.zip = "0062702";
            if (i == 30) {
                p.zip = "ZZZZZZZ";
                p.cityLine = "SHELBYVILLE, IL 62565";
            }
            p.homePhone = i % 2 ? "217-555-0100" : "";
            p.medicalRecord = i % 3 == 2 ? "MR" + std::to_string(100 + i) : "";
            recs.push_back(data.Add(p));
        }
        if (count == kNames.size()) {
            data.Delete(recs[3]);
            data.Delete(recs[17]);
        }
    }

    qxt::Process Start(qxt::RunOptions o = {}) const
    {
        o.block = qxt::PatientBlock();
        return inst.Start("QXAL", o);
    }
};

// The alphabetised files (drive F).
qxt::Files AlphaFiles(const qxt::Installation& inst)
{
    qxt::Files out;
    for (const auto& [name, bytes] : qxt::Snapshot(inst))
        if (name.rfind("F/", 0) == 0) out[name] = bytes;
    return out;
}

// Options with the sort's memory lowered to `bytes` (3662: three lines).
qxt::RunOptions Memory(const char* bytes)
{
    qxt::RunOptions o;
    o.env = {{"QX_ALPHA_MEMORY", bytes}};
    return o;
}

::testing::AssertionResult RunAl(const Practice& p, qxt::RunOptions o = {})
{
    qxt::Process q = p.Start(o);
    const auto r = qxt::Follow(q, {{"Please enter your choice:", "AL"}, {"Please enter your choice:", ""}});
    if (!r) return r;
    return q.ExitsWith(0);
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += Rec("\"" + l + "\"", pt::kGroupLineLength);
    return out;
}

TEST(AlphabetisedList, AlListsEveryPatientInItsGroupOnceWhateverTheCapacity)
{
    Practice p;
    ASSERT_TRUE(RunAl(p));
    ASSERT_TRUE(p.inst.Recorded("QXMSLT"));
    const qxt::Files files = AlphaFiles(p.inst);

    // The lower-case names in the group of their upper-cased letter, equal
    // names by their birth dates then as stored; the deleted one left out.
    EXPECT_EQ(files.at("F/S"), Lines({"SAGE, HAL               /  /  0230   ",
                                      "SAGE, HAL             04/10/600131   ",
                                      "sage, hal             05/11/610132   ",
                                      "SANDS, BO               /  /  015    ",
                                      "smith, amy            02/11/61012    ",
                                      "SMITH, AMY            03/12/62023    ",
                                      "SMITH, ZOE            01/10/60011    "}));
    EXPECT_EQ(files.at("F/WXYZ"), Lines({"WEST, PIA             01/17/670128   ",
                                         "XU, SAL               09/18/68029    ",
                                         "ZED, TOM                /  /  0110   "}));
    EXPECT_EQ(files.at("F/L"), "");  // its one patient deleted
    // Counters of the 17 groups; the two deleted and the two names without a
    // first letter (4TH, " BLANK") counted together, so 40 are covered.
    EXPECT_EQ(files.at("F/CONTROL"),
              "3\r\n3\r\n3\r\n3\r\n5\r\n2\r\n3\r\n3\r\n1\r\n2\r\n3\r\n3\r\n2\r\n8\r\n2\r\n3\r\n4\r\n4\r\n"
              "\"NEW\",\"\"\r\n\"123126\"\r\n");
    // ":ALPHA": the record numbers in group order (patient + 1).
    std::string alpha;
    for (int rec : {7,  36, 37, 8,  34, 38, 35, 39, 40, 12, 13, 41, 14, 15, 16, 17, 18, 20,
                    21, 22, 23, 24, 25, 31, 32, 33, 6,  3,  4,  2,  26, 27, 28, 29, 10, 11})
        alpha += Rec(std::to_string(rec), 10);
    EXPECT_EQ(files.at("F/ALPHA"), alpha);

    // The same bytes when three lines fit in memory (runs and a merge).
    p.inst.WriteFile("F:CONTROL", "");
    ASSERT_TRUE(RunAl(p, Memory("3662")));
    EXPECT_EQ(qxt::FileDifferences(files, AlphaFiles(p.inst)), "");

    // A search after three more patients (the first two at the deleted
    // numbers 4 and 18, so their lines are appended to the group): everyone
    // once, lists and tail alike.
    p.data.Add({.name = "SMITH, NEW"});
    p.data.Add({.name = "smith, low"});
    p.data.Add({.name = "SMITH, TAIL"});
    std::vector<long> found;
    p.data.With([&] {
        pt::NameSearch search("SMITH", 100);
        for (const pt::NameMatch& m : search.NextPage()) found.push_back(m.patient);
    });
    EXPECT_EQ(found, (std::vector<long>{2, 3, 1, 4, 18, 41}));
}

// Stopped at any write, the lists a search reads stay sound: each file is
// the old one or the new one whole, ":CONTROL" the old one until every
// other file is new; the next run clears what was left and makes the set.
TEST(AlphabetisedList, ARunStoppedAtAnyWriteLeavesTheOldListsWhole)
{
    qxt::FaultCase c;
    c.program = "QXAL";
    c.opts.block = qxt::PatientBlock();
    c.opts.env = {{"QX_ALPHA_MEMORY", "3662"}};
    c.programs = std::vector<std::string>{"QXAL"};
    c.fixture = [](qxt::Installation& inst) {
        qxt::PatientData data(inst);
        for (const char* n : {"SMITH, A", "BROWN, B", "SMITH, C", "STONE, D"}) data.Add({.name = n});
        data.Alphabetise();
        for (const char* n : {"SAND, E", "SMALL, F", "ADAMS, G", "SEED, H", "SUN, I"}) data.Add({.name = n});
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
    };
    c.steps = {{"Please enter your choice:", "AL"}, {"Please enter your choice:", ""}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        const qxt::Files now = AlphaFiles(*run.inst);
        bool allNew = true;
        for (const auto& [name, bytes] : now) {
            if (name.find(".$$$") != std::string::npos || name.find("ALFA") != std::string::npos) continue;
            const bool isOld = run.before->count(name) && run.before->at(name) == bytes;
            const bool isNew = run.reference->at(name) == bytes;
            EXPECT_TRUE(isOld || isNew) << name;
            if (name != "F/CONTROL") allNew = allNew && isNew;
        }
        for (const auto& [name, bytes] : *run.reference)
            if (name.rfind("F/", 0) == 0 && !now.count(name)) allNew = false;
        if (!allNew) {
            EXPECT_EQ(now.at("F/CONTROL"), run.before->at("F/CONTROL"));
        }
        // The next run makes the set and leaves nothing over.
        qxt::RunOptions o;
        o.block = qxt::PatientBlock();
        qxt::Process again = run.inst->Start("QXAL", o);
        ASSERT_TRUE(qxt::Follow(again, {{"Please enter your choice:", "AL"}, {"Please enter your choice:", ""}}));
        ASSERT_TRUE(again.ExitsWith(0));
        qxt::Files wanted;
        for (const auto& [name, bytes] : *run.reference)
            if (name.rfind("F/", 0) == 0) wanted[name] = bytes;
        EXPECT_EQ(qxt::FileDifferences(wanted, AlphaFiles(*run.inst)), "");
    });
    EXPECT_GT(sweep.writes, 20);
    EXPECT_NE(sweep.reference.at("F/S"), sweep.before.at("F/S"));
}

TEST(AlphabetisedList, PrintsOneDoctorsPatientsWithAddressesRecordNumbersAndBirthDates)
{
    Practice p(12);
    ASSERT_TRUE(RunAl(p));
    qxt::Process q = p.Start();
    ASSERT_TRUE(qxt::Follow(q, {{"Please enter your choice:", "PR"},
                                {"Enter Number you wish to change:", "4"},
                                {"Enter doctor number:", "2"},
                                {"Is this the correct doctor?", "Y"},
                                {"Enter Number you wish to change:", "1"},
                                {"Enter Number you wish to change:", "2"},
                                {"Enter Number you wish to change:", "3"}}));
    ASSERT_TRUE(q.WaitForInput());
    EXPECT_TRUE(q.screen().Contains("4) Print (View) by Doctor       2")) << q.screen().Dump();
    ASSERT_TRUE(qxt::Follow(q, {{"Enter Number you wish to change:", ""},
                                {"(X to exit)", ""},
                                {"Please enter your choice:", ""}}));
    ASSERT_TRUE(q.ExitsWith(0));
    // Doctor 2's patients in group order; a city line cut to its last 25.
    EXPECT_EQ(*p.inst.ReadFile("PRINTER1"),
              "                                   DOCTOR NUMBER: 2\r\n"
              "                                      JANE ROE MD\r\n"
              "    P A T I E N T   L I S T   A S   O F :   12/31/26      Page 1\r\n"
              "    =====================================================================\r\n"
              "\r\n"
              "   2-1-6        ADAMS, RAY           6 OAK ST                  217 555-0100\r\n"
              "             06/15/65               SPRINGFIELD, IL 62701     MR# MR105\r\n"
              "   2-1-12       FORD, WES            12 OAK ST                 217 555-0100\r\n"
              "             03/11/61               ONGVIEW HEIGHTS, IL 62702 MR# MR111\r\n"
              "   2-1-3        SMITH, AMY           3 OAK ST\r\n"
              "             03/12/62                                         MR# MR102\r\n"
              "   2-1-9        XU, SAL              9 OAK ST\r\n"
              "             09/18/68                                         MR# MR108\r\n");
}

TEST(AlphabetisedList, ViewsAScreenAtATimeOrOneGroup)
{
    Practice p;
    ASSERT_TRUE(RunAl(p));
    qxt::Process q = p.Start();
    ASSERT_TRUE(qxt::Follow(q, {{"Please enter your choice:", "VU"}, {"Enter Number you wish to change:", ""}}));
    ASSERT_TRUE(q.WaitFor("(X to stop)"));
    EXPECT_TRUE(q.screen().Contains("ALL DOCTORS"));
    EXPECT_EQ(q.screen().Row(4), "    ADAMS, RAY             2-1-6");
    EXPECT_EQ(q.screen().Row(18), "    IVES, CY               2-1-15");  // the 15th
    EXPECT_EQ(q.screen().Row(19), "");
    ASSERT_TRUE(qxt::Follow(q, {{"(X to stop)", "X"},
                                {"Please enter your choice:", "VU"},
                                {"Enter Number you wish to change:", "5"},
                                {"Enter number of your choice:", "17"}}));
    ASSERT_TRUE(q.WaitFor("5) Print (View) by Alpha File   W-Z"));
    ASSERT_TRUE(qxt::Follow(q, {{"Enter Number you wish to change:", "3"}, {"Enter Number you wish to change:", ""}}));
    ASSERT_TRUE(q.WaitFor("Press RETURN to continue"));
    EXPECT_EQ(q.screen().Row(4), "    WEST, PIA              1-1-28             01/17/67");
    EXPECT_EQ(q.screen().Row(6), "    ZED, TOM               1-1-10               /  /");
    EXPECT_EQ(q.screen().Row(7), "");
    ASSERT_TRUE(qxt::Follow(q, {{"Press RETURN to continue", ""}, {"Please enter your choice:", ""}}));
    ASSERT_TRUE(q.ExitsWith(0));
}

// A key pressed while the list prints stops it after the patient printing.
TEST(AlphabetisedList, AKeyStopsThePrint)
{
    Practice p;
    ASSERT_TRUE(RunAl(p));
    qxt::Process q = p.Start();
    ASSERT_TRUE(qxt::Follow(q, {{"Please enter your choice:", "PR"}, {"Enter Number you wish to change:", ""}}));
    ASSERT_TRUE(q.WaitFor("(X to exit)"));
    q.Keys("\rq");  // RETURN, then a key before the first line is out
    ASSERT_TRUE(qxt::Follow(q, {{"Please enter your choice:", ""}}));
    ASSERT_TRUE(q.ExitsWith(0));
    const std::string printed = *p.inst.ReadFile("PRINTER1");
    EXPECT_NE(printed.find("ADAMS, RAY"), std::string::npos);
    EXPECT_EQ(printed.find("ALLEN, CAL"), std::string::npos) << printed;
}

TEST(AlphabetisedList, FromThePromptItTakesTodayAndSaysWhatIsMissing)
{
    Practice p(3);
    p.inst.WithLayer([] {
        qx::SysParams s;
        s.drives = {"A", "A", "C", "D", "E", "F", "A"};
        qx::ApplyTerminalPreset(s, qx::kAnsiPreset, 1);
        s.timingFactor = 0;
        qx::WriteSysParams(s);
    });
    qxt::RunOptions o;
    o.env = {{"QX_WORKDATE", "020327"}};
    qxt::Process q = p.inst.Start("QXAL", o);
    ASSERT_TRUE(qxt::Follow(q, {{"Please enter your choice:", "VU"}, {"Please enter your choice:", "AL"},
                                {"Please enter your choice:", ""}}));
    ASSERT_TRUE(q.WaitFor("EXITING-"));
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_NE(q.Output().find("There are no ALPHA lists to view"), std::string::npos);
    EXPECT_FALSE(p.inst.Recorded("QXMSLT"));
    EXPECT_NE(p.inst.ReadFile("F:CONTROL")->find("\"020327\""), std::string::npos);

    // Too little memory: the warning, and nothing written.
    p.inst.DeleteFile("F:CONTROL");
    qxt::Process low = p.Start(Memory("500"));
    ASSERT_TRUE(qxt::Follow(low, {{"Please enter your choice:", "AL"}}));
    ASSERT_TRUE(low.WaitFor("Please run QXALPHA from the system prompt."));
    ASSERT_TRUE(qxt::Follow(low, {{"Press RETURN to continue", ""}, {"Please enter your choice:", ""}}));
    ASSERT_TRUE(low.ExitsWith(0));
    EXPECT_FALSE(p.inst.Exists("F:CONTROL"));
}

}  // namespace
