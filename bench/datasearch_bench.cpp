// The data search's selection of patients at practice sizes: each kind of
// criterion the search runs over every patient (sex, age, a procedure
// pattern over the ledgers, a drug treatment) and the four in turn as one
// search narrows its list, over a practice of 10 ledger items, 2 diagnoses
// and 2 drug treatments a patient. Two sizes ten times apart; the time per
// patient at the larger over that at the smaller is printed last (goal:
// under 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchutil.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "common/schema.h"
#include "patients/clinical.h"
#include "patients/datasearch.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/proccodes.h"

namespace {

namespace pt = qx::patients;
namespace pc = qx::proccodes;

// The ledger loop compares against kItems - 1, so the special last charge stays last if this count
// changes.
constexpr long kItems = 10;
constexpr std::string_view kWorkDate = "123126";
// A code's position plus one is its record in the fee list and the procedure number a charge
// holds: 10060 is procedure 6, the five visit codes are 1 to 5.
const char* const kCodes[] = {"99211", "99212", "99213", "99214", "99215", "10060"};

// Three doctors, because patients are assigned doctor 1 + p % 3.
void SetBlock() { qxbench::ScratchBlock(std::string(kWorkDate)).DoctorCount = 3; }

std::string TwoDigits(long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

// `n` patients, every tenth with the code 10060 as its last charge (the
// pattern "1006#" walks the whole chain of the others), drug 1 + p % 5
// prescribed twice; a search for all four criteria finds some of every
// tenth.
struct Practice : qxbench::ScratchDir {
    long patients;
    std::vector<long> all;  // every patient's record: a search over all patients

    explicit Practice(long n) : ScratchDir("qxdsbench", {"A"}), patients(n)
    {
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        pt::MakeClinicalLists();
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(pc::FeeListFile(*pc::FindFeeList("ST")), pc::kRecordLength, f);
            for (int k = 0; k < 6; ++k) pc::WriteCode(f, k + 1, {kCodes[k], "VISIT", 3500, "1"});
            qx::CloseFile(f);
        }
        // The scoped opens below write to these two files, so each is created here when the set-up
        // calls above have not left one.
        for (const auto& [name, length] : {std::pair{pt::TransactionFile(":DXLIST"), 25},
                                           std::pair{pt::ClinicalFile(pt::kPmas2), pt::kPmas2Length}})
            if (!qx::FileExists(name)) {
                const int f = qx::FreeFileNumber();
                qx::CreateRecordFile(name, length, f);
                qx::CloseFile(f);
            }
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        {
            qx::ScopedRecordFile dx(pt::TransactionFile(":DXLIST"), 25);
            qx::ScopedRecordFile drugs(pt::ClinicalFile(pt::kDrugTreatmentFile), pt::kDrugTreatmentLength);
            qx::ScopedRecordFile heads(pt::ClinicalFile(pt::kPmas2), pt::kPmas2Length);
            // Drug records start at 2 because record 1 holds the next free number, written after
            // the loop.
            long nextDx = 1, nextDrug = 2;
            for (long p = 1; p <= n; ++p) {
                const long rec = pt::RecordOfPatient(p);
                all.push_back(rec);
                pt::PatientRecord r;
                r.name = "NAME" + std::to_string(p) + ", X";
                r.sex = p % 2 ? "F" : "M";
                // Years run from 10 to 99 and change every third patient. On the work date a birth
                // on June 15 of 96 lies 366 months back and of 95 lies 378, so 96 to 99 fall
                // within Age()'s 240 to 371.
                r.birthDate = "0615" + TwoDigits(p / 3 % 90 + 10);
                r.doctor = TwoDigits(1 + p % 3);
                r.ledgerHead = r.ledgerTail = std::string(pt::kEmptyChain);
                r.SetNumber(&pt::PatientRecord::dxList, nextDx);
                // The first diagnosis points forward to the second, which ends the chain with 0.
                // Numbers 1 to 20 and 21 to 40 keep a patient's two diagnoses distinct.
                qx::WriteRecord(dx.no(), nextDx, "rrr",
                                {static_cast<double>(1 + p % 20), static_cast<double>(rec), static_cast<double>(nextDx + 1)});
                qx::WriteRecord(dx.no(), nextDx + 1, "rrr", {static_cast<double>(21 + p % 20), static_cast<double>(rec), 0.0});
                nextDx += 2;
                m.Write(rec, r);
                const int drug = static_cast<int>(1 + p % 5);
                // This chain runs backwards: the later treatment points to the earlier one, which
                // ends it with 0. Patient 1 gets records 2 and 3, linked 3, 2, 0.
                qx::schema::WriteSchema(drugs.no(), nextDrug, pt::DrugTreatment{drug, "011526", "063026", "1 A DAY", static_cast<double>(rec), 0});
                qx::schema::WriteSchema(drugs.no(), nextDrug + 1,
                                        pt::DrugTreatment{drug, "090126", "      ", "2 A DAY", static_cast<double>(rec), static_cast<double>(nextDrug)});
                // The head is the later treatment's record in seven digits, followed by 35 zeros:
                // patient 1 has 0000003 first. The number must fit in seven digits, or the padding
                // length would wrap. This file is indexed by patient number p, not by master
                // record.
                std::string head = std::to_string(nextDrug + 1);
                head = std::string(7 - head.size(), '0') + head + std::string(35, '0');
                qx::WriteRecord(heads.no(), p, "s", {head});
                nextDrug += 2;
            }
            qx::WriteRecord(drugs.no(), 1, "r", {static_cast<double>(nextDrug)});
        }
        // One past the last patient's record, set before the ledgers are appended with the same
        // header.
        h.pmas = pt::RecordOfPatient(n) + 1;
        m.WriteHeader(h);
        const pt::LedgerFiles files;
        for (long p = 1; p <= n; ++p) {
            std::vector<pt::ItemData> items;
            for (long k = 0; k < kItems; ++k) {
                // Patients with p % 10 == 0 are also male (even p) and on drug 1 (1 + p % 5), so
                // this charge lets all four criteria meet in one patient.
                const bool last = k == kItems - 1 && p % 10 == 0;
                // The month stays a single digit: k = 8 gives 091526 and k = 9 returns to 011526.
                items.push_back(pt::ChargeItem{.date = "0" + std::to_string(1 + k % 9) + "1526",
                                               .procedure = last ? 6 : static_cast<int>(1 + k % 5),
                                               .code = TwoDigits(1 + p % 3) + "0000000"});
            }
            pt::AppendItems(m, h, files, pt::RecordOfPatient(p), std::move(items));
        }
        qx::CloseAllFiles();
    }
};

qxbench::FixtureCache<Practice> g_practices;
Practice& PracticeOf(long n)
{
    // Runs can alternate between the two practices, so the directory and the shared block are set
    // again on every call, not just when a practice is built.
    Practice& p = g_practices.Get(n);
    p.Enter();
    SetBlock();
    return p;
}

pt::Criterion Sex()
{
    pt::Criterion c;
    c.rec = {.kind = 1, .text1 = "SEX", .text2 = "M"};
    return c;
}
pt::Criterion Age()  // 20 to 30 years
{
    pt::Criterion c;
    c.rec = {.kind = 3, .text1 = "AGE RANGE"};
    c.monthsFrom = 240;
    // 30 years and 11 months, so that patients stay in range until they turn 31.
    c.monthsTo = 371;
    return c;
}
pt::Criterion ProcedurePattern()
{
    pt::Criterion c;
    c.rec = {.kind = 9, .text1 = "1006#", .text2 = "PROCEDURE CODES"};
    c.patterns = {"1006#"};
    return c;
}
pt::Criterion DrugTreatment()
{
    pt::Criterion c;
    c.rec = {.kind = 10, .number = 1, .text1 = "TREATMENTS"};
    return c;
}

// Each call builds its own master and reads the header again. That fixed cost is inside the timing
// and weighs more per patient on the smaller practice.
std::vector<long> Filter(const std::vector<long>& list, const pt::Criterion& c)
{
    pt::PatientMaster m;
    pt::FilterContext ctx;
    ctx.master = &m;
    ctx.header = m.ReadHeader();
    ctx.workDate = std::string(kWorkDate);
    return pt::FilterList(list, c, ctx);
}

// One criterion over every patient.
void SelectBy(benchmark::State& st, pt::Criterion (*criterion)())
{
    Practice& p = PracticeOf(st.range(0));
    const pt::Criterion c = criterion();
    std::size_t selected = 0;
    // The list is passed by const reference, so every iteration filters the full practice.
    for (auto _ : st) benchmark::DoNotOptimize(selected = Filter(p.all, c).size());
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
    st.counters["selected"] = static_cast<double>(selected);
}
// The reporter looks these runs up by name, such as SelectBy/Sex/2000, so a changed capture name
// or size must be changed there too.
BENCHMARK_CAPTURE(SelectBy, Sex, Sex)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelectBy, Age, Age)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelectBy, ProcedurePattern, ProcedurePattern)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SelectBy, DrugTreatment, DrugTreatment)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The four in the search's order of kinds, each narrowing the list the
// one before left.
void SelectByAllFour(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    const pt::Criterion criteria[] = {Sex(), Age(), ProcedurePattern(), DrugTreatment()};
    std::size_t selected = 0;
    for (auto _ : st) {
        // Copied afresh in each iteration, since the loop below replaces the list with its
        // narrowed result. The copy is timed as well.
        std::vector<long> list = p.all;
        for (const pt::Criterion& c : criteria) list = Filter(list, c);
        benchmark::DoNotOptimize(selected = list.size());
    }
    // Divided by the whole practice, although the later criteria see only the patients still left.
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
    st.counters["selected"] = static_cast<double>(selected);
}
BENCHMARK(SelectByAllFour)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

class RatioReporter : public qxbench::TimesReporter {
public:
    // The library calls this after the last run, when the times of both sizes are in. If 2,000
    // patients took 4 ms and 20,000 took 50 ms, that is 2 and 2.5 microseconds each, printed as
    // 1.25.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* b : {"SelectBy/Sex", "SelectBy/Age", "SelectBy/ProcedurePattern", "SelectBy/DrugTreatment",
                              "SelectByAllFour"}) {
            const std::string name(b);
            std::printf("%s per patient, 20,000 / 2,000: %.2f (goal < 1.5)\n", b,
                        Quotient(Per(name + "/20000", 20000), Per(name + "/2000", 2000)));
        }
    }
};

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the runs go through the ratio reporter.
int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
