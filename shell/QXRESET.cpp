// QXRESET: run from the prompt when nobody works on the system. Marks every
// terminal out of use in ":LKFILE", finishes what a unit of work stopped
// under a lock left in its journal, frees every group lock and the
// forms-printing flag of ":NOTES", and removes the temporaries of
// whole-file rewrites stopped before their rename. A terminal whose work is still going on
// (its session lock is held) is left marked, and the locks it holds held;
// each is named. The number of terminals comes as the
// command tail or is asked for.
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/drives.h"
#include "common/files.h"
#include "common/journal.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/session.h"
#include "common/strings.h"
#include "reflists/notes.h"
#include "shell/settings.h"
#include "shell/sysparam.h"

namespace {

constexpr long kBlankedRecords = 100;

bool InRange(int n) { return n >= 1 && n <= qx::kMaxTerminals; }

int TerminalCount()
{
    int n = qx::ValInt(qx::CommandTail());
    while (!InRange(n)) {
        n = qx::ValInt(qx::InputLine("ENTER NUMBER OF TERMINALS: "));
        if (!InRange(n))
            qx::PrintLine("THE NUMBER OF TERMINALS MUST LIE BETWEEN 1 AND " +
                          qx::Str(qx::kMaxTerminals));
    }
    return n;
}

// Opens the file when it holds anything, else creates it.
void OpenOrCreate(const std::string& name, int recordLength, int no)
{
    if (qx::FileSize(name) > 0)
        qx::OpenRecordFile(name, recordLength, no);
    else
        qx::CreateRecordFile(name, recordLength, no);
}

// A station whose work is going on (its session lock is held) keeps its
// mark: freeing it would let a second start of work in beside it.
bool Live(int station) { return qx::StationLive(station); }

void ResetTerminals(int terminals)
{
    const std::string name = qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile);
    const int f = 1;
    OpenOrCreate(name, qx::kLockRecordLength, f);
    // Every existing record up to 100 is ended first, so a reader of a
    // record beyond the terminals gets the end of the data.
    const long existing = qx::RecordCount(f);
    for (long k = 1; k <= kBlankedRecords && k <= existing; ++k) {
        if (Live(static_cast<int>(k))) continue;
        qx::WriteRecordUsing(f, k, "&", {std::string(1, '\x1a')});
    }
    for (int k = 1; k <= terminals; ++k) {
        if (Live(k)) continue;
        qx::schema::WriteSchema(f, k, qx::TerminalRecord{0});
    }
    qx::CloseFile(f);
    for (int k = 1; k <= kBlankedRecords; ++k)
        if (Live(k))
            qx::PrintLine("TERMINAL # " + qx::Str(k) + " IS IN USE - LEFT AS IT IS");
}

