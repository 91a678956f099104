// QXIL: keeps the list of insurance companies with their claims-service
// approvals, updates the claims digit of the patients insured with a company
// whose approval changed, and leaves through the index rebuild with
// "INSLOCK" held.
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
#include "patients/claimsdigits.h"
#include "patients/files.h"
#include "reflists/approvals.h"
#include "reflists/codeindex.h"
#include "reflists/codelist.h"
#include "reflists/insurance.h"
#include "reflists/listpage.h"
#include "reflists/zipcodes.h"
#include "reflists/indexrebuild.h"

namespace {

using namespace qx;

constexpr std::string_view kTitle = "I n s u r a n c e   C o m p a n i e s";
constexpr std::string_view kMoment = "A   M O M E N T   P L E A S E   ";
constexpr std::string_view kPagePrompt = "Enter Index #, Name or Press RETURN to continue (X to Exit): ";
constexpr int kMessageRow = 24;
constexpr int kZipDialogueRow = 13;
// Body lines on one printed page. PrintList uses two per company, so a page holds 25.
constexpr int kPrintedLines = 50;

// Codes whose code may not be changed and which are deleted only on "OVERRIDE".
bool Protected(std::string_view code) { return code == "MC" || code == "M " || code == "RP"; }

enum class Purpose { kView, kChange, kDelete };

// One run over the list. A company's record number ties the parts together: it is the record in
// file_, the data record of its entry in index_ and the key of its note in approvals_. An edit
// that touches one of them must therefore keep the others in step.
class Program {
public:
    [[noreturn]] void Run();

private:
    void ShowTitle();
    void OpenList();
    bool ReadCompany(int n, InsuranceCompany& c);
    void ShowCompany(const IndexPlace& p, int row);
    int Listing(Purpose why, int& pageStart);
    // self is the record being edited, which the duplicate check passes over; an addition gives 0.
    // On false the caller must drop c, since an earlier round that the user refused may already
    // have filled it.
    bool Edit(InsuranceCompany& c, int self, bool change);
    std::string AskZip(const std::string& old, bool change);
    void Add();
    void ChangeOrDelete(Purpose why);
    void PrintList();
    bool Warning();
    void UpdatePatients();
    [[noreturn]] void Exit();

