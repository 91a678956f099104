// The data search: criteria over the patient files and the filters that
// narrow a list of patients by them, one pass over the list per criterion.
//
// The station's work files lie on the clinical-file drive: the current list
// "DB" + station and the filter output "DS" + station (one ":PMAS" record
// number a line), the criteria "SEARCH" + station (record length 75,
// "iissrr": kind, a number, two texts, from- and to-date as sortable reals).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"
#include "patients/master.h"

namespace qx::patients {

inline constexpr int kSearchRecordLength = 75;

// One criterion as the "SEARCH" file holds it.
struct SearchCriterion {
    int kind = 0;         // 1..11
    int number = 0;       // doctor, index, -1 negated, -(n+1) for n matched indexes
    std::string text1{};  // "SEX", "DOCTOR #1", "AGE RANGE", ...
    std::string text2{};
    double from = 0;      // DateToReal, 0 = none
    double to = 0;

    template <class Self>
    static auto Fields(Self& c)
    {
        using namespace schema;
        return std::tuple{I(c.kind), I(c.number), S(c.text1), S(c.text2), R(c.from), R(c.to)};
    }
};
static_assert(schema::TypeOf<SearchCriterion>() == "iissrr");

// A criterion with what its filter needs besides the record.
struct Criterion {
    SearchCriterion rec;
    // Birth dates: mmdd from and to. Ages: months from and to.
    std::string mmddFrom{}, mmddTo{};
    int monthsFrom = 0, monthsTo = 0;
    std::string code{};  // insurance code (padded to 2) or "NONE"; a zip; a one-time code
    bool negated = false;
    // Dated kinds: the range as mmddyy ("" from = day one, "" to = WorkDate).
    std::string fromDate{}, toDate{};
    bool issueOnly = false;  // drug treatments: by date of issue only
    // Procedure codes: the list indexes the criterion matched and its
    // patterns (a single code has one index and no pattern).
    std::vector<int> indexes{};
    std::vector<std::string> patterns{};
};

// The procedure list as the filters read it: code and type of service by
// record (index); loaded once per search.
struct ProcedureTable {
    std::vector<std::string> code, typeOfService;
    bool loaded = false;
};
ProcedureTable LoadProcedureTable(Loc loc = Loc::current());

// The station's work files.
std::string CurrentListFile();
std::string FilterFile();
std::string CriteriaFile();

// A pattern as the search reads it: "?" any character, "#" a digit, "!" a
// letter, "\" makes the next character literal. True when it matches `text`
// from position `at`.
bool PatternMatchesAt(std::string_view pattern, std::string_view text, std::size_t at);
// True when the pattern matches at some position of `text`.
bool PatternOccurs(std::string_view pattern, std::string_view text);

// Age in whole months on `workDate` of a birth date mmddyy; -1 when the
// birth date is blank or no date.
int AgeInMonths(std::string_view birth, std::string_view workDate);

// An age range typed "n-n" (either number followed by "M" for months):
// months from and to; false when it is not two such numbers with a hyphen
// or lies outside 0..1199 months.
bool ParseAgeRange(std::string_view typed, int& from, int& to);
// A birth-date range "mmdd-mmdd": false when not two valid mmdd or the first
// is above the second.
bool ParseBirthRange(std::string_view typed, std::string& from, std::string& to);

class LedgerFiles;

// Filters `list` by one criterion; `progress` is told each patient record
// examined. Deleted and missing patients never pass.
struct FilterContext {
    const PatientMaster* master = nullptr;
    PmasHeader header;
    std::string workDate;
    std::function<void(long)> progress;
    long deletedSeen = 0;  // deleted records met
    ProcedureTable procedures;
    std::shared_ptr<const LedgerFiles> ledger;  // opened at the first ledger criterion
};
std::vector<long> FilterList(const std::vector<long>& list, const Criterion& c, FilterContext& ctx,
                             Loc loc = Loc::current());

}  // namespace qx::patients
