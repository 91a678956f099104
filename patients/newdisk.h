// A patient-data disk: the patient, transaction and clinical files a disk
// starts with, made empty, with a fresh patient-master header.
#pragma once
#include <string>
#include <vector>

#include "common/drives.h"
#include "common/errors.h"

namespace qx::patients {

// One file of a new patient-data disk as it is made.
struct NewDiskFile {
    std::string name;   // designator on its drive ("C:PMAS")
    Drive drive;        // the drive item it lies on
    int length;         // record length
    std::string bytes;  // its whole contents when made
};

// Every file of a new patient-data disk `diskNo`: ":PMAS" with a new header
// written as 18 integers (DOC # 0, DISK # `diskNo`, PMAS 2, TRANS to RES2 1,
// FREE 0, DXLIST to WORK 1, WKFLG 0, the rest 1; readers take its first 16
// fields); ":RESPARTY", ":RESPART2", ":DATES", ":BILLING" on the patient
// drive, ":TRANSREC", ":TRANSRC2", ":PAYMENTS", ":DXLIST", ":OTODX",
// ":ACCOUNTS" on the transaction drive, ":PMAS2" and ":WORK" on the clinical
// drive, all empty; ":TWORK", ":DRGLST", ":AGLST" and ":PTNOTES" (clinical)
// with record 1 holding 2, the next free record.
std::vector<NewDiskFile> NewDataDiskFiles(int diskNo, Loc loc = Loc::current());

// Makes the files of patient-data disk `diskNo` that a patient program
// needs: ":PMAS" with its new header, ":RESPARTY", ":RESPART2", ":DATES",
// ":TRANSREC", ":TRANSRC2", ":PAYMENTS", ":ACCOUNTS" and ":PMAS2", as
// NewDataDiskFiles has them. Only missing files are made unless `replace`,
// which makes every one anew. Returns the names of the files made.
std::vector<std::string> MakePatientDataDisk(int diskNo, bool replace, Loc loc = Loc::current());

// Makes the drug-treatment list ":DRGLST" and the allergy list ":AGLST" on
// the clinical drive when missing, each with record 1 "2" (the next free
// record). Returns the names of the files made.
std::vector<std::string> MakeClinicalLists(Loc loc = Loc::current());

// The names of the files MakePatientDataDisk makes, for a check that they
// can be written.
std::vector<std::string> PatientDataDiskFiles();

}  // namespace qx::patients
