// The field editor, the function keys at entry prompts and the check of
// typed text that will be stored.
#include "common/fieldedit.h"

#include <cctype>
#include <cstdlib>

#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/keys.h"
#include "common/numfmt.h"
#include "common/recfile.h"
#include "common/runprog.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/shadow.h"
#include "common/strings.h"

namespace qx {

namespace {

bool g_functionKeysOff = false;
double g_callerPatient = 0;

constexpr int kMessageRow = 24;

// Writes the caller state record for a program started on F1 or F6. A
// failure to write it does not end the entry: the started program then
// finds no record.
void WriteStateFile(std::string_view prompt)
{
    CallerStateRecord r;
    r.block = Block();
    r.CallerPatient = g_callerPatient;
    r.HelpKey = std::string(prompt);
    try {
        WriteCallerState(r);
    } catch (const RtError&) {
    }
}

// The started program reads the state record and deletes it; when it could
// not be started (or left it) the record, security code and all, must not
// stay behind for the next program to find.
void RemoveStateFile() { DeleteFile("TMPV" + Block().TerminalNumber); }

// The ledger viewer of F6, started directly (never through the command
// interpreter: what F6 runs is not the environment's to decide).
void StartLedgerViewer()
{
    const ChainCommon& b = Block();
    RunProgram(b.ProgramDrive + ":BELMORAN.EXE", b.TerminalNumber);
}

// A character of the PC set: ASCII from the blank, and codes 128-255.
bool Printable(int key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }


// Set while a stored field is asked with its place kept by the terminal
// (ESC "[s"). A program started on a function key that switches to the
// terminal's alternate screen saves the cursor there too and so overwrites
// the kept place (the terminal keeps one per screen): after it, the place is
// kept again, `back` columns left of the cursor, where the prompt began.
bool g_terminalKeepsPlace = false;

void KeepPlaceAgain(std::size_t back)
{
    if (!g_terminalKeepsPlace || !AnsiTerminal()) return;
    const std::string n = std::to_string(back);
    Print(back > 0 ? "\x1b[" + n + "D\x1b[s\x1b[" + n + "C" : std::string("\x1b[s"));
}

// `shown`: with width 0, a field of that many underscores drawn all the same.
FieldAnswer RunField(std::string_view prompt, int width, int shown = 0)
{
    const ChainCommon& b = Block();
    FieldAnswer result;
    std::string answer, typed;
    int key = 0;
    Print(prompt);
    std::string fill = " ";
    if (width > 0) {
        fill = "_";
        ShowInputField(fill, width);
    } else if (width == 0 && shown > 0) {
        ShowInputField("_", shown);
    }
    int tutorialStatus = 0;
    if (b.TutorialMode > 1)
        tutorialStatus = RunProgram(b.ProgramDrive + ":QXTUTOR.EXE", b.ProgramDrive + b.ProgramCode + std::string(prompt));

    while (key != 13 && key != 27) {
        key = GetKey();
        if (key == 0 || key == 1) {
            key = FunctionKeyHandler(prompt, typed);
            if (key == -kKeyF1 || key == -kKeyF6 || key == -kKeyF10)
                KeepPlaceAgain(prompt.size() + answer.size());
        }
        if (key == 8) {
            if (!answer.empty()) {
                answer.pop_back();
                typed = answer;
                const bool inField = width == 0 && answer.size() < static_cast<std::size_t>(shown);
                Print("\b");
                Print(inField ? std::string_view("_") : std::string_view(fill));
                Print("\b");
            }
            continue;
        }
        if (!Printable(key)) continue;
        if (width < 0) {
            width = -width;
            fill.assign(1, '_');
            ShowInputField(fill, width);
        }
        const char c = static_cast<char>(key);
        if (typed.size() < kMaxString) typed += c;
        if ((width == 0 && answer.size() < kMaxString) ||
            (width > 0 && answer.size() < static_cast<std::size_t>(width))) {
            answer += c;
            Print(std::string(1, c));
        }
    }
    if (typed == "LIST") answer = std::string(kPickListAnswer);
    if (key == 27) {
        answer.clear();
        result.esc = true;
    } else {
        NewLine();
    }
    if (tutorialStatus > 0) {
        Print("EXEC ERROR" + PrintNumber(static_cast<long long>(tutorialStatus)));
        // Any key goes on; an extended key is taken whole, Ctrl-C still ends.
        const int k = GetKey();
        if ((k == 0 || k == 1) && GetKey() == kKeyBreak) EndOnBreak();
    }
    result.text = std::move(answer);
    return result;
}

// The place of a field on the screen, to come back to after a message. A
// dialogue may print lines after its last cursor address, so on an ANSI
// terminal the terminal itself keeps the place (ESC "[s" / ESC "[u"); other
// terminals go back to the program's row and column.
struct FieldPlace {
    ScreenPos at;
    int pos = 1;
};

FieldPlace MarkPlace()
{
    if (AnsiTerminal()) Print("\x1b[s");
    return {Cursor(), Pos()};
}

void BackTo(const FieldPlace& p)
{
    Cursor() = p.at;
    if (AnsiTerminal())
        Print("\x1b[u");
    else
        PositionCursor();
    SetPos(p.pos);
}

void ShowMessage(std::string_view text) { ShowOnMessageLine(text, 3, kMessageRow, 1); }

void ShowQuoteMessage() { ShowMessage("DO NOT USE QUOTATION MARKS - "); }

}  // namespace

FieldAnswer EnterField(std::string_view prompt, int width) { return RunField(prompt, width); }

FieldAnswer EnterOpenField(std::string_view prompt, int shown) { return RunField(prompt, 0, shown); }

std::string EnterFieldWithHelp(std::string_view prompt, int width) { return RunField(prompt, width).text; }

FieldAnswer EnterMaskedField(std::string_view prompt)
{
    FieldAnswer result;
    Print(prompt);
    for (;;) {
        const int key = GetKey();
        if (key == 0 || key == 1) {
            std::string typed;
            FunctionKeyHandler(prompt, typed);  // F5's list request is not taken here
            continue;
        }
        if (key == 13) {
            NewLine();
            return result;
        }
        if (key == 27) {
            result.text.clear();
            result.esc = true;
            return result;
        }
        if (key == 8) {
            if (!result.text.empty()) {
                result.text.pop_back();
                Print("\b \b");
            }
        } else if (Printable(key) && result.text.size() < kMaxString) {
            result.text += static_cast<char>(key);
            Print("*");
        }
    }
}

bool RefuseQuotes(std::string_view text)
{
    if (text.find('"') == std::string_view::npos) return false;
    const FieldPlace here = MarkPlace();
    ShowQuoteMessage();
    BackTo(here);
    return true;
}

FieldAnswer EnterStoredField(std::string_view prompt, int width)
{
    for (;;) {
        const FieldPlace place = MarkPlace();
        struct Keeping {
            Keeping() { g_terminalKeepsPlace = true; }
            ~Keeping() { g_terminalKeepsPlace = false; }
        };
        FieldAnswer a;
        {
            Keeping keeping;
            a = RunField(prompt, width);
        }
        if (a.text.find('"') == std::string::npos) return a;
        ShowQuoteMessage();
        // Ask again where the field was, over what was typed.
        BackTo(place);
        // A negative width has drawn its field of -width at the first key.
        const std::size_t shown = width != 0 ? static_cast<std::size_t>(std::abs(width)) : a.text.size();
        Print(std::string(prompt.size() + shown, ' '));
        BackTo(place);
    }
}

void NoticeNotPcCharacter()
{
    const FieldPlace here = MarkPlace();
    ShowMessage("THAT CHARACTER CANNOT BE STORED - ");
    BackTo(here);
}

int FunctionKeyHandler(std::string_view prompt, std::string& typed)
{
    const int code = GetKey();
    int key = -code;
    if (key == -kKeyBreak) EndOnBreak();
    if (key == -kKeyNotPcCharacter) {
        NoticeNotPcCharacter();
        return key;
    }
    if (g_functionKeysOff) return 0;
    const ChainCommon& b = Block();
    switch (key) {
    case -kKeyF5:
        typed = "LIST";
        return 13;
    case -kKeyF6:
        WriteStateFile(prompt);
        StartLedgerViewer();
        RemoveStateFile();
        RedrawScreen();
        return key;
    case -kKeyF1:
        WriteStateFile(prompt);
        RunProgram(b.ProgramDrive + ":QXHELP.EXE", b.TerminalNumber);
        RemoveStateFile();
        RedrawScreen();
        return key;
    case -kKeyF10:
        // The system-command shell is for users authorised for it only;
        // the others are told so on the message line.
        if (HasAuthorizedCode(b.AuthorizedCodes, "SC")) {
            RunProgram(b.ProgramDrive + ":QXSC.EXE", "");
            RedrawScreen();
        } else {
            const FieldPlace here = MarkPlace();
            ShowMessage(kNotAuthorizedText);
            BackTo(here);
        }
        return key;
    default:
        return key;
    }
}

void SetFunctionKeysOff(bool off) { g_functionKeysOff = off; }
void SetCallerPatient(double recordNumber) { g_callerPatient = recordNumber; }

}  // namespace qx
