// String functions, number conversions and the value kinds of typed I/O.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

#include "common/errors.h"
#include "common/strings.h"
#include "common/values.h"

using namespace qx;

namespace {

// Checks the text helpers, the conversions between text and numbers, and the In and Out wrappers
// that turn a value of one kind into another. Most tests send a table or list of inputs through
// the functions and compare the results. They fix the rules for odd input: arguments out of range
// give what exists, integers wrap to their width, and text that is no number reads as 0.
TEST(Strings, OutOfRangeArgumentsGiveWhatExists)
{
    struct C {
        long start, len;
        const char* out;
    };
    // Positions count from 1 and a length of -1 takes the rest. A start before the text uses up
    // length: 0,2 covers positions 0 and 1, of which only 1 exists, so the result is A.
    const C mids[] = {{1, 3, "ABC"}, {2, -1, "BCDE"}, {4, 10, "DE"}, {6, 1, ""}, {0, 2, "A"},
                      {-5, -1, "ABCDE"}, {3, 0, ""}, {5, 1, "E"}};
    for (const C& c : mids) EXPECT_EQ(Mid("ABCDE", c.start, c.len), c.out) << c.start << "," << c.len;
    // A length up to the largest long takes the rest, whatever the start.
    EXPECT_EQ(Mid("ABCDE", 2, LONG_MAX), "BCDE");
    // Start plus length does not fit in a long here, so the end cannot be found by plain addition.
    // In the next case the whole span lies before position 1.
    EXPECT_EQ(Mid("ABCDE", LONG_MAX, LONG_MAX), "");
    EXPECT_EQ(Mid("ABCDE", LONG_MIN, LONG_MAX), "");
    EXPECT_EQ(Mid("ABCDE", LONG_MIN, 0), "");
    EXPECT_EQ(Left("ABC", 5), "ABC");
    EXPECT_EQ(Left("ABC", -1), "");
    EXPECT_EQ(Right("ABC", 2), "BC");
    EXPECT_EQ(Right("ABC", 9), "ABC");
    EXPECT_EQ(Right("ABC", 0), "");
    EXPECT_EQ(Chr(0), std::string(1, '\0'));
    EXPECT_EQ(Chr(65), "A");
    EXPECT_EQ(UCase("abz AZ 9{"), "ABZ AZ 9{");
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Padded("ABCDE", 3), "ABC");
    EXPECT_EQ(Padded("AB", 4), "AB  ");
    EXPECT_EQ(Padded("", 2), "  ");
}

TEST(Strings, StrIsTheFileTextForm)
{
    EXPECT_EQ(Str(12.5), "12.5");
    EXPECT_EQ(Str(-3.0), "-3");
    EXPECT_EQ(Str(0.001), "1E-03");
    EXPECT_EQ(Str(42), "42");
    EXPECT_EQ(Str(-7LL), "-7");
}

TEST(Strings, AtoiWrapsAndIgnoresBlanks)
{
    struct C {
        const char* s;
        int i16;
        long l32;
    };
    // Blanks are skipped even inside a number, so "1 2" is 12; reading stops at the first other
    // character. The result is cut to its width: 32768 gives -32768 in 16 bits, and 2147483648 has
    // 16 low bits of 0 but is -2147483648 in 32.
    const C cases[] = {
        {"12.50", 12, 12},     {"  -5", -5, -5},      {"+7", 7, 7},       {"1 2", 12, 12},
        {"- 3", -3, -3},       {"x", 0, 0},           {"", 0, 0},         {"12x4", 12, 12},
        {"32767", 32767, 32767}, {"32768", -32768, 32768}, {"65537", 1, 65537},
        {"-32769", 32767, -32769}, {"4294967297", 1, 1}, {"2147483648", 0, -2147483648L},
    };
    for (const C& c : cases) {
        EXPECT_EQ(AtoI16(c.s), c.i16) << c.s;
        EXPECT_EQ(AtoL32(c.s), c.l32) << c.s;
    }
    EXPECT_EQ(ValInt("123"), 123);
}

