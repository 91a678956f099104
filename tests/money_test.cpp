// Money to whole cents by the one rule (INT(x * 100 + .5) on the decimal
// value) from typed text, from reals read from records, and back.
#include "common/money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(Money, DecimalTextToCents)
{
    struct C {
        const char* text;
        std::optional<std::int64_t> cents;
    };
    // Two amounts straddle the 64-bit limit: 92233720368547758.07 is exactly INT64_MAX cents, and
    // one cent more has no value instead of wrapping.
    const C cases[] = {
        {"1.005", 101},       {"0.285", 29},          {"10.075", 1008},      {"-0.005", 0},
        {"99999.995", 10000000}, {"12.3", 1230},      {"12.345", 1235},      {"12.344", 1234},
        {"-1.005", -100},     {"-1.0051", -101},      {"-1.006", -101},      {"-12.3", -1230},
        {"  7 ", 700},        {"+.5", 50},            {"0", 0},              {"000.0049", 0},
        {"1.5E-02", 2},       {"1E+3", 100000},       {"2.5e1", 2500},       {"1.23456789012E+15", 123456789012000000},
        {"92233720368547758.07", INT64_MAX},          {"92233720368547758.08", std::nullopt},
        {"1E30", std::nullopt}, {"", std::nullopt},   {"x", std::nullopt},   {"1.2.3", std::nullopt},
        {"12a", std::nullopt},  {"-", std::nullopt},  {".", std::nullopt},   {"1E", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const C& c : cases) EXPECT_EQ(qx::ParseCents(c.text), c.cents) << '"' << c.text << '"';
}

TEST(Money, RealsAreTakenInTheirRecordTextForm)
{
    // Each of these lies below its decimal value in binary: a product with
    // 100 would lose the half cent.
    struct C {
        double amount;
        std::int64_t cents;
    };
    // The sum 0.1 + 0.2 lies slightly above 0.30 and must still be 30 cents, while 1.0049999999
    // keeps its digits in the text form and so is not lifted to 1.005, which would give 101.
    const C cases[] = {{1.005, 101},     {0.285, 29},        {10.075, 1008}, {2.675, 268},
                       {0.1 + 0.2, 30},  {1234567.891, 123456789},          {-1.006, -101},
                       {-0.005, 0},      {99999.995, 10000000}, {1.0049999999, 100}};
    for (const C& c : cases) {
        EXPECT_EQ(qx::CentsFromReal(c.amount), c.cents) << c.amount;
        EXPECT_DOUBLE_EQ(qx::RoundCents(c.amount), static_cast<double>(c.cents) / 100) << c.amount;
    }
}

TEST(Money, CentsInTheRecordNumberForm)
{
    struct C {
        std::int64_t cents;
        const char* text;
    };
    // Trailing zeros and an empty fraction are dropped, so 1230 cents is 12.3 and -10000 is -100;
    // reading either text back restores the same cents.
    const C cases[] = {{1230, "12.3"}, {5, "0.05"}, {-10000, "-100"}, {0, "0"}, {101, "1.01"},
                       {99999999999, "999999999.99"}};
    for (const C& c : cases) {
        EXPECT_EQ(qx::CentsText(c.cents), c.text) << c.cents;
        EXPECT_EQ(qx::ParseCents(c.text), c.cents) << "and back: " << c.text;
        EXPECT_EQ(qx::CentsFromReal(qx::CentsToReal(c.cents)), c.cents) << c.cents;
    }
}

}  // namespace
