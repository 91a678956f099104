// The procedure-code list's work list: building ":TRVS1" (read the list,
// sort, write) for 32,000 codes in reverse order. "per_code" is the time per
// code.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "reflists/proccodes.h"
#include "bench/benchutil.h"

namespace {

namespace pc = qx::proccodes;
constexpr int kCodes = 32000;

struct Dir : qxbench::ScratchDir {
    Dir() : ScratchDir("qxpcbench", {"A"})
    {
        qx::Block().SystemFileDrive = "A";
        qx::CreateRecordFile("A:RVS", pc::kRecordLength, 1);
        for (int k = 1; k <= kCodes; ++k)
            pc::WriteCode(1, k, {std::to_string(99999 - k), "DESCRIPTION " + std::to_string(k), k, "1"});
        qx::CloseFile(1);
    }
};

void WorkList(benchmark::State& st)
{
    static Dir d;
    pc::WorkList w;
    for (auto _ : st) {
        w.Build(pc::kFeeLists[0]);
        w.Save();
    }
    qxbench::PerItem(st, "per_code", kCodes);
}
BENCHMARK(WorkList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
