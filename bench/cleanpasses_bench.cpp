// The later passes of house cleaning and the whole run at practice size:
// 2,000 and 20,000 patients of 10 ledger items each (families of ten, a
// one-time city line and a policy, two diagnoses each), each pass and the
// run beside one sequential read of the files it reads. Time per record (an
// item in pass 2, a patient otherwise); the reporter prints each one's ratio
// to its read (goal: at most 3) and the growth of its time per record from
// 2,000 to 20,000 patients (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchutil.h"
#include "common/chain.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "ledger/cleanpasses.h"
#include "ledger/cleanretire.h"
#include "ledger/cleanrun.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"

namespace {

namespace fs = std::filesystem;
namespace pt = qx::patients;
namespace cl = qx::ledger::clean;
namespace cr = qx::ledger::cleanrun;

// Keep this even and at most 18: items alternate charge and payment, so an even count pairs them
// off, and the older half's dates use a one-digit month.
constexpr long kItems = 10;
constexpr const char* kDate = "123126";

// The block is process-wide state from which the file names get their drives, so it is set before
// any file of a practice is named or made.
void SetBlock() { qxbench::ScratchBlock(kDate).FloppyDrive = "B"; }

// The files a run changes, kept aside so that every iteration starts from
// the same files.
const char* const kSaved[] = {"A/PMAS",     "A/RESPARTY", "A/RESPART2", "A/DXLIST", "A/OTODX",
                              "A/CLEAN",    "A/TRANSREC", "A/TRANSRC2", "A/PAYMENTS", "A/DATES"};

// Builds the same answers for the fixture's pass 1 and for the whole run, so both retire the same
// patients under the same limits.
cr::Run RunOf(long patients)
{
    cr::Run r;
    r.answers.cleaningDate = kDate;
    r.answers.firstPatient = 2;
    // First and last are record numbers of the patient master, not patient counts, hence the
    // conversion by RecordOfPatient.
    r.answers.lastPatient = static_cast<int>(pt::RecordOfPatient(patients));
    r.answers.deletionLimitDays = 90;
    // With cleaning on 12/31/26, the older five items (01/15 to 05/15) are 230 days old or more
    // and the newer five (12/15 to 12/19) 16 days or less, so 90 days splits each ledger in half.
    // PlanOf must carry the same number.
    r.answers.consolidationLimitDays = 90;
    r.answers.hardDisk = true;
    r.disk = 1;
    r.begun = 1;  // the disk of the previous round is this run's own
    return r;
}

// The practice's live files, then the retired disk and ":CLEAN" that pass 1
// makes of them.
struct Practice {
    std::unique_ptr<qxbench::ScratchDir> dir;
    long patients;
    // Holds the list of disks that RetirePatients filled in; PlanOf takes the disk ranges for pass
    // 2 from here.
    cr::Run retired;

