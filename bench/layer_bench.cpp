// The record layer beside a bare pread/pwrite loop, in one process, on
// 256-byte records of 11 fields (strings, reals and integers, as the patient
// and doctor files hold them): random reads and writes, a sequential read,
// and a file opened, read or written once and closed. The bare loops move
// the same bytes without converting them. Each case runs both in turn and
// prints their ratio at the end (the layer should stay within 1.3 times the
// bare loop).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "bench/benchutil.h"

namespace {

constexpr int kRecords = 4096;
constexpr int kLength = 256;
constexpr std::string_view kTypes = "ssssrrrrsii";

struct Fields {
    std::string name = "SMITHERSON, JONATHAN Q", street = "12345 NORTH MAIN STREET APT 6",
                city = "SAN FRANCISCO, CA 94110", phone = "(415) 555-0100";
    double balance = 1234.56, current = 89.1, over30 = 0.25, over60 = 100;
    std::string note = "REFERRED BY DR. ALAN SMITH OF THE SMITH CLINIC";
    int doctor = 7, disk = 3;
};

void Write(int f, long k, const Fields& v)
{
    qx::WriteRecord(f, k, kTypes,
                    {v.name, v.street, v.city, v.phone, v.balance, v.current, v.over30, v.over60, v.note,
                     v.doctor, v.disk});
}

void Read(int f, long k, Fields& v)
{
    qx::ReadRecord(f, k, kTypes,
                   {v.name, v.street, v.city, v.phone, v.balance, v.current, v.over30, v.over60, v.note,
                    v.doctor, v.disk});
}

// The scratch directory with the file "A/LAYER" that both sides read and
// write (the bare loops write the layer's own bytes).
struct Dir : qxbench::ScratchDir {
    Dir() : ScratchDir("qxlayer", {"A"})
    {
        qx::CreateRecordFile("A:LAYER", kLength, 1);
        Fields v;
        for (int k = 1; k <= kRecords; ++k) {
            v.doctor = k % 100;
            Write(1, k, v);
        }
        qx::CloseFile(1);
        int fd = ::open("A/LAYER", O_RDONLY);
        record.resize(kLength);
        if (::pread(fd, record.data(), kLength, 0) != kLength) std::abort();
        ::close(fd);
    }
    std::string record;  // record 1's bytes
};

Dir& Scratch()
{
    static Dir d;
    return d;
}

// The same pseudo-random record numbers for both sides.
const std::vector<long>& RandomRecords()
{
    static const std::vector<long> ks = [] {
        std::mt19937 rng(42);
        std::vector<long> v(kRecords);
        for (long& k : v) k = 1 + static_cast<long>(rng() % kRecords);
        return v;
    }();
    return ks;
}

off_t Offset(long k) { return static_cast<off_t>(k - 1) * kLength; }

// Runs `bare` and `layer` (each one pass over its records) in turn in every
// iteration, timing each, so that both meet the same machine: a loaded
// machine slows both alike and the ratio stays. Counters: the time per
// record of each and their ratio.
template <class Bare, class Layer>
void SideBySide(benchmark::State& st, int records, Bare&& bare, Layer&& layer)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration b{}, l{};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        bare();
        const auto t1 = Clock::now();
        layer();
        const auto t2 = Clock::now();
        b += t1 - t0;
        l += t2 - t1;
    }
    const double n = static_cast<double>(st.iterations()) * records;
    const double bareNs = std::chrono::duration<double, std::nano>(b).count() / n;
    const double layerNs = std::chrono::duration<double, std::nano>(l).count() / n;
    st.counters["bare_ns"] = bareNs;
    st.counters["layer_ns"] = layerNs;
    st.counters["ratio"] = layerNs / bareNs;
}

void RandomRead(benchmark::State& st)
{
    Scratch();
    const int fd = ::open("A/LAYER", O_RDONLY | O_CLOEXEC);
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    char buf[kLength];
    Fields v;
    SideBySide(
        st, kRecords,
        [&] {
            for (long k : RandomRecords()) {
                if (::pread(fd, buf, kLength, Offset(k)) != kLength) std::abort();
                benchmark::DoNotOptimize(buf);
            }
        },
        [&] {
            for (long k : RandomRecords()) Read(1, k, v);
        });
    qx::CloseFile(1);
    ::close(fd);
}

void RandomWrite(benchmark::State& st)
{
    const std::string rec = Scratch().record;
    const int fd = ::open("A/LAYER", O_RDWR | O_CLOEXEC);
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    const Fields v;
    SideBySide(
        st, kRecords,
        [&] {
            for (long k : RandomRecords())
                if (::pwrite(fd, rec.data(), kLength, Offset(k)) != kLength) std::abort();
        },
        [&] {
            for (long k : RandomRecords()) Write(1, k, v);
        });
    qx::CloseFile(1);
    ::close(fd);
}

