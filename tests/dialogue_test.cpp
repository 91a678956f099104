// The answer checks every dialogue shares.
#include <gtest/gtest.h>

#include "common/dialogue.h"

namespace {

TEST(Dialogue, YesAndNoAreOneLetterInEitherCaseWithBlanksAround)
{
    struct Case {
        const char* answer;
        bool yes, no;
    } cases[] = {
        {"Y", true, false}, {"y", true, false}, {" Y ", true, false}, {"N", false, true},
        {"n ", false, true}, {"YES", false, false}, {"", false, false}, {"YN", false, false},
    };
    // Both checks see each answer, because "YES", "YN" and an empty text are neither: a dialogue
    // cannot take "not yes" for "no".
    for (const Case& c : cases) {
        EXPECT_EQ(qx::IsYes(c.answer), c.yes) << c.answer;
        EXPECT_EQ(qx::IsNo(c.answer), c.no) << c.answer;
    }
}

TEST(Dialogue, AWholeNumberIsASignAndDigitsOnly)
{
    EXPECT_EQ(qx::WholeNumber("42"), 42);
    EXPECT_EQ(qx::WholeNumber("-7"), -7);
    EXPECT_EQ(qx::WholeNumber("+7"), 7);
    // The last text has digits only but exceeds a signed 64-bit number; it must be refused, not
    // wrapped round.
    for (const char* bad : {"", "-", "4 2", "4.0", "x1", "12345678901234567890"})
        EXPECT_FALSE(qx::WholeNumber(bad)) << bad;
}

}  // namespace
