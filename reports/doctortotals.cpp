/*
 * Reads and corrects the practice totals that each doctor has in three records of the doctor file.
 * PlaceOf ties a category to its record and first field, and both the reading and the adding go
 * through it, so the layout is stated once. Reading turns the numbers into cents; adding works on
 * the raw record text instead, so that untouched fields keep their bytes. The sums and shares work
 * on totals in memory and touch no file.
 */
#include "reports/doctortotals.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/journal.h"
#include "common/runtime.h"
#include "common/money.h"
#include "common/recfile.h"
#include "reflists/doctors.h"
#include "reflists/zipcodes.h"

namespace qx::totals {

namespace dr = qx::doctors;

namespace {

// Record 1 has a text after its numbers, record 3 one before them and record 2 none; ReadNumbers
// builds its type string to match.
constexpr int kReals[] = {16, 24, 12};  // the numbers of records 1, 2, 3

// Reads record `which` of doctor n into `values` (its numbers, in cents).
void ReadNumbers(int file, int n, int which, std::vector<std::int64_t>& values, Loc loc)
{
    const int count = kReals[which - 1];
    std::vector<double> reals(static_cast<std::size_t>(count));
    std::string text;
    std::vector<Out> vars;
    // The text is read only to keep the fields in step and is then dropped. The variables must
    // stand in the same order as the letters in the type string.
    if (which == 3) vars.emplace_back(text);
    for (double& r : reals) vars.emplace_back(r);
    if (which == 1) vars.emplace_back(text);
    const std::string types = (which == 3 ? "s" : "") + std::string(static_cast<std::size_t>(count), 'r') +
                              (which == 1 ? "s" : "");
    ReadRecord(file, TotalsRecord(n, which), types, vars, loc);
    values.assign(reals.size(), 0);
    for (std::size_t i = 0; i < reals.size(); ++i) values[i] = CentsFromReal(reals[i]);
}

// The field of a category's numbers in `values` (record 3 starts with a text).
std::size_t IndexOf(Place p) { return static_cast<std::size_t>(p.field - (p.record == 3 ? 2 : 1)); }

}  // namespace

// The rows follow the order of Category, so a new category needs its row at the same position.
// Medicare at {1, 13} means fields 13, 14 and 15 of record 1 for today, month and year.
Place PlaceOf(Category c)
{
    static constexpr Place kPlaces[kCategoryCount] = {
        {1, 1},  {1, 4},  {1, 7},  {1, 10}, {1, 13},  // billing, checks, insurance, industrial, Medicare
        {2, 1},  {2, 4},  {2, 7},                     // state aid, cash, agency
        {3, 2},                                       // charge cards
        {2, 13}, {2, 10}, {2, 16}, {2, 19}, {2, 22},  // adjustments: state aid, Medicare, agency, #1, #2
        {3, 8},                                       // refunds
    };
    return kPlaces[c];
}

long TotalsRecord(int n, int which)
{
    return which == 1 ? dr::TotalsRecord1(n) : which == 2 ? dr::TotalsRecord2(n) : dr::TotalsRecord3(n);
}

DoctorTotals& DoctorTotals::operator+=(const DoctorTotals& o)
{
    for (int c = 0; c < kCategoryCount; ++c)
        for (int p = 0; p < kPeriodCount; ++p) amount[c][p] += o.amount[c][p];
    return *this;
}

bool DoctorTotals::Zero() const
{
    for (const auto& triple : amount)
        for (std::int64_t v : triple)
            if (v != 0) return false;
    return true;
}

// Billing and refunds are in neither this sum nor the adjustments.
std::int64_t Collections(const DoctorTotals& t, Period p)
{
    std::int64_t sum = 0;
    for (Category c : kCollections) sum += t.At(c, p);
    return sum;
}

std::int64_t Adjustments(const DoctorTotals& t, Period p)
{
    std::int64_t sum = 0;
    for (Category c : kAdjustments) sum += t.At(c, p);
    return sum;
}

double Share(const DoctorTotals& t, Category c, Period p)
{
    const std::int64_t whole = Collections(t, p) + Adjustments(t, p);
    // Avoids dividing by zero, also when collections and adjustments cancel out. With 7500 cents
    // collected and 2500 adjusted, a category of 2500 has a share of 25.
    if (whole == 0) return 0;
    return 100.0 * static_cast<double>(t.At(c, p)) / static_cast<double>(whole);
}

DoctorTotals ReadDoctorTotals(int n, Loc loc)
{
    DoctorTotals t;
    ScopedRecordFile f(dr::FileName(), dr::kRecordLength, loc);
    std::vector<std::int64_t> values[3];
    for (int which = 1; which <= 3; ++which) ReadNumbers(f.no(), n, which, values[which - 1], loc);
    f.Close(loc);
    for (int c = 0; c < kCategoryCount; ++c) {
        const Place p = PlaceOf(static_cast<Category>(c));
        for (int period = 0; period < kPeriodCount; ++period)
            t.amount[c][period] = values[p.record - 1][IndexOf(p) + static_cast<std::size_t>(period)];
    }
    return t;
}

void AddToDoctorTotals(int n, const DoctorTotals& changes, Loc loc)
{
    std::string raw[3];
    {
        // The inner block ends the reading before the journal starts to write to the same file.
        ScopedRecordFile f(dr::FileName(), dr::kRecordLength, loc);
        for (int which = 1; which <= 3; ++which) ReadRawRecord(f.no(), TotalsRecord(n, which), raw[which - 1], loc);
        f.Close(loc);
    }
    bool changed[3] = {false, false, false};
    for (int c = 0; c < kCategoryCount; ++c) {
        const Place p = PlaceOf(static_cast<Category>(c));
        for (int period = 0; period < kPeriodCount; ++period) {
            const std::int64_t delta = changes.amount[c][period];
            // A zero change leaves the field alone instead of rewriting it with an equal value.
            if (delta == 0) continue;
            std::string& r = raw[p.record - 1];
            // Each change builds on the text left by the one before, as several categories share a
            // record. Cash for the month is field 4 + 1 = 5 of record 2.
            r = dr::AddedToTotals(r, {p.field + period}, delta, loc);
            changed[p.record - 1] = true;
        }
    }
    Journal j(LockJournal(dr::kLockName));
    for (int which = 1; which <= 3; ++which) {
        if (!changed[which - 1]) continue;
        std::string text = raw[which - 1];
        // Two bytes are kept for the line end. A text that has grown too long raises an error
        // before the commit rather than being cut.
        if (text.size() > static_cast<std::size_t>(dr::kRecordLength - 2)) Raise(Err::ER, 0, loc);
        text.resize(static_cast<std::size_t>(dr::kRecordLength - 2), ' ');
        j.WriteRecord(dr::FileName(), dr::kRecordLength, TotalsRecord(n, which), text + "\r\n");
    }
    j.Commit(loc);
}

std::string StateAidSuffix(Loc loc)
{
    std::string zip;
    try {
        zip = dr::ReadAddress(1, loc).zip;
    } catch (const RtError& e) {
        // A missing or short record for doctor 1 is noted and leaves the zip empty; other errors
        // go on to the caller.
        if (e.code() != Err::EF && e.code() != Err::RE) throw;
        NoteTrapped(e);
    }
    return MediCalPractice(zip, loc) ? "-cal" : "";
}

void ShowMissingDoctor(int n)
{
    Print("D o c t o r   N u m b e r   " + std::to_string(n) + "   d o e s n ' t   e x i s t -");
    Pause(3);
}

}  // namespace qx::totals
