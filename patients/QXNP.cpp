// New patients, first stage: the patient's own data on one numbered screen
// of 20 items, the family head, a balance forward and the fee schedule.
// With insurance the entry goes on to the second stage (QXNP2) through the
// hand-over; without, it is recorded here. Loops over patients until an
// empty name on a fresh screen, then offers the next program.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "charges/balanceforward.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/fieldedit.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "patients/newpatient.h"
#include "patients/registration.h"
#include "reflists/doctors.h"
#include "reflists/proccodes.h"
#include "reflists/zipcodes.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
using pt::EntryMessage;
using pt::PatientRecord;
using qx::Block;
using qx::FieldAnswer;
using qx::PrintAt;
using qx::Trim;
using qx::UCase;

constexpr std::string_view kTitle = "A d d i n g   N e w   P a t i e n t";
constexpr int kItems = 20;
// Item n sits on row n + 1, so items 1 to 20 take rows 2 to 21, and the rows above are left for
// the title, its underline and the special number.
constexpr int kFirstItemRow = 2;

// Items in the order of first entry.
constexpr int kFirstEntryOrder[kItems] = {1, 2, 3, 4, 7, 10, 8, 9, 5, 6, 11, 12, 13, 14, 15, 16, 17, 19, 18, 20};

// Indexed by item number from 1. Entry 0 only keeps the numbering straight and must not be shown:
// ShowItem looks at the last character of a prompt, and an empty one has none.
constexpr std::string_view kPrompts[kItems + 1] = {
    "",
    "PATIENT'S Last Name, First Name: ",
    "PATIENT'S Address: ",
    "PATIENT'S Zip Code: ",
    "PATIENT'S Birth Date (mmddyy): ",
    "Home Telephone #: ",
    "Other Telephone #: ",
    "PATIENT'S Sex (M/F): ",
    "PATIENT'S Employment Status: ",
    "PATIENT'S Student Status: ",
    "PATIENT'S Marital Status: ",
    "SSA or ID#: ",
    "Other ID#: ",
    "Enter Medical Record#: ",
    "Is this a Family Account patient? ",
    "Do you wish to PRINT STATEMENTS for this patient? (Y/N/YP)",
    "Employer Name: ",
    "Release of Information Certification (Y/N/M): ",
    "Enter BALANCE FORWARD: ",
    "Doctor Number: ",
    "Alternate Fee Schedule: ",
};

// What the screen needs for one patient. Only e is packed into the hand-over; doctorName and
// headName are looked up again by ShowAll when the second stage hands the entry back.
struct EntryState {
    pt::NewPatientEntry e;
    std::string doctorName;
    std::string headName;  // the head's name for the screen
    // A head of 0 stands both for no family account and for a patient who is the head; this flag
    // keeps the two apart on the screen, as NO or SELF.
    bool ownHead = false;  // a family account whose head is the patient itself
    // False leaves an item with its prompt and no value, so the defaults set by FreshEntry stay
    // off the screen until the item has been answered.
    bool shown[kItems + 1] = {};
};
EntryState g_entry;  // the patient being entered, as the screens show it

int Row(int item) { return kFirstItemRow + item - 1; }

// Pads the number to two places so that the prompts line up: item 7 gives " 7) " and item 12 gives
// "12) ".
std::string Label(int item)
{
    std::string n = std::to_string(item);
    if (n.size() < 2) n = " " + n;
    return n + ") ";
}

// Turns a stored code into its screen text. A code outside the list comes back unchanged, so a
// blank or unexpected value is shown as it is stored.
std::string Choice(std::string_view v, std::initializer_list<std::pair<std::string_view, std::string_view>> names)
{
    for (const auto& [code, name] : names)
        if (v == code) return std::string(name);
    return std::string(v);
}

