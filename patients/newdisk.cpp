// The files of a new patient-data disk.
#include "patients/newdisk.h"

#include "common/recfile.h"
#include "patients/clinical.h"
#include "patients/files.h"

namespace qx::patients {

namespace {

struct DiskFile {
    std::string (*drive)(std::string_view);
    std::string_view designator;
    int length;
};

const DiskFile kEmptyFiles[] = {
    {PatientFile, kResparty, kRespartyLength},      {PatientFile, kRespart2, kRespart2Length},
    {PatientFile, kDates, kDatesLength},            {TransactionFile, kTransrec, kTransrecLength},
    {TransactionFile, kTransrc2, kTransrc2Length},  {TransactionFile, kPayments, kPaymentsLength},
    {TransactionFile, kAccounts, kAccountsLength},  {ClinicalFile, kPmas2, kPmas2Length},
};

void WriteNewHeader(int no, int diskNo, Loc loc)
{
    WriteRecord(no, 1, "iiiiiiiiiiiiiiiiii", {0, diskNo, 2, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
                loc);
}

}  // namespace

std::vector<std::string> PatientDataDiskFiles()
{
    std::vector<std::string> names{PatientFile(kPmas)};
    for (const DiskFile& f : kEmptyFiles) names.push_back(f.drive(f.designator));
    return names;
}

std::vector<std::string> MakePatientDataDisk(int diskNo, bool replace, Loc loc)
{
    std::vector<std::string> made;
    const int no = FreeFileNumber(loc);
    FileCloser closer(no);
    const std::string pmas = PatientFile(kPmas);
    if (replace || !FileExists(pmas)) {
        CreateRecordFile(pmas, kPmasLength, no, 1, 0, loc);
        WriteNewHeader(no, diskNo, loc);
        CloseFile(no, loc);
        made.push_back(pmas);
    }
    for (const DiskFile& f : kEmptyFiles) {
        const std::string name = f.drive(f.designator);
        if (!replace && FileExists(name)) continue;
        CreateRecordFile(name, f.length, no, 1, 0, loc);
        CloseFile(no, loc);
        made.push_back(name);
    }
    return made;
}

std::vector<std::string> MakeClinicalLists(Loc loc)
{
    std::vector<std::string> made;
    const int no = FreeFileNumber(loc);
    FileCloser closer(no);
    for (const auto& [designator, length] : {std::pair{kDrugTreatmentFile, kDrugTreatmentLength}, std::pair{kAllergyFile, kAllergyLength}}) {
        const std::string name = ClinicalFile(designator);
        if (FileExists(name)) continue;
        CreateRecordFile(name, length, no, 1, 0, loc);
        WriteRecord(no, 1, "r", {2.0}, loc);
        CloseFile(no, loc);
        made.push_back(name);
    }
    return made;
}

}  // namespace qx::patients
