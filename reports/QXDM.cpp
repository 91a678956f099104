// The statement messages and criteria: the texts printed on statements by
// the age of the balance, the insurance and last-payment messages, and what
// decides which statements print (":NOTES" records 3-8 and 13). Hands over
// to the statement printer ":QXPS" with ProgramCode "PS".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/notes.h"
#include "shell/settings.h"

namespace {

using namespace qx;

// Record 13 when it cannot be read: cut-off 0 days, a cycle of 5 days,
// charges held pending payment, 0.01 at least, ledger notes printed.
constexpr std::string_view kDefaultCriteria = "  0  50       .01";

// Limits the four overdue messages and the last-payment message alike; the insurance lines have
// their own, wider limit.
constexpr int kMessageWidth = 28;
// Also the width ShowValue blanks before it prints; a longer text would leave its end on the
// screen when a shorter one replaces it.
constexpr int kInsuranceWidth = 30;
constexpr int kPromptRow = 18;
constexpr int kEntryRow = 19;  // item entry; the insurance lines below it, rows 20-22
constexpr int kLeftLabel = 0, kLeftValue = 9;
constexpr int kRightLabel = 43, kRightValue = 51;
constexpr int kRightLabelLong = 42;  // items 10 and 11
// The largest day counts and minimum balance the packed record holds.
constexpr int kMostCycleDays = 999;
// Applies to a typed number of days only; a typed date may reach further back (see CutOffDays).
constexpr int kMostCutOffDays = 365;
// EnterMinimum refuses an amount whose text is longer, because Pack pads but does not cut, and a
// longer text would push the ledger-notes flag out of column 18.
constexpr std::size_t kBalanceWidth = 10;

// What the screen shows and the records hold.
struct Criteria {
    // Kept as a count back from WorkDate, not as a date, so the date CutOffDate shows moves on as
    // WorkDate does.
    int cutOffDays = 0;
    int cycleDays = 5;
    bool cutOffOnly = false;       // flag "1"; else charges held pending payment
    std::int64_t minimum = 1;      // cents
    bool ledgerNotes = true;
};

// The working copy of the records: Load fills it, the Enter functions and Change alter it, and
// Save writes it back. Nothing reaches the records before Save, so leaving without saving drops
// the edits.
struct Dunning {
    std::string messages[4];       // over 30, 60, 90, 120 days
    std::string lastPayment;
    notes::InsuranceMessage insurance;
    Criteria criteria;
    // Set by edits and not reset, since the program goes on to the printer right after the
    // question about saving.
    bool changed = false;
};
Dunning g_dunning;

// Pads on the left but does not cut: "5" at width 3 becomes two blanks and the 5, while a text
// already too long comes back whole.
std::string RightAligned(std::string_view s, std::size_t width)
{
    return s.size() >= width ? std::string(s) : std::string(width - s.size(), ' ') + std::string(s);
}

// Columns, counted from 1: 1-3 cut-off days, 4-6 cycle days, 7 the cut-off flag, 8-17 the minimum
// balance, 18 the ledger-notes flag. Pack writes the same layout, so the two must change together.
Criteria Unpack(const std::string& packed)
{
    // A blank record takes the defaults. Their text has 17 characters, so column 18 is empty,
    // which is not "N", and the ledger notes are on.
    const std::string r = Trim(packed).empty() ? std::string(kDefaultCriteria) : packed;
    Criteria c;
    c.cutOffDays = ValInt(Mid(r, 1, 3));
    c.cycleDays = ValInt(Mid(r, 4, 3));
    c.cutOffOnly = Mid(r, 7, 1) == "1";
    c.minimum = CentsFromReal(Val(Mid(r, 8, 10)));
    c.ledgerNotes = Mid(r, 18, 1) != "N";
    return c;
}

// Each field right-aligned and blank-padded to its width.
std::string Pack(const Criteria& c)
{
    // A cut-off of 30 days and a cycle of 5 with charges held starts the record with " 30  50".
    // The columns hold only while each number fits its width, which the limits in the Enter
    // functions ensure for typed values.
    return RightAligned(std::to_string(c.cutOffDays), 3) + RightAligned(std::to_string(c.cycleDays), 3) +
           (c.cutOffOnly ? "1" : "0") + RightAligned(CentsText(c.minimum), kBalanceWidth) +
           (c.ledgerNotes ? "Y" : "N");
}

void Load()
{
    for (int age = 1; age <= 4; ++age) g_dunning.messages[age - 1] = notes::ReadStatementMessage(age);
    g_dunning.lastPayment = notes::ReadLastPaymentMessage();
    g_dunning.insurance = notes::ReadInsuranceMessage();
    g_dunning.criteria = Unpack(notes::ReadStatementCriteria());
}

// Writes all messages and the criteria, whichever item was changed, so the records end up equal to
// the working copy.
void Save()
{
    PositionCursorAtAndClearLine(22, 0);
    Print("I'm recording these changes now --  ");
    Flush();
    for (int age = 1; age <= 4; ++age) notes::WriteStatementMessage(age, g_dunning.messages[age - 1]);
    notes::WriteLastPaymentMessage(g_dunning.lastPayment);
    notes::WriteInsuranceMessage(g_dunning.insurance);
    notes::WriteStatementCriteria(Pack(g_dunning.criteria));
    Pause(2);
}

// The offset passed is 1 - days: 1 for a cut-off of 0 days, -29 for one of 30 days.
std::string CutOffDate(int days) { return ReorderDate(AdvanceDate(Block().WorkDate, 1 - days)); }

// Item positions: the label's row and column, the value's row and column.
struct Place {
    int row, labelCol, valueRow, valueCol;
};
// Entry 0 is a filler, so the item numbers 1-11 index this table and kLabels directly. Both tables
// and the switches in ShowValue and Change must keep the same numbering.
constexpr Place kPlaces[12] = {
    {0, 0, 0, 0},
    {4, kLeftLabel, 5, kLeftValue},   {6, kLeftLabel, 7, kLeftValue},   {8, kLeftLabel, 9, kLeftValue},
    {10, kLeftLabel, 11, kLeftValue}, {12, kLeftLabel, 13, kLeftValue}, {4, kRightLabel, 5, kRightValue},
    {6, kRightLabel, 7, kRightValue}, {8, kRightLabel, 9, kRightValue}, {10, kRightLabel, 11, kRightValue},
    {12, kRightLabelLong, 13, kRightValue}, {15, kRightLabelLong, 16, kRightValue},
};
constexpr std::string_view kLabels[12] = {
    "",
    "1) Over 30-days message:",
    "2) Over 60-days message:",
    "3) Over 90-days message:",
    "4) Over 120-days message:",
    "5) Insurance message:",
    "6) Last payment message:",
    "7) Cut-off date:",
    "8) Billing cycle:",
    "9) Minimum balance:",
    "10) Partial statement criteria:",
    "11) Print ledger notes: ",
};

std::string CriteriaText(bool cutOffOnly)
{
    return cutOffOnly ? "Cut-off date only           " : "Hold charges pending payment";
}

// Redraws the value without its label, so Change can refresh one item after an edit. Items 1-6 are
// stored texts and go through PrintStored; the others are built here from the criteria.
void ShowValue(int item)
{
    const Place& p = kPlaces[item];
    const Criteria& c = g_dunning.criteria;
    auto at = [&](int row, std::string_view text, bool stored) {
        PositionCursorAt(row, p.valueCol);
        // The blanks remove what is left of a longer old value, and the cursor must then go back
        // because printing moved it. On the left side this clears columns 9-38, short of the
        // right-hand labels.
        Print(std::string(kInsuranceWidth, ' '));
        PositionCursorAt(row, p.valueCol);
        if (stored)
            PrintStored(text);
        else
            Print(text);
    };
    switch (item) {
    case 1: case 2: case 3: case 4: at(p.valueRow, g_dunning.messages[item - 1], true); break;
    case 5:
        // The three lines take rows 13-15 on the left, so no other left-hand item can be placed
        // there.
        for (int i = 0; i < 3; ++i) at(p.valueRow + i, g_dunning.insurance[static_cast<std::size_t>(i)], true);
        break;
    case 6: at(p.valueRow, g_dunning.lastPayment, true); break;
    case 7: at(p.valueRow, CutOffDate(c.cutOffDays), false); break;
    case 8: at(p.valueRow, std::to_string(c.cycleDays) + " days", false); break;
    case 9: at(p.valueRow, FormatUsing("$$###.##", {CentsToReal(c.minimum)}), false); break;
    case 10: at(p.valueRow, CriteriaText(c.cutOffOnly), false); break;
    case 11: at(p.valueRow, c.ledgerNotes ? "YES" : "NO ", false); break;
    default: break;
    }
}

void ShowScreen()
{
    ClearScreen();
    PositionCursorAt(2, 31);
    ReverseOn();
    Print(" Dunning Messages ");
    ReverseOff();
    for (int item = 1; item <= 11; ++item) {
        PositionCursorAt(kPlaces[item].row, kPlaces[item].labelCol);
        Print(kLabels[item]);
        ShowValue(item);
    }
}

// A text of at most `width` characters without a double quote, typed at
// (row, col) after `prompt`; asked again after a quote. Empty: none typed.
std::string EnterText(int row, int col, std::string_view prompt, int width)
{
    for (;;) {
        PositionCursorAtAndClearLine(row, col);
        const FieldAnswer a = EnterField(prompt, width);
        // A quote anywhere refuses the whole answer; the next round clears the row and takes a new
        // text.
        if (a.text.find('"') == std::string::npos) return a.text;
        ShowOnMessageLine("PLEASE DO NOT USE QUOTATION MARKS ", 3.6);
    }
}

// Covers rows 19-23: the entry row, the three insurance lines and the row of the yes-or-no
// question below them.
void ClearEntryRows()
{
    for (int row = kEntryRow; row <= kEntryRow + 4; ++row) PositionCursorAtAndClearLine(row, 0);
}

// An empty answer keeps the old message. Any other answer counts as a change, even when it repeats
// the old text.
void EnterMessage(std::string& message, std::string_view prompt)
{
    const std::string typed = EnterText(kEntryRow, 0, prompt, kMessageWidth);
    if (typed.empty()) return;
    message = typed;
    g_dunning.changed = true;
}

// Each round starts again from the stored lines, so answering No forgets what was typed in that
// round. The change is recorded only once the operator confirms.
void EnterInsuranceMessage()
{
    for (;;) {
        notes::InsuranceMessage lines = g_dunning.insurance;
        PositionCursorAtAndClearLine(kEntryRow, 0);
        Print("Enter NEW Insurance message: ");
        for (int i = 0; i < 3; ++i) {
            const int row = kEntryRow + 1 + i;
            const std::string typed = EnterText(row, 0, " ", kInsuranceWidth);
            // An empty line keeps the old one, so a single line can be replaced by passing over
            // the other two.
            if (!typed.empty()) lines[static_cast<std::size_t>(i)] = typed;
        }
        PositionCursorAtAndClearLine(kEntryRow + 1 + 3, 0);
        if (!AskYesOrNoField("  Is this message correct? ")) {
            ClearEntryRows();
            continue;
        }
        // Confirming lines equal to the stored ones does not count as a change, so it raises no
        // question about saving.
        if (lines != g_dunning.insurance) {
            g_dunning.insurance = lines;
            g_dunning.changed = true;
        }
        PositionCursorAtAndClearLine(kEntryRow + 1 + 3, 0);
        return;
    }
}

// Refuses empty text, signs and decimal points, so the callers hand ValInt plain digits only.
bool AllDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char ch : s)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// A date of six characters no later than WorkDate, of its year or the one
// before, gives the days back to it; a number up to 365 is the days. Empty
// keeps the cut-off as it is.
std::optional<int> CutOffDays(const std::string& t)
{
    const std::string& work = Block().WorkDate;
    // The length decides the meaning: six characters are read as a date, up to three digits as a
    // day count, and four or five characters are refused.
    if (t.size() == 6) {
        if (!IsWorkDate(t) || !IsWorkDate(work)) return std::nullopt;
        const int yy = ValInt(t.substr(4, 2)), wy = ValInt(work.substr(4, 2));
        // The modulus carries the year before across the century: with work year 00, (0 + 99) %
        // 100 = 99, so 99 is accepted.
        if (yy != wy && yy != (wy + 99) % 100) return std::nullopt;
        const int days = DaysBetweenDates(t, work);
        if (days < 0) return std::nullopt;
        // Not held to 365: January 1 of last year typed late in December gives over 700 days,
        // which still fits the three columns of the record.
        return days;
    }
    if (!AllDigits(t) || t.size() > 3) return std::nullopt;
    const int days = ValInt(t);
    if (days > kMostCutOffDays) return std::nullopt;
    return days;
}

