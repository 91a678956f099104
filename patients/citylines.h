// City lines of addresses for lists and labels: a zip pointer's line from
// the zip-code list ":ZIP" ("00" + zip) or from ":RESPARTY" ("Z" + record,
// a one-time line), and the line of a ":ZIP" record by its number.
//
// ":ZIP" is read once, when the table is made, so a run over many
// addresses reads it once; a missing file gives empty lines.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/errors.h"

namespace qx::patients {

class CityLines {
public:
    explicit CityLines(Loc loc = Loc::current());

    // The city line a zip pointer names; empty when none is found.
    std::string ForPointer(std::string_view pointer, Loc loc = Loc::current()) const;
    // The line of ":ZIP" record `record` (from 1); empty when there is none.
    std::string ForRecord(long record) const;

private:
    std::vector<std::string> lines_;                   // record k at k - 1
    std::unordered_map<std::string, std::size_t> byZip_;  // zip -> first record's index
};

}  // namespace qx::patients
