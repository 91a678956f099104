// Pass 1 of house cleaning at practice size: every patient with his ledger
// retired to the hard disk (the items copied and relinked, the work list
// written) beside one sequential read of the files it reads, at 2,000 and
// 20,000 patients of ten items each. Printed at the end: the time per
// patient, its ratio to the bare read (goal: within 3) and the growth of
// the time per patient from the small practice to the large (goal: within
// 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "ledger/cleanretire.h"
#include "ledger/cleanrun.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/proccodes.h"

namespace {

namespace pt = qx::patients;
namespace clean = qx::ledger::clean;
namespace run = qx::ledger::cleanrun;

constexpr long kItems = 10;

void SetBlock()
{
    qx::ChainCommon& b = qxbench::ScratchBlock();
    b.ProgramDrive = "A";
    b.FloppyDrive = "B";
}

// `n` patients of ten items each (charges, payments and account items in
// turn, over the year), every third with a zero balance.
struct Practice {
    std::unique_ptr<qxbench::ScratchDir> dir;
    long patients;

    explicit Practice(long n) : dir(new qxbench::ScratchDir("qxcleanbench", {"A", "B"})), patients(n)
    {
        ::setenv("QX_PRINTER", "/dev/null", 1);
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::proccodes::FeeListFile(qx::proccodes::kFeeLists[0]),
                                 qx::proccodes::kRecordLength, f);
            for (int k = 1; k <= 200; ++k)
                qx::proccodes::WriteCode(f, k, {std::to_string(99000 + k), "PROCEDURE", 3500, "1"});
            qx::CloseFile(f);
        }
        pt::PatientMaster m;
        pt::LedgerFiles files;
        qx::ScopedRecordFile accounts(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
        pt::PmasHeader h = m.ReadHeader();
        long next[3] = {1, 1, 1};
        for (long p = 1; p <= n; ++p) {
            const long rec = pt::RecordOfPatient(p);
            std::vector<pt::LedgerItem> chain;
            for (long k = 0; k < kItems; ++k) {
                const std::string date = (k < 9 ? "0" : "") + std::to_string(1 + k) + "1526";
                switch (k % 3) {
                case 0:
                    chain.push_back({pt::LedgerFile::kCharges, next[0]++,
                                     pt::ChargeItem{.date = date, .procedure = static_cast<int>(1 + p % 200),
                                                    .code = "01", .owner = rec}});
                    break;
                case 1:
                    chain.push_back({pt::LedgerFile::kPayments, next[2]++,
                                     pt::PaymentItem{.date = date, .amount = 2000, .kind = 7, .owner = rec}});
                    break;
                default:
                    chain.push_back({pt::LedgerFile::kAccountItems, next[1]++,
                                     pt::AccountItem{.date = date, .kind = "00001", .description = "SUPPLIES",
                                                     .amount = 1500, .code = "010000000", .owner = rec}});
                }
            }
            for (std::size_t i = 0; i < chain.size(); ++i) {
                pt::SetNext(chain[i].data, i + 1 < chain.size() ? chain[i + 1].Link() : std::string(pt::kEndOfChain));
                files.Write(chain[i]);
            }
            pt::PatientRecord r;
            r.name = "NAME" + std::to_string(p) + ", X";
            r.address = "1 MAIN ST";
            r.zip = "0090210";
            r.doctor = "01";
            r.ledgerHead = chain.front().Link();
            r.ledgerTail = chain.back().Link();
            m.Write(rec, r);
            qx::schema::WriteSchema(accounts.no(), p, pt::AccountRecord{p % 3 == 0 ? 0 : 8000});
        }
        h.pmas = pt::RecordOfPatient(n) + 1;
        h.trans = next[0];
        h.trans2 = next[1];
        h.pay = next[2];
        m.WriteHeader(h);
    }
};

qxbench::FixtureCache<Practice> g_practices;
Practice& PracticeOf(long n)
{
    Practice& p = g_practices.Get(n);
    p.dir->Enter();
    SetBlock();
    return p;
}

// The bare read of what pass 1 reads: the master, the three chain files
// and the balances, once each in record order.
void SequentialRead(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kTransrc2), pt::kTransrc2Length);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}
BENCHMARK(SequentialRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole pass on the hard disk: deletions at 90 days, consolidation at
// 120.
void PassOne(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        run::Run r;
        r.answers.cleaningDate = "123126";
        r.answers.firstPatient = 2;
        r.answers.lastPatient = static_cast<int>(pt::RecordOfPatient(p.patients));
        r.answers.deletionLimitDays = 90;
        r.answers.consolidationLimitDays = 120;
        r.answers.hardDisk = true;
        r.disk = 1;
        r.begun = 1;  // the disk of the previous round is this run's own
        clean::RetirePatients(r, {});
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}
BENCHMARK(PassOne)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

class Reporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        TimesReporter::Finalize();
        for (const long n : {2000L, 20000L}) {
            const std::string size = "/" + std::to_string(n);
            std::printf("pass 1, %ld patients: %.1f us a patient, %.2f x one sequential read\n", n,
                        Per("PassOne" + size, static_cast<double>(n)) * 1000.0,
                        Ratio("PassOne" + size, "SequentialRead" + size));
        }
        std::printf("pass 1, time a patient at 20,000 over 2,000: %.2f\n",
                    Quotient(Per("PassOne/20000", 20000), Per("PassOne/2000", 2000)));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Reporter reporter;
    qxbench::RunWith(argc, argv, reporter);
    return 0;
}
