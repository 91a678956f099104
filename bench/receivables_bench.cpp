// The aged receivables and the finance charges at practice size: every
// patient of 10 items aged, selected and printed, beside one sequential read
// of the records the report touches, at 2,000 and 20,000 patients; and the
// finance charges of the same files. Printed at the end: the report over the
// bare read (goal: within 3) and its time per patient across the sizes
// (goal: within 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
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
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"
#include "reports/financecharge.h"
#include "reports/receivables.h"

namespace {

namespace fs = std::filesystem;
namespace pt = qx::patients;
namespace rp = qx::reports;

// Must be at least 1, because the constructor takes the front and back of each patient's chain. At
// 10, each patient gets five charges and five payments.
constexpr long kItems = 10;

void SetBlock()
{
    // The block is shared state, so this runs both before the files are built and on every later
    // use of a practice. All files go to drive A, the directory that Restore() replaces.
    qx::ChainCommon& b = qx::Block();
    b.WorkDate = "123126";
    b.SystemFileDrive = b.PatientFileDrive = b.TransactionFileDrive = b.ClinicalFileDrive = b.AlphaFileDrive = "A";
    b.TerminalNumber = "1";
    b.DoctorCount = 1;
}

// `n` patients of 10 items each, charges and payments in turn over nine
// months, with their balances in ":ACCOUNTS"; the files kept aside in
// "saved" so a run that writes can start again from them.
struct Practice {
    std::unique_ptr<qxbench::ScratchDir> dir;
    long patients;

    explicit Practice(long n) : patients(n)
    {
        // Comes first, since the steps below create files on drive A and then copy "A" by relative
        // path.
        dir = std::make_unique<qxbench::ScratchDir>("qxarbench", std::initializer_list<const char*>{"A"});
        ::setenv("QX_PRINTER", "/dev/null", 1);
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::proccodes::FeeListFile(qx::proccodes::kFeeLists[0]), qx::proccodes::kRecordLength, f);
            qx::proccodes::WriteCode(f, 1, {"99213", "OFFICE VISIT", 3500, "1"});
            qx::CloseFile(f);
        }
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::doctors::FileName(), qx::doctors::kRecordLength, f);
            qx::CloseFile(f);
            qx::doctors::Identity id;
            id.fields[qx::doctors::kNameField] = "DR. ONE";
            qx::doctors::WriteIdentity(1, id);
            qx::doctors::WriteZeroTotals(1, "");
        }
        pt::PatientMaster m;
        pt::LedgerFiles files;
        qx::ScopedRecordFile accounts(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
        pt::PmasHeader h = m.ReadHeader();
        // Next free record number in the charge and payment files. Both run on across patients, so
        // for 2,000 patients each ends at 10,001, and those values go into the header.
        long charge = 1, pay = 1;
        for (long p = 1; p <= n; ++p) {
            const long rec = pt::RecordOfPatient(p);
            std::vector<pt::LedgerItem> chain;
            std::int64_t balance = 0;
            for (long k = 0; k < kItems; ++k) {
                // Months run 1 to 9 and then start over: k = 0 gives "011526", k = 8 "091526" and
                // k = 9 "011526" again, so the last payment is dated earlier than the items before
                // it.
                const std::string date = "0" + std::to_string(1 + k % 9) + "1526";
                // Five charges of 3500 less five payments of 2000 leave every patient a balance of
                // 7500.
                if (k % 2 == 0) {
                    chain.push_back({pt::LedgerFile::kCharges, charge++,
                                     pt::ChargeItem{.date = date, .procedure = 1, .code = "010000002", .owner = rec}});
                    balance += 3500;
                } else {
                    chain.push_back({pt::LedgerFile::kPayments, pay++,
                                     pt::PaymentItem{.date = date, .amount = 2000, .kind = 7, .owner = rec}});
                    balance -= 2000;
                }
            }
            // Links are set in a second pass because an item's link names its successor's file and
            // record, known only once the whole chain is built. The last item gets the end mark.
            for (std::size_t i = 0; i < chain.size(); ++i) {
                pt::SetNext(chain[i].data, i + 1 < chain.size() ? chain[i + 1].Link() : std::string(pt::kEndOfChain));
                files.Write(chain[i]);
            }
            pt::PatientRecord r;
            r.name = "NAME" + std::to_string(p) + ", X";
            r.doctor = "01";
            r.ledgerHead = chain.front().Link();
            r.ledgerTail = chain.back().Link();
            m.Write(rec, r);
            // Balances are stored by patient number, whereas the master record and the items'
            // owner use the record number.
            qx::schema::WriteSchema(accounts.no(), p, pt::AccountRecord{balance});
        }
        h.pmas = pt::RecordOfPatient(n) + 1;
        h.trans = charge;
        h.pay = pay;
        m.WriteHeader(h);
        // Closed before the copy, so that "saved" is taken from finished files.
        qx::CloseAllFiles();
        fs::copy("A", "saved", fs::copy_options::recursive);
    }

    void Restore() const
    {
        // The old directory has to go first: the copy has no overwrite option and would fail on
        // files that exist. Both paths are relative, so PracticeOf() must have set the current
        // directory.
        fs::remove_all("A");
        fs::copy("saved", "A", fs::copy_options::recursive);
    }
};