// The value of an item as the screen shows it.
std::string Shown(int item)
{
    const PatientRecord& r = g_entry.e.record;
    switch (item) {
    case 1: return r.name;
    case 2: return r.address;
    case 3: return g_entry.e.cityLine;
    case 4: return pt::ShownDate(r.birthDate);
    case 5: return pt::ShowPhone(r.homePhone);
    case 6: return pt::ShowPhone(r.otherPhone);
    case 7: return Choice(r.sex, {{"M", "Male  "}, {"F", "Female"}});
    case 8: return Choice(r.employment, {{"1", "Full Time"}, {"2", "Part Time"}, {"3", "Retired"},
                                         {"4", "Unemployed"}, {"5", "Unknown"}});
    case 9: return Choice(r.student, {{"F", "Full Time"}, {"P", "Part Time"}, {"N", "Not a student"}});
    case 10: return Choice(r.marital, {{"1", "Single"}, {"2", "Married"}, {"3", "Sep."}, {"4", "Div."},
                                       {"5", "Wid."}, {"6", "Unknown"}});
    case 11: return r.ssaId;
    case 12: return r.otherId;
    case 13: return r.medicalRecord;
    case 14:
        if (g_entry.e.head == 0) return g_entry.ownHead ? "SELF" : "NO";
        // head is a record number, so it is turned back into the patient number that the user
        // typed.
        return std::to_string(pt::PatientOfRecord(g_entry.e.head)) + "  " + g_entry.headName;
    case 15: return Choice(r.printStatements, {{"Y", "YES"}, {"P", "PARTIAL"}, {"N", "NO"}});
    case 16: return r.employer;
    case 17: return Choice(r.release, {{"Y", "YES"}, {"N", "NO"}, {"M", "MODIFIED"}});
    case 18:
        // The date, not the amount, tells whether there is a balance forward; an amount of 0 with
        // a date is still shown.
        if (g_entry.e.balanceDate.empty()) return "";
        // The balance is kept in cents; the mask pads it to a fixed width, which Trim takes off
        // again.
        return Trim(qx::FormatUsing("-#######.##", {qx::CentsToReal(g_entry.e.balance)})) + "  " + pt::ShownDate(g_entry.e.balanceDate);
    case 19: return "Dr. #" + std::to_string(qx::ValInt(r.doctor)) + "  " + g_entry.doctorName;
    case 20: return std::string(1, g_entry.e.feeSchedule);
    }
    return "";
}

void ShowItem(int item)
{
    qx::PositionCursorAtAndClearLine(Row(item), 0);
    std::string prompt(kPrompts[item]);
    // The prompt of item 15 ends in a bracket; the added blank keeps the value from sticking to
    // it.
    if (prompt.back() != ' ') prompt += ' ';
    qx::Print(Label(item) + prompt);
    if (g_entry.shown[item]) qx::PrintStored(Shown(item));
}

void ShowSpecial()
{
    // Cleared even when there is no number, so that one taken back disappears. The underline from
    // DrawScreen shares this row but ends at column 55.
    qx::PositionCursorAtAndClearLine(1, 60);
    if (g_entry.e.special) qx::Print("SPECIAL #: " + std::to_string(g_entry.e.special));
}

void DrawScreen()
{
    qx::ClearScreen();
    PrintAt(0, 21, kTitle);
    PrintAt(1, 21, std::string(kTitle.size(), '-'));
    ShowSpecial();
    for (int i = 1; i <= kItems; ++i) ShowItem(i);
}

// Asks an item's field on its own row.
FieldAnswer Ask(int item, int width, bool stored = true)
{
    qx::PositionCursorAtAndClearLine(Row(item), 0);
    qx::Print(Label(item));
    // Item 19 is asked as a plain field; the other items that come through here use the stored
    // kind.
    return stored ? qx::EnterStoredField(kPrompts[item], width) : qx::EnterField(kPrompts[item], width);
}

void Help(std::string_view text)
{
    qx::PositionCursorAtAndClearLine(pt::kEntryHelpRow, 0);
    qx::Print(text);
}

