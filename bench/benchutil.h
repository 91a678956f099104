// What the benchmarks share: a scratch installation directory, a counter of
// the time per item and a console reporter that keeps each run's time for the
// ratios a benchmark prints at the end.
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace qxbench {

// A new directory "/tmp/<prefix>XXXXXX", made the current directory with the
// given drive directories in it; removed with everything in it at the end.
struct ScratchDir {
    ScratchDir(const char* prefix, std::initializer_list<const char*> drives)
    {
        std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
        path = ::mkdtemp(tmpl.data());
        std::filesystem::current_path(path);
        for (const char* d : drives) std::filesystem::create_directory(d);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
};

// The counter `name`: the time of one iteration divided by `n` items.
inline void PerItem(benchmark::State& st, const char* name, double n)
{
    st.counters[name] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Keeps each run's adjusted real time by benchmark name; a reporter built on
// it prints its ratios in Finalize.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }

protected:
    // The time of the run `name` over `n`; 0 when it did not run.
    double Per(const std::string& name, double n) const
    {
        const auto it = times_.find(name);
        return it != times_.end() ? it->second / n : 0.0;
    }
    // `a` over `b`; 0 when `b` is not above 0.
    static double Quotient(double a, double b) { return b > 0 ? a / b : 0.0; }
    // The time of the run `a` over that of `b`; 0 when either did not run.
    double Ratio(const std::string& a, const std::string& b) const { return Quotient(Per(a, 1), Per(b, 1)); }

private:
    std::map<std::string, double> times_;
};

// Runs the benchmarks the command line selects, reported by `reporter`.
inline void RunWith(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace qxbench
