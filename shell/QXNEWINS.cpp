// QXNEWINS: makes the files a new installation needs and nobody else creates,
// run in the installation directory after QXINIT. Only what is missing is
// made; a file or record that exists is never written:
//   the drive directories named in SYSPAR;
//   ":NOTES" records 1 (today's date, 0), 2 (no doctors, no data disks),
//     12 (claim-form parameters "1 00    ", "3", "", ""), 15 ("0", 0), the
//     other records up to 17 blank;
//   ":DOCTORS" record 1 (empty identity strings);
//   ":LKFILE" with a record 0 for each terminal of SETTINGS;
//   every lock file with its record 1 "0";
//   the empty code lists ":RVS", ":ICD", ":DRUGS", ":INSURE", ":ZIP",
//     ":PROVIDER" and their index files holding only the header (2, 0, "", 0, 0);
//     a missing or damaged index of a list that holds codes is made from them;
//   patient-data disk 1: ":PMAS" with its header and the empty patient,
//     transaction and clinical files, and the disk counted in ":NOTES"
//     record 2 when it counts none;
//   the drug-treatment and allergy lists with record 1 "2".
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/drives.h"
#include "ledger/posting.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "patients/newdisk.h"
#include "reflists/codeindex.h"
#include "reflists/doctors.h"
#include "reflists/notes.h"
#include "shell/settings.h"
#include "shell/sysparam.h"

namespace {

constexpr long kLastNotesRecord = 17;
int g_made = 0;

void Made(const std::string& what)
{
    qx::PrintLine("  made " + what);
    ++g_made;
}

// Creates the file empty when it does not exist; true when it was created.
bool CreateIfMissing(const std::string& name, int recordLength)
{
    if (qx::FileExists(name)) return false;
    const int f = qx::FreeFileNumber();
    qx::CreateRecordFile(name, recordLength, f);
    qx::CloseFile(f);
    Made(name);
    return true;
}

void MakeDriveDirectories(const qx::SysParams& p)
{
    for (const std::string& drive : p.drives) {
        if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
            qx::PrintLine("SYSPAR names a drive \"" + drive + "\" that is not a letter A to Z: run QXINIT");
            qx::End(1);
        }
        const std::string d = qx::UCase(drive);
        if (qx::DriveDirectoryExists(d)) continue;
        if (::mkdir(d.c_str(), qx::kDriveDirectoryMode) != 0 && errno != EEXIST) {
            qx::PrintLine("Cannot make the directory " + d + " of drive " + d + ": " +
                          std::strerror(errno));
            qx::End(1);
        }
        Made("the directory of drive " + d);
    }
}

void MakeNotes(const std::string& workDate)
{
    namespace n = qx::notes;
    if (!qx::FileExists(n::FileName())) {
        n::CreateNotesFile();
        Made(n::FileName());
    }
    auto present = [](long k) { return n::ReadNotesRecord(k, "", {}); };
    auto made = [](long k) { Made(n::FileName() + " record " + qx::Str(static_cast<int>(k))); };
    if (!n::ReadBillingRun().present) {
        n::WriteBillingRun(workDate, 0);
        made(n::kBillingRun);
    }
    if (!n::ReadCounts().present) {
        // The count of doctors is taken from the doctor file: a count of 0
        // beside doctors would make the next add write over doctor 1.
        const int doctors = qx::FileExists(qx::doctors::FileName()) ? qx::doctors::WholeDoctors() : 0;
        n::WriteCounts(std::min(doctors, qx::doctors::kMaxDoctors), 0);
        made(n::kCounts);
        if (doctors > 0)
            qx::PrintLine("    its count of doctors taken from " + qx::doctors::FileName() + ": " +
                          qx::Str(doctors));
    }
    if (!present(n::kClaimFormParameters)) {
        n::WriteClaimFormParameters(n::NewClaimFormParameters());
        made(n::kClaimFormParameters);
    }
    if (!n::ReadFormsPrinting().present) {
        n::WriteFormsPrinting("0", 0);
        made(n::kFormsPrinting);
    }
    // The records no program writes at first are there blank, so the file
    // holds no gaps.
    for (long k = 3; k <= kLastNotesRecord; ++k) {
        if (k == n::kClaimFormParameters || k == n::kFormsPrinting || present(k)) continue;
        n::WriteNotesRecord(k, "", {});
    }
}

void MakeDoctors()
{
    namespace d = qx::doctors;
    const std::string name = d::FileName();
    CreateIfMissing(name, d::kRecordLength);
    if (qx::FileSize(name) >= d::kRecordLength) return;
    d::WriteIdentity(1, d::Identity{});
    Made(name + " record 1");
}

void MakeTerminalFile(int terminals)
{
    const std::string name = qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile);
    if (qx::FileExists(name)) return;
    for (int k = 1; k <= terminals; ++k) qx::MarkTerminal(k, 0);
    Made(name);
}

