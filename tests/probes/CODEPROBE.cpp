// Test-only program: looks procedure codes up by index number as charge
// entry does. Asks "Index: " at row 5 again and again; a found code is shown
// at row 10 as "FOUND <record> [<code>] [<description>] <cents> [<type of
// service>]", a missing one leaves the lookup's message. "Q" ends.
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "reflists/proccodes.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "CODEPROBE", [] {
        namespace pc = qx::proccodes;
        qx::ClearScreen();
        for (;;) {
            qx::PositionCursorAtAndClearLine(5, 1);
            const std::string answer = qx::InputLine("Index: ");
            if (answer == "Q") break;
            qx::PositionCursorAtAndClearLine(10, 1);
            const int n = pc::IndexNumberOf(answer).value_or(0);
            pc::ProcedureCode c;
            if (pc::LookUpCodeByIndex(n, c))
                qx::Print("FOUND " + std::to_string(n) + " [" + c.Code + "] [" + c.Description + "] " +
                          std::to_string(c.Charge) + " [" + c.TypeOfService + "]");
        }
    });
}
