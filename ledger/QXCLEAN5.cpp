// House cleaning, pass 5: the diagnosis lists compacted (5), the patients'
// list links rewritten (5.1), the new files put in place and the terminals
// freed (5.2). The run ends here: its run file is removed.
#include <string>

#include "common/console.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "ledger/cleanprogram.h"

namespace {

using namespace qx;
namespace clean = qx::ledger::clean;
namespace cleanrun = qx::ledger::cleanrun;
using cleanrun::Phase;

constexpr std::string_view kPassLabel = "PASS 5          PATIENT NUMBER:";
constexpr std::string_view kLinksLabel = "PASS 5.1        PATIENT NUMBER:            ";

void Pass(cleanrun::Run& run, bool)
{
    if (run.phase == Phase::kPass5) {
        clean::ShowPassLine(kPassLabel);
        clean::CompactDiagnoses(clean::PatientProgress(kPassLabel));
        cleanrun::Advance(run, Phase::kPass5_1);
    }
    if (run.phase == Phase::kPass5_1) {
        clean::ShowPassLine(kLinksLabel);
        clean::RewriteDiagnosisLinks(clean::PatientProgress("PASS 5.1        PATIENT NUMBER:"));
        cleanrun::Advance(run, Phase::kPass5_2);
    }
    clean::SwapDiagnoses();
    clean::FreeTerminals();
    cleanrun::Remove();
    clean::ShowPassMessage("FUNCTION COMPLETE");
    NewLine();
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXCLEAN5", [] { clean::RunPass(5, "UPD-3.4:6/02 ", Pass); });
}
