// Posting of a station's daily batch at three sizes ten times apart (claims
// of one to five charge lines, a payment on every third claim), beside the
// same ledger, patient and balance records written through the bare record
// layer. The time per line is the growth (flat: no file is rescanned per
// group); the ratio of the posting to the bare writes is printed at the end
// (goal: at most 4).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "charges/batch.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "ledger/posting.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "patients/newdisk.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
namespace fs = std::filesystem;

void SetBlock()
{
    qx::ChainCommon& b = qx::Block();
    b.WorkDate = "123126";
    b.SystemFileDrive = b.PatientFileDrive = b.TransactionFileDrive = b.ClinicalFileDrive = b.AlphaFileDrive = "A";
    b.ProgramDrive = "A";
    b.TerminalNumber = "2";
    b.SingleUser = 1;
    b.DoctorCount = 2;
}

// The claims of a batch of `lines` charge lines: one to five lines each,
// a patient per claim, a payment in chain order on every third.
struct Claim {
    long patient;
    int lines;
    bool payment;
};
std::vector<Claim> Claims(long lines)
{
    std::vector<Claim> claims;
    for (long left = lines, k = 0; left > 0; ++k) {
        const int n = static_cast<int>(std::min<long>(left, 1 + k % 5));
        claims.push_back({pt::RecordOfPatient(k + 1), n, k % 3 == 2});
        left -= n;
    }
    return claims;
}

// A pristine installation with the patients and the batch, copied anew
// for every run of the posting.
struct Practice {
    qxbench::ScratchDir dir{"qxpostbench", {"A"}};
    long lines;
    std::vector<Claim> claims;
    std::string pristine;

    explicit Practice(long n) : lines(n), claims(Claims(n))
    {
        SetBlock();
        pt::MakePatientDataDisk(1, true);
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::proccodes::FeeListFile(qx::proccodes::kFeeLists[0]), qx::proccodes::kRecordLength, f);
            qx::proccodes::WriteCode(f, 1, {"99213", "OFFICE VISIT", 5000, "1"});
            qx::CloseFile(f);
        }
        {
            const int f = qx::FreeFileNumber();
            qx::CreateRecordFile(qx::doctors::FileName(), qx::doctors::kRecordLength, f);
            qx::CloseFile(f);
        }
        for (int d = 1; d <= 2; ++d) {
            qx::doctors::Identity id;
            id.fields[qx::doctors::kNameField] = "DR " + std::to_string(d);
            qx::doctors::WriteIdentity(d, id);
            qx::doctors::WriteZeroTotals(d, "");
        }
        qx::posting::CreateMissingPostingFiles();
        {
            pt::PatientMaster m;
            pt::PmasHeader h = m.ReadHeader();
            for (const Claim& c : claims) {
                pt::PatientRecord r;
                r.name = "NAME" + std::to_string(c.patient) + ", X";
                r.doctor = "01";
                m.Write(c.patient, r);
                pt::WriteCompanionRecords(pt::PatientOfRecord(c.patient), ' ', 0);
            }
            h.pmas = claims.back().patient + 1;
            m.WriteHeader(h);
        }
        ch::BatchAppend a;
        for (const Claim& c : claims) {
            for (int i = 0; i < c.lines; ++i)
                a.Add(ch::MakeChargeLine({.patient = c.patient, .doctor = 1 + i % 2, .listed = 1,
                                          .dateField = ch::ServiceDateField("121526", 0, 1), .code = "1",
                                          .description = "OFFICE VISIT", .charge = 5000,
                                          .lineString = ch::LineString({.doctor = 1 + i % 2, .answer = "Y", .charge = 5000}) + "1"}));
            a.Add(ch::DoctorAmountRecord{.patient = c.patient, .doctor = 1, .doctor5 = 1, .text6 = "Y",
                                         .amount = 5000 * ((c.lines + 1) / 2)});
            if (c.lines > 1)
                a.Add(ch::DoctorAmountRecord{.patient = c.patient, .doctor = 1, .doctor5 = 2, .text6 = "Y",
                                             .amount = 5000 * (c.lines / 2)});
            if (c.payment)
                a.Add(ch::PostingRecord{.kind = 5, .patient = c.patient, .f4 = 1, .f6 = "122026", .f8 = "CHECK",
                                        .f9 = 3000, .f11 = 1});
        }
        ch::AppendToBatch("2", a);
        qx::CloseAllFiles();
        pristine = dir.path + "/pristine";
        fs::copy(dir.path + "/A", pristine, fs::copy_options::recursive);
    }

    // The drive as it was before any posting.
    void Restore() const
    {
        qx::CloseAllFiles();
        fs::remove_all(dir.path + "/A");
        fs::copy(pristine, dir.path + "/A", fs::copy_options::recursive);
    }
};

