// The payment run's list and replay over a ledger of n items, half charges
// and half plain payments, each payment paying the charge before it; what
// the newest payment paid is found. "per_item" is the time per ledger item:
// it stays flat from 10,000 to 20,000 items when the replay keeps its place
// in the charges instead of starting from the oldest for each payment.
#include <benchmark/benchmark.h>

#include <vector>

#include "charges/reversal.h"
#include "patients/ledger.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;

std::vector<pt::LedgerItem> Ledger(long n)
{
    std::vector<pt::LedgerItem> items;
    for (long i = 1; i <= n / 2; ++i) {
        items.push_back({pt::LedgerFile::kCharges, i,
                         pt::ChargeItem{.date = "011527", .procedure = 1, .code = "010110000", .open = pt::kPaidInFull}});
        items.push_back({pt::LedgerFile::kPayments, i, pt::PaymentItem{.date = "020127", .amount = 5000, .kind = 1}});
    }
    return items;
}

void BM_PaymentReplay(benchmark::State& state)
{
    const std::vector<pt::LedgerItem> items = Ledger(state.range(0));
    const ch::FeeLookup fees = [](int) { return ch::ProcedureFee{"99213", "OFFICE VISIT", 5000}; };
    for (auto _ : state) {
        const std::vector<ch::PaymentRunEntry> e = ch::PaymentRunEntries(items, fees);
        const ch::PaymentCoverage c = ch::CoverageOf(e, e.size() - 1, "031527");
        benchmark::DoNotOptimize(c.parts.data());
    }
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaymentReplay)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
