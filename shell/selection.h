// The selection list's codes and the checks a chosen code passes, shared by
// the selection list and the next-program menu that programs offer at the
// end of a task (new patients, charge entry, ledgers): whole codes of the
// user's authorised codes, the codes that run on terminal 1 only, the codes
// that ask for the security code, and the program each code chains.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Every code the selection list dispatches.
inline constexpr std::string_view kSelectionCodes =
    "PL,RN,ML,AL,AS,RL,IC,IL,PC,PV,ZC,DL,DS,CD,FR,PS,NP,PI,DI,AC,BA,PP,SB,TR,AF,AR,PR,CP,BR,CB,EF,BI";

// Codes that run on terminal 1 only.
inline constexpr std::string_view kTerminalOneCodes = "DI,TR,BI,FR,PS";

// True when `code` may run on this terminal (a terminal-1 code elsewhere
// is refused).
bool RunsOnThisTerminal(std::string_view code);
// True when choosing `code` asks for the security code first: CB and BR,
// and TR for the installation's master user (`masterSecurity` not empty and
// equal to the user's security code).
bool AsksSecurityCode(std::string_view code, std::string_view masterSecurity);
// The installation's master security value (from its settings).
std::string MasterSecurity();

// The program a code chains, after ":QX" ("AF" for TR, "BR" for CB).
std::string ProgramOfCode(std::string_view code);

// "THIS OPTION MUST BE RUN ON TERMINAL #1" on a cleared screen.
void ShowTerminalOneOnly();

// The next-program menu at the end of a task. The caller has shown the
// patient; the menu lists the offers the user's authorised codes hold (from
// `firstRow`, column `col`), then asks "Please enter your choice: ". A
// two-letter code that is authorised, runs on this terminal and (where it
// asks for one) gets the right security code sets ProgramCode, shows
// "A   M O M E N T   P L E A S E   " and is chained. Anything else shows
// "R e t u r n i n g   t o   S e l e c t i o n   L i s t   ", clears
// CurrentPatient and chains ":QXMSLT".
struct NextProgramOffer {
    std::string_view code;
    std::string_view text;  // "AC)  Add Charges"
};
[[noreturn]] void NextProgramMenu(const std::vector<NextProgramOffer>& offers, int firstRow, int col = 20);

// The way back to the selection list alone (the same message and chain).
[[noreturn]] void ReturnToSelectionList();

}  // namespace qx
