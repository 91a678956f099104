// The index rebuild as the list programs meet it: chained with a list code
// (or its "X" form) and the list's lock held, it rebuilds the index from the
// data file, gives the lock back and chains the selection list.
#include <algorithm>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"

namespace {

using qxt::Installation;

constexpr auto Rec = qxt::FixedRecord;
constexpr auto Records = qxt::FixedRecords;

// The files of drive A but the installed programs.
std::vector<std::string> DataFiles(const Installation& inst)
{
    std::vector<std::string> out;
    for (const std::string& f : inst.Files("A"))
        if (f.rfind("QX", 0) != 0) out.push_back(f);
    return out;
}

struct ListCase {
    std::string code;
    std::string data, index, lock;
    std::string dataBytes;
    std::vector<std::string> expectedIndex;  // records of the rebuilt index
    std::vector<int> order;                  // data records from head to tail
};

std::vector<ListCase> Cases()
{
    return {
        {"PC", "A:RVS", "A:RVSINDX", "A:RVSLOCK",
         Records({"\"99213-AB\",\"OFFICE VISIT\",45.5,\"1\"", "*,*,0,",
                  "\"10060\",\"DRAIN ABSCESS\",80,\"2\"",
                  // An old-fee copy kept for old charges: never indexed.
                  "\"99213~AB\",\"OFFICE VISIT\",40,\"1\"", "\"99201\",\"NEW PATIENT\",30,\"1\""},
                 60),
         {"5,0,\"\",2,4", "3,\"10060   \",0,3", "5,\"99201   \",2,4", "1,\"99213-AB\",3,0"},
         {3, 5, 1}},
        {"IC", "A:ICD", "A:ICDINDX", "A:ICDLOCK",
         Records({"\"250.0  \",\"DIABETES MELLITUS\"", "*,*", "\"401.9  \",\"HYPERTENSION\"",
                  "\"250.01 \",\"DIABETES TYPE 1\""},
                 42),
         {"5,0,\"\",2,4", "1,\"DIABETES\",0,3", "4,\"DIABETES\",2,4", "3,\"HYPERTEN\",3,0"},
         {1, 4, 3}},
        {"DL", "A:DRUGS", "A:DRGINDX", "A:DRGLOCK",
         Records({"\"ASP    \",\"ASPIRIN\"", "\"AMX    \",\"AMOXICILLIN\"", "*,*"}, 40),
         {"4,0,\"\",2,3", "2,\"AMOXICIL\",0,3", "1,\"ASPIRIN \",2,0"},
         {2, 1}},
        {"IL", "A:INSURE", "A:INSINDX", "A:INSLOCK",
         Records({"\"MC * MEDICARE\",\"PO BOX 1\",\"12\",\"1234567890000\"", "*,*,*,*",
                  "\"BS - BLUE SHIELD OF CA\",\"1 MARKET ST\",\"3\",\"94-1\""},
                 80),
         {"4,0,\"\",2,3", "3,\"BLUE SHI\",0,3", "1,\"MEDICARE\",2,0"},
         {3, 1}},
    };
}

// Chained on a shared installation at station 2 with the list code handed over.
qxt::RunOptions Handover(const std::string& code)
{
    qxt::RunOptions o;
    o.block = qxt::DefaultBlock();
    o.block->SingleUser = 3;
    o.block->TerminalNumber = "2";
    o.block->TransferCode = code;
    return o;
}

TEST(Qxsrtidx, RebuildsEachListReleasesItsLockAndChainsTheSelectionList)
{
    for (const ListCase& c : Cases()) {
        for (const std::string& form : {c.code, c.code + "X"}) {
            SCOPED_TRACE(form);
            Installation inst(std::vector<std::string>{"QXSRTIDX"});
            inst.InstallDouble("QXMSLT");
            inst.InstallDouble("QXTRAP");
            inst.WriteFile(c.data, c.dataBytes);
            inst.WriteFile(c.lock, Rec("\"2\"", 10));
            if (form.size() == 2) {
                // A stale index with a removed entry and an entry of a record
                // that is now deleted: neither survives.
                inst.WriteFile(c.index, Records({"4,0,\"\",3,2", "2,\"ZZZ     \",3,0",
                                                 "-1,\"\",0,2"},
                                                30));
            }
            auto p = inst.Start("QXSRTIDX", Handover(form));
            ASSERT_TRUE(p.ExitsWith(0));
            auto chained = inst.Recorded("QXMSLT");
            ASSERT_TRUE(chained) << p.Report();
            EXPECT_EQ(chained->caller, "QXSRTIDX");
            EXPECT_FALSE(inst.Recorded("QXTRAP"));
            EXPECT_EQ(inst.ReadFile(c.index), Records(c.expectedIndex, 30));
            std::vector<std::string> files = {c.data.substr(2), c.index.substr(2), c.lock.substr(2)};
            std::sort(files.begin(), files.end());
            EXPECT_EQ(DataFiles(inst), files) << "no temporary file is left";

            std::vector<int> walked;
            std::string holder;
            ASSERT_TRUE(inst.WithLayer([&] {
                qx::IndexFile ix;
                ASSERT_TRUE(ix.Open(c.index));
                for (const qx::IndexPlace& e : ix.KeyOrder()) walked.push_back(e.Entry.DataRecord);
                ix.Close();
                qx::OpenRecordFile(c.lock, 10, 1);
                qx::ReadRecord(1, 1, "s", {holder});
                qx::CloseFile(1);
            }));
            EXPECT_EQ(walked, c.order);
            EXPECT_EQ(holder, "0") << "the lock is given back";
        }
    }
}

TEST(Qxsrtidx, AMissingDataFileGivesAnEmptyIndex)
{
    Installation inst(std::vector<std::string>{"QXSRTIDX"});
    inst.InstallDouble("QXMSLT");
    inst.WriteFile("A:ICDLOCK", Rec("\"2\"", 10));
    auto p = inst.Start("QXSRTIDX", Handover("ICX"));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(inst.Recorded("QXMSLT"));
    EXPECT_EQ(inst.ReadFile("A:ICDINDX"), Rec("2,0,\"\",0,0", 30));
}

TEST(Qxsrtidx, AnUnknownListCodeGoesToTheErrorReport)
{
    for (const std::string code : {"", "ZZ", "PCXX", "pc"}) {
        SCOPED_TRACE(code);
        Installation inst(std::vector<std::string>{"QXSRTIDX"});
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile("A:RVSINDX", Rec("2,0,\"\",0,0", 30));
        auto p = inst.Start("QXSRTIDX", Handover(code));
        ASSERT_TRUE(p.ExitsWith(0));
        auto trap = inst.Recorded("QXTRAP");
        ASSERT_TRUE(trap) << p.Report();
        EXPECT_EQ(trap->block.ErrorCode, "FC");
        EXPECT_EQ(trap->caller, "QXSRTIDX");
        EXPECT_FALSE(inst.Recorded("QXMSLT"));
        EXPECT_EQ(DataFiles(inst), (std::vector<std::string>{"RVSINDX"})) << "nothing written";
    }
}

// A rebuild stopped at any write leaves the old index or the new one whole,
// never a part of either: the new index is renamed in at once.
TEST(Qxsrtidx, ARebuildStoppedAtAnyWriteLeavesTheOldOrTheNewIndex)
{
    const ListCase c = Cases()[1];  // the diagnosis codes
    qxt::FaultCase f;
    f.program = "QXSRTIDX";
    f.programs = std::vector<std::string>{"QXSRTIDX"};
    f.opts = Handover(c.code);
    f.fixture = [&](Installation& inst) {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile(c.data, c.dataBytes);
        inst.WriteFile(c.lock, Rec("\"2\"", 10));
        inst.WriteFile(c.index, Records({"3,0,\"\",2,2", "9,\"STALE   \",0,0"}, 30));
    };
    const std::string index = "A/" + c.index.substr(2);
    qxt::FaultSweep sweep = qxt::RunAtEveryWrite(f, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        const qxt::Files now = qxt::Snapshot(*run.inst);
        const std::string& got = now.at(index);
        EXPECT_TRUE(got == run.before->at(index) || got == run.reference->at(index)) << qxt::Printable(got);
    });
    EXPECT_EQ(sweep.reference.at(index), Records(c.expectedIndex, 30));
    EXPECT_GE(sweep.writes, 3) << "the new index made, written, renamed; the lock given back";
}

}  // namespace
