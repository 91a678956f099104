/*
 * Turns error codes into exceptions that carry the place of the failing statement, and keeps the
 * line and letters of the last trapped one. The Raise functions build the RtError from the
 * caller's Loc; the trap templates of the header call IsFileTrap and NoteTrapped to decide on it
 * and record it.
 */
#include "common/errors.h"

namespace qx {

namespace {
int g_erl = 0;
std::string g_err;

constexpr bool TableInCodeOrder()
{
    std::size_t i = 0;
    for (const ErrorInfo& e : kErrorTable)
        if (static_cast<std::size_t>(e.code) != i++) return false;
    // Catches a table that is too short: IE is 22, so 23 rows are needed. IE has to stay the last
    // code for this to hold.
    return i == static_cast<std::size_t>(Err::IE) + 1;
}
static_assert(TableInCodeOrder(), "kErrorTable holds every code once, in the order of Err");

// Indexes by the code's value without a search, which is why the order of the table is checked at
// compile time.
const ErrorInfo& Info(Err code) { return kErrorTable[static_cast<std::size_t>(code)]; }

std::string BaseName(const char* path)
{
    std::string_view p = path ? path : "";
    const auto slash = p.rfind('/');
    return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}
}  // namespace

std::string_view Letters(Err code) { return Info(code).letters; }
std::string_view Describe(Err code) { return Info(code).text; }

std::optional<Err> ErrFromLetters(std::string_view letters)
{
    for (const ErrorInfo& e : kErrorTable)
        if (e.letters == letters) return e.code;
    return std::nullopt;
}

RtError::RtError(Err code, int file, int line, std::string source)
    : code_(code), file_(file), line_(line), source_(std::move(source))
{
    what_ = "run-time error " + std::string(Letters(code_)) + " in line " + std::to_string(line_);
    if (file_ != 0) what_ += " on file " + std::to_string(file_);
}

void Raise(Err code, int file, Loc loc)
{
    throw RtError(code, file, static_cast<int>(loc.line()), BaseName(loc.file_name()));
}

void RaiseAtLine(Err code, int file, int line, Loc loc)
{
    throw RtError(code, file, line, BaseName(loc.file_name()));
}

void RaiseAgainAt(const RtError& e, Loc loc)
{
    // A new object is needed because line and source are fixed at construction and are already
    // worked into the what() text. The constructor takes no detail, so that is carried over
    // separately.
    RtError at(e.code(), e.file(), static_cast<int>(loc.line()), BaseName(loc.file_name()));
    at.set_detail(e.detail());
    throw at;
}

void RaiseWithDetail(Err code, int file, std::string detail, Loc loc)
{
    RtError e(code, file, static_cast<int>(loc.line()), BaseName(loc.file_name()));
    e.set_detail(std::move(detail));
    throw e;
}

int Erl() { return g_erl; }
std::string ErrCode() { return g_err; }

void NoteTrapped(const RtError& e)
{
    g_erl = e.line();
    g_err = std::string(e.letters());
}

bool IsFileTrap(const RtError& e, int fileNo)
{
    // File number 0 stands for no file, so a trap for 0 catches nothing, even though errors
    // without a file also carry 0.
    if (e.file() != fileNo || fileNo == 0) return false;
    return e.code() == Err::EF || e.code() == Err::OE || e.code() == Err::ME;
}

}  // namespace qx
