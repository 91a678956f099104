// The doctor file ":DOCTORS" on the system-file drive: four records of 255
// bytes per doctor. Doctor n (1..99) occupies records 4n-3 to 4n:
//   4n-3 identity, "ssssssssssss" (doctor 1: a 13th string, carried unchanged)
//   4n-2 16 totals and the doctor's password, "rrrrrrrrrrrrrrrrs"
//   4n-1 24 totals, "rrrrrrrrrrrrrrrrrrrrrrrr"
//   4n   totals record, written "ciiiiiiiiiiii", read "srrrrrrrrrrrr"
// The number of doctors is field 1 of ":NOTES" record 2.
//
// The functions here open the file on a free file number for the length of
// one call (a caller's numbers are never touched); a missing file raises
// "OE" on that number.
#pragma once
#include <array>
#include <initializer_list>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/schema.h"

namespace qx::doctors {

inline constexpr std::string_view kName = ":DOCTORS";
inline constexpr int kRecordLength = 255;
inline constexpr int kMaxDoctors = 99;
// The identity strings together may not hold more characters than this
// (doctor 1's 13th string included), so the record always fits.
inline constexpr int kIdentityTextLimit = 215;
inline constexpr std::size_t kPasswordLength = 8;
inline constexpr std::string_view kLockName = ":DOCLOCK";
inline constexpr std::string_view kLockGroup = "DOCTORS FILE";

// SystemFileDrive + ":DOCTORS".
std::string FileName();

inline long IdentityRecord(int n) { return 4L * n - 3; }
inline long TotalsRecord1(int n) { return 4L * n - 2; }  // 16 totals, password
inline long TotalsRecord2(int n) { return 4L * n - 1; }  // 24 totals
inline long TotalsRecord3(int n) { return 4L * n; }

// Identity fields A) to L), in record order.
enum Field {
    kNameField,        // A) name
    kGroupField,       // B) group or clinic
    kAddressField,     // C) office address
    kZipField,         // D) zip code (5 digits)
    kPhoneField,       // E) telephone
    kSsnField,         // F) social security number
    kProviderField,    // G) standard provider number
    kMedicareField,    // H) Medicare provider number
    kMedicaidField,    // I) Medicaid provider number
    kEmployerIdField,  // J) employer identification
    kBlueShieldField,  // K) Blue Shield provider number
    kChampusField,     // L) Champus provider number
    kFieldCount
};

struct Identity {
    std::array<std::string, kFieldCount> fields;
    std::string extra;  // doctor 1's 13th string
    // Characters the record's strings hold together (the 13th included).
    int TextLength() const;
};

// Reads record 4n-3 whole (13 strings for doctor 1; a doctor-1 record written
// with 12 reads its 13th as empty). Raises as the record layer does: "EF" on
// a missing or never-written record, "RE" on a short one.
Identity ReadIdentity(int n, Loc loc = Loc::current());
// Writes record 4n-3 (doctor 1 with its 13th string).
void WriteIdentity(int n, const Identity& id, Loc loc = Loc::current());

// Writes the three totals records of a new doctor: zero totals with the
// given password (empty for a new doctor), zeros, and an empty text with
// twelve zeros.
void WriteZeroTotals(int n, std::string_view password, Loc loc = Loc::current());

// The doctors the file holds whole (its four records each there).
int WholeDoctors(Loc loc = Loc::current());
// True when doctor n's three totals records hold just what WriteZeroTotals
// writes with no password: a doctor whose add was cut short before the count
// was written, which nothing has counted or posted to.
bool FreshTotals(int n, Loc loc = Loc::current());

// Re-reads record 4n-2 and replaces only its password field; the totals'
// text stays byte for byte as it was. The caller holds ":DOCLOCK".
void ReplacePassword(int n, std::string_view password, Loc loc = Loc::current());

// Adds `cents` to doctor n's billing totals: fields 1, 2, 3 and 16 of
// record 4n-2 (today, month to date, year to date and the 16th total),
// re-read here; every other byte of the record stays as it was. The
// caller holds ":DOCLOCK". Raises as the record layer does when the record
// is missing or holds fewer than 16 totals ("RE").
void AddToBillingTotals(int n, std::int64_t cents, Loc loc = Loc::current());
// A totals record's text (`raw` as ReadRawRecord gives it) with `cents`
// added to each of `fields` (numbered from 1, numbers all); every other byte
// stays, a quoted field (the password) included. For writers that gather
// their changes (a posting group's journal). "RE" when the record holds
// fewer fields, "EF" when it was never written.
std::string AddedToTotals(std::string_view raw, std::initializer_list<int> fields, std::int64_t cents,
                          Loc loc = Loc::current());
// The fields of a billing total: today, month to date, year to date of
// record 4n-2, and its 16th field, the receivable.
inline constexpr int kBillingFields[] = {1, 2, 3};
inline constexpr int kReceivableField = 16;

// Name, group, address and zip of doctor n: the first four fields of record
// 4n-3.
struct Address {
    std::string name, group, address, zip;
    template <class Self>
    static auto Fields(Self& a)
    {
        using namespace schema;
        return std::tuple{S(a.name), S(a.group), S(a.address), S(a.zip)};
    }
};
// Reads them, raising as the record layer does ("OE" without the file, "EF"
// past its end): for doctor 1, whom every start of the selection list reads.
Address ReadAddress(int n, Loc loc = Loc::current());
// False, with "      Sorry,  Doctor # " n " doesn't exist - - " shown on the
// current line, when there is no such doctor (n outside 1..99, or the record
// is missing, never written or short).
bool LookUpDoctor(int n, Address& out, Loc loc = Loc::current());
// Doctor n's address when n is 1..99 and the record can be read and names
// the doctor; nothing otherwise, and no message (for dialogues with their own).
std::optional<Address> FindNamedDoctor(long long n);
// The message alone, for a doctor number that is refused before any read.
void ShowNoSuchDoctor(int n, Loc loc = Loc::current());

}  // namespace qx::doctors
