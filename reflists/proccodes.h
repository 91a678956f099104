// Procedure-code lists: one standard list and up to four fee-schedule lists
// (one per insurance type) on the system-file drive. Record n is the same
// procedure in every list (its index number); code, description and type of
// service agree in all lists, the charge is the list's own fee.
//
//   record "ssrs": code, description, charge, type of service
//   deleted       "ccic": *,*,0,
//   old-fee copy  a code whose sixth character is "~", kept for the charges
//                 posted before a change; never shown, never offered
//
// The change log ":CHRVS" holds, for every code changed or deleted, one
// record per existing list with the old values (a group), written before the
// change; it exists only while a re-index of the posted charges is due.
//
// The routines here open their own file numbers (FreeFileNumber) for the
// length of one call.
#pragma once
#include <cstdint>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::proccodes {

inline constexpr int kRecordLength = 60;
inline constexpr std::string_view kLockName = ":RVSLOCK";
inline constexpr std::string_view kLockGroup = "PROCEDURE CODE FILE";
// The highest record number the readers of the lists take (charges keep it
// in 16 bits).
inline constexpr int kMaxRecord = 32000;
inline constexpr std::size_t kDescriptionWidth = 27;
inline constexpr std::size_t kTypeOfServiceWidth = 2;

// One of the five lists.
struct FeeList {
    std::string_view Code;  // "ST", "M", "MC", "BS", "CH"
    std::string_view Name;  // ":RVS", ":RVSM", ...
    int Number;             // 1..5
};
inline constexpr FeeList kFeeLists[] = {
    {"ST", ":RVS", 1}, {"M", ":RVSM", 2}, {"MC", ":RVSMC", 3}, {"BS", ":RVSBS", 4}, {"CH", ":RVSCH", 5}};

const FeeList* FindFeeList(std::string_view code);
const FeeList* FeeListByNumber(int number);
// SystemFileDrive + the list's name.
std::string FeeListFile(const FeeList& list);
// ":RVS" always; a fee-schedule list when its file is not empty.
bool FeeListExists(const FeeList& list);
std::vector<const FeeList*> ExistingFeeLists();
// "STANDARD" for the standard list, otherwise its code.
std::string InsuranceTypeName(const FeeList& list);

// A list record, "ssrs".
struct ProcedureCode {
    std::string Code;
    std::string Description;
    std::int64_t Charge = 0;  // cents
    std::string TypeOfService;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.Code), S(r.Description), Cents(r.Charge), S(r.TypeOfService)};
    }
    bool Deleted() const { return Code == "*"; }
    bool IsCopy() const { return Code.find('~') != std::string::npos; }
    // A code a user may see, choose, change or delete.
    bool Live() const { return !Code.empty() && !Deleted() && !IsCopy(); }
};

// The kept copy's code: the first 5 characters, "~", characters 7 and 8.
std::string CopyCode(std::string_view code);

// Records of an open list file. ReadCode is false past the end of the file;
// a record that cannot be read is given as an empty code.
bool ReadCode(int fileNo, long rec, ProcedureCode& out, Loc loc = Loc::current());
void WriteCode(int fileNo, long rec, const ProcedureCode& code, Loc loc = Loc::current());
void WriteDeleted(int fileNo, long rec, Loc loc = Loc::current());

// Whole records of a list file (0 when it does not exist).
long ListRecordCount(const FeeList& list);
// The installation's fee-schedule characters: the sixth characters of the
// standard list's live codes longer than 5, each once, in list order.
std::string FeeScheduleCharacters(Loc loc = Loc::current());

// The next record number a new code would take: one past the longest list.
long NextRecordNumber(const std::vector<const FeeList*>& lists);

// A typed charge: a number that fits "#####.##" once rounded to cents (the
// money rule of common/money.h); an empty answer is 0. False for anything
// else.
bool ParseCharge(std::string_view text, std::int64_t& cents);
// Cents in the form of the mask "#####.##".
std::string ChargeText(std::int64_t cents);

// ---------------------------------------------------------------------------
// The shared entry routines (the list program and charge entry). Each asks at
// (row, col); "S" keeps the old value.

