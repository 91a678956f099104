// QXCFORM, the insurance form generator: lays out where each item of a claim
// goes on the pre-printed form of each claim type, and keeps the layout in
// the type's claim format file. Run from the prompt in the installation
// directory; it reads SYSPAR itself and has no common block of its own.
//
// The variable list "QXIFORM.DAT" on the program drive names the items a
// layout may place: 15 location-of-service and 15 type-of-service names, a
// count and that many entries (slot, then name and definition). Several
// names may share a slot. The practice's own names of location and type of
// service 12-15 are kept in the practice notes, records 16 and 17.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charges/claimformat.h"
#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/drives.h"
#include "common/keys.h"
#include "common/printing.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using namespace qx;
namespace cl = qx::claims;

// Run loads the variable list and the practice's names into g_list, and TypeMenu then leads
// through WorkOn to FormatMenu, by way of NewFormat when no format could be read. One ClaimFormat
// is passed down by reference: the parameter questions and FieldEditor change it in memory, and it
// reaches the disk only through AskRecord and Record. The practice's names are apart from this,
// since AskConversionTables saves them at once whatever is answered about recording. Screens are
// redrawn from scratch on each pass, so a message that must outlive a redraw waits in g_message.
// g_list has to be complete before the menus start, because prompts and field descriptions are
// built from it.
constexpr std::string_view kListName = "QXIFORM.DAT";
// A smaller count in the list file is refused as corruption; a larger one is accepted.
constexpr int kMinEntries = 117;
constexpr int kServiceNames = 15;
// Names are numbered from 1 but stored from 0, so name 12 is element 11 of its array.
constexpr int kFirstNotedName = 12;  // names 12-15 are the practice's own
// Bounds what is typed in AskConversionTables; names read from the list file are not measured
// against it.
constexpr std::size_t kMaxNameLength = 20;
constexpr int kMenuRow = 8;
constexpr int kMenuColumn = 31;
constexpr int kPromptColumn = 6;
constexpr int kMessageRow = 24;

// The slot is what a layout line stores and the name is what the user types for it. The definition
// serves the printed list alone.
struct Variable {
    int slot = 0;
    std::string name;
    std::string definition;
};

// The entries keep the order of the file. That order matters where entries share a name or a slot,
// since the searches take the first match.
struct VariableList {
    std::array<std::string, kServiceNames> locations;
    std::array<std::string, kServiceNames> types;
    std::vector<Variable> entries;
};

VariableList g_list;
bool g_dump = false;
std::string g_message;  // shown on the message line when the next screen is drawn

// --- Screen -----------------------------------------------------------------

void ShowTitle()
{
    ClearScreen();
    PrintAt(1, 27, "Insurance Form Generator");
    PrintAt(2, 27, std::string(24, '-'));
}

// Call this after the screen has been cleared and drawn, or the message is wiped with it. The text
// is emptied once shown, so it appears on one screen only.
void ShowPendingMessage()
{
    if (g_message.empty()) return;
    PrintAt(kMessageRow, 0, g_message);
    g_message.clear();
}

// An answer as typed (blanks at both ends removed), and upper-cased.
std::string AskTyped(int row, std::string_view prompt)
{
    PositionCursorAt(row, kPromptColumn);
    return Trim(InputLine(prompt));
}
std::string Ask(int row, std::string_view prompt) { return UCase(AskTyped(row, prompt)); }

// Typed text that will be stored: a double quote asks again.
std::string AskText(std::string_view prompt)
{
    for (;;) {
        std::string a = InputLine(prompt);
        if (a.find('"') == std::string::npos) return a;
        PrintLine("DO NOT USE QUOTATION MARKS - ");
    }
}

bool AskYes(std::string_view prompt) { return AskYesOrNoLine(prompt); }

