// Doctor information: adds doctors to ":DOCTORS" and changes their identity
// data and password. Chains ":QXMSLT" when the user leaves the menu.
#include <cctype>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reflists/zipcodes.h"

namespace {

using namespace qx;
namespace dr = qx::doctors;

constexpr std::string_view kTitle = "D o c t o r   I n f o r m a t i o n";

// Prompt and field width of each identity field, A) to L). The widths add up
// to more than the record holds; the length check before writing decides.
struct FieldSpec {
    std::string_view prompt;
    int width;
};
constexpr FieldSpec kFields[dr::kFieldCount] = {
    {"Doctor's Name: ", 35},
    {"Group or Clinic Name (if any): ", 35},
    {"Office Address: ", 40},
    {"Zip Code: ", 5},
    {"Telephone #: ", 15},
    {"Doctor's Social Security #: ", 11},
    {"Provider #: ", 20},
    {"Medicare Provider #: ", 20},
    {"Medicaid Provider #: ", 20},
    {"Employer I.D. #: ", 15},
    {"Blue Shield Provider #: ", 20},
    {"Champus Provider #: ", 20},
};

constexpr int kLabelColumn = 5;
constexpr int kFirstFieldRow = 5;
constexpr int kLetterRow = 19;
constexpr int kPasswordRow = 20;
constexpr int kZipDialogueRow = 17;
constexpr int kMessageRow = 24;

int g_count = 0;  // DoctorCount as read at start and after each addition

// The doctor being added or changed.
struct Doctor {
    int n = 0;
    bool isNew = false;
    dr::Identity id;
    bool passwordChanged = false;
    std::string password;  // the new password, when changed
};

char Letter(int i) { return static_cast<char>('A' + i); }

void ShowHeader()
{
    ClearScreen();
    PositionCursorAt(2, 22);
    Print(kTitle);
}

// Field i's row: its letter, its prompt and what it holds.
void ShowField(const Doctor& d, int i)
{
    PositionCursorAt(kFirstFieldRow + i, kLabelColumn);
    Print(std::string(1, Letter(i)) + ") ");
    Print(kFields[i].prompt);
    PrintStored(d.id.fields[i]);
}

void ShowDoctor(const Doctor& d)
{
    ShowHeader();
    PositionCursorAt(3, kLabelColumn);
    PrintItems("ci", {"Doctor #", d.n});
    for (int i = 0; i < dr::kFieldCount; ++i) ShowField(d, i);
}

// Puts the field's label on its row and leaves the cursor where its prompt
// starts, so that a refused answer is asked again in place.
void StartField(int i)
{
    const int row = kFirstFieldRow + i;
    PositionCursorAtAndClearLine(row, kLabelColumn);
    Print(std::string(1, Letter(i)) + ") ");
    PositionCursorAt(row, kLabelColumn + 3);
}

bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The zip: an empty answer (or "LIST") runs the pick list of zip codes, a
// typed zip must have 5 characters and is recorded in the zip-code list when
// it is not there yet. In a change an Esc keeps the zip; true when one was set.
bool EnterZip(Doctor& d, bool keepOnEsc)
{
    std::string& zip = d.id.fields[dr::kZipField];
    for (;;) {
        StartField(dr::kZipField);
        FieldAnswer a = EnterStoredField(kFields[dr::kZipField].prompt, 5);
        if (a.esc && keepOnEsc) {
            ShowDoctor(d);
            return false;
        }
        ZipResult z;
        if (a.text.empty() || a.PickList()) {
            z = PickZipCode();
            // Nothing chosen: the zip is asked again in place, so that what
            // the pick list left on the screen (" LIST IS EMPTY ") stays.
            if (!z.Found()) continue;
        } else if (a.text.size() != 5) {
            continue;
        } else {
            ZipDialogue how;
            how.InsuranceCompany = true;  // always permanent: the doctor file keeps only the zip
            how.FirstRow = kZipDialogueRow;
            how.FullMessage = "THE ZIP CODE LIST IS FULL.";
            z = LookUpZipCode(a.text, how);
        }
        if (z.Found()) zip = Right(z.CityLine, 5);
        ShowDoctor(d);
        if (z.Found()) return true;
    }
}

// Enters field i. In a change an Esc keeps the field as it was.
void EnterIdentityField(Doctor& d, int i, bool keepOnEsc)
{
    if (i == dr::kZipField) {
        EnterZip(d, keepOnEsc);
        return;
    }
    for (;;) {
        StartField(i);
        FieldAnswer a = EnterStoredField(kFields[i].prompt, kFields[i].width);
        if (a.PickList()) continue;  // no pick list here
        if (!(a.esc && keepOnEsc)) d.id.fields[i] = a.text;
        break;
    }
    PositionCursorAtAndClearLine(kFirstFieldRow + i, kLabelColumn);
    ShowField(d, i);
}

// "ENTER PASSWORD: ": up to 8 characters; an empty answer or Esc leaves the
// password as it is.
void EnterPassword(Doctor& d)
{
    for (;;) {
        PositionCursorAtAndClearLine(kPasswordRow, kLabelColumn);
        const FieldAnswer a = EnterMaskedField("ENTER PASSWORD: ");
        const std::string& pw = a.text;
        if (a.esc || pw.empty()) break;
        if (pw.size() > dr::kPasswordLength) continue;
        if (RefuseQuotes(pw)) continue;
        d.password = pw;
        d.passwordChanged = true;
        break;
    }
    PositionCursorAtAndClearLine(kPasswordRow, kLabelColumn);
}

enum class Outcome { kWritten, kAgain, kRefused };

constexpr std::string_view kCountRefused =
    "DOCTOR COUNT IN NOTES DOES NOT MATCH THE DOCTOR FILE - NOTHING WRITTEN";

// The count of ":NOTES" record 2 against the doctor file, under the doctor
// file's lock: the new doctor's number comes from it, so a count that is
// damaged, wrapped or stale would write over a doctor. It matches when the
// file holds that many doctors whole; one more whole doctor with untouched
// zero totals is an add cut short before its count, which this add replaces.
bool CountForAdd(int& count)
{
    if (!notes::ReadExactDoctorCount(count, dr::kMaxDoctors)) return false;
    const int whole = dr::WholeDoctors();
    return whole == count || (whole == count + 1 && dr::FreshTotals(count + 1));
}

// Checks the record's length and writes it: the identity record, for a new
// doctor its totals records and the new count, for a changed password only
// that field of the first totals record.
Outcome Record(Doctor& d)
{
    const int over = d.id.TextLength() - dr::kIdentityTextLimit;
    if (over > 0) {
        PositionCursorAtAndClearLine(20, 30);
        Print(" *** WARNING ***");
        PositionCursorAtAndClearLine(21, 20);
        PrintItems("cic", {"Total record length exceeded by ", over, " character(s)"});
        PositionCursorAtAndClearLine(22, 28);
        Print("Please try to reenter");
        Pause(5);
        return Outcome::kAgain;
    }
    HeldLock lock;
    if (d.isNew || d.passwordChanged) {
        lock = AcquireLock(dr::kLockName, dr::kLockGroup);
        if (!lock) return Outcome::kAgain;
    }
    if (d.isNew) {
        int count = 0;
        if (!CountForAdd(count)) {
            PositionCursorAtAndClearLine(kMessageRow, kLabelColumn);
            Print(kCountRefused);
            Pause(5);
            return Outcome::kRefused;
        }
        g_count = count;
        if (count >= dr::kMaxDoctors) return Outcome::kRefused;
        d.n = count + 1;  // another station may have added one meanwhile
    }
    PositionCursorAtAndClearLine(kMessageRow, kLabelColumn);
    Print("I ' m   r e c o r d i n g   t h e   i n f o r m a t i o n   n o w - ");
    Pause(2);
    dr::WriteIdentity(d.n, d.id);
    if (d.isNew) {
        dr::WriteZeroTotals(d.n, d.passwordChanged ? d.password : std::string());
        notes::WriteDoctorCount(d.n);
        g_count = d.n;
    } else if (d.passwordChanged) {
        dr::ReplacePassword(d.n, d.password);
    }
    d.passwordChanged = false;
    d.password.clear();
    return Outcome::kWritten;
}

// The change screen: a letter re-enters its field, "PASSWORD" the password,
// an empty answer writes, Esc leaves without writing.
void ChangeScreen(Doctor& d)
{
    for (;;) {
        ShowDoctor(d);
        PositionCursorAtAndClearLine(kLetterRow, kLabelColumn);
        FieldAnswer a = EnterField("Enter LETTER to be changed: ", 8);
        if (a.esc) return;
        const std::string answer = UCase(Trim(a.text));
        if (answer.empty()) {
            if (Record(d) != Outcome::kAgain) return;
        } else if (answer == "PASSWORD") {
            EnterPassword(d);
        } else if (answer.size() == 1 && answer[0] >= 'A' && answer[0] < Letter(dr::kFieldCount)) {
            EnterIdentityField(d, answer[0] - 'A', true);
        }
    }
}

void Add()
{
    Doctor d;
    d.n = g_count + 1;
    d.isNew = true;
    ShowDoctor(d);
    for (int i = 0; i < dr::kFieldCount; ++i) EnterIdentityField(d, i, false);
    PositionCursorAtAndClearLine(kLetterRow, kLabelColumn);
    if (!Confirm("Should Permanent Record Be Made? ")) return;
    if (Record(d) == Outcome::kAgain) ChangeScreen(d);
}

// False when the user left with an empty answer.
bool Change()
{
    ShowHeader();
    PositionCursorAt(6, 10);
    FieldAnswer a = EnterField("Enter Doctor Number You Wish To Change: ", 3);
    const std::string t = Trim(a.text);
    if (a.esc || t.empty()) return false;
    const int n = AllDigits(t) ? ValInt(t) : 0;
    PositionCursorAt(8, 1);
    if (n < 1 || n > g_count) {
        dr::ShowNoSuchDoctor(n);
        Pause(3);
        return true;
    }
    Doctor d;
    d.n = n;
    try {
        d.id = dr::ReadIdentity(n);
    } catch (const RtError& e) {
        // Any other error goes on as it was raised (its line, its detail).
        if (e.code() != Err::EF && e.code() != Err::RE) throw;
        NoteTrapped(e);
        dr::ShowNoSuchDoctor(n);
        Pause(3);
        return true;
    }
    ChangeScreen(d);
    return true;
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    // Both files must be there; a missing one goes to the error report.
    {
        const int f = FreeFileNumber();
        OpenRecordFile(dr::FileName(), dr::kRecordLength, f);
        CloseFile(f);
    }
    // The number of a new doctor comes from the count: without it (":NOTES"
    // cut short or record 2 never written) a count taken as 0 would write
    // the new doctor over doctor 1 and zero his totals.
    const notes::Counts counts = notes::ReadCounts();
    if (!counts.present) Raise(Err::EF);
    g_count = counts.doctors;
    if (g_count < 0) g_count = 0;
    if (g_count > dr::kMaxDoctors) g_count = dr::kMaxDoctors;

    for (;;) {
        if (g_count >= dr::kMaxDoctors) {
            if (!Change()) break;
            continue;
        }
        ShowHeader();
        PositionCursorAt(6, 20);
        Print("What do you wish to do:");
        PositionCursorAt(9, 25);
        Print("AD) Add NEW doctor");
        PositionCursorAt(11, 25);
        Print("CH) Change EXISTING doctor");
        PositionCursorAt(15, 20);
        const std::string choice = UCase(Trim(EnterFieldWithHelp("Please enter your choice: ", 2)));
        if (choice.empty()) break;
        if (choice == "AD")
            Add();
        else if (choice == "CH")
            Change();
    }
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXDI", [] { Run(); }); }