std::unique_ptr<Practice> g_practice;
Practice& PracticeOf(long n)
{
    if (!g_practice || g_practice->patients != n) {
        // Destroys the old practice before the new one is built; assignment alone would keep both
        // alive during construction. One size is held at a time, so going from 2000 to 20000 and
        // back rebuilds it.
        g_practice.reset();
        g_practice = std::make_unique<Practice>(n);
    }
    fs::current_path(g_practice->dir->path);
    SetBlock();
    return *g_practice;
}

void ReadEvery(const std::string& name, int length)
{
    qx::ScopedRecordFile f(name, length);
    const long n = qx::RecordCount(f.no());
    std::string s;
    for (long k = 1; k <= n; ++k) qx::ReadRawRecord(f.no(), k, s);
    benchmark::DoNotOptimize(s);
}

// The bare read of what the report touches: the master, the charges, the
// payments and the balances, once each in record order.
void SequentialRead(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        ReadEvery(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        ReadEvery(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength);
        ReadEvery(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength);
        ReadEvery(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}
BENCHMARK(SequentialRead)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void AgedReceivables(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    rp::ReceivablesOptions o;
    o.doctorCount = 1;
    for (auto _ : st) {
        // Built inside the loop so that its setup is timed on each pass, just as SequentialRead
        // reopens its files each time.
        const rp::ReceivablesSources src;
        qx::PrinterOn();
        benchmark::DoNotOptimize(rp::RunReceivables(src, o).grand.aging.balance);
        qx::PrinterOff();
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}
BENCHMARK(AgedReceivables)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void FinanceCharges(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    rp::FinanceChargeSettings s;
    s.rate = *rp::ParseRate("18");
    s.category = 1;
    s.first = 1;
    s.last = p.patients;
    for (auto _ : st) {
        // Charging changes the files, so each pass starts from the saved copy, with the copying
        // left out of the time. The run object is created only after the files have been replaced.
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        rp::FinanceCharges run(s, 1, "1");
        long charged = 0;
        for (long n = s.first; n <= s.last; ++n)
            charged += run.Charge(pt::RecordOfPatient(n)).outcome == rp::ChargeOutcome::kCharged;
        benchmark::DoNotOptimize(charged);
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}
// The fixed count limits how often the whole directory is copied back.
BENCHMARK(FinanceCharges)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The names must match the registered ones exactly. Adding Iterations() to either
        // benchmark would append a suffix to its name, and the lookup here would no longer match.
        for (const char* n : {"/2000", "/20000"})
            std::printf("receivables / bare reads %s: %.2f (goal <= 3)\n", n,
                        Ratio(std::string("AgedReceivables") + n, std::string("SequentialRead") + n));
        // Time is divided by patients before comparing: 10 times the time for 10 times the
        // patients gives 1.00.
        std::printf("receivables per patient, 20000 / 2000: %.2f (goal <= 1.5)\n",
                    Quotient(Per("AgedReceivables/20000", 20000), Per("AgedReceivables/2000", 2000)));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