// A menu item: the typed digit within 1..n, or `empty` for no answer.
std::string AskMenu(int item, std::string_view menu, char last, char empty)
{
    // Loops until a digit from 1 to `last` is given. With last '3', a "4" is asked again, while an
    // empty answer becomes `empty` and goes through the same check, so `empty` must lie in the
    // range too or the loop could not be left with it.
    for (;;) {
        Help(menu);
        const FieldAnswer a = Ask(item, 1);
        std::string t = Trim(a.text);
        if (t.empty()) t = std::string(1, empty);
        if (t.size() == 1 && t[0] >= '1' && t[0] <= last) {
            Help("");
            return t;
        }
    }
}

// An empty text does not count as a number. AskHead relies on this before std::stol, which throws
// when there is nothing to convert.
bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Checks the date itself but not its length; callers make sure of the six characters first. After
// a bad date the pause leaves the message row standing for two seconds before it is cleared.
bool ValidDate(std::string_view d)
{
    qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
    if (qx::CheckDate(d, 2) == 0) return true;
    qx::Flush();
    qx::Pause(2);
    qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
    return false;
}

// The family head, asked until it is settled: an empty answer, "S" or the
// patient's own special number make the patient its own head.
void AskHead()
{
    PatientRecord& r = g_entry.e.record;
    for (;;) {
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        const std::string t = Trim(qx::EnterField("Enter patient number of Head of Family: ", 5).text);
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        // The order of the tests matters: AllDigits comes before std::stol, and the special number
        // counts only when it is not 0. The field width of 5 keeps the number well inside a long.
        if (t.empty() || UCase(t) == "S" || (AllDigits(t) && g_entry.e.special && std::stol(t) == g_entry.e.special)) {
            g_entry.e.head = 0;
            return;
        }
        // A text that is no number becomes 0, which the n < 1 test below refuses before the master
        // file is asked about the record.
        const long n = AllDigits(t) ? std::stol(t) : 0;
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        const long rec = pt::RecordOfPatient(n);
        if (n < 1 || !pt::IsLivePatient(m, h, rec)) {
            EntryMessage("Patient # " + t + " doesn't exist - ", 3);
            continue;
        }
        const PatientRecord head = m.Read(rec).record;
        // A head must not belong to another head, so families stay one level deep: if 12 is a
        // member under 5, the user has to enter 5.
        if (head.Number(&PatientRecord::familyHead) != 0) {
            EntryMessage("SORRY, THAT PATIENT IS A FAMILY MEMBER.", 3);
            continue;
        }
        Help(std::to_string(n) + "  " + qx::ShownText(head.name));
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        const std::string yes = UCase(Trim(qx::EnterFieldWithHelp("Is this the correct person? ", 1)));
        Help("");
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        // Anything but Y, an empty answer included, goes back to the question for the number, with
        // head still unchanged.
        if (yes != "Y") continue;
        // The record number is kept here, not the patient number that was typed; Shown converts it
        // back.
        g_entry.e.head = rec;
        g_entry.headName = head.name;
        // A member takes over the statement flag of the head, which is why item 15 is not asked
        // while head is set.
        r.printStatements = head.printStatements;
        return;
    }
}

// kLeave comes from one place only, an empty name during first entry; it tells Run to leave the
// program.
enum class ItemResult { kDone, kLeave };