    // Number of the open list file. It stays 0 until OpenList runs, which is after any leftover
    // patient update.
    int file_ = 0;
    IndexFile index_;
    HeldLock lock_;  // "INSLOCK", for the whole run; handed on to the index rebuild
    // Approval changes not yet carried over to the patients. They are saved to the pending file at
    // each edit and worked off in Exit.
    ApprovalChanges approvals_;
};

void Program::ShowTitle()
{
    ClearScreen();
    // Centres the title on column 40: its 37 characters give 40 - 18 = 22. The cast keeps the
    // subtraction in signed arithmetic.
    PositionCursorAt(1, 40 - static_cast<int>(kTitle.size()) / 2);
    Print(kTitle);
}

void Program::OpenList()
{
    file_ = FreeFileNumber();
    // When the open fails, the list is created under the same file number, so callers use file_ in
    // the same way in both cases.
    if (!TrapFile(file_, [&] { OpenRecordFile(InsuranceListName(), kInsuranceRecordLength, file_); }))
        CreateRecordFile(InsuranceListName(), kInsuranceRecordLength, file_);
}

bool Program::ReadCompany(int n, InsuranceCompany& c)
{
    // Record numbers start at 1, so 0 or less is refused without touching the file.
    if (n < 1) return false;
    // A read error becomes false, and c then keeps what the caller passed in.
    return TrapFile(file_, [&] { c = ReadInsuranceCompany(file_, n); });
}

// Two lines per company: index number, heading and address; city line and
// payor identifier.
void Program::ShowCompany(const IndexPlace& p, int row)
{
    InsuranceCompany c;
    // An index entry whose record cannot be read leaves its two rows blank instead of ending the
    // listing.
    if (!ReadCompany(p.Entry.DataRecord, c)) return;
    PositionCursorAt(row, 1);
    PrintStored(FormatUsing("####\\) &", {p.Entry.DataRecord, c.Heading}));
    PositionCursorAt(row, 36);
    PrintStored(c.Address);
    PositionCursorAt(row + 1, 7);
    PrintStored(InsuranceCityLine(c.Zip));
    PositionCursorAt(row + 1, 50);
    PrintStored(c.PayorId);
}

int Program::Listing(Purpose why, int& pageStart)
{
    ListingPage how;
    // Must match ShowCompany, which writes on row and row + 1.
    how.RowsPerEntry = 2;
    how.PagePrompt = kPagePrompt;
    if (why == Purpose::kChange)
        how.ChoicePrompt = "Enter the NUMBER of the INSURANCE CODE you wish to CHANGE (X to exit):";
    if (why == Purpose::kDelete)
        how.ChoicePrompt = "Enter the NUMBER of the INSURANCE CODE you wish to DELETE (X to exit):";
    how.Title = [this] { ShowTitle(); };
    how.Show = [this](const IndexPlace& p, int row) { ShowCompany(p, row); };
    // Tests the range only. The number of a deleted company passes here and is caught in
    // ChangeOrDelete after its record is read.
    how.Exists = [this](long n) { return n >= 1 && n <= RecordCount(file_); };
    return ShowListing(index_, how, pageStart);
}

// The zip: the ":ZIP" record of the city line as text, empty when missing.
std::string Program::AskZip(const std::string& old, bool change)
{
    for (;;) {
        PositionCursorAtAndClearLine(11, 5);
        FieldAnswer a = EnterStoredField("Enter ZIP CODE:  ", 5);
        // An entry of another length, such as "1234", fits none of the branches, so z stays as
        // constructed and the question is put again.
        ZipResult z;
        if (a.PickList()) {
            z = PickZipCode();
        } else if (change && UCase(a.text) == "S") {
            // "S" keeps the stored zip, and only in a change; an addition has no earlier value to
            // keep.
            return old;
        } else if (Trim(a.text).empty()) {
            PositionCursorAtAndClearLine(11, 40);
            Print("-- MISSING ZIP CODE --");
            // A blank entry is accepted: the company is stored without a zip, and the summary in
            // Edit shows the missing text for it.
            return {};
        } else if (a.text.size() == 5) {
            ZipDialogue how;
            how.InsuranceCompany = true;
            how.FirstRow = kZipDialogueRow;
            z = LookUpZipCode(a.text, how);
            // Wipes the lookup dialogue from row 13 down, leaving the fields already entered on
            // rows 5 to 11 in view.
            PositionCursorAt(kZipDialogueRow, 1);
            ClearToEndOfScreen();
        }
        if (z.Found() && z.Record > 0) {
            PositionCursorAtAndClearLine(11, 40);
            PrintStored(z.CityLine);
            // The company keeps the record number of the zip, not its five digits;
            // InsuranceCityLine turns that number back into a city line for display.
            return Str(z.Record);
        }
    }
}

// Steps 2 to 5 of an addition or a change; false when the user leaves with
// an empty code.
bool Program::Edit(InsuranceCompany& c, int self, bool change)
{
    // A refused round overwrites c, so the protected code, the zip kept by "S" and the earlier
    // approval are all taken from this copy.
    const InsuranceCompany old = c;
    for (;;) {
        ShowTitle();
        std::string code;
        // A protected code is shown, not asked for. As the code prompt is the one way to leave,
        // such a change ends only when the summary is confirmed.
        if (change && Protected(old.Code())) {
            code = old.Code();
            PositionCursorAt(5, 5);
            Print("INS CODE:  " + code);
        } else {
            for (;;) {
                PositionCursorAtAndClearLine(5, 5);
                FieldAnswer a = EnterStoredField("Enter INS. CODE:  ", kInsuranceCodeLength);
                if (a.esc || Trim(a.text).empty()) return false;
                // There is no list to pick a code from, so that key just brings the prompt back.
                // Name, address and payor identifier treat it the same way.
                if (a.PickList()) continue;
                code = PadInsuranceCode(a.text);
                // Any result but 0 is another record with this code. Passing self lets a change
                // keep its own code.
                if (FindUsedCode(file_, code, self) != 0) {
                    ShowOnMessageLine("SORRY, THIS CODE IS ALREADY USED. ", 3);
                    continue;
                }
                break;
            }
        }
        std::string name, address;
        do {
            PositionCursorAtAndClearLine(7, 5);
            name = EnterStoredField("Enter NAME of Insurance Company:  ", kInsuranceNameWidth).text;
        } while (name == kPickListAnswer);
        do {
            PositionCursorAtAndClearLine(9, 5);
            address = EnterStoredField("Enter ADDRESS of Company:  ", kInsuranceAddressWidth).text;
        } while (address == kPickListAnswer);
        const std::string zip = AskZip(old.Zip, change);

        // Without the claims service a change keeps the company's mark.
        bool approved = change && old.Approved();
        std::string payor;
        for (;;) {
            PositionCursorAtAndClearLine(13, 5);
            payor = EnterStoredField("Enter PAYOR ID:  ", kPayorIdWidth).text;
            if (payor == kPickListAnswer) continue;
            if (ClaimsServiceConfigured()) {
                PositionCursorAtAndClearLine(14, 5);
                // Asked again after each refused identifier, so the user can also get past the
                // length check by answering no to the approval.
                approved = Confirm("Is this carrier approved for TELVANE?");
            }
            // An approved company's identifier has 13 characters, the kept
            // approval of a change without the claims service too.
            if (!approved || ApprovedPayorId(payor)) break;
            ShowOnMessageLine("SORRY, ONLY 9 OR 13 CHARACTERS ALLOWED - ", 3);
        }
        // Code, approval mark and name are stored together in the heading.
        c.Heading = InsuranceHeading(code, approved, name);
        c.Address = address;
        c.Zip = zip;
        c.PayorId = payor;

        PositionCursorAt(16, 10);
        PrintStored(c.Heading);
        PositionCursorAt(17, 10);
        PrintStored(c.Address);
        PositionCursorAt(18, 10);
        PrintStored(c.Zip.empty() ? std::string("-- MISSING ZIP CODE --") : InsuranceCityLine(c.Zip));
        PositionCursorAt(19, 10);
        // An approved identifier is spaced 5-4-4 for reading: "1234567890123" appears as "12345
        // 6789 0123". The stored c.PayorId keeps the typed form.
        PrintStored(approved ? Mid(payor, 1, 5) + " " + Mid(payor, 6, 4) + " " + Mid(payor, 10, 4) : payor);
        PositionCursorAt(21, 10);
        if (AskYesOrNoField("Is this correct?")) return true;
    }
}

void Program::Add()
{
    for (;;) {
        InsuranceCompany c;
        if (!Edit(c, 0, false)) return;
        PositionCursorAt(22, 10);
        Print("MAKING A PERMANENT RECORD -- ");
        // The record is looked for only after the entry is confirmed, so on a full list the typed
        // company is lost. The number is needed first, as the approval note is filed under it.
        const int n = FindFreeRecord(file_, ListLimitOfInstallation());
        if (n == 0) {
            ShowOnMessageLine("The List of Insurance Companies is FULL (" + Str(ListLimitOfInstallation()) + ")", 4);
            return;
        }
        // The approval is noted before the record that makes it.
        if (c.Approved()) {
            approvals_.Set(n, c.Code(), '*');
            // Saved at once, so that a run stopping after this point leaves the note for the Load
            // at the next start.
            approvals_.Save();
        }
        // The index is passed along here, whereas a change looks after its index entry itself.
        StoreInsuranceCompanyAt(file_, n, c, &index_);
    }
}

bool Program::Warning()
{
    ShowTitle();
    PositionCursorAt(6, 5);
    Print("WARNING: Deleting or Changing Insurance Codes may");
    PositionCursorAt(7, 5);
    Print("         cause system failure.  CONSULT MANUAL.");
    PositionCursorAt(8, 5);
    Print("         Enter X to Exit");
    PositionCursorAt(10, 5);
    // Only X turns back; RETURN or any other key goes on.
    return Normalised(EnterFieldWithHelp("", 1)) != "X";
}

void Program::ChangeOrDelete(Purpose why)
{
    const bool change = why == Purpose::kChange;
    if (!Warning()) return;
    // Declared outside the loop, so each return to the listing gets the position the last one left
    // behind.
    int pageStart = 0;
    for (;;) {
        const int n = Listing(why, pageStart);
        if (n == 0) return;
        InsuranceCompany c;
        const bool readable = ReadCompany(n, c);
        // The read result is tested first, because c holds nothing from the file when the read
        // failed. An unreadable record is reported like a deleted one.
        if (!readable || c.Deleted()) {
            PositionCursorAtAndClearLine(kMessageRow - 1, 1);
            PrintItems("cic", {"INDEX #", n, change ? "HAS BEEN DELETED." : "ALREADY HAS BEEN DELETED."});
            Pause(3);
            continue;
        }
        ShowTitle();
        PositionCursorAt(5, 10);
        PrintStored(c.Heading);
        PositionCursorAt(6, 10);
        PrintStored(c.Address);
        PositionCursorAt(7, 10);
        PrintStored(InsuranceCityLine(c.Zip));
        PositionCursorAt(8, 10);
        PrintStored(c.PayorId);
        if (!change && Protected(c.Code())) {
            PositionCursorAt(10, 10);
            PrintStored("Sorry, Insurance Code " + c.Code() + " cannot be deleted.");
            PositionCursorAt(12, 10);
            // The field is eight wide, just enough for the word. The text is only trimmed before
            // the comparison, so it has to arrive in capitals.
            if (Trim(EnterFieldWithHelp("Press RETURN when ready:", 8)) != "OVERRIDE") continue;
        }
        PositionCursorAtAndClearLine(14, 10);
        if (!Confirm(change ? "Is this the one you wish to CHANGE? " : "Is this the one you wish to DELETE? "))
            continue;
        if (change) {
            const InsuranceCompany old = c;
            if (!Edit(c, n, true)) continue;
            PositionCursorAt(22, 10);
            Print("MAKING A PERMANENT RECORD -- ");
            // Only a changed mark concerns the patients; a new name or address alone leaves no
            // note. A withdrawn approval is noted just as a new one is.
            if (c.Mark() != old.Mark()) {
                approvals_.Set(n, c.Code(), c.Mark());
                approvals_.Save();
            }
            WriteInsuranceCompany(file_, n, c);
            // The index is ordered by name, so the old entry is taken out by record number before
            // the new name goes in. Without this the company would be listed twice after a change.
            RemoveIndexEntry(index_, n);
            InsertIndexEntry(index_, c.Name(), n);
        } else {
            PositionCursorAt(16, 10);
            Print("I'M DELETING THIS INSURANCE CODE NOW --       ");
            // The record is overwritten in place, so the record numbers of the other companies do
            // not move.
            schema::WriteSchema(file_, n, DeletedRecord<4>{});
            RemoveIndexEntry(index_, n);
            approvals_.Drop(n);
            approvals_.Save();
        }
    }
}

void Program::PrintList()
{
    ShowTitle();
    if (Normalised(AskPrinterReady()) == "X") return;
    PositionCursorAt(16, 28);
    Print("--  P R I N T I N G  --");
    Flush();
    constexpr std::string_view heading =
        "    CODE - COMPANY NAME            ADDRESS                  PAYOR ID";
    int page = 1, lines = 0;
    PrinterOn();
    PrintListPageHeader(page, "", kTitle, heading);
    index_.Walk([&](const IndexPlace& p) {
        InsuranceCompany c;
        // Returning true continues the walk, so an unreadable record is skipped and the rest still
        // prints.
        if (!ReadCompany(p.Entry.DataRecord, c)) return true;
        // Tests for both lines of a company, so none is split across pages. With 48 lines used the
        // next one still fits; with 50 used, 52 exceeds the limit and a new page begins.
        if (lines + 2 > kPrintedLines) {
            PrintListPageHeader(++page, "", kTitle, heading);
            lines = 0;
        }
        Print("    " + c.Heading);
        Tab(36);
        Print(c.Address);
        Tab(61);
        PrintLine(c.PayorId);
        Tab(36);
        PrintLine(InsuranceCityLine(c.Zip));
        lines += 2;
        return true;
    });
    Print(FormFeed());
    PrinterOff();
}

// The claims digits of the patients insured with the companies whose
// approval changed. The list stays in its pending file until the update has
// ended; "PMSLOCK" is asked for until it is free.
void Program::UpdatePatients()
{
    approvals_.Resolve();
    if (approvals_.Empty()) {
        // Nothing is left to do for the patients, so the pending file goes without the patient
        // lock being asked for.
        ApprovalChanges::Discard();
        return;
    }
    // Declared outside the loop so that the lock lasts until the method returns, through the whole
    // update.
    HeldLock patientLock;
    for (;;) {
        patientLock = AcquireLock(patients::kPatientLock, StandardLockScheme(patients::kPatientLockGroup));
        if (patientLock) break;
        PositionCursorAtAndClearLine(kMessageRow - 2, 1);
        // The answer is ignored: the update cannot be skipped here, only tried again.
        EnterFieldWithHelp("Press RETURN to try again: ", 1);
        PositionCursorAtAndClearLine(kMessageRow - 2, 1);
    }
    ClearScreen();
    PositionCursorAt(10, 5);
    Print("P a t i e n t s   w i t h   E M C   a p p r o v e d   i n s u r a n c ");
    patients::UpdateClaimsDigits(approvals_, [](long patient) {
        PositionCursorAt(12, 35);
        Print(Str(static_cast<long long>(patient)));
        Flush();
    });
    ApprovalChanges::Discard();
}

void Program::Exit()
{
    if (!approvals_.Empty()) {
        // The list is closed for the length of the patient update and opened again afterwards, so
        // the close further down applies in both cases.
        CloseFile(file_);
        UpdatePatients();
        OpenList();
    }
    ClearScreen();
    PositionCursorAt(12, 24);
    Print(kMoment);
    Flush();
    CloseFile(file_);
    // List and index are both closed before control passes to the program that rebuilds the index.
    index_.Close();
    ChainIndexRebuild({"IL"}, lock_);
}

void Program::Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    ClearScreen();
    PositionCursorAt(12, 24);
    Print(kMoment);
    lock_ = AcquireLock(kInsuranceLock, kInsuranceGroup);
    // Control does not come back from Chain, so nothing below runs without the lock.
    if (!lock_) Chain(":QXMSLT");

