// QXBI, the insurance billing run (station 1): chooses the claim type among
// the claim format files present, merges the patients queued for that type
// into the billing queue ":BILLING" under the patient-file lock, and hands
// over to the claim printer of the type. The printer comes back here at the
// end of its run (TransferText3 still set): the lock is then given back.
//
// While ":UPIF" (the printed claims not yet posted) exists, the run first
// sends the user to QXBIU to post them.
#include <string>
#include <string_view>
#include <vector>

#include "charges/billing.h"
#include "charges/claimformat.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/drives.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"

namespace {

using namespace qx;
namespace cl = qx::claims;

struct Present {
    const cl::ClaimType* type;
    cl::FormatSummary format;
};

HeldLock g_lock;  // the patient-file lock of this run, handed on to the printers and back
bool g_wroteQueue = false;  // a patient file has been written since
double g_merged = 0;        // numbers merged so far (for the error report)
double g_lastRecord = 0;    // the last one

std::vector<Present> ProbeTypes()
{
    std::vector<Present> found;
    for (const cl::ClaimType& t : cl::kClaimTypes) {
        cl::FormatSummary s = cl::ProbeFormat(t);
        if (s.present) found.push_back({&t, std::move(s)});
    }
    return found;
}

std::string MenuKey(const cl::ClaimType& t) { return std::string(t.key) + ")  "; }

// The type menu; nullptr when the user leaves it.
const Present* Choose(const std::vector<Present>& present)
{
    for (;;) {
        ClearScreen();
        PrintAt(2, 26, "B i l l   I n s u r a n c e");
        PrintAt(3, 26, std::string(27, '-'));
        PrintAt(8, 6, "What do you wish to do: ");
        int row = 8;
        for (const Present& p : present)
            PrintAt(row++, 31, Cat(MenuKey(*p.type), p.format.menuName, " Insurance"));
        PositionCursorAt(row + 2, 6);
        const FieldAnswer a = EnterField("Please enter your choice: ", 2);
        const std::string answer = UCase(Trim(a.text));
        if (a.esc) continue;
        if (answer.empty()) return nullptr;
        const cl::ClaimType* t = cl::ClaimTypeByAnswer(answer);
        for (const Present& p : present)
            if (p.type == t) return &p;
    }
}

void ReleasePatientLock() { g_lock.Release(); }

// The printer takes the lock over. A chain that fails (the program is not
// installed) goes to the error report without the lock: every station's
// posting would wait for it.
[[noreturn]] void ChainHandingOn(std::string_view program)
{
    const std::string lock = g_lock.File();
    g_lock.HandOn();
    try {
        Chain(program);
    } catch (const RtError&) {
        if (!lock.empty()) TakeOverLock(lock).Release();
        throw;
    }
}

[[noreturn]] void EndRun()
{
    ChainCommon& b = Block();
    if (!b.TransferText3.empty()) {
        b.TransferText1.clear();
        b.TransferCode.clear();
        b.TransferText3.clear();
        ReleasePatientLock();
    }
    if (FileExists(OnDrive(Drive::SystemFiles, ":IFUPD"))) {
        PrintAt(11, 25, "A   M O M E N T   P L E A S E   ");
        Chain(":QXFM");
    }
    PrintAt(11, 20, "R e t u r n i n g   t o   S e l e c t i o n   L i s t   ");
    Chain(":QXMSLT");
}

void Merge(const Present& p)
{
    if (!FileExists(billing::ClaimQueueFile(p.type->id))) return;
    PrintAt(11, 25, "Merging current patient lists");
    billing::MergeClaimQueue(p.type->id, [](long record) {
        g_wroteQueue = true;
        ++g_merged;
        g_lastRecord = static_cast<double>(record);
        PrintAt(13, 37, Str(static_cast<long long>(patients::PatientOfRecord(record))) + "     ");
    });
}

[[noreturn]] void HandOver(const Present& p)
{
    ChainCommon& b = Block();
    b.TransferText1 = p.format.menuName;
    b.TransferCode = p.format.programHeader;
    b.TransferText3 = std::string(p.type->id);
    if (FileExists(patients::PatientFile(billing::kPrintedClaims))) {
        ClearScreen();
        PrintAt(9, 20, "Insurance update has not been completed");
        PrintAt(11, 20, "      Attempting to do so now ...");
        Pause(3);
        ChainHandingOn(":QXBIU");
    }
    // The last posting of printed claims is finished: its mark goes.
    DeleteFile(patients::PatientFile(billing::kPostingMark));
    ChainHandingOn(p.format.lastLayoutLine.find("UB82") != std::string::npos ? ":QXUB" : ":QXIF");
}

void Run()
{
    RequireCommonBlock();
    ArmProgramErrorHandler([] { return g_merged; }, [] { return g_lastRecord; });
    ClearScreen();
    PrintAt(22, 0, "UPD-3.4:12/04  ");
    Pause(1);
    ChainCommon& b = Block();
    b.ProgramCode = "BI";
    // Back from a printer: the lock this run took is still held.
    if (!b.TransferText3.empty()) g_lock = TakeOverLock(patients::kPatientLock);

    const std::vector<Present> present = ProbeTypes();
    try {
        for (;;) {
            const Present* chosen = nullptr;
            if (present.size() > 1)
                chosen = Choose(present);
            else if (present.size() == 1 && b.TransferText3.empty())
                chosen = &present.front();
            if (!chosen) EndRun();

            ClearScreen();
            PrintAt(11, 25, "A   M O M E N T   P L E A S E   ");
            // Back from a printer the lock is this run's already.
            if (!g_lock) g_lock = AcquireLock(patients::kPatientLock, patients::kPatientLockGroup);
            if (!g_lock) {
                // Only the menu can be gone back to; a single type ends here.
                if (present.size() > 1) continue;
                EndRun();
            }
            Merge(*chosen);
            HandOver(*chosen);
        }
    } catch (const RtError&) {
        // Nothing of the patient files written yet: the next run starts
        // afresh, so nobody else need wait for the lock.
        if (!g_wroteQueue) ReleasePatientLock();
        throw;
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXBI", Run); }
