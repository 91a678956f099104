// Running the pick list and taking its answer.
#include "common/picklist.h"

#include <string>

#include "common/chain.h"
#include "common/drives.h"
#include "common/recfile.h"
#include "common/runprog.h"
#include "common/shadow.h"

namespace qx {

int RunPickList(std::string_view listCode, std::string_view feeArgument)
{
    const ChainCommon& b = Block();
    const std::string answer = OnDrive(Drive::SystemFiles, "ACTMPX" + b.TerminalNumber);
    // An answer left by an earlier run must not pass for this run's choice.
    DeleteFile(answer);
    const int status =
        RunProgram(b.ProgramDrive + ":ORVANTES.EXE",
                   std::string(listCode) + b.SystemFileDrive + "+" + b.TerminalNumber + std::string(feeArgument));
    if (status != kPickListLeftMessage) RedrawScreen();
    if (!FileExists(answer)) return 0;
    int chosen = 0;
    const int f = FreeFileNumber();
    try {
        OpenRecordFile(answer, 0, f);
        try {
            ReadFields(f, "i", {chosen});
        } catch (const RtError&) {
            chosen = 0;
        }
        CloseFile(f);
    } catch (const RtError&) {
        chosen = 0;
    }
    DeleteFile(answer);
    return chosen > 0 ? chosen : 0;
}

}  // namespace qx
