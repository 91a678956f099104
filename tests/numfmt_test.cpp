// Number text forms: the real-number text form, PRINT's form and print masks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "common/errors.h"
#include "common/numfmt.h"
#include "common/strings.h"

using namespace qx;

namespace {

// The two texts expected for one value: `file` from RealText(v, true) and `print` from RealText(v,
// false). The print form puts a blank where a plus sign would stand, ahead of the number and in
// the exponent, so 1E12 becomes " 1E 12"; zero is the exception and has no leading blank.
struct RealCase {
    double v;
    const char* file;
    const char* print;
};

TEST(RealText, FileAndPrintForms)
{
    const RealCase cases[] = {
        {0, "0", "0"},
        {12.5, "12.5", " 12.5"},
        {-3, "-3", "-3"},
        {100, "100", " 100"},
        {0.5, "0.5", " 0.5"},
        {0.05, "0.05", " 0.05"},
        {1.0 / 3, "0.333333333333", " 0.333333333333"},
        {-2.0 / 3, "-0.666666666667", "-0.666666666667"},
        {123456789012.0, "123456789012", " 123456789012"},
        {1234567890123.0, "1.23456789012E12", " 1.23456789012E 12"},
        {0.001, "1E-03", " 1E-03"},
        {0.00012345, "1.2345E-04", " 1.2345E-04"},
        {-0.001, "-1E-03", "-1E-03"},
        // Rounding to 12 digits carries into the exponent form.
        {999999999999.5, "1E12", " 1E 12"},
        {-0.0, "0", "0"},
        {1e20, "1E20", " 1E 20"},
    };
    for (const RealCase& c : cases) {
        EXPECT_EQ(RealText(c.v, true), c.file) << c.v;
        EXPECT_EQ(RealText(c.v, false), c.print) << c.v;
    }
}

TEST(RealText, ReadsBackToTwelveDigits)
{
    // The fixed seed makes a failing value come up again on the next run.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(1, 10);
    std::uniform_int_distribution<int> exp(-20, 20);
    for (int k = 0; k < 2000; ++k) {
        double v = mant(rng) * std::pow(10.0, exp(rng)) * (k % 2 ? -1 : 1);
        double back = AtoF(RealText(v, true));
        // Twelve significant digits are off by at most half a unit in the twelfth, which for a
        // mantissa near 1 is 5e-12 of the value; hence a relative tolerance, as the values span
        // some forty powers of ten.
        EXPECT_NEAR(back, v, std::fabs(v) * 5e-12) << RealText(v, true);
    }
    // Whole cents survive exactly.
    for (double v : {0.01, 12.34, 99999.99, -1234567.89}) EXPECT_EQ(AtoF(RealText(v, true)), v);
}

// PrintNumber adds one trailing blank to the print form. Its zero does get the leading blank that
// RealText leaves out.
TEST(PrintNumber, SignPositionAndTrailingBlank)
{
    EXPECT_EQ(PrintNumber(5LL), " 5 ");
    EXPECT_EQ(PrintNumber(-5LL), "-5 ");
    EXPECT_EQ(PrintNumber(0LL), " 0 ");
    EXPECT_EQ(PrintNumber(12.5), " 12.5 ");
    EXPECT_EQ(PrintNumber(-0.05), "-0.05 ");
    EXPECT_EQ(PrintNumber(1234567890123.0), " 1.23456789012E 12 ");
}

// An initializer_list only refers to its elements. They live as long as the table because each
// case is brace-initialised as an aggregate; a constructor taking the list would leave `values`
// dangling.
struct MaskCase {
    const char* mask;
    std::initializer_list<In> values;
    const char* out;
};

TEST(FormatUsing, Masks)
{
    // Whether a value fits is judged after rounding: .999 in ".##" becomes 1.00 and gets the "%".
    // A minus sign takes a digit position, so -0.5 in "#.##" gives up its leading zero. A comma
    // ahead of the point groups thousands, one behind it is plain text. In the exponent form one
    // leading position is held for the sign, so 234.56 in "##.##^^^^" shows a single digit before
    // the point.
    const MaskCase cases[] = {
        {"##.##", {0.78}, " 0.78"},
        {"###.##", {987.654}, "987.65"},
        {"##.## ", {10.2, 5.3, 66.789, 0.234}, "10.20  5.30 66.79  0.23 "},
        {"###", {-5.0}, " -5"},
        {"#.##", {-0.5}, "-.50"},
        {"#.##", {0.5}, "0.50"},
        {".##", {0.25}, ".25"},
        // Half a cent in decimal rounds up, whatever the binary value.
        {"#.##", {2.675}, "2.68"},
        {"#.##", {1.005}, "1.01"},
        // A value that rounds to zero shows no sign.
        {"##.##", {-0.001}, " 0.00"},
        // Overflow: the whole number behind "%".
        {"##.##", {111.22}, "%111.22"},
        {".##", {0.999}, "%1.00"},
        {"##.##", {-99.996}, "%-100.00"},
        {"###", {1234}, "%1234"},
        // Thousands, dollar, asterisks.
        {"####,.##", {1234.5}, "1,234.50"},
        {"####.##,", {1234.5}, "1234.50,"},
        {"$$#,###,###.##", {1234567.891}, " $1,234,567.89"},
        {"$$###,###.##", {-12.5}, "     -$12.50"},
        {"$$######.##", {0.0}, "      $0.00"},
        {"$$###.##", {456.78}, " $456.78"},
        {"**#.# ", {12.39, -0.9, 765.1}, "*12.4 *-0.9 765.1 "},
        {"**$##.##", {2.34}, "***$2.34"},
        // Sign positions.
        {"##.##- ", {-68.95, 22.449}, "68.95- 22.45  "},
        {"-###.##", {-5.0}, "  -5.00"},
        {"-###.##", {5.0}, "   5.00"},
        {"-##", {-99.0}, "-99"},
        // Exponent form.
        {"##.##^^^^", {234.56}, " 2.35E+02"},
        {"##.##^^^^", {-0.0012345}, "-1.23E-03"},
        {".####^^^^-", {888888.0}, ".8889E+06 "},
        {"##.#^^^^", {0.0}, " 0.0E+00"},
        {"#.#^^^^", {-5.0}, "-.5E+01"},
        // Literals, escapes, strings; the mask is reused for more values.
        {"\\!##.##\\!", {12.34}, "!12.34!"},
        {"  ####\\) &   //   & ", {12, "A", "B"}, "    12) A   //   B "},
        {"##  &", {3, "SMITH"}, " 3  SMITH"},
        {"& ", {"A", "BC"}, "A BC "},
        {"End.", {}, "End."},
        {"#### items", {7}, "   7 items"},
        // The pick-list lines.
        {"&  & &&   #####.## ", {"99213", "01", "*", "OFFICE VISIT", 35.0},
         "99213  01 *OFFICE VISIT      35.00 "},
        {"      &    &", {"250.00", "DIABETES"}, "      250.00    DIABETES"},
        {"  &    &", {"JONES", "MAIN ST"}, "  JONES    MAIN ST"},
        {"      &   ", {"90210 BEVERLY HILLS"}, "      90210 BEVERLY HILLS   "},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(FormatUsing(c.mask, c.values), c.out) << c.mask;
}

TEST(FormatUsing, WrongFieldsRaise)
{
    // Gives the letters of the error raised, or "none" when the mask took its values; the
    // formatted text itself is dropped.
    auto code = [](std::string_view mask, std::initializer_list<In> v) {
        try {
            FormatUsing(mask, v);
        } catch (const RtError& e) {
            return std::string(e.letters());
        }
        return std::string("none");
    };
    // The order of the checks shows here: a number meeting a mask without any digit position is NN
    // even if the mask has a string field, but once a digit position exists, as in "## &", a
    // number reaching the string field is TM.
    EXPECT_EQ(code("&", {12.5}), "NN");          // a number but no digit position
    EXPECT_EQ(code("TOTAL", {3}), "NN");
    EXPECT_EQ(code("##", {"text"}), "TM");       // a string into a number field
    EXPECT_EQ(code("## &", {1, 2}), "TM");       // a number into a string field
    EXPECT_EQ(code("TOTAL", {"text"}), "TM");
    EXPECT_EQ(code("##", {12}), "none");
}

}  // namespace
