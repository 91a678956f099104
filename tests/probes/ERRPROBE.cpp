// Test-only program that fails so as to reach the error report. Installed
// under any name (it calls itself by its file name, so a chain from it says
// that name); it arms the program-level error handler with the working
// values 12.5 and -3 and then, by its first argument:
//   oe (or none)  opens the missing "A:MISSING" (error "OE")
//   chain NAME    chains NAME, which is not installed (error "CH")
// It prints "LINE=n" with the line of the failing statement first.
#include <string>

#include "common/chain.h"
#include "common/console.h"
#include "common/recfile.h"
#include "common/runtime.h"

namespace {

std::string NameFromArgv0(const char* argv0)
{
    std::string n = argv0 && *argv0 ? argv0 : "ERRPROBE";
    auto slash = n.rfind('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    return n.empty() ? "ERRPROBE" : n;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = NameFromArgv0(argv[0]);
    return qx::Main(argc, argv, name, [&] {
        const std::string what = argc > 1 ? argv[1] : "oe";
        qx::ArmProgramErrorHandler([] { return 12.5; }, [] { return -3.0; });
        if (what == "chain") {
            qx::PrintLine("LINE=" + std::to_string(__LINE__ + 1));
            qx::Chain(argc > 2 ? argv[2] : ":QXNOPE");
        } else {
            qx::PrintLine("LINE=" + std::to_string(__LINE__ + 1));
            qx::OpenRecordFile("A:MISSING", 10, 3);
        }
    });
}
