// The rebuild of the alphabetised list: one pass over the patient master
// into the group files, then each group sorted in memory or by runs and a
// merge, ":ALPHA" written in group order, every file renamed into place.
#include "patients/alphalist.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <queue>

#include "common/files.h"
#include "common/recfile.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"

namespace qx::patients {

namespace {

constexpr std::string_view kTemporarySuffix = ".$$$";
// RunFile builds run names from this prefix and RemoveAlphabetiseWork finds leftovers by it plus
// digits, so the two must keep to the same pattern.
constexpr std::string_view kRunPrefix = "ALFA";
// Runs merged at once: the run files open beside the group file, ":ALPHA"
// and the run a wider merge writes stay well inside the file numbers.
constexpr std::size_t kMergeWidth = 16;

// A line with its sort key (the line in upper case).
struct Keyed {
    std::string key;
    std::string line;
};

Keyed KeyOf(std::string line)
{
    // Braced initialisers are evaluated left to right, so UCase reads the line before it is moved
    // away. Reordering the fields of Keyed would break this.
    Keyed k{UCase(line), std::move(line)};
    return k;
}

// Keys decide first and the stored line breaks ties: "SMITH" and "Smith" share a key, and "SMITH"
// comes first because 'M' sorts below 'm'. Only identical lines compare as equal.
bool Before(const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.line < b.line; }

std::string RunFile(long n) { return AlphaFile(":" + std::string(kRunPrefix) + std::to_string(n)); }

// The ":PMAS" record number a group line names (its number from column 33).
double RecordOfLine(std::string_view line) { return static_cast<double>(RecordOfPatient(static_cast<long>(Val(Mid(line, 33))))); }

// Where the sorted lines of a group go: its file from record 1 and ":ALPHA".
struct SortedSink {
    int groupNo = 0;
    int alphaNo = 0;
    // Restarts at 1 for each group, while alphaNext points at the caller's counter, so ":ALPHA"
    // runs on from one group to the next.
    long next = 1;
    long* alphaNext = nullptr;
    Loc loc;

    void Put(const std::string& line)
    {
        WriteRecord(groupNo, next++, "s", {line}, loc);
        WriteRecord(alphaNo, (*alphaNext)++, "r", {RecordOfLine(line)}, loc);
    }
};

// A sorted run being read.
struct RunReader {
    int no = 0;
    Keyed head;
    bool done = false;