// Asks until the answer is empty or valid; a refused answer just clears the row and asks again.
void EnterCutOff()
{
    for (;;) {
        PositionCursorAtAndClearLine(kEntryRow, 0);
        const std::string t = Trim(EnterField("Enter new cut off date (or number of days): ", 6).text);
        if (t.empty()) return;
        if (const auto days = CutOffDays(t)) {
            if (*days != g_dunning.criteria.cutOffDays) g_dunning.changed = true;
            g_dunning.criteria.cutOffDays = *days;
            return;
        }
    }
}

void EnterCycle()
{
    for (;;) {
        PositionCursorAtAndClearLine(kEntryRow, 0);
        const std::string t = Trim(EnterField("Enter the number of days in your billing cycle: ", 3).text);
        if (t.empty()) return;
        // The digit test comes first, so ValInt is reached only with digits; three digits at most
        // also keep the cycle within its columns.
        if (!AllDigits(t) || ValInt(t) > kMostCycleDays) continue;
        if (ValInt(t) != g_dunning.criteria.cycleDays) g_dunning.changed = true;
        g_dunning.criteria.cycleDays = ValInt(t);
        return;
    }
}

void EnterMinimum()
{
    for (;;) {
        PositionCursorAtAndClearLine(kEntryRow, 0);
        const std::string t = Trim(EnterField("Enter the minimum balance to be billed: ", 10).text);
        if (t.empty()) return;
        const auto cents = ParseCents(t);
        // Refuses text that is no amount, negative amounts and amounts too wide for the record.
        if (!cents || *cents < 0 || CentsText(*cents).size() > kBalanceWidth) continue;
        if (*cents != g_dunning.criteria.minimum) g_dunning.changed = true;
        g_dunning.criteria.minimum = *cents;
        return;
    }
}

