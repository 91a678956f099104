// Run-time errors: two-letter codes raised as exceptions, caught by traps.
//
// Every code is one value of `Err`; its two letters and its text stand in
// one table (kErrorTable) and nowhere else. A raise records the caller's
// statement line and source file (the Loc default argument): a layer routine
// that can raise takes `Loc loc = Loc::current()` and passes it on, so the
// error names the program's line, not the layer's.
#pragma once
#include <exception>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace qx {

using Loc = std::source_location;

enum class Err : unsigned char {
    NF,  // file number out of range
    FU,  // file not open
    DF,  // file number already in use
    BN,  // wrong buffer count
    OE,  // a file could not be opened
    ME,  // a file could not be created
    CU,  // close of a file that is not open
    CE,  // a file could not be closed
    RU,  // record number on a sequential file
    RI,  // record number 0
    ER,  // record text too long
    RE,  // read past the end of a record
    EF,  // end of data
    DW,  // disk read or write failed
    WR,  // write into a file being read
    SL,  // string too long
    TM,  // values do not match the type string
    NN,  // number mask without digits
    CH,  // a program could not be started
    DC,  // a chain of records is damaged
    FC,  // a program was called with a hand-over it does not know
    OM,  // out of memory
    IE,  // an internal fault of the program (a failed check of the library)
};

struct ErrorInfo {
    Err code;
    std::string_view letters;
    std::string_view text;
};

inline constexpr ErrorInfo kErrorTable[] = {
    {Err::NF, "NF", "file number out of range"},
    {Err::FU, "FU", "file not open"},
    {Err::DF, "DF", "file number already in use"},
    {Err::BN, "BN", "wrong buffer count"},
    {Err::OE, "OE", "a file could not be opened"},
    {Err::ME, "ME", "a file could not be created"},
    {Err::CU, "CU", "close of a file that is not open"},
    {Err::CE, "CE", "a file could not be closed"},
    {Err::RU, "RU", "record number on a sequential file"},
    {Err::RI, "RI", "record number 0"},
    {Err::ER, "ER", "record text too long"},
    {Err::RE, "RE", "read past the end of a record"},
    {Err::EF, "EF", "end of data"},
    {Err::DW, "DW", "disk read or write failed"},
    {Err::WR, "WR", "write into a file being read"},
    {Err::SL, "SL", "string too long"},
    {Err::TM, "TM", "values do not match the type string"},
    {Err::NN, "NN", "number mask without digits"},
    {Err::CH, "CH", "a program could not be started"},
    {Err::DC, "DC", "a chain of records is damaged"},
    {Err::FC, "FC", "a program was called with a hand-over it does not know"},
    {Err::OM, "OM", "out of memory"},
    {Err::IE, "IE", "internal fault of the program"},
};

// The two letters ("EF") and the text of a code.
std::string_view Letters(Err code);
std::string_view Describe(Err code);
// The code of two letters, if it is one (the error report reads ErrorCode).
std::optional<Err> ErrFromLetters(std::string_view letters);

// A run-time error: its code, the file number it concerns (0 when none), the
// statement line and the source file of the statement that failed.
class RtError : public std::exception {
public:
    RtError(Err code, int file, int line, std::string source = {});
    Err code() const { return code_; }
    std::string_view letters() const { return Letters(code_); }
    int file() const { return file_; }
    int line() const { return line_; }
    // The source file's name without its directories (for the error log);
    // for a fault that was no run-time error, what the library said.
    const std::string& source() const { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }
    // What the error concerns, for the reports (a file refused); often empty.
    const std::string& detail() const { return detail_; }
    void set_detail(std::string d) { detail_ = std::move(d); }

private:
    std::string detail_;
    Err code_;
    int file_;
    int line_;
    std::string source_;
    std::string what_;
};

// Raises `code`; the statement line and source are the caller's.
[[noreturn]] void Raise(Err code, int file = 0, Loc loc = Loc::current());
// The same with an explicit line (0 = before the first statement).
[[noreturn]] void RaiseAtLine(Err code, int file, int line, Loc loc = Loc::current());
// Raises `e` again as raised by the statement at `loc` (a layer routine whose
// parts report their own lines).
[[noreturn]] void RaiseAgainAt(const RtError& e, Loc loc);
// Runs `body`; an error it raises is raised again at `loc`: the form of a
// layer routine whose parts report their own lines.
template <class F>
decltype(auto) AtCallersLine(const Loc& loc, F&& body)
{
    try {
        return body();
    } catch (const RtError& e) {
        RaiseAgainAt(e, loc);
    }
}

// Raises `code` with a text that names what it concerns.
[[noreturn]] void RaiseWithDetail(Err code, int file, std::string detail, Loc loc = Loc::current());

// ERL and ERR$: line and code of the last error a trap caught (0 / "" if none).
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

// Runs `body` with an any-error trap: returns the caught error's code, or
// nothing when the body completed.
template <class F>
std::optional<Err> TrapAny(F&& body)
{
    try {
        body();
        return std::nullopt;
    } catch (const RtError& e) {
        NoteTrapped(e);
        return e.code();
    }
}

}  // namespace qx
