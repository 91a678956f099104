// A patient's drug treatments and allergies: two chains of entries on the
// clinical drive, each headed in the patient's ":PMAS2" record.
//
//   ":DRGLST" record length 75: record 1 "r" the next free record; entries
//             "isssrr": drug index (":DRUGS" record), date prescribed
//             (mmddyy), date discontinued (mmddyy, 6 blanks while taken),
//             dosage and frequency (25), the ":PMAS" record, the next entry
//   ":AGLST"  record length 25: record 1 "r" as above; entries "irr": drug
//             index, the ":PMAS" record, the next entry
//   ":PMAS2"  characters 1-7 the head of the drug-treatment chain, 8-14 the
//             head of the allergy chain (7 digits; 0 = empty chain)
//
// Entries are only appended; a new recording goes in front of the chain, so
// the newest entries come first. Readers take no lock. A walk ends at a link
// of 0, at a link outside the file's entries and at an entry it has met
// before, so a damaged link can never make it loop.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/errors.h"
#include "common/schema.h"
#include "reflists/codelist.h"

namespace qx::patients {

inline constexpr std::string_view kDrugTreatmentFile = ":DRGLST";  // ClinicalFileDrive
inline constexpr std::string_view kAllergyFile = ":AGLST";         // ClinicalFileDrive
inline constexpr int kDrugTreatmentLength = 75;
inline constexpr int kAllergyLength = 25;
inline constexpr std::size_t kDosageWidth = 25;

// The lock both chains are recorded under (and the ledger note, which
// shares ":PMAS2"), with the group name its messages show.
inline constexpr std::string_view kClinicalLock = ":DRGLOCK";
inline constexpr std::string_view kClinicalLockGroup = "PATIENT FILES";

struct DrugTreatment {
    int drug = 0;                  // ":DRUGS" record
    std::string prescribed{};      // mmddyy
    std::string discontinued{};    // mmddyy, 6 blanks while the drug is taken
    std::string dosage{};          // at most 25 characters
    double patientRecord = 0;      // ":PMAS" record (patient number + 1)
    double next = 0;               // next entry of the chain, 0 = end

    bool Discontinued() const { return discontinued.find_first_not_of(' ') != std::string::npos; }

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.drug), S(r.prescribed), S(r.discontinued), S(r.dosage), R(r.patientRecord),
                          R(r.next)};
    }
};
static_assert(schema::TypeOf<DrugTreatment>() == "isssrr");

struct Allergy {
    int drug = 0;
    double patientRecord = 0;
    double next = 0;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.drug), R(r.patientRecord), R(r.next)};
    }
};
static_assert(schema::TypeOf<Allergy>() == "irr");

// An entry with the record it lies in (a discontinue rewrites it there).
template <class Entry>
struct ChainEntry {
    long record = 0;
    Entry entry;
};

// Record 1 of either file: the next free record.
struct NextFreeRecord {
    double next = 2;
    template <class Self>
    static auto Fields(Self& r) { return std::tuple{schema::R(r.next)}; }
};

// ClinicalFileDrive + ":DRGLST" / ":AGLST".
std::string DrugTreatmentFileName();
std::string AllergyFileName();

// The patient's ":PMAS2" text (patient number, not ":PMAS" record) as its
// 42 characters: a missing file or record, or a short one, reads as "0".
std::string ReadClinicalLinks(long patient, Loc loc = Loc::current());

// The two heads of a ":PMAS2" text (0 = empty chain).
struct ClinicalHeads {
    long drugs = 0;
    long allergies = 0;
};
ClinicalHeads HeadsOf(std::string_view pmas2);
// `pmas2` with one head replaced by RIGHT$("000000" + head, 7).
std::string WithDrugHead(std::string pmas2, long head, Loc loc = Loc::current());
std::string WithAllergyHead(std::string pmas2, long head, Loc loc = Loc::current());

// The chains walked from their heads, newest first. A missing file is an
// empty chain.
std::vector<ChainEntry<DrugTreatment>> ReadDrugTreatments(long patient, Loc loc = Loc::current());
std::vector<ChainEntry<Allergy>> ReadAllergies(long patient, Loc loc = Loc::current());
// The same from a given head (what a ":PMAS2" text names).
std::vector<ChainEntry<DrugTreatment>> WalkDrugTreatments(long head, Loc loc = Loc::current());
std::vector<ChainEntry<Allergy>> WalkAllergies(long head, Loc loc = Loc::current());

// Recording, by a caller that holds kClinicalLock: the entries go to the
// file's next free records in the order given (never over a record the file
// already holds), each linked to the one after it and the last to the old
// head; record 1 then names the record after them, and the chain's head in
// ":PMAS2" names the first, the record read again here so that only those 7
// characters change (the other head and the ledger note's are kept). One
// unit through the lock's journal: all of it is written or none. The patient
// and link fields are set here. A missing list is made (record 1 "2"), a
// missing ":PMAS2" record written. Returns the first record (0 when
// `entries` is empty: nothing is written).
long RecordDrugTreatments(long patient, std::vector<DrugTreatment> entries, Loc loc = Loc::current());
long RecordAllergies(long patient, std::vector<Allergy> entries, Loc loc = Loc::current());

// Rewrites one drug treatment in place with a new date discontinued (mmddyy,
// or 6 blanks), its other fields as they lie.
void DiscontinueDrugTreatment(long record, std::string_view date, Loc loc = Loc::current());

// The drug codes of ":DRUGS" (record length 40, "ss": code, name): the
// record of a code (blank-padded to 7, compared exactly as typed) among the
// records 1 to the list limit; 0 when none.
int FindDrugCode(std::string_view code, Loc loc = Loc::current());
// A new code, by a caller that holds the drug list's lock (":DRGLOCK"): the
// first removed record or the one after the end takes it, and its name goes
// into ":DRGINDX" (rebuilt from the list when that index is missing).
struct DrugCodeAdd {
    enum Result { kAdded, kAlreadyRecorded, kListFull } result = kAdded;
    int record = 0;  // the record written, or the one already holding the code
};
DrugCodeAdd AddDrugCode(std::string_view code, std::string_view name, Loc loc = Loc::current());

// The ":DRUGS" record of a drug index: nothing when the index is below 1,
// past the end of the list, unreadable or a removed code ("*").
std::optional<CodeRecord> ReadDrug(long index, Loc loc = Loc::current());

}  // namespace qx::patients
