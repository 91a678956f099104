// The practice totals of each doctor (doctor file records 4n-2, 4n-1, 4n;
// reflists/doctors.h) as the billing and collections report shows them and
// the totals editor corrects them.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/errors.h"

namespace qx {
namespace totals {

// The categories, each a triple today / month to date / year to date.
enum Category {
    kBilling,
    kPersonalChecks,
    kInsurance,
    kIndustrial,
    kMedicare,
    kStateAid,
    kCash,
    kAgency,
    kChargeCards,
    kAdjustStateAid,
    kAdjustMedicare,
    kAdjustAgency,
    kAdjust1,
    kAdjust2,
    kRefunds,
    kCategoryCount
};
enum Period { kToday, kMonth, kYear, kPeriodCount };

// Where a category's triple lies: the doctor's totals record (1 = 4n-2,
// 2 = 4n-1, 3 = 4n) and its first field (numbered from 1).
struct Place {
    int record;
    int field;
};
Place PlaceOf(Category c);
// The doctor file's record of `which` (1..3) for doctor n.
long TotalsRecord(int n, int which);

// Amounts in cents.
struct DoctorTotals {
    std::array<std::array<std::int64_t, kPeriodCount>, kCategoryCount> amount{};
    std::int64_t& At(Category c, Period p) { return amount[c][p]; }
    std::int64_t At(Category c, Period p) const { return amount[c][p]; }
    DoctorTotals& operator+=(const DoctorTotals& o);
    bool Zero() const;
};

// The eight collection categories and the five adjustment ones.
inline constexpr Category kCollections[] = {kPersonalChecks, kInsurance, kIndustrial, kMedicare,
                                            kStateAid,       kCash,      kAgency,     kChargeCards};
inline constexpr Category kAdjustments[] = {kAdjustStateAid, kAdjustMedicare, kAdjustAgency, kAdjust1, kAdjust2};
std::int64_t Collections(const DoctorTotals& t, Period p);
std::int64_t Adjustments(const DoctorTotals& t, Period p);
// A category's share of the period's collections and adjustments, in
// percent; 0 when they are 0.
double Share(const DoctorTotals& t, Category c, Period p);

// Doctor n's totals. Raises as the record layer does on a missing ("EF")
// or short ("RE") record.
DoctorTotals ReadDoctorTotals(int n, Loc loc = Loc::current());

// Adds `changes` to doctor n's totals as they are now: the three records
// are read again and written as one unit of work (the doctor file lock's
// journal), every byte of a field that does not change kept (the password,
// the carried fields). The caller holds ":DOCLOCK".
void AddToDoctorTotals(int n, const DoctorTotals& changes, Loc loc = Loc::current());

// "-cal" when the practice names its state aid Medi-cal (doctor 1's zip),
// else "".
std::string StateAidSuffix(Loc loc = Loc::current());

// "D o c t o r   N u m b e r   " n "   d o e s n ' t   e x i s t -" at the
// cursor, and a pause of 3.
void ShowMissingDoctor(int n);

}  // namespace totals
}  // namespace qx
