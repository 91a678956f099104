// The patient master, its records and the companion records of a patient.
#include "patients/master.h"

#include <algorithm>

#include "common/chain.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/strings.h"

namespace qx::patients {

// Keeps patients as fixed-width text records behind a header record, and looks after reusable
// record numbers, family links and companion records. One layout table drives both reading and
// writing, so the two cannot drift apart. A new patient goes through AllocatePatientRecord,
// CommitAllocation, a header write and FinishAllocation, in that order. The caller hands in the
// header, whose next-free value bounds the checks on record numbers. Companion files are indexed
// by patient number, the master by record, one higher since record 1 is the header.
std::string PatientFile(std::string_view d) { return OnDrive(Drive::PatientFiles, d); }
std::string TransactionFile(std::string_view d) { return OnDrive(Drive::TransactionFiles, d); }
std::string ClinicalFile(std::string_view d) { return OnDrive(Drive::ClinicalFiles, d); }
std::string AlphaFile(std::string_view d) { return OnDrive(Drive::AlphaFiles, d); }

// ---------------------------------------------------------------------------
// Patient record
// ---------------------------------------------------------------------------

const std::vector<PatientRecord::FieldInfo>& PatientRecord::Layout()
{
    using P = PatientRecord;
    // The order is the file format: a field starts where the widths before it end, so moving or
    // resizing an entry shifts everything after it in stored records. Widths 20, 25 and 7 put
    // birthDate at offset 52.
    static const std::vector<FieldInfo> layout = {
        {&P::name, 20, false},           {&P::address, 25, false},
        {&P::zip, 7, false},             {&P::birthDate, 6, false},
        {&P::sex, 1, false},             {&P::homePhone, 11, false},
        {&P::otherPhone, 11, false},     {&P::ssaId, 11, false},
        {&P::otherId, 11, false},        {&P::marital, 1, false},
        {&P::employment, 1, false},      {&P::student, 1, false},
        {&P::release, 1, false},         {&P::insured1Kind, 1, true},
        {&P::insured1Ref, 6, true},      {&P::insured2Kind, 1, true},
        {&P::policyCount, 1, true},      {&P::policy1, 6, true},
        {&P::printStatements, 1, false}, {&P::medicalRecord, 10, false},
        {&P::doctor, 2, true},           {&P::employer, 20, false},
        {&P::dxList, 6, true},           {&P::ledgerHead, 7, true},
        {&P::ledgerTail, 7, true},       {&P::nextMember, 6, true},
        {&P::familyHead, 6, true},       {&P::postingLink, 7, true},
        {&P::reserved1, 6, true},        {&P::claimsDigit, 1, true},
        {&P::reserved2, 5, true},
    };
    return layout;
}

namespace {

std::string Fit(std::string_view v, int width, bool number)
{
    const auto w = static_cast<std::size_t>(width);
    if (v.size() >= w) return std::string(v.substr(0, w));
    if (number) return std::string(w - v.size(), '0') + std::string(v);
    return std::string(v) + std::string(w - v.size(), ' ');
}

}  // namespace

PatientRecord::PatientRecord()
{
    for (const FieldInfo& f : Layout()) this->*f.member = std::string(static_cast<std::size_t>(f.width), f.number ? '0' : ' ');
}

std::string PatientRecord::Text() const
{
    std::string t;
    t.reserve(kLength);
    for (const FieldInfo& f : Layout()) t += Fit(this->*f.member, f.width, f.number);
    return t;
}

PatientRecord PatientRecord::FromText(std::string_view text)
{
    PatientRecord r;
    std::size_t at = 0;
    for (const FieldInfo& f : Layout()) {
        const auto w = static_cast<std::size_t>(f.width);
        // substr throws when its start is past the end, so a field beyond a short text starts
        // empty. Number fields are blank-filled too, and Number reads those blanks as 0.
        std::string v(at < text.size() ? text.substr(at, w) : std::string_view{});
        v.resize(w, ' ');
        r.*f.member = std::move(v);
        at += w;
    }
    return r;
}

std::string Digits(long value, int width, Loc loc)
{
    std::string d = std::to_string(value);
    // A minus sign would count as a character, so negatives are refused outright. 42 at width 6
    // gives "000042", while 1234567 raises.
    if (value < 0 || d.size() > static_cast<std::size_t>(width)) Raise(Err::ER, 0, loc);
    return std::string(static_cast<std::size_t>(width) - d.size(), '0') + d;
}

void PatientRecord::SetNumber(std::string PatientRecord::*member, long value, Loc loc)
{
    for (const FieldInfo& f : Layout())
        if (f.member == member) {
            this->*member = Digits(value, f.width, loc);
            return;
        }
}

long PatientRecord::Number(const std::string PatientRecord::*member) const
{
    long v = 0;
    // Characters other than digits are skipped and do not end the number, so a zip of "Z000123"
    // yields 123.
    for (char c : this->*member)
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    return v;
}

// ---------------------------------------------------------------------------
// Telephone and packed dates
// ---------------------------------------------------------------------------

std::string StorePhone(std::string_view e)
{
    // Splits "555-123-4567" into "555" and "123-4567", dropping whatever stands between them. The
    // blank that ShowPhone puts there is dropped the same way, so a shown number can be stored
    // again.
    if (e.size() == 12) return std::string(e.substr(0, 3)) + std::string(e.substr(4, 8));
    if (e.size() == 8) return "   " + std::string(e);
    return std::string(11, ' ');
}

std::string ShowPhone(std::string_view s)
{
    const std::string area = Left(s, 3);
    const std::string number = Mid(s, 4, 8);
    if (Trim(area).empty()) return number;
    return area + " " + number;
}

std::string PackBirthDate(std::string_view d)
{
    // "000" could only clash with a date whose three parts are all 20, because 20 + 28 is the code
    // of "0", and there is no month 20.
    if (d.size() != 6 || Trim(d).empty() || d == "000000") return "000";
    std::string p;
    for (int k = 0; k < 3; ++k) {
        const int part = ValInt(d.substr(static_cast<std::size_t>(2 * k), 2));
        // 6 + 28 would be 34, the double quote mark, so that part keeps code 6, which no other
        // two-digit part can produce. 062385 packs to the codes 6, 51 and 113.
        p += static_cast<char>(part == 6 ? 6 : part + 28);
    }
    return p;
}

std::string UnpackBirthDate(std::string_view p)
{
    if (p.size() != 3 || p == "000") return {};
    std::string d;
    for (char ch : p) {
        const int c = static_cast<unsigned char>(ch);
        const int part = c == 6 ? 6 : c - 28;
        d += static_cast<char>('0' + (part / 10) % 10);
        d += static_cast<char>('0' + part % 10);
    }
    return d;
}

// ---------------------------------------------------------------------------
// The master file
// ---------------------------------------------------------------------------

PatientMaster::PatientMaster(Loc loc) : file_(PatientFile(kPmas), kPmasLength, loc) {}

void PatientMaster::Create(const PmasHeader& header, Loc loc)
{
    const int f = FreeFileNumber(loc);
    FileCloser closer(f);
    CreateRecordFile(PatientFile(kPmas), kPmasLength, f, 1, 0, loc);
    schema::WriteSchema(f, 1, header, loc);
    CloseFile(f, loc);
}

PmasHeader PatientMaster::ReadHeader(Loc loc) const { return schema::ReadSchema<PmasHeader>(no(), 1, loc); }

void PatientMaster::WriteHeader(const PmasHeader& h, Loc loc) const { schema::WriteSchema(no(), 1, h, loc); }

std::string PatientMaster::ReadText(long rec, Loc loc) const
{
    std::string t;
    ReadRecord(no(), rec, "s", {t}, loc);
    return t;
}

PatientSlot PatientMaster::Read(long rec, Loc loc) const
{
    const std::string t = ReadText(rec, loc);
    PatientSlot s;
    // Tested before splitting, since FromText would turn "*" into a patient named "*" with blanks
    // elsewhere. A deleted slot carries a default record, so look at the flag first.
    s.deleted = t == kDeletedText;
    if (!s.deleted) s.record = PatientRecord::FromText(t);
    return s;
}

void PatientMaster::Write(long rec, const PatientRecord& r, Loc loc) const
{
    WriteRecord(no(), rec, "s", {r.Text()}, loc);
}

void PatientMaster::WriteDeleted(long rec, Loc loc) const { WriteRecord(no(), rec, "s", {kDeletedText}, loc); }

bool IsLivePatient(const PatientMaster& m, const PmasHeader& h, long rec, Loc loc)
{
    // The range test comes first, so header record 1 and numbers past the end are never read. With
    // pmas 10, records 2 to 9 go on to the read.
    if (rec < 2 || rec >= h.pmas) return false;
    return m.ReadText(rec, loc) != kDeletedText;
}

// ---------------------------------------------------------------------------
// Allocation
// ---------------------------------------------------------------------------

std::vector<long> ReadDeletedList(Loc loc)
{
    std::vector<long> out;
    const std::string name = PatientFile(kDel);
    if (!FileExists(name)) return out;
    const int f = FreeFileNumber(loc);
    FileCloser closer(f);
    OpenRecordFile(name, 0, f, 1, 0, loc);
    // The loop has no exit of its own: the read after the last entry raises, and the trap ends it
    // with the entries so far kept in out.
    TrapFile(f, [&] {
        for (;;) {
            double v = 0;
            ReadFields(f, "r", {v}, loc);
            out.push_back(static_cast<long>(v));
        }
    });
    return out;
}

void WriteDeletedList(const std::vector<long>& recs, Loc loc)
{
    // A whole-file rewrite: readers see the old list or the new one.
    std::string bytes;
    for (long r : recs) bytes += EncodeFields("r", {static_cast<double>(r)}, loc) + "\r\n";
    const std::string path = HostPath(PatientFile(kDel));
    if (path.empty() || !ReplaceFile(path, bytes)) Raise(Err::DW, 0, loc);
}

Allocation AllocatePatientRecord(const PatientMaster& m, const PmasHeader& h, long special, Loc loc)
{
    Allocation a;
    a.nextFree = h.free;
    if (special > 0) {
        // Record 1 is the header, so special number 4 means record 5. FREE stays as it was, and
        // the deleted list is not consulted.
        a.record = special + 1;
    } else if (h.free != 0 && FileExists(PatientFile(kDel))) {
        std::vector<long> del = ReadDeletedList(loc);
        // Only as many entries as the master can hold are taken.
        if (static_cast<long>(del.size()) > h.pmas) del.resize(static_cast<std::size_t>(std::max(h.pmas, 0L)));
        // Each try moves FREE one entry on; a list whose entries lead round
        // to live records ends after as many tries as it holds.
        long free = h.free;
        std::size_t tries = 0;
        while (free != 0) {
            const long candidate = free;
            auto it = std::find(del.begin(), del.end(), candidate);
            // FREE moves to the entry after the candidate. With FREE 5 and a list of 3, 5, 8,
            // record 5 is tried and 8 comes next; after 8, or a number not listed, nothing follows
            // and the list is due for deletion.
            if (it != del.end() && it + 1 != del.end()) {
                free = *(it + 1);
            } else {
                free = 0;
                a.dropDelList = true;
            }
            // IsLivePatient returns false for a number out of range as well as for a deleted
            // record, so the range is tested again to tell the two apart.
            if (IsLivePatient(m, h, candidate, loc) || candidate < 2 || candidate >= h.pmas) {
                // Not a deleted record (reused since, or outside the master).
                if (++tries >= del.size()) free = 0;
                continue;
            }
            a.record = candidate;
            a.reused = true;
            break;
        }
        a.nextFree = free;
    }
    // Catches both the case of no reusable record and a special number past the end, so the master
    // grows without gaps: with pmas 10, special number 50 gets record 10.
    if (a.record == 0 || a.record >= h.pmas) {
        a.record = h.pmas;
        a.atEnd = true;
    }
    if (a.record > kMaxPatientRecord) Raise(Err::ER, m.no(), loc);
    return a;
}

void CommitAllocation(PmasHeader& h, const Allocation& a)
{
    h.free = a.nextFree;
    // The comparison keeps PMAS from moving back if the header already lies beyond this record.
    // Taking record 10 with PMAS 10 makes it 11.
    if (a.atEnd && a.record >= h.pmas) h.pmas = a.record + 1;
}

void FinishAllocation(const Allocation& a)
{
    if (a.dropDelList) DeleteFile(PatientFile(kDel));
}

bool NeedsGroupLine(long rec, long coveredCount) { return PatientOfRecord(rec) <= coveredCount; }

// ---------------------------------------------------------------------------
// Family chain
// ---------------------------------------------------------------------------

namespace {

PatientRecord LiveMember(const PatientMaster& m, const PmasHeader& h, long rec, Loc loc)
{
    if (rec < 2 || rec >= h.pmas) Raise(Err::DC, m.no(), loc);
    PatientSlot s = m.Read(rec, loc);
    if (s.deleted) Raise(Err::DC, m.no(), loc);
    return s.record;
}

}  // namespace

// Only the old last record is written. With a chain of 2 and 5, adding 9 puts "000009" in record
// 5; the member's own familyHead is left to the caller.
void AppendFamilyMember(const PatientMaster& m, const PmasHeader& h, long head, long member, Loc loc)
{
    const std::string link = Digits(member, 6, loc);
    long cur = head;
    for (long steps = 0;; ++steps) {
        if (cur == member) return;  // already in the chain
        if (steps > PatientCount(h)) Raise(Err::DC, m.no(), loc);
        PatientRecord r = LiveMember(m, h, cur, loc);
        const long next = r.Number(&PatientRecord::nextMember);
        if (next == 0) {
            r.nextMember = link;
            m.Write(cur, r, loc);
            return;
        }
        cur = next;
    }
}

// Must run while the member is still live, before WriteDeleted, because its own record supplies
// the head and the link to hand on. In a chain 2, 5, 9, unlinking 5 gives record 2 the link 9. The
// member's own record is not changed.
void UnlinkFamilyMember(const PatientMaster& m, const PmasHeader& h, long member, Loc loc)
{
    const PatientRecord mem = LiveMember(m, h, member, loc);
    const long head = mem.Number(&PatientRecord::familyHead);
    if (head == 0) return;
    long cur = head;
    for (long steps = 0;; ++steps) {
        if (steps > PatientCount(h)) Raise(Err::DC, m.no(), loc);
        PatientRecord r = LiveMember(m, h, cur, loc);
        const long next = r.Number(&PatientRecord::nextMember);
        if (next == 0) return;  // not in the chain
        if (next == member) {
            r.nextMember = mem.nextMember;
            m.Write(cur, r, loc);
            return;
        }
        cur = next;
    }
}

// ---------------------------------------------------------------------------
// Companion records
// ---------------------------------------------------------------------------

std::string InitialClaimString(char fee)
{
    std::string s(128, ' ');
    // Offsets count from 0, so index 54 is character 55. Each replace puts in as many characters
    // as it takes out, which holds the length at 128 and lets the fee land at 129.
    s[54] = 'N';
    s.replace(67, 3, "11N");
    s[85] = '0';
    s.replace(89, 2, "00");
    s.replace(121, 7, "0000000");
    s += fee;
    return s;
}

DatesRecord ReadDates(long patient, Loc loc)
{
    ScopedRecordFile f(PatientFile(kDates), kDatesLength, loc);
    return schema::ReadSchema<DatesRecord>(f.no(), patient, loc);
}

void WriteDates(long patient, const DatesRecord& d, Loc loc)
{
    ScopedRecordFile f(PatientFile(kDates), kDatesLength, loc);
    schema::WriteSchema(f.no(), patient, d, loc);
    f.Close(loc);
}

// Traps nothing, unlike AddToBalance: a patient whose balance record is absent raises here instead
// of reading as 0.
std::int64_t ReadBalance(long patient, Loc loc)
{
    ScopedRecordFile f(TransactionFile(kAccounts), kAccountsLength, loc);
    return schema::ReadSchema<AccountRecord>(f.no(), patient, loc).balance;
}

void WriteBalance(long patient, std::int64_t cents, Loc loc)
{
    ScopedRecordFile f(TransactionFile(kAccounts), kAccountsLength, loc);
    schema::WriteSchema(f.no(), patient, AccountRecord{cents}, loc);
    f.Close(loc);
}

std::int64_t AddToBalance(long patient, std::int64_t cents, Loc loc)
{
    // The caller's lock must cover both the read and the write, or a change made in between would
    // be lost. 5000 with -1500 added returns 3500.
    ScopedRecordFile f(TransactionFile(kAccounts), kAccountsLength, loc);
    AccountRecord a;
    // A patient without a balance record yet starts from 0.
    TrapFile(f.no(), [&] { schema::ReadSchema(f.no(), patient, a, loc); });
    a.balance += cents;
    schema::WriteSchema(f.no(), patient, a, loc);
    f.Close(loc);
    return a.balance;
}

void WriteCompanionRecords(long patient, char fee, std::int64_t balance, Loc loc)
{
    // A reused patient number may still have the previous patient's records, so they are
    // overwritten whole. The writes are separate: a raise in one leaves the earlier ones in place.
    WriteDates(patient, DatesRecord{InitialClaimString(fee), 0, 0, 0}, loc);
    WriteBalance(patient, balance, loc);
    const std::string pmas2 = ClinicalFile(kPmas2);
    if (FileExists(pmas2)) {
        ScopedRecordFile f(pmas2, kPmas2Length, loc);
        WriteRecord(f.no(), patient, "c", {std::string(kPmas2Digits, '0')}, loc);
        f.Close(loc);
    }
}

}  // namespace qx::patients
