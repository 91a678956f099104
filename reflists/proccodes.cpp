// Procedure-code lists: files, records, charges, the shared entry routines
// and the change log.
#include "reflists/proccodes.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/money.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/codeindex.h"

namespace qx::proccodes {

namespace {

// A deleted list record, "ccic": *, *, 0 and an empty literal.
struct DeletedCode {
    // The "*" written here is what ProcedureCode::Deleted looks for when the record is read back.
    std::string Code = "*", Description = "*";
    int Charge = 0;
    std::string TypeOfService;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace schema;
        return std::tuple{C(r.Code), C(r.Description), I(r.Charge), C(r.TypeOfService)};
    }
};
bool AllDigits(std::string_view s)
{
    // An empty text is no number, so IndexNumberOf does not take an empty answer for an index.
    if (s.empty()) return false;
    // The cast is needed because isdigit is undefined for negative char values.
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A stored text field at (row, col) that is at most `width` characters: "S"
// keeps `old`, a longer answer shows `tooLong` and asks again.
std::string EnterShortText(std::string_view prompt, std::string_view old, std::size_t width,
                           std::string_view tooLong, int row, int col)
{
    for (;;) {
        PositionCursorAtAndClearLine(row, col);
        FieldAnswer a = EnterStoredField(prompt, 0);
        if (a.PickList()) continue;
        const std::string t = Trim(a.text);
        // The answer is trimmed and upper-cased for this test, so "s" works too, and a lone S can
        // never be entered as a new text.
        if (UCase(t) == "S") return std::string(old);
        if (t.size() > width) {
            ShowOnMessageLine(tooLong, 3);
            continue;
        }
        return t;
    }
}

}  // namespace

const FeeList* FindFeeList(std::string_view code)
{
    // The result points into the constant table, so it stays valid for the whole run and is never
    // freed. The code must match exactly, case included.
    for (const FeeList& l : kFeeLists)
        if (l.Code == code) return &l;
    return nullptr;
}

const FeeList* FeeListByNumber(int number)
{
    for (const FeeList& l : kFeeLists)
        if (l.Number == number) return &l;
    return nullptr;
}

std::string FeeListFile(const FeeList& list) { return CodeListFile(list.Name); }

bool FeeListExists(const FeeList& list)
{
    // The standard list counts as existing without a look at its file, so opening it can still
    // fail.
    return list.Number == 1 || FileSize(FeeListFile(list)) > 0;
}

std::vector<const FeeList*> ExistingFeeLists()
{
    // The result follows the order of kFeeLists and always holds at least the standard list.
    // ShapeOfLog depends on both: it compares by position and divides by the number of lists.
    std::vector<const FeeList*> out;
    for (const FeeList& l : kFeeLists)
        if (FeeListExists(l)) out.push_back(&l);
    return out;
}

std::string InsuranceTypeName(const FeeList& list)
{
    return list.Number == 1 ? std::string("STANDARD") : std::string(list.Code);
}

// The sixth character is lost in the copy: "12345A67" and "12345B67" both give "12345~67".
std::string CopyCode(std::string_view code) { return Left(code, 5) + "~" + Mid(code, 7, 2); }

bool ReadCode(int fileNo, long rec, ProcedureCode& out, Loc loc)
{
    // The output is emptied first, so a record past the end or an unreadable one never leaves the
    // previous code in it.
    out = ProcedureCode{};
    if (rec > RecordCount(fileNo, loc)) return false;
    ProcedureCode c;
    // The record is read into a local and moved over only when no error was trapped. True is
    // returned either way, so callers have to test Live() as well as the result.
    if (!TrapAny([&] { schema::ReadSchema(fileNo, rec, c, loc); })) out = std::move(c);
    return true;
}

void WriteCode(int fileNo, long rec, const ProcedureCode& code, Loc loc)
{
    schema::WriteSchema(fileNo, rec, code, loc);
}

void WriteDeleted(int fileNo, long rec, Loc loc)
{
    // The record is overwritten in place and not removed, because the index numbers of all later
    // records depend on their position.
    schema::WriteSchema(fileNo, rec, DeletedCode{}, loc);
}

long ListRecordCount(const FeeList& list)
{
    const long long size = FileSize(FeeListFile(list));
    // The division drops an incomplete last record: 150 bytes at 60 a record give 2.
    return size <= 0 ? 0 : static_cast<long>(size / kRecordLength);
}

std::string FeeScheduleCharacters(Loc loc)
{
    std::string chars;
    const FeeList& standard = kFeeLists[0];
    if (!FileExists(FeeListFile(standard))) return chars;
    ScopedRecordFile file(FeeListFile(standard), kRecordLength, loc);
    const long n = std::min<long>(ListRecordCount(standard), kMaxRecord);
    for (long rec = 1; rec <= n; ++rec) {
        ProcedureCode c;
        if (!ReadCode(file.no(), rec, c, loc)) break;
        // The length test must come before Code[5] is used below; a code of 5 characters has no
        // sixth one.
        if (!c.Live() || c.Code.size() <= 5) continue;
        // Live codes "12345B", "67890A67" and "11111B" give "BA".
        if (chars.find(c.Code[5]) == std::string::npos) chars += c.Code[5];
    }
    return chars;
}

long NextRecordNumber(const std::vector<const FeeList*>& lists)
{
    long n = 0;
    // The longest list decides, so that the number is unused in all of them: lists of 120 and 118
    // records give 121.
    for (const FeeList* l : lists) n = std::max(n, ListRecordCount(*l));
    return n + 1;
}

// `cents` is set only when the result is true; a refused text leaves it as it was.
bool ParseCharge(std::string_view text, std::int64_t& cents)
{
    if (Trim(text).empty()) {
        cents = 0;
        return true;
    }
    const std::optional<std::int64_t> v = ParseCents(text);
    // "#####.##": five places before the point, a minus sign taking one.
    if (!v || *v > 9999999 || *v < -999999) return false;
    cents = *v;
    return true;
}

std::string ChargeText(std::int64_t cents)
{
    const bool negative = cents < 0;
    // The digits are taken from the positive amount, since the remainder of a negative number is
    // negative. For -5 cents this gives "0.05", then "-0.05", then three blanks in front to make 8
    // characters.
    const long long a = negative ? -cents : cents;
    std::string s = std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") + std::to_string(a % 100);
    if (negative) s = "-" + s;
    if (s.size() < 8) s = std::string(8 - s.size(), ' ') + s;
    return s;
}

std::optional<std::string> EnterProcedureCode(std::string_view old, int row, int col)
{
    static constexpr std::string_view kPrompt = "Enter PROCEDURE CODE number: ";
    for (;;) {
        // The mask is drawn where the answer will stand, just after the prompt, and the cursor
        // then goes back to `col` so that the prompt is printed in front of it.
        PositionCursorAtAndClearLine(row, col + static_cast<int>(kPrompt.size()));
        Print("_____-__");
        PositionCursorAt(row, col);
        FieldAnswer a = EnterStoredField(kPrompt, 0);
        if (a.PickList()) continue;
        std::string code = Normalised(a.text);
        if (a.esc || code.empty()) return std::nullopt;
        // "S" is accepted only when there is an old code to keep; otherwise it falls through to
        // the length test and is refused.
        if (code == "S" && !old.empty()) return std::string(old);
        if (Left(code, 5) == "00000") continue;
        // A "~" is refused because IsCopy would take the new code for a kept copy, and Live would
        // then hide it.
        if ((code.size() != 5 && code.size() != 6 && code.size() != 8) ||
            code.find('~') != std::string::npos) {
            ShowOnMessageLine("***  ILLEGAL FORMAT  ***", 3);
            continue;
        }
        return code;
    }
}

std::string EnterDescription(std::string_view old, int row, int col)
{
    for (;;) {
        // 19 is the length of "Enter description: ", so the underscores begin where the answer
        // does. A change to the prompt has to change this number.
        PositionCursorAtAndClearLine(row, col + 19);
        Print(std::string(kDescriptionWidth, '_'));
        PositionCursorAt(row, col);
        FieldAnswer a = EnterStoredField("Enter description: ", 0);
        if (a.PickList()) continue;
        const std::string t = Trim(a.text);
        if (UCase(t) == "S") return std::string(old);
        if (t.size() > kDescriptionWidth) {
            ShowOnMessageLine("SORRY, ONLY 27 CHARACTERS ALLOWED - ", 3);
            continue;
        }
        return t;
    }
}

std::string EnterTypeOfService(std::string_view old, int row, int col)
{
    return EnterShortText("Enter type of service: ", old, kTypeOfServiceWidth,
                          "SORRY, ONLY 2 CHARACTERS ALLOWED - ", row, col);
}

std::int64_t EnterCharge(std::int64_t old, int row, int col)
{
    for (;;) {
        PositionCursorAtAndClearLine(row, col);
        FieldAnswer a = EnterField("Enter charge: ", 0);
        const std::string t = Trim(a.text);
        if (UCase(t) == "S") return old;
        std::int64_t cents = 0;
        // An empty answer is a charge of 0 and does not keep the old one; only "S" does that. A
        // refused charge is asked again without a message.
        if (!a.PickList() && ParseCharge(t, cents)) return cents;
    }
}

std::optional<int> IndexNumberOf(std::string_view answer)
{
    const std::string t = Normalised(answer);
    // Every answer that begins with "I" is taken as an index number, never as a code. At most five
    // characters are read after it: "I123456" gives 12345.
    if (!t.empty() && t[0] == 'I') return ValInt(Left(Mid(t, 2), 5));
    // Entered codes have at least 5 characters, so four digits cannot be one: "1234" is an index,
    // "12345" is a code, and index 12345 has to be typed as "I12345".
    if (t.size() <= 4 && AllDigits(t)) return ValInt(t);
    return std::nullopt;
}

bool LookUpCodeByIndex(int number, ProcedureCode& out)
{
    bool found = false;
    if (number > 0) {
        const int f = FreeFileNumber();
        // An error trapped while opening or reading leaves `found` false, so the user sees the
        // same message as for an index that does not exist.
        TrapFile(f, [&] {
            OpenRecordFile(FeeListFile(kFeeLists[0]), kRecordLength, f);
            FileCloser closer(f);
            found = ReadCode(f, number, out) && out.Live();
        });
    }
    if (found) return true;
    ShowNoSuchIndex(number);
    // ReadCode may have filled `out` with a deleted record or a kept copy; it is emptied so that
    // the caller cannot use it.
    out = ProcedureCode{};
    return false;
}

void ShowNoSuchIndex(int number)
{
    Print("SORRY, PROCEDURE INDEX #" + Str(number) + " DOES NOT EXIST  ");
    // The text is flushed before the pause so that it is on the screen during the wait.
    Flush();
    Pause(3);
}

std::string ChangeLogFile() { return CodeListFile(kChangeLogName); }

// The existence of the file is the whole flag, so even an empty log counts as due until
// DeleteChangeLog removes it.
bool ReindexDue() { return FileExists(ChangeLogFile()); }

std::vector<LogRecord> ReadChangeLog()
{
    std::vector<LogRecord> out;
    const std::string name = ChangeLogFile();
    if (!FileExists(name)) return out;
    ScopedRecordFile f(name, kChangeLogRecordLength);
    const long n = RecordCount(f.no());
    out.reserve(static_cast<std::size_t>(n));
    for (long k = 1; k <= n; ++k) {
        // Unlike ReadCode, this traps nothing: an unreadable log record raises its error to the
        // caller.
        out.push_back(schema::ReadSchema<LogRecord>(f.no(), k));
    }
    return out;
}

void AppendChangeLog(const std::vector<LogRecord>& group)
{
    const std::string name = ChangeLogFile();
    const int f = FreeFileNumber();
    // Creating empties a file that is already there, so an existing log has to be opened instead
    // or its earlier groups would be lost.
    if (FileExists(name))
        OpenRecordFile(name, kChangeLogRecordLength, f);
    else
        CreateRecordFile(name, kChangeLogRecordLength, f);
    FileCloser closer(f);
    long k = RecordCount(f);
    // Records are written one by one. If a write fails midway, the log ends in a part group, which
    // ShapeOfLog counts in CutShort.
    for (const LogRecord& r : group) schema::WriteSchema(f, ++k, r);
    CloseFile(f);
}

LogShape ShapeOfLog(const std::vector<LogRecord>& log, const std::vector<const FeeList*>& lists)
{
    LogShape shape;
    // `lists` must not be empty, as n divides the log size below.
    const std::size_t n = lists.size();
    // Records of one group: the lists in their order, one record number.
    auto fits = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const LogRecord& r = log[first + i];
            if (r.List != lists[i]->Number || r.Record != log[first].Record) return false;
            if (r.Record < 1 || r.Record > kMaxRecord) return false;
        }
        return true;
    };
    // With 3 lists and 8 records there are 2 whole groups, and the 2 records left over are checked
    // against the first two lists.
    const std::size_t whole = log.size() / n;
    for (std::size_t g = 0; g < whole; ++g)
        if (!fits(g * n, n)) shape.Fits = false;
    const std::size_t rest = log.size() % n;
    if (rest > 0 && !fits(whole * n, rest)) shape.Fits = false;
    shape.Groups = static_cast<long>(whole);
    shape.CutShort = static_cast<long>(rest);
    return shape;
}