// Asks one item until its answer is acceptable. Inside the switch, `continue` asks the same item
// again, while `break` leads to the common end that marks the item as shown and redraws its row.
// Item 14 returns by itself, and so does item 15 when a head is set.
ItemResult EnterItem(int item, bool first)
{
    PatientRecord& r = g_entry.e.record;
    for (;;) {
        switch (item) {
        case 1: {
            const FieldAnswer a = Ask(item, 20);
            const std::string t = a.text;
            if (Trim(t).empty()) {
                // Only first entry may end the program this way; in a correction an empty name is
                // asked again, so a name once given cannot be blanked.
                if (first) return ItemResult::kLeave;
                continue;
            }
            // "SMITH, JOHN" passes and "SMITH,JOHN" is asked again.
            if (t.find(", ") == std::string::npos) {
                EntryMessage("A COMMA AND BLANK SPACE ARE NECESSARY-");
                continue;
            }
            // The text is not trimmed, so a leading blank is refused here as well. t[0] exists
            // because the test above found at least two characters.
            if (t[0] < 'A' || t[0] > 'Z') {
                EntryMessage("LAST NAME MUST START WITH LETTER A-Z");
                continue;
            }
            r.name = t;
            break;
        }
        case 2: r.address = Ask(item, 25).text; break;
        case 3: {
            const pt::ZipAnswer z = pt::AskZip(std::string(Label(item)) + std::string(kPrompts[item]), false, Row(item));
            if (!z.given) {
                // Leaving the zip question without an answer is accepted only when an earlier zip
                // is there to keep; on first entry the item is asked again.
                if (g_entry.shown[3]) break;
                continue;
            }
            r.zip = z.zip.ZipLink;
            g_entry.e.cityLine = z.zip.CityLine;
            // Marked before the redraw, so that the new city line already appears on the screen
            // drawn next.
            g_entry.shown[item] = true;
            DrawScreen();
            break;
        }
        case 4: {
            const std::string t = Ask(item, 6).text;
            if (t.size() != 6) {
                EntryMessage("6 CHARACTERS, PLEASE - ");
                continue;
            }
            // Six zeros pass without the date check and are stored as six blanks, so an entry
            // without a birth date is possible.
            if (t == "000000") {
                r.birthDate = "      ";
                break;
            }
            if (!ValidDate(t)) continue;
            r.birthDate = t;
            break;
        }
        case 5:
        case 6: {
            // Both telephone items share these steps and differ only in the field they fill.
            // StorePhone turns the typed form into the stored one; ShowPhone is used for the way
            // back to the screen.
            const std::string t = Trim(Ask(item, 12).text);
            if (!pt::ValidPhoneEntry(t)) {
                EntryMessage("8 OR 12 CHARACTERS, PLEASE - ");
                continue;
            }
            (item == 5 ? r.homePhone : r.otherPhone) = pt::StorePhone(t);
            break;
        }
        case 7: {
            const std::string t = UCase(Trim(Ask(item, 1).text));
            // There is no default here: an empty answer is asked again like a wrong one.
            if (t != "M" && t != "F") continue;
            r.sex = t;
            break;
        }
        case 8:
            // The menu digit is stored as it is; an empty answer gives 5, Unknown.
            r.employment = AskMenu(item, "1) Full Time   2) Part Time   3) Retired   4) Unemployed   5) Unknown", '5', '5');
            break;
        case 9: {
            const std::string t = AskMenu(item, "1) Full Time   2) Part Time   3) Not a student", '3', '3');
            // The menu digits are not the stored codes here: 1 becomes F, 2 becomes P and 3
            // becomes N. Shown expects the letters.
            r.student = t == "1" ? "F" : t == "2" ? "P" : "N";
            break;
        }
        case 10:
            r.marital = AskMenu(item, "1) Single    2) Married    3) Sep.    4) Div.    5) Wid.    6) Unknown", '6', '6');
            break;
        case 11: r.ssaId = Ask(item, 11).text; break;
        case 12: r.otherId = Ask(item, 11).text; break;
        case 13: r.medicalRecord = Ask(item, 10).text; break;
        case 14: {
            const std::string t = UCase(Trim(Ask(item, 1).text));
            if (t.empty() || t == "N") {
                // Both fields are reset, so that a correction from Y to N leaves no trace of an
                // earlier head.
                g_entry.e.head = 0;
                g_entry.ownHead = false;
                g_entry.shown[14] = true;
                ShowItem(14);
                return ItemResult::kDone;
            }
            if (t != "Y") continue;
            AskHead();
            // AskHead reports a patient who is the own head through head 0; the flag has to be
            // taken from it before the item is drawn.
            g_entry.ownHead = g_entry.e.head == 0;
            g_entry.shown[14] = true;
            ShowItem(14);
            // The statement flag may just have been replaced by that of the head, so its row is
            // drawn again too.
            ShowItem(15);
            return ItemResult::kDone;
        }
        case 15: {
            if (g_entry.e.head != 0) return ItemResult::kDone;  // the head's flag holds
            const std::string t = UCase(Trim(Ask(item, 2).text));
            // The typed answer and the stored code differ for partial statements: YP is stored as
            // P.
            if (t.empty() || t == "Y") r.printStatements = "Y";
            else if (t == "YP") r.printStatements = "P";
            else if (t == "N") r.printStatements = "N";
            else continue;
            break;
        }
        case 16: r.employer = Ask(item, 20).text; break;
        case 17: {
            const std::string t = UCase(Trim(Ask(item, 1).text));
            if (t.empty() || t == "Y") r.release = "Y";
            else if (t == "N" || t == "M") r.release = t;
            else continue;
            break;
        }
        case 18: {
            const std::string t = Trim(Ask(item, 10).text);
            // An empty amount takes back an earlier balance forward; the date has to go with it,
            // as the date decides what is shown.
            if (t.empty()) {
                g_entry.e.balanceDate.clear();
                g_entry.e.balance = 0;
                break;
            }
            // ParseCents gives no value for a text that is not an amount. Such a text, or an
            // amount too wide for the hand-over, is asked again before any date is asked for.
            const std::optional<std::int64_t> cents = qx::ParseCents(t);
            // The hand-over holds the amount in 9 characters.
            if (!cents || !pt::AmountFitsHandOver(*cents)) continue;
            std::string date;
            // Only the date is repeated here, so a mistyped date does not cost the amount. An
            // empty answer takes the work date, which is checked like a typed one.
            for (;;) {
                qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
                date = Trim(qx::EnterField("Enter Date of Balance: ", 6).text);
                if (date.empty()) date = Block().WorkDate;
                if (date.size() == 6 && ValidDate(date)) break;
                if (date.size() != 6) EntryMessage("6 CHARACTERS, PLEASE - ");
            }
            qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
            // Amount and date are stored together after both have passed; until then the earlier
            // balance stays in place.
            g_entry.e.balance = *cents;
            g_entry.e.balanceDate = date;
            break;
        }
        case 19: {
            const std::string t = Trim(Ask(item, 2, false).text);
            // Anything that is not a number becomes 0 and is refused below as a doctor that does
            // not exist.
            const int n = AllDigits(t) ? qx::ValInt(t) : 0;
            qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
            qx::doctors::Address d;
            bool ok = false;
            // The upper limit holds only when DoctorCount is set: with a count of 4, doctor 7 is
            // refused at once, while with a count of 0 the lookup decides.
            if (n < 1 || (Block().DoctorCount > 0 && n > Block().DoctorCount))
                qx::doctors::ShowNoSuchDoctor(n);
            else
                ok = qx::doctors::LookUpDoctor(n, d);
            if (!ok) {
                qx::Flush();
                qx::Pause(2);
                qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
                continue;
            }
            // Number and name change together and only after the lookup succeeded, so the screen
            // does not pair a number with the name of another doctor.
            r.SetNumber(&PatientRecord::doctor, n);
            g_entry.doctorName = d.name;
            break;
        }
        case 20: {
            const std::string t = Ask(item, 1).text;
            if (Trim(t).empty()) {
                // An empty answer is stored as one blank character, not as a missing value.
                g_entry.e.feeSchedule = ' ';
                break;
            }
            // The size test comes first because t[0] is looked up among the characters that stand
            // for existing fee schedules.
            if (t.size() != 1 || qx::proccodes::FeeScheduleCharacters().find(t[0]) == std::string::npos) {
                EntryMessage("THAT FEE SCHEDULE DOES NOT EXIST - ");
                continue;
            }
            g_entry.e.feeSchedule = t[0];
            break;
        }
        }
        g_entry.shown[item] = true;
        ShowItem(item);
        return ItemResult::kDone;
    }
}

