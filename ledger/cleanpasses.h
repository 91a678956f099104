// The later passes of month-end house cleaning, each a routine over the
// files of the drives the common block names:
//
//   pass 2    the transaction files rebuilt from the retired disks, old
//             items consolidated into one balance forward;
//   pass 3    the responsible-party files copied without the records no
//             patient refers to (3), the patients' references rewritten
//             (3.1), the new files put in place (3.2);
//   pass 4    the family links made again from the heads' fields;
//   pass 5    the diagnosis lists compacted (5), the patients' list links
//             rewritten (5.1), the new files put in place (5.2).
//
// A step reads only what it leaves untouched, or rewrites what it reads to
// the same bytes, so a step stopped anywhere is made whole by running it
// again from its start. The swaps (3.2, 5.2) rename each new file over its
// target; run again they finish the renames not yet made.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::ledger::clean {

// Shows the patient being worked on (its patient number).
using Progress = std::function<void(long patient)>;

// A retired disk as pass 1 filled it: its number and the ":PMAS" records
// of its first and last patient.
struct RetiredDisk {
    int number = 0;
    long first = 0;
    long last = 0;
};

// The retired files: on the hard disk the disk number is part of each
// name (":RETPMAS3"), on a disk in the retired-disk drive it is not.
std::string RetiredFile(std::string_view designator, int disk, bool hardDisk);

// ":RETPMAS" record 1, "siirr".
struct RetiredHeader {
    std::string date{};    // the cleaning date, mmddyy
    int disk = 0;          // retired disk number
    int dataDisk = 0;      // the patient-data disk it came from
    long first = 0;        // ":PMAS" records of its first and last patient
    long last = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), I(r.disk), I(r.dataDisk), R(r.first), R(r.last)};
    }
};

// True when the retired disk `disk` holds a ":RETPMAS" of this run: its
// header shows the cleaning date and the disk number.
bool IsRetiredDiskOf(std::string_view date, int disk, bool hardDisk, Loc loc = Loc::current());

// ":CLEAN" line, "rrsi": balance, consolidated amount, balance-forward date,
// delete flag.
struct CleanLine {
    std::int64_t balance = 0;
    std::int64_t consolidated = 0;
    std::string date{};
    int remove = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{Cents(r.balance), Cents(r.consolidated), S(r.date), I(r.remove)};
    }
};
inline constexpr std::string_view kCleanFile = ":CLEAN";  // system drive

// True when an item dated `itemDate` (mmddyy, or 9 characters with its
// days) is older than `limitDays` on the cleaning date: its age from its
// aging date is above the limit.
bool OlderThan(std::string_view itemDate, std::string_view cleaningDate, int limitDays);

// ":UPS" record (patient's ":PMAS" record), "ssi": last statement date
// ("000000" none), a ledger link, a number.
struct StatementSent {
    std::string date{"000000"};
    std::string link{"0000000"};
    int number = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), S(r.link), I(r.number)};
    }
};
inline constexpr int kStatementSentLength = 35;

// ---------------------------------------------------------------------------
// Pass 2
// ---------------------------------------------------------------------------
struct RebuildPlan {
    std::string date{};          // cleaning date, mmddyy
    long first = 0;              // ":PMAS" records of the chosen range
    long last = 0;
    int consolidationDays = -1;  // items older than this are consolidated; -1 none
    bool consolidateZero = false;  // a zero-balance patient keeps one balance forward of 0
    bool hardDisk = true;
    std::vector<RetiredDisk> disks;
};

// The description of a balance forward made on `date`.
std::string BalanceForwardText(std::string_view date);

