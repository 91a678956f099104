// Test-only program: writes record TransferInt2 + 1 of "A:WRITES" (length
// 10, created when missing) and chains itself until TransferInt3 records are
// written, so that one piece of work spans several programs.
#include "common/chain.h"
#include "common/recfile.h"
#include "common/runtime.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "WRITEPROBE", [] {
        qx::ChainCommon& b = qx::Block();
        if (b.TransferInt2 == 0) qx::CreateRecordFile("A:WRITES", 10, 1);
        else qx::OpenRecordFile("A:WRITES", 10, 1);
        ++b.TransferInt2;
        qx::WriteRecord(1, b.TransferInt2, "i", {b.TransferInt2});
        qx::CloseFile(1);
        if (b.TransferInt2 < b.TransferInt3) qx::Chain(":WRITEPROBE");
    });
}