    // Writes the live files first, saves them, and then runs pass 1 once. The order matters: the
    // saved copies must show the practice before retirement, and the work list exists only after
    // it.
    explicit Practice(long n) : patients(n)
    {
        dir = std::make_unique<qxbench::ScratchDir>("qxcleanbench", std::initializer_list<const char*>{"A", "B"});
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        {
            // The single procedure on the list is record 1, to which each charge points with
            // procedure = 1; its fee of 35.00 is the 3500 in the balance below.
            qx::CreatedRecordFile rvs(":RVS", 60);
            qx::WriteRecord(rvs.no(), 1, "ssrs", {"99213", "OFFICE VISIT", 35.0, "1"});
        }
        pt::PatientMaster m;
        // One header is kept in memory through the loop, handed to the city-line and policy
        // writers, and written back once after the last patient.
        pt::PmasHeader h = m.ReadHeader();
        {
            qx::CreatedRecordFile charges(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength);
            qx::CreatedRecordFile payments(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength);
            qx::CreatedRecordFile accounts(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
            qx::CreatedRecordFile dx(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
            qx::CreatedRecordFile oto(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
            qx::CreatedRecordFile dates(pt::PatientFile(pt::kDates), pt::kDatesLength);
            // Each counter is the next free record of its file and ends up in the header. For
            // 2,000 patients charge and pay finish at 10001, dxNext at 4001 and otoNext at 2001.
            long charge = 1, pay = 1, dxNext = 1, otoNext = 1;
            for (long p = 1; p <= n; ++p) {
                const long rec = pt::RecordOfPatient(p);
                // Charges and payments in turn, the older half past the
                // consolidation limit.
                std::string first, last;
                // Builds the chain in one forward pass. Patient 1 gets charge 1, payment 1, charge
                // 2 and so on to payment 5, which ends the chain; patient 2 starts at charge 6.
                for (long k = 0; k < kItems; ++k) {
                    // Dates are MMDDYY: k = 0 gives 011526, k = 4 gives 051526, k = 5 gives 121526
                    // and k = 9 gives 121926.
                    const std::string date =
                        k < kItems / 2 ? "0" + std::to_string(1 + k) + "1526" : "12" + std::to_string(10 + k) + "26";
                    const bool end = k + 1 == kItems;
                    if (k % 2 == 0) {
                        last = pt::MakeLink(pt::LedgerFile::kCharges, charge);
                        // The payment counter has not moved yet, so it already names the record
                        // the next step will write; no item has to be revisited to set its link.
                        const std::string next = end ? "END" : pt::MakeLink(pt::LedgerFile::kPayments, pay);
                        qx::schema::WriteSchema(charges.no(), charge++,
                                                pt::ChargeItem{.date = date, .procedure = 1, .code = "01", .owner = rec, .next = next});
                    } else {
                        last = pt::MakeLink(pt::LedgerFile::kPayments, pay);
                        // The charge counter was advanced when the previous item was written, so
                        // it points at the charge still to come.
                        const std::string next = end ? "END" : pt::MakeLink(pt::LedgerFile::kCharges, charge);
                        qx::schema::WriteSchema(payments.no(), pay++,
                                                pt::PaymentItem{.date = date, .amount = 2000, .kind = 7, .owner = rec, .next = next});
                    }
                    if (k == 0) first = last;
                }
                // Five charges at 3500 less five payments at 2000 leave 7500, in agreement with
                // the ledger just written.
                qx::schema::WriteSchema(accounts.no(), p, pt::AccountRecord{kItems / 2 * (3500 - 2000)});
                pt::PatientRecord r;
                r.name = "NAME" + std::to_string(p) + ", X";
                r.doctor = "01";
                r.ledgerHead = first;
                r.ledgerTail = last;
                r.zip = pt::CityLinePointer(pt::WriteCityLine(h, "TOWN " + std::to_string(p) + ", CA 90210"));
                r.policyCount = "1";
                r.policy1 = pt::Digits(pt::WritePolicy(h, pt::Policy{"BC", "P" + std::to_string(p), "G1", "Y"}, rec), 6);
                // Patients 1, 11, 21 and so on head their families. For patient 13, (13 - 1) % 10
                // is 2, so the head lies two records back; a head's own familyHead stays unset.
                const long head = rec - (p - 1) % 10;
                if (head != rec) r.familyHead = pt::Digits(head, 6);
                qx::schema::WriteSchema(dx.no(), dxNext, cl::DxEntry{10, rec, dxNext + 1});
                // Must be written before the next line, which stores this record's number plus
                // 1,000,000 and then advances the counter. Patient 3 has list entries 5 and 6, and
                // entry 6 carries 1000003 and a next link of 0.
                qx::schema::WriteSchema(oto.no(), otoNext, cl::OneTimeDiagnosis{"V70.0", "ROUTINE EXAM", rec});
                qx::schema::WriteSchema(dx.no(), dxNext + 1, cl::DxEntry{1000000 + otoNext++, rec, 0});
                r.dxList = pt::Digits(dxNext, 6);
                // Moves past both entries, after dxList has taken the number of the first.
                dxNext += 2;
                m.Write(rec, r);
                qx::schema::WriteSchema(dates.no(), p, pt::DatesRecord{pt::InitialClaimString()});
            }
            h.pmas = pt::RecordOfPatient(n) + 1;
            h.trans = charge;
            h.pay = pay;
            h.dxlist = dxNext;
            h.otodx = otoNext;
            m.WriteHeader(h);
        }
        // Files are closed before they are copied, so that the copies hold everything written.
        qx::CloseAllFiles();
        for (const char* f : kSaved)
            if (fs::exists(f)) fs::copy_file(f, std::string(f) + ".SAVED", fs::copy_options::overwrite_existing);
        retired = RunOf(n);
        cl::RetirePatients(retired, {});
        // Taken after pass 1 and replacing any earlier copy, so a restore brings back the finished
        // work list that pass 2 starts from.
        fs::copy_file("A/CLEAN", "A/CLEAN.SAVED", fs::copy_options::overwrite_existing);
    }

    // Paths are relative, so the practice's directory must be the current one. A file without a
    // saved copy is left as it stands.
    void Restore() const
    {
        for (const char* f : kSaved)
            if (fs::exists(std::string(f) + ".SAVED"))
                fs::copy_file(std::string(f) + ".SAVED", f, fs::copy_options::overwrite_existing);
    }
};

// One practice per size is shared by all the benchmarks here, which is why the passes restore the
// files before each iteration.
qxbench::FixtureCache<Practice> g_practices;
Practice& PracticeOf(long n)
{
    Practice& p = g_practices.Get(n);
    // Another size may have been in use last, so the working directory and the drives are set
    // again at each call.
    p.dir->Enter();
    SetBlock();
    return p;
}

// One sequential read of what each pass reads.
void ReadPass2Sources(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        // Pass 2 works from the retired copies, so these are read instead of the live ledger; the
        // last argument is the record length.
        qxbench::ReadEveryRecord(cl::RetiredFile(":RETPMAS", 1, true), 87);
        qxbench::ReadEveryRecord(cl::RetiredFile(":TRANSREC", 1, true), 65);
        qxbench::ReadEveryRecord(cl::RetiredFile(":PAYMENTS", 1, true), 50);
    }
    qxbench::PerItem(st, "per item", static_cast<double>(p.patients * kItems));
}
void ReadPass3Sources(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kResparty), pt::kRespartyLength);
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}
void ReadPass4Sources(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}
void ReadPass5Sources(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}

// Describes to pass 2 what pass 1 retired: the same date, patients and limit as RunOf, and the
// range of patients on each disk.
cl::RebuildPlan PlanOf(const Practice& p)
{
    cl::RebuildPlan plan;
    plan.date = kDate;
    plan.first = 2;
    plan.last = pt::RecordOfPatient(p.patients);
    plan.consolidationDays = 90;
    for (const auto& d : p.retired.disks) plan.disks.push_back({d.number, d.first, d.last});
    return plan;
}

void Pass2(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    // Built once outside the loop, since the disk ranges do not change between iterations.
    const cl::RebuildPlan plan = PlanOf(p);
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        cl::RebuildTransactions(plan, {}, {});
    }
    qxbench::PerItem(st, "per item", static_cast<double>(p.patients * kItems));
}
void Pass3(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        // The three steps are timed together as one pass, with the swap last; WholeRun keeps the
        // same order.
        cl::CopyResponsibleParties({});
        cl::RewriteReferences({});
        cl::SwapResponsibleParties();
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}
void Pass4(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        cl::MendFamilies({});
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}
void Pass5(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        cl::CompactDiagnoses({});
        cl::RewriteDiagnosisLinks({});
        cl::SwapDiagnoses();
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}

