// What the benchmarks share: a scratch installation directory and its block,
// fixtures kept by size, a bare read of a file's records, standard output
// silenced while a routine's screen is timed, a counter of the time per item
// and a console reporter that keeps each run's time for the ratios a
// benchmark prints at the end.
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"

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
    void Enter() const { std::filesystem::current_path(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string path;
};

// The block of a benchmark's scratch installation: the working date, every
// data drive "A", terminal 1. The caller sets what more it needs.
inline qx::ChainCommon& ScratchBlock(const std::string& workDate = "123126")
{
    qx::ChainCommon& b = qx::Block();
    b.WorkDate = workDate;
    b.SystemFileDrive = b.PatientFileDrive = b.TransactionFileDrive = b.ClinicalFileDrive = b.AlphaFileDrive = "A";
    b.TerminalNumber = "1";
    return b;
}

// One fixture at a time, made again when its sizes change (the old one is
// removed first): the runs of one size follow each other, so each size is
// made once.
template <class Fixture>
class FixtureCache {
public:
    template <class... Size>
    Fixture& Get(Size... size)
    {
        const std::vector<long> key{static_cast<long>(size)...};
        if (!fixture_ || key != key_) {
            fixture_.reset();
            fixture_ = std::make_unique<Fixture>(size...);
            key_ = key;
        }
        return *fixture_;
    }

private:
    std::unique_ptr<Fixture> fixture_;
    std::vector<long> key_;
};

// Every size's fixture kept for the whole run: for benchmarks that go over
// the sizes again and again.
template <class Fixture>
class FixtureSet {
public:
    template <class... Size>
    Fixture& Get(Size... size)
    {
        std::unique_ptr<Fixture>& f = fixtures_[std::vector<long>{static_cast<long>(size)...}];
        if (!f) f = std::make_unique<Fixture>(size...);
        return *f;
    }

private:
    std::map<std::vector<long>, std::unique_ptr<Fixture>> fixtures_;
};

// Standard output goes nowhere while it lives (a routine's progress on the
// screen is not what is timed).
class QuietOutput {
public:
    QuietOutput()
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietOutput()
    {
        qx::Flush();
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_ = ::dup(1);
};

// Every record of the file `name` read once in record order, as the bare
// read a routine over the same records is set beside.
inline void ReadEveryRecord(const std::string& name, int length)
{
    qx::ScopedRecordFile f(name, length);
    const long n = qx::RecordCount(f.no());
    std::string s;
    for (long k = 1; k <= n; ++k) qx::ReadRawRecord(f.no(), k, s);
    benchmark::DoNotOptimize(s);
}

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
