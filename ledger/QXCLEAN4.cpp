// House cleaning, pass 4: every family chained again from its head; then
// pass 5.
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "ledger/cleanprogram.h"

namespace {

using namespace qx;
namespace clean = qx::ledger::clean;
namespace cleanrun = qx::ledger::cleanrun;

constexpr std::string_view kPassLabel = "PASS 4.1        HEAD:        PATIENT NUMBER:";

void Pass(cleanrun::Run& run, bool)
{
    clean::ShowPassLine(kPassLabel);
    clean::MendFamilies([](long head, long patient) {
        // Column 27 is one blank past "HEAD:", which ends 21 characters into a label taken to
        // start at column 5. The trailing blanks wipe the digits a longer earlier number left
        // there.
        PositionCursorAt(10, 5 + 22);
        Print(std::to_string(head) + "  ");
        PositionCursorAt(10, 5 + static_cast<int>(kPassLabel.size()) + 1);
        Print(std::to_string(patient) + "      ");
        Flush();
    });
    // The phase moves on only after MendFamilies has returned. Repeating that call does no harm,
    // since it writes just the records whose links change.
    cleanrun::Advance(run, cleanrun::Phase::kPass5);
    clean::ChainDue(run);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXCLEAN4", [] { clean::RunPass(4, "UPD-3.4:2/20  ", Pass); });
}
