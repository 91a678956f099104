// Chain probe: started with TransferInt2 = 0 it chains itself with 1; at 1
// it chains ":QXMSLT" (the recording double in tests) with 0 again, so the
// block arrives there as it was sent after two chains. At 2 it first tries a
// program that is not installed (":NOSUCHPG", trapped) and then chains
// ":QXMSLT", which must learn the missing name. At 3 it reads one key and
// chains itself with 4; at 4 it reads the next key, leaves its code in
// TransferInt3 and chains ":QXMSLT" (a key read ahead must survive the
// chain). At 5 it writes a line to ":SEQ", tries a program that cannot be
// started (":BROKEN", trapped), writes a second line on the same file number
// and chains ":QXMSLT": a failed chain must leave its files open. Anything
// else ends with 2.
#include "common/chain.h"
#include "common/keys.h"
#include "common/recfile.h"
#include "common/runtime.h"

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "PROBECHAIN", [] {
        qx::ChainCommon& b = qx::Block();
        if (b.TransferInt2 == 0) {
            b.TransferInt2 = 1;
            qx::Chain(":PROBECHAIN");
        }
        if (b.TransferInt2 == 1) {
            b.TransferInt2 = 0;
            qx::Chain(":QXMSLT");
        }
        if (b.TransferInt2 == 2) {
            b.TransferInt2 = 0;
            qx::TrapAny([] { qx::Chain(":NOSUCHPG"); });
            qx::Chain(":QXMSLT");
        }
        if (b.TransferInt2 == 3) {
            qx::ReadKeyEvent();
            b.TransferInt2 = 4;
            qx::Chain(":PROBECHAIN");
        }
        if (b.TransferInt2 == 4) {
            b.TransferInt3 = qx::ReadKeyEvent().code;
            b.TransferInt2 = 0;
            qx::Chain(":QXMSLT");
        }
        if (b.TransferInt2 == 5) {
            b.TransferInt2 = 0;
            qx::CreateRecordFile(":SEQ", 0, 1);
            qx::WriteLine(1, "c", {"one"});
            qx::TrapAny([] { qx::Chain(":BROKEN"); });
            qx::WriteLine(1, "c", {"two"});
            qx::CloseFile(1);
            qx::Chain(":QXMSLT");
        }
        qx::End(2);
    });
}
