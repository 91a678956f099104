// The practice totals editor, reached from the billing and collections
// report in the corrections mode: after the security code, a doctor's totals
// are corrected by signed changes. The changes are kept apart from what was
// read and added, under the doctor file's lock, to the totals as they are at
// the moment of recording, so nothing posted meanwhile is lost.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/locks.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reports/doctortotals.h"
#include "shell/security.h"

namespace {

using namespace qx;
namespace dr = qx::doctors;
namespace tt = qx::totals;

struct Editor {
    int doctor = 0;
    dr::Address name;
    std::string stateAid;
    tt::DoctorTotals read;     // as read at the start
    tt::DoctorTotals changes;  // the signed changes typed since

    std::int64_t At(tt::Category c, tt::Period p) const { return read.At(c, p) + changes.At(c, p); }
    tt::DoctorTotals Now() const
    {
        tt::DoctorTotals t = read;
        t += changes;
        return t;
    }
};
Editor g_editor;

std::string Amount(std::int64_t cents) { return FormatUsing("######.##", {CentsToReal(cents)}); }

// The breakdown rows: items 10 to 51, three a row.
struct BreakdownRow {
    std::string_view label;
    tt::Category category;
};
constexpr BreakdownRow kBreakdown[] = {
    {"PERSONAL CHECKS", tt::kPersonalChecks}, {"INSURANCE", tt::kInsurance},
    {"MEDICARE", tt::kMedicare},              {"MEDI", tt::kStateAid},
    {"CASH", tt::kCash},                      {"INDUS. INSUR.", tt::kIndustrial},
    {"AGENCY COLLEC.", tt::kAgency},          {"CHARGE CARD", tt::kChargeCards},
    {"ADJUST: MEDI", tt::kAdjustStateAid},    {"ADJUST: MEDICARE", tt::kAdjustMedicare},
    {"ADJUST: COL. AGCY", tt::kAdjustAgency}, {"ADJUST: CAT. #1", tt::kAdjust1},
    {"ADJUST: CAT. #2", tt::kAdjust2},        {"REFUNDS", tt::kRefunds},
};
constexpr int kFirstBreakdownItem = 10;
constexpr int kBreakdownRows = sizeof kBreakdown / sizeof kBreakdown[0];
constexpr int kBreakdownTop = 4;

std::string RowLabel(const BreakdownRow& r)
{
    std::string label(r.label);
    if (r.category == tt::kStateAid || r.category == tt::kAdjustStateAid) label += UCase(g_editor.stateAid);
    return label;
}

// The item's category and period: 1-3 the billing, 10-51 the breakdown.
struct Item {
    tt::Category category;
    tt::Period period;
};
std::optional<Item> ItemOf(int k)
{
    if (k >= 1 && k <= 3) return Item{tt::kBilling, static_cast<tt::Period>(k - 1)};
    const int i = k - kFirstBreakdownItem;
    if (i < 0 || i >= 3 * kBreakdownRows) return std::nullopt;
    return Item{kBreakdown[i / 3].category, static_cast<tt::Period>(i % 3)};
}

void Title()
{
    ClearScreen();
    PositionCursorAt(1, 14);
    Print("C H A N G I N G   P r a c t i c e   R e c o r d s");
}

void ShowDoctor()
{
    PositionCursorAt(2, 5);
    Print("DOCTOR #" + std::to_string(g_editor.doctor) + "  ");
    PrintStored(Trim(g_editor.name.name));
}

constexpr std::string_view kBillingLabels[] = {"1) Today's Billing:", "2) Month To Date Billing:",
                                               "3) Year To Date Billing:"};

void ShowBillingLine(int k, int row)
{
    PositionCursorAtAndClearLine(row, 10);
    Print(kBillingLabels[k - 1]);
    PositionCursorAt(row, 45);
    Print(Amount(g_editor.At(tt::kBilling, static_cast<tt::Period>(k - 1))));
}

void ShowBillingScreen()
{
    Title();
    ShowDoctor();
    PositionCursorAt(5, 28);
    Print("CHANGING Practice Totals");
    for (int k = 1; k <= 3; ++k) ShowBillingLine(k, 6 + k);
    const tt::DoctorTotals now = g_editor.Now();
    static constexpr std::string_view kPeriods[] = {"Today's ", "Month To Date ", "Year To Date "};
    for (int p = 0; p < tt::kPeriodCount; ++p) {
        const auto period = static_cast<tt::Period>(p);
        PositionCursorAt(11 + p, 13);
        Print(std::string(kPeriods[p]) + "Collections:");
        PositionCursorAt(11 + p, 45);
        Print(Amount(tt::Collections(now, period)));
        PositionCursorAt(15 + p, 13);
        Print(std::string(kPeriods[p]) + "Adjustments:");
        PositionCursorAt(15 + p, 45);
        Print(Amount(tt::Adjustments(now, period)));
    }
}

void ShowBreakdownLine(int i, int row)
{
    const BreakdownRow& r = kBreakdown[i];
    PositionCursorAtAndClearLine(row, 0);
    Print(RowLabel(r));
    for (int p = 0; p < tt::kPeriodCount; ++p) {
        const int k = kFirstBreakdownItem + 3 * i + p;
        PositionCursorAt(row, 19 + 20 * p);
        Print((k == 50 ? " " : "") + std::to_string(k) + ") " +
              Amount(g_editor.At(r.category, static_cast<tt::Period>(p))));
    }
}

void ShowBreakdownScreen()
{
    Title();
    ShowDoctor();
    PositionCursorAt(3, 27);
    Print("TODAY");
    PositionCursorAt(3, 48);
    Print("MTD");
    PositionCursorAt(3, 67);
    Print("YTD");
    for (int i = 0; i < kBreakdownRows; ++i) ShowBreakdownLine(i, kBreakdownTop + i);
    const tt::DoctorTotals now = g_editor.Now();
    PositionCursorAt(kBreakdownTop + kBreakdownRows + 1, 0);
    Print("TOTALS: ");
    for (int p = 0; p < tt::kPeriodCount; ++p) {
        const auto period = static_cast<tt::Period>(p);
        PositionCursorAt(kBreakdownTop + kBreakdownRows + 1, 23 + 20 * p);
        Print(Amount(tt::Collections(now, period) + tt::Adjustments(now, period)));
    }
}

// The dialogue rows below either screen.
constexpr int kDialogueRow = 21;

void ClearDialogue()
{
    for (int row = kDialogueRow; row <= 24; ++row) PositionCursorAtAndClearLine(row, 0);
}

// The largest amount a totals field holds exactly in its number form (12
// digits).
constexpr std::int64_t kMostCents = 999'999'999'999;

// Whether `old` + `change` is an amount a field holds, computed without
// overflow.
bool Fits(std::int64_t old, std::int64_t change)
{
    if (change > 2 * kMostCents || change < -2 * kMostCents) return false;
    if (change > 0 ? old > kMostCents - change : old < -kMostCents - change) return false;
    const std::int64_t now = old + change;
    return now >= -kMostCents && now <= kMostCents;
}

// Shows item k's line, asks whether it is the one, then the signed change
// (asked again when the new amount would not fit its field).
void ChangeItem(int k)
{
    const auto item = ItemOf(k);
    if (!item) return;
    ClearDialogue();
    if (k <= 3)
        ShowBillingLine(k, kDialogueRow);
    else
        ShowBreakdownLine((k - kFirstBreakdownItem) / 3, kDialogueRow);
    PositionCursorAt(kDialogueRow + 1, 0);
    if (!AskYesOrNoField("IS THIS THE LINE YOU WISH TO CHANGE? ")) return;
    const std::int64_t old = g_editor.At(item->category, item->period);
    std::int64_t change = 0;
    for (;;) {
        PositionCursorAtAndClearLine(kDialogueRow + 2, 0);
        const std::string t = Trim(InputLine("ENTER THE AMOUNT OF THE CHANGE (EITHER + OR -): "));
        if (t.empty()) return;
        const auto cents = ParseCents(t);
        if (cents && Fits(old, *cents)) {
            change = *cents;
            break;
        }
    }
    PositionCursorAtAndClearLine(kDialogueRow + 3, 0);
    Print("OLD AMOUNT FOR " + std::to_string(k) + " " + Trim(Amount(old)) + "   NEW AMOUNT FOR " +
          std::to_string(k) + " " + Trim(Amount(old + change)));
    g_editor.changes.At(item->category, item->period) += change;
    Pause(3);
}

// Asks for a number until RETURN; the screen is drawn again after each change.
void EditScreen(void (*show)(), std::string_view prompt, bool breakdown)
{
    for (;;) {
        show();
        PositionCursorAtAndClearLine(breakdown ? kDialogueRow - 1 : 20, 0);
        const std::string t = Trim(InputLine(prompt));
        if (t.empty()) return;
        const auto k = WholeNumber(t);
        if (!k || *k < 1 || *k > 99) continue;
        const int item = static_cast<int>(*k);
        if (breakdown ? item >= kFirstBreakdownItem : item <= 3) ChangeItem(item);
    }
}

// Adds the changes to the totals as they are now, under the doctor file's
// lock; asked again while the lock cannot be had.
void Record()
{
    for (;;) {
        ClearDialogue();
        PositionCursorAt(kDialogueRow, 0);
        if (!Confirm("SHOULD PERMANENT RECORD OF THESE CHANGES BE MADE? ")) return;
        PositionCursorAt(kDialogueRow + 1, 0);
        Print("I'M RECORDING THIS TOTAL NOW --");
        Flush();
        HeldLock lock = AcquireLock(dr::kLockName, dr::kLockGroup);
        if (!lock) {
            PositionCursorAtAndClearLine(kDialogueRow + 2, 0);
            Print("THE TOTALS WERE NOT RECORDED: THE DOCTOR FILE IS IN USE. YOUR CHANGES ARE KEPT.");
            Pause(3);
            continue;
        }
        if (!g_editor.changes.Zero()) tt::AddToDoctorTotals(g_editor.doctor, g_editor.changes);
        lock.Release();
        return;
    }
}

// The doctor to edit; false when the user left.
bool ChooseDoctor(int count)
{
    for (;;) {
        Title();
        PositionCursorAt(8, 20);
        const std::string t = Trim(InputLine("Enter Doctor's Number: "));
        if (t.empty()) return false;
        const auto n = WholeNumber(t);
        const int number = n && *n >= 0 && *n <= 9999 ? static_cast<int>(*n) : 0;
        if (number >= 1 && number <= count) {
            try {
                g_editor.name = dr::ReadAddress(number);
                g_editor.read = tt::ReadDoctorTotals(number);
                g_editor.doctor = number;
                return true;
            } catch (const RtError& e) {
                if (e.code() != Err::EF && e.code() != Err::RE) throw;
                NoteTrapped(e);
            }
        }
        PositionCursorAtAndClearLine(12, 5);
        tt::ShowMissingDoctor(number);
    }
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    Title();
    PositionCursorAt(22, 0);
    Print("UPD-3.4:4/22");
    PositionCursorAt(10, 22);
    if (AskSecurityCode(Block().SecurityCode)) {
        const int count = std::min(notes::ReadDoctorCount(), dr::kMaxDoctors);
        g_editor.stateAid = tt::StateAidSuffix();
        if (ChooseDoctor(count)) {
            EditScreen(ShowBillingScreen, "Enter NUMBER to change or press RETURN for Breakdown of Collections: ", false);
            EditScreen(ShowBreakdownScreen, "Enter NUMBER to be changed or press RETURN when completed:", true);
            Record();
        }
    }
    Chain(":QXMSLT");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXCHBR", [] { Run(); }); }
