// The list-maintenance program of the diagnosis and drug codes.
#include "reflists/listmaint.h"

#include <string>

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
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
#include "reflists/listpage.h"
#include "reflists/indexrebuild.h"

namespace qx {

// The texts are matched to CodeListProgram by position, so their order matters. The empty eighth
// text means that a description over 27 characters is asked for again without a message.
const CodeListProgram kDiagnosisCodeProgram = {
    "QXIC",
    "IC",
    "I C D   D i a g n o s i s   C o d e s",
    "ICD Codes",
    "ICD Code",
    27,
    "Enter ICD description:            ",
    "",
    "Enter ICD CODE number: ",
    " #####\\)  &       & ",
    "Enter Index #, Name or Press RETURN to continue (X to Exit): ",
    "Enter the INDEX NUMBER of the ICD code you wish to CHANGE (X to exit):",
    "Enter the INDEX NUMBER of the ICD code you wish to DELETE (X to exit):",
    "The List of ICD Codes is FULL (",
    "The Index Number for this ICD is",
    "---   P R I N T I N G   I C D   C O D E S   ---",
    "I C D   D I A G N O S I S   C O D E S",
    " INDEX   ICD CODE      DESCRIPTION",
    "I'M DELETING THIS ICD CODE NOW --       ",
    "WAITING TO ACCESS ICD FILE - ",
};

// Same order of fields as the diagnosis row; here a name over 20 characters does get a message.
const CodeListProgram kDrugCodeProgram = {
    "QXDL",
    "DL",
    "D r u g   C o d e s",
    "Drug Codes",
    "Drug Code",
    20,
    "Enter DRUG NAME:                   ",
    "SORRY, ONLY 20 CHARACTERS ALLOWED - ",
    "Enter DRUG CODE:        ",
    "   ###\\)  &       & ",
    "Enter Index #, Name or Press RETURN to continue (X to Exit): ",
    "Enter the NUMBER of the DRUG CODE you wish to CHANGE (X to exit): ",
    "Enter the NUMBER of the DRUG CODE you wish to DELETE (X to exit): ",
    "The List of Drugs is FULL (",
    "The Index Number for this drug is",
    "---   P R I N T I N G   D R U G   C O D E S   ---",
    "D R U G   C O D E   L I S T",
    " INDEX   DRUG CODE     NAME",
    "I'M DELETING THIS DRUG CODE NOW --       ",
    "WAITING TO ACCESS DRUG FILE - ",
};

namespace {

constexpr std::string_view kMoment = "A   M O M E N T   P L E A S E   ";
constexpr int kMessageRow = 24;
// Entries printed under one page heading before the next page is begun.
constexpr int kPrintedLines = 50;

enum class Purpose { kView, kChange, kDelete };

class Program {
public:
    // The row is kept by reference and must outlive the program object. Its list code must be one
    // FindCodeList knows, since the result is dereferenced unchecked by design of the two fixed
    // rows.
    explicit Program(const CodeListProgram& row) : row_(row), list_(*FindCodeList(row.ListCode)) {}
    [[noreturn]] void Run();

private:
    void ShowTitle();
    std::string Line(int record, const CodeRecord& r);
    bool ReadListed(int record, CodeRecord& r);
    int Listing(Purpose why, int& pageStart);
    bool ValidIndexNumber(long n);
    bool EditRecord(CodeRecord& r, int self);
    void Add();
    void ChangeOrDelete(Purpose why);
    void PrintList();
    bool Warning(std::string_view verb);
    [[noreturn]] void Exit();

