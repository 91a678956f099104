// Aging of a patient's open amounts, shared by the patient ledger and the
// aged-receivables report so that a patient ages alike in both.
//
//   qx::ledger::Aging a;
//   for (const auto& item : items)
//       if (item.open) a.AddOpen(*item.open, AgingDate(item.date), workDate);
//   a.ApplyCredit(balance);          // buckets now add up to the balance
//
// Buckets by age in days from the aging date to the work date: up to 30
// (today or later included) CURRENT, 31-60, 61-90, 91-120, then OVER 120.
// The credit (open amounts - balance) comes off OVER 120; a bucket left
// negative carries into the next younger one, so only CURRENT may stay
// negative. A shortfall (a balance above the open amounts, as a paid balance
// forward leaves it) is a negative credit and so stands in OVER 120.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx::ledger {

enum Bucket { kCurrent = 0, k31To60 = 1, k61To90 = 2, k91To120 = 3, kOver120 = 4 };
inline constexpr int kBuckets = 5;

// The bucket of an item `age` days old.
Bucket BucketOfAge(int age);

// The date an item ages from: its mmddyy, or for a 9-character date (a
// deferred charge: mmddyy and a 3-digit day count) that date advanced by
// the days (AdvanceDate).
std::string AgingDate(std::string_view itemDate);

struct Aging {
    std::array<std::int64_t, kBuckets> buckets{};  // cents, indexed by Bucket
    std::int64_t open = 0;                         // sum of the open amounts
    std::int64_t balance = 0;                      // set by ApplyCredit
    std::int64_t unapplied = 0;                    // open - balance, once applied

    // Adds an open amount dated `agingDate` (mmddyy) at `workDate`.
    void AddOpen(std::int64_t cents, std::string_view agingDate, std::string_view workDate);
    // Applies the credit of a patient whose items add up to `balance`.
    // `creditOnly` (an insurer's slow-pay follow-up): a shortfall is owed by
    // no insurer, so only a credit above 0 comes off.
    void ApplyCredit(std::int64_t patientBalance, bool creditOnly = false);
    // Adds another patient's applied figures (family and doctor totals).
    void Add(const Aging& other);
    // The sum of the buckets from `from` up to OVER 120.
    std::int64_t From(Bucket from) const;
};

}  // namespace qx::ledger
