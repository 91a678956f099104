// The cross-posting totals ":CROSS" (system-file drive, record length 49):
// record 1 the date of the last clearing, records 2 on one entry per pair
// (patient's own doctor, treating doctor) that differ, "iirrrr": the two
// doctors, billed, payments, adjustments and a sixth number no program
// reads. Changed under ":DOCLOCK".
#pragma once
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::charges {

inline constexpr int kCrossLength = 49;
std::string CrossFileName();

struct CrossEntry {
    int primary = 0;
    int treating = 0;
    std::int64_t billed = 0;
    std::int64_t payments = 0;
    std::int64_t adjustments = 0;
    double sixth = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.primary), I(r.treating), Cents(r.billed), Cents(r.payments), Cents(r.adjustments),
                          R(r.sixth)};
    }
    bool operator==(const CrossEntry&) const = default;
};

// Makes ":CROSS" (record 1 empty) when it is missing.
void EnsureCrossFile(Loc loc = Loc::current());

// Adds the amounts to the entry (primary, treating), searched from record
// 2; a missing entry is written past the end with these amounts and
// `sixth`. Nothing is done for primary == treating.
void AddToCross(int primary, int treating, std::int64_t billed, std::int64_t payments, std::int64_t adjustments,
                double sixth = 0, Loc loc = Loc::current());

// Every entry, records 2 on.
std::vector<CrossEntry> ReadCross(Loc loc = Loc::current());

}  // namespace qx::charges