// The whole run, pass 1 to pass 5, against one read of the files it reads:
// the master, the ledger, balances, claim dates, responsible parties and
// diagnosis lists.
void ReadRunSources(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        // The live ledger is read here because the whole run begins with pass 1. The practice has
        // no account items, so that file does not appear.
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kTransrec), pt::kTransrecLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kPayments), pt::kPaymentsLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kDates), pt::kDatesLength);
        qxbench::ReadEveryRecord(pt::PatientFile(pt::kResparty), pt::kRespartyLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
        qxbench::ReadEveryRecord(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}
void WholeRun(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        // A new Run for each iteration, because RetirePatients records its disks in it and a
        // reused one would carry over the previous round's.
        cr::Run r = RunOf(p.patients);
        cl::RetirePatients(r, {});
        cl::RebuildPlan plan = PlanOf(p);
        // PlanOf fills in the fixture's disks; they are dropped so that the plan lists just those
        // this iteration retired.
        plan.disks.clear();
        for (const auto& d : r.disks) plan.disks.push_back({d.number, d.first, d.last});
        cl::RebuildTransactions(plan, {}, {});
        cl::CopyResponsibleParties({});
        cl::RewriteReferences({});
        cl::SwapResponsibleParties();
        cl::MendFamilies({});
        cl::CompactDiagnoses({});
        cl::RewriteDiagnosisLinks({});
        cl::SwapDiagnoses();
    }
    qxbench::PerItem(st, "per patient", static_cast<double>(p.patients));
}

// Ratios looks results up by names such as "Pass2/2000", so the sizes must match there. Fixing the
// iteration count here would add a suffix to the names and the lookups would miss.
#define SIZES ->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(ReadPass2Sources) SIZES;
BENCHMARK(Pass2) SIZES;
BENCHMARK(ReadPass3Sources) SIZES;
BENCHMARK(Pass3) SIZES;
BENCHMARK(ReadPass4Sources) SIZES;
BENCHMARK(Pass4) SIZES;
BENCHMARK(ReadPass5Sources) SIZES;
BENCHMARK(Pass5) SIZES;
BENCHMARK(ReadRunSources) SIZES;
BENCHMARK(WholeRun) SIZES;

class Ratios : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        TimesReporter::Finalize();
        std::printf("\n%-8s %16s %16s %22s\n", "pass", "to read (2000)", "to read (20000)", "per record 20000/2000");
        // Number 6 is the row for the whole run, not a sixth pass.
        for (int pass = 2; pass <= 6; ++pass) {
            const std::string name = pass == 6 ? "WholeRun" : "Pass" + std::to_string(pass);
            const std::string read = pass == 6 ? "ReadRunSources" : "ReadPass" + std::to_string(pass) + "Sources";
            // Growth divides by patients even for pass 2, which counts items elsewhere; the factor
            // of ten cancels. A pass taking 50 ms at 2,000 and 600 ms at 20,000 goes from 0.025 to
            // 0.030 ms a patient, printed as 1.20.
            std::printf("%-8s %16.2f %16.2f %22.2f\n", name.c_str(), Ratio(name + "/2000", read + "/2000"),
                        Ratio(name + "/20000", read + "/20000"),
                        Quotient(Per(name + "/20000", 20000), Per(name + "/2000", 2000)));
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // A custom reporter needs its own main in place of BENCHMARK_MAIN; the table is printed from
    // its Finalize once the runs are over.
    Ratios reporter;
    qxbench::RunWith(argc, argv, reporter);
}
