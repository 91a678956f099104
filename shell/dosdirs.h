// The drives and directories of a command loop (QXSC, the selection
// list's SC): a change of directory made by a command cannot outlive that
// command, so "CD" and a drive change ("B:") are done here, in the program
// itself. Drive X is the directory X of the installation directory, each
// drive keeps its own current directory, as on DOS, and ".." never leaves
// the top of a drive. The prompt is the current drive, ":\", the directory
// within the drive and ">"; outside the drives' directories it is the
// directory's path and ">".
#pragma once
#include <string>

namespace qx {

// Starts the loop's drives in `home`, the installation directory.
void BeginDosDirectories(const std::string& home);
// The prompt for the current directory.
std::string DosPrompt();
// Does `line` when it is "CD ..." or a drive change and says true; false
// for every other command.
bool DoDirectoryCommand(const std::string& line);

}  // namespace qx
