// The files of a new patient-data disk.
#include "patients/newdisk.h"

#include <algorithm>
#include <string_view>

#include "common/files.h"
#include "common/recfile.h"
#include "patients/clinical.h"
#include "patients/files.h"

namespace qx::patients {

namespace {

// Describes the files of a patient-data disk in one table and makes chosen ones from it. Made
// turns a table row into a name and starting bytes without touching the disk, and MakeFile writes
// them out. The public functions differ in which rows they pick and whether they write. Files are
// handled in table order, and a write that fails raises and stops the run with the earlier files
// already made.
enum class First { kNone, kHeader, kNextFree };

struct DiskFileSpec {
    Drive drive;
    std::string_view designator;
    int length;
    First first;
    bool patientProgramsNeed;  // made by MakePatientDataDisk too
};

const DiskFileSpec kDiskFiles[] = {
    {Drive::PatientFiles, kPmas, kPmasLength, First::kHeader, true},
    {Drive::PatientFiles, kResparty, kRespartyLength, First::kNone, true},
    {Drive::PatientFiles, kRespart2, kRespart2Length, First::kNone, true},
    {Drive::PatientFiles, kDates, kDatesLength, First::kNone, true},
    {Drive::PatientFiles, kBilling, kBillingLength, First::kNone, false},
    {Drive::TransactionFiles, kTransrec, kTransrecLength, First::kNone, true},
    {Drive::TransactionFiles, kTransrc2, kTransrc2Length, First::kNone, true},
    {Drive::TransactionFiles, kPayments, kPaymentsLength, First::kNone, true},
    {Drive::TransactionFiles, kAccounts, kAccountsLength, First::kNone, true},
    {Drive::TransactionFiles, kDxList, kDxListLength, First::kNone, false},
    {Drive::TransactionFiles, kOtodx, kOtodxLength, First::kNone, false},
    {Drive::ClinicalFiles, kPmas2, kPmas2Length, First::kNone, true},
    {Drive::ClinicalFiles, kWork, kWorkLength, First::kNone, false},
    {Drive::ClinicalFiles, kTwork, kTworkLength, First::kNextFree, false},
    {Drive::ClinicalFiles, kDrugTreatmentFile, kDrugTreatmentLength, First::kNextFree, false},
    {Drive::ClinicalFiles, kAllergyFile, kAllergyLength, First::kNextFree, false},
    {Drive::ClinicalFiles, kPtNotes, kPtNotesLength, First::kNextFree, false},
};

// Rows marked kNone keep empty bytes and so give an empty file. Where record 1 holds a next-free
// number, it starts at 2, the first record after it.
NewDiskFile Made(const DiskFileSpec& f, int diskNo, Loc loc)
{
    NewDiskFile d{OnDrive(f.drive, f.designator), f.drive, f.length, {}};
    if (f.first == First::kHeader)
        d.bytes = EncodeRecord("iiiiiiiiiiiiiiiiii",
                               {0, diskNo, 2, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1}, f.length, loc);
    else if (f.first == First::kNextFree)
        d.bytes = EncodeRecord(f.designator == kTwork ? "i" : "r", {2}, f.length, loc);
    return d;
}

void MakeFile(const NewDiskFile& f, Loc loc)
{
    if (!ReplaceFile(HostPath(f.name), f.bytes)) RaiseWithDetail(Err::ME, 0, f.name + " cannot be made", loc);
}

}  // namespace

// Writes nothing, and covers every row of the table, including those MakePatientDataDisk passes
// over.
std::vector<NewDiskFile> NewDataDiskFiles(int diskNo, Loc loc)
{
    std::vector<NewDiskFile> files;
    for (const DiskFileSpec& f : kDiskFiles) files.push_back(Made(f, diskNo, loc));
    return files;
}

std::vector<std::string> PatientDataDiskFiles()
{
    std::vector<std::string> names;
    for (const DiskFileSpec& f : kDiskFiles)
        if (f.patientProgramsNeed) names.push_back(OnDrive(f.drive, f.designator));
    return names;
}

std::vector<std::string> MakePatientDataDisk(int diskNo, bool replace, Loc loc)
{
    std::vector<std::string> made;
    for (const DiskFileSpec& f : kDiskFiles) {
        if (!f.patientProgramsNeed) continue;
        const NewDiskFile d = Made(f, diskNo, loc);
        // Without replace, a second run fills in only what is missing; with it, files already
        // holding patients go back to their starting contents.
        if (!replace && FileExists(d.name)) continue;
        MakeFile(d, loc);
        made.push_back(d.name);
    }
    return made;
}

std::vector<std::string> MakeClinicalLists(Loc loc)
{
    std::vector<std::string> made;
    for (const DiskFileSpec& f : kDiskFiles) {
        // Chosen by designator because their patientProgramsNeed is false, so MakePatientDataDisk
        // does not make them. Files already there are kept, with no option to replace them.
        if (f.designator != kDrugTreatmentFile && f.designator != kAllergyFile) continue;
        // 0 will do as the disk number, since only a kHeader row uses it.
        const NewDiskFile d = Made(f, 0, loc);
        if (FileExists(d.name)) continue;
        MakeFile(d, loc);
        made.push_back(d.name);
    }
    return made;
}

}  // namespace qx::patients
