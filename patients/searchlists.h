// Saved lists of patients: the list files the data search saves, the list
// directory ":DBLIST" that names them, and the list menu every program that
// works over a list of patients offers (data search, mailing labels,
// ledgers, encounter forms, receivables).
//
// A list file is sequential, one ":PMAS" record number per line. Saved
// lists lie on the clinical-file drive; the menu also offers the billing
// queue "BILLING" and the alphabetised list "ALPHA", which are only read.
//
// A list name is what the user types: 1 to 8 letters and digits, upper-
// cased, never a name the system uses for a file of its own, so no list
// operation can reach any other file.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"

namespace qx::patients {

inline constexpr std::string_view kListDirectory = ":DBLIST";  // ClinicalFileDrive
inline constexpr int kListDirectoryLength = 15;
inline constexpr int kSavedListSlots = 20;     // slots a save may use
inline constexpr int kListDirectoryRead = 100;  // slots a reader looks at
inline constexpr std::string_view kFreeSlot = "*";
inline constexpr long kMaxListNumbers = 50000;
inline constexpr std::string_view kInvalidFileName = "***  INVALID FILE NAME  ***";

// True when `name` (upper case) is a name of the system's own files: the
// data files, lock files, work files of a station, parameter files and the
// classes of the drive list.
bool SystemFileName(std::string_view name);
// The typed list name, blanks dropped and upper-cased, when it is 1 to 8
// letters and digits and no system file name; nothing otherwise.
std::optional<std::string> ListName(std::string_view typed);

// The file of a saved list ("E:NAME").
std::string SavedListFile(std::string_view name);
std::string ListDirectoryFile();

// ":DBLIST" records 1 to 100 as they stand (free slots "*"); empty when the
// file is missing.
std::vector<std::string> ReadListDirectory(Loc loc = Loc::current());
// True when `name` is in a slot of ":DBLIST".
bool IsSavedList(std::string_view name, Loc loc = Loc::current());

// A list the menu shows: its name and its file.
struct ShownList {
    std::string name;
    std::string file;
    bool saved = false;  // a saved list (may be deleted)
};
// The lists there are: "BILLING" when the billing queue exists, "ALPHA"
// when the alphabetised list exists, then each ":DBLIST" name whose file
// exists on the clinical drive. A name whose file is missing is marked free
// in ":DBLIST".
std::vector<ShownList> AvailableLists(Loc loc = Loc::current());
// The list menu: its heading ("LISTS AVAILABLE TO SEARCH BY:", a report's
// "... TO PRINT BY:") and the names three to a row ("NONE" without any);
// returns what it showed.
inline constexpr std::string_view kSearchListsHeading = "LISTS AVAILABLE TO SEARCH BY:";
inline constexpr std::string_view kPrintListsHeading = "LISTS AVAILABLE TO PRINT BY:";
std::vector<ShownList> ShowListMenu(std::string_view heading = kSearchListsHeading, Loc loc = Loc::current());
// The shown list of that name (typed, any case), or nothing.
std::optional<ShownList> FindShownList(const std::vector<ShownList>& shown, std::string_view typed);

// The record numbers of a list file in file order (at most
// kMaxListNumbers; 0 and unreadable lines skipped; a missing file reads as
// empty).
std::vector<long> ReadListFile(std::string_view file, Loc loc = Loc::current());
// Writes a list file anew (one integer a line), through a temporary file
// renamed into place.
void WriteListFile(std::string_view file, const std::vector<long>& records, Loc loc = Loc::current());

// Deletes a saved list's file and frees its slot; false (nothing touched)
// when `name` is not a saved list.
bool DeleteSavedList(std::string_view name, Loc loc = Loc::current());

// What saving a list under a name finds.
enum class SaveSlot { kFree, kSameName, kFull };
// Saves `records` as the list `name` (valid): the file written, then the
// slot (the name's own, or the first free of the first 20) set under an OS
// lock on ":DBLIST". kFull: nothing written. An existing file of that name
// is replaced only when it is a saved list (`replace` must then be true:
// the caller asked); otherwise kFull is not the answer but the caller sees
// `SaveOutcome::kExists`.
enum class SaveOutcome { kSaved, kFull, kExists, kNotAList };
SaveOutcome SaveList(std::string_view name, const std::vector<long>& records, bool replace,
                     Loc loc = Loc::current());

// The list-file dialogue shared by the programs: the menu, then
// "Enter NAME of list file:"; a name not shown is refused. "DEL" at the
// check deletes a saved list. Returns the list chosen and its numbers
// (records outside 2 .. next-free - 1 skipped), or nothing (empty answer).
struct ChosenList {
    ShownList list;
    std::vector<long> records;
};
std::optional<ChosenList> ChooseSearchList(int firstRow = 0, std::string_view heading = kSearchListsHeading,
                                           Loc loc = Loc::current());

}  // namespace qx::patients
