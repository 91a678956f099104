// QXAR: aged accounts receivable. The selection screen's categories, then
// the report on wide paper: one line per selected patient with the aged
// open amounts, family totals, a totals page per doctor and the grand
// total; the patients included and excluded saved as lists when named.
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/money.h"
#include "common/numfmt.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/master.h"
#include "patients/searchlists.h"
#include "reflists/doctors.h"
#include "reflists/insurance.h"
#include "reflists/notes.h"
#include "reports/receivables.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
namespace rp = qx::reports;
namespace lg = qx::ledger;
using qx::Print;
using qx::PrintAt;

// ShowScreen fills rows 1 to 20, so the questions on row 21, the main prompt on row 22 and the
// messages on row 24 leave the categories readable while the user answers.
constexpr int kPromptRow = 22;
constexpr int kAskRow = 21;
constexpr int kMessageRow = 24;

// One instance serves the whole program. The questions write their answers into it, ShowScreen
// shows them and Report hands `options` to the run, so the selections survive a report that was
// given up and the user can change one and try again.
struct ReportState {
    rp::ReceivablesOptions options;
    std::string incl, excl;  // output list names, "" none
    double record = 0;       // the patient at work, for the error report
};
ReportState g_report;

void Title()
{
    qx::ClearScreen();
    PrintAt(1, 20, "A c c o u n t s   R e c e i v a b l e");
    PrintAt(2, 20, std::string(39, '-'));
}

// "No " carries a blank so that both answers are three wide and the items after them stay in their
// columns.
std::string YesNo(bool on) { return on ? "Yes" : "No "; }

std::string Marked(bool on, std::string_view text) { return (on ? "*" : " ") + std::string(text); }

// Redraws everything from g_report, starting with a clear in Title. Run calls it before each
// prompt, so the questions need not repair what they overwrite or show the new value themselves.
void ShowScreen()
{
    const rp::ReceivablesOptions& o = g_report.options;
    Title();
    PrintAt(4, 28, "USER-SELECTED CATEGORIES");
    PrintAt(6, 1, "BALANCE DUE:  1) Credits " + YesNo(o.credits) + "   2) Zero Balance " + YesNo(o.zeroBalance) +
                      "   3) Balance Owing " + YesNo(o.owing));
    PrintAt(8, 1, "AMOUNT OF BALANCE");
    // The amount is kept in cents and turned into a real only for display: 12345 shows as 123.45.
    // `over` is tested for presence, so an amount of 0 would still count as set and differs from
    // N/A.
    PrintAt(9, 1, "OVER:  4) " + (o.over ? qx::FormatUsing("#########.##", {qx::CentsToReal(*o.over)}) : std::string("N/A")));
    PrintAt(11, 1, "AGING:  " + Marked(o.aging == lg::kCurrent, "5) Current and over") +
                       Marked(o.aging == lg::k31To60, "6) over 30 days") + Marked(o.aging == lg::k61To90, "7) over 60 days"));
    PrintAt(12, 9, Marked(o.aging == lg::k91To120, "8) over 90 days") + Marked(o.aging == lg::kOver120, "9) over 120 days"));
    // "99" and "NONE" are reserved values of the insurance code, standing for all and for none;
    // any other value is shown as the code itself.
    std::string ins = o.insurance == "99" ? "All Insurance" : o.insurance == "NONE" ? "No Insurance" : o.insurance;
    if (o.slowPay) ins += " (Slow Pays)";
    PrintAt(14, 1, "INSURANCE: 10) " + ins);
    PrintAt(15, 1, "DOCTOR: 11) " + (o.doctor == 0 ? std::string("All doctors") : std::to_string(o.doctor)));
    // A chosen list takes the place of the number range. `first` and `last` keep their values
    // behind the N/A and show again once AskFirst or AskLast drops the list.
    if (o.list) {
        PrintAt(17, 1, "RANGE:  12) First Patient #: N/A     13) Last Patient #: N/A     14) List: " + o.listName);
    } else {
        PrintAt(17, 1, "RANGE:  12) First Patient #: " + std::to_string(o.first) + "     13) Last Patient #: " +
                           (o.last == 0 ? std::string("END") : std::to_string(o.last)) + "     14) List:");
    }
    PrintAt(19, 1, std::string("TOTALS: 15) ") + (o.totalsOnly ? "Totals only" : "Detailed   ") + "     16) " +
                       (o.treating ? "Treating Physician" : "Primary Physician "));
    PrintAt(20, 1, "OUTPUT LISTS:  17) Incl: " + qx::Padded(g_report.incl, 10) + "18) Excl: " + g_report.excl);
}

