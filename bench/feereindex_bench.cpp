// The fee re-index over 100,000 and 1,000,000 charges with 20 changed codes
// (every charge on one of 1,000 codes, so one in fifty moves), against one
// sequential read of the charge file through the record layer. "per_charge"
// is the time per charge record; the re-index should stay within 3x of the
// read and grow linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "patients/feereindex.h"
#include "patients/files.h"
#include "patients/master.h"
#include "reflists/proccodes.h"
#include "bench/benchutil.h"

namespace {

namespace fs = std::filesystem;
namespace pc = qx::proccodes;
namespace pt = qx::patients;

constexpr int kCodes = 1000;
constexpr int kChanged = 20;

// An installation with `charges` charges and the saved state to restore
// before each re-index.
struct Practice : qxbench::ScratchDir {
    explicit Practice(long charges) : ScratchDir("qxreindexbench", {"A", "C", "D"}), n(charges)
    {
        qx::ChainCommon& b = qx::Block();
        b.SystemFileDrive = "A";
        b.PatientFileDrive = "C";
        b.TransactionFileDrive = "D";
        b.SingleUser = 1;
        qx::CreateRecordFile("A:RVS", pc::kRecordLength, 1);
        for (int k = 1; k <= kCodes; ++k)
            pc::WriteCode(1, k, {std::to_string(10000 + k), "PROCEDURE " + std::to_string(k), 100 * k, "1"});
        qx::CloseFile(1);
        pt::PmasHeader h;
        h.trans = n + 1;
        pt::PatientMaster::Create(h);
        std::string text;
        std::ofstream out("D/TRANSREC", std::ios::binary);
        for (long c = 1; c <= n; ++c) {
            text = qx::EncodeFields("sisrrsi", {"120126", static_cast<int>(c % kCodes) + 1, "011100000", 0, 2,
                                                "0" + std::to_string(1000000 + c + 1).substr(1), 1});
            text.resize(63, ' ');
            out << text << "\r\n";
        }
        out.close();
        for (int g = 1; g <= kChanged; ++g)
            pc::NoteChange({{1, g * 37, {std::to_string(10000 + g * 37), "OLD", 50, "1"}}});
        Save();
    }
    ~Practice() { fs::current_path("/"); }
    void Save()
    {
        for (const char* f : {"A/RVS", "A/CHRVS", "A/CHRVSB", "D/TRANSREC"})
            fs::copy_file(f, std::string(f) + ".SAVED", fs::copy_options::overwrite_existing);
    }
    void Restore()
    {
        for (const char* f : {"A/RVS", "A/CHRVS", "A/CHRVSB", "D/TRANSREC"})
            fs::copy_file(std::string(f) + ".SAVED", f, fs::copy_options::overwrite_existing);
    }
    long n;
};

void PerCharge(benchmark::State& st, long n) { qxbench::PerItem(st, "per_charge", n); }

void SequentialRead(benchmark::State& st)
{
    Practice p(st.range(0));
    std::string date, code, next;
    int proc = 0, units = 0;
    double open = 0, owner = 0;
    for (auto _ : st) {
        qx::OpenRecordFile("D:TRANSREC", pt::kTransrecLength, 1);
        for (long c = 1; c <= p.n; ++c)
            qx::ReadRecord(1, c, "sisrrsi", {date, proc, code, open, owner, next, units});
        qx::CloseFile(1);
    }
    PerCharge(st, p.n);
}
BENCHMARK(SequentialRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void Reindex(benchmark::State& st)
{
    Practice p(st.range(0));
    const auto lists = pc::ExistingFeeLists();
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        const qxbench::QuietOutput quiet;  // the re-index's screen
        if (pc::ReindexPostedCharges(lists) != pc::ReindexResult::kDone) st.SkipWithError("not done");
    }
    PerCharge(st, p.n);
}
BENCHMARK(Reindex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
