// QXFC: finance charges. The questions first (excluded insurance codes,
// the annual rate, the aging category, the doctor, the range of patients),
// then, under the patient-file and doctor-file locks, a finance charge on
// the ledger of every patient of the range overdue beyond the category;
// the locks given back, the statement printer is chained.
#include <optional>
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/dialogue.h"
#include "common/fieldedit.h"
#include "common/locks.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "patients/files.h"
#include "patients/master.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "reports/financecharge.h"
#include "shell/selection.h"

namespace {

namespace pt = qx::patients;
namespace rp = qx::reports;
using qx::Print;
using qx::PrintAt;

// Answers and progress of one run. The doctor's name is kept only for Summary; charging goes by
// the number in the settings.
struct RunState {
    rp::FinanceChargeSettings settings;
    std::string doctorName;
    double record = 0;  // the patient at work, for the error report
};
// Global so that the error handler armed in Run, a lambda without captures, can read the record at
// work.
RunState g_run;

void Title()
{
    qx::ClearScreen();
    PrintAt(1, 25, "F i n a n c e   C h a r g e s");
    PrintAt(2, 25, std::string(29, '-'));
}

// The answer comes back trimmed, so blanks alone count as an empty answer for the callers.
std::string Ask(int row, std::string_view prompt, int width)
{
    qx::PositionCursorAtAndClearLine(row, 5);
    return qx::Trim(qx::EnterField(prompt, width).text);
}

void Message(std::string_view text, int row = 24) { qx::ShowOnMessageLine(text, 3, row, 5); }

// "XXX" means no exclusion and is what the charging code tests for. The entry is two characters
// wide, so a typed code cannot be mistaken for it.
void AskCodes()
{
    rp::FinanceChargeSettings& s = g_run.settings;
    const std::string a = qx::UCase(Ask(5, "Enter first insurance code to be excluded:  ", 2));
    const std::string b = qx::UCase(Ask(6, "Enter second insurance code to be excluded: ", 2));
    s.exclude1 = a.empty() ? "XXX" : a;
    s.exclude2 = b.empty() ? "XXX" : b;
}

// Asks until ParseRate accepts the text; an empty answer is refused, so there is no default rate.
// "18" is stored as 180000.
void AskRate()
{
    for (;;) {
        const auto rate = rp::ParseRate(Ask(8, "Enter ANNUAL percentage rate for finance charge: ", 10));
        if (rate) {
            g_run.settings.rate = *rate;
            return;
        }
    }
}

// The choice 1-4 is stored as it is: Summary multiplies it by 30 for the days, and the charging
// code casts it to an aging bucket. The order of the choices must therefore match the buckets.
void AskCategory()
{
    PrintAt(10, 5, "Over which aging category do you wish to add a finance charge?");
    PrintAt(11, 10, "1)  30 days and over");
    PrintAt(12, 10, "2)  60 days and over");
    PrintAt(13, 10, "3)  90 days and over");
    PrintAt(14, 10, "4) 120 days and over");
    for (;;) {
        const auto n = qx::WholeNumber(Ask(15, "Please enter the NUMBER of your choice: ", 1));
        if (n && *n >= 1 && *n <= 4) {
            g_run.settings.category = static_cast<int>(*n);
            return;
        }
    }
}

void AskDoctor(int doctorCount)
{
    rp::FinanceChargeSettings& s = g_run.settings;
    // Cleared first because the questions may be asked again after a refused summary; a doctor
    // chosen earlier would otherwise stay. 0 means all doctors.
    s.doctor = 0;
    g_run.doctorName.clear();
    qx::PositionCursorAtAndClearLine(17, 5);
    if (!qx::AskYesOrNoField("Do you wish to charge by Doctor? ")) return;
    for (;;) {
        const auto n = qx::WholeNumber(Ask(18, "Enter Doctor Number: ", 2));
        qx::PositionCursorAtAndClearLine(19, 5);
        qx::doctors::Address a;
        // The range is tested before the lookup, so LookUpDoctor gets only numbers from 1 to
        // doctorCount. An answer that is no number is reported as doctor 0.
        if (!n || *n < 1 || *n > doctorCount) {
            qx::doctors::ShowNoSuchDoctor(n ? static_cast<int>(*n) : 0);
            qx::Pause(3);
            continue;
        }
        if (!qx::doctors::LookUpDoctor(static_cast<int>(*n), a)) {
            qx::Pause(3);
            continue;
        }
        qx::PrintStored(a.name);
        qx::PositionCursorAtAndClearLine(20, 5);
        if (qx::AskYesOrNoField("Is this the correct doctor? ")) {
            s.doctor = static_cast<int>(*n);
            g_run.doctorName = a.name;
            return;
        }
        // A No leads back to the doctor number, not to the question whether to charge by doctor;
        // charging for all is then reached by refusing the summary.
        qx::PositionCursorAtAndClearLine(20, 5);
    }
}

// Runs before any lock is taken, so leaving here has nothing to give back.
void AskRange()
{
    rp::FinanceChargeSettings& s = g_run.settings;
    const long count = pt::PatientCount(pt::PatientMaster().ReadHeader());
    for (;;) {
        const std::string firstText = Ask(21, "Enter FIRST patient number: ", 5);
        if (firstText.empty()) qx::ReturnToSelectionList();  // nothing is charged
        const auto first = qx::WholeNumber(firstText);
        const std::string lastText = qx::UCase(Ask(22, "Enter LAST patient number:  ", 5));
        // "END" in either case stands for the highest patient number: with 1200 patients, 1 and
        // END give 1-1200.
        const auto last = lastText == "END" ? std::optional<long long>(count) : qx::WholeNumber(lastText);
        // Both ends belong to the range, so 5 to 5 charges one patient. A reversed range or one
        // beyond the patient count is refused, and both numbers are asked again.
        if (first && last && *first >= 1 && *last <= count && *first <= *last) {
            s.first = static_cast<long>(*first);
            s.last = static_cast<long>(*last);
            return;
        }
        Message("***  ILLEGAL RANGE  ***");
    }
}

// Shows the settings as they will be used and returns the operator's answer; on No, AskSettings
// repeats all the questions from the start.
bool Summary()
{
    const rp::FinanceChargeSettings& s = g_run.settings;
    Title();
    PrintAt(6, 5, "Insurance codes to be excluded: " + s.exclude1 + "  " + s.exclude2);
    PrintAt(8, 5, "Annual percentage rate: " + rp::RateText(s.rate) + "%");
    PrintAt(10, 5, "Aging category:         OVER " + std::to_string(30 * s.category) + " DAYS");
    PrintAt(12, 5, "Doctor:                 ");
    if (s.doctor == 0)
        Print("ALL");
    else {
        Print(std::to_string(s.doctor) + "  ");
        qx::PrintStored(g_run.doctorName);
    }
    PrintAt(14, 5, "Patient range:          " + std::to_string(s.first) + "-" + std::to_string(s.last));
    qx::PositionCursorAt(17, 5);
    return qx::AskYesOrNoField("Is all of the above correct? ");
}

void AskSettings(int doctorCount)
{
    do {
        Title();
        AskCodes();
        AskRate();
        AskCategory();
        AskDoctor(doctorCount);
        AskRange();
    } while (!Summary());
}

// Must run with both locks held. One FinanceCharges object serves the whole range, because it
// carries the patient-file header on from one charge to the next.
void ChargeAll(int doctorCount)
{
    const rp::FinanceChargeSettings& s = g_run.settings;
    rp::FinanceCharges run(s, doctorCount, qx::Block().TerminalNumber);
    qx::ClearScreen();
    PrintAt(8, 20, "A d d i n g   F i n a n c e   C h a r g e s");
    for (long n = s.first; n <= s.last; ++n) {
        const long record = pt::RecordOfPatient(n);
        // Set before the charge, so that an error raised inside it is reported with this patient's
        // record.
        g_run.record = static_cast<double>(record);
        PrintAt(11, 30, "Patient # " + std::to_string(n) + "     ");
        qx::Flush();
        const rp::PatientCharge c = run.Charge(record);
        // Only a doctor number out of range and a damaged ledger are shown; the other reasons for
        // no charge pass silently. In each case the run goes on to the next patient.
        if (c.outcome == rp::ChargeOutcome::kNoSuchDoctor)
            Message("Patient # " + std::to_string(n) + ": doctor # " + std::to_string(c.doctor) +
                        " does not exist - passed over",
                    14);
        if (c.outcome == rp::ChargeOutcome::kDamaged)
            Message("Patient # " + std::to_string(n) + ": the ledger is damaged - passed over", 14);
    }
    // An error after the loop must not be put down to the last patient.
    g_run.record = 0;
}

// All questions are answered before the first lock is asked for, so other stations do not wait
// while the operator types. The patient lock comes first, then the doctor lock.
void Run()
{
    qx::RequireCommonBlock("the finance charges that the statement printer starts");
    // The lambda is called when an error is reported, so it gives the record at that moment, not
    // the 0 of the start.
    qx::ArmProgramErrorHandler([] { return g_run.record; });
    qx::Block().ProgramCode = "FC";
    const int doctorCount = qx::notes::ReadDoctorCount();
    AskSettings(doctorCount);
    Title();
    PrintAt(12, 25, "A   M O M E N T   P L E A S E");
    qx::Flush();
    qx::HeldLock patients = qx::AcquireLock(pt::kPatientLock, pt::kPatientLockGroup);
    if (!patients) {
        qx::Pause(3);
        qx::ReturnToSelectionList();
    }
    // Each patient's charge is whole or not written, so the locks go back
    // before an error is reported: no other station waits on a dead run.
    qx::HeldLock doctorLock;
    try {
        doctorLock = qx::AcquireLock(qx::doctors::kLockName, qx::doctors::kLockGroup);
        if (!doctorLock) {
            // Given back before the pause, so the patient files are not held while the message
            // stands on the screen.
            patients.Release();
            qx::Pause(3);
            qx::ReturnToSelectionList();
        }
        ChargeAll(doctorCount);
        qx::ClearScreen();
        PrintAt(12, 25, "A   M O M E N T   P L E A S E");
        qx::Flush();
        doctorLock.Release();
        patients.Release();
    } catch (...) {
        // Each lock is tested first, because the error may come before the doctor lock was
        // obtained or after one was already given back. The rethrow leaves the report to the armed
        // handler.
        if (doctorLock) doctorLock.Release();
        if (patients) patients.Release();
        throw;
    }
    // Reached only after both locks are released, so the statement printer does not start while
    // this program still holds them.
    qx::Block().ProgramCode = "PS";
    qx::Chain(":QXPS");
}

}  // namespace

int main(int argc, char** argv) { return qx::Main(argc, argv, "QXFC", [] { Run(); }); }
