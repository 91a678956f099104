/*
 * Runs a table of lists and codes through HasAuthorizedCode: a code must equal a whole item
 * between commas, spaces around an item are ignored, and an empty code is never found.
 */
#include "common/authcodes.h"

#include <gtest/gtest.h>

namespace {

TEST(AuthorizedCodes, MatchWholeCodesOnly) {
    struct Case {
        const char* codes;
        const char* code;
        bool found;
    } cases[] = {
        {"AC,PL", "AC", true},     {"AC,PL", "PL", true},   {"AC,PL", "CP", false},
        {"AC,PL", "C", false},     {"AC,PL", "", false},    {"", "AC", false},
        {"AC, PL ,SC", "PL", true}, {"SC", "SC", true},     {"ACPL", "AC", false},
        {"AC,,PL", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qx::HasAuthorizedCode(c.codes, c.code), c.found) << c.codes << " / " << c.code;
}

}  // namespace
