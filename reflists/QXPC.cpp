// Procedure codes: views, prints, adds, changes and deletes the codes of the
// standard list and the fee-schedule lists. Changes and deletions are logged
// with the old values; the re-index then re-points the charges posted before
// them to kept copies that hold those values. Leaves through the index
// rebuild with the list lock held.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/numfmt.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/codeindex.h"
#include "reflists/codelist.h"
#include "patients/feereindex.h"
#include "reflists/proccodes.h"
#include "reflists/indexrebuild.h"

namespace {

using namespace qx;
namespace pc = qx::proccodes;

constexpr std::string_view kTitle = "P r o c e d u r e   C o d e s";
constexpr int kPageLines = 16;
constexpr int kPrintLines = 50;

// The run's state: the existing lists, the chosen one and its work list.
struct Run {
    std::vector<const pc::FeeList*> lists;
    const pc::FeeList* list = nullptr;
    pc::WorkList work;
    long nextRecord = 1;  // record number of a new code when no slot is free
    HeldLock lock;        // the list lock, for the whole run
};
Run g_run;

void ShowHeader()
{
    ClearScreen();
    PrintAt(1, 25, kTitle);
    if (g_run.list) PrintAt(2, 1, "INSURANCE TYPE: " + std::string(g_run.list->Code));
}

std::string Ask(int row, int col, std::string_view prompt, int width)
{
    PositionCursorAtAndClearLine(row, col);
    return Normalised(EnterFieldWithHelp(prompt, width));
}

// ---------------------------------------------------------------------------
// The list and its work list.

void BuildWorkList()
{
    ShowHeader();
    PrintAt(11, 15, "A   F E W   M O M E N T S   P L E A S E   ");
    PrintAt(13, 15, "(I'm arranging these codes into numerical order.)  ");
    Flush();
    g_run.work.Build(*g_run.list);
    g_run.work.Save();
    g_run.nextRecord = pc::NextRecordNumber(g_run.lists);
}

void ChooseList()
{
    std::string codes;
    for (const pc::FeeList* l : g_run.lists) codes += (codes.empty() ? "" : ",") + std::string(l->Code);
    g_run.list = nullptr;
    for (;;) {
        ShowHeader();
        std::string answer =
            Ask(10, 1, "Enter the procedure code list you wish to work with (" + codes + "): ", 2);
        if (answer.empty()) answer = "ST";
        for (const pc::FeeList* l : g_run.lists)
            if (l->Code == answer) g_run.list = l;
        if (g_run.list) break;
    }
    BuildWorkList();
}

// Reads record `rec` of every existing list (an empty code where a list is
// shorter).
std::vector<pc::ProcedureCode> ReadAllLists(int rec)
{
    std::vector<pc::ProcedureCode> out;
    for (const pc::FeeList* l : g_run.lists) {
        pc::ProcedureCode c;
        ScopedRecordFile f(pc::FeeListFile(*l), pc::kRecordLength);
        pc::ReadCode(f.no(), rec, c);
        out.push_back(c);
    }
    return out;
}

// The chosen list's place among the existing lists.
std::size_t ChosenIndex()
{
    return static_cast<std::size_t>(std::find(g_run.lists.begin(), g_run.lists.end(), g_run.list) -
                                    g_run.lists.begin());
}

// ---------------------------------------------------------------------------
// View and Print.

// One line of a listing: index, code, type of service, description, and the
// charge at column 64.
void ListLine(int rec, const pc::ProcedureCode& c)
{
    Print("  " + FormatUsing("####", {rec}) + ") " + ShownText(c.Code) + "   " +
          ShownText(Left(c.TypeOfService + "  ", 2)) + "   " + ShownText(c.Description) + " ");
    Tab(64);
    PrintLine(pc::ChargeText(c.Charge));
}

// The entries of the work list from position `from` that are still live in
// the chosen list, with their records, at most `count`.
struct Shown {
    int position;
    pc::ProcedureCode code;
};
std::vector<Shown> LiveFrom(int fileNo, int& from, int count)
{
    std::vector<Shown> out;
    const auto& e = g_run.work.Entries();
    while (from < static_cast<int>(e.size()) && static_cast<int>(out.size()) < count) {
        pc::ProcedureCode c;
        pc::ReadCode(fileNo, e[static_cast<std::size_t>(from)].Record, c);
        if (c.Live()) out.push_back({from, c});
        ++from;
    }
    return out;
}

// Moves from `at` to the first code of the work list not below `typed`.
int SeekCode(int at, std::string_view typed)
{
    std::string target(typed);
    if (target.size() < 5) target.resize(5, ' ');
    const auto& e = g_run.work.Entries();
    const int n = static_cast<int>(e.size());
    if (n == 0) return 0;
    at = std::min(std::max(at, 0), n - 1);
    if (e[static_cast<std::size_t>(at)].Key < target) {
        while (at < n - 1 && e[static_cast<std::size_t>(at)].Key < target) ++at;
    } else {
        while (at > 0 && e[static_cast<std::size_t>(at - 1)].Key >= target) --at;
    }
    return at;
}

// Pages through the chosen list. In `select` mode an index number or a code
// equal to a live code chooses that record (its number is returned); 0 when
// the user leaves.
int View(bool select)
{
    ScopedRecordFile f(pc::FeeListFile(*g_run.list), pc::kRecordLength);
    int start = 0;
    for (;;) {
        ShowHeader();
        int next = start;
        std::vector<Shown> page = LiveFrom(f.no(), next, kPageLines);
        int row = 4;
        for (const Shown& s : page) {
            PositionCursorAt(row++, 0);
            ListLine(g_run.work.Entries()[static_cast<std::size_t>(s.position)].Record, s.code);
        }
        // Whether any live code follows this page.
        int probe = next;
        const bool more = static_cast<int>(page.size()) == kPageLines && !LiveFrom(f.no(), probe, 1).empty();
        std::string answer;
        if (more) {
            answer = Ask(21, 1, "Enter Index #, Procedure Code, or Press RETURN to continue: ", 8);
        } else {
            PrintAt(21, 1, "End of List");
            answer = Ask(22, 1, "Enter Index # or Procedure Code (X to Exit): ", 8);
        }
        if (answer.empty()) {
            if (!more) return 0;
            start = next;
            continue;
        }
        if (answer == "X") return 0;
        if (std::optional<int> n = pc::IndexNumberOf(answer)) {
            if (select) return *n > 0 ? *n : -1;
            const int at = g_run.work.Find(*n);
            if (at >= 0) {
                start = at;
            } else {
                PositionCursorAtAndClearLine(kMessageLine, 1);
                pc::ShowNoSuchIndex(*n);
                PositionCursorAtAndClearLine(kMessageLine, 1);
            }
            continue;
        }
        if (select) {
            for (const pc::WorkEntry& e : g_run.work.Entries())
                if (e.Key == IndexKey(answer)) return e.Record;
        }
        start = SeekCode(start, answer);
    }
}

void PrintList()
{
    ShowHeader();
    if (Normalised(AskPrinterReady()) == "X") return;
    ShowHeader();
    PrintAt(12, 10, "---   P R I N T I N G   P R O C E D U R E   C O D E S   ---");
    Flush();
    ScopedRecordFile f(pc::FeeListFile(*g_run.list), pc::kRecordLength);
    int from = 0;
    std::vector<Shown> all = LiveFrom(f.no(), from, pc::kMaxRecord);
    PrinterOn();
    int page = 0;
    for (std::size_t i = 0; i < all.size() || page == 0; ++i) {
        if (i % kPrintLines == 0) {
            ++page;
            PrintListPageHeader(page, "INSURANCE TYPE: " + std::string(g_run.list->Code), kTitle,
                                " INDEX  PR. CODE  TOS   DESCRIPTION                                CHARGE");
        }
        if (i >= all.size()) break;
        ListLine(g_run.work.Entries()[static_cast<std::size_t>(all[i].position)].Record, all[i].code);
    }
    Print(FormFeed());
    PrinterOff();
}

// ---------------------------------------------------------------------------
// Add and Change: the fields of a code with a charge per list.

struct Entry {
    pc::ProcedureCode code;           // code, description, type of service
    std::vector<std::int64_t> charges;  // one per existing list
};

constexpr int kCodeRow = 5, kServiceRow = 7, kDescriptionRow = 9, kFirstChargeRow = 11;
constexpr int kFieldCol = 5;

int ChargeRow(std::size_t i) { return kFirstChargeRow + 2 * static_cast<int>(i); }

void ShowEntry(const Entry& e)
{
    ShowHeader();
    PrintAt(kCodeRow, 1, "1)  Enter PROCEDURE CODE number: " + ShownText(e.code.Code));
    PrintAt(kServiceRow, 1, "2)  Enter type of service: " + ShownText(e.code.TypeOfService));
    PrintAt(kDescriptionRow, 1, "3)  Enter description: " + ShownText(e.code.Description));
    for (std::size_t i = 0; i < g_run.lists.size(); ++i) {
        PrintAt(ChargeRow(i), 1,
                Str(static_cast<int>(i) + 4) + ")  Insurance type:  " + pc::InsuranceTypeName(*g_run.lists[i]));
        PrintAt(ChargeRow(i), 40, "Enter charge: " + pc::ChargeText(e.charges[i]));
    }
}

// Enters field `k` (1 code, 2 type of service, 3 description, 4.. charges).
// False when the code was cancelled.
bool EnterEntryField(Entry& e, int k)
{
    if (k == 1) {
        std::optional<std::string> code = pc::EnterProcedureCode(e.code.Code, kCodeRow, kFieldCol);
        if (!code) return false;
        e.code.Code = *code;
    } else if (k == 2) {
        e.code.TypeOfService = pc::EnterTypeOfService(e.code.TypeOfService, kServiceRow, kFieldCol);
    } else if (k == 3) {
        e.code.Description = pc::EnterDescription(e.code.Description, kDescriptionRow, kFieldCol);
    } else {
        const std::size_t i = static_cast<std::size_t>(k - 4);
        e.charges[i] = pc::EnterCharge(e.charges[i], ChargeRow(i), 40);
    }
    return true;
}

// Enters every field, then the summary until it is confirmed. False when the
// user cancelled at the code.
bool EnterAndConfirm(Entry& e)
{
    const int fields = 3 + static_cast<int>(g_run.lists.size());
    for (;;) {
        ShowEntry(e);
        for (int k = 1; k <= fields; ++k)
            if (!EnterEntryField(e, k)) return false;
        for (;;) {
            ShowEntry(e);
            const std::string a = Ask(21, 1, "Is all of the above correct? ", 2);
            if (IsYes(a)) return true;
            if (IsNo(a)) break;
            const int k = ValInt(a);
            if (k >= 1 && k <= fields && a == Str(k)) {
                if (!EnterEntryField(e, k)) return false;
            }
        }
    }
}

// Writes `rec` of every list with the entry's values; ":RVS" last, so a
// standard code never lacks a fee-list record.
void WriteEverywhere(int rec, const Entry& e)
{
    for (std::size_t i = g_run.lists.size(); i-- > 0;) {
        pc::ProcedureCode c = e.code;
        c.Charge = e.charges[i];
        ScopedRecordFile f(pc::FeeListFile(*g_run.lists[i]), pc::kRecordLength);
        pc::WriteCode(f.no(), rec, c);
        f.Close();
    }
}

void Add()
{
    if (g_run.nextRecord > ListLimitOfInstallation() && g_run.work.FreeSlot() == 0) {
        ShowHeader();
        PrintAt(12, 20, "The list of procedure codes is FULL ");
        Flush();
        Pause(3.4);
        return;
    }
    Entry e;
    e.charges.assign(g_run.lists.size(), 0);
    if (!EnterAndConfirm(e)) return;
    PositionCursorAtAndClearLine(22, 1);
    Print("      MAKING A PERMANENT RECORD -- ");
    Flush();
    if (g_run.work.InUse(e.code.Code)) {
        ShowOnMessageLine("SORRY, THIS PROCEDURE CODE IS ALREADY IN USE - ", 3);
        return;
    }
    const int slot = g_run.work.FreeSlot();
    const int rec = slot > 0 ? slot : static_cast<int>(g_run.nextRecord++);
    WriteEverywhere(rec, e);
    g_run.work.Append(e.code.Code, rec);
    g_run.work.Save();
    if (slot > 0) {
        // The next free slot: a deleted record below the one just used.
        int next = 0;
        ScopedRecordFile f(pc::FeeListFile(pc::kFeeLists[0]), pc::kRecordLength);
        for (int k = slot - 1; k >= 1 && next == 0; --k) {
            pc::ProcedureCode c;
            pc::ReadCode(f.no(), k, c);
            if (c.Deleted()) next = k;
        }
        g_run.work.SetFreeSlot(next);
    }
    PositionCursorAtAndClearLine(23, 1);
    PrintItems("ci", {"THE INDEX NUMBER FOR THIS PROCEDURE CODE IS", rec});
    Flush();
    Pause(3);
}

// The warning before a change or deletion. False on "X".
bool Warn(std::string_view doing)
{
    ShowHeader();
    PrintAt(8, 5, "WARNING: Please make sure you save a good back-up before");
    PrintAt(9, 5, doing);
    return Ask(10, 5, "         Press RETURN to continue (X to Exit)", 1) != "X";
}

// Chooses a record through View; false when the user left or the record is
// not a live code (the message shown).
bool ChooseRecord(std::string_view deletedMessage, int& rec, std::vector<pc::ProcedureCode>& old)
{
    rec = View(true);
    if (rec == 0) return false;
    ShowHeader();
    PositionCursorAt(12, 5);
    if (rec < 0 || rec > pc::ListRecordCount(*g_run.list)) {
        pc::ShowNoSuchIndex(rec < 0 ? 0 : rec);
        return false;
    }
    old = ReadAllLists(rec);
    if (!old[ChosenIndex()].Live()) {
        Print(deletedMessage);
        Flush();
        Pause(3);
        return false;
    }
    return true;
}

bool ConfirmChoice(int rec, const std::vector<pc::ProcedureCode>& old, std::string_view question)
{
    ShowHeader();
    PositionCursorAt(8, 0);
    ListLine(rec, old[ChosenIndex()]);
    PositionCursorAtAndClearLine(12, 5);
    return qx::Confirm(question);
}

// Logs the old values of record `rec` in every list, before anything of it
// is written.
void LogChange(int rec, const std::vector<pc::ProcedureCode>& old)
{
    std::vector<pc::LogRecord> group;
    for (std::size_t i = 0; i < g_run.lists.size(); ++i) group.push_back({g_run.lists[i]->Number, rec, old[i]});
    pc::NoteChange(group);
}

void Change()
{
    if (!Warn("         changing procedure code fees.")) return;
    int rec = 0;
    std::vector<pc::ProcedureCode> old;
    if (!ChooseRecord("SORRY, THAT PROCEDURE CODE HAS BEEN DELETED.", rec, old)) return;
    if (!ConfirmChoice(rec, old, "Is this the one you wish to CHANGE? ")) return;
    Entry e;
    e.code = old[0];
    for (const pc::ProcedureCode& c : old) e.charges.push_back(c.Charge);
    if (!EnterAndConfirm(e)) return;
    PositionCursorAtAndClearLine(22, 1);
    Print("      MAKING A PERMANENT RECORD --");
    Flush();
    if (g_run.work.InUse(e.code.Code, rec)) {
        ShowOnMessageLine("SORRY, THIS PROCEDURE CODE IS ALREADY IN USE --", 3);
        return;
    }
    bool changed = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        pc::ProcedureCode c = e.code;
        c.Charge = e.charges[i];
        if (c.Code != old[i].Code || c.Description != old[i].Description || c.Charge != old[i].Charge ||
            c.TypeOfService != old[i].TypeOfService)
            changed = true;
    }
    if (!changed) return;  // nothing to log: the old charges keep their record
    LogChange(rec, old);
    WriteEverywhere(rec, e);
    g_run.work.Rename(rec, e.code.Code);
    g_run.work.Save();
}

