// The index rebuild over a data file of 20,000 records (a diagnosis-code
// list in random key order, one record in ten deleted), and the insert of one
// entry into the resulting index. "per_record" is the rebuild's time per data
// record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "reflists/codeindex.h"
#include "bench/benchutil.h"

namespace {

constexpr int kRecords = 20000;

struct Dir : qxbench::ScratchDir {
    Dir() : ScratchDir("qxidxbench", {"A"})
    {
        qx::Block().SystemFileDrive = "A";
        std::mt19937 rng(7);
        qx::CreateRecordFile("A:ICD", 42, 1);
        for (int k = 1; k <= kRecords; ++k) {
            if (k % 10 == 0) {
                qx::WriteRecord(1, k, "cc", {"*", "*"});
                continue;
            }
            std::string name;
            for (int i = 0; i < 12; ++i) name += static_cast<char>('A' + rng() % 26);
            qx::WriteRecord(1, k, "ss", {"250." + std::to_string(k % 1000), name});
        }
        qx::CloseFile(1);
    }
};

Dir& Scratch()
{
    static Dir d;
    return d;
}

void Rebuild(benchmark::State& st)
{
    Scratch();
    const qx::CodeList& list = *qx::FindCodeList("IC");
    int entries = 0;
    for (auto _ : st) entries = qx::RebuildIndexFiles(list, "A:ICD", "A:ICDINDX").Entries;
    st.counters["entries"] = entries;
    qxbench::PerItem(st, "per_record", kRecords);
    st.SetItemsProcessed(st.iterations() * kRecords);
}
BENCHMARK(Rebuild)->Unit(benchmark::kMillisecond);

void InsertAfterRebuild(benchmark::State& st)
{
    Scratch();
    const qx::CodeList& list = *qx::FindCodeList("IC");
    for (auto _ : st) {
        st.PauseTiming();
        qx::RebuildIndexFiles(list, "A:ICD", "A:ICDINDX");
        st.ResumeTiming();
        qx::InsertIndexEntry("A:ICDINDX", "MMMMMMMM", 1);
    }
}
BENCHMARK(InsertAfterRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