// Replaces the whole state, so nothing of the last patient is carried over. Apart from the doctor,
// the defaults are the codes that the items store for an empty answer.
void FreshEntry()
{
    g_entry = EntryState{};
    PatientRecord& r = g_entry.e.record;
    r.printStatements = "Y";
    r.doctor = "01";
    r.marital = "6";
    r.employment = "5";
    r.student = "N";
    r.release = "Y";
}

// Prepares an entry that came back from the second stage: every item counts as answered, and the
// names that go with the stored numbers are read again.
void ShowAll()
{
    for (bool& s : g_entry.shown) s = true;
    qx::doctors::Address d;
    qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
    if (qx::doctors::LookUpDoctor(qx::ValInt(g_entry.e.record.doctor), d)) g_entry.doctorName = d.name;
    qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
    // With the one-time link there is no lookup and the city line stays as it was handed back.
    // Otherwise the last five characters of the link serve as the zip code.
    if (g_entry.e.record.zip != qx::kOneTimeZipLink) qx::FindZipCode(qx::Right(g_entry.e.record.zip, 5), &g_entry.e.cityLine);
    if (g_entry.e.head != 0) {
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        // The head is checked again before it is read; if the record is no longer live, the name
        // stays empty.
        if (pt::IsLivePatient(m, h, g_entry.e.head)) g_entry.headName = m.Read(g_entry.e.head).record.name;
    }
}

