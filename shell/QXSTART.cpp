// QXSTART: begins a user's work on a terminal. Started from the shell with
// the station number ("QXSTART 2") in the installation directory: fills the
// common block from "SYSPAR", the settings file and the practice files,
// takes the terminal's session lock, marks the terminal in use in
// ":LKFILE" and chains the selection list.
// Chained with a filled block (the billing report does so after an
// unattended run) it only chains the selection list.
#include <algorithm>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/drives.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/session.h"
#include "common/strings.h"
#include "ledger/cleanrun.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "shell/privacy.h"
#include "shell/settings.h"
#include "shell/sysparam.h"

namespace {

[[noreturn]] void Refuse(const std::string& message)
{
    qx::PrintLine(message);
    qx::End(1);
}

// The station as a number 1..100 (leading zeros allowed), or 0.
int StationNumber(const std::string& s)
{
    if (s.empty() || s.size() > 3 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int n = std::stoi(s);
    return n <= qx::kMaxTerminals ? n : 0;
}

// Digits of the fee-schedule lists that exist: "1" for the standard list,
// then 2-5 for ":RVSM", ":RVSMC", ":RVSBS", ":RVSCH" when they hold data.
std::string FeeListsPresent(const std::string& drive)
{
    static constexpr std::string_view kLists[] = {":RVSM", ":RVSMC", ":RVSBS", ":RVSCH"};
    std::string digits = "1";
    for (int i = 0; i < 4; ++i)
        if (qx::FileSize(drive + std::string(kLists[i])) > 0) digits += static_cast<char>('2' + i);
    return digits;
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXSTART", [] {
        qx::ChainCommon& b = qx::Block();
        if (b.Filled()) {
            qx::ArmProgramErrorHandler();
            qx::Chain(":QXMSLT");
        }

        const std::string tail = qx::Trim(qx::CommandTail());
        const int station = StationNumber(tail);
        if (station == 0)
            Refuse("Usage: QXSTART station-number (1 to " + qx::Str(qx::kMaxTerminals) +
                   "), run in the installation directory");

        qx::SysParams p;
        const int records = qx::ReadSysParams(p);
        if (records == 0 && !qx::SysparExists())
            Refuse("SYSPAR not found: run QXINIT in the installation directory first");
        // A record that cannot be read would leave the terminal or printer
        // driver empty: every screen would come out garbled.
        if (records < 3)
            Refuse("SYSPAR is damaged (" + qx::Str(records) +
                   " of its 3 records can be read): run QXINIT to write it again");
        for (int d = 0; d < qx::kDriveCount; ++d)
            if (!qx::DriveDirectoryExists(p.drives[d]))
                Refuse("Drive " + p.drives[d] + " of SYSPAR has no directory " + p.drives[d] +
                       " in the installation directory");

        const qx::SettingsReport settings = qx::ReadInstallationSettings();
        std::vector<std::string> problems = settings.problems;
        // Patient data is the practice's: others reading it are told of.
        for (const std::string& w : qx::PrivacyWarnings(p)) problems.push_back(w);
        for (const std::string& problem : problems) qx::PrintLine(problem);
        if (settings.refused) Refuse("QXSTART does not start until SETTINGS is private");
        // The selection list clears the screen: the user reads what was
        // refused (and replaced by its default) before it comes up.
        if (!problems.empty()) qx::InputLine("Press RETURN to continue");
        const qx::InstallationSettings& s = settings.settings;
        // A single-user installation (Terminals=1) takes no locks: a second
        // station working beside terminal 1 would change files unguarded.
        if (station > s.terminals)
            Refuse("Terminal " + qx::Str(station) +
                   " is above the number of terminals of SETTINGS (Terminals=" +
                   qx::Str(s.terminals) + ")");

        qx::ChainCommon block;
        qx::CopyToBlock(p, block);
        block.WorkDate = s.workDate.empty() ? qx::TodayDate() : s.workDate;
        block.SecurityCode = s.securityCode;
        block.FollowUpPrompts = "11";
        block.SingleUser = s.terminals;
        block.TerminalNumber = qx::Str(station);
        if (block.TutorialMode != 2) block.TutorialMode = 1;
        block.AuthorizedCodes = s.authorizedCodes;
        block.FeeListsPresent = FeeListsPresent(block.SystemFileDrive);
        b = block;

        // House cleaning rebuilds the patient and transaction files with every
        // terminal marked in use: work started now would take such a mark over
        // and open half-rebuilt files.
        if (qx::ledger::cleanrun::Exists())
            Refuse("House cleaning is in progress (" + qx::ledger::cleanrun::FileName() +
                   "): QXCLEAN1 must finish it first");

        for (std::string_view needed : {qx::notes::kName, qx::doctors::kName})
            if (!qx::FileExists(qx::OnDrive(qx::Drive::SystemFiles, needed)))
                Refuse(qx::OnDrive(qx::Drive::SystemFiles, needed) +
                       " is missing: run QXNEWINS to make the files of a new installation");
        // The selection list reads doctor 1 at every start: without that
        // record it could only end in the error report.
        if (qx::FileSize(qx::doctors::FileName()) < qx::doctors::kRecordLength)
            Refuse(qx::doctors::FileName() +
                   " holds no record of doctor 1: run QXNEWINS to make the files of a new installation");
        {
            // The practice files are opened for writing, even to be read: a
            // read-only drive is named here rather than by an error code.
            std::vector<std::string> files{qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile), qx::notes::FileName(),
                                           qx::doctors::FileName()};
            for (std::string_view lock : qx::kLockFiles)
                files.push_back(qx::OnDrive(qx::Drive::SystemFiles, lock));
            if (const qx::Unwritable u = qx::FirstUnwritable(files); !u.name.empty())
                Refuse(u.name + " cannot be written (" + u.reason +
                       "): the files of the installation must be writable by the user who works on it");
        }
        b.DoctorCount = qx::notes::ReadDoctorCount();

        // The session lock tells work going on at the terminal from a mark
        // left by work that ended without "EX" (a closed window, a crash).
        std::string why;
        switch (qx::BeginSession(station, &why)) {
        case qx::SessionStart::kInUse:
            qx::PrintLine("TERMINAL # " + qx::Str(station) + " IS ALREADY IN USE.");
            Refuse("(Work is going on there: it ends with EX at its selection list.)");
        case qx::SessionStart::kNoFile:
            Refuse(qx::OnDrive(qx::Drive::SystemFiles, qx::kSessionFileName) + " cannot be opened (" + why +
                   "): the files of the installation must be writable by the user who works on it");
        case qx::SessionStart::kStarted:
            break;
        }
        if (qx::TerminalInUse(station) > 0) {
            qx::PrintLine("TERMINAL # " + qx::Str(station) +
                          " WAS LEFT IN USE BY WORK THAT ENDED WITHOUT EX - TAKEN OVER.");
            qx::Pause(6);
        }
        qx::MarkTerminal(station, 1);

        qx::TrapAny([] { qx::Chain(":QXMSLT"); });
        const std::string err = qx::ErrCode();
        // The selection list could not be started: the end of the work marks
        // the terminal out of use again.
        Refuse("The selection list QXMSLT could not be started (error " + err +
               "): is it installed on drive " + b.ProgramDrive + "?");
    });
}
