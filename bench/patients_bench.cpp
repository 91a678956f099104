// The patient data at practice sizes: name searches over the alphabetised
// lists and the patients added since, the master scan without ":CONTROL",
// ledger walks and batch appends. Each search is beside a bare read of the
// same lines and records through the record layer; the ratios are printed
// last (goal: at most 2). Two sizes ten times apart show the growth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charges/batch.h"
#include "common/chain.h"
#include "common/recfile.h"
#include "patients/ledger.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "bench/benchutil.h"

namespace {

namespace pt = qx::patients;
namespace ch = qx::charges;

// A practice of `patients` patients, all but the last tenth (at most 2,000)
// alphabetised. Names start with every letter; none starts with "ZZQ".
struct Practice : qxbench::ScratchDir {
    long patients = 0;
    long added = 0;
    std::vector<long> rareLines;  // lines of the "WXYZ" group

    explicit Practice(long n) : ScratchDir("qxpbench", {"A"}), patients(n), added(std::min(n / 10, 2000L))
    {
        pt::MakePatientDataDisk(1, true);
        pt::PatientMaster m;
        pt::PmasHeader h = m.ReadHeader();
        std::array<std::vector<std::string>, pt::kGroupCount> groups;
        for (long p = 1; p <= n; ++p) {
            pt::PatientRecord r;
            r.name = std::string(1, static_cast<char>('A' + (p * 7) % 26)) + "NAME" + std::to_string(p) + ", X";
            r.birthDate = "010170";
            r.doctor = "01";
            m.Write(pt::RecordOfPatient(p), r);
            if (p <= n - added) groups[static_cast<std::size_t>(pt::GroupOfName(r.name))].push_back(pt::GroupLine(r, p));
        }
        h.pmas = pt::RecordOfPatient(n) + 1;
        m.WriteHeader(h);
        pt::ControlFile c;
        for (int g = 0; g < pt::kGroupCount; ++g) {
            const auto& lines = groups[static_cast<std::size_t>(g)];
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(pt::GroupFileName(g), pt::kGroupLineLength, f);
            long k = 1;
            for (const std::string& line : lines) qx::WriteRecord(f, k++, "s", {line});
            qx::CloseFile(f);
            c.counters[static_cast<std::size_t>(g)] = k;
        }
        pt::WriteControl(c);
        rareCount = static_cast<long>(groups.back().size());
    }
    long rareCount = 0;
};

qxbench::FixtureSet<Practice> g_practices;
Practice& Sized(long n)
{
    qxbench::ScratchBlock();
    Practice& p = g_practices.Get(n);
    p.Enter();
    return p;
}

// A rare key: the whole "WXYZ" group and every added patient are read.
void NameSearchRare(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    for (auto _ : st) {
        pt::NameSearch s("ZZQ", pt::kSearchPage);
        benchmark::DoNotOptimize(s.NextPage());
    }
    st.SetItemsProcessed(st.iterations() * (p.rareCount + p.added));
    st.counters["lines+records"] = static_cast<double>(p.rareCount + p.added);
}

void BareRare(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    for (auto _ : st) {
        qx::ScopedRecordFile g(pt::GroupFileName(pt::kGroupCount - 1), 0);
        std::string line;
        qx::TrapFile(g.no(), [&] {
            for (;;) qx::ReadFields(g.no(), "s", {line});
        });
        qx::ScopedRecordFile m(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        for (long rec = pt::RecordOfPatient(p.patients - p.added + 1); rec <= pt::RecordOfPatient(p.patients); ++rec)
            qx::ReadRecord(m.no(), rec, "s", {line});
        benchmark::DoNotOptimize(line);
    }
    st.SetItemsProcessed(st.iterations() * (p.rareCount + p.added));
}

// A common key: one page of 13 from the group file.
void NameSearchCommon(benchmark::State& st)
{
    Sized(st.range(0));
    for (auto _ : st) {
        pt::NameSearch s("S", pt::kSearchPage);
        benchmark::DoNotOptimize(s.NextPage());
    }
}

// Without ":CONTROL" a rare key reads the whole master.
void MasterScan(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    std::filesystem::rename("A/CONTROL", "A/CONTROL.SAVED");
    for (auto _ : st) {
        pt::NameSearch s("ZZQ", pt::kSearchPage);
        benchmark::DoNotOptimize(s.NextPage());
    }
    std::filesystem::rename("A/CONTROL.SAVED", "A/CONTROL");
    st.SetItemsProcessed(st.iterations() * p.patients);
}

void BareMaster(benchmark::State& st)
{
    Practice& p = Sized(st.range(0));
    std::string text;
    for (auto _ : st) {
        qx::ScopedRecordFile m(pt::PatientFile(pt::kPmas), pt::kPmasLength);
        for (long rec = 2; rec <= pt::RecordOfPatient(p.patients); ++rec) qx::ReadRecord(m.no(), rec, "s", {text});
        benchmark::DoNotOptimize(text);
    }
    st.SetItemsProcessed(st.iterations() * p.patients);
}

// A 1,000-item chain of patient 1 among `range(0)` items of other patients.
void LedgerWalk(benchmark::State& st)
{
    Sized(1);
    pt::MakePatientDataDisk(1, true);
    pt::PatientMaster m;
    pt::PmasHeader h = m.ReadHeader();
    pt::PatientRecord r;
    r.name = "WALK, A";
    m.Write(2, r);
    m.Write(3, r);
    h.pmas = 4;
    m.WriteHeader(h);
    const pt::LedgerFiles files;
    const long others = st.range(0);
    for (long k = 0; k < others / 100; ++k)
        pt::AppendItems(m, h, files, 3, std::vector<pt::ItemData>(100, pt::PaymentItem{.date = "010126", .amount = 100}));
    for (int k = 0; k < 10; ++k) {
        std::vector<pt::ItemData> items;
        for (int i = 0; i < 100; ++i) {
            if (i % 3 == 0) items.push_back(pt::ChargeItem{.date = "010126", .procedure = 1, .code = "01"});
            else if (i % 3 == 1) items.push_back(pt::AccountItem{.date = "010126", .kind = "PMT", .amount = 100});
            else items.push_back(pt::PaymentItem{.date = "010126", .amount = 100});
        }
        pt::AppendItems(m, h, files, 2, items);
    }
    const pt::PatientRecord walked = m.Read(2).record;
    for (auto _ : st) benchmark::DoNotOptimize(pt::WalkChain(files, h, walked, 2));
    st.SetItemsProcessed(st.iterations() * 1000);
}

// Claims (a charge line and its total) appended to a batch that already
// holds `range(0)` claims.
void BatchAppend(benchmark::State& st)
{
    Sized(1);
    qx::DeleteFile("A:DTR9");
    ch::ChargeLineRecord line{.patient = 2, .dateField = ch::ServiceDateField("120126", 0, 1), .code = "17",
                              .description = "OFFICE VISIT", .charge = 4000, .lineString = "011110000"};
    ch::DoctorAmountRecord total{.patient = 2, .text6 = "Y", .amount = 4000};
    ch::BatchAppend claim;
    claim.Add(ch::MakeChargeLine(line)).Add(total);
    for (long k = 0; k < st.range(0); ++k) ch::AppendToBatch("9", claim);
    for (auto _ : st) ch::AppendToBatch("9", claim);
    st.SetItemsProcessed(st.iterations() * 2);
}

}  // namespace

BENCHMARK(NameSearchRare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareRare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(NameSearchCommon)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MasterScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareMaster)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(LedgerWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchAppend)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Prints each search's time per line or record against the bare reads.
class RatioReporter : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* n : {"/10000", "/100000"}) {
            std::printf("rare search / bare reads %s: %.2f (goal <= 2)\n", n,
                        Ratio(std::string("NameSearchRare") + n, std::string("BareRare") + n));
            std::printf("master scan / bare reads %s: %.2f (goal <= 2)\n", n,
                        Ratio(std::string("MasterScan") + n, std::string("BareMaster") + n));
        }
    }
};

int main(int argc, char** argv)
{
    RatioReporter reporter;
    qxbench::RunWith(argc, argv, reporter);
}
