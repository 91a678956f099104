// Program start-up and end, the error report, the program-level handler that
// hands an error to the error-report program, pauses and the station number.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "common/errors.h"

namespace qx {

// Exit codes: 0 End; 3 an error no trap caught; 4 standard input ended.
constexpr int kExitUnhandledError = 3;

// Runs a program's body under the layer: loads the common block passed by a
// chain (if any), hands the station number over, catches what the body
// raises. `name` is the program's own name ("QXMSLT").
int Main(int argc, char** argv, std::string_view name, const std::function<void()>& body);

// The running program's name and its command tail (arguments joined by
// blanks).
const std::string& ProgramName();
const std::string& CommandTail();

// Ends the program (files closed, output flushed, terminal restored). In a
// working session this is the end of the work on the terminal: its locks are
// given back and it is marked out of use.
[[noreturn]] void End(int exitCode = 0);
// Ctrl-C ends the program (exit code 0) as "EX" ends the work: the locks it
// took are given back and, in a session, the terminal is marked out of use.
// The screen line is ended first, so the shell's prompt starts on a line of
// its own.
[[noreturn]] void EndOnBreak();
// A routine to run instead of the plain end when Ctrl-C ends the program
// (the selection list frees its terminal); it ends the program itself.
void SetBreakEnd(void (*end)());

// The unhandled-error report: "Error " + code, then "Line number =" + line
// when the line is not 0; exit code 3.
[[noreturn]] void UnhandledError(const RtError& e);

// Arms the program-level error handler: on an error no other trap catches,
// ErrorCode := the code, TransferText1/TransferCode := STR$ of the program's
// two working values, ErrorLine := the line, and ":QXTRAP" is chained. When
// that chain fails and `guarded`, prints an empty line and code +
// " ERROR IN LINE " + line, waits for a key and ends; otherwise ends at once.
void ArmProgramErrorHandler(std::function<double()> value1 = {}, std::function<double()> value2 = {},
                            bool guarded = true);
void DisarmProgramErrorHandler();

// A program of a terminal's work needs the common block the start of work
// fills. Started by hand without one, it says how work is started ("start
// work on a terminal with QXSTART n"), with `what` it is, and ends (exit 1).
inline constexpr std::string_view kStartOfWorkHint =
    "start work on a terminal with QXSTART n (n: the terminal's number), in the installation directory";
void RequireCommonBlock(std::string_view what = "a program of the selection list");
// The same message for a program that other programs start (the pick list,
// help), found started by hand; ends (exit 1).
[[noreturn]] void SayHowWorkIsStarted(std::string_view what);

// The station number: VAL of the block's TerminalNumber, its one source.
int Station();

// Free bytes of working memory, for the "DUMP" displays (what the system can
// still give the program; 0 when that cannot be told).
long long FreeMemoryBytes();

// A pause of TimingFactor x k rounds: that many milliseconds.
void Pause(double k);

}  // namespace qx
