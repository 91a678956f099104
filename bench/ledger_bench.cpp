// Patient ledgers at practice size: every ledger printed (walk, values,
// aging, the print lines) beside one sequential read of the records it
// touches, at two sizes ten times apart; and one long ledger walked and
// aged. The ratio of the print to the bare read is a counter (goal: at
// most 3), the time per item the growth.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "ledger/ledgerdisplay.h"
#include "ledger/patientledger.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/proccodes.h"

namespace {

namespace pt = qx::patients;
namespace lg = qx::ledger;

void SetBlock() { qxbench::ScratchBlock().DoctorCount = 1; }

// `patients` patients of `items` items each: charges and payments in turn.
struct Practice : qxbench::ScratchDir {
    long patients, items;

    Practice(long n, long perPatient) : ScratchDir("qxlbench", {"A"}), patients(n), items(perPatient)
    {
        ::setenv("QX_PRINTER", "/dev/null", 1);
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::proccodes::FeeListFile(qx::proccodes::kFeeLists[0]), qx::proccodes::kRecordLength, f);
            qx::proccodes::WriteCode(f, 1, {"99213", "OFFICE VISIT", 3500, "1"});
            qx::CloseFile(f);
        }
        pt::PatientMaster m;
        pt::LedgerFiles files;
        pt::PmasHeader h = m.ReadHeader();
        long charge = 1, pay = 1;
        for (long p = 1; p <= n; ++p) {
            const long rec = pt::RecordOfPatient(p);
            std::vector<pt::LedgerItem> chain;
            for (long k = 0; k < perPatient; ++k) {
                const std::string date = "0" + std::to_string(1 + k % 9) + "1526";
                if (k % 2 == 0)
                    chain.push_back({pt::LedgerFile::kCharges, charge++,
                                     pt::ChargeItem{.date = date, .procedure = 1, .code = "01", .owner = rec}});
                else
                    chain.push_back({pt::LedgerFile::kPayments, pay++,
                                     pt::PaymentItem{.date = date, .amount = 2000, .kind = 7, .owner = rec}});
            }
            for (std::size_t i = 0; i < chain.size(); ++i) {
                pt::SetNext(chain[i].data, i + 1 < chain.size() ? chain[i + 1].Link() : std::string(pt::kEndOfChain));
                files.Write(chain[i]);
            }
            pt::PatientRecord r;
            r.name = "NAME" + std::to_string(p) + ", X";
            r.doctor = "01";
            r.ledgerHead = chain.empty() ? std::string(pt::kEmptyChain) : chain.front().Link();
            r.ledgerTail = chain.empty() ? std::string(pt::kEmptyChain) : chain.back().Link();
            m.Write(rec, r);
        }
        h.pmas = pt::RecordOfPatient(n) + 1;
        h.trans = charge;
        h.pay = pay;
        m.WriteHeader(h);
    }
};

qxbench::FixtureCache<Practice> g_practices;
Practice& PracticeOf(long n, long perPatient)
{
    Practice& p = g_practices.Get(n, perPatient);
    p.Enter();
    SetBlock();
    return p;
}

// The bare read of what the print touches: the master, the charges and
// the payments, once each in record order.
void SequentialRead(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0), 10);
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength);
    }
    st.SetItemsProcessed(st.iterations() * p.patients * p.items);
}
BENCHMARK(SequentialRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void PrintAllLedgers(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0), 10);
    for (auto _ : st) {
        lg::LedgerSources src;
        qx::PrinterOn();
        for (long rec = 2; rec < src.header.pmas; ++rec) lg::PrintLedger(src, rec, lg::LedgerFilter{});
        qx::PrinterOff();
    }
    st.SetItemsProcessed(st.iterations() * p.patients * p.items);
}
BENCHMARK(PrintAllLedgers)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void LongLedgerWalkedAndAged(benchmark::State& st)
{
    Practice& p = PracticeOf(1, st.range(0));
    lg::LedgerSources src;
    for (auto _ : st) benchmark::DoNotOptimize(lg::ReadLedger(src, 2).aging);
    st.SetItemsProcessed(st.iterations() * p.items);
}
BENCHMARK(LongLedgerWalkedAndAged)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
