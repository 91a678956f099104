// Pricing charges over the standard procedure-code list: a claim of 25
// lines, and a batch run of 20 patients on a fee schedule, over lists of
// 1,000 and 32,000 codes whose wanted codes lie at the end (each price reads
// the whole list). "per_entry" is the time per list entry read; it stays
// flat as the list grows (linear pricing).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/benchutil.h"
#include "charges/chargeentry.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "reflists/proccodes.h"

namespace {

namespace ch = qx::charges;
namespace pc = qx::proccodes;
constexpr int kClaimLines = 25;
constexpr int kBatchPatients = 20;

struct List : qxbench::ScratchDir {
    explicit List(int codes) : ScratchDir("qxacbench", {"A"})
    {
        qx::Block().SystemFileDrive = "A";
        qx::CreateRecordFile("A:RVS", pc::kRecordLength, 1);
        for (int k = 1; k <= codes; ++k)
            pc::WriteCode(1, k, {std::to_string(10000 + k), "DESCRIPTION " + std::to_string(k), 5000, "1"});
        qx::CloseFile(1);
    }
};

// One list per size, made once; the working directory follows the list in use.
List& ListOf(int codes)
{
    static std::map<int, std::unique_ptr<List>> lists;
    auto& l = lists[codes];
    if (!l) l = std::make_unique<List>(codes);
    l->Enter();
    return *l;
}

void PriceClaim(benchmark::State& st)
{
    const int codes = static_cast<int>(st.range(0));
    ListOf(codes);
    const std::string last = std::to_string(10000 + codes);
    for (auto _ : st)
        for (int i = 0; i < kClaimLines; ++i) benchmark::DoNotOptimize(ch::PriceCode(last, ' '));
    st.counters["per_code"] = benchmark::Counter(
        kClaimLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    st.counters["per_entry"] = benchmark::Counter(
        static_cast<double>(kClaimLines) * codes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PriceClaim)->Arg(1000)->Arg(32000)->Unit(benchmark::kMillisecond);

// A fee schedule without its own entries: every line is looked up by key
// through the whole list and the standard entry is remembered.
void PriceBatchRun(benchmark::State& st)
{
    const int codes = static_cast<int>(st.range(0));
    ListOf(codes);
    const std::string last = std::to_string(10000 + codes);
    for (auto _ : st)
        for (int p = 0; p < kBatchPatients; ++p) benchmark::DoNotOptimize(ch::PriceCode(last, 'A'));
    st.counters["per_entry"] = benchmark::Counter(
        static_cast<double>(kBatchPatients) * codes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PriceBatchRun)->Arg(1000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
