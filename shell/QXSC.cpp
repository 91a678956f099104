// QXSC: the system-command shell started on F10. Each line typed is run
// through the command interpreter named by COMSPEC; an empty line ends.
//
// "CD" and a drive change ("B:") are done by QXSC itself (shell/dosdirs.h);
// the installation directory is the directory QXSC started in.
//
// Started from a field, it writes over its caller's screen: on an ANSI
// terminal (SYSPAR's cursor lead-in) it works on the terminal's alternate
// screen; on another terminal it begins on a line of its own. Either way its
// caller draws its screen again when it ends.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/console.h"
#include "common/runprog.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/strings.h"
#include "shell/dosdirs.h"
#include "shell/sysparam.h"

namespace {

std::string CurrentDirectory()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

// True when SYSPAR names an ANSI terminal (no SYSPAR, or one that cannot be
// read: false).
static bool SysparNamesAnsiTerminal()
{
    qx::SysParams p;
    int read = 0;
    qx::TrapAny([&] { read = qx::ReadSysParams(p); });
    return read >= 2 && p.cursorLeadIn == "ANSI";
}

int main(int argc, char** argv)
{
    return qx::Main(argc, argv, "QXSC", [] {
        const std::string home = CurrentDirectory();
        qx::BeginDosDirectories(home);
        if (SysparNamesAnsiTerminal()) {
            qx::UseAlternateScreen();
            qx::Print("\x1b[H\x1b[2J");
        } else {
            qx::PrintLine();
        }
        const char* interpreter = std::getenv("COMSPEC");
        const bool comspecSet = interpreter && *interpreter;
        const bool haveInterpreter = comspecSet && qx::CommandInterpreterFound();
        const auto err = qx::TrapAny([&] {
            for (;;) {
                const std::string line = qx::Trim(qx::InputLine(qx::DosPrompt()));
                if (line.empty()) break;
                if (qx::DoDirectoryCommand(line)) continue;
                if (!comspecSet)
                    qx::PrintLine("No command interpreter: COMSPEC is not set");
                else if (!haveInterpreter)
                    qx::PrintLine("No command interpreter: COMSPEC names no program that can be "
                                  "started");
                else
                    qx::RunCommandLine(line);
            }
        });
        if (err) {
            qx::PrintLine(std::string(qx::Letters(*err)) + " ERROR IN LINE " + qx::Str(qx::Erl()) +
                          "( Press any key to contine )");
            qx::GetKey();
        }
        // Back to the drive and directory it started in.
        std::error_code ec;
        std::filesystem::current_path(home, ec);
        qx::LeaveAlternateScreen();
        qx::End();
    });
}
