// The practice notes file ":NOTES" on the system-file drive: the practice's
// numbered settings records that several programs share (record length 250).
// Every program reads and writes it through the functions here.
//
// Each call opens the file on a free file number (FreeFileNumber), reads or
// writes one record and closes the file again, so a caller's own file numbers
// are never touched. A missing file raises "OE" (on that free number) as any
// open does; the program-level error handler reports it.
//
// What a record that is not there reads as, decided once for all readers:
// - past the end of the file, in a hole that was never written (NUL bytes),
//   or holding an end-of-data mark (^Z): every field reads as an empty string
//   or 0, and `present` is false;
// - a record that holds fewer fields than its type (written blank, or by an
//   older layout): the missing fields read as an empty string or 0, the
//   record is present. A record that is all blanks is present and empty.
// Nothing here raises "RE" or "EF" for a short or missing record.
//
// Writing a record past the end of the file extends the file; records
// between read as missing (above). A text longer than 248 characters raises
// "ER" and nothing is written, as for every record file.
#pragma once
#include <array>
#include <span>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/schema.h"
#include "common/values.h"

namespace qx::notes {

inline constexpr std::string_view kName = ":NOTES";
inline constexpr int kRecordLength = 250;

// Record numbers and their type strings.
enum Record : long {
    kBillingRun = 1,          // "sr"   date of the last printed billing run, its total
    kCounts = 2,              // "ii"   number of doctors, number of patient-data disks
    kStatementMessage1 = 3,   // "s"    3-6: statement messages by age of the balance
    kLastPaymentMessage = 7,  // "s"
    kInsuranceMessage = 8,    // "sss"
    kClaimFormParameters = 12,  // "ssss"
    kStatementCriteria = 13,  // "s"    packed statement criteria
    kFormsPrinting = 15,      // "sr"   holder ("0" = free, else a station), last form number
    kClaimForms1 = 16,        // "ssss" 16, 17: claim-form names and layout-editor settings
    kClaimForms2 = 17,
};

// The file's designator on the system-file drive: SystemFileDrive + ":NOTES".
std::string FileName();

// Generic access by record number and type string (the typed functions below
// use these). ReadNotesRecord returns `present` as described above; the
// variables always receive a value.
bool ReadNotesRecord(long k, std::string_view types, std::span<const Out> vars,
                     Loc loc = Loc::current());
void WriteNotesRecord(long k, std::string_view types, std::span<const In> values,
                      Loc loc = Loc::current());
inline bool ReadNotesRecord(long k, std::string_view types, std::initializer_list<Out> vars,
                            Loc loc = Loc::current())
{
    return ReadNotesRecord(k, types, std::span<const Out>(vars.begin(), vars.size()), loc);
}
inline void WriteNotesRecord(long k, std::string_view types, std::initializer_list<In> values,
                             Loc loc = Loc::current())
{
    WriteNotesRecord(k, types, std::span<const In>(values.begin(), values.size()), loc);
}
// The same for a record layout (common/schema.h).
template <class Rec>
bool ReadNotes(long k, Rec& r, Loc loc = Loc::current())
{
    bool present = false;
    schema::WithVariables(r, [&](std::span<const Out> v) {
        present = ReadNotesRecord(k, schema::TypeOf<Rec>(), v, loc);
    });
    return present;
}
template <class Rec>
void WriteNotes(long k, const Rec& r, Loc loc = Loc::current())
{
    schema::WithValues(r, [&](std::span<const In> v) { WriteNotesRecord(k, schema::TypeOf<Rec>(), v, loc); });
}

// How many fields record k holds as written (its separators outside quoted
// text, plus one); 0 when the record is missing, blank or never written.
int NotesRecordFields(long k, Loc loc = Loc::current());

// Creates the file empty (an existing file is emptied): for a new installation.
void CreateNotesFile(Loc loc = Loc::current());

// Record 1.
struct BillingRun {
    std::string date;  // mmddyy
    double total = 0;  // the three amounts of the run
    bool present = false;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.date), R(r.total)};
    }
};
BillingRun ReadBillingRun(Loc loc = Loc::current());
void WriteBillingRun(std::string_view date, double total, Loc loc = Loc::current());

