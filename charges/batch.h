// The daily batch of a station, ":DTR" + station on the system-file drive
// (record length 100): record 1 = (next free record, first record not yet
// posted), both 2 in an empty batch; every other record holds eleven fields,
// field 1 its kind and field 2 the patient's ":PMAS" record number. The
// writers below give each kind its fields and type string; posting reads
// every record with one type ("irrrrsssrsr", PostingRecord).
//
// Every writer appends through AppendToBatch: under an OS lock on the batch
// file it reads record 1, writes its records at next free, next free + 1,
// ... and rewrites record 1 with the new next free and first-not-posted as
// it read it. So two processes appending to one batch (reversals write
// ":DTR1" from any station) never write over each other's records.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/locks.h"
#include "common/schema.h"

namespace qx::charges {

inline constexpr int kBatchLength = 100;
// Text a batch record holds at most (the record layer's limit).
inline constexpr std::size_t kBatchTextLimit = kBatchLength - 2;

// SystemFileDrive + ":DTR" + station.
std::string BatchName(std::string_view station);

// The OS lock every append to a batch takes (the batch is made empty when
// missing and `create`), held for the object's life: a writer that gathers
// a batch append with other changes holds it through their commit.
using BatchFileLock = FileOsLock;

// Record 1.
struct BatchHeader {
    long nextFree = 2;
    long firstNotPosted = 2;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{R(r.nextFree), R(r.firstNotPosted)};
    }
    bool Empty() const { return nextFree == firstNotPosted; }
    bool operator==(const BatchHeader&) const = default;
};

// Every record as posting reads it, "irrrrsssrsr". Fields 9 and 11 are
// amounts (whole cents) for most kinds; kinds 7, 8 and 9 keep whole numbers
// there (a payment kind, an index), read back by Whole().
struct PostingRecord {
    int kind = 0;
    long patient = 0;          // ":PMAS" record
    long f3 = 0, f4 = 0, f5 = 0;
    std::string f6{}, f7{}, f8{};
    std::int64_t f9 = 0;       // cents
    std::string f10{};
    std::int64_t f11 = 0;      // cents

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind), R(r.patient), R(r.f3), R(r.f4),     R(r.f5),     S(r.f6),
                          S(r.f7),   S(r.f8),      Cents(r.f9), S(r.f10), Cents(r.f11)};
    }
    static long Whole(std::int64_t cents) { return static_cast<long>(cents / 100); }
    bool operator==(const PostingRecord&) const = default;
};

// ---------------------------------------------------------------------------
// The writers' records, one layout per kind.
// ---------------------------------------------------------------------------

// Kinds 1 and 2, "iriiisssici": items appended to a ledger (1 charges, 2
// payments) by posting, new-patient entry, finance charges and reversals.
struct LedgerAuditRecord {
    int kind = 1;
    long patient = 0;
    int disk = 1;
    int doctor = 1;
    int zero5 = 0;
    std::string workDate{};
    std::string firstLink{};
    std::string lastLink{};
    int zero9 = 0;
    std::string empty10{};
    int zero11 = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind),     R(r.patient),  I(r.disk),  I(r.doctor),  I(r.zero5), S(r.workDate),
                          S(r.firstLink), S(r.lastLink), I(r.zero9), C(r.empty10), I(r.zero11)};
    }
};

// Kind 3, "iriiisssicr": the reversal of a refund.
struct RefundReversalRecord {
    int kind = 3;
    long patient = 0;
    int disk = 1;
    int doctor = 1;
    int doctor5 = 1;
    std::string workDate{};
    std::string link{};
    std::string link8{};
    int zero9 = 0;
    std::string empty10{};
    std::int64_t minusAmount = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind), R(r.patient), I(r.disk),  I(r.doctor),   I(r.doctor5),       S(r.workDate),
                          S(r.link), S(r.link8),   I(r.zero9), C(r.empty10), Cents(r.minusAmount)};
    }
};

// Kind 4, "iriiisssrsr": one charge line.
struct ChargeLineRecord {
    int kind = 4;
    long patient = 0;
    int doctor = 1;
    int disk = 1;
    int listed = 0;             // 1: `code` is the procedure's index in the list
    std::string dateField{};      // 12: ServiceDate
    std::string code{};
    std::string description{};
    std::int64_t charge = 0;    // units x fee, cents
    std::string lineString{};     // 9 characters, then the type of service
    std::int64_t open = 0;      // kPaidInFull when the charge is 0 or less, else 0

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind), R(r.patient),     I(r.doctor),    I(r.disk),       I(r.listed), S(r.dateField),
                          S(r.code), S(r.description), Cents(r.charge), S(r.lineString), Cents(r.open)};
    }
};

// The 12-character date field of a charge line: the service date, the days
// of a range right-aligned in 3 (blanks for a single date), the units
// right-aligned in 3.
std::string ServiceDateField(std::string_view mmddyy, int rangeDays, int units);

// The 9-character line string: the line's doctor (2 digits), the place of
// service (2 digits), the three diagnosis pointers, then "2" when the
// answer was "YNIF" (else "0"), then "2" when it was not and the patient
// prints partial statements (else "0"); the last becomes "0" for a charge
// of 0 or less and "1" on a remark line.
struct LineStringParts {
    int doctor = 1;
    int place = 11;
    std::string pointers = "100";
    std::string answer{};                 // "Y", "YBL", "YNIF"
    bool partialStatements = false;
    bool remark = false;                // code "REM..." with a description "-..."
    std::int64_t charge = 0;
};
std::string LineString(const LineStringParts& p, Loc loc = Loc::current());

