// Patient lookup: the letter-group files, ":CONTROL", the name search and
// the number check.
#include "patients/lookup.h"

#include <set>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/fieldedit.h"
#include "common/files.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"

namespace qx::patients {

namespace {

constexpr int kMessageRow = 24;
constexpr int kSearchingRow = 3;
// A full page of 13 matches fills rows 5 to 17, so the list stays clear of the question on row 20
// and the message on row 24.
constexpr int kFirstListRow = 5;
constexpr int kQuestionRow = 20;

// Only ASCII a to z are changed, whatever the locale; other characters pass through as they are.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `text` starts with `keyUpper`, upper and lower case alike.
bool StartsWithKey(std::string_view text, std::string_view keyUpper)
{
    if (text.size() < keyUpper.size()) return false;
    // Only `text` is folded here, so the key must already be upper case or nothing with a letter
    // in it can match. An empty key matches every text.
    for (std::size_t i = 0; i < keyUpper.size(); ++i)
        if (Upper(text[i]) != keyUpper[i]) return false;
    return true;
}

// 20 + 2 + 8 characters, the same layout as the first 30 of a group line, so matches from a list
// and from the master look alike on the screen.
std::string Display(const PatientRecord& r) { return Padded(r.name, 20) + "  " + ReorderDate(r.birthDate); }

}  // namespace

int GroupOfName(std::string_view name)
{
    if (name.empty()) return -1;
    const char c = Upper(name[0]);
    if (c < 'A' || c > 'Z') return -1;
    // The groups together hold all 26 letters, so a letter that gets this far is found in the
    // loop.
    for (int g = 0; g < kGroupCount; ++g)
        if (kLetterGroups[static_cast<std::size_t>(g)].find(c) != std::string_view::npos) return g;
    return kGroupCount - 1;
}

std::string GroupFileName(int group)
{
    // `group` is used as an index unchecked: the -1 that GroupOfName gives for a name without a
    // letter has to be sorted out by the caller first.
    return AlphaFile(":" + std::string(kLetterGroups[static_cast<std::size_t>(group)]));
}

// ---------------------------------------------------------------------------
// :CONTROL
// ---------------------------------------------------------------------------

long ControlFile::Covered() const
{
    long n = deleted;
    // A counter names the next free line, so 1 stands for no lines, and anything lower also counts
    // as none. With counters 4 and 3, the rest 1 and `deleted` 2, the result is 3 + 2 + 2 = 7.
    for (long c : counters) n += c > 1 ? c - 1 : 0;
    return n;
}

std::string ControlFileName() { return AlphaFile(":CONTROL"); }

std::optional<ControlFile> ReadControl(Loc loc)
{
    const std::string name = ControlFileName();
    if (!FileExists(name)) return std::nullopt;
    ControlFile c;
    const int no = FreeFileNumber(loc);
    FileCloser closer(no);
    OpenRecordFile(name, 0, no, 1, 0, loc);
    // Counters can pass the 16-bit range in a large practice: read as reals.
    const bool whole = TrapFile(no, [&] {
        for (long& counter : c.counters) {
            double v = 0;
            ReadFields(no, "r", {v}, loc);
            counter = static_cast<long>(v);
        }
        double deleted = 0;
        ReadFields(no, "r", {deleted}, loc);
        c.deleted = static_cast<long>(deleted);
    });
    // The counts are indispensable, because the search takes its starting record from them; a file
    // that breaks off within them is treated like a missing one.
    if (!whole) return std::nullopt;
    // Clears the default "NEW", so that a file ending after the counts doesn't pass for one that
    // carries that flag. A failure in the flag or date lines is tolerated and the counts are still
    // returned.
    c.flag.clear();
    TrapFile(no, [&] {
        std::string empty;
        ReadFields(no, "ss", {c.flag, empty}, loc);
        ReadFields(no, "s", {c.date}, loc);
    });
    return c;
}

void WriteControl(const ControlFile& c, Loc loc) { WriteControl(c, ControlFileName(), loc); }

void WriteControl(const ControlFile& c, std::string_view file, Loc loc)
{
    std::string bytes;
    // The order has to match ReadControl, which reads in sequence: 17 counters, the deleted count,
    // the flag with its empty companion, then the date.
    for (long counter : c.counters) bytes += EncodeFields("r", {static_cast<double>(counter)}, loc) + "\r\n";
    bytes += EncodeFields("r", {static_cast<double>(c.deleted)}, loc) + "\r\n";
    bytes += EncodeFields("cc", {c.flag, ""}, loc) + "\r\n";
    bytes += EncodeFields("s", {c.date}, loc) + "\r\n";
    const std::string path = HostPath(file);
    // The whole text is built before the file is touched, so an error while encoding leaves the
    // old file as it was.
    if (path.empty() || !ReplaceFile(path, bytes)) Raise(Err::DW, 0, loc);
}

// ---------------------------------------------------------------------------
// Group lines
// ---------------------------------------------------------------------------

std::string GroupLine(const PatientRecord& r, long patient)
{
    // NextPage takes this line apart by position: the display text from 1-30, the doctor from
    // 31-32 and the patient number from the last 5. A change of width here must be made there too.
    return Display(r) + Padded(r.doctor, 2) + Padded(std::to_string(patient), 5);
}

// The ":CONTROL" counters are deliberately left alone: the number is already within the covered
// count, and raising a counter would move the start of the master scan past a patient who is in no
// list. The search reads a group file to its end, not to its counter, so the new line is still
// found.
void AppendGroupLine(const PatientRecord& r, long patient, Loc loc)
{
    const int g = GroupOfName(r.name);
    if (g < 0) return;
    const std::string name = GroupFileName(g);
    const int no = FreeFileNumber(loc);
    FileCloser closer(no);
    if (FileExists(name))
        OpenRecordFile(name, kGroupLineLength, no, 1, 0, loc);
    else
        CreateRecordFile(name, kGroupLineLength, no, 1, 0, loc);
    const long long size = FileSize(name);
    // Rounds up, so an incomplete last record is never overwritten: 82 bytes give record 3, 83
    // bytes give record 4, and an empty file gives record 1.
    const long next = static_cast<long>((size + kGroupLineLength - 1) / kGroupLineLength) + 1;
    WriteRecord(no, next, "s", {GroupLine(r, patient)}, loc);
    CloseFile(no, loc);
}

void AddGroupLineIfCovered(const PatientRecord& r, long rec, Loc loc)
{
    const std::optional<ControlFile> control = ReadControl(loc);
    if (control && NeedsGroupLine(rec, control->Covered())) AppendGroupLine(r, PatientOfRecord(rec), loc);
}

// ---------------------------------------------------------------------------
// The search
// ---------------------------------------------------------------------------

struct NameSearch::State {
    std::string key;             // upper case
    int pageSize = kSearchPage;
    long exclude = 0;
    PatientMaster master;
    PmasHeader header;
    long covered = 0;
    int groupNo = 0;             // the open group file's number, 0 = none
    long nextRecord = 0;         // the next record of the master scan
    // Shared by both halves of the search, so a patient with two lines in the group file, or one
    // met again in the master scan, is listed once.
    std::set<long> seen;
    std::string text;            // the record read last

