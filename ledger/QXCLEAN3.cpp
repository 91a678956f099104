// House cleaning, pass 3: the responsible-party files copied without the
// records no patient refers to (3), the patients' references rewritten
// (3.1), the new files put in place (3.2); then pass 4.
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/cleanprogram.h"

namespace {

using namespace qx;
namespace clean = qx::ledger::clean;
namespace cleanrun = qx::ledger::cleanrun;
using cleanrun::Phase;

constexpr std::string_view kPassLabel = "PASS 3          PATIENT NUMBER:";
constexpr std::string_view kRestart = "ATEMPTING TO RE-START AT PASS 3.1 - ";

// Without a run file the files of an earlier copy tell where to start: a
// whole ":RPPTR" beside the new files lets pass 3.1 go on; an incomplete
// one is copied again unless the operator stops here.
bool TakeUpEarlierCopy()
{
    if (!clean::CopyFilesPresent()) return false;
    clean::ShowPassMessage(kRestart);
    if (clean::ReferencesComplete()) return true;
    PositionCursorAtAndClearLine(14, 5);
    Print("INCOMPLETE RPPTR FILE");
    PositionCursorAtAndClearLine(15, 5);
    const std::string answer = Trim(InputLine("ABORT ? "));
    if (answer != "N" && answer != "n") {
        cleanrun::Remove();  // nothing was changed: no run is left to take up
        NewLine();
        End(1);
    }
    PositionCursorAtAndClearLine(14, 5);
    PositionCursorAtAndClearLine(15, 5);
    return false;
}

void Pass(cleanrun::Run& run, bool standalone)
{
    if (run.phase == Phase::kPass3 && standalone && TakeUpEarlierCopy()) {
        cleanrun::Advance(run, Phase::kPass3_1);
    } else if (run.phase == Phase::kPass3_1) {
        clean::ShowPassMessage(kRestart);
    }
    if (run.phase == Phase::kPass3) {
        clean::ShowPassLine(kPassLabel);
        clean::CopyResponsibleParties(clean::PatientProgress(kPassLabel));
        cleanrun::Advance(run, Phase::kPass3_1);
    }
    if (run.phase == Phase::kPass3_1) {
        const std::string label = "RE-CREATING RESPARTY          ";
        clean::ShowPassLine(label);
        clean::RewriteReferences(clean::PatientProgress(label));
        cleanrun::Advance(run, Phase::kPass3_2);
    }
    clean::SwapResponsibleParties();
    cleanrun::Advance(run, Phase::kPass4);
    clean::ChainDue(run);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXCLEAN3", [] { clean::RunPass(3, "UPD-3.4:7/21 ", Pass); });
}
