// The alphabetised patient list: the 17 letter-group files and ":CONTROL"
// that the name search reads (formats in lookup.h), and ":ALPHA", every
// patient's ":PMAS" record number in the order of the sorted groups (the
// list "ALPHA" of the list menu). All on the alpha-file drive.
//
// The rebuild reads the patient master once and writes each patient's line
// to the group of its upper-cased first letter; a name that starts with no
// letter is listed nowhere and counted with the deleted patients, so the
// covered count of ":CONTROL" is the number of records read. Each group is
// then sorted: whole in memory when it fits the capacity, else cut into
// sorted runs (":ALFA" + n) that are merged. One total order decides, the
// line in upper case and ties by the line as stored, so the files never
// depend on the capacity.
//
// Other stations search the lists while a rebuild runs (it takes no lock):
// every file is written under a temporary name (its name + ".$$$") and
// renamed into place at the end, ":CONTROL" last. Until then the old set
// stands whole; each file renamed in is sound on its own, since no group
// file lists fewer patients than the ":CONTROL" beside it covers. A rebuild
// that was stopped leaves temporaries, which the next one removes first.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "patients/lookup.h"

namespace qx::patients {

inline constexpr std::string_view kAlphaList = ":ALPHA";
inline constexpr int kAlphaListLength = 10;
std::string AlphaListFile();

// The temporary name a rebuild writes `file` under.
std::string TemporaryOf(std::string_view file);

// The files of the lists: the 17 group files, ":ALPHA" and ":CONTROL".
std::vector<std::string> AlphabetisedFiles();
// Removes what a stopped rebuild may have left: the temporaries of those
// files and the run files ":ALFA" + n. The lists themselves stay.
void RemoveAlphabetiseWork(Loc loc = Loc::current());

// The sort's memory. Lines that fit in memory: (memory - 3500) / 54, at
// least 2. The memory is a fixed bound (a million lines); the environment
// variable QX_ALPHA_MEMORY may lower it (bytes). Below kMinimumSortMemory
// the rebuild is not started.
inline constexpr long long kSortMemoryBound = 3500 + 54LL * 1000000;
inline constexpr long long kMinimumSortMemory = 600;
inline constexpr std::string_view kSortMemoryVariable = "QX_ALPHA_MEMORY";
long long SortMemory();
long SortCapacity(long long memory);

struct AlphabetiseProgress {
    std::function<void(long patient)> reading;  // each patient number read
    std::function<void(int group)> sorting;     // each group (0-16) as its sort begins
};

struct AlphabetiseOutcome {
    bool listed = false;  // some patient was listed (else nothing was replaced)
    ControlFile control;  // what ":CONTROL" now holds
};

// Rebuilds the lists from the patient master with `capacity` lines in
// memory; ":CONTROL" gets "NEW" and `workDate`. When no patient is listed
// the old files are left as they were.
AlphabetiseOutcome Alphabetise(std::string_view workDate, long capacity,
                               const AlphabetiseProgress& progress = {}, Loc loc = Loc::current());

// The total order of group lines: upper case first, then the line as stored.
bool GroupLineBefore(std::string_view a, std::string_view b);

}  // namespace qx::patients
