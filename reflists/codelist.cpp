// Records of the two-field code lists and the searches of an addition.
#include "reflists/codelist.h"

#include <algorithm>

#include "common/chain.h"
#include "common/recfile.h"
#include "common/strings.h"

namespace qx {

namespace {

// The first field of record k, or false when the record cannot be decoded
// (a damaged record is neither a used code nor a free slot).
bool FirstField(int fileNo, long k, std::string& field, Loc loc)
{
    try {
        ReadRecord(fileNo, k, "s", {field}, loc);
        return true;
    } catch (const RtError& e) {
        if (e.code() == Err::RE || e.code() == Err::TM) return false;
        throw;
    }
}

long ScannedRecords(int fileNo, Loc loc)
{
    return std::min<long>(RecordCount(fileNo, loc), kListScanLimit);
}

}  // namespace

CodeRecord ReadCodeRecord(int fileNo, long k, Loc loc) { return schema::ReadSchema<CodeRecord>(fileNo, k, loc); }

void WriteCodeRecord(int fileNo, long k, const CodeRecord& r, Loc loc) { schema::WriteSchema(fileNo, k, r, loc); }

std::string PadCode(std::string_view code)
{
    return Left(std::string(code) + std::string(kListCodeLength, ' '), kListCodeLength);
}

int FindUsedCode(int fileNo, std::string_view code, int except, Loc loc)
{
    const long n = ScannedRecords(fileNo, loc);
    std::string field;
    for (long r = 1; r <= n; ++r) {
        if (r == except || !FirstField(fileNo, r, field, loc)) continue;
        if (field.compare(0, code.size(), code) == 0 && field.size() >= code.size())
            return static_cast<int>(r);
    }
    return 0;
}

int FindFreeRecord(int fileNo, int limit, Loc loc)
{
    const long n = std::min<long>(ScannedRecords(fileNo, loc), limit);
    std::string field;
    for (long r = 1; r <= n; ++r)
        if (FirstField(fileNo, r, field, loc) && field == kDeletedField) return static_cast<int>(r);
    const long end = RecordCount(fileNo, loc) + 1;
    return end <= limit ? static_cast<int>(end) : 0;
}

int ListLimitOfInstallation()
{
    const int limit = Block().ListLimit;
    return (limit < 1 || limit > kListScanLimit) ? kListScanLimit : limit;
}

}  // namespace qx
