// QXAF: posts a station's daily batch into the master files (station
// posting), or, on terminal 1 with the code TR, the batches of every other
// station before the day's transactions are printed (the final update).
#include <string>

#include "charges/batch.h"
#include "common/authcodes.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "ledger/posting.h"
#include "patients/files.h"
#include "patients/master.h"
#include "reflists/doctors.h"

namespace {

using namespace qx;

std::string Num(long long v) { return Str(v); }

void Title()
{
    ClearScreen();
    PrintAt(0, 20, "A p p e n d   M a s t e r   F i l e s");
    PrintAt(1, 20, std::string(37, '-'));
}

// The record number of the patient posting last stood at, as text for the common block; it is a
// record number, not a patient number.
std::string PatientNumberText() { return Num(posting::CurrentPatientRecord()); }

// Leaves by the code in the common block. Chain does not return, so each branch ends at its own
// Chain, and a code not listed falls through to the selection list. PP goes on with its code still
// set, while BA is cleared before the chain so that the next program does not find it.
[[noreturn]] void ExitByTransferCode()
{
    ChainCommon& b = Block();
    if (b.TransferCode == "PP") Chain(":QXPP");
    if (b.TransferCode == "BA") {
        b.TransferCode.clear();
        Chain(":QXBA");
    }
    if (b.TransferCode == "AC") {
        // The first character of FollowUpPrompts governs the recall question and the second the
        // drug question; a missing character or '0' turns its question off. With "01" only the
        // drug question can come. With "11" and the code RN only the recall question is asked, and
        // answering no does not lead on to the other.
        const bool recall = !b.FollowUpPrompts.empty() && b.FollowUpPrompts[0] != '0' &&
                            HasAuthorizedCode(b.AuthorizedCodes, "RN");
        // The questions stand on a line of the progress screen: cleared first,
        // so no progress text is left behind the answer.
        if (recall) {
            PositionCursorAtAndClearLine(15, 20);
            if (Confirm("   Would you like to set a recall?")) {
                PrintAt(17, 20, "P r e p a r i n g   t o   s e t   R e c a l l   ");
                // The patient's record number takes the place of "AC" here, whereas the drug
                // treatments get it in TransferText1 and "AC" stays set.
                b.TransferCode = PatientNumberText();
                Chain(":QXRN");
            }
        } else if (b.FollowUpPrompts.size() > 1 && b.FollowUpPrompts[1] != '0' &&
                   HasAuthorizedCode(b.AuthorizedCodes, "CD")) {
            PositionCursorAtAndClearLine(15, 20);
            if (Confirm("Would you like to enter drug treatments?")) {
                std::string name;
                const long rec = posting::CurrentPatientRecord();
                // A record below 2 is no patient's, so the master is not opened and the name stays
                // blank.
                if (rec >= 2) {
                    patients::PatientMaster m;
                    name = m.ReadText(rec).substr(0, 20);
                }
                PrintAt(2, 0, name);
                PrintAt(17, 20, "P r e p a r i n g   D r u g   T r e a t m e n t s   ");
                b.TransferText1 = PatientNumberText();
                Chain(":QXDT");
            }
        }
        b.TransferCode.clear();
        Chain(":QXAC");
    }
    PrintAt(20, 20, "R e t u r n i n g   t o   S e l e c t i o n   L i s t");
    Chain(":QXMSLT");
}

// Reads record 1 of the station's batch. A station without a batch file gets a default header
// instead of a file error.
charges::BatchHeader ReadBatchHeader(const std::string& station)
{
    const std::string name = charges::BatchName(station);
    if (!FileExists(name)) return {};
    ScopedRecordFile f(name, charges::kBatchLength);
    return schema::ReadSchema<charges::BatchHeader>(f.no(), 1);
}

void StationPosting()
{
    const ChainCommon& b = Block();
    const bool stationOne = b.TerminalNumber == "1";
    for (;;) {
        Title();
        if (ReadBatchHeader(b.TerminalNumber).Empty()) {
            PrintAt(10, 20, "THERE ARE NO TRANSACTIONS TO BE APPENDED");
            Pause(3);
            ExitByTransferCode();
        }
        // Station 1 is not asked and keeps this limit, as does the answer ALL in upper or lower
        // case.
        long count = 32767;
        if (!stationOne) {
            PositionCursorAt(11, 0);
            const std::string answer = Trim(InputLine("Enter TOTAL number of patients you wish to update: "));
            if (UCase(answer) != "ALL") {
                // The fraction is cut off, so 2.9 gives 2 and 0.5 gives 0; zero or less leaves
                // without posting anything.
                count = static_cast<long>(Val(answer));
                if (count <= 0) ExitByTransferCode();
            }
        }
        PrintAt(13, 20, "A   M O M E N T   P L E A S E");
        // Patient lock first, then doctors, the same order as in FinalUpdate, so that two stations
        // cannot each hold the lock the other waits for. A refused lock starts the loop again,
        // which reads the batch header anew and repeats the question.
        HeldLock patientsLock = AcquirePatientLockForPosting();
        if (!patientsLock) continue;
        HeldLock doctorsLock = AcquireLock(doctors::kLockName, "DOCTORS FILES");
        if (!doctorsLock) continue;  // the patient lock is given back here too
        posting::CreateMissingPostingFiles();
        PrintAt(8, 17, "A p p e n d i n g   M a s t e r   F i l e s");
        posting::PostBatch(b.TerminalNumber, count, false, {!stationOne});
        // Both locks go back before the exit, which may wait at a question for the operator.
        doctorsLock.Release();
        patientsLock.Release();
        ExitByTransferCode();
    }
}

// Claims the other terminals first, then posts their batches in number order under both locks. A
// claim of 0 posts nothing and returns to the selection list.
void FinalUpdate()
{
    const ChainCommon& b = Block();
    Title();
    PrintAt(13, 20, "A   M O M E N T   P L E A S E");
    const long terminals = ClaimOtherTerminals(b.SingleUser != 1);
    if (terminals == 0) {
        PrintAt(15, 6, "WARNING:  All other terminals MUST be logged off before final");
        PrintAt(16, 6, "          updating can be done.");
        Pause(6);
        Chain(":QXMSLT");
    }
    HeldLock patientsLock = AcquirePatientLockForPosting();
    HeldLock doctorsLock = AcquireLock(doctors::kLockName, "DOCTORS FILES");
    posting::CreateMissingPostingFiles();
    PrintAt(0, 0, "TERMINAL#");
    // Starts at 2, so station 1's own batch is not posted here; with 4 terminals, batches 2, 3 and
    // 4 are tried and those without a file passed over.
    for (long k = 2; k <= terminals; ++k) {
        if (!FileExists(charges::BatchName(Num(k)))) continue;
        PrintAt(0, 10, Num(k) + "  ");
        posting::PostBatch(Num(k), 0, true, {true});
    }
    doctorsLock.Release();
    patientsLock.Release();
    Chain(":QXTR");
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXAF", [] {
        RequireCommonBlock();
        // Handed over as functions because the patient numbers change during posting; values taken
        // here would date from before it.
        ArmProgramErrorHandler([] { return static_cast<double>(posting::CurrentPatientRecord()); },
                               [] { return static_cast<double>(posting::LastItemPatient()); });
        const ChainCommon& b = Block();
        if (b.TransferCode.empty()) {
            ClearScreen();
            PrintAt(22, 0, "UPD-3.4:7/12  ");
            Pause(2);
        }
        // Both conditions must hold: TR on any other terminal does ordinary station posting.
        if (b.ProgramCode == "TR" && b.TerminalNumber == "1")
            FinalUpdate();
        else
            StationPosting();
        End();
    });
}
