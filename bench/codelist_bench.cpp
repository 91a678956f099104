// The searches of an addition to a diagnosis list of 32,000 records (the
// duplicate check and the free-record search, none deleted), against one
// read of the whole list through the record layer. "per_record" is the time
// per record of the list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "reflists/codelist.h"
#include "bench/benchutil.h"

namespace {

constexpr int kRecords = 32000;

struct Dir : qxbench::ScratchDir {
    Dir() : ScratchDir("qxlistbench", {"A"})
    {
        qx::Block().SystemFileDrive = "A";
        qx::CreateRecordFile("A:ICD", 42, 1);
        for (int k = 1; k <= kRecords; ++k)
            qx::WriteRecord(1, k, "ss", {qx::PadCode(std::to_string(k)), "DESCRIPTION " + std::to_string(k)});
        qx::CloseFile(1);
    }
};

Dir& Scratch()
{
    static Dir d;
    return d;
}

void PerRecord(benchmark::State& st) { qxbench::PerItem(st, "per_record", kRecords); }

// One read of every record, the yardstick.
void ReadList(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:ICD", 42, 1);
    std::string code, text;
    for (auto _ : st)
        for (int k = 1; k <= kRecords; ++k) qx::ReadRecord(1, k, "ss", {code, text});
    qx::CloseFile(1);
    PerRecord(st);
}
BENCHMARK(ReadList)->Unit(benchmark::kMillisecond);

// What an addition reads: the duplicate check, then the free-record search.
void AddSearches(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:ICD", 42, 1);
    int slot = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(qx::FindUsedCode(1, qx::PadCode("NEW")));
        slot = qx::FindFreeRecord(1, kRecords);
    }
    qx::CloseFile(1);
    st.counters["slot"] = slot;
    PerRecord(st);
}
BENCHMARK(AddSearches)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
