// What the charge-entry programs share: the referring-provider list, a
// patient's permanent diagnoses, pricing a procedure code by a fee
// schedule and the records a claim appends to the daily batch. The menu
// offered when charge entry is left is in charges/endoftask.h.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "charges/batch.h"
#include "charges/claim.h"
#include "common/errors.h"
#include "common/schema.h"
#include "reflists/proccodes.h"

namespace qx::charges {

// ---------------------------------------------------------------------------
// ":PROVIDER" on the system-file drive (record length 65): record k is
// provider index k, "sss" name (20), address (23), provider number (9); a
// name "*" is a deleted entry. ":PRVINDX" is keyed by the name.
// ---------------------------------------------------------------------------
inline constexpr int kProviderLength = 65;
inline constexpr std::size_t kProviderNameWidth = 20;
inline constexpr std::size_t kProviderAddressWidth = 23;
inline constexpr std::size_t kProviderNumberWidth = 9;

struct Provider {
    std::string name{}, address{}, number{};
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.name), S(r.address), S(r.number)};
    }
    bool Deleted() const { return name == "*"; }
};

std::string ProviderFile();
// Provider `index`; nothing when the list or the record is missing.
std::optional<Provider> ReadProvider(int index, Loc loc = Loc::current());

// Adding to a list kept by record number with an index (providers,
// diagnosis codes): under the list's lock, the data file is read from
// record 1 up to the list limit; a record whose first field equals `key`
// is reported, else the entry goes to the first "*" record or after the
// last, and `key` goes into the index with that record.
enum class AddResult { kAdded, kAlreadyRecorded, kFull, kLockBusy };
struct ListAdd {
    AddResult result = AddResult::kAdded;
    int record = 0;  // the record written, or the one already holding the key
};
// `list` is a code list of reflists/codeindex.h ("PV", "IC"); `write`
// writes the entry at the record on the open data file.
ListAdd AddToIndexedList(std::string_view list, std::string_view key,
                         const std::function<void(int fileNo, int record)>& write, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// A patient's permanent diagnoses: the ":DXLIST" chain ("rrr": reference,
// patient record, next record; 0 ends) from `firstRecord`, at most 7; a
// reference of 1000000 and above names ":OTODX" record reference - 1000000
// ("ssr"), others a ":ICD" record.
// ---------------------------------------------------------------------------
inline constexpr int kMostDiagnoses = 7;
inline constexpr long kOneTimeBase = 1000000;
std::vector<WorkDiagnosis> ReadPatientDiagnoses(long firstRecord, Loc loc = Loc::current());
// ":ICD" record `index`; nothing when missing or deleted.
std::optional<WorkDiagnosis> ReadDiagnosisCode(long index, Loc loc = Loc::current());
// The first live ":ICD" record whose code is `code` padded to 7 (0: none).
long FindDiagnosisCode(std::string_view code, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// Pricing: the key is the code's first 5 characters, the fee-schedule
// character and its characters 7-8. The standard list is read from record 1
// (at most 32000, to its end). With a blank schedule, or one equal to the
// code's 6th character, an entry equal to the typed code matches; otherwise
// an entry equal to the key matches and one equal to the typed code is the
// standard entry. Old-fee copies are never taken.
// ---------------------------------------------------------------------------
struct PricedEntry {
    proccodes::ProcedureCode code;
    long index = 0;
};
struct Pricing {
    std::string key;
    std::optional<PricedEntry> match;
    std::optional<PricedEntry> standard;
};
Pricing PriceCode(std::string_view code, char feeSchedule, Loc loc = Loc::current());

// ---------------------------------------------------------------------------
// A charge line and the records of a claim.
// ---------------------------------------------------------------------------
struct ChargeLine {
    std::string date{};          // mmddyy of service
    std::string endDate{};       // end of a range, empty for one date
    int days = 0;              // days of a range (0 for one date)
    std::string code{};          // as typed or as listed
    std::string description{};
    std::string typeOfService{};
    std::int64_t fee = 0;      // per unit, cents
    bool listed = false;
    long index = 0;            // ":RVS" record of a listed line; -1 remark, equipment, oxygen
    int units = 1;
    int place = 3;
    std::string pointers = "100";
    int doctor = 1;
    std::int64_t Charge() const { return fee * units; }
    bool Remark() const { return code.starts_with("REM") && description.starts_with("-"); }
};

struct ClaimToRecord {
    long patient = 0;          // ":PMAS" record
    int disk = 1;
    int patientDoctor = 1;
    int currentDoctor = 1;     // the doctor in force when the claim is recorded
    int doctorCount = 1;
    bool partialStatements = false;  // patient record position 123 is "P"
    const ChargeWork* work = nullptr;  // claim dates and diagnoses (nullptr: none)
    int laboratory = 0, facility = 0;
    std::string answer{};        // "Y", "YBL", "YNIF"; "N" records no charge lines
    std::vector<ChargeLine> lines{};
};
// The kind-8 records (when the claim was changed), kind-9 header and lines
// (when the diagnoses are to be made permanent), a kind-4 record per line
// and a kind-6 record per doctor with lines, in that order; every record is
// checked to fit before any is written ("ER").
BatchAppend BuildClaimRecords(const ClaimToRecord& c, Loc loc = Loc::current());

// The answers "Should a permanent record be made?" takes, upper-cased.
bool IsPermanentAnswer(std::string_view upper);

// The date mm/dd/yy of an mmddyy text.
std::string SlashedDate(std::string_view mmddyy);

}  // namespace qx::charges