void Delete()
{
    if (!Warn("         deleting any procedure codes.")) return;
    int rec = 0;
    std::vector<pc::ProcedureCode> old;
    if (!ChooseRecord("SORRY, THAT PROCEDURE CODE HAS ALREADY BEEN DELETED.", rec, old)) return;
    if (!ConfirmChoice(rec, old, "Is this the one you wish to DELETE? ")) return;
    PositionCursorAtAndClearLine(14, 5);
    Print("I'M DELETING THIS PROCEDURE CODE NOW --       ");
    Flush();
    LogChange(rec, old);
    for (const pc::FeeList* l : g_run.lists) {
        ScopedRecordFile f(pc::FeeListFile(*l), pc::kRecordLength);
        pc::WriteDeleted(f.no(), rec);
        f.Close();
    }
    g_run.work.Remove(rec);
    g_run.work.Save();
}

// ---------------------------------------------------------------------------

// Leaves through the index rebuild, which takes the list lock over.
[[noreturn]] void Leave()
{
    pc::WorkList::Discard();
    ChainIndexRebuild({"PC"}, g_run.lock);
}

// Runs the re-index when one is due. An unusable log leaves the program.
void ReindexIfDue()
{
    const pc::ReindexResult r = pc::ReindexPostedCharges(g_run.lists);
    if (r == pc::ReindexResult::kLogUnusable || r == pc::ReindexResult::kUnfinished) Leave();
}