    const CodeListProgram& row_;
    const CodeList& list_;
    int file_ = 0;
    IndexFile index_;
    HeldLock lock_;  // the list's lock, for the whole run
};

std::string Answer(std::string_view prompt, int width = 0)
{
    return Trim(EnterField(prompt, width).text);
}

void Program::ShowTitle()
{
    ClearScreen();
    // Centres the title about column 40: the 19 characters of the drug title give 40 - 9, so it
    // starts in column 31.
    PositionCursorAt(1, 40 - static_cast<int>(row_.Title.size()) / 2);
    Print(row_.Title);
}

std::string Program::Line(int record, const CodeRecord& r)
{
    return FormatUsing(row_.LineMask, {record, r.Code, r.Text});
}

// The data record an index entry names; false when it cannot be read.
bool Program::ReadListed(int record, CodeRecord& r)
{
    // Numbers below 1 are refused before the file is touched; a failing read is trapped and also
    // gives false, so callers can skip the entry.
    if (record < 1) return false;
    return TrapFile(file_, [&] { r = ReadCodeRecord(file_, record); });
}

bool Program::ValidIndexNumber(long n)
{
    // The bound is the number of records in the file, so a deleted record's number passes here.
    // ChangeOrDelete rejects it after reading it.
    return n >= 1 && n <= RecordCount(file_);
}

// The listing for View (no choice) or the choice of a code.
int Program::Listing(Purpose why, int& pageStart)
{
    ListingPage how;
    how.PagePrompt = row_.PagePrompt;
    // For a view the choice prompt stays empty, and that is how ShowListing knows that no number
    // is to be chosen.
    if (why == Purpose::kChange) how.ChoicePrompt = row_.ChangePrompt;
    if (why == Purpose::kDelete) how.ChoicePrompt = row_.DeletePrompt;
    how.Title = [this] { ShowTitle(); };
    how.Show = [this](const IndexPlace& p, int row) {
        CodeRecord r;
        PositionCursorAt(row, 1);
        // An entry whose record cannot be read leaves its row blank and the listing goes on.
        if (ReadListed(p.Entry.DataRecord, r)) PrintStored(Line(p.Entry.DataRecord, r));
    };
    how.Exists = [this](long n) { return ValidIndexNumber(n); };
    return ShowListing(index_, how, pageStart);
}

// Steps 1 to 4 of an addition or a change: the code, the text and the
// confirmation. False when the user leaves with an empty code.
bool Program::EditRecord(CodeRecord& r, int self)
{
    // The record is overwritten only when both answers have been accepted. After a "no" it holds
    // the answers just given, so "S" then repeats those; in an addition "S" has nothing to repeat
    // on the first pass.
    for (;;) {
        ShowTitle();
        std::string code;
        for (;;) {
            PositionCursorAtAndClearLine(6, 10);
            FieldAnswer a = EnterOpenField(row_.CodePrompt, kListCodeLength);
            if (RefuseQuotes(a.text)) continue;
            std::string t = a.text;
            if (t == "S" || t == "s") {
                if (Trim(r.Code).empty()) continue;
                t = r.Code;
            }
            if (Trim(t).empty()) return false;
            if (t.size() > static_cast<std::size_t>(kListCodeLength)) {
                ShowOnMessageLine("SORRY, ONLY 7 CHARACTERS ALLOWED - ", 3);
                continue;
            }
            // The code is padded before the search and is stored in that same form. A change
            // passes its own record number as self, so that keeping the code is not taken for a
            // duplicate; an addition passes 0.
            code = PadCode(t);
            if (FindUsedCode(file_, code, self) != 0) {
                ShowOnMessageLine("SORRY, THIS CODE IS ALREADY USED. ", 3);
                continue;
            }
            break;
        }
        std::string text;
        for (;;) {
            PositionCursorAtAndClearLine(8, 10);
            FieldAnswer a = EnterOpenField(row_.TextPrompt, row_.TextWidth);
            if (RefuseQuotes(a.text)) continue;
            text = a.text;
            // "S" keeps the earlier text only if there is one; otherwise the letter itself becomes
            // the text. The code question differs: there "S" without an earlier code is asked
            // again.
            if ((text == "S" || text == "s") && !r.Text.empty()) text = r.Text;
            if (text.size() > static_cast<std::size_t>(row_.TextWidth)) {
                if (!row_.TextTooLong.empty()) ShowOnMessageLine(row_.TextTooLong, 3);
                continue;
            }
            break;
        }
        r.Code = code;
        r.Text = text;
        PositionCursorAt(11, 10);
        PrintStored(code + "    " + Left(text + std::string(static_cast<std::size_t>(row_.TextWidth), ' '),
                                   row_.TextWidth));
        if (AskYesOrNo([&] {
                PositionCursorAtAndClearLine(13, 10);
                return Answer("Is this correct?", 1);
            }))
            return true;
    }
}

void Program::Add()
{
    // Additions follow one another until the code is left empty or the list is full.
    for (;;) {
        CodeRecord r;
        if (!EditRecord(r, 0)) return;
        PositionCursorAt(15, 10);
        Print("MAKING A PERMANENT RECORD -- ");
        const int limit = ListLimitOfInstallation();
        // The search and the write both happen under the list lock held for the whole run, so
        // another program that takes this lock cannot claim the same record in between.
        const int slot = FindFreeRecord(file_, limit);
        // Slot 0 means there is no free record up to the limit; neither the list nor the index has
        // been touched.
        if (slot == 0) {
            PositionCursorAt(17, 10);
            Print(std::string(row_.FullMessage) + Str(limit) + ")");
            Pause(4);
            return;
        }
        WriteCodeRecord(file_, slot, r);
        // The entry is added after its record is written, so the index does not point at a record
        // still to be filled.
        InsertIndexEntry(index_, r.Text, slot);
        PositionCursorAt(17, 10);
        PrintItems("ci", {row_.IndexNumber, slot});
        PositionCursorAt(19, 10);
        Answer("Press RETURN when ready: ");
    }
}

// The warning before a change or a deletion; false when the user leaves.
bool Program::Warning(std::string_view verb)
{
    ShowTitle();
    PositionCursorAt(6, 5);
    Print("WARNING: " + std::string(verb) + " " + std::string(row_.Plural) + " may cause SYSTEM FAILURE.");
    PositionCursorAt(7, 5);
    Print("         PLEASE CONSULT MANUAL.");
    PositionCursorAt(8, 5);
    Print("         Enter X to Exit");
    PositionCursorAt(10, 5);
    // Only X leaves; RETURN or any other key goes on to the listing.
    return Normalised(Answer("", 1)) != "X";
}

void Program::ChangeOrDelete(Purpose why)
{
    const bool change = why == Purpose::kChange;
    if (!Warning(change ? "Changing" : "Deleting")) return;
    // Kept outside the loop, so after each change, deletion or refusal the listing reopens at the
    // page last shown.
    int pageStart = 0;
    for (;;) {
        const int n = Listing(why, pageStart);
        if (n == 0) return;
        CodeRecord r;
        const bool readable = ReadListed(n, r);
        PositionCursorAtAndClearLine(kMessageRow - 1, 1);
        // Unused numbers can still be typed at the prompt, so the record is checked here before it
        // is shown; the user then returns to the listing.
        if (!readable || r.Deleted()) {
            PrintItems("cic", {"INDEX #", n, change ? "HAS BEEN DELETED." : "ALREADY HAS BEEN DELETED."});
            Pause(3);
            continue;
        }
        ShowTitle();
        PositionCursorAt(6, 10);
        PrintStored(r.Code + "    " + r.Text);
        PositionCursorAt(8, 10);
        if (!IsYes(Answer(change ? "Is this the one you wish to CHANGE? "
                                 : "Is this the one you wish to DELETE? ",
                          1)))
            continue;
        if (change) {
            // Leaving the edit discards only the local copy; the stored record and its index entry
            // stay as they were.
            if (!EditRecord(r, n)) continue;
            PositionCursorAt(15, 10);
            Print("MAKING A PERMANENT RECORD -- ");
            WriteCodeRecord(file_, n, r);
            // Entries are placed by text, so a changed text may belong elsewhere: if record 12
            // goes from "ASTHMA" to "BRONCHITIS", its entry is removed by number and inserted
            // under the new text. Inserting without removing would list record 12 twice.
            RemoveIndexEntry(index_, n);
            InsertIndexEntry(index_, r.Text, n);
        } else {
            PositionCursorAt(10, 10);
            Print(row_.Deleting);
            // The record is overwritten in place and the file keeps its length, so the index
            // numbers of all other codes stay valid.
            schema::WriteSchema(file_, n, DeletedRecord<2>{});
            RemoveIndexEntry(index_, n);
        }
    }
}

void Program::PrintList()
{
    ShowTitle();
    // X leaves before the printer is switched on.
    if (Normalised(AskPrinterReady()) == "X") return;
    PositionCursorAt(16, 16);
    Print(row_.Printing);
    Flush();
    int page = 1, lines = 0;
    PrinterOn();
    PrintListPageHeader(page, "", row_.PrintTitle, row_.PrintHeading);
    // Walking the index rather than the file prints the codes in index order. Returning true keeps
    // the walk going, and an unreadable record is passed over without using up a line.
    index_.Walk([&](const IndexPlace& p) {
        CodeRecord r;
        if (!ReadListed(p.Entry.DataRecord, r)) return true;
        // Tested before printing, so 50 entries fit on one page and the 51st brings the heading of
        // page 2; a list of exactly 50 gets no empty second page.
        if (lines == kPrintedLines) {
            PrintListPageHeader(++page, "", row_.PrintTitle, row_.PrintHeading);
            lines = 0;
        }
        PrintLine(Line(p.Entry.DataRecord, r));
        ++lines;
        return true;
    });
    Print(FormFeed());
    PrinterOff();
}

void Program::Exit()
{
    ClearScreen();
    PositionCursorAt(12, 24);
    Print(kMoment);
    Flush();
    // The list and the index are closed before the chain, since the next program rebuilds that
    // index.
    CloseFile(file_);
    index_.Close();
    // indexMissing stays false, so the bare code, such as "IC", is passed on. The rebuild follows
    // every normal exit, even after a mere view.
    ChainIndexRebuild({std::string(row_.ListCode)}, lock_);
}

void Program::Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ClearScreen();
    PositionCursorAt(12, 24);
    Print(kMoment);
    LockScheme scheme = StandardLockScheme(list_.GroupName);
    scheme.waiting = std::string(row_.Waiting);
    scheme.unsuccessful = "UNSUCCESSFUL ACCESS TO FILE";
    lock_ = AcquireLock(list_.LockName, scheme);
    // Without the lock nothing has been opened yet, so the program simply chains away.
    if (!lock_) Chain(":QXMSLT");

