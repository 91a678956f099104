// The fee re-index and the logging of a change.
#include "patients/feereindex.h"

#include <climits>
#include <unordered_map>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/schema.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "reflists/codeindex.h"

namespace qx::proccodes {

namespace {

// The progress number is refreshed every so many charges.
constexpr long kProgressEvery = 500;
// Fewer commas than this mark a charge record damaged.
constexpr int kChargeCommas = 6;

std::string JournalFile() { return CodeListFile(kJournalName); }

void DeleteJournal() { DeleteFile(JournalFile()); }

bool PatientFilesExist() { return FileExists(patients::PatientFile(patients::kPmas)); }

// The next free charge record: the boundary of a change logged now. Without
// patient files there are no charges.
long NextFreeCharge()
{
    if (!PatientFilesExist()) return 1;
    patients::PatientMaster master;
    return master.ReadHeader().trans;
}

void ShowScreen()
{
    ClearScreen();
    PrintAt(10, 20, "R e - i n d e x i n g   N e w   F e e s");
    Flush();
}

void PressReturn(int row)
{
    PositionCursorAt(row, 10);
    WaitForReturn("Press RETURN to continue:");
}

// A changed code: its group of log records and the copy its old charges get.
struct Group {
    std::size_t first = 0;   // index of its first log record
    int oldRecord = 0;
    long boundary = LONG_MAX;  // only charges below it took the old values
    long copy = 0;           // record of the kept copy, 0 while none
};

// A journal record, "l".
struct JournalNumber {
    long Value = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        return std::tuple{schema::L(r.Value)};
    }
};

// The journal: the copies' first record (0 when not fixed yet) and the
// boundary of each group. A boundary that cannot be read moves every charge
// of the code, as a log without boundaries would.
long ReadJournal(std::vector<Group>& groups)
{
    long base = 0;
    const std::string name = JournalFile();
    if (!FileExists(name)) return 0;
    ScopedRecordFile f(name, kJournalRecordLength);
    const long n = RecordCount(f.no());
    if (n >= 1) TrapAny([&] { base = schema::ReadSchema<JournalNumber>(f.no(), 1).Value; });
    for (std::size_t g = 0; g < groups.size(); ++g) {
        long b = 0;
        if (static_cast<long>(g) + 2 <= n && !TrapAny([&] { b = schema::ReadSchema<JournalNumber>(f.no(), static_cast<long>(g) + 2).Value; }) &&
            b > 0)
            groups[g].boundary = b;
    }
    return base;
}

void WriteJournalBase(long base)
{
    ScopedRecordFile f(JournalFile(), kJournalRecordLength);
    schema::WriteSchema(f.no(), 1, JournalNumber{base});
    f.Close();
}

// Field 2 of a charge record: where it stands in the raw text. False when
// the first field does not end.
bool ProcedureField(std::string_view raw, std::size_t& begin, std::size_t& end)
{
    std::size_t i = 0;
    while (i < raw.size() && raw[i] == ' ') ++i;
    if (i < raw.size() && raw[i] == '"') {
        const std::size_t close = raw.find('"', i + 1);
        if (close == std::string_view::npos) return false;
        i = close + 1;
    }
    const std::size_t comma = raw.find(',', i);
    if (comma == std::string_view::npos) return false;
    begin = comma + 1;
    end = raw.find(',', begin);
    return end != std::string_view::npos;
}

struct Damage {
    long count = 0, first = 0, last = 0;
    void Note(long rec)
    {
        if (count++ == 0) first = rec;
        last = rec;
    }
};

// Writes the kept copies of the groups that got one to every list, each
// list's own old values; a list shorter than the copy's record is filled up
// with deleted records first, so no record of a list is left unwritten.
void WriteCopies(const std::vector<Group>& groups, const std::vector<LogRecord>& log,
                 const std::vector<const FeeList*>& lists)
{
    for (std::size_t i = 0; i < lists.size(); ++i) {
        ScopedRecordFile f(FeeListFile(*lists[i]), kRecordLength);
        long count = RecordCount(f.no());
        for (const Group& g : groups) {
            if (g.copy == 0) continue;
            while (count + 1 < g.copy) WriteDeleted(f.no(), ++count);
            ProcedureCode c = log[g.first + i].Old;
            c.Code = CopyCode(c.Code);
            WriteCode(f.no(), g.copy, c);
            count = std::max(count, g.copy);
        }
        f.Close();
    }
}

enum class Pass { kDone, kNoNumbers };

// Reads every charge once and writes the charge file anew into `out`: a
// charge below its code's boundary that names a changed code's old record
// names the code's copy instead (field 2 only; every other byte as it was).
// The copies get record numbers from `next` on, in the order their first
// charge is met.
Pass RewriteCharges(long nextFree, std::vector<Group>& groups, long next, Damage& damage, FileReplacement& out)
{
    std::unordered_map<int, std::vector<std::size_t>> byRecord;
    for (std::size_t g = 0; g < groups.size(); ++g) byRecord[groups[g].oldRecord].push_back(g);

    constexpr std::size_t kText = patients::kTransrecLength - 2;
    constexpr std::size_t kChunk = 1 << 16;
    ScopedRecordFile charges(patients::TransactionFile(patients::kTransrec), patients::kTransrecLength);
    const long count = RecordCount(charges.no());
    std::string raw, buffer;
    patients::ChargeItem charge;
    buffer.reserve(kChunk + patients::kTransrecLength);
    for (long c = 1; c <= count; ++c) {
        if (c % kProgressEvery == 0 || c == count) {
            PrintAt(12, 30, std::to_string(c) + "   ");
            Flush();
        }
        ReadRawRecord(charges.no(), c, raw);
        if (c < nextFree) {
            int commas = 0;
            for (char ch : raw) commas += ch == ',';
            std::size_t begin = 0, end = 0;
            if (commas < kChargeCommas || !ProcedureField(raw, begin, end) ||
                TrapAny([&] { schema::DecodeSchema(raw, charge); })) {
                damage.Note(c);
            } else if (auto it = byRecord.find(charge.procedure); it != byRecord.end()) {
                for (std::size_t g : it->second) {
                    if (groups[g].boundary <= c) continue;
                    if (groups[g].copy == 0) {
                        if (next > kMaxRecord) return Pass::kNoNumbers;
                        groups[g].copy = next++;
                    }
                    raw.replace(begin, end - begin, std::to_string(groups[g].copy));
                    // The record's padding gives way to the longer number.
                    const std::size_t text = raw.find_last_not_of(' ') + 1;
                    if (text > kText) Raise(Err::ER, charges.no());
                    raw.resize(kText, ' ');
                    break;
                }
            }
        }
        buffer += raw;
        buffer += "\r\n";
        if (buffer.size() >= kChunk) {
            if (!out.Write(buffer)) Raise(Err::DW);
            buffer.clear();
        }
    }
    if (!buffer.empty() && !out.Write(buffer)) Raise(Err::DW);
    return Pass::kDone;
}

void ShowDamage(const Damage& d)
{
    PrintAt(14, 1, "WARNING:  EF and/or RE ERRORS were found in the TRANSREC file from");
    PrintAt(15, 1, "          records " + std::to_string(d.first) + " to " + std::to_string(d.last) + ".");
    PrintAt(16, 1, "          Please run the following VMRDOC utilities:");
    PrintAt(17, 1, "               POSTMEND.  Run on all patients.");
    PrintAt(18, 1, "               QUOLSET.  Run on TRANSREC.");
    PressReturn(20);
}

// Gives the patient-file lock back when the re-index ends normally.

}  // namespace

