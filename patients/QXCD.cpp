// QXCD: the clinical data of a patient. The patient is found by number or by
// name, shown, and handed to the drug treatments, the allergies or the
// patient notes.
#include <optional>
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/clinicalentry.h"
#include "patients/lookup.h"
#include "patients/master.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
using qx::Block;
using qx::Print;
using qx::PrintAt;
using qx::Trim;

long g_record = 0;  // the patient's ":PMAS" record once found

void Title()
{
    qx::ClearScreen();
    PrintAt(0, 27, "C l i n i c a l   D a t a");
    PrintAt(1, 27, "-------------------------");
}

int DiskNumber()
{
    pt::PatientMaster m;
    return m.ReadHeader().diskNo;
}

[[noreturn]] void BackToSelectionList()
{
    Block().TransferInt2 = 0;
    qx::ReturnToSelectionList();
}

// In tutorial mode: the disk in use, with the chance to change it, until
// the same disk is found twice.
void DiskPrompt()
{
    if (Block().TutorialMode == 1) return;
    int disk = DiskNumber();
    for (;;) {
        qx::PositionCursorAt(3, 0);
        qx::ClearToEndOfScreen();
        PrintAt(8, 20, "D I S K   # :   " + std::to_string(disk));
        PrintAt(11, 10, "I f   y o u   w i s h   t o   c h a n g e   d i s k s ,");
        PrintAt(12, 10, "         y o u   m a y   d o   s o   N O W .");
        qx::PositionCursorAt(15, 10);
        qx::WaitForReturn("   P r e s s   R E T U R N   w h e n   r e a d y :  ");
        const int now = DiskNumber();
        if (now == disk) return;
        disk = now;
    }
}

// The patient's ":PMAS" record, or nothing (not found, a list given up).
std::optional<long> FindPatient()
{
    qx::PositionCursorAt(3, 0);
    qx::ClearToEndOfScreen();
    PrintAt(11, 10, "");
    const qx::FieldAnswer a = qx::EnterStoredField("Enter Patient Name or Number: ", 20);
    const std::string t = Trim(a.text);
    if (a.esc || t.empty()) BackToSelectionList();
    if (t[0] >= '0' && t[0] <= '9') {
        qx::PositionCursorAt(13, 10);
        const std::optional<long> n = pt::CheckPatientNumber(t);
        if (!n) return std::nullopt;
        return pt::RecordOfPatient(*n);
    }
    const std::string n = pt::SearchPatientByName(t);
    if (n.empty()) return std::nullopt;
    return pt::RecordOfPatient(static_cast<long>(qx::Val(n)));
}

// The menu for the patient: false when the user starts again.
bool Menu(const pt::ClinicalPatient& p)
{
    for (;;) {
        Title();
        pt::ShowClinicalPatient(p);
        PrintAt(9, 5, "What do you wish to do:");
        PrintAt(11, 30, "DT) Drug Treatments");
        PrintAt(12, 30, "AG) Allergies");
        PrintAt(13, 30, "PN) Patient Notes");
        qx::PositionCursorAtAndClearLine(15, 3);
        const std::string c = qx::UCase(Trim(qx::EnterField("Please enter your choice:", 2).text));
        if (c.empty()) return false;
        const std::string drive = Block().ProgramDrive;
        if (c == "DT") qx::Chain(drive + ":QXDT");
        if (c == "AG") qx::Chain(drive + ":QXAG");
        if (c == "PN") qx::Chain(drive + ":QXPN");
        if (c == "SL") BackToSelectionList();
    }
}

void Run()
{
    qx::RequireCommonBlock();
    qx::ArmProgramErrorHandler([] { return static_cast<double>(g_record); }, [] { return 0.0; });
    for (bool first = true;; first = false) {
        Title();
        Block().TransferCode.clear();
        g_record = 0;
        if (first) {
            PrintAt(22, 0, "UPD-3.4:5/19 ");
            qx::Flush();
            qx::Pause(2);
        }
        DiskPrompt();
        PrintAt(11, 25, "A   M O M E N T   P L E A S E  ");
        qx::Flush();
        const std::optional<long> rec = FindPatient();
        if (!rec) continue;
        qx::PositionCursorAt(3, 0);
        qx::ClearToEndOfScreen();
        PrintAt(11, 13, "G e t t i n g   P a t i e n t   I n f o r m a t i o n  - - ");
        qx::Flush();
        const std::optional<pt::ClinicalPatient> p = pt::ReadClinicalPatient(*rec);
        if (!p) {
            pt::PatientNotFoundMessage(std::to_string(pt::PatientOfRecord(*rec)));
            continue;
        }
        g_record = *rec;
        pt::PutClinicalPatient(*rec);
        Menu(*p);
    }
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXCD", [] { Run(); }); }