    // An update stopped in an earlier run is finished first.
    if (ApprovalChanges::Load(approvals_)) {
        UpdatePatients();
        // Discard removes the pending file but leaves this object filled. Without the reset, Exit
        // would update the same patients a second time.
        approvals_ = ApprovalChanges();
    }
    if (!index_.Open(CodeListFile(kInsuranceIndexFile))) {
        // Without a usable index the run ends here, and the rebuild takes over the lock.
        ChainIndexRebuild({"IL", true}, lock_);
    }
    OpenList();

    MaintenanceMenu menu;
    // The column at which ShowTitle starts the title.
    menu.Column = 22;
    menu.Plural = "Insurance Companies";
    menu.Singular = "Insurance Company";
    menu.Title = [this] { ShowTitle(); };
    menu.Ask = [](std::string_view prompt, int width) { return EnterFieldWithHelp(prompt, width); };
    menu.View = [this] {
        int pageStart = 0;
        // The returned number is dropped, since viewing acts on no record.
        Listing(Purpose::kView, pageStart);
    };
    menu.PrintOut = [this] { PrintList(); };
    menu.Add = [this] { Add(); };
    menu.Change = [this] { ChangeOrDelete(Purpose::kChange); };
    menu.Delete = [this] { ChangeOrDelete(Purpose::kDelete); };
    // Exit does not return, so leaving the menu ends the run.
    menu.Leave = [this] { Exit(); };
    RunMaintenanceMenu(menu);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXIL", [] {
        Program program;
        program.Run();
    });
}
