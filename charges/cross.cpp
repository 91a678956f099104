/*
 * Adds billed, paid and adjusted amounts to one running entry for each pair of doctors, kept in a
 * record file. AddToCross makes the file when it is missing and scans it for the pair, while
 * ReadCross gives an empty list then and creates nothing. Both loops begin at record 2, as record
 * 1 is no entry.
 */
#include "charges/cross.h"

#include <vector>

#include "common/drives.h"
#include "common/recfile.h"

namespace qx::charges {

std::string CrossFileName() { return OnDrive(Drive::SystemFiles, ":CROSS"); }

void EnsureCrossFile(Loc loc)
{
    if (FileExists(CrossFileName())) return;
    const int f = FreeFileNumber(loc);
    CreateRecordFile(CrossFileName(), kCrossLength, f, 1, 0, loc);
    WriteRecord(f, 1, "s", {std::string{}}, loc);
    CloseFile(f, loc);
}

std::vector<CrossEntry> ReadCross(Loc loc)
{
    std::vector<CrossEntry> out;
    if (!FileExists(CrossFileName())) return out;
    ScopedRecordFile f(CrossFileName(), kCrossLength, loc);
    const long n = RecordCount(f.no(), loc);
    for (long k = 2; k <= n; ++k) out.push_back(schema::ReadSchema<CrossEntry>(f.no(), k, loc));
    f.Close(loc);
    return out;
}

void AddToCross(int primary, int treating, std::int64_t billed, std::int64_t payments, std::int64_t adjustments,
                double sixth, Loc loc)
{
    if (primary == treating) return;
    EnsureCrossFile(loc);
    ScopedRecordFile f(CrossFileName(), kCrossLength, loc);
    const long n = RecordCount(f.no(), loc);
    for (long k = 2; k <= n; ++k) {
        CrossEntry e = schema::ReadSchema<CrossEntry>(f.no(), k, loc);
        if (e.primary != primary || e.treating != treating) continue;
        e.billed += billed;
        e.payments += payments;
        e.adjustments += adjustments;
        schema::WriteSchema(f.no(), k, e, loc);
        f.Close(loc);
        return;
    }
    // A file of 5 records gets the new entry at 6; an empty one gets it at 2, so record 1 stays
    // free. An entry found above keeps its old `sixth`.
    schema::WriteSchema(f.no(), n < 1 ? 2 : n + 1,
                        CrossEntry{primary, treating, billed, payments, adjustments, sixth}, loc);
    f.Close(loc);
}

}  // namespace qx::charges
