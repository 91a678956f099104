// The practice notes file: one record per call, on a free file number.
#include "reflists/notes.h"

#include <algorithm>
#include <span>

#include "common/chain.h"
#include "common/drives.h"
#include "common/recfile.h"

namespace qx::notes {

namespace {

// Err::EF is the one error that ReadRaw and ReadNotesRecord turn into a missing record; both
// rethrow every other code.
bool IsMissingMark(const RtError& e) { return e.code() == Err::EF; }

// Gives every variable its empty value.
void Clear(std::span<const Out> vars)
{
    for (const Out& v : vars) {
        if (v.kind == Out::Str)
            v.SetString({});
        else if (v.kind == Out::Real)
            v.SetReal(0);
        else
            v.SetInt(0);
    }
}

// Decodes as many leading fields as the text holds; the rest stay empty.
void DecodeAvailable(std::string_view text, std::string_view types,
                     std::span<const Out> all, const Loc& loc)
{
    // The smaller count bounds k, so first(k) never reaches past the variables; surplus types or
    // variables are dropped without an error.
    const std::size_t n = std::min(types.size(), all.size());
    // The longest prefix of fields that the record holds.
    for (std::size_t k = n; k > 0; --k) {
        try {
            // Each try decodes again from the first field. With "ssss" and a record of two fields,
            // k = 4 and k = 3 raise RE and k = 2 succeeds, so the last two variables get no value
            // from the record.
            DecodeFields(text, types.substr(0, k), all.first(k), loc);
            return;
        } catch (const RtError& e) {
            // Only RE shortens the prefix. EF has to pass through, because ReadNotesRecord reads
            // it as a missing record.
            if (e.code() != Err::RE) throw;
        }
    }
}

bool Blank(std::string_view text)
{
    // An empty text counts as blank too. A NUL byte does not, so ReadRaw has to sort out unwritten
    // holes first.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::string FileName() { return OnDrive(Drive::SystemFiles, kName); }

namespace {

// Record k's bytes; false when it lies past the end of the file or in a hole
// that was never written.
bool ReadRaw(long k, std::string& raw, const Loc& loc)
{
    ScopedRecordFile f(FileName(), kRecordLength, loc);
    try {
        ReadRawRecord(f.no(), k, raw, loc);
    } catch (const RtError& e) {
        if (!IsMissingMark(e)) throw;
        f.Close(loc);
        return false;
    }
    f.Close(loc);
    return raw.find_first_not_of('\0') != std::string::npos;
}

}  // namespace

int NotesRecordFields(long k, Loc loc)
{
    std::string raw;
    if (!ReadRaw(k, raw, loc) || Blank(raw)) return 0;
    // Counting starts at 1 because n separators part n + 1 fields: "a,b",3 gives 2, as the first
    // comma stands between quotes.
    int fields = 1;
    bool quoted = false;
    for (char c : raw) {
        // A byte 26 anywhere in the record, even between quotes, makes the whole count 0.
        if (c == 26) return 0;
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) ++fields;
    }
    return fields;
}

bool ReadNotesRecord(long k, std::string_view types, std::span<const Out> vars, Loc loc)
{
    // Clearing comes before the read, so the early returns below leave empty values and not what
    // the caller had in the variables.
    Clear(vars);
    std::string raw;
    if (!ReadRaw(k, raw, loc)) return false;
    if (Blank(raw)) return true;
    // Fields are quoted, so the record's padding is no part of any value.
    std::string_view text(raw);
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    try {
        DecodeAvailable(text, types, vars, loc);
    } catch (const RtError& e) {
        if (!IsMissingMark(e)) throw;
        // Fields ahead of the mark may already hold decoded values; they are emptied again so that
        // false never comes with half a record.
        Clear(vars);  // an end-of-data mark: the record counts as missing
        return false;
    }
    return true;
}

void WriteNotesRecord(long k, std::string_view types, std::span<const In> values, Loc loc)
{
    ScopedRecordFile f(FileName(), kRecordLength, loc);
    WriteRecord(f.no(), k, types, values, loc);
    f.Close(loc);
}

void CreateNotesFile(Loc loc)
{
    int no = FreeFileNumber(loc);
    CreateRecordFile(FileName(), kRecordLength, no, 1, 0, loc);
    CloseFile(no, loc);
}

BillingRun ReadBillingRun(Loc loc)
{
    BillingRun r;
    // `present` is not among the layout's Fields, so it is set from the result of the read.
    r.present = ReadNotes(kBillingRun, r, loc);
    return r;
}

void WriteBillingRun(std::string_view date, double total, Loc loc)
{
    WriteNotes(kBillingRun, BillingRun{std::string(date), total}, loc);
}

Counts ReadCounts(Loc loc)
{
    Counts c;
    c.present = ReadNotes(kCounts, c, loc);
    return c;
}

int ReadDoctorCount(Loc loc)
{
    int n = 0;
    // The type "i" decodes the first field alone; n stays 0 when the record is missing.
    ReadNotesRecord(kCounts, "i", {n}, loc);
    return n;
}

bool ReadExactDoctorCount(int& count, int most, Loc loc)
{
    count = 0;
    std::string raw;
    if (!ReadRaw(kCounts, raw, loc)) return false;
    std::string_view field(raw);
    // Without a comma or carriage return the whole record is taken as the field.
    field = field.substr(0, field.find_first_of(",\r"));
    long v = 0;
    int digits = 0;
    for (char c : field) {
        if (c == ' ') continue;  // blanks stand anywhere in a number field
        // The digit limit is tested before v grows, so v stays at 99999 or less and cannot
        // overflow. Leading zeros count as digits: "000012" is refused.
        if (c < '0' || c > '9' || ++digits > 5) return false;
        v = v * 10 + (c - '0');
    }
    // A field of blanks alone is refused here and not taken as 0. `count` is still 0 on every
    // false return.
    if (digits == 0 || v > most) return false;
    count = static_cast<int>(v);
    return true;
}

void WriteDoctorCount(int doctors, Loc loc)
{
    Counts c = ReadCounts(loc);
    // When record 2 is missing, ReadCounts gives 0 disks, and that 0 is written beside the new
    // doctor count.
    WriteCounts(doctors, c.dataDisks, loc);
}

void WriteDataDiskCount(int dataDisks, Loc loc)
{
    Counts c = ReadCounts(loc);
    WriteCounts(c.doctors, dataDisks, loc);
}

void WriteCounts(int doctors, int dataDisks, Loc loc)
{
    WriteNotes(kCounts, Counts{doctors, dataDisks}, loc);
}

namespace {

long StatementRecord(int age, const Loc& loc)
{
    // The range is checked before the file is opened. Without it an age of 5 would give record 7,
    // the last-payment message.
    if (age < 1 || age > 4) Raise(Err::RI, 0, loc);
    return kStatementMessage1 + age - 1;
}

long ClaimFormsRecord(int which, const Loc& loc)
{
    // Without this check any number other than 1 would select the second record.
    if (which != 1 && which != 2) Raise(Err::RI, 0, loc);
    return which == 1 ? kClaimForms1 : kClaimForms2;
}

std::string ReadOneString(long k, const Loc& loc)
{
    std::string s;
    // The `present` result is dropped, so a missing record and an empty text look the same to the
    // caller.
    ReadNotesRecord(k, "s", {s}, loc);
    return s;
}

FourStrings ReadFour(long k, const Loc& loc)
{
    FourStrings v;
    // The type string and the variables must be kept equal in number, since DecodeAvailable
    // quietly uses the shorter of the two.
    ReadNotesRecord(k, "ssss", {v[0], v[1], v[2], v[3]}, loc);
    return v;
}

void WriteFour(long k, const FourStrings& v, const Loc& loc)
{
    WriteNotesRecord(k, "ssss", {v[0], v[1], v[2], v[3]}, loc);
}

}  // namespace

std::string ReadStatementMessage(int age, Loc loc)
{
    return ReadOneString(StatementRecord(age, loc), loc);
}

void WriteStatementMessage(int age, std::string_view text, Loc loc)
{
    WriteNotesRecord(StatementRecord(age, loc), "s", {text}, loc);
}

std::string ReadLastPaymentMessage(Loc loc) { return ReadOneString(kLastPaymentMessage, loc); }

void WriteLastPaymentMessage(std::string_view text, Loc loc)
{
    WriteNotesRecord(kLastPaymentMessage, "s", {text}, loc);
}

InsuranceMessage ReadInsuranceMessage(Loc loc)
{
    InsuranceMessage m;
    ReadNotesRecord(kInsuranceMessage, "sss", {m[0], m[1], m[2]}, loc);
    return m;
}

void WriteInsuranceMessage(const InsuranceMessage& lines, Loc loc)
{
    WriteNotesRecord(kInsuranceMessage, "sss", {lines[0], lines[1], lines[2]}, loc);
}

FourStrings ReadClaimFormParameters(Loc loc) { return ReadFour(kClaimFormParameters, loc); }

void WriteClaimFormParameters(const FourStrings& v, Loc loc)
{
    WriteFour(kClaimFormParameters, v, loc);
}

FourStrings ReadClaimForms(int which, Loc loc) { return ReadFour(ClaimFormsRecord(which, loc), loc); }

void WriteClaimForms(int which, const FourStrings& v, Loc loc)
{
    WriteFour(ClaimFormsRecord(which, loc), v, loc);
}

std::string ReadStatementCriteria(Loc loc) { return ReadOneString(kStatementCriteria, loc); }

void WriteStatementCriteria(std::string_view packed, Loc loc)
{
    WriteNotesRecord(kStatementCriteria, "s", {packed}, loc);
}

FormsPrinting ReadFormsPrinting(Loc loc)
{
    FormsPrinting f;
    f.present = ReadNotes(kFormsPrinting, f, loc);
    return f;
}

void WriteFormsPrinting(std::string_view holder, double lastForm, Loc loc)
{
    // Both fields are replaced at once. A caller that changes only the holder has to pass on the
    // last form number it read, or that number is lost.
    WriteNotes(kFormsPrinting, FormsPrinting{std::string(holder), lastForm}, loc);
}

void WriteEmptyFormsPrinting(Loc loc) { WriteNotesRecord(kFormsPrinting, "", {}, loc); }

}  // namespace qx::notes
