// Date arithmetic on "mmddyy" texts.
//
// No century is stored. Where a full year matters, a two-digit year is placed
// by one rule:
//  * WorkYear: WorkDate's year yy is 2000+yy when that is not more than 20
//    years after the current calendar year, else 1900+yy.
//  * CenturyYear: every other year is placed within [ref-79, ref+20] of that
//    year ref (WorkDate 2026: 47..99 are 1947..1999, 00..46 are 2000..2046).
//  * The past-only date check places a date in the latest century that does
//    not put it after WorkDate, so a birth date of 1930 passes in 2026; but a
//    date up to one year after WorkDate is taken as that future date and
//    refused (a mistyped year: 010127 with WorkDate 123126).
// Leap years are those whose two-digit year is a multiple of 4 (so 00 is
// one), the same for every century.
#include "common/dates.h"

#include <cmath>
#include <ctime>

#include "common/chain.h"
#include "common/console.h"
#include "common/strings.h"

namespace qx {

namespace {

struct Ymd {
    int y;  // two-digit, or full once placed
    int m;
    int d;
};

// The parts as the date routines take them: VAL of the month, day and year.
Ymd Parts(std::string_view d)
{
    return {ValInt(Mid(d, 5, 2)), ValInt(Left(d, 2)), ValInt(Mid(d, 3, 2))};
}

bool SixDigits(std::string_view d)
{
    if (d.size() != 6) return false;
    for (char c : d)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsLeap(int y) { return y % 4 == 0; }

int MonthLength(int m, int y)
{
    switch (m) {
    case 2: return IsLeap(y) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

int DayInYear(int m, int d, int y)
{
    int n = d;
    for (int k = 1; k < m && k <= 12; ++k) n += MonthLength(k, y);
    return n;
}

// Days from 1 January of year 0 (leap years every fourth year) to the date.
long long Serial(int y, int m, int d)
{
    long long fy = y < 0 ? 0 : y;
    return 365 * fy + (fy + 3) / 4 + DayInYear(m, d, y);  // (fy+3)/4 leap years before fy
}

std::string WorkDateOr(std::string_view workDate)
{
    if (!workDate.empty()) return std::string(workDate);
    return Block().WorkDate;
}

int CurrentCalendarYear()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t.tm_year + 1900;
}

std::string TwoDigits(int v)
{
    v %= 100;
    if (v < 0) v += 100;
    std::string r;
    r += static_cast<char>('0' + v / 10);
    r += static_cast<char>('0' + v % 10);
    return r;
}

bool After(const Ymd& a, const Ymd& b)
{
    if (a.y != b.y) return a.y > b.y;
    if (a.m != b.m) return a.m > b.m;
    return a.d > b.d;
}

// The first date of year y, month m, day d not after it that exists
// (29 February of a year that has none gives 28 February).
Ymd Existing(int y, int m, int d)
{
    int len = MonthLength(m, y);
    return {y, m, d > len ? len : d};
}

}  // namespace

int CenturyYear(int yy, int refYear)
{
    int low = refYear - 79;
    int off = ((yy - low) % 100 + 100) % 100;
    return low + off;
}

int WorkYear(std::string_view workDate)
{
    std::string w = WorkDateOr(workDate);
    int now = CurrentCalendarYear();
    if (!SixDigits(w)) return now;
    int yy = ValInt(Mid(w, 5, 2));
    return 2000 + yy <= now + 20 ? 2000 + yy : 1900 + yy;
}

int CheckDate(std::string_view d, int mode, std::string_view workDate)
{
    bool ok = SixDigits(d);
    Ymd p{};
    if (ok) {
        p = Parts(d);
        ok = p.d >= 1 && p.d <= 31 && p.m >= 1 && p.m <= 12 && p.y >= 0;
    }
    if (ok && p.d == 31 && (p.m == 4 || p.m == 6 || p.m == 9 || p.m == 11)) ok = false;
    if (ok && p.m == 2 && (p.d > 29 || (p.d == 29 && !IsLeap(p.y)))) ok = false;
    if (ok && mode != 1) {
        std::string w = WorkDateOr(workDate);
        if (!SixDigits(w)) w = TodayDate();
        Ymd wp = Parts(w);
        wp.y = WorkYear(w);
        Ymd date{wp.y - wp.y % 100 + p.y, p.m, p.d};
        if (After(date, wp)) {
            Ymd yearOn = Existing(wp.y + 1, wp.m, wp.d);
            // Within a year after WorkDate it is a future date; later dates of
            // this century are dates of the century before, never after it.
            if (!After(date, yearOn)) ok = false;
        }
    }
    if (ok) return 0;
    Tab(15);
    Print("***  BAD DATE  ***  ");
    return 1;
}

std::string AdvanceDate(std::string_view d, double n)
{
    Ymd p = Parts(d);
    int m = p.m, y = p.y;
    // A whole number of days (counts beyond ten thousand years are cut there).
    if (!(n > -3650000)) n = -3650000;
    if (n > 3650000) n = 3650000;
    long long t = p.d + std::llround(n) - 1;
    while (t > 28) {
        int len = MonthLength(m, y);
        if (t <= len) break;
        t -= len;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    // Fewer than one day (a count of 0 or less) steps back into earlier months.
    while (t < 1) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        t += MonthLength(m, y);
    }
    return TwoDigits(m) + TwoDigits(static_cast<int>(t)) + TwoDigits(y);
}

int DayOfYear(std::string_view d)
{
    Ymd p = Parts(d);
    return DayInYear(p.m, p.d, p.y);
}

int DaysBetweenDates(std::string_view d1, std::string_view d2, std::string_view workDate)
{
    int ref = WorkYear(workDate);
    Ymd a = Parts(d1), b = Parts(d2);
    a.y = CenturyYear(a.y, ref);
    b.y = CenturyYear(b.y, ref);
    return static_cast<int>(Serial(b.y, b.m, b.d) - Serial(a.y, a.m, a.d));
}

long DateKey(std::string_view d, std::string_view workDate)
{
    Ymd p = Parts(d);
    return static_cast<long>(CenturyYear(p.y, WorkYear(workDate))) * 10000 + p.m * 100 + p.d;
}

std::string ReorderDate(std::string_view d)
{
    return Left(d, 2) + "/" + Mid(d, 3, 2) + "/" + Mid(d, 5, 2);
}

double DateToReal(std::string_view d) { return Val(Mid(d, 5, 2) + Left(d, 4)); }

}  // namespace qx
