// Program start-up and end, error reports and the hand-over of an error to
// the error-report program.
#include "common/runtime.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/locks.h"
#include "common/numfmt.h"
#include "common/recfile.h"
#include "common/screen.h"
#include "common/session.h"
#include "common/strings.h"
#include "common/terminal.h"

namespace qx {

namespace {

std::string g_name;
std::string g_tail;

struct Handler {
    bool armed = false;
    bool guarded = true;
    std::function<double()> v1, v2;
};
Handler g_handler;

// An error ends the program: the locks it still holds stay taken, for the
// lock reset (QXRESET); the program may have stopped half-way through a group
// of changes, and no other station may take them as if it had finished.
void LeaveTheLocksOfAFailedProgram() { LeaveHeldLocks(); }

[[noreturn]] void RunProgramErrorHandler(const RtError& e)
{
    LeaveTheLocksOfAFailedProgram();
    Handler h = g_handler;
    g_handler.armed = false;  // an error inside the handler is not handled again
    NoteTrapped(e);
    ChainCommon& b = Block();
    b.ErrorCode = std::string(e.letters());
    try {
        b.TransferText1 = Str(h.v1 ? h.v1() : 0.0);
        b.TransferCode = Str(h.v2 ? h.v2() : 0.0);
    } catch (...) {
        b.TransferText1 = b.TransferCode = "0";
    }
    b.ErrorLine = e.line();
    // For other errors the slot of the missing program carries the error's
    // detail (a file refused) to the report.
    if (e.code() != Err::CH) SetChainMissingProgram(e.detail());
    SetChainErrorSource(e.source());
    // Chain comes back only by raising; the fallback runs after the catch, so
    // End does not leave with the chain's error still being handled.
    try {
        Chain(":QXTRAP");
    } catch (const RtError&) {
    }
    if (h.guarded) {
        if (PrinterIsOn()) PrinterOff();
        PrintLine();
        PrintLine(b.ErrorCode + " ERROR IN LINE " + Str(b.ErrorLine));
        if (!e.detail().empty()) PrintLine(ShownText(e.detail()));
        GetKey();
    }
    End(kExitUnhandledError);
}

}  // namespace

const std::string& ProgramName() { return g_name; }
const std::string& CommandTail() { return g_tail; }

int Main(int argc, char** argv, std::string_view name, const std::function<void()>& body)
{
    g_name = std::string(name);
    g_tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) g_tail += ' ';
        g_tail += argv[i];
    }
    // The files the system makes are the practice's: its staff share them
    // through the installation's group, nobody else may read them.
    ::umask(kPracticeUmask);
    LoadCommonBlockFromEnvironment();
    AdoptSessionFromEnvironment();
    TerminalRawMode();
    std::optional<RtError> failed;
    try {
        body();
    } catch (const RtError& e) {
        failed = e;
    } catch (const std::bad_alloc&) {
        failed.emplace(Err::OM, 0, 0, "out of memory");
    } catch (const std::filesystem::filesystem_error& e) {
        failed.emplace(Err::DW, 0, 0, e.what());
    } catch (const std::exception& e) {
        // A fault of the program itself (a failed library check such as
        // out_of_range): reported and logged like any error, never an abort.
        failed.emplace(Err::IE, 0, 0, e.what());
    } catch (...) {
        failed.emplace(Err::IE, 0, 0, "unknown exception");
    }
    // Handled after the catch: the handler and the report leave by exit,
    // which must not find an exception still being handled (its object would
    // never be freed).
    if (failed) {
        if (g_handler.armed) RunProgramErrorHandler(*failed);
        UnhandledError(*failed);
    }
    End(0);
}

void End(int exitCode)
{
    GiveBackHeldLocks();
    if (PrinterIsOn()) PrinterOff();
    // The last program of a terminal's work ends: the terminal is free.
    if (SessionHeld()) EndTerminalWork();
    Flush();
    CloseAllFiles();
    TerminalRestore();
    std::exit(exitCode);
}

namespace {
void (*g_breakEnd)() = nullptr;
}  // namespace

void SetBreakEnd(void (*end)()) { g_breakEnd = end; }

void EndOnBreak()
{
    if (PrinterIsOn()) PrinterOff();
    if (Pos() > 1) NewLine();
    EndTerminalWork();
    if (g_breakEnd) g_breakEnd();
    End();
}

void UnhandledError(const RtError& e)
{
    LeaveTheLocksOfAFailedProgram();
    if (PrinterIsOn()) PrinterOff();
    PrintLine("Error " + std::string(e.letters()));
    if (e.line() != 0) PrintLine("Line number =" + PrintNumber(static_cast<long long>(e.line())));
    if (!e.detail().empty()) PrintLine(ShownText(e.detail()));
    End(kExitUnhandledError);
}

void ArmProgramErrorHandler(std::function<double()> value1, std::function<double()> value2, bool guarded)
{
    g_handler.armed = true;
    g_handler.guarded = guarded;
    g_handler.v1 = std::move(value1);
    g_handler.v2 = std::move(value2);
}

void DisarmProgramErrorHandler() { g_handler.armed = false; }

void RequireCommonBlock(std::string_view what)
{
    if (!Block().Filled()) SayHowWorkIsStarted(what);
}

void SayHowWorkIsStarted(std::string_view what)
{
    PrintLine(g_name + " is " + std::string(what) + ".");
    PrintLine("It is not started by hand: " + std::string(kStartOfWorkHint) + ".");
    End(1);
}

int Station() { return ValInt(Block().TerminalNumber); }

long long FreeMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long long kb = 0;
        if (fields >> key >> kb && key == "MemAvailable:") return kb * 1024;
    }
    return 0;
}

void Pause(double k)
{
    // At most a day: a damaged factor neither hangs the terminal for ever nor
    // overflows the conversion.
    constexpr double kLongestPauseMs = 86400e3;
    double ms = std::min(Block().TimingFactor * k, kLongestPauseMs);
    Flush();
    if (ms >= 1) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(ms)));
}

}  // namespace qx