    void Next(Loc loc)
    {
        std::string line;
        // A read that TrapFile catches ends the run. The head then keeps its previous line, so
        // done must be tested before the head is used.
        if (!TrapFile(no, [&] { ReadFields(no, "s", {line}, loc); }))
            done = true;
        else
            head = KeyOf(std::move(line));
    }
};

// Merges the run files into `put` (each line once, in order), deleting them.
template <class Put>
void MergeRuns(const std::vector<std::string>& runs, Put&& put, Loc loc)
{
    std::vector<RunReader> readers(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        readers[i].no = FreeFileNumber(loc);
        OpenRecordFile(runs[i], 0, readers[i].no, 1, 0, loc);
        readers[i].Next(loc);
    }
    // std::priority_queue keeps its greatest element on top, so the comparison is turned round to
    // bring the smallest line up first.
    auto later = [&](std::size_t a, std::size_t b) { return Before(readers[b].head, readers[a].head); };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
    for (std::size_t i = 0; i < readers.size(); ++i)
        if (!readers[i].done) heap.push(i);
    while (!heap.empty()) {
        const std::size_t i = heap.top();
        heap.pop();
        put(readers[i].head.line);
        // The heap compares through the readers' heads, so a head may change only while its index
        // is out of the heap: pop, write, advance, then push again.
        readers[i].Next(loc);
        if (!readers[i].done) heap.push(i);
    }
    // Reached only when the merge succeeds. If something throws earlier, the run files stay on the
    // drive until RemoveAlphabetiseWork deletes them.
    for (RunReader& r : readers) CloseAndDelete(r.no, loc);
}

std::vector<Keyed> ReadGroupLines(int no, long from, long count, Loc loc)
{
    std::vector<Keyed> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (long k = from; k < from + count; ++k) {
        std::string line;
        ReadRecord(no, k, "s", {line}, loc);
        lines.push_back(KeyOf(std::move(line)));
    }
    std::sort(lines.begin(), lines.end(), Before);
    return lines;
}

// Sorts the `count` lines of the open group file in place and appends
// their records to ":ALPHA".
void SortGroup(int groupNo, long count, long capacity, int alphaNo, long& alphaNext, long& runNumber,
               Loc loc)
{
    SortedSink sink{groupNo, alphaNo, 1, &alphaNext, loc};
    // All lines are in memory before the first one is written back, so the group file can be
    // overwritten from record 1.
    if (count <= capacity) {
        const std::vector<Keyed> lines = ReadGroupLines(groupNo, 1, count, loc);
        for (const Keyed& k : lines) sink.Put(k.line);
        return;
    }
    std::vector<std::string> runs;
    // With 2500 lines and a capacity of 1000, runs start at records 1, 1001 and 2001, and the last
    // holds 500 lines. The capacity must be positive, or the loop would never advance.
    for (long from = 1; from <= count; from += capacity) {
        const std::vector<Keyed> lines = ReadGroupLines(groupNo, from, std::min(capacity, count - from + 1), loc);
        // The number is shared by all groups and merge passes of a rebuild, so no run name is used
        // twice.
        runs.push_back(RunFile(++runNumber));
        const int no = FreeFileNumber(loc);
        CreateWorkRecordFile(runs.back(), 0, no, kDataFileMode, loc);
        for (const Keyed& k : lines) WriteLine(no, "s", {k.line}, loc);
        // The run has to be closed here because MergeRuns opens it again by name.
        CloseFile(no, loc);
    }
    // More runs than a merge takes at once: merge them a width at a time
    // into longer runs first.
    while (runs.size() > kMergeWidth) {
        std::vector<std::string> longer;
        for (std::size_t i = 0; i < runs.size(); i += kMergeWidth) {
            const std::vector<std::string> part(runs.begin() + static_cast<std::ptrdiff_t>(i),
                                                runs.begin() + static_cast<std::ptrdiff_t>(std::min(runs.size(), i + kMergeWidth)));
            longer.push_back(RunFile(++runNumber));
            const int no = FreeFileNumber(loc);
            CreateWorkRecordFile(longer.back(), 0, no, kDataFileMode, loc);
            MergeRuns(part, [&](const std::string& line) { WriteLine(no, "s", {line}, loc); }, loc);
            CloseFile(no, loc);
        }
        runs = std::move(longer);
    }
    // By now every line of the group is in a run file, so the sink may overwrite the group file
    // while the merge is going on.
    MergeRuns(runs, [&](const std::string& line) { sink.Put(line); }, loc);
}

void RenameIntoPlace(const std::string& file, Loc loc)
{
    if (!RenameFile(TemporaryOf(file), file))
        RaiseWithDetail(Err::DW, 0, file + " could not be replaced by its rebuilt copy", loc);
}

}  // namespace

std::string AlphaListFile() { return AlphaFile(kAlphaList); }

std::string TemporaryOf(std::string_view file) { return std::string(file) + std::string(kTemporarySuffix); }

bool GroupLineBefore(std::string_view a, std::string_view b)
{
    return Before(KeyOf(std::string(a)), KeyOf(std::string(b)));
}

std::vector<std::string> AlphabetisedFiles()
{
    // Covers only the files with fixed names; run files vary in number and are searched for
    // separately by RemoveAlphabetiseWork.
    std::vector<std::string> files;
    for (int g = 0; g < kGroupCount; ++g) files.push_back(GroupFileName(g));
    files.push_back(AlphaListFile());
    files.push_back(ControlFileName());
    return files;
}

void RemoveAlphabetiseWork(Loc loc)
{
    for (const std::string& f : AlphabetisedFiles())
        if (FileExists(TemporaryOf(f))) DeleteFile(TemporaryOf(f));
    RemoveStaleReplacements(HostPath(TemporaryOf(ControlFileName())));
    // Run files: every ":ALFA" + digits on the drive.
    const std::string probe = HostPath(RunFile(1));
    if (probe.empty()) Raise(Err::OE, 0, loc);
    const std::filesystem::path dir = std::filesystem::path(probe).parent_path();
    // Names are gathered first and deleted after the loop, so the directory does not change while
    // it is being iterated.
    std::vector<std::string> stale;
    std::error_code ec;
    // With the error code passed, a directory that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
        const std::string name = e.path().filename().string();
        // At least one digit must follow the prefix: "ALFA12" is taken, while "ALFA" and "ALFA1X"
        // are left alone.
        if (name.size() <= kRunPrefix.size() || name.compare(0, kRunPrefix.size(), kRunPrefix) != 0) continue;
        if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kRunPrefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; }))
            stale.push_back(name);
    }
    for (const std::string& name : stale) DeleteFile(AlphaFile(":" + name));
}