// A kind-4 record with field 11 set from the charge (kPaidInFull when 0 or less).
ChargeLineRecord MakeChargeLine(ChargeLineRecord r);

// Kinds 6 and 7, "iriiisccicr": one doctor's total of a claim (6) and an
// amount credited to another doctor than the patient's own (7).
struct DoctorAmountRecord {
    int kind = 6;
    long patient = 0;
    int disk = 1;
    int doctor = 1;             // the patient's doctor
    int doctor5 = 1;            // the doctor of the total, or the one credited
    std::string text6{};          // kind 6: the answer ("Y", "YBL", "YNIF", "X"); kind 7: WorkDate
    std::string empty7{}, empty8{};
    int number9 = 0;            // kind 7: the payment kind
    std::string empty10{};
    std::int64_t amount = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind),   R(r.patient), I(r.disk),    I(r.doctor),  I(r.doctor5),   S(r.text6),
                          C(r.empty7), C(r.empty8),  I(r.number9), C(r.empty10), Cents(r.amount)};
    }
};

// Kind 8, "iriiisccici": claim dates, always two records.
struct ClaimDatesRecord {
    int kind = 8;
    long patient = 0;
    int disk = 1;
    int doctor = 1;
    int referrer = 0;           // first record only
    std::string part{};           // hand-over claim string 1-54, then 55-122
    std::string empty7{}, empty8{};
    int laboratory = 0;         // first record only
    std::string empty10{};
    int facility = 0;           // first record only

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind),   R(r.patient), I(r.disk),       I(r.doctor),  I(r.referrer), S(r.part),
                          C(r.empty7), C(r.empty8),  I(r.laboratory), C(r.empty10), I(r.facility)};
    }
};

// Kind 9 header, "iriiicccici": the diagnoses of a claim follow.
struct DiagnosisHeaderRecord {
    int kind = 9;
    long patient = 0;
    int doctor = 1;
    int disk = 1;
    int count = 0;              // 0 empties the patient's list
    std::string empty6{}, empty7{};
    std::string marker{"X"};
    int permanent = 1;
    std::string empty10{};
    int zero11 = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind),   R(r.patient), I(r.doctor),    I(r.disk),    I(r.count), C(r.empty6),
                          C(r.empty7), C(r.marker),  I(r.permanent), C(r.empty10), I(r.zero11)};
    }
};

// Kind 9 line, "iriiisscrci": one diagnosis.
struct DiagnosisLineRecord {
    int kind = 9;
    long patient = 0;
    int doctor = 1;
    int disk = 1;
    int listed = 1;             // 1 a code of the diagnosis list, 0 one-time
    std::string code{};           // 7
    std::string description{};    // 27
    std::string empty8{};
    long index = 0;             // ":ICD" record; 1000000 + ":OTODX" record; -1 a new one-time code
    std::string empty10{};
    int zero11 = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.kind), R(r.patient),     I(r.doctor),  I(r.disk), I(r.listed), S(r.code),
                          S(r.description), C(r.empty8), R(r.index), C(r.empty10), I(r.zero11)};
    }
};

// ---------------------------------------------------------------------------
// Appending and reading
// ---------------------------------------------------------------------------

// Records to append, encoded as they are added. Add raises "ER" for a
// record whose text is longer than a batch record holds, so a batch is
// never given part of a claim.
class BatchAppend {
public:
    template <class Rec>
    BatchAppend& Add(const Rec& r, Loc loc = Loc::current())
    {
        AddText(schema::EncodeSchema(r, loc), loc);
        return *this;
    }
    void AddText(std::string text, Loc loc = Loc::current());
    const std::vector<std::string>& Texts() const { return texts_; }
    bool empty() const { return texts_.empty(); }

private:
    std::vector<std::string> texts_;
};

struct AppendedRecords {
    BatchHeader before;   // record 1 as read
    long first = 0;       // the first record written
};

// Appends the records to the batch of `station` (created as (2, 2) when
// missing) and returns where they went. First-not-posted stays as read,
// unless `postAtOnce` (station 1 chaining posting at once): it is then set,
// in the same header write, to the first record appended.
AppendedRecords AppendToBatch(std::string_view station, const BatchAppend& records, Loc loc = Loc::current());
AppendedRecords AppendToBatch(std::string_view station, const BatchAppend& records, bool postAtOnce,
                              Loc loc = Loc::current());

// Record 1 of a batch; (2, 2) when the batch does not exist.
BatchHeader ReadBatchHeader(std::string_view station, Loc loc = Loc::current());
// Posting's rewrites of record 1, under the same OS lock as an append and
// with next free as it stands then: first-not-posted := `first`; or := next
// free (everything posted, the records posting appended included), which is
// returned.
void SetFirstNotPosted(std::string_view station, long first, Loc loc = Loc::current());
long MarkAllPosted(std::string_view station, Loc loc = Loc::current());
// Records `from` .. `to` - 1 as posting reads them.
std::vector<PostingRecord> ReadBatch(std::string_view station, long from, long to, Loc loc = Loc::current());

}  // namespace qx::charges