void MakeLockFiles()
{
    for (std::string_view lock : qx::kLockFiles) {
        const std::string name = qx::OnDrive(qx::Drive::SystemFiles, lock);
        CreateIfMissing(name, qx::kLockRecordLength);
        if (qx::FileSize(name) >= qx::kLockRecordLength) continue;
        const int f = qx::FreeFileNumber();
        qx::OpenRecordFile(name, qx::kLockRecordLength, f);
        qx::schema::WriteSchema(f, 1, qx::LockRecord{"0"});
        qx::CloseFile(f);
    }
}

void MakeCodeLists()
{
    for (std::string_view code : {"PC", "IC", "DL", "IL", "ZC", "PV"}) {
        const qx::CodeList* list = qx::FindCodeList(code);
        if (!list) continue;
        CreateIfMissing(qx::CodeListFile(list->DataName), list->DataRecordLength);
        const std::string index = qx::CodeListFile(list->IndexName);
        const bool missing = qx::FileSize(index) <= 0;
        bool opens = false;
        if (!missing) {
            qx::IndexFile ix;
            opens = ix.Open(index);
        }
        // An index whose walk disagrees with its list (an insert cut short,
        // a damaged link) is made again too.
        if (opens && qx::IndexAgreesWithList(*list, qx::CodeListFile(list->DataName), index)) continue;
        // An index that is missing, cut short or damaged is made from its
        // list's own data (empty for an empty list): one left empty beside a
        // list that holds codes would hide them from every pick list.
        const qx::RebuildResult r = qx::RebuildIndex(*list);
        if (missing && r.Entries == 0)
            Made(index);
        else
            Made(index + (missing ? " from " : " again from ") + qx::CodeListFile(list->DataName) +
                 (missing ? "" : opens ? " (its walk disagreed with the list)" : " (its header was damaged)") +
                 ": " + qx::Str(r.Entries) + " entries");
    }
}

// The cross-posting files, the billing queue and the diagnosis lists that
// posting keeps.
void MakePostingFiles()
{
    const std::vector<std::string> names = qx::posting::PostingFiles();
    std::vector<bool> had;
    for (const std::string& name : names) had.push_back(qx::FileExists(name));
    qx::posting::CreateMissingPostingFiles();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!had[i]) Made(names[i]);
}

void MakePatientDisk()
{
    for (const std::string& name : qx::patients::MakePatientDataDisk(1, false)) Made(name);
    for (const std::string& name : qx::patients::MakeClinicalLists()) Made(name);
    const qx::notes::Counts counts = qx::notes::ReadCounts();
    if (counts.dataDisks == 0) {
        qx::notes::WriteDataDiskCount(1);
        Made(qx::notes::FileName() + " record 2's count of data disks");
    }
}

// Every file made or completed here is opened for writing, even one only
// looked at: a read-only drive is named before anything is made.
void CheckWritable()
{
    namespace n = qx::notes;
    std::vector<std::string> files{n::FileName(), qx::doctors::FileName(), qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile)};
    for (std::string_view lock : qx::kLockFiles) files.push_back(qx::OnDrive(qx::Drive::SystemFiles, lock));
    for (std::string_view code : {"PC", "IC", "DL", "IL", "ZC", "PV"})
        if (const qx::CodeList* list = qx::FindCodeList(code)) {
            files.push_back(qx::CodeListFile(list->DataName));
            files.push_back(qx::CodeListFile(list->IndexName));
        }
    for (const std::string& name : qx::patients::PatientDataDiskFiles()) files.push_back(name);
    if (const qx::Unwritable u = qx::FirstUnwritable(files); !u.name.empty()) {
        qx::PrintLine(u.name + " cannot be written (" + u.reason + "): nothing was made");
        qx::End(1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXNEWINS", [] {
        qx::PrintLine("NEW INSTALLATION: making the files that are missing");
        qx::SysParams p;
        if (qx::ReadSysParams(p) < 3) {
            qx::PrintLine(qx::SysparExists()
                              ? "SYSPAR is damaged: run QXINIT to write it again"
                              : "SYSPAR not found: run QXINIT in the installation directory first");
            qx::End(1);
        }
        const qx::SettingsReport settings = qx::ReadInstallationSettings();
        for (const std::string& problem : settings.problems) qx::PrintLine(problem);
        if (settings.refused) {
            qx::PrintLine("QXNEWINS does not run until SETTINGS is private");
            qx::End(1);
        }
        const qx::InstallationSettings& s = settings.settings;

        qx::CopyToBlock(p, qx::Block());
        MakeDriveDirectories(p);
        CheckWritable();
        MakeNotes(s.workDate.empty() ? qx::TodayDate() : s.workDate);
        MakeDoctors();
        MakeTerminalFile(s.terminals);
        MakeLockFiles();
        MakeCodeLists();
        MakePatientDisk();
        MakePostingFiles();
        qx::PrintLine(g_made == 0 ? "Nothing was missing." : "Done.");
        qx::End();
    });
}