// The answer is trimmed, so one made of blanks reaches the callers as empty, which they take as
// "no value given" and not as a wrong entry.
std::string Ask(std::string_view prompt)
{
    qx::PositionCursorAtAndClearLine(kAskRow, 1);
    return qx::Trim(qx::InputLine(prompt));
}

void Message(std::string_view text) { qx::ShowOnMessageLine(text, 3, kMessageRow, 1); }

// Item 4 works as a switch. With an amount set, choosing it removes the amount and turns the three
// balance classes back on without asking. Otherwise a valid amount turns the three classes off, an
// empty answer turns them on, and text that does not parse asks again.
void AskAmount()
{
    rp::ReceivablesOptions& o = g_report.options;
    if (o.over) {
        o.over.reset();
        o.credits = o.zeroBalance = o.owing = true;
        return;
    }
    for (;;) {
        const std::string a = Ask("Enter Amount: ");
        if (a.empty()) {
            o.credits = o.zeroBalance = o.owing = true;
            return;
        }
        if (const auto cents = qx::ParseCents(a)) {
            o.over = *cents;
            o.credits = o.zeroBalance = o.owing = false;
            return;
        }
    }
}

// An empty answer leaves both the code and the slow-pay choice as they were. Only a code other
// than the two reserved ones is looked up.
void AskInsurance()
{
    rp::ReceivablesOptions& o = g_report.options;
    for (;;) {
        const std::string code = qx::UCase(Ask("Enter Insurance CODE: "));
        if (code.empty()) return;
        if (code != "99" && code != "NONE" && !qx::LookUpInsuranceName(code).Found()) {
            Message("Sorry, Ins. code " + code + " does not exist. ");
            continue;
        }
        o.insurance = code;
        // Cleared before the question because "NONE" skips it: a Yes given for an earlier code
        // must not stay attached to "no insurance".
        o.slowPay = false;
        if (code != "NONE") {
            qx::PositionCursorAtAndClearLine(kAskRow, 1);
            o.slowPay = qx::AskYesOrNoLine("Do you wish to do a SLOW PAY insurance follow up? ");
        }
        return;
    }
}

// An empty answer selects all doctors, stored as 0. A typed 0 is refused like any number outside 1
// to `doctorCount`, so that count has to be read before this runs.
void AskDoctor()
{
    rp::ReceivablesOptions& o = g_report.options;
    for (;;) {
        const std::string typed = Ask("Enter Doctor Number: ");
        if (typed.empty()) {
            o.doctor = 0;
            return;
        }
        const auto n = qx::WholeNumber(typed);
        qx::PositionCursorAtAndClearLine(23, 0);
        qx::doctors::Address a;
        if (n && *n >= 1 && *n <= o.doctorCount && qx::doctors::LookUpDoctor(static_cast<int>(*n), a)) {
            o.doctor = static_cast<int>(*n);
            return;
        }
        // Only a number that is missing or out of range is reported here, with 0 standing for text
        // that is not a number. One within range whose lookup fails skips this message but still
        // gets the pause and is asked again.
        if (!n || *n < 1 || *n > o.doctorCount) qx::doctors::ShowNoSuchDoctor(n ? static_cast<int>(*n) : 0);
        qx::Flush();
        qx::Pause(3);
        qx::PositionCursorAtAndClearLine(23, 0);
    }
}

long PatientCount() { return pt::PatientCount(pt::PatientMaster().ReadHeader()); }

// Keeps first <= last, where a `last` of 0 means the end of the file and sets no bound. With last
// at 50, an entry of 60 is asked again; the user has to raise the last number first.
void AskFirst()
{
    rp::ReceivablesOptions& o = g_report.options;
    const long count = PatientCount();
    for (;;) {
        const std::string typed = Ask("Enter First Patient #: ");
        if (typed.empty()) return;
        const auto n = qx::WholeNumber(typed);
        if (n && *n >= 1 && *n <= count && (o.last == 0 || *n <= o.last)) {
            o.first = static_cast<long>(*n);
            // Entering a number is also the way back from a list to a range, since a list that is
            // set would take its place.
            o.list.reset();
            return;
        }
    }
}

// The counterpart of AskFirst: the number must lie between `first` and the patient count, or be
// "END", stored as 0. An empty answer changes nothing, so going back to the end of the file takes
// the word itself.
void AskLast()
{
    rp::ReceivablesOptions& o = g_report.options;
    const long count = PatientCount();
    for (;;) {
        const std::string typed = qx::UCase(Ask("Enter Last Patient #: "));
        if (typed.empty()) return;
        if (typed == "END") {
            o.last = 0;
            o.list.reset();
            return;
        }
        const auto n = qx::WholeNumber(typed);
        if (n && *n >= o.first && *n <= count) {
            o.last = static_cast<long>(*n);
            o.list.reset();
            return;
        }
    }
}

