// QXSRTIDX: rebuilds the index of the code list a list-maintenance program
// has just worked on, releases that list's lock and returns to the selection
// list.
//
// TransferCode names the list: "PC", "IC", "DL" or "IL", with "X" appended
// when the caller could not open the index (it may then be missing and is
// created). The index is built from the data file alone: one entry per live
// record, sorted in memory, written to a temporary file and renamed into
// place, so a pick list reading meanwhile sees the old index or the new one.
// Procedure-code records whose code holds "~" are the old-fee copies kept for
// old charges; they stay out of the index, so no pick list offers them.
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/errors.h"
#include "common/locks.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "reflists/codeindex.h"
#include "reflists/indexrebuild.h"

namespace {


}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXSRTIDX", [] {
        qx::RequireCommonBlock("the index rebuild a code-list program hands its list to");
        qx::ArmProgramErrorHandler();
        const auto request = qx::TakeIndexRebuild();
        const qx::CodeList* list = request ? qx::FindCodeList(request->list) : nullptr;
        if (!list) qx::Raise(qx::Err::FC);
        qx::HeldLock lock = request->LockHandedOn() ? qx::TakeOverLock(list->LockName)
                                                    : qx::AcquireLock(list->LockName, list->GroupName);
        if (!lock) qx::Chain(":QXMSLT");

        qx::ClearScreen();
        qx::PositionCursorAt(12, 24);
        qx::Print("A   M O M E N T   P L E A S E   ");
        qx::Flush();

        // The lock is given back when the rebuild is done. A failed rebuild
        // leaves the old index in place and the lock taken, as every failing
        // program leaves its locks, for the lock reset.
        qx::RebuildIndex(*list);
        lock.Release();
        qx::Chain(":QXMSLT");
    });
}
