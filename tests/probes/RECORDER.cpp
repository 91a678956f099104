// The recording double: installed under the name of a program that a test
// does not run for real (QXTRAP, QXMSLT, QXHELP ...), it records what it was
// started with and ends. It appends one entry to "RECORDED." + its name in
// the installation directory: the common block with the caller and the
// missing program of the chain that started it, its arguments and, when its
// first argument is a station number whose "TMPV" file exists, the caller
// state record read from that file (which is deleted, as the real programs
// do). Exit code 0, or the value of QXT_EXIT_<name> when that is set.
//
// Entry format (read by the harness): "QXREC\n", then fields
// "<length>\n<bytes>\n": "1"/"0" (a block was passed), the encoded block, the
// number of arguments, each argument, then "1" + the encoded caller state
// block + CallerPatient (%.17g) + HelpKey, or "0".
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/recfile.h"
#include "common/runtime.h"

namespace {

std::string NameFromArgv0(const char* argv0)
{
    std::string n = argv0 && *argv0 ? argv0 : "RECORDER";
    auto slash = n.rfind('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    if (n.size() > 4) {
        std::string ext = n.substr(n.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext == ".EXE" || ext == ".COM") n.resize(n.size() - 4);
    }
    return n.empty() ? "RECORDER" : n;
}

void AddField(std::string& out, const std::string& v)
{
    out += std::to_string(v.size());
    out += '\n';
    out += v;
    out += '\n';
}

bool AllDigits(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string name = NameFromArgv0(argv[0]);
    const char* passed = std::getenv("QX_COMMON");
    const bool received = passed && *passed;
    return qx::Main(argc, argv, name, [&] {
        std::vector<std::string> args(argv + 1, argv + argc);
        std::optional<qx::CallerStateRecord> state;
        if (!args.empty() && AllDigits(args[0]) && qx::FileExists("TMPV" + args[0]))
            qx::TrapAny([&] { state = qx::ReadCallerState(args[0]); });

        std::string entry = "QXREC\n";
        AddField(entry, received ? "1" : "0");
        AddField(entry, qx::EncodeCommonBlock(qx::Block(), qx::ChainedFrom(), qx::ChainMissingProgram(), {},
                                              qx::ChainErrorSource()));
        AddField(entry, std::to_string(args.size()));
        for (const auto& a : args) AddField(entry, a);
        if (state) {
            AddField(entry, "1");
            AddField(entry, qx::EncodeCommonBlock(state->block, ""));
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", state->CallerPatient);
            AddField(entry, buf);
            AddField(entry, state->HelpKey);
        } else {
            AddField(entry, "0");
        }
        const std::string file = "RECORDED." + name;
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        bool written = fd >= 0 && ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
        if (fd >= 0) ::close(fd);
        if (!written) {
            std::fprintf(stderr, "RECORDER: cannot write %s\n", file.c_str());
            qx::End(1);
        }
        const char* code = std::getenv(("QXT_EXIT_" + name).c_str());
        qx::End(code ? std::atoi(code) : 0);
    });
}
