// Date arithmetic on "mmddyy" texts and the century window of two-digit years.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"

using namespace qx;

namespace {

// CheckDate prints its message on failure; keep the test output clean and
// let a test look at what was printed.
int Check(std::string_view d, int mode, std::string_view work, std::string* shown = nullptr)
{
    // The capture opens before the call and Flush runs before it closes, so text the console still
    // holds lands in this capture and not in the next one.
    testing::internal::CaptureStdout();
    int r = CheckDate(d, mode, work);
    Flush();
    std::string out = testing::internal::GetCapturedStdout();
    if (shown) *shown = out;
    return r;
}

TEST(CheckDate, ValidDates)
{
    struct C {
        const char* d;
        int result;
    };
    // Work date 061590 opens the window 1911..2010, so 022900 falls in the leap year 2000 and
    // 022901 in 2001. Mode 1 has no objection to later dates: 022904 is 2004, after the work date,
    // and still gives 0.
    const C cases[] = {
        {"022900", 0}, {"022904", 0}, {"022901", 1}, {"023000", 1}, {"043190", 1},
        {"063190", 1}, {"093190", 1}, {"113190", 1}, {"013190", 0}, {"123190", 0},
        {"010100", 0}, {"000190", 1}, {"130190", 1}, {"010090", 1}, {"013290", 1},
        {"12A590", 1}, {"1231900", 1}, {"12319", 1},  {"", 1},       {" 12390", 1},
        {"-12390", 1},
    };
    for (const C& c : cases) EXPECT_EQ(Check(c.d, 1, "061590"), c.result) << c.d;
}

TEST(CheckDate, PastOnlyModeRefusesDatesAfterWorkDate)
{
    struct C {
        const char* d;
        const char* work;
        int mode1, mode0;
    };
    // The cut for mode 0 lies between 123127, one year after 123126 and refused, and 010128, the
    // day after that and accepted as a birth date of the century before.
    const C cases[] = {
        {"061626", "061526", 0, 1},  // one day after
        {"071526", "061526", 0, 1},
        {"061526", "061526", 0, 0},  // the day itself
        {"061426", "061526", 0, 0},
        {"010191", "123190", 0, 1},
        {"123189", "123190", 0, 0},
        {"010127", "123126", 0, 1},  // one day after, across the new year
        {"123127", "123126", 0, 1},  // one year after: still a future date
        {"010150", "123126", 0, 0},  // birth dates of the century before
        {"010130", "123126", 0, 0},
        {"010128", "123126", 0, 0},
        {"123100", "123126", 0, 0},
        {"022900", "030100", 0, 0},
        {"030200", "030100", 0, 1},
        {"022901", "123126", 1, 1},  // invalid in any mode
    };
    for (const C& c : cases) {
        EXPECT_EQ(Check(c.d, 1, c.work), c.mode1) << c.d << " " << c.work;
        EXPECT_EQ(Check(c.d, 0, c.work), c.mode0) << c.d << " " << c.work;
        // Mode 2 has no column of its own: it must give the same results as mode 0.
        EXPECT_EQ(Check(c.d, 2, c.work), c.mode0) << c.d << " " << c.work;
    }
}

TEST(CheckDate, MessageAtColumn15)
{
    std::string shown;
    testing::internal::CaptureStdout();
    // This output goes into a capture of its own, so that `shown` below holds what CheckDate
    // printed and nothing of the prompt.
    NewLine();
    Print("DATE: ");
    Flush();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Check("022901", 1, "", &shown), 1);
    // "DATE: " leaves the cursor at column 7, so 8 blanks reach column 15; the message is 20
    // characters long, which gives the 35 of Pos().
    EXPECT_EQ(shown, std::string(8, ' ') + "***  BAD DATE  ***  ");
    EXPECT_EQ(Pos(), 35);
    EXPECT_EQ(Check("022900", 1, "", &shown), 0);
    EXPECT_EQ(shown, "");
    NewLine();
    Flush();
}

TEST(CheckDate, EmptyWorkDateIsTheBlocksWorkDate)
{
    // Block() outlives a single test, so this one sets the work date itself and clears it at the
    // end.
    Block().WorkDate = "061526";
    EXPECT_EQ(Check("061626", 0, ""), 1);
    EXPECT_EQ(Check("061426", 0, ""), 0);
    Block().WorkDate = "061626";
    EXPECT_EQ(Check("061626", 0, ""), 0);
    EXPECT_EQ(WorkYear(""), 2026);
    // With 2026 as the work year 46 is 2046 and 47 is 1947, so the count runs backwards over
    // nearly a century. Under the 1990 window below both years are in the 1940s and the same two
    // texts are one day apart.
    EXPECT_EQ(DaysBetweenDates("123146", "010147"), -36524);
    Block().WorkDate = "061690";  // the window is 1911..2010
    EXPECT_EQ(WorkYear(""), 1990);
    EXPECT_EQ(DaysBetweenDates("123146", "010147"), 1);
    Block().WorkDate.clear();
}