// The duplicate check with its screen; false when the user cancelled.
bool CheckDuplicates(std::set<long>& accepted)
{
    // A special number names the record this patient is to use, so that record is left out of the
    // search; 0 leaves out none.
    const long exclude = g_entry.e.special ? pt::RecordOfPatient(g_entry.e.special) : 0;
    const std::set<long> dups = pt::DuplicateRecords(g_entry.e.record.name, exclude);
    const bool go = pt::ConfirmDuplicates(dups);
    if (!dups.empty()) DrawScreen();
    // The set is handed on only after the user agreed, so recording knows which duplicates have
    // already been accepted.
    if (go) accepted = dups;
    return go;
}

// Ends the program. Without a current patient it goes straight to the selection list; otherwise it
// shows that patient, often the one just recorded here, above a menu of next programs.
[[noreturn]] void Leave()
{
    qx::ChainCommon& b = Block();
    if (b.CurrentPatient.empty()) qx::ReturnToSelectionList();
    qx::ClearScreen();
    const long n = qx::ValInt(b.CurrentPatient);
    pt::PatientMaster m;
    const pt::PmasHeader h = m.ReadHeader();
    if (n >= 1 && pt::IsLivePatient(m, h, pt::RecordOfPatient(n))) {
        const PatientRecord r = m.Read(pt::RecordOfPatient(n)).record;
        qx::PositionCursorAt(4, 5);
        qx::Print(pt::PatientNumberText(static_cast<int>(r.Number(&PatientRecord::doctor)), h.diskNo, n) + "   ");
        qx::PrintStored(Trim(r.name));
        qx::Print("    M.R. #    ");
        qx::PrintStored(Trim(r.medicalRecord));
    }
    qx::NextProgramMenu({{"AC", "AC)  Add Charges"}, {"PI", "PI)  Patient Information"}, {"PP", "PP)  Post Payments"}},
                        8);
}

// Tells Correction how to go on: kCorrection keeps the entry on the screen, while kFresh and
// kRecorded both end it and lead to an empty one.
enum class Next { kFresh, kCorrection, kRecorded };

