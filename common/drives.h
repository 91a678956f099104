// Files on the installation's drives. A drive is a directory of the
// installation directory named by its letter; the common block holds the
// letter of each class of file.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// The classes of file, each with its drive item of the common block.
enum class Drive {
    Programs,          // ProgramDrive
    SystemFiles,       // SystemFileDrive: code lists, practice files, locks, ":LKFILE"
    PatientFiles,      // PatientFileDrive
    TransactionFiles,  // TransactionFileDrive
    ClinicalFiles,     // ClinicalFileDrive: per-patient clinical and work lists
    AlphaFiles,        // AlphaFileDrive: the alphabetised lists
    Floppy,            // FloppyDrive: the retired-data disks
};

// The letter of the class's drive ("A"), or "" when its item holds none.
std::string DriveLetter(Drive kind);

// The designator of the file `name` (":PMSLOCK" or "PMSLOCK") on the class's
// drive: "A:PMSLOCK"; ":PMSLOCK" (the installation directory) when the item
// holds no drive letter. A name that carries a drive letter of its own
// ("C:PMSLOCK") is kept as it is.
std::string OnDrive(Drive kind, std::string_view name);

}  // namespace qx
