// The procedure-code library's rules: typed charges to cents, the answers
// that name an index number, the kept copy's code and the shape of a log.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reflists/proccodes.h"

namespace {

namespace pc = qx::proccodes;

TEST(ProcedureCodes, TypedChargesBecomeCentsWhenTheyFitTheMask)
{
    struct Case {
        std::string typed;
        std::optional<std::int64_t> cents;
    };
    // Rounding goes by the decimal digits typed, half up: 1.005 gives 101, where the binary
    // product 1.005 * 100 falls just under 100.5 and would round to 100. The limit is the
    // eight-character mask and holds after rounding, so 99999.995 is refused because it would
    // become 100000.00. The minus sign takes one of the eight places, which is why -9999.99 fits
    // and -10000 does not.
    const std::vector<Case> cases = {
        {"12.345678", 1235}, {"45", 4500},       {"45.5", 4550},     {" 0.285 ", 29},  {"1.005", 101},
        {"", 0},             {".5", 50},         {"99999.99", 9999999}, {"99999.995", std::nullopt},
        {"100000", std::nullopt}, {"000012.5", 1250}, {"-9999.99", -999999}, {"-10000", std::nullopt},
        {"abc", std::nullopt}, {"1e3", 100000}, {"12.3.4", std::nullopt}, {"-", std::nullopt},
        {".", std::nullopt},   {"$5", std::nullopt},
    };
    for (const Case& c : cases) {
        std::int64_t cents = -1;
        const bool ok = pc::ParseCharge(c.typed, cents);
        EXPECT_EQ(ok, c.cents.has_value()) << c.typed;
        if (ok && c.cents) {
            EXPECT_EQ(cents, *c.cents) << c.typed;
        }
    }
    EXPECT_EQ(pc::ChargeText(1235), "   12.35");
    EXPECT_EQ(pc::ChargeText(-5), "   -0.05");
    EXPECT_EQ(pc::ChargeText(9999999), "99999.99");
}

TEST(ProcedureCodes, AnIndexNumberIsIAndDigitsOrOneToFourDigits)
{
    struct Case {
        std::string answer;
        std::optional<int> index;
    };
    // After an "I" at most five digits count, so I123456 gives 12345, and a bare "I" gives 0
    // rather than no index. Without the "I" five digits are already a procedure code.
    const std::vector<Case> cases = {
        {"I4", 4}, {"i12", 12}, {"I123456", 12345}, {"I", 0}, {"4", 4}, {"1234", 1234},
        {"99213", std::nullopt}, {"99214-25", std::nullopt}, {"12A", std::nullopt}, {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::IndexNumberOf(c.answer), c.index) << c.answer;
}

TEST(ProcedureCodes, AKeptCopyMarksTheSixthCharacter)
{
    // The mark is added to a five-character code but replaces a sixth character that is there:
    // "99214-25" loses its hyphen, and "99214A" its letter.
    EXPECT_EQ(pc::CopyCode("99213"), "99213~");
    EXPECT_EQ(pc::CopyCode("99214-25"), "99214~25");
    EXPECT_EQ(pc::CopyCode("99214A"), "99214~");
    EXPECT_FALSE((pc::ProcedureCode{"99214~25", "", 0, ""}).Live());
    EXPECT_FALSE((pc::ProcedureCode{"*", "*", 0, ""}).Live());
}

TEST(ProcedureCodes, ALogSplitsIntoGroupsOfOneRecordPerList)
{
    // The records name their lists 1 and 3, the numbers of the entries at positions 0 and 2.
    const std::vector<const pc::FeeList*> lists = {&pc::kFeeLists[0], &pc::kFeeLists[2]};
    auto rec = [](int list, int record) { return pc::LogRecord{list, record, {}}; };
    struct Case {
        std::vector<pc::LogRecord> log;
        bool fits;
        long groups, cutShort;
    };
    // A group holds the same record number, from 1 up, once for each list and in the order of the
    // lists. Groups and CutShort follow from the count of records even when Fits is false: three
    // records over two lists make 1 group and 1 left over. A log that merely stops inside its last
    // group still fits.
    const std::vector<Case> cases = {
        {{rec(1, 4), rec(3, 4), rec(1, 2), rec(3, 2)}, true, 2, 0},
        {{rec(1, 4), rec(3, 4), rec(1, 2)}, true, 1, 1},
        {{rec(1, 4), rec(3, 4), rec(3, 2)}, false, 1, 1},
        {{rec(1, 4), rec(2, 4)}, false, 1, 0},
        {{rec(1, 4), rec(3, 5)}, false, 1, 0},
        {{rec(1, 0), rec(3, 0)}, false, 1, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const pc::LogShape s = pc::ShapeOfLog(cases[i].log, lists);
        EXPECT_EQ(s.Fits, cases[i].fits) << i;
        EXPECT_EQ(s.Groups, cases[i].groups) << i;
        EXPECT_EQ(s.CutShort, cases[i].cutShort) << i;
    }
}

}  // namespace
