// The menu of patient lists a program can work through: the insurance
// billing queue ("BILLING"), the alphabetised list ("ALPHA") and the lists
// data search saved under a name. Shared by the programs that print by list
// (ledgers, receivables, mailing labels, data search's own load).
//
// The saved-list directory ":DBLIST" (clinical drive, record length 15)
// holds one name per record, "*" for a free one; a list is a sequential
// file of that name on the clinical drive, one ":PMAS" record number a line.
// ":ALPHA" (alpha-file drive) has the same form.
//
// It lives here, above the patient library, because "BILLING" is the billing
// queue of this library.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace qx::savedlists {

inline constexpr std::string_view kDirectoryName = ":DBLIST";
inline constexpr int kDirectoryLength = 15;
inline constexpr int kDirectoryRecords = 100;

std::string DirectoryFile();
// The names the menu offers, in its order: "BILLING" when the queue
// exists, "ALPHA" when ":ALPHA" exists, then each directory name whose
// file exists.
std::vector<std::string> AvailableLists(Loc loc = Loc::current());
// The ":PMAS" records of an offered list (a name from AvailableLists).
std::vector<long> ReadList(std::string_view name, Loc loc = Loc::current());

// The menu: `title` ("LISTS AVAILABLE TO PRINT BY:") at row 6, the names
// from row 8 at columns 20, 37 and 54 ("NONE" when there are none), then
// "Enter NAME of list file: ". Only a name shown is taken ("Sorry, the file
// " + name + " does not exist. " otherwise, and asked again); empty gives
// nothing.
std::optional<std::vector<long>> ChooseList(std::string_view title = "LISTS AVAILABLE TO PRINT BY:",
                                            Loc loc = Loc::current());

}  // namespace qx::savedlists
