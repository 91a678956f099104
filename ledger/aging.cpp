/*
 * Spreads a patient's open amounts over buckets by age, then takes off the part already covered by
 * credit. AgingDate supplies the date that AddOpen counts from. ApplyCredit belongs after the last
 * AddOpen and runs once per patient, because it works from the finished open total and a second
 * call would take the credit off again.
 */
#include "ledger/aging.h"

#include <cctype>
#include <string>

#include "common/dates.h"

namespace qx::ledger {

Bucket BucketOfAge(int age)
{
    if (age > 120) return kOver120;
    if (age > 90) return k91To120;
    if (age > 60) return k61To90;
    if (age > 30) return k31To60;
    return kCurrent;
}

std::string AgingDate(std::string_view itemDate)
{
    const std::string date(itemDate.substr(0, 6));
    if (itemDate.size() != 9) return date;
    int days = 0;
    for (char c : itemDate.substr(6)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return date;
        days = days * 10 + (c - '0');
    }
    return days > 0 ? AdvanceDate(date, days) : date;
}

void Aging::AddOpen(std::int64_t cents, std::string_view agingDate, std::string_view workDate)
{
    buckets[BucketOfAge(DaysBetweenDates(agingDate, workDate, workDate))] += cents;
    open += cents;
}

void Aging::ApplyCredit(std::int64_t patientBalance, bool creditOnly)
{
    balance = patientBalance;
    unapplied = open - patientBalance;
    if (creditOnly && unapplied < 0) return;
    buckets[kOver120] -= unapplied;
    // With 100 in CURRENT, 50 in OVER 120 and a balance of 80, the credit is 70: OVER 120 falls to
    // -20, which moves down bucket by bucket and leaves CURRENT at 80.
    for (int b = kOver120; b > kCurrent; --b) {
        if (buckets[b] < 0) {
            buckets[b - 1] += buckets[b];
            buckets[b] = 0;
        }
    }
}

void Aging::Add(const Aging& other)
{
    for (int b = 0; b < kBuckets; ++b) buckets[b] += other.buckets[b];
    open += other.open;
    balance += other.balance;
    unapplied += other.unapplied;
}

std::int64_t Aging::From(Bucket from) const
{
    std::int64_t sum = 0;
    for (int b = from; b < kBuckets; ++b) sum += buckets[b];
    return sum;
}

}  // namespace qx::ledger
