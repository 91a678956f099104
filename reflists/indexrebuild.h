// The hand-over to the index rebuild (QXSRTIDX). A list-maintenance program
// leaves its list code in TransferCode, with "X" appended when it could not
// open the index, hands its list lock on and chains QXSRTIDX, which takes the
// lock over, rebuilds the index, gives the lock back and chains the selection
// list. The zip-code and provider lists ("ZC", "PV") are rebuilt the same way
// when asked; the rebuild takes their lock itself.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "common/locks.h"

namespace qx {

struct IndexRebuildRequest {
    std::string list;          // "PC", "IC", "DL", "IL", "ZC" or "PV"
    bool indexMissing = false;
    // True for the lists whose program hands its lock on.
    bool LockHandedOn() const { return list != "ZC" && list != "PV"; }
};

void PutIndexRebuild(const IndexRebuildRequest& r);
// The request in TransferCode; nothing for a code the rebuild does not take.
std::optional<IndexRebuildRequest> TakeIndexRebuild();

// A list program's way out through the rebuild: the request, the lock handed
// on, the chain.
[[noreturn]] void ChainIndexRebuild(const IndexRebuildRequest& r, HeldLock& lock);

}  // namespace qx