void DropCutShortGroup(long groups, std::size_t listCount)
{
    // Cutting the file to 0 bytes would not be enough, since ReindexDue would still find it.
    if (groups == 0) {
        DeleteChangeLog();
        return;
    }
    std::error_code ec;
    // Two groups of 3 lists keep 2 * 3 * 70 = 420 bytes. `listCount` has to be the number of lists
    // the groups were counted with.
    std::filesystem::resize_file(HostPath(ChangeLogFile()),
                                 static_cast<std::uintmax_t>(groups) * listCount * kChangeLogRecordLength, ec);
    if (ec) Raise(Err::DW);
}

void DeleteChangeLog() { DeleteFile(ChangeLogFile()); }

void WorkList::Build(const FeeList& list)
{
    // Both members are reset before the file is looked for, so a missing list gives an empty work
    // list and no free slot.
    entries_.clear();
    freeSlot_ = 0;
    const std::string name = FeeListFile(list);
    if (!FileExists(name)) return;
    ScopedRecordFile f(name, kRecordLength);
    const long n = std::min<long>(RecordCount(f.no()), kMaxRecord);
    entries_.reserve(static_cast<std::size_t>(n));
    ProcedureCode c;
    for (long k = 1; k <= n; ++k) {
        ReadCode(f.no(), k, c);
        // A later deleted record replaces an earlier one: with 4 and 9 deleted, 9 is the free
        // slot. Kept copies and unreadable records match neither branch, so they are neither
        // listed nor offered for reuse.
        if (c.Deleted())
            freeSlot_ = static_cast<int>(k);
        else if (c.Live())
            entries_.push_back({IndexKey(c.Code), static_cast<int>(k)});
    }
    // The stable sort keeps entries with equal keys in record order.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const WorkEntry& a, const WorkEntry& b) { return a.Key < b.Key; });
}

