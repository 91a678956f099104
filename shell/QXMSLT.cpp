// The selection list: the menu of two-letter codes every terminal's work
// returns to. Checks a choice against the valid list, the user's authorised
// codes and the station, shows the preparing banner and chains the chosen
// program; carries the hidden codes, the system-command loop and the exit
// that frees the terminal.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dates.h"
#include "common/keys.h"
#include "common/locks.h"
#include "common/numfmt.h"
#include "common/recfile.h"
#include "common/runprog.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reflists/zipcodes.h"
#include "shell/dosdirs.h"
#include "shell/security.h"
#include "shell/selection.h"
#include "reports/practicetotals.h"

namespace {

using qx::Block;
using qx::PrintAt;

// Row 2: the date stands from this column.
constexpr int kDateColumn = 60;

struct Banner {
    std::string_view code;
    std::string_view program;  // after ":QX"
    std::string_view title;    // empty: no banner
    int column;
};

constexpr Banner kBanners[] = {
    {"NP", "NP", "   t o   e n t e r   N e w   P a t i e n t s   ", 17},
    {"AC", "AC", "   t o   A d d   C h a r g e s   ", 24},
    {"BA", "BA", "   t o   A d d   C h a r g e s   ", 24},
    {"PP", "PP", "   t o   P o s t   P a y m e n t s   ", 22},
    {"PI", "PI", "   t o   c h a n g e   P a t i e n t   I n f o r m a t i o n   ", 9},
    {"DI", "DI", "   D o c t o r   I n f o r m a t i o n   ", 20},
    {"PL", "PL", "   P a t i e n t   L e d g e r s   ", 23},
    {"RL", "RL", "   R e t i r e d   L e d g e r s   ", 22},
    {"PC", "PC", "   L i s t   o f   P r o c e d u r e   c o d e s  ", 18},
    {"IC", "IC", "   L i s t   o f   I C D   d i a g n o s i s   c o d e s   ", 11},
    {"IL", "IL", "   L i s t   o f   I n s u r a n c e   c o m p a n i e s  ", 12},
    {"ZC", "ZC", "   L i s t   o f   Z i p   C o d e s   ", 22},
    {"PV", "PV", "   L i s t   o f   P r o v i d e r s   ", 21},
    {"DL", "DL", "   D r u g   L i s t   ", 28},
    {"TR", "AF", "   t o   P r i n t   T r a n s a c t i o n   R e p o r t   ", 14},
    {"AF", "AF", "   t o   A p p e n d   M a s t e r   F i l e s   ", 15},
    {"BR", "BR", "   B i l l i n g s / C o l l e c t i o n s   R e p o r t   ", 14},
    {"CB", "BR", "", 0},
    {"BI", "BI", "   t o   B i l l   I n s u r a n c e   ", 18},
    {"FR", "FR", "   F i r s t   R e p o r t   I n f o r m a t i o n   ", 15},
    {"PS", "PS", "   t o   P r i n t   S t a t e m e n t s   ", 19},
    {"AR", "AR", "   A c c o u n t s   R e c e i v a b l e   ", 19},
    {"PR", "PR", "   P r o d u c t i o n    R e p o r t   ", 20},
    {"CP", "CP", "   C r o s s   P o s t i n g   R e p o r t   ", 17},
    {"DS", "DS", "   D a t a   S e a r c h   ", 24},
    {"ML", "ML", "   M a i l i n g   L a b e l s   ", 21},
    {"RN", "RN", "   R e c a l l   N o t i c e s   ", 21},
    {"SB", "SB", "   S u p e r   B i l l   ", 28},
    {"AL", "AL", "   A l p h a b e t i z i n g   ", 22},
    {"AS", "AS", "   A p p o i n t m e n t   S c h e d u l e s   ", 16},
    {"CD", "CD", "   C l i n i c a l   D a t a   ", 25},
    {"EF", "EF", "   E n c o u n t e r   F o r m s   ", 22},
};

// Menu entries: row, left text, right text; a leading '!' marks an entry
// shown on terminal 1 only. Row 12's left entry depends on the terminal.
struct MenuRow {
    int row;
    std::string_view left;
    std::string_view right;
};

constexpr MenuRow kMenuRows[] = {
    {4, "NP)  New Patients", "!DI)  Doctor Information"},
    {5, "AC)  Add Charges", "PI)  Patient Information"},
    {6, "BA)  Batch Add Charges", "AS)  Appointment Schedules"},
    {7, "PP)  Post Payments", "EF)  Encounter Forms"},
    {8, "SB)  Super Bill", ""},
    {9, "", "IC)  ICD Code List"},
    {10, "PL)  Patient Ledgers", "IL)  Insurance Company List"},
    {11, "RL)  Retired Ledgers", "PC)  Procedure Code List"},
    {12, "", "PV)  Provider List"},
    {13, "BR)  Billings/Collections Report", "ZC)  Zip Code List"},
    {14, "!BI)  Bill Insurance", "DL)  Drug List"},
    {15, "!FR)  First Report of Work Injury", ""},
    {16, "", "CD)  Clinical Data"},
    {17, "CP)  Cross Posting Report", "DS)  Data Search"},
    {18, "PR)  Production Report", "RN)  Recall Notices"},
    {19, "AR)  Accounts Receivable", "ML)  Mailing Labels"},
    {20, "!PS)  Patient Statements", "AL)  Alphabetize Patients"},
};

struct MenuState {
    std::string lastAnswer;  // kept across the redraw of the menu
    std::string comspec;     // empty when COMSPEC is not set
    std::string masterSecurity;
};
MenuState g_menu;

bool OnTerminalOne() { return Block().TerminalNumber == "1"; }

void PrintReverseAt(int row, int col, std::string_view text)
{
    qx::PositionCursorAt(row, col);
    qx::ReverseOn();
    qx::Print(text);
    qx::ReverseOff();
}

// Start-up, each time the program is entered: the practice's Medi-Cal naming
// flag from doctor 1's zip, and the number of doctors.
void StartUp()
{
    // The menu shows and checks the terminal, its user's codes and the
    // installation's drives and strings: QXSTART gathers them.
    qx::RequireCommonBlock("the selection list of a terminal's work: it needs the terminal's "
                           "settings, which QXSTART gathers");
    qx::ChainCommon& b = Block();
    b.TransferInt4 = 0;
    b.CurrentPatient.clear();
    qx::ArmProgramErrorHandler();

    const qx::doctors::Address first = qx::doctors::ReadAddress(1);
    b.MediCalNames = qx::MediCalPractice(first.zip) ? 1 : 0;

    b.DoctorCount = qx::notes::ReadDoctorCount();

    // With COMSPEC set, the PC console driver would be told here to make F5
    // type "_ " and Enter. The terminals in use have no such driver (they
    // would print part of the request as text) and every program's field
    // editor reads F5 itself, so the assignment is neither sent nor undone.
    if (const char* c = std::getenv("COMSPEC")) g_menu.comspec = c;
    g_menu.masterSecurity = qx::MasterSecurity();
}

void DrawMenu()
{
    const qx::ChainCommon& b = Block();
    const bool t1 = OnTerminalOne();
    qx::ClearScreen();
    PrintAt(0, 24, "S E L E C T I O N   L I S T");
    PrintAt(1, 24, "---------------------------");
    PrintReverseAt(2, 4, " TERMINAL # " + b.TerminalNumber + " ");
    if (b.TutorialMode > 1) PrintAt(2, 34, "Tutorial");
    if (g_menu.lastAnswer == "DUMP") PrintAt(2, 34, qx::PrintNumber(qx::FreeMemoryBytes()));
    if (g_menu.lastAnswer == "VER") PrintAt(2, 31, "Version 3.4-4");
    PrintReverseAt(2, kDateColumn, " Date: " + qx::ReorderDate(b.WorkDate) + " ");

    auto entry = [t1](int row, int col, std::string_view text) {
        if (text.empty()) return;
        if (text.front() == '!') {
            if (!t1) return;
            text.remove_prefix(1);
        }
        PrintAt(row, col, text);
    };
    for (const MenuRow& r : kMenuRows) {
        if (r.row == 12)
            PrintAt(r.row, 7, t1 ? "TR)  Transaction Report" : "AF)  Append Master Files");
        entry(r.row, 7, r.left);
        entry(r.row, 43, r.right);
    }

    if (g_menu.comspec.empty()) {
        PrintAt(21, 43, "EX)  Exit");
        PrintAt(22, 0, "Choose one of the above:");
    } else {
        PrintAt(21, 43, "SC)  System Command");
        PrintAt(22, 0, "Choose one of the above:");
        PrintAt(22, 43, "EX)  Exit");
    }
}

// The exit: frees the terminal in ":LKFILE" and ends. The menu is cleared
// away, so that what follows on the terminal does not land among its lines.
[[noreturn]] void LeaveMenu()
{
    if (!g_menu.comspec.empty()) qx::PositionCursorAtAndClearLine(21, 0);
    qx::ClearScreen();
    qx::PositionCursorAt(0, 0);  // not every clear-screen sequence homes the cursor
    qx::MarkTerminal(qx::ValInt(Block().TerminalNumber), 0);
    qx::End(0);
}

std::string ReadAnswer()
{
    qx::PositionCursorAt(22, 25);
    return qx::InputLine({});
}

// The TUTOR toggle; the tutorial program is told the new mode. Without the
// tutorial program the mode stays as it is (every field would otherwise
// report that it cannot start it), and the user is told once.
void ToggleTutorial(std::string_view typed)
{
    qx::ChainCommon& b = Block();
    if (!qx::ProgramFound(b.ProgramDrive + ":QXTUTOR")) {
        PrintAt(22, 25, std::string(typed.size(), ' '));
        qx::PositionCursorAtAndClearLine(23, 0);
        qx::Print("The tutorial (QXTUTOR) is not installed.");
        return;
    }
    // The free-memory figure or the version may stand on row 2 from the last
    // redraw, wider than the mark: the row between the terminal number and
    // the date is blanked first, so no part of them stays beside the mark.
    PrintAt(2, 31, std::string(kDateColumn - 31, ' '));
    if (b.TutorialMode > 1) {
        b.TutorialMode = 1;
        PrintAt(2, 34, "        ");
    } else {
        b.TutorialMode = 2;
        PrintAt(2, 34, "Tutorial");
    }
    PrintAt(22, 25, std::string(typed.size(), ' '));
    qx::RunProgram(b.ProgramDrive + ":QXTUTOR", b.ProgramDrive + "MS" + qx::Str(b.TutorialMode));
}

// The system-command loop: each non-empty line runs through COMSPEC; an
// empty line ends it. A failing command is not reported. "CD" and a drive
// change are done by the loop itself, as QXSC does them.
void SystemCommandLoop()
{
    std::error_code ec;
    const std::filesystem::path saved = std::filesystem::current_path(ec);
    qx::BeginDosDirectories(saved.string());
    qx::PositionCursorAtAndClearLine(22, 0);
    qx::PositionCursorAt(21, 0);
    for (;;) {
        qx::NewLine();
        std::string line = qx::InputLine("Enter command: ");
        if (line.empty()) break;
        if (qx::DoDirectoryCommand(qx::Trim(line))) continue;
        qx::RunCommandLine(line);
    }
    if (!saved.empty()) std::filesystem::current_path(saved, ec);
}

void NotAuthorized()
{
    qx::ClearScreen();
    PrintAt(11, 20, qx::kNotAuthorizedText);
    qx::Pause(3);
}

// The security code on the line below row 22 (an empty code is refused).
bool SecurityCodeMatches()
{
    qx::PositionCursorAt(22, 0);
    qx::NewLine();
    return qx::AskSecurityCode(Block().SecurityCode);
}

const Banner* FindBanner(std::string_view code)
{
    for (const Banner& bn : kBanners)
        if (bn.code == code) return &bn;
    return nullptr;
}

[[noreturn]] void ChainProgram(std::string_view program)
{
    qx::Chain(Block().ProgramDrive + ":QX" + std::string(program));
}

[[noreturn]] void ShowBannerAndChain(const Banner& bn)
{
    qx::ClearScreen();
    PrintAt(12, 10, "P r e p a r i n g -");
    PrintReverseAt(13, bn.column, bn.title);
    qx::NewLine();
    qx::NewLine();
    ChainProgram(bn.program);
}

// Handles one menu answer; returns to redraw the menu.
void HandleAnswer(std::string answer)
{
    qx::ChainCommon& b = Block();
    for (;;) {
        g_menu.lastAnswer = answer;
        if (answer == "EX" || answer == "RS") LeaveMenu();
        if (answer.rfind("TUTOR", 0) != 0) break;
        ToggleTutorial(answer);
        answer = ReadAnswer();
    }

    b.ProgramCode = answer;

    if (answer == "SC") {
        if (g_menu.comspec.empty()) return;  // not offered without a command interpreter
        if (!qx::HasAuthorizedCode(b.AuthorizedCodes, answer)) return NotAuthorized();
        SystemCommandLoop();
        return;
    }
    if (answer == "F1" || answer == "F2" || answer == "F3") ChainProgram(answer);
    if (answer == "AD") {
        if (!qx::HasAuthorizedCode(b.AuthorizedCodes, answer)) return NotAuthorized();
        ChainProgram(answer);
    }

    // SC, AD and F1-F3 are handled above, outside the valid list.
    if (answer.size() != 2 || !qx::HasAuthorizedCode(qx::kSelectionCodes, answer)) return;
    if (!qx::HasAuthorizedCode(b.AuthorizedCodes, answer)) return NotAuthorized();

    if (!qx::RunsOnThisTerminal(answer)) return qx::ShowTerminalOneOnly();
    if (qx::AsksSecurityCode(answer, g_menu.masterSecurity) && !SecurityCodeMatches()) return;

    const Banner* bn = FindBanner(answer);
    if (!bn) return;
    if (answer == "CB") {
        qx::PutPracticeTotalsMode({true});
        ChainProgram(bn->program);
    }
    ShowBannerAndChain(*bn);
}

void Run()
{
    StartUp();
    // Ctrl-C at the menu leaves as EX does: the terminal must not stay
    // marked in use, or its next start is refused.
    qx::SetBreakEnd(LeaveMenu);
    for (;;) {
        DrawMenu();
        HandleAnswer(ReadAnswer());
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXMSLT", [] { Run(); }); }
