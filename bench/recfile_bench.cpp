// Fixed-length record write and read through the layer, beside a bare
// pread/pwrite loop over the same bytes; the layer/bare ratios are printed last.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "bench/benchutil.h"

namespace {

constexpr int kRecords = 2000;
constexpr int kLength = 120;

void WriteLayerRecords()
{
    for (int k = 1; k <= kRecords; ++k)
        qx::WriteRecord(1, k, "ssri", {"SMITH, JOHN", "123 MAIN STREET", 125.5, k});
}

// The same record as the layer writes it, for the bare loop.
std::string BareRecord()
{
    std::string rec = "\"SMITH, JOHN\",\"123 MAIN STREET\",125.5,1";
    rec.resize(kLength - 2, ' ');
    return rec + "\r\n";
}

// A scratch directory holding both files, so that each benchmark can run on
// its own (--benchmark_filter).
struct Dir : qxbench::ScratchDir {
    Dir() : ScratchDir("qxbench", {"A"})
    {
        qx::CreateRecordFile("A:BENCH", kLength, 1);
        WriteLayerRecords();
        qx::CloseFile(1);
        int fd = ::open("A/BARE", O_RDWR | O_CREAT | O_TRUNC, 0644);
        const std::string rec = BareRecord();
        for (int k = 1; k <= kRecords; ++k) ::pwrite(fd, rec.data(), kLength, (k - 1) * kLength);
        ::close(fd);
    }
};

Dir& Scratch()
{
    static Dir d;
    return d;
}

void LayerWrite(benchmark::State& st)
{
    Scratch();
    qx::CreateRecordFile("A:BENCH", kLength, 1);
    for (auto _ : st) WriteLayerRecords();
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void LayerRead(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:BENCH", kLength, 1);
    std::string a, b;
    double r = 0;
    int i = 0;
    for (auto _ : st)
        for (int k = 1; k <= kRecords; ++k) {
            qx::ReadRecord(1, k, "ssri", {a, b, r, i});
            benchmark::DoNotOptimize(i);
        }
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void BareWrite(benchmark::State& st)
{
    Scratch();
    int fd = ::open("A/BARE", O_RDWR | O_CREAT | O_TRUNC, 0644);
    const std::string rec = BareRecord();
    for (auto _ : st)
        for (int k = 1; k <= kRecords; ++k)
            benchmark::DoNotOptimize(::pwrite(fd, rec.data(), kLength, (k - 1) * kLength));
    ::close(fd);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void BareRead(benchmark::State& st)
{
    Scratch();
    int fd = ::open("A/BARE", O_RDWR);
    char buf[kLength];
    for (auto _ : st)
        for (int k = 1; k <= kRecords; ++k)
            benchmark::DoNotOptimize(::pread(fd, buf, kLength, (k - 1) * kLength));
    ::close(fd);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

}  // namespace

BENCHMARK(BareWrite);
BENCHMARK(LayerWrite);
BENCHMARK(BareRead);
BENCHMARK(LayerRead);

// Prints the layer/bare time ratios after the runs (goal: at most 1.5).
class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("write ratio layer/bare: %.2f (goal <= 1.5)\n", Ratio("LayerWrite", "BareWrite"));
        std::printf("read  ratio layer/bare: %.2f (goal <= 1.5)\n", Ratio("LayerRead", "BareRead"));
    }
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
