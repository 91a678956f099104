// Date arithmetic on "mmddyy" texts, with one century window for two-digit
// years (see CenturyYear). An empty workDate argument means the common
// block's WorkDate.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Full year of a two-digit year `yy` for comparisons and day counts: the year
// within the window [ref - 79, ref + 20] of the reference full year `refYear`
// (the year of WorkDate).
int CenturyYear(int yy, int refYear);

// Full year of WorkDate's two-digit year yy (the reference of the window):
// 2000 + yy when that is at most 20 years after the current calendar year,
// else 1900 + yy; a WorkDate that is not six digits gives the current year.
int WorkYear(std::string_view workDate);

// 0 when `d` is a valid date; otherwise prints "***  BAD DATE  ***  " at
// column 15 of the current line and returns 1. Mode 1 checks the date only;
// any other mode also refuses a date after `workDate`: the date is taken in
// the latest century that does not put it after workDate (so a 1930 or 1950
// birth date passes in 2026), except that a date up to one year after
// workDate is that future date and is refused (010127 with workDate 123126).
int CheckDate(std::string_view d, int mode, std::string_view workDate = {});

// The date n - 1 days after `d` (the given date counts as day 1).
std::string AdvanceDate(std::string_view d, double n);

// Day of the year 1..366.
int DayOfYear(std::string_view d);

// Days from d1 to d2 (negative when d2 is earlier). Years are placed in the
// century window around `workDate`'s year, so 123126 to 010127 is 1 day.
int DaysBetweenDates(std::string_view d1, std::string_view d2, std::string_view workDate = {});

// Sortable number yyyymmdd with the full year of the century window around
// `workDate`'s year (dates compare correctly across a change of century).
long DateKey(std::string_view d, std::string_view workDate = {});

// "mm/dd/yy".
std::string ReorderDate(std::string_view d);

// The sortable number VAL(yy + mmdd), e.g. 901231 for 123190.
double DateToReal(std::string_view d);

}  // namespace qx
