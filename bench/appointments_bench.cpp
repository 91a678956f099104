// Appointment books at their largest: the rebuild over a full book of
// 32,000 records of 99 doctors, beside a bare sequential read and rewrite
// of the same file (goal: within 3 times), and a day loaded at the end of
// one doctor's chain of 10,000 appointments (time per record walked).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "appointments/book.h"
#include "bench/benchutil.h"
#include "common/chain.h"
#include "common/files.h"
#include "common/recfile.h"

namespace {

namespace ap = qx::appointments;

constexpr int kDoctors = 99;

void SetBlock()
{
    qx::ChainCommon& b = qx::Block();
    b.WorkDate = "010126";
    b.SystemFileDrive = b.ClinicalFileDrive = "A";
    b.TerminalNumber = "1";
    b.SingleUser = 1;
}

// Day 0 = 01/01/26, 28 days a month: 20 years (inside the century window)
// hold 6720 days.
std::string DateOf(long day)
{
    auto two = [](long v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return two(day / 28 % 12 + 1) + two(day % 28 + 1) + two((26 + day / 336) % 100);
}

// `records` appointments: spread over kDoctors doctors in random order
// (`oneDoctor`: all of doctor 1, two a day, in date order), chains linked
// by a first rebuild.
struct Books {
    std::unique_ptr<qxbench::ScratchDir> dir;
    long records;
    bool oneDoctor;

    Books(long n, bool one) : dir(new qxbench::ScratchDir("qxapbench", {"A"})), records(n), oneDoctor(one)
    {
        SetBlock();
        ap::Book b;
        ap::Schedule s;
        s.name = "DR";
        s.slot = 15;
        for (int d = 1; d <= kDoctors; ++d) b.WriteSchedule(d, s);
        std::mt19937 rng(5);
        for (long k = 2; k <= n + 1; ++k) {
            const int doctor = one ? 1 : static_cast<int>(rng() % kDoctors) + 1;
            const long day = one ? (k - 2) / 2 : static_cast<long>(rng() % 700);
            b.Write(static_cast<int>(k), {DateOf(day), 900 + static_cast<int>(rng() % 8) * 100, "VISIT", "PATIENT, A",
                                          "1", 0, 0, doctor});
        }
        b.WriteHeader({static_cast<int>(n + 2), 0, 0});
        ap::Rebuild({});
    }
};

std::unique_ptr<Books> g_books;
Books& BooksOf(long n, bool one)
{
    if (!g_books || g_books->records != n || g_books->oneDoctor != one) {
        g_books.reset();
        g_books = std::make_unique<Books>(n, one);
    }
    std::filesystem::current_path(g_books->dir->path);
    SetBlock();
    return *g_books;
}

void Rebuild(benchmark::State& st)
{
    Books& b = BooksOf(st.range(0), false);
    for (auto _ : st) ap::Rebuild({});
    qxbench::PerItem(st, "per_record", static_cast<double>(b.records));
}
BENCHMARK(Rebuild)->Arg(31999)->Unit(benchmark::kMillisecond);

// The bare work: every record read once, the file written once whole.
void SequentialReadAndWrite(benchmark::State& st)
{
    Books& b = BooksOf(st.range(0), false);
    for (auto _ : st) {
        std::string all, s;
        {
            qx::ScopedRecordFile f(ap::AppointmentFileName(), ap::kAppointmentLength);
            const long n = qx::RecordCount(f.no());
            for (long k = 1; k <= n; ++k) {
                qx::ReadRawRecord(f.no(), k, s);
                all += s;
                all += "\r\n";
            }
        }
        qx::ReplaceFile(qx::HostPath(ap::AppointmentFileName()), all);
    }
    qxbench::PerItem(st, "per_record", static_cast<double>(b.records));
}
BENCHMARK(SequentialReadAndWrite)->Arg(31999)->Unit(benchmark::kMillisecond);

void LoadTheLastDay(benchmark::State& st)
{
    Books& b = BooksOf(st.range(0), true);
    const std::string last = DateOf((b.records - 1) / 2);
    ap::Book book;
    for (auto _ : st) {
        const ap::Book::Day day = book.LoadDay(1, last);
        if (day.entries.empty()) st.SkipWithError("the last day was not found");
        benchmark::DoNotOptimize(day);
    }
    qxbench::PerItem(st, "per_record", static_cast<double>(b.records));
}
BENCHMARK(LoadTheLastDay)->Arg(10000)->Unit(benchmark::kMillisecond);

class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("rebuild / sequential read and write of the book: %.2f (goal <= 3)\n",
                    Ratio("Rebuild/31999", "SequentialReadAndWrite/31999"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
