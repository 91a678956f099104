// "SYSPAR": reading, writing (through a file renamed into place) and the
// presets of the installation program.
#include "shell/sysparam.h"

#include <cerrno>
#include <cstdio>
#include <functional>

#include "common/files.h"
#include "common/recfile.h"
#include "common/console.h"
#include "common/runtime.h"
#include "common/strings.h"
#include "shell/settings.h"

namespace qx {

namespace {


// Esc("") gives the lone ESC byte, which preset 0 uses as its cursor lead-in.
std::string Esc(std::string_view rest) { return std::string(1, '\x1b').append(rest); }
// Takes values above 127 too: Code(154) is the single byte 0x9A, not a multi-byte character.
std::string Code(int c) { return std::string(1, static_cast<char>(c)); }

// Runs one record read; false when the record is missing or short.
template <class F>
bool ReadWhole(F&& read)
{
    try {
        read();
        return true;
    } catch (const RtError& e) {
        // EF and RE are the only codes that count as an absent record. Anything else goes on to
        // ReadSysParams, which closes the file before passing it up.
        if (e.code() != Err::EF && e.code() != Err::RE) throw;
        return false;
    }
}

}  // namespace

bool SysparExists() { return FileSize(kSysparName) > 0; }

// Works on a copy and hands it over record by record: if record 2 is short, `p` has the new record
// 1, keeps its old screen and printer fields, and the result is 1.
int ReadSysParams(SysParams& p, Loc loc)
{
    if (!SysparExists()) return 0;
    int no = FreeFileNumber(loc);
    OpenRecordFile(kSysparName, kSysparRecordLength, no, 1, 0, loc);
    // Starts as a copy of `p`, because the whole struct is assigned back after each record and
    // must still hold the caller's values for records not yet read.
    SysParams t = p;
    auto& c = t.printerCodes;
    // The field lists must keep the order of the type strings and of the lists in WriteSysParams,
    // since values are matched by position alone.
    const std::function<void()> records[] = {
        [&] {
            ReadRecord(no, 1, kSyspar1Types,
                       {t.drives[0], t.drives[1], t.drives[2], t.drives[3], t.drives[4],
                        t.drives[5], t.drives[6], t.tutorialMode, t.programCode,
                        t.feeListsPresent, t.authorizedCodes, t.doctorCount, t.listLimit,
                        t.mediCalNames},
                       loc);
        },
        [&] {
            ReadRecord(no, 2, kSyspar2Types,
                       {t.clearScreen, t.clearToEnd, t.cursorLeadIn, t.columnOffset, t.rowOffset,
                        t.reverseOn, t.reverseOff, t.rowFirst, t.colours[0], t.colours[1],
                        t.colours[2]},
                       loc);
        },
        [&] {
            ReadRecord(no, 3, kSyspar3Types,
                       {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                        c[12], c[13], c[14], c[15], t.timingFactor},
                       loc);
        },
    };
    int read = 0;
    try {
        for (const auto& record : records) {
            // Stops at the first record that fails, so a result of n means records 1 to n and
            // never a set with a gap.
            if (!ReadWhole(record)) break;
            p = t;  // this record read whole
            ++read;
        }
    } catch (const RtError&) {
        // Frees the file number before the same error is passed on to the caller.
        CloseQuietly(no);
        throw;
    }
    CloseFile(no, loc);
    return read;
}

// Encodes all three records in memory before any file is touched, so one that does not fit raises
// its error while the old file is still in place. Record n starts at byte (n - 1) * 250.
void WriteSysParams(const SysParams& p, Loc loc)
{
    std::string bytes =
        EncodeRecord(kSyspar1Types,
                     {p.drives[0], p.drives[1], p.drives[2], p.drives[3], p.drives[4], p.drives[5],
                      p.drives[6], p.tutorialMode, p.programCode, p.feeListsPresent,
                      p.authorizedCodes, p.doctorCount, p.listLimit, p.mediCalNames},
                     kSysparRecordLength, loc);
    bytes += EncodeRecord(kSyspar2Types,
                          {p.clearScreen, p.clearToEnd, p.cursorLeadIn, p.columnOffset, p.rowOffset,
                           p.reverseOn, p.reverseOff, p.rowFirst, p.colours[0], p.colours[1],
                           p.colours[2]},
                          kSysparRecordLength, loc);
    const auto& c = p.printerCodes;
    bytes += EncodeRecord(kSyspar3Types,
                          {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11],
                           c[12], c[13], c[14], c[15], p.timingFactor},
                          kSysparRecordLength, loc);
    // Through a temporary file renamed into place: readers see the old
    // parameters or the new, and a link named SYSPAR is never written through.
    const std::string path = HostPath(kSysparName);
    // errno is looked at directly after the failed call, before other calls can change it; it
    // decides between ME with an explaining text and DW.
    if (!ReplaceFile(path, bytes)) {
        if (RefusedFile(errno)) RaiseWithDetail(Err::ME, 0, RefusedFileText(kSysparName), loc);
        Raise(Err::DW, 0, loc);
    }
}

