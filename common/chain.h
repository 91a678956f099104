// The common block that survives a chain, the caller state record written
// before a separate executable runs, and chaining itself.
#pragma once
#include <string>
#include <string_view>
#include <tuple>

#include "common/errors.h"
#include "common/schema.h"

namespace qx {

// The 50 items, in their order.
struct ChainCommon {
    std::string WorkDate;          // 1  "mmddyy"; length 6 = the block was filled
    std::string SecurityCode;      // 2
    std::string FollowUpPrompts;   // 3
    int ErrorLine = 0;             // 4  also the first hand-over integer
    int TransferInt2 = 0;          // 5
    int TransferInt3 = 0;          // 6
    int TransferInt4 = 0;          // 7
    int Reserved8 = 0;             // 8
    std::string ErrorCode;         // 9
    std::string TransferText1;     // 10
    std::string TransferCode;      // 11
    std::string TransferText3;     // 12
    std::string CurrentPatient;    // 13
    int SingleUser = 1;            // 14 1 = single user, above 1 = shared
    std::string TerminalNumber;    // 15
    std::string ProgramDrive;      // 16
    std::string SystemFileDrive;   // 17
    std::string PatientFileDrive;  // 18
    std::string TransactionFileDrive;  // 19
    std::string ClinicalFileDrive; // 20
    std::string AlphaFileDrive;    // 21
    std::string FloppyDrive;       // 22
    int TutorialMode = 1;          // 23 1 off, 2 on
    std::string ProgramCode;       // 24
    std::string FeeListsPresent;   // 25
    std::string AuthorizedCodes;   // 26
    int DoctorCount = 0;           // 27
    int ListLimit = 0;             // 28
    int MediCalNames = 0;          // 29
    std::string ClearScreenSeq;    // 30
    std::string CursorLeadIn;      // 31
    int ColumnOffset = 0;          // 32
    int RowOffset = 0;             // 33
    std::string ClearToEndSeq;     // 34
    std::string ReverseOnSeq;      // 35
    std::string ReverseOffSeq;     // 36
    int RowFirst = 0;              // 37
    int PrinterCode1 = 0;          // 38
    int PrinterCode2 = 0;          // 39
    int PrinterCode3 = 0;          // 40
    int PrinterCode4 = 0;          // 41
    int PrinterCode5 = 0;          // 42
    int PrinterCode6 = 0;          // 43
    int PrinterCode7 = 0;          // 44
    int PrinterCode8 = 0;          // 45
    int FormFeedCode1 = 0;         // 46
    int FormFeedCode2 = 0;         // 47
    int PrinterCode11 = 0;         // 48
    int PrinterCode12 = 0;         // 49
    double TimingFactor = 0;       // 50

    bool Filled() const { return WorkDate.size() == 6; }
    bool operator==(const ChainCommon&) const = default;

    // The 50 items in their order, with their type letters: the one place
    // the layout is spelled (the state record, the chain's binary form).
    template <class Self>
    static auto Fields(Self& b)
    {
        using namespace schema;
        return std::tuple{
            S(b.WorkDate), S(b.SecurityCode), S(b.FollowUpPrompts),
            I(b.ErrorLine), I(b.TransferInt2), I(b.TransferInt3), I(b.TransferInt4), I(b.Reserved8),
            S(b.ErrorCode), S(b.TransferText1), S(b.TransferCode), S(b.TransferText3), S(b.CurrentPatient),
            I(b.SingleUser),
            S(b.TerminalNumber), S(b.ProgramDrive), S(b.SystemFileDrive), S(b.PatientFileDrive),
            S(b.TransactionFileDrive), S(b.ClinicalFileDrive), S(b.AlphaFileDrive), S(b.FloppyDrive),
            I(b.TutorialMode),
            S(b.ProgramCode), S(b.FeeListsPresent), S(b.AuthorizedCodes),
            I(b.DoctorCount), I(b.ListLimit), I(b.MediCalNames),
            S(b.ClearScreenSeq), S(b.CursorLeadIn),
            I(b.ColumnOffset), I(b.RowOffset),
            S(b.ClearToEndSeq), S(b.ReverseOnSeq), S(b.ReverseOffSeq),
            I(b.RowFirst),
            I(b.PrinterCode1), I(b.PrinterCode2), I(b.PrinterCode3), I(b.PrinterCode4),
            I(b.PrinterCode5), I(b.PrinterCode6), I(b.PrinterCode7), I(b.PrinterCode8),
            I(b.FormFeedCode1), I(b.FormFeedCode2), I(b.PrinterCode11), I(b.PrinterCode12),
            R(b.TimingFactor)};
    }
};

// The running program's common block.
ChainCommon& Block();

// The 52-item caller state record: the block, the caller's current patient
// record number and the prompt being answered.
struct CallerStateRecord {
    ChainCommon block;
    double CallerPatient = 0;
    std::string HelpKey;

