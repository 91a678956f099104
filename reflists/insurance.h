// The insurance companies ":INSURE" (code-list drive), the lookup of a
// company by its code, and the recording of a new company.
//
//   record length 80, "ssss", record number = the company's index number:
//   1 heading: the code (2, blank-padded), the mark " * " (approved for the
//     electronic claims service) or " - ", the name (up to 22)
//   2 address (up to 22)
//   3 the ":ZIP" record number of the company's city line, as text
//   4 payor identifier (up to 13; an approved company's has 13)
//   A deleted company is written "cccc" as (*, *, *, *); its record is
//   reused by the next addition.
//
// The index ":INSINDX" is keyed by the first 8 characters of the name
// (characters 6 to 13 of the heading). Writers hold "INSLOCK"; when they also
// need "ZIPLOCK" or "PMSLOCK" they take "INSLOCK" first.
#pragma once
#include <string>
#include <string_view>
#include <tuple>

#include "common/errors.h"
#include "common/schema.h"

namespace qx {

class IndexFile;

inline constexpr std::string_view kInsuranceListFile = ":INSURE";
inline constexpr std::string_view kInsuranceIndexFile = ":INSINDX";
inline constexpr std::string_view kInsuranceLock = ":INSLOCK";
inline constexpr std::string_view kInsuranceGroup = "INSURANCE FILE";
inline constexpr int kInsuranceRecordLength = 80;
inline constexpr int kInsuranceCodeLength = 2;
inline constexpr int kInsuranceNameWidth = 22;
inline constexpr int kInsuranceAddressWidth = 22;
inline constexpr int kPayorIdWidth = 13;
inline constexpr std::string_view kApprovedMark = " * ";
inline constexpr std::string_view kNotApprovedMark = " - ";
// The file whose existence on the patient-file drive switches the
// claims-service question on.
inline constexpr std::string_view kClaimsServiceFile = ":ECSU";

struct InsuranceCompany {
    std::string Heading;  // code, mark and name
    std::string Address;
    std::string Zip;      // ":ZIP" record number as text; empty when none
    std::string PayorId;

    bool Deleted() const { return Heading == "*"; }
    std::string Code() const;   // the first 2 characters
    char Mark() const;          // '*' approved, '-' not (character 4)
    bool Approved() const { return Mark() == '*'; }
    std::string Name() const;   // from character 6

    template <class Self>
    static auto Fields(Self& c)
    {
        using namespace schema;
        return std::tuple{S(c.Heading), S(c.Address), S(c.Zip), S(c.PayorId)};
    }
};

// The code blank-padded (or cut) to 2.
std::string PadInsuranceCode(std::string_view code);
// Code, mark and name as the heading holds them.
std::string InsuranceHeading(std::string_view code, bool approved, std::string_view name);
// The payor identifier of an approved company: 9 characters get "0000"; 13
// stay; false for any other length.
bool ApprovedPayorId(std::string& id);

// SystemFileDrive + ":INSURE".
std::string InsuranceListName();
// True when ":ECSU" exists on the patient-file drive.
bool ClaimsServiceConfigured();

InsuranceCompany ReadInsuranceCompany(int fileNo, long k, Loc loc = Loc::current());
void WriteInsuranceCompany(int fileNo, long k, const InsuranceCompany& c, Loc loc = Loc::current());

// The city line of a company's zip field, read from ":ZIP"; "LOST ZIP CODE - "
// followed by the field when it names no readable record (empty, 0, past
// the end).
std::string InsuranceCityLine(std::string_view zipField);

// What the lookup by code gives: the heading (empty when not found) and the
// approval mark ('-' when not found).
struct InsuranceName {
    std::string Heading;
    char Mark = '-';
    int Record = 0;
    bool Found() const { return !Heading.empty(); }
};

// Looks the code (padded to 2) up in records 1 to 32000 of ":INSURE", on a
// file number of its own; a missing list finds nothing.
InsuranceName LookUpInsuranceName(std::string_view code);

// Stores a new company: the first deleted record up to ListLimit or the
// record after the last, then its index entry (through `index` when the
// caller keeps it open, else ":INSINDX" is opened here). The caller holds
// "INSLOCK". Returns the record, or 0 (nothing written) when the list is full.
int StoreNewInsuranceCompany(int fileNo, const InsuranceCompany& c, IndexFile* index = nullptr);
// The same at a record already chosen (FindFreeRecord).
void StoreInsuranceCompanyAt(int fileNo, int record, const InsuranceCompany& c,
                             IndexFile* index = nullptr);

// The dialogue of a code not in the list met while a patient's insurance
// is entered: "That code I haven't seen yet.  Let's make a record of it.",
// name, address, zip (recorded in the zip list when new), the claims-service
// question when it is configured, payor identifier, and "Is this correct? ".
// "Y" records the company under "INSLOCK" with its index entry; any other
// answer starts the dialogue again; an empty name abandons it. Prints from
// the cursor's line downwards (from `firstRow` after clearing to the end of
// the screen, when not 0). Gives the recorded company's heading and mark,
// or nothing when it was abandoned, the lock could not be taken or the list
// is full. When another station has recorded the code meanwhile, that
// company is given and nothing is written.
InsuranceName RecordNewInsuranceCompany(std::string_view code, int firstRow = 0);

}  // namespace qx
