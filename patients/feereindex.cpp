// The fee re-index and the logging of a change.
#include "patients/feereindex.h"

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"
#include "reflists/codeindex.h"

namespace qx::proccodes {

namespace {

std::string JournalFile() { return CodeListFile(kJournalName); }

void DeleteJournal() { DeleteFile(JournalFile()); }

// The next free charge record now: the boundary of a change logged now.
// Without patient files there are no charges.
long ChargeBoundary()
{
    if (!FileExists(patients::PatientFile(patients::kPmas))) return 1;
    patients::PatientMaster master;
    return master.ReadHeader().trans;
}

// True when charges may have been posted.
bool ChargesPosted()
{
    return ChargeBoundary() > 1 && FileSize(patients::TransactionFile(patients::kTransrec)) > 0;
}

void ShowScreen()
{
    ClearScreen();
    PrintAt(10, 20, "R e - i n d e x i n g   N e w   F e e s");
    Flush();
}

void WaitForReturn(int row)
{
    PositionCursorAt(row, 10);
    InputLine("Press RETURN to continue:");
}

}  // namespace

void NoteChange(const std::vector<LogRecord>& group)
{
    const std::string name = JournalFile();
    const bool fresh = !ReindexDue() || !FileExists(name);
    const long groupsBefore = fresh ? 0 : static_cast<long>(ReadChangeLog().size() / group.size());
    {
        const int f = FreeFileNumber();
        if (fresh)
            CreateRecordFile(name, kJournalRecordLength, f);
        else
            OpenRecordFile(name, kJournalRecordLength, f);
        FileCloser closer(f);
        if (fresh) WriteRecord(f, 1, "l", {0});
        WriteRecord(f, groupsBefore + 2, "l", {ChargeBoundary()});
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
        WaitForReturn(16);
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
    if (ChargesPosted()) {
        PrintAt(13, 10, "THE POSTED CHARGES CANNOT BE RE-INDEXED YET; THE LOG IS KEPT.");
        WaitForReturn(15);
        return ReindexResult::kKept;
    }
    // No charges are posted yet: no copies are needed.
    DeleteChangeLog();
    DeleteJournal();
    return ReindexResult::kDone;
}

}  // namespace qx::proccodes
