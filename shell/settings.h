// The installation's settings file for the start of work on a terminal:
// the user's security code and authorised codes, the number of terminals and
// the master security value. Readable only by its owner.
//
// The file is "SETTINGS" in the installation directory, one KEY=VALUE per
// line (keys in any case, blanks around key and value ignored, lines starting
// with "#" are comments):
//   SecurityCode=VELMIRA        the code the selection list asks for
//   AuthorizedCodes=PL,RN,...   whole two-letter codes, comma-separated
//   Terminals=1                 1 = single user, else the number of terminals
//   MasterSecurity=             a SecurityCode equal to it makes TR ask too
//   WorkDate=mmddyy             working date instead of today (tests)
//   AccessWord=tamrik           typed at the practice totals' printer prompt:
//                               the run is recorded without its pages
// The environment variable QX_WORKDATE, when set, overrides WorkDate.
// A file that others may read or write (any group or other permission bit),
// or that belongs to another user, is not read at all.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx {

struct InstallationSettings {
    std::string securityCode;      // SecurityCode of the common block
    std::string authorizedCodes;   // whole two-letter codes, comma-separated
    int terminals = 1;             // 1 = single user, else the number of terminals
    std::string masterSecurity;    // a SecurityCode equal to it makes TR ask for the code
    std::string workDate;          // "mmddyy" override of today's date (tests), else empty
    std::string accessWord;        // compared whole; never shown or logged
};

// Reads the settings file of the installation directory (defaults for what
// it does not set; all of them when it is missing).
InstallationSettings LoadInstallationSettings();

inline constexpr std::string_view kSettingsFile = "SETTINGS";
inline constexpr std::string_view kWorkDateVariable = "QX_WORKDATE";
inline constexpr std::string_view kDefaultSecurityCode = "VELMIRA";
// Every code of the selection list's valid list, then its shell and the
// data-disk program.
inline constexpr std::string_view kDefaultAuthorizedCodes =
    "PL,RN,ML,AL,AS,RL,IC,IL,PC,PV,ZC,DL,DS,CD,FR,PS,NP,PI,DI,AC,BA,PP,SB,TR,AF,AR,PR,CP,BR,CB,EF,"
    "BI,SC,AD";
inline constexpr std::string_view kDefaultMasterSecurity = "";
inline constexpr std::string_view kDefaultAccessWord = "tamrik";
inline constexpr int kMaxTerminals = 100;

// The settings with what was wrong with the file. LoadInstallationSettings
// gives the same settings (defaults wherever a value was refused).
struct SettingsReport {
    InstallationSettings settings;
    bool found = false;    // the file exists
    bool refused = false;  // others may read or write it, or not ours: not read
    std::vector<std::string> problems;  // one line per refused line or value
};
SettingsReport ReadInstallationSettings();

// True for "mmddyy" naming a real day (Feb 29 in years divisible by 4).
bool IsWorkDate(std::string_view d);

// True when `drive` is one letter whose directory exists in the
// installation directory.
bool DriveDirectoryExists(std::string_view drive);

// The first of the files (designators such as "A:LKFILE") that this user
// cannot write, and why; a file that does not exist counts by its directory.
// The programs run from the prompt check the files they change before they
// change any, so that a read-only drive stops them with its name.
struct Unwritable {
    std::string name;    // empty when every file can be written
    std::string reason;  // the system's words, e.g. "Permission denied"
};
Unwritable FirstUnwritable(const std::vector<std::string>& designators);

}  // namespace qx
