// House cleaning, pass 2: the transaction files made again from the
// retired disks, old items consolidated into a balance forward; then pass 3.
#include <string>

#include "common/console.h"
#include "common/drives.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "ledger/cleanprogram.h"

namespace {

using namespace qx;
namespace clean = qx::ledger::clean;
namespace cleanrun = qx::ledger::cleanrun;

constexpr std::string_view kPassLabel = "PASS 2          PATIENT NUMBER:";

// Asks for the retired disk until the one of this run with that number is
// in the drive; on the hard disk its files must be this run's.
void Mount(const cleanrun::Run& run, const clean::RetiredDisk& disk)
{
    const std::string& date = run.answers.cleaningDate;
    if (run.answers.hardDisk) {
        if (!clean::IsRetiredDiskOf(date, disk.number, true))
            RaiseWithDetail(Err::DC, 0, clean::RetiredFile(":RETPMAS", disk.number, true) +
                                            " is not the retired file of this run");
        return;
    }
    const std::string drive = DriveLetter(Drive::Floppy);
    for (;;) {
        PositionCursorAtAndClearLine(15, 5);
        PrintItems("cicc", {"Place floppy disk #", disk.number, "in Drive ", drive});
        PositionCursorAtAndClearLine(16, 5);
        InputLine("Press RETURN when ready: ");
        PositionCursorAtAndClearLine(17, 5);
        if (clean::IsRetiredDiskOf(date, disk.number, false)) break;
        Print("WRONG DISK IN DRIVE " + drive);
        Flush();
    }
    PositionCursorAtAndClearLine(15, 5);
    PositionCursorAtAndClearLine(16, 5);
    clean::ShowPassLine(kPassLabel);
}

void Pass(cleanrun::Run& run, bool)
{
    clean::ShowPassLine(kPassLabel);
    clean::RebuildTransactions(clean::PlanOf(run), [&](const clean::RetiredDisk& d) { Mount(run, d); },
                               clean::PatientProgress(kPassLabel));
    cleanrun::Advance(run, cleanrun::Phase::kPass3);
    clean::ChainDue(run);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXCLEAN2", [] { clean::RunPass(2, "UPD-3.4:1/04  ", Pass); });
}
