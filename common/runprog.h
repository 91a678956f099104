// Starting separate executables and command lines, and waiting for them.
#pragma once
#include <string>
#include <string_view>

namespace qx {

// Starts the executable `name` ("A:QXHELP.EXE", ":QXSC", "ls") directly
// with one argument (none when empty) and waits. A name with a drive is
// looked for in that drive's directory; a name without one in the
// installation directory, then on PATH. Returns the exit status, or a
// positive error number (errno) when it could not be started. The terminal
// stays in raw mode for the child (a program of the system).
int RunProgram(std::string_view name, std::string_view argument);

// True when RunProgram would find the executable `name`.
bool ProgramFound(std::string_view name);

// Runs a command line through the command interpreter named by COMSPEC
// ("/C line", given as "-c line" to a POSIX shell). Returns as RunProgram;
// -1 when COMSPEC is not set. The command gets the user's terminal mode.
int RunCommandLine(std::string_view line);

// True when COMSPEC is set and names an executable RunCommandLine can start.
bool CommandInterpreterFound();

}  // namespace qx
