// The procedure-code list's work list: building ":TRVS1" (read the list,
// sort, write) for 32,000 codes in reverse order. "per_code" is the time per
// code.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "reflists/proccodes.h"

namespace {

namespace pc = qx::proccodes;
constexpr int kCodes = 32000;

struct Dir {
    Dir()
    {
        char tmpl[] = "/tmp/qxpcbenchXXXXXX";
        path = ::mkdtemp(tmpl);
        std::filesystem::current_path(path);
        std::filesystem::create_directory("A");
        qx::Block().SystemFileDrive = "A";
        qx::CreateRecordFile("A:RVS", pc::kRecordLength, 1);
        for (int k = 1; k <= kCodes; ++k)
            pc::WriteCode(1, k, {std::to_string(99999 - k), "DESCRIPTION " + std::to_string(k), k, "1"});
        qx::CloseFile(1);
    }
    ~Dir() { std::filesystem::remove_all(path); }
    std::string path;
};

void WorkList(benchmark::State& st)
{
    static Dir d;
    pc::WorkList w;
    for (auto _ : st) {
        w.Build(pc::kFeeLists[0]);
        w.Save();
    }
    st.counters["per_code"] = benchmark::Counter(
        kCodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(WorkList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
