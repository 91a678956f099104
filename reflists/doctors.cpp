// The doctor file: identity records, the totals records of a new doctor,
// the password field and the doctor lookup.
#include "reflists/doctors.h"

#include <vector>

#include "common/chain.h"
#include "common/money.h"
#include "common/console.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/strings.h"

namespace qx::doctors {

namespace {

// True when the raw text holds nothing but zero bytes, and also when it is empty. ReadIdentity and
// AddedToTotals turn that into "EF", LookUpDoctor into the no-such-doctor message, and
// ReplacePassword treats it as a record without fields.
bool NeverWritten(const std::string& raw)
{
    return raw.find_first_not_of('\0') == std::string::npos;
}

// Serves both as the count of totals ahead of the password and as the field number of the last of
// them, so it must agree with the sixteen r's in the record 4n-2 formats.
constexpr int kTotals1 = 16;

}  // namespace

std::string FileName() { return OnDrive(Drive::SystemFiles, kName); }

// Counts the characters alone, without quotes or separators. Thirteen quoted strings add 26 quotes
// and 12 commas, so 215 characters come to 253, which with the closing CR LF is exactly 255.
int Identity::TextLength() const
{
    std::size_t n = extra.size();
    for (const std::string& f : fields) n += f.size();
    return static_cast<int>(n);
}

Identity ReadIdentity(int n, Loc loc)
{
    Identity id;
    auto& f = id.fields;
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    std::string raw;
    ReadRawRecord(file.no(), IdentityRecord(n), raw, loc);
    file.Close(loc);
    if (NeverWritten(raw)) Raise(Err::EF, file.no(), loc);
    bool thirteen = false;
    if (n == 1) {
        // Doctor 1 carries a 13th string; a record written without it reads
        // it as empty.
        try {
            DecodeFields(raw, "sssssssssssss",
                         {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10],
                          f[11], id.extra},
                         loc);
            thirteen = true;
        } catch (const RtError& e) {
            // Only "RE" means the 13th string is absent; other errors go on to the caller.
            if (e.code() != Err::RE) throw;
            id.extra.clear();
        }
    }
    // Decodes the same raw text again as twelve strings. A doctor 1 record with fewer than twelve
    // raises "RE" from here.
    if (!thirteen)
        DecodeFields(raw, "ssssssssssss",
                     {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]},
                     loc);
    return id;
}

// The 13th string is written for doctor 1 only; for other doctors whatever id.extra holds is
// dropped.
void WriteIdentity(int n, const Identity& id, Loc loc)
{
    const auto& f = id.fields;
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    if (n == 1)
        WriteRecord(file.no(), IdentityRecord(n), "sssssssssssss",
                    {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                     id.extra},
                    loc);
    else
        WriteRecord(file.no(), IdentityRecord(n), "ssssssssssss",
                    {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]},
                    loc);
    file.Close(loc);
}

