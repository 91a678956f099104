// The zip-code list ":ZIP" with its index ":ZIPINDX", and the dialogue that
// records a zip not yet in the list.
//
// ":ZIP": record length 30, one "s" record per zip: the city line, made of
// the city (up to 16), ", ", the state (2), a blank and the 5-digit zip, so
// the zip is always the last 5 characters. Records are numbered from 1 in the
// order the zips were added; nothing is ever deleted. Only AddZipCodeToList
// writes, under "ZIPLOCK"; lookups take no lock.
//
// How an address refers to its city line (the zip link, 7 characters):
//   "00" + zip          a zip in the list
//   "ZZZZZZZ"           a one-time line not yet stored (the caller stores it
//                       with the address in ":RESPARTY" and then links it as
//                       "Z" + the 6-digit record number)
//
// Typical caller (an address being entered, the zip typed into `zip`):
//
//   qx::ZipResult z = (answer is the pick-list request "_ ")
//                         ? qx::PickZipCode()
//                         : qx::LookUpZipCode(zip);
//   if (z.CityLine.empty()) { ask for the zip again }
//   else { store z.ZipLink (and z.Record where the record number is kept) }
//
// The routines open their own file numbers and hold no file open on return.
// The dialogue prints from the cursor's line downwards (or from `FirstRow`
// after clearing to the end of the screen); the caller redraws afterwards.
#pragma once
#include <string>
#include <string_view>

#include "common/errors.h"

namespace qx {

inline constexpr std::string_view kZipListFile = ":ZIP";
inline constexpr std::string_view kZipIndexFile = ":ZIPINDX";
inline constexpr std::string_view kZipLock = ":ZIPLOCK";
inline constexpr std::string_view kZipGroupName = "ZIP FILE";
inline constexpr int kZipRecordLength = 30;
inline constexpr std::string_view kOneTimeZipLink = "ZZZZZZZ";
// LookUpZipCode reads at most this many records.
inline constexpr int kZipLookUpLimit = 32000;

// What a lookup, the pick list or the dialogue gives the caller.
struct ZipResult {
    std::string CityLine;   // "SAN FRANCISCO, CA 94110"; empty: none found or recorded
    std::string ZipLink;    // "00" + zip, or kOneTimeZipLink for a one-time line
    int Record = 0;         // the ":ZIP" record of the line (0 for a one-time line or none)
    bool Found() const { return !CityLine.empty(); }
    bool OneTime() const { return ZipLink == kOneTimeZipLink; }
};

// How the dialogue runs for this caller.
struct ZipDialogue {
    // Skip the one-time/permanent choice and record permanently (set while an
    // insurance company's address is entered).
    bool PermanentOnly = false;
    // The insurance-company program's wording ("Enter STATE (2-letters
    // only):   " ...); always permanent.
    bool InsuranceCompany = false;
    // 0: print from the current line on; else clear from this row to the end
    // of the screen and print from there.
    int FirstRow = 0;
    // The message of a full list as this caller words it, shown as it is;
    // empty: "THE ZIP CODE LIST IS FULL (" with the limit.
    std::string_view FullMessage;
};

// "00" + zip.
std::string ZipLinkFor(std::string_view zip);

// The ":ZIP" record whose last 5 characters are `zip` (records 1 up to
// kZipLookUpLimit), with its city line; 0 when none (a missing ":ZIP"
// counts as none). No dialogue.
int FindZipCode(std::string_view zip, std::string* cityLine = nullptr, Loc loc = Loc::current());

// True when the practice names its state aid "Medi-cal": the zip record of
// `practiceZip` (doctor 1's zip) holds "CA" in its last 8 characters. A zip
// not in the list (or no zip) gives false.
bool MediCalPractice(std::string_view practiceZip, Loc loc = Loc::current());

// The lookup: the city line of `zip` with the link "00" + zip; when the zip
// is not in the list, RecordNewZipCode runs and its result is returned.
ZipResult LookUpZipCode(std::string_view zip, const ZipDialogue& how = {}, Loc loc = Loc::current());

// The record chosen from the pick list of zip codes: its city line, the zip
// (its last 5 characters) as link "00" + zip. Empty when `record` is 0 or
// cannot be read.
ZipResult ZipFromRecord(int record, Loc loc = Loc::current());
// Runs the pick list "ZC" and gives ZipFromRecord of the choice (empty when
// nothing was chosen).
ZipResult PickZipCode(Loc loc = Loc::current());

// The dialogue for a zip not in the list: city, state, confirmation, then
// the one-time/permanent choice. An abandoned dialogue gives an empty city
// line (the caller asks for the zip again); a one-time line comes with the
// link kOneTimeZipLink; a permanent one is added to the list under
// "ZIPLOCK" and comes with "00" + zip and its record.
ZipResult RecordNewZipCode(std::string_view zip, const ZipDialogue& how = {},
                           Loc loc = Loc::current());

// Adds `cityLine` for `zip` to ":ZIP" and ":ZIPINDX". Called with "ZIPLOCK"
// held (the caller's HeldLock gives it back). Re-scans the list first: when another
// station has added the zip meanwhile, `cityLine` becomes that record's line
// and nothing is written. When the list already holds ListLimit records the
// full message is shown (worded as `how` says) and `cityLine` is emptied. A
// missing ":ZIP" or ":ZIPINDX" is created; an index whose count of entries
// is not that of the list's lines (an add stopped between the two) is rebuilt
// from the list. Returns the record of the line (0 when full).
int AddZipCodeToList(std::string& cityLine, std::string_view zip, const ZipDialogue& how = {},
                     Loc loc = Loc::current());

}  // namespace qx
