// Test-only program: takes and gives back group locks and reads and marks
// ":LKFILE" as its arguments script it, printing each result on a line.
//
//   take NAME GROUP   AcquireLock          -> "TAKEN 1" / "TAKEN 0" (at row 0)
//   post              the posting form     -> "TAKEN 1" / "TAKEN 0" (at row 0)
//   release NAME      ReleaseLock          -> "RELEASED"
//   inuse K           TerminalInUse(K)     -> "INUSE v"
//   mark K V          MarkTerminal(K, V)   -> "MARKED"
//   hold K            HoldOtherStation(K)  -> "HELD 1" / "HELD 0"
//   field             a field of 5 at the cursor -> "FIELD text"
//   stress NAME N     N times: take the lock (again until taken), add 1 to
//                     record 1 ("i") of ":COUNTER", give the lock back; the
//                     messages meanwhile go to /dev/null -> "STRESS n"
//   scoped NAME WAY   takes the lock in a scope and leaves it by WAY: "key"
//                     (waits for a line: Ctrl-C ends there), "error" (raises
//                     "DW" with the error report armed), "chain" (chains
//                     ":QXMSLT"), "handon" (hands it on, then chains)
// "DONE" ends the output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/fieldedit.h"
#include "common/drives.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/session.h"
#include "common/strings.h"

namespace {

void Stress(const std::string& lock, int n)
{
    qx::Flush();
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::close(null);
    long retries = 0;
    for (int i = 0; i < n; ++i) {
        qx::HeldLock held;
        while (!(held = qx::AcquireLock(lock, "COUNTER"))) ++retries;
        qx::OpenRecordFile(":COUNTER", 10, 5);
        int count = 0;
        qx::ReadRecord(5, 1, "i", {count});
        qx::WriteRecord(5, 1, "i", {count + 1});
        qx::CloseFile(5);
        held.Release();
    }
    qx::Flush();
    ::dup2(saved, 1);
    ::close(saved);
    qx::PrintLine("STRESS " + std::to_string(n) + " RETRIES " + std::to_string(retries));
}

// The result of a take goes to the top of the screen, so that it leaves the
// messages at the bottom as the lock routine left them.
void Result(bool taken)
{
    qx::PositionCursorAt(0, 0);
    qx::PrintLine(taken ? "TAKEN 1" : "TAKEN 0");
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "LOCKPROBE", [&] {
        // Locks taken and not released by the script are left taken at the
        // end, for the test to see.
        std::vector<qx::HeldLock> held;
        auto release = [&](const std::string& name) {
            for (auto it = held.rbegin(); it != held.rend(); ++it)
                if (*it && it->File() == qx::OnDrive(qx::Drive::SystemFiles, name)) {
                    it->Release();
                    return;
                }
            qx::ReleaseLock(name);
        };
        std::vector<std::string> a(argv + 1, argv + argc);
        auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
        for (std::size_t i = 0; i < a.size();) {
            const std::string& c = a[i];
            if (c == "take") {
                held.push_back(qx::AcquireLock(arg(i + 1), arg(i + 2)));
                Result(static_cast<bool>(held.back()));
                i += 3;
            } else if (c == "post") {
                held.push_back(qx::AcquirePatientLockForPosting());
                Result(static_cast<bool>(held.back()));
                i += 1;
            } else if (c == "release") {
                release(arg(i + 1));
                qx::PrintLine("RELEASED");
                i += 2;
            } else if (c == "inuse") {
                qx::PrintLine("INUSE " + std::to_string(qx::TerminalInUse(qx::ValInt(arg(i + 1)))));
                i += 2;
            } else if (c == "mark") {
                qx::MarkTerminal(qx::ValInt(arg(i + 1)), qx::ValInt(arg(i + 2)));
                qx::PrintLine("MARKED");
                i += 3;
            } else if (c == "hold") {
                qx::PrintLine(std::string("HELD ") + (qx::HoldOtherStation(qx::ValInt(arg(i + 1))) ? "1" : "0"));
                i += 2;
            } else if (c == "field") {
                qx::PrintLine("FIELD " + qx::EnterFieldWithHelp("? ", 5));
                i += 1;
            } else if (c == "scoped") {
                const std::string way = arg(i + 2);
                qx::HeldLock lock = qx::AcquireLock(arg(i + 1), "SCOPED");
                Result(static_cast<bool>(lock));
                if (way == "key") qx::InputLine("? ");
                if (way == "error") {
                    qx::ArmProgramErrorHandler();
                    qx::Raise(qx::Err::DW);
                }
                if (way == "handon") lock.HandOn();
                if (way == "chain" || way == "handon") qx::Chain(":QXMSLT");
                i += 3;
            } else if (c == "stress") {
                Stress(arg(i + 1), qx::ValInt(arg(i + 2)));
                i += 3;
            } else {
                qx::PrintLine("UNKNOWN " + c);
                qx::End(2);
            }
        }
        for (qx::HeldLock& l : held) l.HandOn();
        qx::PrintLine("DONE");
    });
}
