// A patient-data disk: the patient, transaction and clinical files a disk
// starts with, made empty, with a fresh patient-master header.
#pragma once
#include <string>
#include <vector>

#include "common/errors.h"

namespace qx::patients {

// Makes the files of patient-data disk `diskNo` on their drives: ":PMAS"
// with a new header, written as 18 integers (DOC # 0, DISK # `diskNo`,
// PMAS 2, TRANS to RES2 1, FREE 0, DXLIST to WORK 1, WKFLG 0, the rest 1;
// readers take its first 16 fields); ":RESPARTY", ":RESPART2", ":DATES", ":TRANSREC",
// ":TRANSRC2", ":PAYMENTS", ":ACCOUNTS" and ":PMAS2" empty. Only missing
// files are made unless `replace`, which makes every one anew. Returns the
// names of the files made.
std::vector<std::string> MakePatientDataDisk(int diskNo, bool replace, Loc loc = Loc::current());

// Makes the drug-treatment list ":DRGLST" (record length 75) and the
// allergy list ":AGLST" (25) on the clinical drive when missing, each with
// record 1 "2" (the next free record). Returns the names of the files made.
std::vector<std::string> MakeClinicalLists(Loc loc = Loc::current());

// The names of those files, for a check that they can be written.
std::vector<std::string> PatientDataDiskFiles();

}  // namespace qx::patients
