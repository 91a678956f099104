// The claim string a patient's ":DATES" record holds (field 1), its
// 122-character hand-over form, and the charge work file ":ACTMP" + station
// that carries a claim from charge entry stage 1 to stage 2.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::charges {

// The claim string by positions (1-based positions in the comments).
struct ClaimString {
    std::string firstSymptom{};    // 1-6     mmddyy
    std::string firstConsult{};    // 7-12
    std::string returnToWork{};    // 13-18
    std::string disabilityFrom{};  // 19-24
    std::string disabilityTo{};    // 25-30   date, "PRES  " or "PERM  "
    std::string sameSimilar{};     // 31-36
    std::string refPhyExam{};      // 37-42
    std::string admit{};           // 43-48
    std::string discharge{};       // 49-54
    std::string similar{};         // 55      "Y" / "N"
    std::string accident{};        // 56      "A" auto accident
    std::string accidentDate{};    // 57-62   "000000" none
    std::string accidentHour{};    // 63-65   two digits and "A" / "P"
    std::string accidentState{};   // 66-67
    std::string condition{};       // 68      "0" accident, "1" illness, "2" pregnancy
    std::string certification{};   // 69      A-H as "1"-"8"
    std::string emergency{};       // 70      "Y" / "N"
    std::string priorAuth{};       // 71-85
    std::string document{};        // 86      "1" / "0"
    std::string opinion{};         // 87      " ", "S", "T"
    std::string surgery{};         // 88      "Y" / "N"
    std::string payor{};           // 89
    std::string program{};         // 90-91   "00", "02", "03", "05", "08"
    std::string comment{};         // 92-121
    std::string ledgerLink{};      // 122-128
    std::string feeSchedule{};     // 129     blank = the standard fees

    // Every field at its width, blank.
    ClaimString();
    // A new patient's claim string (the initial string) with its fee schedule.
    static ClaimString Initial(char feeSchedule = ' ');

    // The ":DATES" form: 129 characters.
    std::string Text() const;
    static ClaimString FromText(std::string_view text);
    // The hand-over form: positions 1-121 at full width and the fee-schedule
    // character (122 characters); the link is not part of it.
    std::string HandOver() const;
    // Positions 1-121 and the fee schedule from a hand-over string; the
    // ledger link is taken from `linkFrom` (the patient's stored string).
    static ClaimString FromHandOver(std::string_view handOver, const ClaimString& linkFrom);

    bool operator==(const ClaimString&) const = default;
};

inline constexpr std::size_t kClaimLength = 129;
inline constexpr std::size_t kHandOverLength = 122;
// The two kind-8 parts of a hand-over string: 1-54 and 55-122.
inline constexpr std::size_t kFirstClaimPart = 54;

// ---------------------------------------------------------------------------
// ":ACTMP" + station on the system-file drive (record length 150).
// ---------------------------------------------------------------------------
inline constexpr int kChargeWorkLength = 150;
std::string ChargeWorkName(std::string_view station);

struct WorkDiagnosis {
    std::string code{};          // 7
    std::string description{};   // 27
    long index = 0;            // as a kind-9 line's index
    int listed = 0;            // 1 when 0 <= index <= 100000 (set on writing)

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.code), S(r.description), R(r.index), I(r.listed)};
    }
    bool operator==(const WorkDiagnosis&) const = default;
};

struct ChargeWork {
    int permanent = 0;        // the diagnoses are to be made permanent
    int changed = 0;          // claim items were changed and made permanent
    std::string claim{};        // hand-over form when changed, else as read from ":DATES"
    int referrer = 0;
    std::vector<WorkDiagnosis> diagnoses{};  // 0 to 7
    bool operator==(const ChargeWork&) const = default;
};

// Creates the work file anew with the claim: record 1 "iii" (count,
// permanent, changed), record 2 "si" (claim, referrer), records 3.. "ssri".
void WriteChargeWork(std::string_view station, const ChargeWork& w, Loc loc = Loc::current());
// Reads it; nothing when it does not exist. Reading does not delete it:
// stage 2 deletes it (DeleteChargeWork) only after its batch is written.
std::optional<ChargeWork> ReadChargeWork(std::string_view station, Loc loc = Loc::current());
void DeleteChargeWork(std::string_view station);

}  // namespace qx::charges
