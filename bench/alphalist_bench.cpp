// The alphabetised list and the mailing labels at practice sizes: the
// rebuild with every group sorted in memory and with a capacity that cuts
// the largest group into ten runs; every patient's label printed into a
// printer file; a 20,000-line list saved and read back. Times per patient at
// 10,000, 20,000 and 40,000 patients; printed last: the ratio of the time
// per patient at 40,000 to that at 10,000 (goal under 1.5) and of the runs
// to the in-memory sort (goal within 2).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "patients/alphalist.h"
#include "patients/citylines.h"
#include "patients/labels.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "patients/searchlists.h"
#include "reflists/codeindex.h"
#include "reflists/zipcodes.h"

namespace {

namespace pt = qx::patients;

// A practice of `n` patients with addresses, names starting with every
// letter in turn (the "WXYZ" group is the largest), and a zip list.
struct Practice : qxbench::ScratchDir {
    long patients = 0;
    long largestGroup = 0;

    explicit Practice(long n) : ScratchDir("qxalbench", {"A"}), patients(n)
    {
        pt::MakePatientDataDisk(1, true);
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::CodeListFile(qx::kZipListFile), qx::kZipRecordLength, f);
            for (int z = 0; z < 100; ++z) qx::WriteRecord(f, z + 1, "s", {"SPRINGFIELD, IL " + std::to_string(62700 + z)});
            qx::CloseFile(f);
        }
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        std::vector<long> groups(pt::kGroupCount);
        for (long p = 1; p <= n; ++p) {
            pt::PatientRecord r;
            r.name = std::string(1, static_cast<char>('A' + (p * 7) % 26)) + "NAME" + std::to_string((p * 7919) % n) + ", X";
            r.address = std::to_string(p) + " OAK ST";
            r.zip = "00" + std::to_string(62700 + p % 100);
            r.birthDate = "010170";
            r.doctor = "01";
            m.Write(pt::RecordOfPatient(p), r);
            ++groups[static_cast<std::size_t>(pt::GroupOfName(r.name))];
        }
        h.pmas = pt::RecordOfPatient(n) + 1;
        m.WriteHeader(h);
        for (long g : groups) largestGroup = std::max(largestGroup, g);
    }
};

qxbench::FixtureSet<Practice> g_practices;
Practice& Sized(long n)
{
    qxbench::ScratchBlock();
    Practice& p = g_practices.Get(n);
    p.Enter();
    return p;
}

void AlphabetiseInMemory(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    for (auto _ : st) benchmark::DoNotOptimize(pt::Alphabetise("123126", pt::SortCapacity(pt::kSortMemoryBound)));
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}

// The largest group in ten runs (the others in fewer), merged.
void AlphabetiseTenRuns(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    const long capacity = (p.largestGroup + 9) / 10;
    for (auto _ : st) benchmark::DoNotOptimize(pt::Alphabetise("123126", capacity));
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}

// Every patient's label, four across, into a printer file as one job.
void LabelsOfAll(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    ::setenv("QX_PRINTER", "LABELS.PRN", 1);
    for (auto _ : st) {
        std::filesystem::remove("LABELS.PRN");
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        const pt::CityLines cities;
        std::vector<pt::Label> row;
        qx::PrinterOn();
        for (long rec = 2; rec < h.pmas; ++rec) {
            const pt::PatientSlot slot = m.Read(rec);
            if (slot.deleted) continue;
            row.push_back(pt::PatientLabel(slot.record, rec, h.diskNo, {}, cities));
            if (row.size() == 4) {
                qx::Print(pt::RowText(row));
                row.clear();
            }
        }
        if (!row.empty()) qx::Print(pt::RowText(row));
        qx::PrinterOff();
    }
    ::unsetenv("QX_PRINTER");
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}

// A list of every patient written and read back.
void ListSaveAndLoad(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    std::vector<long> all;
    for (long rec = 2; rec <= pt::RecordOfPatient(p.patients); ++rec) all.push_back(rec);
    for (auto _ : st) {
        pt::WriteListFile(pt::SavedListFile("BENCH"), all);
        benchmark::DoNotOptimize(pt::ReadListFile(pt::SavedListFile("BENCH")));
    }
    qxbench::PerItem(st, "per_patient", static_cast<double>(p.patients));
}

BENCHMARK(AlphabetiseInMemory)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(AlphabetiseTenRuns)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsOfAll)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListSaveAndLoad)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* b : {"AlphabetiseInMemory", "AlphabetiseTenRuns", "LabelsOfAll", "ListSaveAndLoad"}) {
            const std::string name(b);
            std::printf("%s per patient, 40,000 / 10,000: %.2f (goal < 1.5)\n", b,
                        Quotient(Per(name + "/40000", 40000), Per(name + "/10000", 10000)));
        }
        std::printf("ten runs / in memory at 20,000: %.2f (goal <= 2)\n",
                    Ratio("AlphabetiseTenRuns/20000", "AlphabetiseInMemory/20000"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
