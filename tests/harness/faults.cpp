// Interrupted runs: file snapshots and the sweep over every write of a
// scripted program.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/harness.h"

namespace fs = std::filesystem;

namespace qxt {

namespace {

// Drives the script; false (with the failure in `why`) at the first step
// that does not come.
bool Drive(Process& p, const std::vector<Step>& steps, std::string& why)
{
    // Each line is typed only after its wait succeeds, so no keys are sent ahead to a program that
    // has stopped or is showing something else.
    for (const Step& s : steps) {
        ::testing::AssertionResult r = s.await.empty() ? p.WaitForInput() : p.WaitFor(s.await);
        if (!r) {
            why = r.message();
            return false;
        }
        p.Enter(s.line);
    }
    return true;
}

std::unique_ptr<Installation> Fresh(const FaultCase& c)
{
    // An unset list installs every built program, while a set but empty one installs none. The
    // fixture runs after this, so it can replace or remove programs.
    auto inst = c.programs ? std::make_unique<Installation>(*c.programs) : std::make_unique<Installation>();
    if (c.fixture) c.fixture(*inst);
    return inst;
}

RunOptions WithFault(const FaultCase& c, std::string value)
{
    RunOptions o = c.opts;
    o.env.emplace_back("QX_FAULT", std::move(value));
    return o;
}

}  // namespace

::testing::AssertionResult Follow(Process& p, const std::vector<Step>& steps)
{
    std::string why;
    if (Drive(p, steps, why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

Files Snapshot(const Installation& inst)
{
    Files out;
    std::error_code ec;
    const fs::path root = inst.Dir();
    // With the error_code overloads a failed step ends the walk instead of throwing, and the files
    // gathered so far are returned.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st{};
        // lstat looks at the link itself, so a symbolic link to a regular file is skipped too.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::ifstream f(it->path(), std::ios::binary);
        out[it->path().lexically_relative(root).string()] =
            std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    return out;
}

std::string FileDifferences(const Files& expected, const Files& actual)
{
    std::string out;
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it == actual.end()) {
            out += name + ": missing\n";
            continue;
        }
        if (it->second == bytes) continue;
        // If one file is a prefix of the other, i stops at the shorter size: "abc" against "abcd"
        // reports byte 3 (sizes 3 and 4).
        std::size_t i = 0;
        while (i < bytes.size() && i < it->second.size() && bytes[i] == it->second[i]) ++i;
        out += name + ": differs at byte " + std::to_string(i) + " (sizes " +
               std::to_string(bytes.size()) + " and " + std::to_string(it->second.size()) + ")\n";
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name)) out += name + ": not expected\n";
    return out;
}

FaultSweep RunAtEveryWrite(const FaultCase& c, Fault fault,
                           const std::function<void(const FaultRun&)>& check)
{
    FaultSweep sweep;
    {
        std::unique_ptr<Installation> inst = Fresh(c);
        sweep.before = Snapshot(*inst);
        // The count goes outside the installation directory, so it does not turn up in the
        // reference snapshot.
        const std::string counter = inst->Scratch() + "/writes";
        Process p = inst->Start(c.program, WithFault(c, "count:" + counter));
        std::string why;
        if (!Drive(p, c.steps, why)) {
            // Returning here leaves writes at -1, and no interrupted run is started.
            ADD_FAILURE() << "the uninterrupted run of " << c.program << " did not follow its script: " << why;
            return sweep;
        }
        sweep.exit = p.Wait();
        sweep.reference = Snapshot(*inst);
        std::ifstream f(counter);
        int n = 0;
        // Without a readable number the count is 0, so the loop below does nothing and check is
        // never called.
        sweep.writes = (f >> n) ? n : 0;
    }
    for (int k = 1; k <= sweep.writes; ++k) {
        // With parts = 3 and part = 1 this keeps k = 2, 5, 8 and so on.
        if (c.parts > 1 && (k - 1) % c.parts != c.part) continue;
        SCOPED_TRACE(std::string(fault == Fault::kKill ? "killed" : "failed") + " at write " +
                     std::to_string(k) + " of " + std::to_string(sweep.writes));
        // Declared before p, so p is destroyed first and its session ended before the directory is
        // removed.
        std::unique_ptr<Installation> inst = Fresh(c);
        Process p = inst->Start(c.program, WithFault(c, (fault == Fault::kKill ? "kill:" : "fail:") +
                                                            std::to_string(k)));
        std::string ignored;
        // A script cut short is expected here; Wait below records how the program ended.
        Drive(p, c.steps, ignored);
        FaultRun run;
        run.k = k;
        run.fault = fault;
        run.exit = p.Wait();
        // A time-out also ends the program with SIGKILL, so timedOut tells the harness's kill from
        // the hook's.
        run.killed = run.exit.signal == SIGKILL && !run.exit.timedOut;
        // Borrowed: the installation is gone after this pass, so check must not keep the pointer.
        run.inst = inst.get();
        run.before = &sweep.before;
        run.reference = &sweep.reference;
        run.screen = p.screen().Dump();
        check(run);
    }
    return sweep;
}

}  // namespace qxt