TEST(Strings, AtofReadsDecimalNumbersOnly)
{
    struct C {
        const char* s;
        double v;
    };
    // inf, nan and 0x10 are forms that strtod accepts, but here they give 0. An exponent without
    // digits is dropped, and 1e999 stops at the largest double instead of becoming infinite.
    const C cases[] = {{"12.50", 12.5}, {"x", 0},        {"1E-03", 0.001}, {"-1.2345E-04", -0.00012345},
                       {" 1 . 5", 1.5}, {".5", 0.5},      {"5.", 5},        {"1E", 1},
                       {"1E+2", 100},   {"-", 0},         {"", 0},          {"inf", 0},
                       {"nan", 0},      {"0x10", 0},      {"3,4", 3},       {"1e999", 1.7976931348623157e308}};
    for (const C& c : cases) EXPECT_EQ(AtoF(c.s), c.v) << c.s;
    EXPECT_EQ(Val("  42.25 "), 42.25);
}

TEST(Strings, WholePart)
{
    EXPECT_EQ(IntPart(2.7), 2);
    // Rounds down and not toward zero, so -2.5 gives -3.
    EXPECT_EQ(IntPart(-2.5), -3);
}

TEST(Strings, StringLimit)
{
    // A string of exactly the limit passes; one character more raises SL.
    std::string ok(kMaxString, 'x');
    EXPECT_NO_THROW(CheckString(ok));
    // The Cat call must stay two lines below this one, or the expected line is wrong.
    const int line = __LINE__ + 2;  // the caller's line, not the routine's
    try {
        Cat(ok, "y");
        FAIL() << "no SL";
    } catch (const RtError& e) {
        EXPECT_EQ(e.code(), qx::Err::SL);
        EXPECT_EQ(e.line(), line);
    }
}

TEST(Strings, TodayDateIsMmddyy)
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char want[16];
    std::strftime(want, sizeof want, "%m%d%y", &t);
    std::string got = TodayDate();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got, want);  // (may differ only when run across midnight)
}

TEST(Values, ConversionsBetweenKinds)
{
    EXPECT_EQ(In(12.5).AsString(), "12.5");
    EXPECT_EQ(In(-3).AsString(), "-3");
    // Reals round with halves away from zero, 2.5 to 3 and -2.5 to -3, but the text "12.7" is cut
    // to 12.
    EXPECT_EQ(In(2.5).AsInt(), 3);
    EXPECT_EQ(In(-2.5).AsInt(), -3);
    EXPECT_EQ(In(2.4).AsInt(), 2);
    EXPECT_EQ(In("12.7").AsInt(), 12);
    EXPECT_EQ(In("1E-03").AsReal(), 0.001);
    EXPECT_EQ(In(7).AsReal(), 7.0);

    short s = 0;
    int i = 0;
    long l = 0;
    double r = 0;
    std::string t;
    // Too large for a short, so it wraps: 40000-65536=-25536. The text 70000 below wraps the same
    // way to 4464.
    Out(s).SetInt(40000);
    EXPECT_EQ(s, -25536);
    Out(s).SetReal(2.5);
    EXPECT_EQ(s, 3);
    Out(s).SetString("12.50");
    EXPECT_EQ(s, 12);
    Out(s).SetString("70000");
    EXPECT_EQ(s, 4464);
    Out(i).SetInt(4294967297LL);
    EXPECT_EQ(i, 1);
    Out(i).SetReal(-7.6);
    EXPECT_EQ(i, -8);
    // More than 32 bits hold, and a long keeps it whole, where the int above wrapped to 1.
    Out(l).SetInt(5000000000LL);
    EXPECT_EQ(l, 5000000000L);
    Out(l).SetString("-123");
    EXPECT_EQ(l, -123);
    Out(r).SetString("12.50");
    EXPECT_EQ(r, 12.5);
    Out(r).SetInt(9);
    EXPECT_EQ(r, 9.0);
    Out(t).SetReal(0.001);
    EXPECT_EQ(t, "1E-03");
    Out(t).SetInt(-4);
    EXPECT_EQ(t, "-4");
}

}  // namespace