namespace {

// The three totals records of a new doctor, as they lie on disk.
std::array<std::string, 3> ZeroTotalsRecords(std::string_view password, const Loc& loc)
{
    const double z = 0;
    // Formats and values must match WriteZeroTotals exactly, because FreshTotals compares these
    // images byte for byte with the file.
    return {EncodeRecord("rrrrrrrrrrrrrrrrs", {z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, password},
                         kRecordLength, loc),
            EncodeRecord("rrrrrrrrrrrrrrrrrrrrrrrr",
                         {z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z},
                         kRecordLength, loc),
            EncodeRecord("ciiiiiiiiiiii", {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kRecordLength, loc)};
}

}  // namespace

void WriteZeroTotals(int n, std::string_view password, Loc loc)
{
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    const double z = 0;
    WriteRecord(file.no(), TotalsRecord1(n), "rrrrrrrrrrrrrrrrs",
                {z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, password}, loc);
    WriteRecord(file.no(), TotalsRecord2(n), "rrrrrrrrrrrrrrrrrrrrrrrr",
                {z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z}, loc);
    WriteRecord(file.no(), TotalsRecord3(n), "ciiiiiiiiiiii",
                {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, loc);
    file.Close(loc);
}

// Judged by file size alone, with both divisions rounding down: 2295 bytes are 9 records and so 2
// whole doctors. A negative size counts as no doctors.
int WholeDoctors(Loc)
{
    const long long size = FileSize(FileName());
    return size < 0 ? 0 : static_cast<int>(size / kRecordLength / 4);
}

bool FreshTotals(int n, Loc loc)
{
    const std::array<std::string, 3> fresh = ZeroTotalsRecords("", loc);
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    const long first[] = {TotalsRecord1(n), TotalsRecord2(n), TotalsRecord3(n)};
    for (int i = 0; i < 3; ++i) {
        std::string raw;
        // A record that cannot be read makes the doctor not fresh instead of raising an error.
        if (!TrapFile(file.no(), [&] { ReadRawRecord(file.no(), first[i], raw, loc); })) return false;
        // The raw read comes without the closing CR LF that the encoded image carries, so it is
        // put back before comparing.
        if (raw + "\r\n" != fresh[static_cast<std::size_t>(i)]) return false;
    }
    file.Close(loc);
    return true;
}

namespace {

// Where the password field of a totals record starts and ends: after the
// 16th separator, up to the next separator or the end of the text. False
// when the record holds fewer fields.
bool FindPasswordField(const std::string& text, std::size_t& begin, std::size_t& end)
{
    int commas = 0;
    std::size_t i = 0;
    for (; i < text.size() && commas < kTotals1; ++i)
        if (text[i] == ',') ++commas;  // the totals are numbers: no quotes before field 17
    if (commas < kTotals1) return false;
    begin = i;
    std::size_t j = begin;
    // A quoted password may itself hold a comma, so the search for the next separator starts after
    // the closing quote. Without a closing quote the field runs to the end of the text.
    if (j < text.size() && text[j] == '"') {
        std::size_t close = text.find('"', j + 1);
        j = close == std::string::npos ? text.size() : close + 1;
    }
    std::size_t sep = text.find(',', j);
    end = sep == std::string::npos ? text.size() : sep;
    return true;
}

// Raw records come at full length, 253 characters here. Unless the trailing blanks are dropped, a
// field that grows, such as a longer password or total, would push the text past the record. A
// record of blanks becomes empty.
std::string WithoutPadding(std::string raw)
{
    std::size_t last = raw.find_last_not_of(' ');
    raw.resize(last == std::string::npos ? 0 : last + 1);
    return raw;
}

}  // namespace

void ReplacePassword(int n, std::string_view password, Loc loc)
{
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    const long k = TotalsRecord1(n);
    std::string raw;
    bool ok = TrapFile(file.no(), [&] { ReadRawRecord(file.no(), k, raw, loc); });
    // A failed read and a never-written record both leave the text empty, which leads to the
    // branch that writes a complete record.
    std::string text = ok && !NeverWritten(raw) ? WithoutPadding(raw) : std::string();
    std::size_t b = 0, e = 0;
    if (FindPasswordField(text, b, e)) {
        // Only the password's own text changes: the totals are kept as written.
        std::string field = EncodeFields("s", {password}, loc);
        // The tail from e keeps its leading comma and any later fields, so a password of another
        // length only shifts them.
        text = text.substr(0, b) + field + text.substr(e);
        WriteRecordUsing(file.no(), k, "&", {text}, loc);
    } else {
        // A record with fewer fields (or none): the totals it holds are kept,
        // the missing ones written as zeros.
        std::array<double, kTotals1> t{};
        if (!text.empty()) {
            std::string rest = text;
            // At most 15 commas can be present here, so the 16 slots take every field. The text
            // "5,7" gives t[0] = 5 and t[1] = 7, and the other totals stay zero.
            for (int i = 0; i < kTotals1 && !rest.empty(); ++i) {
                std::size_t c = rest.find(',');
                t[i] = Val(rest.substr(0, c));
                rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
            }
        }
        WriteRecord(file.no(), k, "rrrrrrrrrrrrrrrrs",
                    {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11],
                     t[12], t[13], t[14], t[15], password},
                    loc);
    }
    file.Close(loc);
}

void AddToBillingTotals(int n, std::int64_t cents, Loc loc)
{
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    const long k = TotalsRecord1(n);
    std::string raw;
    ReadRawRecord(file.no(), k, raw, loc);
    std::string out;
    // AddedToTotals knows no file and raises on number 0, so its error is raised again under this
    // file's number. The write comes after it, so a refused record is left unchanged.
    if (const auto err = TrapAny([&] { out = AddedToTotals(raw, {1, 2, 3, kTotals1}, cents, loc); }))
        Raise(*err, file.no(), loc);
    WriteRecordUsing(file.no(), k, "&", {out}, loc);
    file.Close(loc);
}

std::string AddedToTotals(std::string_view raw, std::initializer_list<int> fields, std::int64_t cents, Loc loc)
{
    if (NeverWritten(std::string(raw))) Raise(Err::EF, 0, loc);
    const std::string text = WithoutPadding(std::string(raw));
    // Field boundaries: commas outside quotes.
    std::vector<std::size_t> starts{0};
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        else if (text[i] == ',' && !quoted) starts.push_back(i + 1);
    }
    // A closing sentinel lets the last field end like the others, one before the next start. For
    // "10,20" the starts are 0, 3 and 6, giving the ranges 0 to 2 and 3 to 5.
    starts.push_back(text.size() + 1);
    const int count = static_cast<int>(starts.size()) - 1;
    std::string out;
    for (int f = 1; f <= count; ++f) {
        const std::size_t b = starts[f - 1], e = starts[f] - 1;
        std::string field = text.substr(b, e - b);
        for (int want : fields) {
            // Tested during the first field, so a short record raises before any text is returned.
            if (want > count) Raise(Err::RE, 0, loc);
            // The sum is made in whole cents to keep binary fractions from building up: 12.5 plus
            // 250 cents is 1250 + 250 = 1500 cents. A field number listed twice is increased
            // twice.
            if (want == f) field = CentsText(CentsFromReal(Val(field)) + cents);
        }
        out += field;
        if (f < count) out += ',';
    }
    return out;
}

