#include "common/errors.h"

namespace qx {

namespace {
int g_line = 0;
int g_erl = 0;
std::string g_err;
}  // namespace

RtError::RtError(std::string code, int file, int line)
    : code_(std::move(code)), file_(file), line_(line)
{
    what_ = "run-time error " + code_ + " in line " + std::to_string(line_);
    if (file_ != 0) what_ += " on file " + std::to_string(file_);
}

void Raise(std::string_view code, int file, Loc loc)
{
    RaiseAtLine(code, file, static_cast<int>(loc.line()));
}

void RaiseAtLine(std::string_view code, int file, int line)
{
    g_line = line;
    throw RtError(std::string(code), file, line);
}

void RaiseWithDetail(std::string_view code, int file, std::string detail, Loc loc)
{
    g_line = static_cast<int>(loc.line());
    RtError e(std::string(code), file, g_line);
    e.set_detail(std::move(detail));
    throw e;
}

void Statement(Loc loc) { g_line = static_cast<int>(loc.line()); }
void SetStatementLine(int line) { g_line = line; }
int CurrentLine() { return g_line; }

int Erl() { return g_erl; }
std::string ErrCode() { return g_err; }

void NoteTrapped(const RtError& e)
{
    g_erl = e.line();
    g_err = e.code();
}

bool IsFileTrap(const RtError& e, int fileNo)
{
    if (e.file() != fileNo || fileNo == 0) return false;
    const std::string& c = e.code();
    return c == "EF" || c == "OE" || c == "ME";
}

}  // namespace qx