// Builds the driver in a local first and writes to `p` only once the preset is accepted, so a
// false result leaves `p` unchanged. Only preset 12 looks at homePosition.
bool ApplyTerminalPreset(SysParams& p, int preset, int homePosition)
{
    // A string of one NUL byte, not an empty one; a plain "\0" literal would convert to an empty
    // string.
    const std::string nul(1, '\0');
    struct Driver {
        std::string clear, leadIn;
        int offset;
        std::string toEnd, revOn, revOff;
        int rowFirst;
    };
    Driver d;
    switch (preset) {
    case 0: d = {Code(4), Esc(""), 128, Code(16), Code(20), Code(20), 0}; break;
    case 1: d = {Esc("+"), Esc("="), 32, Esc("Y"), nul, nul, 1}; break;
    case 2: d = {Esc("*"), Esc("="), 33, Esc("y"), nul, nul, 1}; break;
    case 3: d = {Code(12), Esc("Y"), 32, Esc("k"), nul, nul, 1}; break;
    case 4: d = {Code(12), Esc("Y"), 31, Esc("k"), nul, nul, 1}; break;
    case 5: d = {Code(154), Esc("="), 32, Code(17), nul, nul, 1}; break;
    case 6: d = {Esc("E"), Esc("F"), 0, Esc("J"), nul, nul, 1}; break;
    case 7: d = {Esc("E"), Esc("Y"), 32, Esc("J"), nul, nul, 1}; break;
    // Same as preset 7 but for the reverse sequences; of the two, only 8 has a colour scheme.
    case 8: d = {Esc("E"), Esc("Y"), 32, Esc("J"), Esc("p"), Esc("q"), 1}; break;
    case 9: d = {Code(12), Code(30), 32, Code(11), Code(15), Code(14), 0}; break;
    case 10: d = {Code(28), Code(154), 128, Code(29), Code(18), Code(17), 0}; break;
    // The PC console driver has no clear to end of screen; "NOCEOS" is
    // followed by its clear to end of line, which blanks the rows instead.
    case 11: d = {Esc("[2J"), "ANSI", 1, "NOCEOS" + Esc("[K"), Esc("[7m"), Esc("[0m"), 1}; break;
    case 12:
        if (homePosition != 0 && homePosition != 1) return false;
        // With home position 1 this differs from preset 11 only in clear to end, where a real
        // sequence replaces the NOCEOS text.
        d = {Esc("[2J"), "ANSI", homePosition, Esc("[0J"), Esc("[7m"), Esc("[0m"), 1};
        break;
    default: return false;
    }
    p.clearScreen = d.clear;
    p.cursorLeadIn = d.leadIn;
    // Each preset has a single offset for columns and rows.
    p.columnOffset = p.rowOffset = d.offset;
    p.clearToEnd = d.toEnd;
    p.reverseOn = d.revOn;
    p.reverseOff = d.revOff;
    p.rowFirst = d.rowFirst;
    return true;
}

// A preset added here also needs its sequences in ApplyColourScheme, where everything except 8
// takes the ANSI branch.
bool HasColourScheme(int preset) { return preset == 8 || preset == 11 || preset == kAnsiPreset; }

