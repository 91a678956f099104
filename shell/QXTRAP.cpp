// QXTRAP, the error report. A program whose run-time error none of its traps
// caught chains here with ErrorCode, ErrorLine, TransferText1 and
// TransferCode set (the program's two working values) and ProgramCode as the
// selection list left it. The report shows them, names a program that a
// chain could not start, appends one line to the error log ":ERRORLOG" on
// the system-file drive and, on RETURN, chains ":QXMSLT".
//
// It never loops: when the failing program was the selection list itself
// (it would fail again at once; a menu target it could not start is not
// such a failure, and the report goes back to it), when the program a chain
// could not start was the selection list, or when the block is empty
// (WorkDate not 6 characters: a program run from the prompt), it ends on
// RETURN instead, with exit code 3 (the work on the terminal ended on an
// error; the terminal is then marked out of use). A chain to ":QXMSLT" that
// fails ends the same way. The report arms no error handler of its own: an
// error here must not chain to itself.
//
// The log line is a record line: the host's date and time, WorkDate, the
// station, the failing program, ProgramCode, the error code, the line, the
// two values, the program that was not installed and the source file of the
// failing statement. The security code and the other items of the block are
// never written.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "common/chain.h"
#include "common/console.h"
#include "common/files.h"
#include "common/drives.h"
#include "common/keys.h"
#include "common/locks.h"
#include "common/recfile.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"

namespace {

constexpr int kEndedExit = qx::kExitUnhandledError;
constexpr std::size_t kShownLength = 60;

// The text of a code the block holds ("" for letters that name no code).
std::string_view Describe(std::string_view letters)
{
    const auto code = qx::ErrFromLetters(letters);
    return code ? qx::Describe(*code) : std::string_view();
}

// A value from the block as it may be shown (as any stored text) or logged
// (control characters and double quotes become "?"); long values are cut.
std::string Clean(std::string_view v, bool forLog)
{
    if (!forLog) return qx::ShownText(v.substr(0, kShownLength));
    std::string out;
    for (char ch : v.substr(0, kShownLength)) {
        unsigned char c = static_cast<unsigned char>(ch);
        out += (c < 32 || c == 127 || c == '"') ? '?' : ch;
    }
    return out;
}

std::string HostTime()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string LogName()
{
    return qx::OnDrive(qx::Drive::SystemFiles, ":ERRORLOG");
}

// Appends the report's line with one write, so that reports of several
// stations never mix. False when the log cannot be written.
bool AppendToLog(const std::string& program, const std::string& missing)
{
    const qx::ChainCommon& b = qx::Block();
    std::string line;
    const auto err = qx::TrapAny([&] {
        line = qx::EncodeFields(
            "sssssslssss",
            {HostTime(), Clean(b.WorkDate, true), Clean(b.TerminalNumber, true),
             Clean(program, true), Clean(b.ProgramCode, true), Clean(b.ErrorCode, true),
             b.ErrorLine, Clean(b.TransferText1, true), Clean(b.TransferCode, true),
             Clean(missing, true), Clean(qx::ChainErrorSource(), true)});
    });
    if (err) return false;
    line += "\r\n";
    const std::string path = qx::HostPath(LogName());
    if (path.empty()) return false;
    int fd = qx::CreateRegularFile(path, O_WRONLY | O_APPEND, false);
    if (fd < 0) return false;
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (::close(fd) != 0) ok = false;
    return ok;
}

// Shows one line of the report: at its place on a terminal the block
// describes, as a plain line otherwise (a prompt keeps the cursor behind it).
void Show(bool addressed, int row, std::string_view text, bool prompt = false)
{
    if (addressed) {
        qx::PositionCursorAt(row, 10);
        qx::Print(text);
    } else if (prompt) {
        qx::Print(text);
    } else {
        qx::PrintLine(text);
    }
}


bool SameName(std::string_view a, std::string_view b) { return qx::UCase(a) == qx::UCase(b); }

// The work on the terminal ends here: the terminal is marked out of use in
// ":LKFILE", as the selection list's exit does, or its next start would be
// refused until every terminal is reset. Locks the failing program held stay
// as they were. Nothing is done without a station or without the file.
[[noreturn]] void EndTheWork()
{
    const qx::ChainCommon& b = qx::Block();
    const int station = qx::ValInt(b.TerminalNumber);
    if (b.Filled() && station > 0)
        qx::TrapAny([&] {
            if (qx::FileExists(qx::OnDrive(qx::Drive::SystemFiles, qx::kTerminalFile)))
                qx::MarkTerminal(station, 0);
        });
    qx::PrintLine();
    qx::End(kEndedExit);
}

}  // namespace

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXTRAP", [] {
        qx::ChainCommon& b = qx::Block();
        const bool filled = b.Filled();
        const std::string program = qx::ChainedFrom();
        const std::string missing =
            b.ErrorCode == qx::Letters(qx::Err::CH) ? qx::ChainMissingProgram() : std::string();
        const std::string detail =
            b.ErrorCode == qx::Letters(qx::Err::CH) ? std::string() : qx::ChainErrorDetail();
        // The selection list failing on its own would fail again; its chain
        // to a menu target that is not installed goes back to it.
        const bool menuFailed =
            SameName(missing, "QXMSLT") || (SameName(program, "QXMSLT") && missing.empty());
        const bool goBack = filled && !menuFailed;

        if (filled) {
            qx::ClearScreen();
            qx::PositionCursorAt(2, 25);
            qx::Print("E R R O R   R E P O R T");
            qx::PositionCursorAt(3, 25);
            qx::Print(std::string(23, '-'));
        } else {
            qx::PrintLine();
            qx::PrintLine("ERROR REPORT");
        }
        std::string programLine = "Program:     " + (program.empty() ? "unknown" : Clean(program, false));
        if (!b.ProgramCode.empty()) programLine += "   (code " + Clean(b.ProgramCode, false) + ")";
        Show(filled, 5, programLine);
        std::string errorLine = "Error:       " + Clean(b.ErrorCode, false);
        if (auto d = Describe(b.ErrorCode); !d.empty()) errorLine += " - " + std::string(d);
        Show(filled, 6, errorLine);
        Show(filled, 7, "Line:        " + std::to_string(b.ErrorLine));
        Show(filled, 8,
             "Values:      " + Clean(b.TransferText1, false) + "   " + Clean(b.TransferCode, false));
        if (!missing.empty())
            Show(filled, 10, "The program " + Clean(missing, false) + " is not installed.");
        else if (!detail.empty())
            Show(filled, 10, Clean(detail, false));

        const bool logged = AppendToLog(program, missing.empty() ? detail : missing);
        Show(filled, 12, logged ? "This report was added to the error log."
                                : "This report could not be added to the error log.");
        if (!filled)
            Show(filled, 14, "The program was not started from the selection list: it ends here.");
        else if (menuFailed)
            Show(filled, 14, "The selection list itself cannot run: the work on this terminal ends.");
        Show(filled, 16,
             goBack ? "Press RETURN to go back to the selection list: " : "Press RETURN to end: ", true);
        qx::WaitForReturn();
        if (!goBack) EndTheWork();
        qx::TrapAny([] { qx::Chain(":QXMSLT"); });
        // Only a failed chain comes back here.
        qx::PositionCursorAtAndClearLine(16, 0);
        qx::PositionCursorAt(16, 10);
        qx::Print("The selection list QXMSLT is not installed. Press RETURN to end: ");
        qx::WaitForReturn();
        EndTheWork();
    });
}