// "Enter PROCEDURE CODE number: " over the mask "_____-__". Empty answer:
// nullopt (cancelled). A code whose first 5 characters are "00000" is asked
// again; a length other than 5, 6 or 8, or a "~" in it (the mark of a kept
// copy), shows "***  ILLEGAL FORMAT  ***" and asks again.
std::optional<std::string> EnterProcedureCode(std::string_view old, int row, int col);
// "Enter description: " (27 characters).
std::string EnterDescription(std::string_view old, int row, int col);
// "Enter type of service: " (2 characters).
std::string EnterTypeOfService(std::string_view old, int row, int col);
// "Enter charge: ": asked again until the answer is a charge (ParseCharge).
std::int64_t EnterCharge(std::int64_t old, int row, int col);

// The index number an answer names: "I" followed by digits (up to 5 read), or
// 1 to 4 digits alone; nullopt when the answer is a code.
std::optional<int> IndexNumberOf(std::string_view answer);

// The standard list's record `number`. A number of 0 or less, a missing,
// deleted or kept-copy record shows "SORRY, PROCEDURE INDEX #" n
// " DOES NOT EXIST  " where the cursor stands, waits 3 rounds and gives
// false.
bool LookUpCodeByIndex(int number, ProcedureCode& out);
// The message alone, with its pause.
void ShowNoSuchIndex(int number);

// ---------------------------------------------------------------------------
// The change log.

inline constexpr std::string_view kChangeLogName = ":CHRVS";
inline constexpr int kChangeLogRecordLength = 70;

// A log record, "iissrs".
struct LogRecord {
    int List = 0;     // list number 1..5
    int Record = 0;   // the code's record number
    ProcedureCode Old;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.List),        I(r.Record),          S(r.Old.Code),
                          S(r.Old.Description), Cents(r.Old.Charge), S(r.Old.TypeOfService)};
    }
};

std::string ChangeLogFile();
// True while the file ":CHRVS" exists (charge entry records no new code then).
bool ReindexDue();
std::vector<LogRecord> ReadChangeLog();
// Appends one group (a record per list, in the lists' order), creating the
// log when it does not exist.
void AppendChangeLog(const std::vector<LogRecord>& group);

// How a log splits into groups of one record per existing list.
struct LogShape {
    bool Fits = true;       // whole groups, each naming the lists in order and one record
    long Groups = 0;        // whole groups
    long CutShort = 0;      // records of a last group cut short (dropped)
};
LogShape ShapeOfLog(const std::vector<LogRecord>& log, const std::vector<const FeeList*>& lists);
// Cuts the log back to its whole groups (deletes it when none is left).
void DropCutShortGroup(long groups, std::size_t listCount);
void DeleteChangeLog();

// ---------------------------------------------------------------------------
// The work list ":TRVS1" of the chosen list: its live codes in code order as
// (code cut or padded to 8, record number); codes added during the run are
// appended at its end; it follows every change and deletion of the run.

inline constexpr std::string_view kWorkListName = ":TRVS1";
inline constexpr int kWorkListRecordLength = 20;

// A work-list record, "si".
struct WorkEntry {
    std::string Key;  // 8 characters
    int Record = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.Key), I(r.Record)};
    }
};

class WorkList {
public:
    // Reads the list's records 1, 2, ... (at most kMaxRecord): every live
    // code, sorted; the last deleted record seen is the free slot.
    void Build(const FeeList& list);
    const std::vector<WorkEntry>& Entries() const { return entries_; }
    int FreeSlot() const { return freeSlot_; }
    void SetFreeSlot(int rec) { freeSlot_ = rec; }
    // True when an entry other than record `except` holds this code.
    bool InUse(std::string_view code, int except = 0) const;
    // Position of record `rec` in the list, -1 when it is not there.
    int Find(int rec) const;
    void Append(std::string_view code, int rec);
    void Rename(int rec, std::string_view code);
    void Remove(int rec);
    // Writes ":TRVS1" whole.
    void Save() const;
    static std::string FileName();
    static void Discard();

private:
    std::vector<WorkEntry> entries_;
    int freeSlot_ = 0;
};

}  // namespace qx::proccodes
