// QXBIU, the posting of printed claims: chained by the claim printer (and
// by QXBI when an earlier posting was not finished), it posts ":UPIF" into
// the patient files (claimposting.h) and chains the printer again, which
// goes on. The patient-file lock is held throughout by the billing run that
// started the printer, which hands it on; this program does not take it
// over, so a break here keeps it (the files are mid-update and the next
// billing run finishes the posting first).
#include <string>

#include "charges/billing.h"
#include "charges/claimposting.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"

namespace {

using namespace qx;
namespace pt = qx::patients;

double g_line = 0;  // the ":UPIF" line under way, for the error report

void Run()
{
    RequireCommonBlock("the claim run that the insurance billing starts");
    ArmProgramErrorHandler([] { return g_line; });
    ChainCommon& b = Block();
    ClearScreen();
    PrintAt(22, 0, Cat("UPD-3.4:1/09  ", b.TransferText3));
    Pause(1);
    // Nothing printed (a printer that came back without its record): the
    // printer goes on.
    if (FileExists(pt::PatientFile(billing::kPrintedClaims))) {
        billing::PostingScreen screen;
        screen.started = [] { PrintAt(10, 10, "I ' m   n o w   u p d a t i n g   p a t i e n t   f i l e s"); };
        screen.line = [](long line, long patient) {
            g_line = static_cast<double>(line);
            PositionCursorAt(12, 35);
            PrintUsing("#####", {static_cast<double>(patient)});
        };
        screen.deleted = [](long patient) {
            PrintAt(14, 20, Cat("Patient ", Str(static_cast<long long>(patient)), " is deleted: its claim is passed over   "));
        };
        billing::PostPrintedClaims(screen);
    }
    const std::string printer = b.TransferText1 == "UB82" ? ":QXUB" : ":QXIF";
    try {
        Chain(printer);
    } catch (const RtError&) {
        // The claims are posted; no printer to go on: the error report
        // follows without the lock, or every station's posting would wait.
        TakeOverLock(pt::kPatientLock).Release();
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXBIU", Run); }