void NoteChange(const std::vector<LogRecord>& group)
{
    const std::string name = JournalFile();
    // A journal is begun with the log; the boundary of group g stands at
    // record g + 1.
    const bool fresh = !ReindexDue() || !FileExists(name);
    const long groupsBefore = ReindexDue() ? static_cast<long>(ReadChangeLog().size() / group.size()) : 0;
    {
        const int f = FreeFileNumber();
        if (fresh)
            CreateRecordFile(name, kJournalRecordLength, f);
        else
            OpenRecordFile(name, kJournalRecordLength, f);
        FileCloser closer(f);
        if (fresh) schema::WriteSchema(f, 1, JournalNumber{0});
        schema::WriteSchema(f, groupsBefore + 2, JournalNumber{NextFreeCharge()});
        CloseFile(f);
    }
    AppendChangeLog(group);
}

ReindexResult ReindexPostedCharges(const std::vector<const FeeList*>& lists)
{
    if (!ReindexDue()) {
        DeleteJournal();
        return ReindexResult::kNothingDue;
    }
    const std::vector<LogRecord> log = ReadChangeLog();
    if (log.empty()) {
        // A log is made by the first change it records: an empty one is
        // left over and due nothing.
        DeleteChangeLog();
        DeleteJournal();
        return ReindexResult::kNothingDue;
    }
    const LogShape shape = ShapeOfLog(log, lists);
    ShowScreen();
    if (!shape.Fits) {
        PrintAt(13, 10, "THE LOG OF CHANGED PROCEDURE CODES DOES NOT FIT THE CODE LISTS.");
        PrintAt(14, 10, "NOTHING HAS BEEN RE-INDEXED; THE LOG IS KEPT.");
        PressReturn(16);
        return ReindexResult::kLogUnusable;
    }
    // A last group cut short was being logged when the program stopped:
    // nothing of that change was written yet.
    if (shape.CutShort > 0) DropCutShortGroup(shape.Groups, lists.size());
    if (shape.Groups == 0) {
        DeleteChangeLog();
        DeleteJournal();
        return ReindexResult::kNothingDue;
    }

    std::vector<Group> groups(static_cast<std::size_t>(shape.Groups));
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].first = g * lists.size();
        groups[g].oldRecord = log[groups[g].first].Record;
    }
    const long fixedBase = ReadJournal(groups);

    // The charges are read and rewritten under the patient-file lock, so no
    // posting, reversal or finance charge rewrites one meanwhile.
    HeldLock patientLock;
    long nextFree = 1;
    if (PatientFilesExist()) {
        LockScheme scheme = StandardLockScheme(patients::kPatientLockGroup);
        scheme.unsuccessful = "UNSUCCESSFUL ACCESS TO PATIENT FILES";
        patientLock = AcquireLock(patients::kPatientLock, scheme);
        if (!patientLock) {
            // Copies may already stand in some lists: until the re-index
            // is finished no code may be added where they go.
            return fixedBase > 0 ? ReindexResult::kUnfinished : ReindexResult::kKept;
        }
        nextFree = NextFreeCharge();
    }
    const bool charges = nextFree > 1 && FileExists(patients::TransactionFile(patients::kTransrec));
    Damage damage;
    if (charges) {
        const long base = fixedBase > 0 ? fixedBase : NextRecordNumber(lists);
        PrintAt(12, 10, "Charge record #");
        FileReplacement out(HostPath(patients::TransactionFile(patients::kTransrec)));
        if (!out.ok()) Raise(Err::DW);
        if (RewriteCharges(nextFree, groups, base, damage, out) == Pass::kNoNumbers) {
            patientLock.Release();
            PrintAt(14, 10, "NO RECORD NUMBERS ARE LEFT FOR THE OLD FEES OF CHANGED CODES.");
            PrintAt(15, 10, "NOTHING HAS BEEN RE-INDEXED; THE LOG IS KEPT.");
            PressReturn(17);
            return ReindexResult::kKept;
        }
        // The copies exist in every list before the first charge names one.
        WriteJournalBase(base);
        WriteCopies(groups, log, lists);
        if (!out.Commit()) Raise(Err::DW);
    }
    // The boundaries keep a rerun from moving what is posted from now on.
    patientLock.Release();
    DeleteChangeLog();
    DeleteJournal();
    if (damage.count > 0) ShowDamage(damage);
    return ReindexResult::kDone;
}

}  // namespace qx::proccodes
