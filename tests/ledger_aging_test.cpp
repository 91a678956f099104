// The aging routine the ledgers and the receivables share: buckets by age,
// the credit taken off the oldest first, deferred dates, shortfalls.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"
#include "ledger/aging.h"

namespace {

namespace lg = qx::ledger;
using Buckets = std::array<std::int64_t, lg::kBuckets>;  // current, 31-60, 61-90, 91-120, over 120

// Feeds open amounts of known age into lg::Aging and compares the resulting buckets, in cents.
// Each case calls AddOpen for its open amounts first and ApplyCredit with the balance last, since
// the credit is what the open sum exceeds that balance by. The second test covers AgingDate, whose
// result AddOpen then ages from.
constexpr const char* kWork = "063026";

struct Open {
    int daysOld;
    std::int64_t cents;
};

struct Case {
    const char* what;
    std::vector<Open> open;
    // The balance, not the credit: with 120.00 open and 2000 here, the credit of 100.00 takes
    // 40.00 off over 120 and 60.00 off current. What a balance has above the open sum lands in
    // over 120.
    std::int64_t balance;
    Buckets expected;
};

// 06/30 is day 181 of 2026, so 0 gives kWork, 30 gives day 151 (05/31) and a negative n a later
// date.
std::string DaysAgo(int n)
{
    // AdvanceDate counts the given date as day 1.
    return qx::AdvanceDate("010126", 181 - n);
}

TEST(Aging, BucketsAndCredits)
{
    ASSERT_EQ(qx::DaysBetweenDates(DaysAgo(30), kWork, kWork), 30);
    const std::vector<Case> cases = {
        {"payments of 100.00 against 40.00 over 120 and 80.00 current", {{150, 4000}, {5, 8000}}, 2000,
         {2000, 0, 0, 0, 0}},
        {"30 days", {{30, 100}}, 100, {100, 0, 0, 0, 0}},
        {"31 days", {{31, 100}}, 100, {0, 100, 0, 0, 0}},
        {"60 days", {{60, 100}}, 100, {0, 100, 0, 0, 0}},
        {"61 days", {{61, 100}}, 100, {0, 0, 100, 0, 0}},
        {"90 days", {{90, 100}}, 100, {0, 0, 100, 0, 0}},
        {"91 days", {{91, 100}}, 100, {0, 0, 0, 100, 0}},
        {"120 days", {{120, 100}}, 100, {0, 0, 0, 100, 0}},
        {"121 days", {{121, 100}}, 100, {0, 0, 0, 0, 100}},
        {"today", {{0, 100}}, 100, {100, 0, 0, 0, 0}},
        {"a later date", {{-10, 100}}, 100, {100, 0, 0, 0, 0}},
        {"a posted payment: open amounts are the charge's rest", {{45, 2500}}, 2500, {0, 2500, 0, 0, 0}},
        {"a credit balance forward stays in current", {}, -5000, {-5000, 0, 0, 0, 0}},
        {"a paid balance forward of house cleaning stands over 120", {{10, 3000}}, 13000,
         {3000, 0, 0, 0, 10000}},
        {"a credit larger than every bucket but current", {{200, 1000}, {70, 1000}, {10, 1000}}, -500,
         {-500, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lg::Aging a;
        for (const Open& o : c.open) a.AddOpen(o.cents, DaysAgo(o.daysOld), kWork);
        a.ApplyCredit(c.balance);
        EXPECT_EQ(a.buckets, c.expected);
        EXPECT_EQ(a.From(lg::kCurrent), c.balance) << "the buckets add up to the balance";
    }
}

TEST(Aging, ADeferredChargeAgesFromItsLastDay)
{
    EXPECT_EQ(lg::AgingDate("050126"), "050126");
    EXPECT_EQ(lg::AgingDate("122899010"), qx::AdvanceDate("122899", 10));
    // Zero days must give the date itself; by AdvanceDate's count, day 0 would be the day before.
    EXPECT_EQ(lg::AgingDate("050126000"), "050126");
    lg::Aging a;
    // Aged from 04/20 itself the charge would be 71 days old and fall into 61-90.
    a.AddOpen(100, lg::AgingDate("042026030"), kWork);  // 04/20 + 30 days: 05/19, 42 days old
    a.ApplyCredit(100);
    EXPECT_EQ(a.buckets, (Buckets{0, 100, 0, 0, 0}));
}

}  // namespace