std::unique_ptr<Practice> g_practice;
Practice& PracticeOf(long lines)
{
    if (!g_practice || g_practice->lines != lines) {
        g_practice.reset();
        g_practice = std::make_unique<Practice>(lines);
    }
    fs::current_path(g_practice->dir.path);
    SetBlock();
    return *g_practice;
}

void Posting(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        const qxbench::QuietOutput quiet;  // posting shows its progress
        qx::posting::PostBatch("2", 0, false, {true});
    }
    qxbench::PerItem(st, "per_line", static_cast<double>(p.lines));
}
BENCHMARK(Posting)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The records posting leaves, written once each through the record layer:
// a ledger item per line and per payment, the patient and its balance per
// claim, both doctors' totals record per claim.
void BareWrites(benchmark::State& st)
{
    Practice& p = PracticeOf(st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        p.Restore();
        st.ResumeTiming();
        pt::LedgerFiles files;
        pt::PatientMaster m;
        qx::ScopedRecordFile accounts(pt::TransactionFile(pt::kAccounts), pt::kAccountsLength);
        qx::ScopedRecordFile doctors(qx::doctors::FileName(), qx::doctors::kRecordLength);
        std::vector<qx::In> totals(16, qx::In(150.0));
        totals.emplace_back(std::string());
        long charge = 1, pay = 1;
        for (const Claim& c : p.claims) {
            std::string head;
            for (int i = 0; i < c.lines; ++i) {
                pt::LedgerItem it{pt::LedgerFile::kCharges, charge++,
                                  pt::ChargeItem{.date = "121526", .procedure = 1, .code = "010110000", .owner = c.patient}};
                if (head.empty()) head = it.Link();
                files.Write(it);
            }
            if (c.payment)
                files.Write({pt::LedgerFile::kPayments, pay++,
                             pt::PaymentItem{.date = "122026", .amount = 3000, .kind = 1, .owner = c.patient}});
            pt::PatientRecord r;
            r.name = "NAME, X";
            r.ledgerHead = head;
            m.Write(c.patient, r);
            qx::schema::WriteSchema(accounts.no(), pt::PatientOfRecord(c.patient), pt::AccountRecord{5000L * c.lines});
            for (int d = 1; d <= 2; ++d)
                qx::WriteRecord(doctors.no(), qx::doctors::TotalsRecord1(d), std::string(16, 'r') + "s", totals);
        }
    }
    qxbench::PerItem(st, "per_line", static_cast<double>(p.lines));
}
BENCHMARK(BareWrites)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

class Ratios : public qxbench::TimesReporter {
public:
    void Finalize() override
    {
        TimesReporter::Finalize();
        for (const char* n : {"1000", "10000", "100000"}) {
            const std::string post = std::string("Posting/") + n + "/iterations:1";
            const std::string bare = std::string("BareWrites/") + n + "/iterations:1";
            std::printf("posting / bare writes at %s lines: %.2f (goal: at most 4)\n", n, Ratio(post, bare));
        }
        std::printf("time per line, 100000 / 1000 lines: %.2f (flat: about 1)\n",
                    Quotient(Per("Posting/100000/iterations:1", 100000), Per("Posting/1000/iterations:1", 1000)));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Ratios r;
    qxbench::RunWith(argc, argv, r);
}
