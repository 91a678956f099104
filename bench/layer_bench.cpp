// The record layer beside a bare pread/pwrite loop, in one process, on
// 256-byte records of 11 fields (strings, reals and integers, as the patient
// and doctor files hold them): random reads and writes, a sequential read,
// and a file opened, read or written once and closed. The bare loops move
// the same bytes without converting them; each pair's ratio is printed at
// the end (the layer should stay within 1.3 times the bare loop).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/recfile.h"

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

// The scratch directory with the layer's file "A/LAYER" and a byte-for-byte
// copy "A/BARE" for the bare loops.
struct Dir {
    Dir()
    {
        char tmpl[] = "/tmp/qxlayerXXXXXX";
        path = ::mkdtemp(tmpl);
        std::filesystem::current_path(path);
        std::filesystem::create_directory("A");
        qx::CreateRecordFile("A:LAYER", kLength, 1);
        Fields v;
        for (int k = 1; k <= kRecords; ++k) {
            v.doctor = k % 100;
            Write(1, k, v);
        }
        qx::CloseFile(1);
        std::filesystem::copy_file("A/LAYER", "A/BARE");
        int fd = ::open("A/LAYER", O_RDONLY);
        record.resize(kLength);
        if (::pread(fd, record.data(), kLength, 0) != kLength) std::abort();
        ::close(fd);
    }
    ~Dir() { std::filesystem::remove_all(path); }
    std::string path;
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

void LayerRandomRead(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    Fields v;
    for (auto _ : st)
        for (long k : RandomRecords()) Read(1, k, v);
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void BareRandomRead(benchmark::State& st)
{
    Scratch();
    int fd = ::open("A/BARE", O_RDONLY);
    char buf[kLength];
    for (auto _ : st)
        for (long k : RandomRecords()) {
            if (::pread(fd, buf, kLength, Offset(k)) != kLength) std::abort();
            benchmark::DoNotOptimize(buf);
        }
    ::close(fd);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void LayerRandomWrite(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    Fields v;
    for (auto _ : st)
        for (long k : RandomRecords()) Write(1, k, v);
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void BareRandomWrite(benchmark::State& st)
{
    const std::string rec = Scratch().record;
    int fd = ::open("A/BARE", O_RDWR);
    for (auto _ : st)
        for (long k : RandomRecords())
            if (::pwrite(fd, rec.data(), kLength, Offset(k)) != kLength) std::abort();
    ::close(fd);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void LayerSequentialRead(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    Fields v;
    for (auto _ : st)
        for (long k = 1; k <= kRecords; ++k) Read(1, k, v);
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void BareSequentialRead(benchmark::State& st)
{
    Scratch();
    int fd = ::open("A/BARE", O_RDONLY);
    char buf[kLength];
    for (auto _ : st)
        for (long k = 1; k <= kRecords; ++k) {
            if (::pread(fd, buf, kLength, Offset(k)) != kLength) std::abort();
            benchmark::DoNotOptimize(buf);
        }
    ::close(fd);
    st.SetItemsProcessed(st.iterations() * kRecords);
}

void LayerOpenReadClose(benchmark::State& st)
{
    Scratch();
    Fields v;
    for (auto _ : st) {
        qx::OpenRecordFile("A:LAYER", kLength, 1);
        Read(1, 17, v);
        qx::CloseFile(1);
    }
    st.SetItemsProcessed(st.iterations());
}

void BareOpenReadClose(benchmark::State& st)
{
    Scratch();
    char buf[kLength];
    for (auto _ : st) {
        int fd = ::open("A/BARE", O_RDWR | O_CLOEXEC);
        if (::pread(fd, buf, kLength, Offset(17)) != kLength) std::abort();
        benchmark::DoNotOptimize(buf);
        ::close(fd);
    }
    st.SetItemsProcessed(st.iterations());
}

void LayerOpenWriteClose(benchmark::State& st)
{
    Scratch();
    Fields v;
    for (auto _ : st) {
        qx::OpenRecordFile("A:LAYER", kLength, 1);
        Write(1, 17, v);
        qx::CloseFile(1);
    }
    st.SetItemsProcessed(st.iterations());
}

void BareOpenWriteClose(benchmark::State& st)
{
    const std::string rec = Scratch().record;
    for (auto _ : st) {
        int fd = ::open("A/BARE", O_RDWR | O_CLOEXEC);
        if (::pwrite(fd, rec.data(), kLength, Offset(17)) != kLength) std::abort();
        ::close(fd);
    }
    st.SetItemsProcessed(st.iterations());
}

// Where the time goes: a read without conversion (the record's bytes as one
// string), and the conversion alone, both ways, on record 1's bytes.
void LayerRawRead(benchmark::State& st)
{
    Scratch();
    qx::OpenRecordFile("A:LAYER", kLength, 1);
    std::string raw;
    for (auto _ : st)
        for (long k : RandomRecords()) qx::ReadRawRecord(1, k, raw);
    qx::CloseFile(1);
    st.SetItemsProcessed(st.iterations() * kRecords);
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
    for (auto _ : st)
        for (int i = 0; i < kRecords; ++i) {
            std::string r = qx::EncodeFields(kTypes, {v.name, v.street, v.city, v.phone, v.balance, v.current,
                                                      v.over30, v.over60, v.note, v.doctor, v.disk});
            benchmark::DoNotOptimize(r);
        }
    st.SetItemsProcessed(st.iterations() * kRecords);
}

BENCHMARK(LayerRandomRead);
BENCHMARK(BareRandomRead);
BENCHMARK(LayerRandomWrite);
BENCHMARK(BareRandomWrite);
BENCHMARK(LayerSequentialRead);
BENCHMARK(BareSequentialRead);
BENCHMARK(LayerOpenReadClose);
BENCHMARK(BareOpenReadClose);
BENCHMARK(LayerOpenWriteClose);
BENCHMARK(BareOpenWriteClose);
BENCHMARK(LayerRawRead);
BENCHMARK(DecodeOnly);
BENCHMARK(EncodeOnly);

// Collects each run's time per item, to print the ratios of the pairs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const double items = r.counters.count("items_per_second") ? double(r.counters.at("items_per_second")) : 0;
            if (items > 0) perItem_[r.benchmark_name()] = 1e9 / items;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Ratios() const
    {
        std::printf("\nlayer / bare (time per record):\n");
        for (const char* c : {"RandomRead", "RandomWrite", "SequentialRead", "OpenReadClose", "OpenWriteClose"}) {
            auto l = perItem_.find(std::string("Layer") + c), b = perItem_.find(std::string("Bare") + c);
            if (l == perItem_.end() || b == perItem_.end()) continue;
            std::printf("  %-15s %7.1f ns / %7.1f ns = %.2fx\n", c, l->second, b->second, l->second / b->second);
        }
    }

private:
    std::map<std::string, double> perItem_;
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
