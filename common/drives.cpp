/*
 * Builds file designators from the drive items of the common block, which are looked up again at
 * each call, so a changed item counts from the next name on.
 */
#include "common/drives.h"

#include "common/chain.h"

namespace qx {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const std::string& DriveItem(Drive kind)
{
    const ChainCommon& b = Block();
    switch (kind) {
    case Drive::Programs: return b.ProgramDrive;
    case Drive::SystemFiles: return b.SystemFileDrive;
    case Drive::PatientFiles: return b.PatientFileDrive;
    case Drive::TransactionFiles: return b.TransactionFileDrive;
    case Drive::ClinicalFiles: return b.ClinicalFileDrive;
    case Drive::AlphaFiles: return b.AlphaFileDrive;
    case Drive::Floppy: break;
    }
    return b.FloppyDrive;
}

}  // namespace

std::string DriveLetter(Drive kind)
{
    const std::string& item = DriveItem(kind);
    // Only the first character of the item counts: "A:" gives "A", and an item that starts with a
    // digit or a blank gives "".
    return !item.empty() && IsLetter(item[0]) ? std::string(1, item[0]) : std::string();
}

std::string OnDrive(Drive kind, std::string_view name)
{
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return std::string(name);
    // The next line puts in a colon of its own, so one left here would give "A::PMSLOCK".
    if (!name.empty() && name[0] == ':') name.remove_prefix(1);
    return DriveLetter(kind).append(1, ':').append(name);
}

}  // namespace qx