// A whole number of at most five digits, with an optional minus sign.
std::optional<int> Number(std::string_view s)
{
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    // By now a lone "-" is empty and is refused here. The limit of five digits keeps v at 99999 or
    // less, so the sum below cannot overflow an int.
    if (s.empty() || s.size() > 5) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // "120" builds up as 1, 12, 120.
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// --- The variable list and the practice's names ----------------------------

[[noreturn]] void ListError(std::string_view what, const std::string& name)
{
    PrintAt(12, 10, Cat(what, name));
    PrintLine();
    // The function is declared as not returning, so its callers carry on below the call as if
    // their check had passed.
    End(1);
}

// The reading runs inside a trap, and `whole` turns true only at its very end. A short count, a
// slot out of range, a blank name, text after the last entry and a trapped error therefore all end
// in the same message.
void ReadVariableList()
{
    const std::string name = OnDrive(Drive::Programs, Cat(":", kListName));
    if (!FileExists(name)) ListError("** ERROR  -  CAN NOT OPEN ", name);
    bool whole = false;
    const auto err = TrapAny([&] {
        ScopedRecordFile f(name, 0);
        for (std::string& s : g_list.locations) ReadFields(f.no(), "s", {s});
        for (std::string& s : g_list.types) ReadFields(f.no(), "s", {s});
        int count = 0;
        ReadFields(f.no(), "i", {count});
        if (count < kMinEntries) return;
        // Sized before the loop so that each entry is read straight into its place. The vector
        // keeps its size afterwards, which keeps pointers from FindVariable valid.
        g_list.entries.resize(static_cast<std::size_t>(count));
        for (Variable& v : g_list.entries) {
            ReadFields(f.no(), "i", {v.slot});
            ReadFields(f.no(), "ss", {v.name, v.definition});
            if (v.slot < 1 || v.slot > cl::kLastVariableSlot || Trim(v.name).empty()) return;
        }
        // Nothing may follow the entries but the end of the file.
        std::string rest;
        // Goes on for as long as reads succeed. Blank strings after the entries are tolerated; the
        // first one with text leaves with `whole` still false.
        while (TrapFile(f.no(), [&] { ReadFields(f.no(), "s", {rest}); }))
            if (!Trim(rest).empty()) return;
        whole = true;
    });
    if (err || !whole) ListError("** ERROR  -  CORRUPTED FILE: ", name);
}

// Names 12-15 of location and type of service: the practice's, when its
// record holds all four; then both records are written back.
void ReadPracticeNames()
{
    for (int which = 1; which <= 2; ++which) {
        auto& names = which == 1 ? g_list.locations : g_list.types;
        const long record = which == 1 ? notes::kClaimForms1 : notes::kClaimForms2;
        // With fewer than four fields the names from the variable list stay in place as defaults.
        if (notes::NotesRecordFields(record) >= 4) {
            const notes::FourStrings v = notes::ReadClaimForms(which);
            // k = 0 fills element 11 (name 12) and k = 3 fills element 14 (name 15).
            for (int k = 0; k < 4; ++k) names[kFirstNotedName - 1 + k] = v[k];
        }
    }
}

// At the start this must run after ReadPracticeNames; the other way round, the names of the
// variable list would overwrite the practice's own.
void WritePracticeNames()
{
    for (int which = 1; which <= 2; ++which) {
        const auto& names = which == 1 ? g_list.locations : g_list.types;
        notes::FourStrings v;
        for (int k = 0; k < 4; ++k) v[k] = names[kFirstNotedName - 1 + k];
        notes::WriteClaimForms(which, v);
    }
}

// The name passed in must already be trimmed and upper-cased, because only the stored side is
// normalised here. The result points into g_list, and is null when nothing matches.
const Variable* FindVariable(std::string_view name)
{
    for (const Variable& v : g_list.entries)
        if (UCase(Trim(v.name)) == name) return &v;
    return nullptr;
}

// A field entered under one of several names for a slot is shown under the first of them, as the
// layout keeps only the slot. The fallback is for slots without an entry, which Place accepts when
// typed as a number.
std::string SlotName(int slot)
{
    for (const Variable& v : g_list.entries)
        if (v.slot == slot) return Trim(v.name);
    return Cat("VARIABLE ", Str(slot));
}

void PrinterReady()
{
    ClearScreen();
    PrintAt(9, 19, "P l a c e   p a p e r   i n   p r i n t e r .");
    PrintAt(11, 19, "      T u r n   p r i n t e r   o n .");
    PositionCursorAt(13, 19);
    InputLine("P r e s s   E N T E R   w h e n   r e a d y :");
}

void EjectPage()
{
    Print(FormFeed());
}

void PrintVariableList()
{
    PrinterReady();
    PrinterOn();
    Tab(25);
    PrintLine("INSURANCE FORM VARIABLE LIST");
    PrintLine();
    PrintItems("ctc.", {"DEFINITION", 50, "VARIABLE"});
    PrintLine(std::string(70, '-'));
    for (const Variable& v : g_list.entries) {
        Print(v.definition);
        Tab(50);
        PrintLine(v.name);
    }
    EjectPage();
    PrinterOff();
}

void ShowDump()
{
    ClearScreen();
    PrintAt(2, 6, Cat("FRE=", Str(FreeMemoryBytes())));
    const ChainCommon& b = Block();
    PrintAt(4, 6, Cat("PROGRAM DRIVE=", b.ProgramDrive, "  PRACTICE FILE DRIVE=", b.SystemFileDrive));
    PrintAt(5, 6, Cat("VARIABLES=", Str(static_cast<int>(g_list.entries.size()))));
    // Fifteen names take rows 7 to 21, which leaves row 23 free for the prompt.
    for (int k = 0; k < kServiceNames; ++k)
        PrintAt(7 + k, 6, Cat(Str(k + 1), ") ", g_list.locations[k], "  /  ", g_list.types[k]));
    PositionCursorAt(23, kPromptColumn);
    InputLine("Press RETURN to continue");
}

// --- Menus ------------------------------------------------------------------

std::string MenuName(const cl::ClaimType& t)
{
    // The file is probed on each call, so a menu name changed in the parameters shows up once the
    // format has been recorded, not before. A type without a format goes by its built-in name.
    const cl::FormatSummary s = cl::ProbeFormat(t);
    return s.present ? s.menuName : std::string(t.name);
}

// Changes the format in memory only. Raising the version is also what makes AskCheckBoxes ask for
// the marks344 groups, so they are given starting values here.
void ConvertToCurrent(cl::ClaimFormat& f)
{
    f.version = cl::kCurrentVersion;
    for (int k = 0; k < cl::kMark344Count; ++k) f.marks344[k] = cl::kConvertedMarks344[k];
}

// The defaults a new or copied format starts from.
void ResetCodes(cl::ClaimFormat& f)
{
    // One code for each position in kClaimTypes, numbered as in the PROVIDER NUMBERS line of
    // AskLogic: the first three types start with 1, 2 and 3, the last two with 0 for none.
    f.providers = {1, 2, 3, 0, 0};
    for (cl::FormBox& b : f.formBox) b = cl::FormBox{};
    f.crossover = "N/A";
    f.skip = "N/A";
}

// --- Parameters -------------------------------------------------------------

std::string Shown(const std::string& v, bool noneable)
{
    return noneable && v.empty() ? std::string("NONE") : v;
}

// A number shown as value + offset; an empty answer keeps it.
void AskInt(std::string_view prompt, int& value, int lo, int hi, int offset = 0)
{
    for (;;) {
        const std::string a = Trim(InputLine(Cat(prompt, Str(value + offset), ") ")));
        if (a.empty()) return;
        const auto v = Number(a);
        // The limits apply to the number as the user sees it, before the offset comes off. With
        // offset 1, a stored 4 is shown as 5, and typing 10 stores 9. Anything else that is not in
        // range asks again.
        if (v && *v >= lo && *v <= hi) {
            value = *v - offset;
            return;
        }
    }
}

// A yes-or-no item stored as `yes` or `no`.
void AskFlag(std::string_view prompt, std::string& value, std::string_view yes, std::string_view no)
{
    for (;;) {
        // Any stored value other than `yes` is shown as N, and ENTER leaves it exactly as it was.
        const std::string a =
            UCase(Trim(InputLine(Cat(prompt, value == yes ? "Y" : "N", ") "))));
        if (a.empty()) return;
        if (a == "Y" || a == "N") {
            value = a == "Y" ? yes : no;
            return;
        }
    }
}

// A text item; with `noneable`, "NONE" stores (and an empty value shows as)
// none.
void AskString(std::string_view prompt, std::string& value, bool noneable, std::size_t width = 40)
{
    for (;;) {
        const std::string a = Trim(AskText(Cat(prompt, Shown(value, noneable), ") ")));
        // ENTER keeps the stored text, so a user can step through a whole group and change a
        // single item.
        if (a.empty()) return;
        if (a.size() > width) continue;
        value = noneable && UCase(a) == "NONE" ? std::string() : a;
        return;
    }
}

// The number of blanks before the "X" of a mark (0 when it is not that form).
int Spaces(const std::string& mark)
{
    // "   X" gives 3 and "X" gives 0. An empty mark, or one with anything but a single X after its
    // blanks, gives 0 as well.
    const std::size_t x = mark.find_first_not_of(' ');
    return x != std::string::npos && mark.substr(x) == "X" ? static_cast<int>(x) : 0;
}

// A box group: the first mark as it is, each following one set by the
// number of spaces after the one before.
void AskBoxes(std::string_view what, std::string* marks, std::initializer_list<std::string_view> boxes)
{
    // `marks` points at the first mark of the group inside a larger array, and there must be as
    // many marks as boxes. Four boxes make three questions, which set marks[1] to marks[3].
    PrintLine();
    PrintLine(Cat(what, ":"));
    const auto* prev = boxes.begin();
    int k = 1;
    for (const auto* b = boxes.begin() + 1; b != boxes.end(); ++b, ++k) {
        int n = Spaces(marks[k]);
        AskInt(Cat("Enter the number of spaces between ", *prev, " and ", *b, " ("), n, 0, 60);
        // An answer of 4 stores four blanks and an X, the form that Spaces reads back as 4.
        marks[k] = std::string(static_cast<std::size_t>(n), ' ') + "X";
        prev = b;
    }
}

void GroupHeading(std::string_view title)
{
    ClearScreen();
    PrintAt(1, 30, title);
    PositionCursorAt(3, 0);
}

void AskLogic(cl::ClaimFormat& f)
{
    GroupHeading(" LOGIC ");
    // The margin is stored counting from 0 but shown and typed counting from 1, hence the offset.
    AskInt("Enter left margin (", f.leftMargin, 1, cl::kLastColumn, 1);
    AskInt("Enter the number of CHARGE LINES (", f.chargeLines, 1, 99);
    // Stored as one less than the number typed: 40 lines are kept as 39.
    AskInt("Enter the number of lines from the first CHARGE LINE to the BOTTOM of form (",
           f.chargeToBottom, 1, 999, 1);
    PrintLine("PROVIDER NUMBERS: 0) none  1) Provider #  2) Medicare  3) Medicaid  4) Blue Shield  5) Champus");
    // The position in kClaimTypes is also the index into `providers`, so reordering the types
    // would change which type each code of an existing format belongs to.
    for (std::size_t k = 0; k < cl::kClaimTypes.size(); ++k)
        AskInt(Cat("Which PROVIDER NUMBER should be used for ", cl::kClaimTypes[k].name, " claims: ("),
               f.providers[k], 0, 5);
    // AskFlag works on strings, so the number goes through "1" and "0" and back. Any stored number
    // other than 1 counts as no and comes out as 0.
    std::string self = f.selfAsInsured == 1 ? "1" : "0";
    AskFlag("Print SELF (PATIENT) and SAME AS ABOVE when the patient is the insured (", self, "1", "0");
    f.selfAsInsured = self == "1" ? 1 : 0;
    AskFlag("Should periods and commas be taken out of each variable (", f.punctuation, ".", "N");
    AskString("Enter separator between procedure code and modifier ['NONE' for none] (",
              f.modifierSeparator, true, 3);
    AskFlag("Print two procedures on each line when there are more procedures than charge lines (",
            f.twoPerLine, "Y", "N");
    AskString("Enter MENU name (", f.menuName, false, 20);
    AskString("Enter PROGRAM header (", f.programHeader, false, 60);
    AskString("Enter insurance company code for CROSSOVER claims (", f.crossover, false, 3);
    AskString("Enter insurance company code to SKIP OVER (", f.skip, false, 3);
    // Starts at the second claim type, as the first has no form and box codes. The index is
    // therefore one lower: type 1 uses formBox[0].
    for (std::size_t k = 1; k < cl::kClaimTypes.size(); ++k) {
        cl::FormBox& b = f.formBox[k - 1];
        AskString(Cat("Enter insurance FORM code for ", cl::kClaimTypes[k].name, " claims ("), b.form,
                  false, 10);
        AskString(Cat("Enter BOX code for ", cl::kClaimTypes[k].name, " claims ("), b.box, false, 10);
    }
}

// `part` picks both the amount form and the date delimiter. It counts from the top of the form
// with no place for the alignment form, so the charge line is 1 here but 2 in kSectionHeadings.
void AskAmounts(std::string_view title, cl::ClaimFormat& f, int part)
{
    GroupHeading(title);
    cl::AmountForm& a = f.amounts[static_cast<std::size_t>(part)];
    AskInt("Enter whole number places for dollar amounts shown here (", a.places, 1, 9);
    AskString("Enter dollars-to-cents separator ['NONE' for none] (", a.separator, true, 3);
    AskFlag("Should a '$' precede dollar amounts shown here (", a.dollar, "$", "");
    AskString("Enter date delimiter ['NONE' for none] (", f.dateDelimiters[static_cast<std::size_t>(part)],
              true, 3);
}

void AskCheckBoxes(cl::ClaimFormat& f)
{
    GroupHeading(" CHECK THE BOXES ");
    auto& m = f.marks;
    // The groups lie back to back in one array: five pairs in 0 to 9, then the four relationships
    // in 10 to 13. A changed start index would overwrite a mark of the neighbouring group.
    AskBoxes("ACCEPT ASSIGNMENT", &m[0], {"YES", "NO"});
    AskBoxes("PATIENT'S SEX", &m[2], {"MALE", "FEMALE"});
    AskBoxes("EMPLOYMENT RELATED", &m[4], {"YES", "NO"});
    AskBoxes("OUTSIDE LAB", &m[6], {"YES", "NO"});
    AskBoxes("OTHER INSURANCE", &m[8], {"YES", "NO"});
    AskBoxes("RELATIONSHIP TO INSURED", &m[10], {"SELF", "SPOUSE", "CHILD", "OTHER"});
    // Formats of an older version are not asked for the marks below; WorkOn offers the conversion
    // that brings them in.
    if (f.version < cl::kCurrentVersion) return;
    auto& n = f.marks344;
    AskBoxes("PATIENT STATUS", &n[0], {"SINGLE", "MARRIED", "OTHER"});
    AskBoxes("RESPONSIBLE PARTY'S SEX", &n[3], {"MALE", "FEMALE"});
    AskBoxes("OTHER POLICY HOLDER'S SEX", &n[5], {"MALE", "FEMALE"});
}

void AskConversionTables(cl::ClaimFormat& f)
{
    GroupHeading(" CONVERSION TABLES ");
    for (int k = 0; k < kServiceNames; ++k) {
        const std::string n = Str(k + 1);
        // The name is asked before the code because the code prompts below show it, and so show
        // the new one.
        if (k + 1 >= kFirstNotedName) {
            AskString(Cat("Enter Location of Service NAME ", n, " ("), g_list.locations[k], false,
                      kMaxNameLength);
            AskString(Cat("Enter Type of Service NAME ", n, " ("), g_list.types[k], false,
                      kMaxNameLength);
        }
        AskString(Cat("Enter Location of Service CODE ", n, " ", g_list.locations[k], " ("),
                  f.serviceCodes[k].location, false, 3);
        AskString(Cat("Enter Type of Service CODE ", n, " ", g_list.types[k], " ("),
                  f.serviceCodes[k].type, false, 3);
    }
    // The names belong to the practice and not to one claim type, so they are saved here at once.
    // The codes stay in the format and still wait for the question about recording.
    WritePracticeNames();
}

void AskGroup(int group, cl::ClaimFormat& f)
{
    switch (group) {
    case 1: AskLogic(f); break;
    case 2: AskAmounts(" TOP OF FORM ", f, 0); break;
    case 3: AskAmounts(" CHARGE LINE ", f, 1); break;
    case 4: AskAmounts(" BOTTOM OF FORM ", f, 2); break;
    case 5: AskCheckBoxes(f); break;
    case 6: AskConversionTables(f); break;
    default: break;
    }
}

void ParameterMenu(cl::ClaimFormat& f)
{
    for (;;) {
        ClearScreen();
        PrintAt(2, 33, " PARAMETERS ");
        const char* items[] = {"1) Logic", "2) Top of Form", "3) Charge Line", "4) Bottom of Form",
                               "5) Check the Boxes", "6) Conversion Tables"};
        for (int k = 0; k < 6; ++k) PrintAt(kMenuRow + k, kMenuColumn, items[k]);
        const std::string a = Ask(16, "Please enter your choice: ");
        // Going back leads to the recording question in FormatMenu, even when nothing was changed.
        if (a.empty()) return;
        const auto n = Number(a);
        if (n && *n >= 1 && *n <= 6) AskGroup(*n, f);
    }
}

// --- The field editor -------------------------------------------------------

constexpr std::array<std::string_view, cl::kSectionCount> kSectionHeadings{
    " ALIGNMENT FORM ", " TOP OF FORM ", " CHARGE LINE ", " BOTTOM OF FORM "};

std::string Describe(const std::string& line)
{
    const cl::FieldLine f = cl::ParseFieldLine(line);
    // Part fields have the highest slots, free texts come next and variables lowest, so the tests
    // run from the top down. In the other order a part field would be described as a remark. A
    // part field reads, for example, "% 1-3 x2 AT 40".
    std::string what;
    if (f.slot >= cl::kFirstPartSlot)
        what = Cat("% ", Str(f.from), "-", Str(f.to), " x", Str(f.count));
    else if (f.slot >= cl::kFirstFreeTextSlot)
        what = Cat("REMARK '", f.text, "'");
    else
        what = SlotName(f.slot);
    return Cat(what, f.column == cl::kSameLine ? std::string(" PRINTS") : Cat(" AT ", Str(f.column)));
}

// Edits one section of the format in place through a cursor, so the format must outlive the
// editor. cur_ lies between 0 and the number of lines: it names the line the next field replaces,
// and at the end it names none, so the field is appended. The line before it is the one shown as
// last entered.
class FieldEditor {
public:
    FieldEditor(cl::ClaimFormat& f, int section) : f_(f), section_(section), lines_(f.sections[section]) {}

    void Run()
    {
        for (;;) {
            Show();
            // The answer is kept as typed beside its upper-case copy, because free text is stored
            // in the user's own case. Commands are tested first, so a field spelled like one of
            // them has to be entered through I, whose prompt takes anything as a field.
            const std::string typed = AskTyped(10, "ENTER NEXT Field, B, F, I, DEL, or Q: ");
            const std::string a = UCase(typed);
            if (a == "Q") return;
            if (a.empty()) continue;
            if (a == "B" || a == "F") {
                Move(a == "B" ? -1 : 1);
            } else if (a == "DEL") {
                // At the end there is no line to delete and nothing happens. Otherwise the cursor
                // keeps its number and now names the line that followed.
                if (cur_ < lines_.size()) lines_.erase(lines_.begin() + static_cast<long>(cur_));
            } else if (a == "PRINT") {
                PrintSection();
            } else if (a == "I") {
                const std::string b = AskTyped(12, "ENTER Field to INSERT: ");
                if (!b.empty()) Place(b, true);
            } else {
                Place(typed, false);
            }
        }
    }

private:
    void Show()
    {
        ClearScreen();
        PositionCursorAt(1, 30);
        ReverseOn();
        Print(kSectionHeadings[section_]);
        ReverseOff();
        PrintAt(1, 65, Cat("CNT=", Str(static_cast<int>(lines_.size()))));
        PrintAt(4, kPromptColumn,
                Cat("LAST Field and Column entered: ", cur_ > 0 ? Describe(lines_[cur_ - 1]) : "NONE"));
        PrintAt(6, kPromptColumn,
                Cat("CURRENT setting for NEXT Field: ",
                    cur_ < lines_.size() ? Describe(lines_[cur_]) : "END"));
        ShowPendingMessage();
    }

    void Move(int direction)
    {
        PositionCursorAt(12, kPromptColumn);
        const std::string a = UCase(Trim(InputLine("HOW FAR? ")));
        const long size = static_cast<long>(lines_.size());
        long to = static_cast<long>(cur_);
        if (a == "END") {
            to = direction > 0 ? size : 0;
        } else {
            const auto n = Number(a);
            // A minus sign is refused because B and F already give the direction.
            if (!n || *n < 0) return;
            to += direction * *n;
        }
        // Too long a move stops at an end: from 3 in a section of 5 lines, F 10 gives 13 and lands
        // on 5, the end position, while B 10 gives -7 and lands on 0.
        cur_ = static_cast<std::size_t>(std::clamp(to, 0L, size));
    }

    // The lowest slot of [first, last] that no line of the format holds,
    // the line being replaced apart; 0 when none is left.
    int FreeSlot(int first, int last, bool replacing) const
    {
        std::vector<bool> used(static_cast<std::size_t>(last - first + 1));
        // All sections are searched, not just the one being edited, because a part or free text
        // slot may be used only once in the whole format.
        for (int s = 0; s < cl::kSectionCount; ++s)
            for (std::size_t k = 0; k < f_.sections[s].size(); ++k) {
                // The line about to be replaced gives up its slot, so it can still be replaced
                // when all the slots are taken.
                if (s == section_ && replacing && k == cur_) continue;
                const int slot = cl::ParseFieldLine(f_.sections[s][k]).slot;
                if (slot >= first && slot <= last) used[static_cast<std::size_t>(slot - first)] = true;
            }
        for (int slot = first; slot <= last; ++slot)
            if (!used[static_cast<std::size_t>(slot - first)]) return slot;
        return 0;
    }

    // The column: 1-160, or ";" or nothing for the same line.
    int AskColumn()
    {
        for (;;) {
            PositionCursorAtAndClearLine(20, kPromptColumn);
            const std::string a = Trim(InputLine("AT: "));
            if (a.empty() || a == ";") return cl::kSameLine;
            const auto n = Number(a);
            if (n && *n >= 1 && *n <= cl::kLastColumn) return *n;
        }
    }

    int AskCount(int row, std::string_view prompt, int lo, int hi)
    {
        for (;;) {
            PositionCursorAtAndClearLine(row, kPromptColumn);
            // There is no default here: an empty answer is no number and asks again.
            const auto n = Number(Trim(InputLine(prompt)));
            if (n && *n >= lo && *n <= hi) return *n;
        }
    }

    // Places the field typed: a variable (name or slot), "%" for a part
    // field, "REMARK" or any other text for a free text.
    void Place(const std::string& typed, bool insert)
    {
        const std::string answer = UCase(typed);
        // Typing a field at the end position adds a line even without I, so it counts against the
        // section limit below. Replacing does not, and stays possible in a full section.
        const bool replacing = !insert && cur_ < lines_.size();
        if (!replacing && static_cast<int>(lines_.size()) >= cl::kSectionLimits[section_]) {
            g_message = Cat("Field limit (", Str(cl::kSectionLimits[section_]), ") reached");
            return;
        }
        std::string line;
        const auto number = Number(answer);
        // A name is looked up before the number is considered, so a variable whose name is all
        // digits wins over the slot of that number. A number outside the variable slots falls
        // through to free text.
        const Variable* v = FindVariable(answer);
        if (v || (number && *number >= 1 && *number <= cl::kLastVariableSlot)) {
            line = cl::VariableLine(v ? v->slot : *number, AskColumn());
        } else if (answer == "%") {
            // The slot is looked for before any question, so the user does not answer them in
            // vain. It counts as taken only once the line is stored.
            const int slot = FreeSlot(cl::kFirstPartSlot, cl::kLastPartSlot, replacing);
            if (slot == 0) {
                g_message = "SORRY, NO MORE PERCENTAGES";
                return;
            }
            const int from = AskCount(14, "FROM: ", 1, 999);
            // FROM is the lower limit for TO, so the range cannot run backwards.
            const int to = AskCount(16, "TO: ", from, 999);
            const int count = AskCount(18, "HOW MANY TIMES: ", 1, 999);
            // The counts are asked beforehand into variables because C++ does not fix the order in
            // which arguments are evaluated. AskColumn is the only argument that prompts.
            line = cl::PartLine(slot, AskColumn(), from, to, count);
        } else {
            const int slot = FreeSlot(cl::kFirstFreeTextSlot, cl::kLastFreeTextSlot, replacing);
            if (slot == 0) {
                g_message = "SORRY, NO MORE FREE TEXT";
                return;
            }
            std::string text;
            PositionCursorAt(14, kPromptColumn);
            if (answer == "REMARK") {
                text = AskText("LITERALLY? ");
                // Giving up here leaves the section and the cursor as they were.
                if (text.empty()) return;
            } else {
                // Anything that names no variable is printed as typed, once
                // the user says so.
                if (!AskYes("LITERALLY? ")) return;
                text = typed;
            }
            line = cl::FreeTextLine(slot, AskColumn(), text);
        }
        if (replacing)
            lines_[cur_] = line;
        else
            lines_.insert(lines_.begin() + static_cast<long>(cur_), line);
        // Steps past the line just stored, so fields typed one after another stay in order.
        // Inserting at 1 in a section of 3 lines gives 4 lines, with the new one at 1 and the
        // cursor on 2.
        ++cur_;
    }

    void PrintSection()
    {
        PrinterReady();
        PrinterOn();
        PrintLine(Cat(kSectionHeadings[section_], " - ", f_.id));
        PrintLine();
        for (std::size_t k = 0; k < lines_.size(); ++k) {
            Print(Str(static_cast<int>(k + 1)));
            Tab(6);
            PrintLine(Describe(lines_[k]));
        }
        EjectPage();
        PrinterOff();
    }

    cl::ClaimFormat& f_;
    int section_;
    std::vector<std::string>& lines_;
    std::size_t cur_ = 0;
};

// --- Recording and the format menu --------------------------------------

// Writes the format; false (nothing written) when it holds too many lines.
bool Record(const cl::ClaimType& type, cl::ClaimFormat& f)
{
    // This limit is on the whole format, beyond the limit that Place keeps for each section, so
    // sections that are each within bounds can still be too many together.
    const int excess = f.FieldLineCount() - cl::kMaxFieldLines;
    if (excess > 0) {
        PrintAt(kMessageRow, 0, Cat("UNABLE TO RECORD, MAXIMUM FIELD LIMIT EXCEEDED BY ", Str(excess)));
        // Waits for a key because the next screen would clear the message unread.
        GetKey();
        return false;
    }
    ClearScreen();
    PrintAt(8, kPromptColumn, Cat(MenuName(type), " format ", f.id));
    PositionCursorAt(10, kPromptColumn);
    const std::string id = Trim(AskText("ENTER ID: "));
    if (!id.empty()) f.id = id;
    PrintAt(12, kPromptColumn, "R e c o r d i n g   F o r m a t - - ");
    cl::WriteFormat(cl::FormatFileName(type.id), f);
    return true;
}

// kNotYet keeps the user in the format menu; kDropped gives up a format that has no file to go
// back to.
enum class Recorded { kYes, kNotYet, kDropped };

// "OK TO RECORD?": Y writes, N goes back to the file as it stands (none
// when the format was never written).
Recorded AskRecord(const cl::ClaimType& type, cl::ClaimFormat& f, bool written)
{
    // Prints nothing; it only puts the cursor where the question is to appear.
    PrintAt(22, kPromptColumn, "");
    if (AskYes("OK TO RECORD? ")) return Record(type, f) ? Recorded::kYes : Recorded::kNotYet;
    if (!written) return Recorded::kDropped;
    // Reading the file again discards all changes since the last recording, a conversion accepted
    // in WorkOn included. A format refused by Record for its size, by contrast, keeps its changes
    // so that lines can be removed.
    cl::ReadFormat(cl::FormatFileName(type.id), type, f);
    return Recorded::kNotYet;
}

// Hands the format id to the layout printer. It is not always installed:
// then the message line names it and the menu comes back.
void PrintFormat(const cl::ClaimType& type, const SysParams& sys)
{
    ChainCommon& b = Block();
    CopyToBlock(sys, b);
    if (b.WorkDate.empty()) b.WorkDate = TodayDate();
    b.TransferText3 = type.id;
    // When the chain succeeds, control does not come back here, so the lines below deal with
    // failure only.
    const auto err = TrapAny([] { Chain(":QXPRFMT"); });
    // The format id was meant for the printer alone and must not stay in the block while this
    // program goes on.
    b.TransferText3.clear();
    if (err == Err::CH) g_message = "THE PROGRAM QXPRFMT IS NOT INSTALLED";
    else if (err) g_message = Cat("QXPRFMT COULD NOT BE STARTED (", Letters(*err), ")");
}

// The format menu of one type; false when a format never written was
// dropped (the caller offers the copy-or-create menu again).
bool FormatMenu(const cl::ClaimType& type, cl::ClaimFormat& f, bool written, const SysParams& sys)
{
    for (;;) {
        ShowTitle();
        PrintAt(4, 27, Cat(MenuName(type), " Form"));
        PrintAt(kMenuRow, kPromptColumn, "What do you wish to do:");
        const char* items[] = {"S) Set Parameters",        "A) Format Alignment Form",
                               "T) Format Top of Form",    "C) Format Charge Line",
                               "B) Format Bottom of Form", "P) Print Format"};
        for (int k = 0; k < 6; ++k) PrintAt(kMenuRow + k, kMenuColumn, items[k]);
        ShowPendingMessage();
        const std::string a = Ask(16, "Please enter your choice: ");
        if (a.empty()) return true;
        if (a == "DEL") {
            // DEL is not listed on the menu. The file goes without a question about recording, and
            // the result true keeps NewFormat from offering its own menu again.
            DeleteFile(cl::FormatFileName(type.id));
            return true;
        }
        if (a == "P") {
            PrintFormat(type, sys);
            continue;
        }
        if (a == "S") {
            ParameterMenu(f);
        } else if (a == "A" || a == "T" || a == "C" || a == "B") {
            const int section = a == "A" ? cl::kAlignment : a == "T" ? cl::kTop
                                : a == "C" ? cl::kChargeLine : cl::kBottom;
            FieldEditor editor(f, section);
            editor.Run();
        } else {
            // An unknown answer draws the menu again without asking about recording, as nothing
            // can have changed.
            continue;
        }
        switch (AskRecord(type, f, written)) {
        // From now on there is a file, so a later N goes back to it instead of dropping the
        // format.
        case Recorded::kYes: written = true; break;
        case Recorded::kNotYet: break;
        case Recorded::kDropped: return false;
        }
    }
}

// A type without a format file: a copy of another type's, or a new one.
void NewFormat(const cl::ClaimType& type, const SysParams& sys)
{
    for (;;) {
        ShowTitle();
        PrintAt(4, 33, " NEW FILE ");
        PrintAt(kMenuRow, kPromptColumn, "What do you wish to do:");
        int row = kMenuRow;
        for (const cl::ClaimType& t : cl::kClaimTypes)
            if (FileExists(cl::FormatFileName(t.id)))
                PrintAt(row++, kMenuColumn, Cat(t.key, ") Copy ", MenuName(t), " Format"));
        PrintAt(row, kMenuColumn, "CR) Create New Format");
        // The prompt row follows the length of the list, which depends on how many types have a
        // format to copy.
        const std::string a = Ask(row + 3, "Please enter your choice: ");
        if (a.empty()) return;
        cl::ClaimFormat f;
        const cl::ClaimType* from = cl::ClaimTypeByAnswer(a);
        if (a == "CR") {
            f.id = Cat("New ", type.name, " Form ", Block().WorkDate);
        } else if (from && FileExists(cl::FormatFileName(from->id))) {
            cl::ReadFormat(cl::FormatFileName(from->id), *from, f);
        } else {
            continue;
        }
        // Must come after the reading above: a copy brings along the codes, menu name and program
        // header of the type it was taken from, and these lines replace them with those of the new
        // type.
        ResetCodes(f);
        f.menuName = type.name;
        f.programHeader = cl::DefaultProgramHeader(type);
        if (a == "CR") {
            // Group 6, the conversion tables, is left out of this first round and is reached later
            // through S.
            for (int group = 1; group <= 5; ++group) AskGroup(group, f);
            // The format is declared inside the loop, so going round again discards these answers
            // and starts from an empty one.
            if (AskRecord(type, f, false) != Recorded::kYes) continue;
            // The result can be ignored: false comes back only for a format never written, and
            // this one has just been recorded.
            FormatMenu(type, f, true, sys);
            return;
        }
        if (FormatMenu(type, f, false, sys)) return;
    }
}

void WorkOn(const cl::ClaimType& type, const SysParams& sys)
{
    cl::ClaimFormat f;
    if (!cl::ReadFormat(cl::FormatFileName(type.id), type, f)) {
        NewFormat(type, sys);
        return;
    }
    if (f.version < cl::kCurrentVersion) {
        PositionCursorAt(20, kPromptColumn);
        // After a no the format keeps its older version and can still be edited, but without the
        // later check box groups.
        if (AskYes("Convert to 3.4-5 specifications? ")) ConvertToCurrent(f);
    }
    FormatMenu(type, f, true, sys);
}

void TypeMenu(const SysParams& sys)
{
    for (;;) {
        ShowTitle();
        PrintAt(kMenuRow, kPromptColumn, "What do you wish to do:");
        int row = kMenuRow;
        for (const cl::ClaimType& t : cl::kClaimTypes)
            PrintAt(row++, kMenuColumn, Cat(std::string(t.key), ") ", MenuName(t), " Form"));
        ShowPendingMessage();
        const std::string a = Ask(15, "Please enter your choice: ");
        if (a.empty()) {
            PrintAt(22, 0, "EXITING -");
            PrintLine();
            // This is the way out of the program: the loop has no other end, and Run does nothing
            // after calling this menu.
            End();
        }
        if (const cl::ClaimType* t = cl::ClaimTypeByAnswer(a)) WorkOn(*t, sys);
    }
}

void Run()
{
    SysParams sys;
    if (ReadSysParams(sys) == 0) {
        // Nothing could be read in either case; whether the file exists decides which of the two
        // messages fits.
        PrintLine(SysparExists() ? "SYSPAR is damaged: run QXINIT to write it again"
                                 : "SYSPAR not found: run QXINIT in the installation directory first");
        End(1);
    }
    // The block is filled by hand because no other program has started this one. The work date set
    // next goes into the id of a new format, and ShowDump shows the drives.
    CopyToBlock(sys, Block());
    Block().WorkDate = TodayDate();
    g_dump = UCase(Trim(CommandTail())) == "DUMP";

    ClearScreen();
    PrintAt(22, 0, "UPD-3.4:4/07  ");
    Pause(3);
    ShowTitle();
    ReadVariableList();
    // Checked before the practice's names are read, since both the reading and the writing below
    // work on the notes file.
    if (!FileExists(notes::FileName())) {
        PrintAt(12, 10, Cat(notes::FileName(),
                            " is missing: run QXNEWINS to make the files of a new installation"));
        PrintLine();
        End(1);
    }
    ReadPracticeNames();
    // Written back at once, so that a record that held fewer than four names now holds the
    // defaults from the variable list.
    WritePracticeNames();
    PositionCursorAt(8, kPromptColumn);
    if (AskYes("Would you like to print a list of all variable names? ")) PrintVariableList();
    if (g_dump) ShowDump();
    TypeMenu(sys);
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXCFORM", Run); }