bool WorkList::InUse(std::string_view code, int except) const
{
    // Keys are compared, not full codes, so the code goes through the same IndexKey as the
    // entries. Records start at 1, so an `except` of 0 leaves none out.
    const std::string key = IndexKey(code);
    for (const WorkEntry& e : entries_)
        if (e.Key == key && e.Record != except) return true;
    return false;
}

int WorkList::Find(int rec) const
{
    // The entries are ordered by key and not by record number, so the search has to go through
    // them one by one.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Record == rec) return static_cast<int>(i);
    return -1;
}

void WorkList::Append(std::string_view code, int rec) { entries_.push_back({IndexKey(code), rec}); }

void WorkList::Rename(int rec, std::string_view code)
{
    const int i = Find(rec);
    // A renamed entry keeps its position although its key may now sort elsewhere, so the list must
    // not be searched as if it were fully sorted.
    if (i >= 0)
        entries_[static_cast<std::size_t>(i)].Key = IndexKey(code);
    else
        Append(code, rec);
}

void WorkList::Remove(int rec)
{
    const int i = Find(rec);
    // Erasing moves the later entries down by one, so positions taken from Find before this call
    // no longer hold.
    if (i >= 0) entries_.erase(entries_.begin() + i);
}

std::string WorkList::FileName() { return CodeListFile(kWorkListName); }

void WorkList::Save() const
{
    const int f = FreeFileNumber();
    // The file is created anew, so no records of a longer earlier list remain after the last
    // entry.
    CreateRecordFile(FileName(), kWorkListRecordLength, f);
    FileCloser closer(f);
    long k = 0;
    for (const WorkEntry& e : entries_) schema::WriteSchema(f, ++k, e);
    CloseFile(f);
}

void WorkList::Discard() { DeleteFile(FileName()); }

}  // namespace qx::proccodes
