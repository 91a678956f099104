// Whether the practice's data is open to users outside the practice: the
// installation directory, the drive directories and the data files in them
// are to be the owner's and the group's only.
#pragma once
#include <string>
#include <vector>

#include "shell/sysparam.h"

namespace qx {

// One warning line for each thing others can read (nothing when all is
// private): the installation directory and the drive directories of `p`
// that others may open, and the data files (regular files without execute
// bits, in those directories) that others may read.
std::vector<std::string> PrivacyWarnings(const SysParams& p);

}  // namespace qx