// Makes the three transaction files anew from the retired disks: `mount`
// is called before each disk is read (it returns once the disk holding
// that number of this run is in the drive); the patients to delete become
// "*" (their ":UPS" record cleared), the others get their new chains,
// ":DATES" and ":UPS" links; ":BILLING" is emptied, whose charge links no
// longer hold. The header's next-free numbers follow the new files.
void RebuildTransactions(const RebuildPlan& plan, const std::function<void(const RetiredDisk&)>& mount,
                         const Progress& progress, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Pass 3
// ---------------------------------------------------------------------------
inline constexpr std::string_view kNewResparty = ":NEWRES";       // patient drive
inline constexpr std::string_view kNewRespart2 = ":NEWRES2";      // patient drive
inline constexpr std::string_view kReferenceFile = ":RPPTR";      // system drive
inline constexpr std::string_view kNewDeletedList = ":DEL.NEW";   // patient drive
inline constexpr int kReferenceLength = 30;

// ":RPPTR" record (":PMAS" record): the patient's new zip pointer
// (positions 46-52) and insured and policy references (108-122).
struct NewReferences {
    std::string zip{};
    std::string insurance{};

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.zip), S(r.insurance)};
    }
};

// 3: copies every ":RESPARTY" and ":RESPART2" record a live patient refers
// to, directly or through another record, once, into ":NEWRES" and
// ":NEWRES2" (a policy #2 stays the record after #1), the links inside the
// copies renumbered; each patient's new references go to ":RPPTR", the
// deleted patients to the new ":DEL"; ":CLEAN" is emptied.
void CopyResponsibleParties(const Progress& progress, Loc loc = Loc::current());
// True when ":RPPTR" holds a record for every patient (a pass 3 that ran
// to its end, for a restart without a run file).
bool ReferencesComplete(Loc loc = Loc::current());
// True when the files of a finished copy are there: ":RPPTR" (not empty),
// ":NEWRES" and ":NEWRES2".
bool CopyFilesPresent();
// 3.1: each live patient's references from ":RPPTR".
void RewriteReferences(const Progress& progress, Loc loc = Loc::current());
// 3.2: the header's RES, RES2 (the new files' next free) and FREE (the new
// list's first entry, 0 when empty); then each new file renamed over its
// target and ":RPPTR" removed.
void SwapResponsibleParties(Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Pass 4
// ---------------------------------------------------------------------------
// Every family chained again in record order from its head: the head's
// next-member field names its first member, each member the next, the last
// "000000". A member whose head is itself, deleted, outside the master or
// itself a member, and a patient who heads nobody, gets "000000" where the
// chain would carry a link. Only the records that change are written.
void MendFamilies(const std::function<void(long head, long patient)>& progress, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Pass 5
// ---------------------------------------------------------------------------
inline constexpr std::string_view kNewDxList = ":DXLIST.NEW";    // transaction drive
inline constexpr std::string_view kNewOtoDx = ":OTODX.NEW";      // transaction drive
inline constexpr std::string_view kListPointers = ":PMASPTR";    // transaction drive
inline constexpr std::string_view kDxList = ":DXLIST";
inline constexpr std::string_view kOtoDx = ":OTODX";
inline constexpr int kDxListLength = 25;
inline constexpr int kOtoDxLength = 50;

// ":DXLIST" record, "rrr": diagnosis reference, patient, next record (0 last).
struct DxEntry {
    long reference = 0;
    long owner = 0;
    long next = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.reference), R(r.owner), R(r.next)};
    }
};
// ":OTODX" record, "ssr": code, description, patient.
struct OneTimeDiagnosis {
    std::string code{};
    std::string description{};
    long owner = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.code), S(r.description), R(r.owner)};
    }
};

// 5: each live patient's diagnosis list copied to consecutive records of
// ":DXLIST.NEW", its one-time diagnoses to ":OTODX.NEW"; the new first
// records, one line per patient record, to ":PMASPTR".
void CompactDiagnoses(const Progress& progress, Loc loc = Loc::current());
// 5.1: each live patient's list link from ":PMASPTR"; the header's DXLIST
// and OTODX next free from the new files.
void RewriteDiagnosisLinks(const Progress& progress, Loc loc = Loc::current());
// 5.2: the new files renamed over ":DXLIST" and ":OTODX", ":PMASPTR"
// removed.
void SwapDiagnoses(Loc loc = Loc::current());

// Every ":LKFILE" record set to 0: the terminals free again.
void FreeTerminals(Loc loc = Loc::current());

}  // namespace qx::ledger::clean
