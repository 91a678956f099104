// Fault injection for tests of interrupted work. Off unless the environment
// variable QX_FAULT is set when the program makes its first write:
//
//   QX_FAULT=kill:K    the process kills itself (SIGKILL) right after its
//                      K-th write reached the disk;
//   QX_FAULT=fail:K    the K-th write fails as a disk error (EIO) would;
//   QX_FAULT=count:P   nothing fails; the number of writes made so far is
//                      kept in the file P (decimal text).
//
// A write is every change the layer makes to the files: a record or a
// sequential buffer written, a file created or emptied, renamed or removed.
// The count runs on across a chain (the next program is told how many writes
// came before it); a program started as a child runs without the hook.
#pragma once

namespace qx {

// Called before a write: false when this write is to fail (errno is EIO).
bool FaultBeforeWrite();
// Called after a write that went ahead; kills the process at the K-th.
void FaultAfterWrite();
// Before the process is replaced by a chain: the next program goes on
// counting from here.
void FaultHandOverToChain();
// In a child before it starts another program: the child runs unhooked.
void FaultDropForChild();

// Runs `op` (returning true on success) as one write under the hook.
template <class F>
bool FaultedWrite(F&& op)
{
    if (!FaultBeforeWrite()) return false;
    const bool ok = op();
    if (ok) FaultAfterWrite();
    return ok;
}

}  // namespace qx