// The chooser takes over the screen, and ShowScreen draws the categories again afterwards. Leaving
// without a choice keeps the list or range that was set.
void AskList()
{
    rp::ReceivablesOptions& o = g_report.options;
    Title();
    const auto chosen = pt::ChooseSearchList(3, pt::kPrintListsHeading);
    if (!chosen) return;
    o.list = chosen->records;
    o.listName = chosen->list.name;
}

// An output list's name: checked as it is entered, so that a name the
// system uses, a path or a full directory is refused before anything runs.
void AskOutputList(bool included)
{
    std::string& mine = included ? g_report.incl : g_report.excl;
    const std::string& other = included ? g_report.excl : g_report.incl;
    for (;;) {
        qx::PositionCursorAtAndClearLine(21, 1);
        Print(std::string("If you wish to generate a list of all patients ") +
              (included ? "included" : "excluded") + " on this report");
        qx::PositionCursorAtAndClearLine(kPromptRow, 1);
        const std::string typed = qx::Trim(qx::InputLine("please enter a name for this list: "));
        qx::PositionCursorAtAndClearLine(kPromptRow, 1);
        if (typed.empty()) {
            mine.clear();
            return;
        }
        std::string name;
        // True when the other output list has a name but is not yet saved. The check is told so
        // because that list will also need a place in the directory when the report ends.
        const bool otherPending = !other.empty() && !pt::IsSavedList(other);
        const rp::OutputListName check = rp::CheckOutputListName(typed, otherPending, name);
        // Compared before the result is looked at, and on the name the check gives back, not on
        // the text typed. Both lists are saved after one run, so they must not share a name.
        if (!other.empty() && name == other) {
            Message("That name is given to the other list.");
            continue;
        }
        switch (check) {
        case rp::OutputListName::kAccepted: mine = name; return;
        // An existing list is only replaced with the user's consent; a No asks for another name.
        // Nothing is written at this point, as the saving waits for the end of the report.
        case rp::OutputListName::kExists:
            qx::PositionCursorAtAndClearLine(kAskRow, 1);
            if (qx::AskYesOrNoLine(rp::kReplaceListText)) {
                mine = name;
                return;
            }
            continue;
        case rp::OutputListName::kPath: Message(rp::kPathNameText); continue;
        case rp::OutputListName::kSystem: Message(rp::kSystemNameText); continue;
        case rp::OutputListName::kFull: Message(rp::kDirectoryFullText); continue;
        case rp::OutputListName::kInvalid: Message(pt::kInvalidFileName); continue;
        }
    }
}

void Change(int item)
{
    rp::ReceivablesOptions& o = g_report.options;
    switch (item) {
    case 1: o.credits = !o.credits; break;
    case 2: o.zeroBalance = !o.zeroBalance; break;
    case 3: o.owing = !o.owing; break;
    case 4: AskAmount(); break;
    case 5: o.aging = lg::kCurrent; break;
    case 6: case 7: case 8: case 9:
        // The item number gives the bucket directly: 6 becomes 1 and 9 becomes 4. This relies on
        // the order of lg::Bucket, which has to match the items as ShowScreen marks them. Credits
        // and zero balances are switched off with it, and item 5 does not switch them on again.
        o.aging = static_cast<lg::Bucket>(item - 5);
        o.credits = o.zeroBalance = false;
        break;
    case 10: AskInsurance(); break;
    case 11: AskDoctor(); break;
    case 12: AskFirst(); break;
    case 13: AskLast(); break;
    case 14: AskList(); break;
    case 15:
        qx::PositionCursorAtAndClearLine(kAskRow, 1);
        o.totalsOnly = qx::AskYesOrNoLine("Do you wish to print Aged-Accounts Totals only? ");
        break;
    case 16:
        qx::PositionCursorAtAndClearLine(kAskRow, 1);
        o.treating = qx::AskYesOrNoLine("Do you wish to print totals by treating physician? ");
        break;
    case 17: AskOutputList(true); break;
    case 18: AskOutputList(false); break;
    default: break;
    }
}

bool ReadyToPrint()
{
    qx::ClearScreen();
    PrintAt(9, 19, "P l a c e   W I D E   p a p e r   i n   p r i n t e r .");
    PrintAt(11, 26, "T u r n   p r i n t e r   o n .");
    qx::PositionCursorAt(13, 8);
    return qx::Normalised(qx::InputLine("P r e s s   E N T E R   w h e n   r e a d y   (X to Exit):  ")) != "X";
}

