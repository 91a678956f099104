// Run-time errors: two-letter codes raised as exceptions, caught by traps.
#pragma once
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace qx {

using Loc = std::source_location;

// A run-time error: its two-letter code, the file number it concerns (0 when
// none) and the source line of the statement that failed.
class RtError : public std::exception {
public:
    RtError(std::string code, int file, int line);
    const std::string& code() const { return code_; }
    int file() const { return file_; }
    int line() const { return line_; }
    const char* what() const noexcept override { return what_.c_str(); }
    // What the error concerns, for the reports (a file refused); often empty.
    const std::string& detail() const { return detail_; }
    void set_detail(std::string d) { detail_ = std::move(d); }

private:
    std::string detail_;
    std::string code_;
    int file_;
    int line_;
    std::string what_;
};

// Raises `code`; the statement line is the caller's source line.
[[noreturn]] void Raise(std::string_view code, int file = 0, Loc loc = Loc::current());
[[noreturn]] void RaiseAtLine(std::string_view code, int file, int line);
// Raises `code` with a text that names what it concerns.
[[noreturn]] void RaiseWithDetail(std::string_view code, int file, std::string detail,
                                  Loc loc = Loc::current());

// Statement tracking. Every layer entry point records the caller's line; a
// program may record one itself. Line 0 is start-up before the first statement.
void Statement(Loc loc = Loc::current());
void SetStatementLine(int line);
int CurrentLine();

// ERL and ERR$: line and code of the last error a trap caught ("" / 0 if none).
int Erl();
std::string ErrCode();
void NoteTrapped(const RtError& e);

// True when `e` is one of the errors a trap armed for `fileNo` catches:
// "EF", "OE" or "ME" raised on that file number.
bool IsFileTrap(const RtError& e, int fileNo);

// Runs `body` with a trap armed for file `fileNo`. Returns true when the body
// completed, false when the file trap caught an error (ERL/ERR$ are set); every
// other error passes on to the enclosing (any-error) trap.
template <class F>
bool TrapFile(int fileNo, F&& body)
{
    try {
        body();
        return true;
    } catch (const RtError& e) {
        if (!IsFileTrap(e, fileNo)) throw;
        NoteTrapped(e);
        return false;
    }
}

// Runs `body` with an any-error trap: returns the caught error's code, or ""
// when the body completed.
template <class F>
std::string TrapAny(F&& body)
{
    try {
        body();
        return {};
    } catch (const RtError& e) {
        NoteTrapped(e);
        return e.code();
    }
}

}  // namespace qx