bool Menu()
{
    ShowHeader();
    PrintAt(5, 20, "What do you wish to do:");
    PrintAt(7, 25, "VU)  View Procedure Codes");
    PrintAt(8, 25, "PR)  Print-out Procedure Codes");
    PrintAt(9, 25, "AD)  Add Procedure Code");
    PrintAt(10, 25, "CH)  Change Procedure Code");
    PrintAt(11, 25, "DE)  Delete Procedure Code");
    const bool several = g_run.lists.size() > 1;
    if (several) PrintAt(12, 25, "CL)  Change Procedure Code List (Ins. type)");
    const std::string choice = Ask(15, 20, "    Please enter your choice:", 2);
    if (choice.empty()) return false;
    if (choice == "VU")
        View(false);
    else if (choice == "PR")
        PrintList();
    else if (choice == "AD")
        Add();
    else if (choice == "CH")
        Change();
    else if (choice == "DE")
        Delete();
    else if (choice == "CL" && several)
        ChooseList();
    return true;
}

void RunProgram()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ShowHeader();
    LockScheme scheme = StandardLockScheme(pc::kLockGroup);
    scheme.unsuccessful = "UNSUCCESSFUL ACCESS TO FILE";
    g_run.lock = AcquireLock(pc::kLockName, scheme);
    if (!g_run.lock) Chain(":QXMSLT");
    g_run.lists = pc::ExistingFeeLists();
    ReindexIfDue();
    ChooseList();
    while (Menu()) {
    }
    ReindexIfDue();
    Leave();
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXPC", [] { RunProgram(); }); }