    explicit State(Loc loc) : master(loc) {}
    ~State()
    {
        // The group file stays open between pages, so a search dropped before its end has to close
        // it here.
        if (groupNo) CloseQuietly(groupNo);
    }

    // A record that may be listed for the key.
    bool Matches(long rec, PatientRecord* out, Loc loc)
    {
        // These tests need no file access and so come before the read. `header` is the copy taken
        // when the search was built, so patients registered later lie beyond its bound.
        if (rec < 2 || rec >= header.pmas || rec == exclude || seen.count(rec)) return false;
        // The name is checked on the stored text; only a match is split.
        // A record the master does not hold (a header ahead of the file) is no match.
        if (!TrapFile(master.no(), [&] { text = master.ReadText(rec, loc); })) return false;
        // Only the first 20 characters, the name, are compared, so a key can't run on into the
        // fields behind it.
        if (text == kDeletedText || !StartsWithKey(std::string_view(text).substr(0, 20), key)) return false;
        if (out) *out = PatientRecord::FromText(text);
        return true;
    }
};

NameSearch::NameSearch(std::string_view key, int pageSize, long exclude, Loc loc)
    : s_(std::make_unique<State>(loc))
{
    for (char c : key.substr(0, std::min<std::size_t>(key.size(), 20))) s_->key += Upper(c);
    s_->pageSize = pageSize;
    s_->exclude = exclude;
    s_->header = s_->master.ReadHeader(loc);
    const std::optional<ControlFile> control = ReadControl(loc);
    s_->covered = control ? control->Covered() : 0;
    // Without ":CONTROL" the covered count is 0 and the scan begins with the first patient, so the
    // search works without lists, only slower.
    s_->nextRecord = RecordOfPatient(s_->covered) + 1;
    const int g = GroupOfName(s_->key);
    if (control && g >= 0 && FileExists(GroupFileName(g))) {
        s_->groupNo = FreeFileNumber(loc);
        OpenRecordFile(GroupFileName(g), 0, s_->groupNo, 1, 0, loc);
    }
}

NameSearch::~NameSearch() = default;

// Puts the scan position at its end, which leaves the second loop of NextPage nothing to do. It
// has to be called before the first page is fetched.
void NameSearch::GroupOnly() { s_->nextRecord = s_->header.pmas; }

// False doesn't promise another match: the end of the group file is noticed only when a read
// fails, so a page filled by its last line leaves the file open and the next page may be empty.
bool NameSearch::Done() const { return !s_->groupNo && s_->nextRecord >= s_->header.pmas; }
long NameSearch::Covered() const { return s_->covered; }
int NameSearch::Disk() const { return s_->header.diskNo; }

std::vector<NameMatch> NameSearch::NextPage(Loc loc)
{
    State& s = *s_;
    std::vector<NameMatch> page;
    auto full = [&] { return static_cast<int>(page.size()) >= s.pageSize; };
    while (s.groupNo && !full()) {
        std::string line;
        // A failed read is taken as the end of the list. Setting the number to 0 sends this and
        // later calls straight to the master scan.
        if (!TrapFile(s.groupNo, [&] { ReadFields(s.groupNo, "s", {line}, loc); })) {
            CloseQuietly(s.groupNo);
            s.groupNo = 0;
            break;
        }
        if (!StartsWithKey(line, s.key)) continue;
        const long patient = static_cast<long>(Val(Right(line, 5)));
        const long rec = RecordOfPatient(patient);
        // The key is tested again on the master record, because the number may belong to someone
        // else by now. No record is asked for, since the display text and doctor come from the
        // line itself.
        if (patient < 1 || !s.Matches(rec, nullptr, loc)) continue;
        s.seen.insert(rec);
        page.push_back({patient, Padded(line, 30), ValInt(Mid(line, 31, 2))});
    }
    while (!full() && s.nextRecord < s.header.pmas) {
        // Advanced before the test, so a rejected record isn't read again and the next page
        // resumes behind the last one examined.
        const long rec = s.nextRecord++;
        PatientRecord r;
        if (!s.Matches(rec, &r, loc)) continue;
        s.seen.insert(rec);
        page.push_back({PatientOfRecord(rec), Display(r), ValInt(r.doctor)});
    }
    return page;
}

NameGroupScan SelectNameGroup(std::string_view key, int limit, Loc loc)
{
    NameGroupScan out;
    // A limit of 0 becomes a page of 1 << 30 matches, so the single NextPage call below returns
    // the whole group.
    NameSearch search(key, limit > 0 ? limit : 1 << 30, 0, loc);
    out.covered = search.Covered();
    search.GroupOnly();
    out.matches = search.NextPage(loc);
    return out;
}

std::unique_ptr<NameSearch> DuplicateSearch(std::string_view name, long exclude, Loc loc)
{
    // Padding to the full 20 characters turns the prefix test into one for equality: the trailing
    // blanks must match too, so "SMITH" doesn't find "SMITHSON".
    return std::make_unique<NameSearch>(Padded(name, 20), kDuplicatePage, exclude, loc);
}

void PatientNotFoundMessage(std::string_view key)
{
    PositionCursorAtAndClearLine(kMessageRow, 0);
    Print("Sorry, Patient ");
    PrintStored(key);
    Print(" does not exist");
    Flush();
    Pause(3);
}

bool PatientNumberExists(long n, Loc loc)
{
    if (n < 1) return false;
    PatientMaster m(loc);
    return IsLivePatient(m, m.ReadHeader(loc), RecordOfPatient(n), loc);
}

std::optional<long> CheckPatientNumber(std::string_view typed, Loc loc)
{
    const std::string t = Trim(typed);
    // At most 6 digits keeps std::stol within range, and the digit test keeps it from throwing.
    // Leading zeros are accepted, so "0012" checks patient 12, while "0" fails as no patient.
    bool digits = !t.empty() && t.size() <= 6;
    for (char c : t) digits = digits && c >= '0' && c <= '9';
    if (digits) {
        const long n = std::stol(t);
        if (PatientNumberExists(n, loc)) return n;
    }
    PatientNotFoundMessage(t);
    return std::nullopt;
}

std::string PatientDisplayNumber(int doctor, int disk, long patient)
{
    return std::to_string(doctor) + "-" + std::to_string(disk) + "-" + std::to_string(patient);
}

std::string PatientNumberText(int doctor, int disk, long patient)
{
    return "Patient # " + PatientDisplayNumber(doctor, disk, patient);
}

std::string SearchPatientByName(std::string_view key, Loc loc)
{
    NameSearch search(key, kSearchPage, 0, loc);
    for (;;) {
        PositionCursorAt(kSearchingRow, 0);
        ClearToEndOfScreen();
        PrintAt(kSearchingRow, 25, "- -   S E A R C H I N G   - -");
        Flush();
        const std::vector<NameMatch> page = search.NextPage(loc);
        if (page.empty()) {
            PatientNotFoundMessage(key);
            return {};
        }
        if (page.size() == 1) return std::to_string(page.front().patient);
        PositionCursorAt(kSearchingRow, 0);
        ClearToEndOfScreen();
        int row = kFirstListRow;
        for (const NameMatch& m : page) {
            std::string doctor = std::to_string(m.doctor);
            if (doctor.size() < 2) doctor = " " + doctor;
            PrintAt(row, 19, doctor + "-" + std::to_string(search.Disk()) + "-" + std::to_string(m.patient));
            PositionCursorAt(row, 31);
            PrintStored(m.display);
            ++row;
        }
        // Asks again after a number that fails the check, with the same page still listed. Any
        // live patient's number is accepted, not just one of those shown.
        for (;;) {
            PositionCursorAtAndClearLine(kQuestionRow, 19);
            const FieldAnswer a = EnterField("Enter the Number of the correct patient: ", 5);
            const std::string t = Trim(a.text);
            if (a.esc || UCase(t) == "X") return {};
            if (t.empty()) {
                // Leaves only the inner loop, so the outer one fetches the next page. The search
                // runs forward only; an earlier page can't be brought back.
                if (static_cast<int>(page.size()) == kSearchPage && !search.Done()) break;
                return {};
            }
            if (CheckPatientNumber(t, loc)) return t;
        }
    }
}

}  // namespace qx::patients