// Called during the run, so it returns at once when no key is waiting. The waiting key is taken
// out first, which keeps it from answering the question; one that reads as 0 is the first half of
// a two-part key, hence the second read.
bool AskAbort()
{
    if (!qx::KeyReady()) return false;
    if (qx::GetKey() == 0) qx::GetKey();
    bool yes = false;
    // Hooks run between PrinterOn and PrinterOff, so whatever they show or ask has to go through
    // OnScreenWhilePrinting.
    qx::OnScreenWhilePrinting([&] {
        qx::PositionCursorAtAndClearLine(16, 25);
        yes = qx::AskYesOrNoLine("ABORT (Y/N)?");
        qx::PositionCursorAtAndClearLine(16, 25);
    });
    return yes;
}

bool StopAfterInvalidFamily()
{
    bool stop = false;
    qx::OnScreenWhilePrinting([&] {
        PrintAt(16, 1, std::string(lg::kInvalidFamilyText));
        qx::PositionCursorAt(17, 0);
        stop = qx::Normalised(qx::InputLine("          Press ENTER to continue (X to Exit).")) == "X";
        qx::PositionCursorAtAndClearLine(16, 1);
        qx::PositionCursorAtAndClearLine(17, 0);
    });
    return stop;
}

// Saves an output list under its name: the file through a temporary file
// renamed into place, then its ":DBLIST" slot.
void SaveOutputList(const std::string& name, const std::vector<long>& records)
{
    if (name.empty()) return;
    // The starting value is never acted on: if SaveList throws, the function returns before `o` is
    // examined.
    pt::SaveOutcome o = pt::SaveOutcome::kFull;
    const auto err = qx::TrapAny([&] { o = pt::SaveList(name, records, true); });
    if (err) {
        Message("***  ERROR WRITING " + name + " TO DBLIST  ***");
        return;
    }
    if (o == pt::SaveOutcome::kFull) Message(rp::kDirectoryFullText);
    if (o == pt::SaveOutcome::kNotAList) Message(rp::kSystemNameText);
}

// Runs the report; false when it was given up before the end.
bool Report()
{
    if (!ReadyToPrint()) return false;
    const rp::ReceivablesOptions& o = g_report.options;
    qx::ClearScreen();
    PrintAt(10, 25, "A   M O M E N T   P L E A S E   ");
    qx::Flush();
    const rp::ReceivablesSources src;
    PrintAt(12, 25, o.totalsOnly ? "--  C A L C U L A T I N G  --" : "--  P R I N T I N G  --");
    qx::Flush();
    rp::ReceivablesHooks hooks;
    hooks.abortRequested = AskAbort;
    hooks.stopAfterInvalidFamily = StopAfterInvalidFamily;
    hooks.progress = [](std::size_t done, std::size_t all) {
        qx::OnScreenWhilePrinting([&] {
            PrintAt(14, 25, "Patient " + std::to_string(done) + " of " + std::to_string(all) + "   ");
        });
    };
    qx::PrinterOn();
    const rp::ReceivablesResult r = rp::RunReceivables(src, o, hooks);
    qx::PrinterOff();
    // An aborted run saves neither list, as its records would cover only part of the patients.
    // False sends Run back to the selection screen with the choices intact.
    if (r.aborted) return false;
    SaveOutputList(g_report.incl, r.included);
    SaveOutputList(g_report.excl, r.excluded);
    return true;
}

void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler([] { return g_report.record; });
    qx::ClearScreen();
    PrintAt(kPromptRow, 0, "UPD-3.4:12/07  ");
    qx::Flush();
    qx::Pause(2);
    // Read once, ahead of the loop, because AskDoctor checks its entries against this count.
    g_report.options.doctorCount = qx::notes::ReadDoctorCount();
    for (;;) {
        ShowScreen();
        qx::PositionCursorAtAndClearLine(kPromptRow, 1);
        const std::string a =
            qx::UCase(qx::Trim(qx::InputLine("Enter NUMBER to be changed or press ENTER to print report (X to Exit):")));
        if (a == "X") qx::ReturnToSelectionList();
        if (a.empty()) {
            // Leaves for the selection list only after a completed report. An abort, or X at the
            // paper prompt, comes back to the categories.
            if (Report()) qx::ReturnToSelectionList();
            continue;
        }
        const auto n = qx::WholeNumber(a);
        if (n && *n >= 1 && *n <= 18) Change(static_cast<int>(*n));
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXAR", [] { Run(); }); }
