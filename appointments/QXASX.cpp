// The rebuild of the appointment books: every doctor's chain made again
// from the records' doctor numbers, a handed-over range of dates cleared
// for the listed doctors, then back to the appointment books. The lock is
// given back on every way out, an error's too.
#include <string>

#include "appointments/book.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

using namespace qx;
namespace ap = qx::appointments;

void Progress(int doctor, long count)
{
    PositionCursorAtAndClearLine(12, 10);
    PrintItems("cici", {"RE-SCHEDULING ", static_cast<int>(count), "APPOINTMENTS FOR DOCTOR #", doctor});
    Flush();
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler();
    const ap::RebuildRequest request = ap::TakeRebuildRequest();
    ClearScreen();
    HeldLock lock = AcquireLock(ap::kLockName, ap::kLockGroup);
    if (!lock) Chain(":QXAS");
    try {
        {
            const int f = FreeFileNumber();
            CreateRecordFile(ap::RebuildMarkerName(), 0, f);
            CloseFile(f);
        }
        ap::Rebuild(request, Progress);
        DeleteFile(ap::RebuildMarkerName());
    } catch (...) {
        lock.Release();
        throw;
    }
    lock.Release();
    Chain(":QXAS");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXASX", [] { Run(); }); }