void SequentialRead(benchmark::State& st)
{
    Scratch();
    const int fd = ::open("A/LAYER", O_RDONLY | O_CLOEXEC);
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    char buf[kLength];
    Fields v;
    SideBySide(
        st, kRecords,
        [&] {
            for (long k = 1; k <= kRecords; ++k) {
                if (::pread(fd, buf, kLength, Offset(k)) != kLength) std::abort();
                benchmark::DoNotOptimize(buf);
            }
        },
        [&] {
            for (long k = 1; k <= kRecords; ++k) Read(1, k, v);
        });
    qx::CloseFile(1);
    ::close(fd);
}

constexpr int kOpens = 64;

void OpenReadClose(benchmark::State& st)
{
    Scratch();
    char buf[kLength];
    Fields v;
    SideBySide(
        st, kOpens,
        [&] {
            for (int i = 0; i < kOpens; ++i) {
                const int fd = ::open("A/LAYER", O_RDWR | O_CLOEXEC);
                if (::pread(fd, buf, kLength, Offset(17)) != kLength) std::abort();
                benchmark::DoNotOptimize(buf);
                ::close(fd);
            }
        },
        [&] {
            for (int i = 0; i < kOpens; ++i) {
                qx::OpenRecordFile("A:LAYER", kLength, 1);
                Read(1, 17, v);
                qx::CloseFile(1);
            }
        });
}

void OpenWriteClose(benchmark::State& st)
{
    const std::string rec = Scratch().record;
    const Fields v;
    SideBySide(
        st, kOpens,
        [&] {
            for (int i = 0; i < kOpens; ++i) {
                const int fd = ::open("A/LAYER", O_RDWR | O_CLOEXEC);
                if (::pwrite(fd, rec.data(), kLength, Offset(17)) != kLength) std::abort();
                ::close(fd);
            }
        },
        [&] {
            for (int i = 0; i < kOpens; ++i) {
                qx::OpenRecordFile("A:LAYER", kLength, 1);
                Write(1, 17, v);
                qx::CloseFile(1);
            }
        });
}

// Where the time goes: a read without conversion (the record's bytes as one
// string) beside the bare read, and the conversion alone, both ways.
void UnconvertedRead(benchmark::State& st)
{
    Scratch();
    const int fd = ::open("A/LAYER", O_RDONLY | O_CLOEXEC);
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    char buf[kLength];
    std::string raw;
    SideBySide(
        st, kRecords,
        [&] {
            for (long k : RandomRecords()) {
                if (::pread(fd, buf, kLength, Offset(k)) != kLength) std::abort();
                benchmark::DoNotOptimize(buf);
            }
        },
        [&] {
            for (long k : RandomRecords()) qx::ReadRawRecord(1, k, raw);
        });
    qx::CloseFile(1);
    ::close(fd);
}

void DecodeOnly(benchmark::State& st)
{
    const std::string rec = Scratch().record;
    Fields v;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i)
            qx::DecodeFields(rec, kTypes,
                             {v.name, v.street, v.city, v.phone, v.balance, v.current, v.over30, v.over60,
                              v.note, v.doctor, v.disk});
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void EncodeOnly(benchmark::State& st)
{
    Scratch();
    Fields v;
    std::string r;
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            r = qx::EncodeFields(kTypes, {v.name, v.street, v.city, v.phone, v.balance, v.current, v.over30,
                                          v.over60, v.note, v.doctor, v.disk});
            benchmark::DoNotOptimize(r);
        }
    st.SetItemsProcessed(st.iterations() * kRecords);
}

BENCHMARK(RandomRead);
BENCHMARK(RandomWrite);
BENCHMARK(SequentialRead);
BENCHMARK(OpenReadClose);
BENCHMARK(OpenWriteClose);
BENCHMARK(UnconvertedRead);
BENCHMARK(DecodeOnly);
BENCHMARK(EncodeOnly);

// Prints the ratios of the side-by-side runs at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("ratio");
            if (it == r.counters.end()) continue;
            rows_.push_back({r.benchmark_name(), r.counters.at("layer_ns"), r.counters.at("bare_ns"), it->second});
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratios() const
    {
        std::printf("\nlayer / bare, time per record:\n");
        for (const Row& row : rows_)
            std::printf("  %-16s %8.1f ns / %8.1f ns = %.2fx\n", row.name.c_str(), row.layer, row.bare, row.ratio);
    }

private:
    struct Row {
        std::string name;
        double layer, bare, ratio;
    };
    std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratios();
    benchmark::Shutdown();
    return 0;
}