    // The index is tried before the list is opened. If it fails, the request carries the "X", for
    // example "DLX", and the menu is never shown.
    if (!index_.Open(CodeListFile(list_.IndexName))) {
        ChainIndexRebuild({std::string(row_.ListCode), true}, lock_);
    }
    // A missing list is made empty: nothing else makes it again.
    const std::string data = CodeListFile(list_.DataName);
    file_ = FreeFileNumber();
    if (!TrapFile(file_, [&] { OpenRecordFile(data, list_.DataRecordLength, file_); }))
        CreateRecordFile(data, list_.DataRecordLength, file_);

    // The callbacks capture this program object, which stays alive because the menu can only be
    // left through Exit, and Exit ends in a chain.
    MaintenanceMenu menu;
    menu.Column = 25;
    menu.Plural = std::string(row_.Plural);
    menu.Singular = std::string(row_.Singular);
    menu.Title = [this] { ShowTitle(); };
    menu.Ask = [](std::string_view prompt, int width) { return Answer(prompt, width); };
    menu.View = [this] {
        // A view starts from the beginning of the index each time it is chosen.
        int pageStart = 0;
        Listing(Purpose::kView, pageStart);
    };
    menu.PrintOut = [this] { PrintList(); };
    menu.Add = [this] { Add(); };
    menu.Change = [this] { ChangeOrDelete(Purpose::kChange); };
    menu.Delete = [this] { ChangeOrDelete(Purpose::kDelete); };
    menu.Leave = [this] { Exit(); };
    RunMaintenanceMenu(menu);
}

}  // namespace

void RunCodeListProgram(const CodeListProgram& row)
{
    Program program(row);
    program.Run();
}

}  // namespace qx