    template <class Self>
    static auto Fields(Self& r)
    {
        return std::tuple_cat(ChainCommon::Fields(r.block),
                              std::tuple{schema::R(r.CallerPatient), schema::S(r.HelpKey)});
    }
};
inline constexpr std::string_view kCallerStateTypes = schema::TypeOf<CallerStateRecord>();
static_assert(kCallerStateTypes == "sssiiiiisssssissssssssisssiiissiisssiiiiiiiiiiiiirrs");

// Writes the record as one sequential line to "TMPV" + station in the
// installation directory (owner-only permissions).
void WriteCallerState(const CallerStateRecord& r, Loc loc = Loc::current());
// Reads "TMPV" + station back and deletes it; `items` 51 reads without HelpKey.
CallerStateRecord ReadCallerState(std::string_view station, int items = 52,
                                  Loc loc = Loc::current());

// Ends the running program and starts the program `name` (":QXMSLT",
// "QXMSLT", "A:QXMSLT"; ".EXE"/".COM" dropped) from the program drive's
// directory with this block. Does not return; a program that is missing or
// cannot be started raises Err::CH, and the caller goes on as it was: its
// files open, the keys typed ahead kept.
[[noreturn]] void Chain(std::string_view name, Loc loc = Loc::current());

// The host path of the executable a chain to `name` would start ("" if the
// name is not a valid program name).
std::string ProgramPath(std::string_view name);

// What the chain that started this program said: the calling program, and
// the program a failed chain could not start (for the error report).
const std::string& ChainedFrom();
const std::string& ChainMissingProgram();
// For an error other than "CH" the same slot carries the error's
// detail (RtError::detail) to the error report.
inline const std::string& ChainErrorDetail() { return ChainMissingProgram(); }
// The source file of the statement that failed (or what the library said of
// a fault that was no run-time error), for the error report's log.
const std::string& ChainErrorSource();
// Recorded by a failed chain, carried by the next successful one.
void SetChainMissingProgram(std::string_view name);
// Carried by the next chain (the program-level error handler sets it).
void SetChainErrorSource(std::string_view source);

// The block crosses a chain in a binary form (every byte kept). The block
// reaches a program through the environment variable QX_COMMON: "fd:N" (an
// inherited descriptor, as Chain passes it) or the path of a file in this
// form (as tests and tools pass it; see WriteCommonBlockFile).
// Keys read ahead but not yet taken (the decoder's look-ahead after CR or
// Esc) travel with the block, so a chain loses no typed key.
struct BlockEnvelope {
    std::string caller;        // the program that chained
    std::string missing;       // the program a failed chain could not start
    std::string errorSource;   // see ChainErrorSource
    std::string pendingInput;  // keys read ahead
};
std::string EncodeCommonBlock(const ChainCommon& b, std::string_view caller,
                              std::string_view missing = {}, std::string_view pendingInput = {},
                              std::string_view errorSource = {});
bool DecodeCommonBlock(std::string_view bytes, ChainCommon& b, BlockEnvelope* envelope = nullptr);
bool WriteCommonBlockFile(const std::string& path, const ChainCommon& b,
                          std::string_view caller = "TEST");
bool ReadCommonBlockFile(const std::string& path, ChainCommon& b, BlockEnvelope* envelope = nullptr);
// Loads the block named by QX_COMMON, if any (done by program start-up).
bool LoadCommonBlockFromEnvironment();

}  // namespace qx