long long SortMemory()
{
    long long memory = kSortMemoryBound;
    if (const char* v = std::getenv(std::string(kSortMemoryVariable).c_str())) {
        char* end = nullptr;
        const long long n = std::strtoll(v, &end, 10);
        // The whole value must be a decimal number from 0 to below the bound, otherwise the bound
        // stands: "600" is accepted, "600K" is ignored.
        if (end != v && *end == '\0' && n >= 0 && n < memory) memory = n;
    }
    return memory;
}

// A memory of 3662 gives 162 / 54 = 3 lines. At 600 the quotient is negative and the minimum of 2
// applies.
long SortCapacity(long long memory) { return static_cast<long>(std::max(2LL, (memory - 3500) / 54)); }

AlphabetiseOutcome Alphabetise(std::string_view workDate, long capacity, const AlphabetiseProgress& progress,
                               Loc loc)
{
    return AtCallersLine(loc, [&] {
        RemoveAlphabetiseWork();
        AlphabetiseOutcome out;
        ControlFile& c = out.control;
        std::array<int, kGroupCount> groupNo{};
        // Patients come in record order, not by letter, so all group files stay open throughout
        // the pass over the master.
        for (int g = 0; g < kGroupCount; ++g) {
            groupNo[static_cast<std::size_t>(g)] = FreeFileNumber();
            CreateWorkRecordFile(TemporaryOf(GroupFileName(g)), kGroupLineLength,
                                 groupNo[static_cast<std::size_t>(g)]);
        }
        {
            PatientMaster m;
            const PmasHeader h = m.ReadHeader();
            // Patient records start at 2, and the header's pmas is one past the last of them.
            for (long rec = 2; rec < h.pmas; ++rec) {
                if (progress.reading) progress.reading(PatientOfRecord(rec));
                std::string text;
                // A record the file does not hold (a header ahead of it) is
                // counted as no patient, like a deleted one.
                if (!TrapFile(m.no(), [&] { text = m.ReadText(rec); }) || text == kDeletedText) {
                    ++c.deleted;
                    continue;
                }
                const PatientRecord r = PatientRecord::FromText(text);
                const int g = GroupOfName(r.name);
                if (g < 0) {
                    ++c.deleted;
                    continue;
                }
                // A counter is the next record number to write in its group file: 1 means an empty
                // group, 5 means four lines.
                auto& counter = c.counters[static_cast<std::size_t>(g)];
                WriteRecord(groupNo[static_cast<std::size_t>(g)], counter++, "s",
                            {GroupLine(r, PatientOfRecord(rec))});
            }
        }
        // The sort opens the group files again one at a time, which leaves file numbers free for
        // the runs.
        for (int no : groupNo) CloseFile(no);
        out.listed = std::any_of(c.counters.begin(), c.counters.end(), [](long n) { return n > 1; });
        if (!out.listed) {
            // Nothing has been renamed yet, so dropping the temporaries leaves the old lists in
            // force.
            RemoveAlphabetiseWork();
            return out;
        }

        const int alphaNo = FreeFileNumber();
        CreateWorkRecordFile(TemporaryOf(AlphaListFile()), kAlphaListLength, alphaNo);
        long alphaNext = 1, runNumber = 0;
        for (int g = 0; g < kGroupCount; ++g) {
            if (progress.sorting) progress.sorting(g);
            const long count = c.counters[static_cast<std::size_t>(g)] - 1;
            // An empty group needs no sorting, but its empty temporary is still renamed below, so
            // an old list of that letter does not survive.
            if (count == 0) continue;
            const int no = FreeFileNumber();
            OpenRecordFile(TemporaryOf(GroupFileName(g)), kGroupLineLength, no);
            SortGroup(no, count, capacity, alphaNo, alphaNext, runNumber, Loc::current());
            CloseFile(no);
        }
        CloseFile(alphaNo);
        c.flag = "NEW";
        c.date = std::string(workDate);
        // Written once the counters are final, and still under the temporary name.
        WriteControl(c, TemporaryOf(ControlFileName()));

        // A rename that fails raises at once, so ":CONTROL" is replaced only after every other
        // file has been.
        for (int g = 0; g < kGroupCount; ++g) RenameIntoPlace(GroupFileName(g), Loc::current());
        RenameIntoPlace(AlphaListFile(), Loc::current());
        RenameIntoPlace(ControlFileName(), Loc::current());
        return out;
    });
}

}  // namespace qx::patients
