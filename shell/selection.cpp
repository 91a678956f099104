/*
 * Decides what may follow a two-letter code and moves control to the program behind it.
 * NextProgramMenu takes the choice through authorisation, terminal and security code checks in
 * that order, then records it in the common block and chains. A choice that fails a check goes to
 * ReturnToSelectionList, which does not come back, so the checks need no else branches.
 */
#include "shell/selection.h"

#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "shell/security.h"
#include "shell/settings.h"
#include "reports/practicetotals.h"

namespace qx {

bool RunsOnThisTerminal(std::string_view code)
{
    return Block().TerminalNumber == "1" || !HasAuthorizedCode(kTerminalOneCodes, code);
}

bool AsksSecurityCode(std::string_view code, std::string_view masterSecurity)
{
    if (code == "CB" || code == "BR") return true;
    // Without a master value nobody is the master user.
    return code == "TR" && !masterSecurity.empty() && Block().SecurityCode == masterSecurity;
}

std::string MasterSecurity() { return LoadInstallationSettings().masterSecurity; }

std::string ProgramOfCode(std::string_view code)
{
    if (code == "TR") return "AF";
    if (code == "CB") return "BR";
    return std::string(code);
}

void ShowTerminalOneOnly()
{
    ClearScreen();
    PrintAt(11, 25, "THIS OPTION MUST BE RUN ON TERMINAL #1");
    Pause(6);
}

void ReturnToSelectionList()
{
    ChainCommon& b = Block();
    PositionCursorAtAndClearLine(22, 0);
    Print("R e t u r n i n g   t o   S e l e c t i o n   L i s t   ");
    b.CurrentPatient.clear();
    Chain(b.ProgramDrive + ":QXMSLT");
}

// The offers decide only what is listed; another authorised code typed here is accepted as well.
// With `firstRow` 10 and three authorised offers, `row` ends at 13, so the prompt is on row 14 and
// the security code on row 15.
void NextProgramMenu(const std::vector<NextProgramOffer>& offers, int firstRow, int col)
{
    ChainCommon& b = Block();
    int row = firstRow;
    for (const NextProgramOffer& o : offers)
        if (HasAuthorizedCode(b.AuthorizedCodes, o.code)) PrintAt(row++, col, o.text);
    PositionCursorAtAndClearLine(row + 1, col);
    const std::string code = UCase(Trim(EnterFieldWithHelp("Please enter your choice: ", 2)));
    if (code.size() != 2 || !HasAuthorizedCode(b.AuthorizedCodes, code) || !RunsOnThisTerminal(code))
        ReturnToSelectionList();
    if (AsksSecurityCode(code, MasterSecurity())) {
        PositionCursorAtAndClearLine(row + 2, col);
        if (!AskSecurityCode(b.SecurityCode)) ReturnToSelectionList();
    }
    b.ProgramCode = code;
    // CB and BR chain the same program. The flag is true for CB only and is written for each other
    // code too, so an earlier true does not linger.
    PutPracticeTotalsMode({code == "CB"});
    PositionCursorAtAndClearLine(22, 0);
    Print("A   M O M E N T   P L E A S E   ");
    Chain(b.ProgramDrive + ":QX" + ProgramOfCode(code));
}

}  // namespace qx