// Record 2.
struct Counts {
    int doctors = 0;    // DoctorCount
    int dataDisks = 0;  // number of patient-data disks
    bool present = false;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{I(r.doctors), I(r.dataDisks)};
    }
};
Counts ReadCounts(Loc loc = Loc::current());
// Reads field 1 only (the selection list and most readers).
int ReadDoctorCount(Loc loc = Loc::current());
// Field 1 as it is written, for a program that decides by it where to write:
// false when record 2 is missing or field 1 is not a plain number of doctors
// (0 to `most` digits only: a sign, a fraction, a value beyond `most` or one
// a 16-bit read would wrap count as damaged).
bool ReadExactDoctorCount(int& count, int most, Loc loc = Loc::current());
// Each re-reads record 2 just before writing it and replaces only its own
// field, so the other one is never written back stale.
void WriteDoctorCount(int doctors, Loc loc = Loc::current());
void WriteDataDiskCount(int dataDisks, Loc loc = Loc::current());
// Both fields as given (a new installation).
void WriteCounts(int doctors, int dataDisks, Loc loc = Loc::current());

// Records 3-6: `age` 1..4 selects record 2 + age.
std::string ReadStatementMessage(int age, Loc loc = Loc::current());
void WriteStatementMessage(int age, std::string_view text, Loc loc = Loc::current());

// Record 7.
std::string ReadLastPaymentMessage(Loc loc = Loc::current());
void WriteLastPaymentMessage(std::string_view text, Loc loc = Loc::current());

// Record 8: three lines.
using InsuranceMessage = std::array<std::string, 3>;
InsuranceMessage ReadInsuranceMessage(Loc loc = Loc::current());
void WriteInsuranceMessage(const InsuranceMessage& lines, Loc loc = Loc::current());

// Records 12, 16 and 17: four strings each.
using FourStrings = std::array<std::string, 4>;

// Record 12 as a new installation has it, and as a missing record 12 reads:
// settings (amounts on secondary forms not blanked, no alpha screening, zero
// charges not printed, primary paid not forced to zero, no wait), location of
// service 3, no clinic group number, no message.
inline constexpr std::string_view kNewClaimFormSettings = "1 00    ";
inline constexpr std::string_view kNewClaimFormLocation = "3";
inline FourStrings NewClaimFormParameters()
{
    return {std::string(kNewClaimFormSettings), std::string(kNewClaimFormLocation), "", ""};
}
FourStrings ReadClaimFormParameters(Loc loc = Loc::current());
void WriteClaimFormParameters(const FourStrings& v, Loc loc = Loc::current());
// `which` 1 or 2 selects record 16 or 17.
FourStrings ReadClaimForms(int which, Loc loc = Loc::current());
void WriteClaimForms(int which, const FourStrings& v, Loc loc = Loc::current());

// Record 13.
std::string ReadStatementCriteria(Loc loc = Loc::current());
void WriteStatementCriteria(std::string_view packed, Loc loc = Loc::current());

// Record 15: the forms-printing flag.
struct FormsPrinting {
    std::string holder;   // "0" = free, else the station number printing forms
    double lastForm = 0;  // number of the last encounter form printed
    bool present = false;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{S(r.holder), R(r.lastForm)};
    }
};
FormsPrinting ReadFormsPrinting(Loc loc = Loc::current());
void WriteFormsPrinting(std::string_view holder, double lastForm, Loc loc = Loc::current());
// Writes record 15 with no fields (blank): a present record that reads as
// holder "" and 0.
void WriteEmptyFormsPrinting(Loc loc = Loc::current());

}  // namespace qx::notes
