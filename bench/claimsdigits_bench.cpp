// The claims-digit update of the insurance-company program over a patient
// master of 10,000 and of 100,000 patients, half of them insured (one policy
// or two), against one read of the ":PMAS" and ":RESPARTY" records the
// update needs through the record layer. "per_patient" is the time per
// patient record; the 10x master should take at most 11x the time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "common/chain.h"
#include "common/recfile.h"
#include "patients/claimsdigits.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/master.h"
#include "reflists/approvals.h"
#include "bench/benchutil.h"

namespace {

namespace pt = qx::patients;

struct Master : qxbench::ScratchDir {
    explicit Master(long patients) : ScratchDir("qxclaimsbench", {"A", "C"}), count(patients) {}

    void Enter()
    {
        ScratchDir::Enter();
        qx::Block().PatientFileDrive = "C";
        qx::Block().SystemFileDrive = "A";
        if (made) return;
        made = true;
        pt::PmasHeader h;
        h.pmas = count + 2;
        pt::PatientMaster::Create(h);
        const int pm = qx::FreeFileNumber();
        qx::OpenRecordFile(pt::PatientFile(pt::kPmas), pt::kPmasLength, pm);
        const int rp = qx::FreeFileNumber();
        qx::CreateRecordFile(pt::PatientFile(pt::kResparty), pt::kRespartyLength, rp);
        long res = 1;
        for (long rec = 2; rec < count + 2; ++rec) {
            pt::PatientRecord r;
            r.name = "PATIENT " + std::to_string(rec);
            const int policies = rec % 2 == 0 ? 0 : (rec % 4 == 1 ? 1 : 2);
            if (policies > 0) {
                r.SetNumber(&pt::PatientRecord::policyCount, policies);
                r.SetNumber(&pt::PatientRecord::policy1, res);
                for (int k = 0; k < policies; ++k) {
                    pt::Policy p;
                    p.company = (rec + k) % 3 == 0 ? "AB" : "CC";
                    qx::WriteRecord(rp, res++, "sr", {p.Text(), static_cast<double>(rec)});
                }
            }
            qx::WriteRecord(pm, rec, "s", {r.Text()});
        }
        qx::CloseFile(rp);
        qx::CloseFile(pm);
    }

    long count;
    bool made = false;
};

Master& Of(long patients)
{
    static std::map<long, std::unique_ptr<Master>> masters;
    auto& m = masters[patients];
    if (!m) m = std::make_unique<Master>(patients);
    m->Enter();
    return *m;
}

void PerPatient(benchmark::State& st, long patients) { qxbench::PerItem(st, "per_patient", patients); }

// The yardstick: every patient record and every policy record read once.
void ReadRecords(benchmark::State& st)
{
    const long n = st.range(0);
    Of(n);
    const int pm = qx::FreeFileNumber();
    qx::OpenRecordFile(pt::PatientFile(pt::kPmas), pt::kPmasLength, pm);
    const int rp = qx::FreeFileNumber();
    qx::OpenRecordFile(pt::PatientFile(pt::kResparty), pt::kRespartyLength, rp);
    const long policies = qx::RecordCount(rp);
    std::string s;
    double owner = 0;
    for (auto _ : st) {
        for (long rec = 2; rec < n + 2; ++rec) qx::ReadRecord(pm, rec, "s", {s});
        for (long rec = 1; rec <= policies; ++rec) qx::ReadRecord(rp, rec, "sr", {s, owner});
    }
    qx::CloseFile(rp);
    qx::CloseFile(pm);
    PerPatient(st, n);
}
BENCHMARK(ReadRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Approving and withdrawing "AB" in turn, so every run rewrites the digits
// of the patients insured with it.
void Update(benchmark::State& st)
{
    const long n = st.range(0);
    Of(n);
    qx::ApprovalChanges approve, withdraw;
    approve.Set(1, "AB", '*');
    withdraw.Set(1, "AB", '-');
    bool on = false;
    long rewritten = 0;
    for (auto _ : st) {
        on = !on;
        rewritten = pt::UpdateClaimsDigits(on ? approve : withdraw).rewritten;
    }
    st.counters["rewritten"] = static_cast<double>(rewritten);
    PerPatient(st, n);
}
BENCHMARK(Update)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
