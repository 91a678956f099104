// The code lists kept by record number (the user's "index number"): the
// diagnosis codes ":ICD" and the drug codes ":DRUGS", two-field records of a
// code and a text, and the searches every program that adds a code to a
// list makes: is the code already used, and which record takes a new one.
//
//   ":ICD"    record length 42, "ss": code (7, blank-padded), description (27)
//   ":DRUGS"  record length 40, "ss": code (7, blank-padded), drug name (20)
//
// A deleted code is written "cc" as (*, *); its record is reused by the next
// addition. The searches work on any list whose first field begins with the
// code and holds "*" when the record is deleted (":INSURE" too).
#pragma once
#include <string>
#include <string_view>
#include <tuple>

#include "common/errors.h"
#include "common/schema.h"

namespace qx {

inline constexpr int kListCodeLength = 7;
inline constexpr std::string_view kDeletedField = "*";
// No search reads past this record.
inline constexpr int kListScanLimit = 32000;

// One record of ":ICD" or ":DRUGS", "ss".
struct CodeRecord {
    std::string Code;  // blank-padded to 7; "*" when deleted
    std::string Text;  // the description or the drug name; "*" when deleted
    bool Deleted() const { return Code == kDeletedField; }

    template <class Self>
    static auto Fields(Self& r)
    {
        return std::tuple{schema::S(r.Code), schema::S(r.Text)};
    }
};

// A deleted record of a list of `N` fields: "*" in each, written as literals
// ("cc" for the code lists, "cccc" for the insurance companies).
template <int N>
struct DeletedRecord {
    template <class Self>
    static auto Fields(Self&)
    {
        static const std::string star(kDeletedField);
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple{((void)I, schema::C(star))...};
        }(std::make_index_sequence<N>{});
    }
};

// Record k of the open list `fileNo`. Raises as the record layer does ("EF"
// past the end).
CodeRecord ReadCodeRecord(int fileNo, long k, Loc loc = Loc::current());
void WriteCodeRecord(int fileNo, long k, const CodeRecord& r, Loc loc = Loc::current());

// The code cut or blank-padded to 7.
std::string PadCode(std::string_view code);

// The first record (1 up to kListScanLimit, until the end of the file) other
// than `except` whose first field begins with `code`; 0 when none.
int FindUsedCode(int fileNo, std::string_view code, int except = 0, Loc loc = Loc::current());

// The record a new code goes to: the first deleted record from 1 up to
// `limit`, or the record after the last one when that is not beyond
// `limit`; 0 when the list is full.
int FindFreeRecord(int fileNo, int limit, Loc loc = Loc::current());

// The installation's list limit (ListLimit), kept within 1..kListScanLimit.
int ListLimitOfInstallation();

}  // namespace qx
