// Test-only program: runs the field editor again and again and records each
// answer. Command tail: "<mode> <width>", mode "field" (EnterField), "help"
// (EnterFieldWithHelp), "stored" (EnterStoredField) or "keysoff" (EnterField
// with the function keys off), "ledgershell" (EnterField with the ledger
// viewer started through the command interpreter) or "line" (the line input
// InputLine) or "printer" (AskPrinterReady) or "alternate" (EnterField on
// the alternate screen of a window program) or "linestored" (EnterStoredField
// two lines below the addressed row 5, as a line-mode dialogue asks) or
// "masked" (EnterMaskedField). The prompt "Name: " is at row 5, column 1; the
// answer is shown at row 10 as "GOT <n> [<text>] ENTER|ESC" and appended to
// "FIELDPROBE.OUT" as "<n>|ENTER|<text>" or "<n>|ESC|<text>". The answer "Q"
// ends the program. The caller patient is 42.
#include <fstream>
#include <sstream>
#include <string>

#include "common/console.h"
#include "common/fieldedit.h"
#include "common/printing.h"
#include "common/runtime.h"
#include "common/screen.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "FIELDPROBE", [] {
        std::istringstream tail(qx::CommandTail());
        std::string mode = "field";
        int width = 10;
        tail >> mode >> width;
        qx::SetCallerPatient(42);
        if (mode == "keysoff") qx::SetFunctionKeysOff(true);
        if (mode == "alternate") qx::UseAlternateScreen();
        qx::ClearScreen();
        for (int n = 1;; ++n) {
            qx::PositionCursorAtAndClearLine(5, 1);
            qx::FieldAnswer a;
            if (mode == "printer")
                a.text = qx::AskPrinterReady();
            else if (mode == "masked")
                a = qx::EnterMaskedField("Name: ");
            else if (mode == "line")
                a.text = qx::InputLine("Name: ");
            else if (mode == "help")
                a.text = qx::EnterFieldWithHelp("Name: ", width);
            else if (mode == "stored")
                a = qx::EnterStoredField("Name: ", width);
            else if (mode == "linestored") {
                qx::PrintLine("first line");
                qx::PrintLine("second line");
                a = qx::EnterStoredField("Name: ", width);
            }
            else
                a = qx::EnterField("Name: ", width);
            const char* how = a.esc ? "ESC" : "ENTER";
            {
                std::ofstream out("FIELDPROBE.OUT", std::ios::app);
                out << n << '|' << how << '|' << a.text << '\n';
            }
            qx::PositionCursorAtAndClearLine(10, 1);
            qx::Print("GOT " + std::to_string(n) + " [" + a.text + "] " + how);
            if (a.text == "Q") break;
        }
    });
}
