// The installation parameter file "SYSPAR" in the installation directory:
// three records of 250 bytes, written by QXINIT and read by the start of work
// on a terminal, the terminal reset and the programs run from the prompt.
//
//   record 1 "sssssssisssiii"    drives of file classes 1-6 and the floppy
//                                drive, tutorial mode, three carried strings,
//                                a carried integer, list limit, a carried integer
//   record 2 "sssiississs"       screen driver: clear screen, clear to end of
//                                screen (or "NOCEOS" + line blanking text),
//                                cursor lead-in (or "ANSI"), column and row
//                                offsets, reverse on/off, row-first flag,
//                                three colour strings
//   record 3 "iiiiiiiiiiiiiiiir" printer codes 1-16 and the timing factor
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "common/chain.h"
#include "common/errors.h"

namespace qx {

inline constexpr std::string_view kSysparName = "SYSPAR";
inline constexpr int kSysparRecordLength = 250;
inline constexpr std::string_view kSyspar1Types = "sssssssisssiii";
inline constexpr std::string_view kSyspar2Types = "sssiississs";
inline constexpr std::string_view kSyspar3Types = "iiiiiiiiiiiiiiiir";

inline constexpr int kMinListLimit = 500;
inline constexpr int kMaxListLimit = 32000;

// Indexes into SysParams::drives.
enum DriveClass {
    kProgramDrive,      // type 1: all programs
    kSystemFileDrive,   // type 2: code lists and practice files
    kPatientFileDrive,  // type 3
    kTransactionDrive,  // type 4
    kClinicalDrive,     // type 5
    kAlphaDrive,        // type 6
    kFloppyDrive,       // the retired-data disks
    kDriveCount
};

struct SysParams {
    // Record 1.
    std::array<std::string, kDriveCount> drives{"A", "A", "A", "A", "A", "A", "A"};
    int tutorialMode = 1;
    std::string programCode;      // carried unchanged
    std::string feeListsPresent;  // carried unchanged
    std::string authorizedCodes;  // carried unchanged
    int doctorCount = 0;          // carried unchanged
    int listLimit = kMaxListLimit;
    int mediCalNames = 0;         // carried unchanged

    // Record 2.
    std::string clearScreen;
    std::string clearToEnd;
    std::string cursorLeadIn;
    int columnOffset = 32;
    int rowOffset = 32;
    std::string reverseOn;
    std::string reverseOff;
    int rowFirst = 1;
    std::array<std::string, 3> colours;

    // Record 3: codes 1-8 the driver's control codes, 9-10 the form-feed
    // lead-ins, 11-12 two further codes, 13-16 the horizontal-spacing
    // lead-ins (index 0 = code 1).
    std::array<int, 16> printerCodes{};
    double timingFactor = 300;

    bool operator==(const SysParams&) const = default;
};

// True when "SYSPAR" exists and holds at least one byte.
bool SysparExists();

// Reads the records of "SYSPAR" over `p`, each record whole or not at all.
// Returns how many of the three records were read (0 when the file is
// missing); a record that cannot be decoded leaves its fields as they were.
int ReadSysParams(SysParams& p, Loc loc = Loc::current());

// Writes the three records to a new file that then replaces "SYSPAR", so a
// reader never sees a half-written file. Raises "ER" (nothing replaced) when
// a record does not fit, "ME"/"DW" when the file cannot be written.
void WriteSysParams(const SysParams& p, Loc loc = Loc::current());

// The terminal presets of QXINIT: 1-12 of the menu and the hidden 0. Preset
// 12 (ANSI) takes the home position (0 or 1) as both offsets. Sets the screen
// driver of record 2 except the colour strings. False for any other number.
bool ApplyTerminalPreset(SysParams& p, int preset, int homePosition = 1);
inline constexpr int kAnsiPreset = 12;
inline constexpr int kOtherTerminal = 13;  // the screen-driver entry

// The colour scheme of the presets that have colours (8, 11, 12): the colours
// are numbered 1-8 (kColourNames); the three strings are the foreground
// sequence, the background sequence and the sequence back to the terminal's
// normal colours. False (nothing changed) for another preset or colour.
inline constexpr const char* kColourNames[8] = {"BLACK", "RED",     "GREEN", "YELLOW",
                                                "BLUE",  "MAGENTA", "CYAN",  "WHITE"};
bool HasColourScheme(int preset);
bool ApplyColourScheme(SysParams& p, int preset, int foreground, int background);

// The printer presets 1-3 (codes 1-16); false for any other number.
bool ApplyPrinterPreset(SysParams& p, int preset);

// Copies the parameters into the items of the common block they fill
// (drives, tutorial mode, the carried items, list limit, terminal strings,
// printer codes, timing factor).
void CopyToBlock(const SysParams& p, ChainCommon& b);

// The start of a program run from the prompt without a common block:
// "SYSPAR" copied into the block and WorkDate today as the start of work on a
// terminal takes it (SETTINGS, QX_WORKDATE, the clock). Without a whole
// "SYSPAR" it says so and ends the program (exit 1).
void FillBlockForPrompt();
// For a program that runs chained or from the prompt: true, and the block
// filled as FillBlockForPrompt does, when it came without a common block (no
// working date).
bool FillBlockIfFromPrompt();

}  // namespace qx