Address ReadAddress(int n, Loc loc)
{
    ScopedRecordFile file(FileName(), kRecordLength, loc);
    Address a = schema::ReadSchema<Address>(file.no(), IdentityRecord(n), loc);
    file.Close(loc);
    return a;
}

bool LookUpDoctor(int n, Address& out, Loc loc)
{
    out = Address{};
    bool found = false;
    // The range is tested before the file is opened, since doctor 0 would ask for record -3.
    if (n >= 1 && n <= kMaxDoctors) {
        ScopedRecordFile file(FileName(), kRecordLength, loc);
        std::string raw;
        // Only the read is trapped. The open above is not, so a missing file raises "OE" instead
        // of showing the message.
        bool ok = TrapFile(file.no(), [&] { ReadRawRecord(file.no(), IdentityRecord(n), raw, loc); });
        file.Close(loc);
        if (ok && !NeverWritten(raw)) {
            try {
                schema::DecodeSchema(raw, out, loc);
                found = true;
            } catch (const RtError& e) {
                if (e.code() != Err::RE) throw;
                // A decode that fails midway may have filled some fields already, so the caller
                // gets a blank address.
                out = Address{};
            }
        }
    }
    if (!found) ShowNoSuchDoctor(n, loc);
    return found;
}

std::optional<Address> FindNamedDoctor(long long n)
{
    // Tested at full width before the cast to int, which could otherwise turn 4294967297 into
    // doctor 1.
    if (n < 1 || n > kMaxDoctors) return std::nullopt;
    Address a;
    // The name is looked at only after a read without error; any error, a missing file included,
    // gives nothing.
    if (TrapAny([&] { a = ReadAddress(static_cast<int>(n)); }) || Trim(a.name).empty()) return std::nullopt;
    return a;
}

void ShowNoSuchDoctor(int n, Loc loc)
{
    PrintItems("cic", {"      Sorry,  Doctor # ", n, " doesn't exist - - "}, loc);
    NewLine();
}

}  // namespace qx::doctors