TEST(Dates, AdvanceDate)
{
    struct C {
        const char* d;
        double n;
        const char* out;
    };
    // The start date counts as day one: 1 returns the date itself, and 5 from 122899 passes 28,
    // 29, 30 and 31 to reach 010100. From 010192, 366 stays inside the leap year and ends on
    // 123192.
    const C cases[] = {
        {"122899", 5, "010100"}, {"013190", 1, "013190"}, {"013190", 2, "020190"},
        {"022800", 2, "022900"}, {"022801", 2, "030101"}, {"123199", 2, "010100"},
        {"013190", 366, "013191"}, {"010192", 366, "123192"}, {"061590", 30, "071490"},
        // Fewer than one day steps back instead of giving day 00.
        {"010190", 0, "123189"}, {"030100", 0, "022900"},
    };
    for (const C& c : cases) EXPECT_EQ(AdvanceDate(c.d, c.n), c.out) << c.d << " " << c.n;
}

TEST(Dates, DayOfYearReorderAndSortableNumber)
{
    EXPECT_EQ(DayOfYear("010190"), 1);
    EXPECT_EQ(DayOfYear("123190"), 365);
    EXPECT_EQ(DayOfYear("123192"), 366);
    // 31 days of January, 29 of February 2000 and 1 of March make 61.
    EXPECT_EQ(DayOfYear("030100"), 61);
    EXPECT_EQ(ReorderDate("123190"), "12/31/90");
    // A text without a year still gets both slashes; the missing part stays empty.
    EXPECT_EQ(ReorderDate("1231"), "12/31/");
    EXPECT_EQ(DateToReal("123190"), 901231);
    // DateToReal has no century: 010105 becomes 050101, whose leading zero is lost in the number.
    EXPECT_EQ(DateToReal("010105"), 50101);
    EXPECT_EQ(DateKey("123190", "123126"), 19901231);
    EXPECT_EQ(DateKey("010127", "123126"), 20270101);
    // DateKey carries the full year, so 19991231 sorts before 20000101; two-digit years would put
    // 99 after 00.
    EXPECT_LT(DateKey("123199", "123126"), DateKey("010100", "123126"));
}

TEST(Dates, DaysBetweenDates)
{
    struct C {
        const char* d1;
        const char* d2;
        const char* work;
        int days;
    };
    // The sign follows the order of the dates. 061590 to 010190 goes back 165 days, and 1950 to
    // 2026 is 76 years of 365 days plus 19 leap days, 27759.
    const C cases[] = {
        {"123189", "010190", "123190", 1},
        {"123189", "010190", "123126", 1},
        {"061590", "061590", "123126", 0},
        {"061590", "010190", "123126", -165},
        {"010190", "123190", "123190", 364},
        {"010192", "010193", "123190", 366},
        {"123126", "010127", "123126", 1},
        {"123199", "010100", "123126", 1},    // across the change of century
        {"022800", "030100", "123126", 2},    // 2000 is a leap year
        {"010190", "123189", "123126", -1},   // an earlier year gives a negative count
        {"010150", "010126", "123126", 27759},
        {"010146", "010147", "123126", -36160},  // 2046 to 1947: the window's ends
    };
    for (const C& c : cases)
        EXPECT_EQ(DaysBetweenDates(c.d1, c.d2, c.work), c.days) << c.d1 << " " << c.d2 << " " << c.work;
}

TEST(Dates, CenturyWindow)
{
    struct C {
        int yy, ref, year;
    };
    // The window runs from 79 years before the reference year to 20 years after it: 1947..2046 for
    // 2026 and 1911..2010 for 1990.
    const C cases[] = {{50, 2026, 1950}, {46, 2026, 2046}, {47, 2026, 1947}, {26, 2026, 2026},
                       {0, 2026, 2000},  {99, 2026, 1999}, {89, 1990, 1989}, {10, 1990, 2010},
                       {11, 1990, 1911}};
    for (const C& c : cases) EXPECT_EQ(CenturyYear(c.yy, c.ref), c.year) << c.yy << " " << c.ref;

    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    int year = t.tm_year + 1900;
    // The clock's year places these texts, so the two fixed results hold while that year is from
    // 2006 to 2069.
    EXPECT_EQ(WorkYear("123190"), 1990);
    EXPECT_EQ(WorkYear("123126"), 2026);
    auto yy = [](int y) {
        char b[8];
        std::snprintf(b, sizeof b, "0101%02d", y % 100);
        return std::string(b);
    };
    EXPECT_EQ(WorkYear(yy(year + 20)), year + 20);
    // One year past the upper end the same two digits mean the year a century earlier.
    EXPECT_EQ(WorkYear(yy(year + 21)), year + 21 - 100);
    // A text that is no date falls back to the clock's year.
    EXPECT_EQ(WorkYear("JUNK"), year);
}

}  // namespace
