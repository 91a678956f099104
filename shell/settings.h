// The installation's settings file for the start of work on a terminal:
// the user's security code and authorised codes, the number of terminals and
// the master security value. Readable only by its owner.
#pragma once
#include <string>

namespace qx {

struct InstallationSettings {
    std::string securityCode;      // SecurityCode of the common block
    std::string authorizedCodes;   // whole two-letter codes, comma-separated
    int terminals = 1;             // 1 = single user, else the number of terminals
    std::string masterSecurity;    // a SecurityCode equal to it makes TR ask for the code
    std::string workDate;          // "mmddyy" override of today's date (tests), else empty
};

// Reads the settings file of the installation directory (defaults for what
// it does not set; all of them when it is missing).
InstallationSettings LoadInstallationSettings();

}  // namespace qx
