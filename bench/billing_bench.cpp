// The posting of printed claims (QXBIU's routine) over an installation of
// 20,000 patients with ledgers, for 10,000, 20,000 and 40,000 printed
// claims, beside the same record reads and writes made through the bare
// record layer; and the merge of a claim type's queue into a billing queue
// of 20,000. "per_line" / "per_number" is the time per claim or queued
// number. Printed last: the time per claim at 40,000 over that at 10,000
// (goal: under 1.5), the posting over the bare reads and writes (goal:
// within 3x), and the time per number of a 20,000 queue over a 5,000 one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "charges/billing.h"
#include "charges/claimposting.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "common/schema.h"
#include "bench/benchutil.h"

namespace {

namespace fs = std::filesystem;
namespace pt = qx::patients;

constexpr long kPatients = 20000;

std::string Digits6(long v)
{
    std::string s = std::to_string(v);
    return std::string(6 - s.size(), '0') + s;
}

// The installation, made once; each run starts from a copy of its files.
struct Installation : qxbench::ScratchDir {
    Installation() : ScratchDir("qxbillbench", {"A", "C", "D", "E", "F"})
    {
        Blocks();
        pt::MakePatientDataDisk(1, true);
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        h.pmas = kPatients + 2;
        h.trans2 = kPatients + 1;
        m.WriteHeader(h);
        const pt::LedgerFiles files;
        qx::ScopedRecordFile dates(pt::PatientFile(pt::kDates), pt::kDatesLength);
        for (long rec = 2; rec < kPatients + 2; ++rec) {
            pt::PatientRecord r;
            r.name = "PATIENT " + std::to_string(rec);
            r.doctor = "01";
            r.ledgerHead = r.ledgerTail = "1" + Digits6(rec - 1);
            m.Write(rec, r);
            pt::AccountItem item;
            item.date = "110125";
            item.kind = "00000";
            item.description = "BALANCE FORWARD";
            item.amount = 1000;
            item.code = "010310000";
            item.owner = rec;
            files.Write({pt::LedgerFile::kAccountItems, rec - 1, item});
            qx::schema::WriteSchema(dates.no(), rec - 1, pt::DatesRecord{pt::InitialClaimString(), 0, 0, 0});
        }
        dates.Close();
        for (const char* d : {"C", "D"}) fs::copy(d, std::string(d) + "0", fs::copy_options::recursive);
    }
    static void Blocks()
    {
        qx::ChainCommon& b = qx::Block();
        b.SystemFileDrive = "A";
        b.PatientFileDrive = "C";
        b.TransactionFileDrive = "D";
        b.ClinicalFileDrive = "E";
        b.AlphaFileDrive = "F";
        b.WorkDate = "010226";
    }