// Items 1-9 ask for a new value, while 10 and 11 simply flip. Afterwards the entry rows are
// cleared and the one item is redrawn, whether or not it changed.
void Change(int item)
{
    static constexpr std::string_view kAges[4] = {"30", "60", "90", "120"};
    Criteria& c = g_dunning.criteria;
    switch (item) {
    case 1: case 2: case 3: case 4:
        EnterMessage(g_dunning.messages[item - 1], "Enter NEW over " + std::string(kAges[item - 1]) + "-days message:");
        break;
    case 5: EnterInsuranceMessage(); break;
    case 6: EnterMessage(g_dunning.lastPayment, "Enter NEW Last Payment message: "); break;
    case 7: EnterCutOff(); break;
    case 8: EnterCycle(); break;
    case 9: EnterMinimum(); break;
    // Flipping twice brings the old value back but still leaves the change flag set.
    case 10: c.cutOffOnly = !c.cutOffOnly; g_dunning.changed = true; break;
    case 11: c.ledgerNotes = !c.ledgerNotes; g_dunning.changed = true; break;
    default: break;
    }
    ClearEntryRows();
    ShowValue(item);
}

// Load must run before ShowScreen, which draws from the working copy. The loop ends on an empty
// answer, and the statement printer is started whether the changes were saved, declined or never
// made.
void Run()
{
    RequireCommonBlock("the statement messages that the statement printer starts");
    ArmProgramErrorHandler();
    Block().ProgramCode = "DM";
    ClearScreen();
    PositionCursorAt(22, 0);
    Print("UPD-3.4:11/26  ");
    PositionCursorAt(11, 25);
    Print("A   M O M E N T   P L E A S E");
    Flush();
    Load();
    ShowScreen();
    for (;;) {
        PositionCursorAtAndClearLine(kPromptRow, 0);
        const std::string answer = Trim(EnterFieldWithHelp("Enter the NUMBER you wish to change: ", 2));
        if (answer.empty()) {
            if (!g_dunning.changed) break;
            PositionCursorAtAndClearLine(kPromptRow, 0);
            if (AskYesOrNoField("Should these changes be made permanent? ")) Save();
            break;
        }
        // Without this test ValInt would be given text that is no number; such answers and numbers
        // outside 1-11 only bring the prompt back.
        if (!AllDigits(answer)) continue;
        const int item = ValInt(answer);
        if (item >= 1 && item <= 11) Change(item);
    }
    Block().ProgramCode = "PS";
    Chain(":QXPS");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXDM", [] { Run(); }); }