// The range 1-8 keeps the index into kPcDigit valid and the ANSI numbers within 30-37 and 40-47:
// foreground 4 (yellow) gives ESC "[33m", background 8 (white) gives ESC "[47m".
bool ApplyColourScheme(SysParams& p, int preset, int foreground, int background)
{
    if (!HasColourScheme(preset) || foreground < 1 || foreground > 8 || background < 1 ||
        background > 8)
        return false;
    if (preset == 8) {
        // ESC "b" / ESC "c" with the colour's digit in the PC's colour order.
        static constexpr char kPcDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
        // Foreground 2 (red) becomes ESC "b4" and background 5 (blue) ESC "c1". The third string
        // goes back to white on black, digits 7 and 0.
        p.colours = {Esc("b") + kPcDigit[foreground - 1], Esc("c") + kPcDigit[background - 1],
                     Esc("b7") + Esc("c0")};
    } else {
        // ESC "[" 29+n "m" foreground, ESC "[" 39+n "m" background.
        p.colours = {Esc("[") + std::to_string(29 + foreground) + "m",
                     Esc("[") + std::to_string(39 + background) + "m", Esc("[0m")};
    }
    return true;
}

// Replaces all 16 codes at once and leaves the timing factor alone.
bool ApplyPrinterPreset(SysParams& p, int preset)
{
    switch (preset) {
    case 1: p.printerCodes = {0, 17, 0, 19, 0, 20, 0, 18, 0, 12, 27, 50, 0, 0, 0, 0}; return true;
    case 2: p.printerCodes = {0, 0, 0, 0, 27, 9, 27, 11, 0, 12, 0, 0, 0, 0, 0, 0}; return true;
    // Preset 2 with codes 13-15 filled in.
    case 3: p.printerCodes = {0, 0, 0, 0, 27, 9, 27, 11, 0, 12, 0, 0, 27, 31, 13, 0}; return true;
    default: return false;
    }
}

// Leaves the block's other items as they are, WorkDate among them. The colour strings and printer
// codes 13-16 are not copied.
void CopyToBlock(const SysParams& p, ChainCommon& b)
{
    b.ProgramDrive = p.drives[kProgramDrive];
    b.SystemFileDrive = p.drives[kSystemFileDrive];
    b.PatientFileDrive = p.drives[kPatientFileDrive];
    b.TransactionFileDrive = p.drives[kTransactionDrive];
    b.ClinicalFileDrive = p.drives[kClinicalDrive];
    b.AlphaFileDrive = p.drives[kAlphaDrive];
    b.FloppyDrive = p.drives[kFloppyDrive];
    b.TutorialMode = p.tutorialMode;
    b.ProgramCode = p.programCode;
    b.FeeListsPresent = p.feeListsPresent;
    b.AuthorizedCodes = p.authorizedCodes;
    b.DoctorCount = p.doctorCount;
    b.ListLimit = p.listLimit;
    b.MediCalNames = p.mediCalNames;
    b.ClearScreenSeq = p.clearScreen;
    b.CursorLeadIn = p.cursorLeadIn;
    b.ColumnOffset = p.columnOffset;
    b.RowOffset = p.rowOffset;
    b.ClearToEndSeq = p.clearToEnd;
    b.ReverseOnSeq = p.reverseOn;
    b.ReverseOffSeq = p.reverseOff;
    b.RowFirst = p.rowFirst;
    const auto& c = p.printerCodes;
    b.PrinterCode1 = c[0];
    b.PrinterCode2 = c[1];
    b.PrinterCode3 = c[2];
    b.PrinterCode4 = c[3];
    b.PrinterCode5 = c[4];
    b.PrinterCode6 = c[5];
    b.PrinterCode7 = c[6];
    b.PrinterCode8 = c[7];
    b.FormFeedCode1 = c[8];
    b.FormFeedCode2 = c[9];
    b.PrinterCode11 = c[10];
    b.PrinterCode12 = c[11];
    b.TimingFactor = p.timingFactor;
}

void FillBlockForPrompt()
{
    SysParams p;
    // Fewer than three records would leave defaults such as drive "A" in `p`, so the program ends
    // before the block is touched.
    if (ReadSysParams(p) < 3) {
        PrintLine("SYSPAR is missing or incomplete: run QXINIT in the installation directory");
        End(1);
    }
    CopyToBlock(p, Block());
    const InstallationSettings s = LoadInstallationSettings();
    // A date from the settings wins over today's.
    Block().WorkDate = s.workDate.empty() ? TodayDate() : s.workDate;
}

// A working date of exactly six characters marks a chained start, and the block is then left as it
// came. Any other length counts as none.
bool FillBlockIfFromPrompt()
{
    if (Block().WorkDate.size() == 6) return false;
    FillBlockForPrompt();
    return true;
}

}  // namespace qx
