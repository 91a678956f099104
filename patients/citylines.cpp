// The city-line table: ":ZIP" read once, one-time lines read as asked.
#include "patients/citylines.h"

#include <algorithm>

#include "common/recfile.h"
#include "common/strings.h"
#include "patients/insured.h"
#include "reflists/codeindex.h"
#include "reflists/zipcodes.h"

namespace qx::patients {

CityLines::CityLines(Loc loc)
{
    const std::string name = CodeListFile(kZipListFile);
    if (!FileExists(name)) return;
    ScopedRecordFile f(name, kZipRecordLength, loc);
    const long n = std::min<long>(RecordCount(f.no(), loc), kZipLookUpLimit);
    lines_.reserve(static_cast<std::size_t>(n));
    for (long k = 1; k <= n; ++k) {
        std::string line;
        // An unreadable record still takes its place as an empty line; skipping it would shift
        // every later record away from index k - 1.
        if (!TrapFile(f.no(), [&] { ReadRecord(f.no(), k, "s", {line}, loc); })) line.clear();
        lines_.push_back(line);
        // The zip is the last five characters of the line. emplace keeps the existing entry, so
        // the first record wins when a zip occurs twice.
        if (line.size() >= 5) byZip_.emplace(Right(line, 5), lines_.size() - 1);
    }
}

std::string CityLines::ForPointer(std::string_view pointer, Loc loc) const
{
    if (!pointer.empty() && pointer[0] == 'Z') {
        const long rec = CityLineRecord(pointer);
        if (rec <= 0) return {};
        std::string line;
        // Any failure to read a one-time line counts as no line, so one bad pointer does not stop
        // a list.
        if (!TrapAny([&] { line = ReadCityLine(rec, loc); })) return line;
        return {};
    }
    // "0012345" looks up zip "12345"; characters after the seventh are ignored.
    if (pointer.size() < 7 || pointer.substr(0, 2) != "00") return {};
    const auto it = byZip_.find(std::string(pointer.substr(2, 5)));
    return it == byZip_.end() ? std::string() : lines_[it->second];
}

std::string CityLines::ForRecord(long record) const
{
    if (record < 1 || record > static_cast<long>(lines_.size())) return {};
    return lines_[static_cast<std::size_t>(record - 1)];
}

}  // namespace qx::patients