    // The files as made, and ":UPIF" with `lines` printed claims, the
    // patients taken in turn, every other one with two insurances.
    void Restore(long lines)
    {
        fs::current_path(path);
        Blocks();
        for (const char* d : {"C", "D"}) {
            fs::remove_all(d);
            fs::copy(std::string(d) + "0", d, fs::copy_options::recursive);
        }
        const int no = qx::FreeFileNumber();
        qx::CreateRecordFile("C:UPIF", 0, no);
        for (long i = 0; i < lines; ++i) {
            const long rec = i % kPatients + 2;
            const bool two = i % 2 == 1;
            qx::WriteLine(no, "rsissssisss",
                          {static_cast<double>(rec), "P", 1, "0" + Digits6(i + 1), two ? "1" + Digits6(i + 1) : "0000000",
                           "BC", two ? "MC" : "", static_cast<int>(i % 9999), "120125", two ? "121525" : "", "CLAIM"});
        }
        qx::CloseFile(no);
    }
};

Installation& Scratch()
{
    static Installation inst;
    return inst;
}

void Post(benchmark::State& st)
{
    const long lines = st.range(0);
    Installation& inst = Scratch();
    for (auto _ : st) {
        st.PauseTiming();
        inst.Restore(lines);
        st.ResumeTiming();
        qx::billing::PostPrintedClaims();
    }
    qxbench::PerItem(st, "per_line", lines);
}
BENCHMARK(Post)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: per claim, the reads and writes the posting makes, through
// the record layer alone (patient read, claim-date read, progress mark,
// queue record, code, memo item, header, old last item, patient twice,
// claim dates).
void BareRecords(benchmark::State& st)
{
    const long lines = st.range(0);
    Installation& inst = Scratch();
    for (auto _ : st) {
        st.PauseTiming();
        inst.Restore(lines);
        st.ResumeTiming();
        for (const char* name : {"C:MARK", "C:BILLING", "C:CODES"}) {
            const int no = qx::FreeFileNumber();
            qx::CreateRecordFile(name, 10, no);
            qx::CloseFile(no);
        }
        qx::ScopedRecordFile pmas(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        qx::ScopedRecordFile dates(pt::PatientFile(pt::kDates), pt::kDatesLength);
        qx::ScopedRecordFile items(pt::TransactionFile(pt::kTransrc2), pt::kTransrc2Length);
        qx::ScopedRecordFile mark("C:MARK", 128);
        qx::ScopedRecordFile billing("C:BILLING", 10);
        qx::ScopedRecordFile codes("C:CODES", 6);
        std::string patient, claim, a, b, c, d, e;
        double x = 0, y = 0;
        int i1 = 0, i2 = 0, i3 = 0;
        long next = kPatients + 1, queued = 0, written = 0;
        for (long i = 0; i < lines; ++i) {
            const long rec = i % kPatients + 2;
            qx::ReadRecord(pmas.no(), rec, "s", {patient});
            qx::ReadRecord(dates.no(), rec - 1, "siii", {claim, i1, i2, i3});
            qx::WriteRecord(mark.no(), 1, "rrrsssss", {1.0, 2.0, 3.0, "12:0123456789abcdef", "1000001", "1000001",
                                                      "0000000", "0000000"});
            if (i < kPatients) qx::WriteRecord(billing.no(), ++queued, "r", {static_cast<double>(rec)});
            qx::WriteRecord(codes.no(), ++written, "s", {"BC"});
            qx::WriteRecord(items.no(), next++, "sssrsrrsi",
                            {"010226", "  INS", "BC BILLED thru 12/01", 0.0, "0100100210001", -99.99,
                             static_cast<double>(rec), "END", 1});
            qx::ReadRecord(pmas.no(), 1, "iirrrrrrrrrrrrrr", {i1, i2, x, y, y, y, y, y, y, y, y, y, y, y, y, y});
            qx::WriteRecord(pmas.no(), 1, "iirrrrrrrrrrrrrr", {i1, i2, x, y, y, y, y, y, y, y, y, y, y, y, y, y});
            qx::ReadRecord(items.no(), rec - 1, "sssrsrrsi", {a, b, c, x, d, y, y, e, i1});
            qx::WriteRecord(items.no(), rec - 1, "sssrsrrsi", {a, b, c, x, d, y, y, e, i1});
            for (int k = 0; k < 2; ++k) {
                qx::ReadRecord(pmas.no(), rec, "s", {patient});
                qx::WriteRecord(pmas.no(), rec, "s", {patient});
            }
            qx::WriteRecord(dates.no(), rec - 1, "siii", {claim, i1, i2, i3});
        }
    }
    qxbench::PerItem(st, "per_line", lines);
}
BENCHMARK(BareRecords)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A billing queue of 20,000 patients and a claim type's queue of `n`
// numbers, half of them queued already.
void Merge(benchmark::State& st)
{
    const long n = st.range(0);
    Scratch();
    for (auto _ : st) {
        st.PauseTiming();
        Installation::Blocks();
        int no = qx::FreeFileNumber();
        qx::CreateRecordFile(qx::billing::BillingFile(), qx::billing::kBillingLength, no);
        for (long k = 1; k <= kPatients; ++k) qx::WriteRecord(no, k, "r", {static_cast<double>(2 * k)});
        qx::CloseFile(no);
        no = qx::FreeFileNumber();
        qx::CreateRecordFile(qx::billing::ClaimQueueFile("M"), 0, no);
        for (long k = 1; k <= n; ++k) qx::WriteLine(no, "r", {static_cast<double>(k * 2 + k % 2)});
        qx::CloseFile(no);
        st.ResumeTiming();
        benchmark::DoNotOptimize(qx::billing::MergeClaimQueue("M"));
    }
    qxbench::PerItem(st, "per_number", n);
}
BENCHMARK(Merge)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Prints the ratios after the runs.
class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("posting, time per claim at 40000 / at 10000: %.2f (goal < 1.5)\n",
                    Quotient(Per("Post/40000/iterations:2", 40000), Per("Post/10000/iterations:2", 10000)));
        std::printf("posting / bare record reads and writes at 20000: %.2f (goal <= 3)\n",
                    Quotient(Per("Post/20000/iterations:2", 1), Per("BareRecords/20000/iterations:2", 1)));
        std::printf("merge, time per number at 20000 / at 5000: %.2f (linear: about 1)\n",
                    Quotient(Per("Merge/20000/iterations:3", 20000), Per("Merge/5000/iterations:3", 5000)));
    }
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