// "How many insurance policies (0-2)? " and what follows it.
Next GoOn()
{
    qx::ChainCommon& b = Block();
    for (;;) {
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        const std::string t = Trim(qx::EnterFieldWithHelp("How many insurance policies (0-2)? ", 1));
        if (t == "1" || t == "2") {
            qx::PositionCursorAtAndClearLine(pt::kEntryMessageRow, 0);
            qx::Print("A   M O M E N T   P L E A S E");
            std::set<long> accepted;
            if (!CheckDuplicates(accepted)) return Next::kCorrection;
            // The digit character becomes a number, '2' giving 2. It must be set before packing,
            // because the second stage takes from it how many insured persons to ask for.
            g_entry.e.policies = t[0] - '0';
            b.TransferCode = pt::PackHandOver(g_entry.e);
            qx::Chain(b.ProgramDrive + ":QXNP2");
        }
        if (t != "0") continue;
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        const std::string yes = UCase(Trim(qx::EnterFieldWithHelp("Should a PERMANENT record be made? ", 1)));
        if (yes.empty()) return Next::kCorrection;
        if (yes == "N") return Next::kFresh;
        // Any other answer starts again at the number of policies, not at this question.
        if (yes != "Y") continue;
        g_entry.e.policies = 0;
        std::set<long> accepted;
        if (!CheckDuplicates(accepted)) return Next::kCorrection;
        pt::Recorded done;
        // There is no insurance entry in this case, hence the null pointer. The callback passes
        // the outcome and the balance on to be counted.
        const pt::RecordOutcome o = pt::RecordWithLocks(g_entry.e, nullptr, accepted, done, [&](const pt::Recorded& r) {
            qx::charges::CountBalanceForward(r, g_entry.e.balance);
        });
        // The entry is untouched when the locks were not taken, so the question is put again and
        // the user can retry.
        if (o == pt::RecordOutcome::kLocksNotTaken) {
            DrawScreen();
            continue;
        }
        if (o == pt::RecordOutcome::kCancelled) {
            DrawScreen();
            return Next::kCorrection;
        }
        pt::ShowPatientNumber(done);
        // Leave reads this number to show the patient when the user stops entering.
        b.CurrentPatient = std::to_string(pt::PatientOfRecord(done.record));
        return Next::kRecorded;
    }
}

// The correction loop; returns when the screen is to start afresh.
void Correction()
{
    for (;;) {
        pt::ClearEntryRows();
        qx::PositionCursorAtAndClearLine(pt::kEntryPromptRow, 0);
        const FieldAnswer a = qx::EnterField("Enter NUMBER to be changed (X to exit): ", 7);
        const std::string t = UCase(Trim(a.text));
        // Leaving here drops the entry: Run follows with FreshEntry.
        if (a.esc || t == "X") return;
        if (t.empty()) {
            if (GoOn() == Next::kCorrection) continue;
            return;
        }
        if (t == "NUMBER" || t == "XNUMBER") {
            g_entry.e.special = pt::AskSpecialNumber();
            ShowSpecial();
            continue;
        }
        // Two digits are enough for the 20 items; the limit also keeps the conversion small. "21"
        // passes here and is refused by the range test.
        if (!AllDigits(t) || t.size() > 2) continue;
        const int item = qx::ValInt(t);
        if (item < 1 || item > kItems) continue;
        // The result can be ignored, because kLeave needs first to be true.
        EnterItem(item, false);
    }
}

// Sets up the entry, either fresh or handed back, then loops over patients. The loop has no end of
// its own; the program is left through Leave or by chaining to the second stage.
void Run()
{
    qx::RequireCommonBlock();
    // The error report is told the record being recorded and the special number.
    qx::ArmProgramErrorHandler([] { return static_cast<double>(pt::LastAllocatedRecord()); },
                               [] { return static_cast<double>(g_entry.e.special); });
    qx::ChainCommon& b = Block();
    FreshEntry();
    bool handedBack = false;
    if (!b.TransferCode.empty()) {
        const std::optional<pt::NewPatientEntry> e = pt::UnpackHandOver(b.TransferCode);
        // Cleared once read, so that the same entry is not picked up a second time. A code that
        // cannot be unpacked leaves the fresh entry in place.
        b.TransferCode.clear();
        if (e) {
            g_entry.e = *e;
            ShowAll();
            handedBack = true;
        }
    }
    qx::ClearScreen();
    PrintAt(0, 21, kTitle);
    PrintAt(0, 65, "UPD-3.4:10/23  ");
    qx::Flush();
    qx::Pause(2);
    for (;;) {
        if (!handedBack) {
            DrawScreen();
            // The name is first in this order, so an empty name leaves before anything else has
            // been asked.
            for (int item : kFirstEntryOrder)
                if (EnterItem(item, true) == ItemResult::kLeave) Leave();
        } else {
            DrawScreen();
        }
        // Only the first round can be a handed-back entry, which skips the questions and goes
        // straight to correction; later rounds ask all items.
        handedBack = false;
        Correction();
        FreshEntry();
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXNP", [] { Run(); }); }
