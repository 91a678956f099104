/*
 * Carries a rebuild request across a program chain as text in the common block's TransferCode,
 * written before the lock is handed on.
 */
#include "reflists/indexrebuild.h"

#include "common/chain.h"

namespace qx {

void PutIndexRebuild(const IndexRebuildRequest& r)
{
    Block().TransferCode = r.list + (r.indexMissing ? "X" : "");
}

std::optional<IndexRebuildRequest> TakeIndexRebuild()
{
    IndexRebuildRequest r;
    r.list = Block().TransferCode;
    // Only a three-character text sheds its "X": "ICX" becomes "IC" with indexMissing set.
    if (r.list.size() == 3 && r.list.back() == 'X') {
        r.list.pop_back();
        r.indexMissing = true;
    }
    for (std::string_view code : {"PC", "IC", "DL", "IL", "ZC", "PV"})
        if (r.list == code) return r;
    return std::nullopt;
}

void ChainIndexRebuild(const IndexRebuildRequest& r, HeldLock& lock)
{
    PutIndexRebuild(r);
    lock.HandOn();
    Chain(":QXSRTIDX");
}

}  // namespace qx