// The holder of a lock as a station number, 0 when it is none.
int HolderStation(const std::string& holder)
{
    const std::string h = qx::Trim(holder);
    if (h.empty() || h.size() > 3 || h.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(h);
}

void ResetLocks()
{
    const int f = 2;
    for (std::string_view lock : qx::kLockFiles) {
        qx::PrintLine(lock);
        const std::string name = qx::OnDrive(qx::Drive::SystemFiles, lock);
        OpenOrCreate(name, qx::kLockRecordLength, f);
        std::string holder;
        bool read = qx::TrapFile(f, [&] { holder = qx::schema::ReadSchema<qx::LockRecord>(f, 1).holder; });
        if (read && Live(HolderStation(holder))) {
            qx::PrintLine("  HELD BY TERMINAL # " + qx::Trim(holder) + ", WHICH IS IN USE - LEFT AS IT IS");
        } else {
            // A unit of work stopped under the lock is finished (or dropped,
            // when it never committed) before anyone may take it again.
            if (qx::FinishJournal(qx::LockJournal(lock)))
                qx::PrintLine("  AN INTERRUPTED CHANGE WAS COMPLETED");
            if (!read || holder != "0") qx::schema::WriteSchema(f, 1, qx::LockRecord{"0"});
        }
        qx::CloseFile(f);
    }
}

void ResetFormsPrinting()
{
    if (!qx::FileExists(qx::notes::FileName())) {
        qx::PrintLine(qx::notes::FileName() +
                      " DOES NOT EXIST - NOT CREATED (QXNEWINS MAKES A NEW INSTALLATION'S FILES)");
        return;
    }
    // The holder goes back to "0" with the form number kept; a record that
    // does not read as both (blank, short, past the end) becomes empty.
    std::string holder;
    double lastForm = 0;
    const int f = 3;
    qx::OpenRecordFile(qx::notes::FileName(), qx::notes::kRecordLength, f);
    const bool read =
        !qx::TrapAny([&] { qx::ReadRecord(f, qx::notes::kFormsPrinting, "sr", {holder, lastForm}); });
    qx::CloseFile(f);
    if (read)
        qx::notes::WriteFormsPrinting("0", lastForm);
    else
        qx::notes::WriteEmptyFormsPrinting();
}

// A whole-file rewrite stopped before its rename leaves its temporary beside
// the file (never read). With no terminal at work none is being written, so
// those of every drive go; with one at work they stay.
void RemoveStaleTemporaries(const qx::SysParams& p)
{
    for (int k = 1; k <= kBlankedRecords; ++k)
        if (Live(k)) return;
    std::set<std::string> dirs;
    for (const std::string& d : p.drives)
        if (qx::DriveDirectoryExists(d)) dirs.insert(std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])))));
    dirs.insert("");
    int removed = 0;
    for (const std::string& dir : dirs) removed += qx::RemoveStaleReplacementsInDirectory(dir);
    if (removed > 0) qx::PrintLine(qx::Str(removed) + " UNFINISHED TEMPORARY FILE(S) REMOVED");
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXRESET", [] {
        qx::PrintLine("3.4   SET LKFILE MODE TO 0");
        qx::PrintLine("WARNING:  THIS PROGRAM WILL RESET ALL USERS TO 'NOT IN USE' STATUS.");
        qx::PrintLine("          PLEASE MAKE SURE ALL USERS ARE LOGGED OFF BEFORE PROCEEDING.");
        const int terminals = TerminalCount();
        qx::PrintLine("RE-SETTING NEW LKFILE -");

        qx::SysParams p;
        if (qx::ReadSysParams(p) == 0) {
            qx::PrintLine(qx::SysparExists()
                              ? "SYSPAR IS DAMAGED - RUN QXINIT TO WRITE IT AGAIN"
                              : "SYSPAR NOT FOUND - RUN QXINIT IN THE INSTALLATION DIRECTORY FIRST");
            qx::End(1);
        }
        const std::string drive = p.drives[qx::kSystemFileDrive];
        if (!qx::DriveDirectoryExists(drive)) {
            qx::PrintLine("DRIVE " + drive + " (THE DIRECTORY " + drive +
                          " OF THE INSTALLATION) DOES NOT EXIST");
            qx::End(1);
        }
        qx::Block().SystemFileDrive = drive;
        // Nothing is reset unless everything can be: a lock left held because
        // its file is read-only would shut every terminal out of its files.
        std::vector<std::string> files{qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile), qx::notes::FileName()};
        for (std::string_view lock : qx::kLockFiles)
            files.push_back(qx::OnDrive(qx::Drive::SystemFiles, lock));
        if (const qx::Unwritable u = qx::FirstUnwritable(files); !u.name.empty()) {
            qx::PrintLine(u.name + " CANNOT BE WRITTEN (" + u.reason + ") - NOTHING WAS RESET");
            qx::End(1);
        }

        ResetTerminals(terminals);
        ResetLocks();
        ResetFormsPrinting();
        RemoveStaleTemporaries(p);
        qx::PrintLine("FUNCTION COMPLETE");
        qx::End();
    });
}
