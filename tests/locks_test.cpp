// Group locks and ":LKFILE" as programs meet them, through the test program
// LOCKPROBE in a scratch installation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "common/locks.h"
#include "harness/harness.h"

namespace {

using qxt::Installation;
using qxt::RunOptions;

// A lock record as it lies on disk: the quoted holder padded to 8, CR LF.
std::string LockRecord(const std::string& holder)
{
    std::string r = "\"" + holder + "\"";
    r.resize(8, ' ');
    return r + "\r\n";
}

// An integer record of length 10.
std::string IntRecord(int v)
{
    std::string r = std::to_string(v);
    r.resize(8, ' ');
    return r + "\r\n";
}

RunOptions Station(const std::string& station, std::vector<std::string> args, int singleUser = 8,
                   const std::string& systemDrive = "A")
{
    RunOptions o;
    qx::ChainCommon b = qxt::DefaultBlock();
    b.SingleUser = singleUser;
    b.TerminalNumber = station;
    b.SystemFileDrive = systemDrive;
    o.block = b;
    o.args = std::move(args);
    return o;
}

int Count(const std::string& hay, const std::string& needle)
{
    int n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

std::unique_ptr<Installation> WithProbe()
{
    auto inst = std::make_unique<Installation>(std::vector<std::string>{});
    inst->InstallTestProgram("LOCKPROBE");
    return inst;
}

TEST(Locks, HeldByAnotherStationGivesUpAfter34Reads)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:PMSLOCK", LockRecord("2"));
    auto p = inst.Start("LOCKPROBE", Station("3", {"take", ":PMSLOCK", "PATIENT FILES"}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Count(p.Output(), "WAITING TO ACCESS PATIENT FILES - "), 34) << p.Report();
    EXPECT_TRUE(p.screen().Contains("UNSUCCESSFUL ACCESS TO PATIENT FILES")) << p.Report();
    EXPECT_NE(p.Output().find("TAKEN 0"), std::string::npos);
    EXPECT_EQ(p.Output().find("BECAUSE OF FORMS PRINTING"), std::string::npos);
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), LockRecord("2"));
    EXPECT_FALSE(inst.Exists("A:DUMY3"));
}

TEST(Locks, FormsPrinterHolderAddsTheNotice)
{
    for (const std::string holder : {"S", "I"}) {
        SCOPED_TRACE(holder);
        auto owner = WithProbe();
    Installation& inst = *owner;
        inst.WriteFile("A:ICDLOCK", LockRecord(holder));
        auto p = inst.Start("LOCKPROBE", Station("3", {"take", ":ICDLOCK", "ICD FILE"}));
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(Count(p.Output(), "WAITING TO ACCESS ICD FILE - "), 34);
        // All three lines stay readable on the screen.
        EXPECT_TRUE(p.screen().Contains("UNSUCCESSFUL ACCESS TO ICD FILE")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("BECAUSE OF FORMS PRINTING ON TERMINAL #1,")) << p.Report();
        EXPECT_TRUE(p.screen().Contains(" FILES CANNOT BE APPENDED TO.")) << p.Report();
        EXPECT_NE(p.Output().find("FILES CANNOT BE APPENDED TO. \x1b["), std::string::npos);
        EXPECT_EQ(inst.ReadFile("A:ICDLOCK"), LockRecord(holder));
    }
}

TEST(Locks, FreeOrOwnRecordIsTakenAtOnceOnTheSystemFileDrive)
{
    for (const std::string holder : {"0", "3"}) {
        SCOPED_TRACE(holder);
        auto owner = WithProbe();
    Installation& inst = *owner;
        inst.WriteFile("C:DOCLOCK", LockRecord(holder));
        auto p = inst.Start("LOCKPROBE", Station("3", {"take", ":DOCLOCK", "DOCTORS FILE"}, 8, "C"));
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_NE(p.Output().find("TAKEN 1"), std::string::npos) << p.Report();
        EXPECT_EQ(p.Output().find("WAITING"), std::string::npos);
        EXPECT_EQ(inst.ReadFile("C:DOCLOCK"), LockRecord("3"));
        EXPECT_FALSE(inst.Exists("C:DUMY3")) << "the flush file exists only for a moment";
        EXPECT_FALSE(inst.Exists("A:DOCLOCK"));
    }
}

TEST(Locks, ReleaseLeavesZero)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:ZIPLOCK", LockRecord("0"));
    auto p = inst.Start("LOCKPROBE",
                        Station("5", {"take", ":ZIPLOCK", "ZIP FILE", "release", ":ZIPLOCK"}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_NE(p.Output().find("TAKEN 1"), std::string::npos) << p.Report();
    EXPECT_EQ(inst.ReadFile("A:ZIPLOCK"), LockRecord("0"));
}

// Ctrl-C ends a program as the end of the work does: the locks it took are
// free again, one it never took is left to its holder.
TEST(Locks, CtrlCGivesBackTheLocksTheProgramTook)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:ZIPLOCK", LockRecord("0"));
    inst.WriteFile("A:DOCLOCK", LockRecord("0"));
    inst.WriteFile("A:ICDLOCK", LockRecord("2"));
    auto p = inst.Start("LOCKPROBE", Station("5", {"take", ":ZIPLOCK", "ZIP FILE", "take", ":DOCLOCK",
                                                   "DOCTORS FILE", "field"}));
    ASSERT_TRUE(p.WaitFor("? "));
    EXPECT_EQ(inst.ReadFile("A:ZIPLOCK"), LockRecord("5"));
    p.Press(qxt::Key::kCtrlC);
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("A:ZIPLOCK"), LockRecord("0"));
    EXPECT_EQ(inst.ReadFile("A:DOCLOCK"), LockRecord("0"));
    EXPECT_EQ(inst.ReadFile("A:ICDLOCK"), LockRecord("2"));
}

TEST(Locks, SingleUserOpensNoLockFile)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    // Held by another station: a single-user installation never looks.
    inst.WriteFile("A:DOCLOCK", LockRecord("2"));
    auto p = inst.Start("LOCKPROBE", Station("1",
                                             {"take", ":PMSLOCK", "PATIENT FILES", "post", "take",
                                              ":DOCLOCK", "DOCTORS FILE", "release", ":PMSLOCK",
                                              "release", ":DOCLOCK"},
                                             1));
    ASSERT_TRUE(p.ExitsWith(0)) << "a missing lock file is not even opened";
    EXPECT_EQ(Count(p.Output(), "TAKEN 1"), 3) << p.Report();
    EXPECT_EQ(p.Output().find("WAITING"), std::string::npos);
    EXPECT_EQ(inst.Files("A"), (std::vector<std::string>{"DOCLOCK", "LOCKPROBE"}));
    EXPECT_EQ(inst.ReadFile("A:DOCLOCK"), LockRecord("2"));
}

// A take that fails after its record was written gives the lock back.
TEST(Locks, ATakeThatFailsAfterWritingGivesTheLockBack)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:PMSLOCK", LockRecord("0"));
    ASSERT_EQ(::mkdir(inst.Path("A:DUMY3").c_str(), 0700), 0);  // the flush file cannot be made
    auto p = inst.Start("LOCKPROBE", Station("3", {"take", ":PMSLOCK", "PATIENT FILES"}));
    p.Wait();
    EXPECT_EQ(p.Output().find("TAKEN 1"), std::string::npos) << p.Report();
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), LockRecord("0"));
}

TEST(Locks, MissingLockFileOnASharedInstallationIsAnOpenError)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    auto p = inst.Start("LOCKPROBE", Station("2", {"take", ":PMSLOCK", "PATIENT FILES"}));
    ASSERT_TRUE(p.ExitsWith(3));
    EXPECT_NE(p.Output().find("Error OE"), std::string::npos) << p.Report();
    EXPECT_FALSE(inst.Exists("A:PMSLOCK")) << "not created here";
}

TEST(Locks, PostingFormOfThePatientLock)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:PMSLOCK", LockRecord("S"));
    auto p = inst.Start("LOCKPROBE", Station("4", {"post"}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(Count(p.Output(), "WAITING TO ACCESS PATIENT FILES -  "), 34) << p.Report();
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES "), std::string::npos);
    EXPECT_TRUE(p.screen().Contains("BECAUSE OF FORMS PRINTING ON TERMINAL #1,")) << p.Report();
    EXPECT_NE(p.Output().find("FILES CANNOT BE APPENDED TO.\x1b["), std::string::npos)
        << "the posting form has no blank behind the notice";
    EXPECT_NE(p.Output().find("TAKEN 0"), std::string::npos);

    inst.WriteFile("A:PMSLOCK", LockRecord("0"));
    auto q = inst.Start("LOCKPROBE", Station("4", {"post"}));
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_NE(q.Output().find("TAKEN 1"), std::string::npos) << q.Report();
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), LockRecord("4"));
}

// The posting form reads again without a pause of its own (only the floor
// against a momentary holder); the standard form waits one round per try.
TEST(Locks, OnlyTheStandardFormPausesBetweenTries)
{
    EXPECT_EQ(qx::PostingLockScheme().waitRounds, 0);
    EXPECT_EQ(qx::StandardLockScheme("PATIENT FILES").waitRounds, 1);
}

TEST(Locks, TerminalInUseFile)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    auto p = inst.Start("LOCKPROBE",
                        Station("1", {"inuse", "1", "mark", "3", "1", "inuse", "3", "inuse", "2", "inuse", "9"},
                                8, "B"));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_NE(p.Output().find("INUSE 0\r\nMARKED\r\nINUSE 1\r\nINUSE 0\r\nINUSE 0\r\n"), std::string::npos)
        << p.Report();
    // Created on the system-file drive; the records before the marked one are 0.
    EXPECT_EQ(inst.ReadFile("B:LKFILE"), IntRecord(0) + IntRecord(0) + IntRecord(1));

    // A record blanked by the lock reset (^Z) is a terminal out of use.
    inst.WriteFile("B:LKFILE", IntRecord(2) + "\x1a       \r\n");
    auto q = inst.Start("LOCKPROBE", Station("1", {"inuse", "1", "inuse", "2", "mark", "1", "0", "inuse", "1"},
                                             8, "B"));
    ASSERT_TRUE(q.ExitsWith(0));
    EXPECT_NE(q.Output().find("INUSE 2\r\nINUSE 0\r\nMARKED\r\nINUSE 0\r\n"), std::string::npos) << q.Report();
}

// However a program leaves the scope of a lock it holds, the lock is given
// back, except when an error ends the program (the lock stays for the lock
// reset) or the program hands it on to the program it chains to.
TEST(Locks, AHeldLockIsGivenBackOnEveryWayOutButAnError)
{
    struct Case {
        const char* way;
        std::string keys;
        int exit;
        const char* holder;
    } cases[] = {
        {"none", "", 0, "0"},
        {"key", "\x03", 0, "0"},  // Ctrl-C at a prompt
        {"chain", "", 0, "0"},
        {"error", "", 0, "3"},
        {"handon", "", 0, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        auto owner = WithProbe();
        Installation& inst = *owner;
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile("A:ZIPLOCK", LockRecord("0"));
        auto p = inst.Start("LOCKPROBE", Station("3", {"scoped", ":ZIPLOCK", c.way}));
        ASSERT_TRUE(p.WaitFor("TAKEN 1")) << p.Report();
        if (!c.keys.empty()) p.Keys(c.keys);
        ASSERT_TRUE(p.ExitsWith(c.exit)) << p.Report();
        EXPECT_EQ(inst.ReadFile("A:ZIPLOCK"), LockRecord(c.holder));
    }
}

// True once the process is blocked in flock (its /proc syscall line).
bool BlockedInFlock(int pid, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    const std::string want = std::to_string(SYS_flock) + " ";
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
        std::string line;
        if (f && std::getline(f, line) && line.rfind(want, 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Another station in the middle of its test-and-set (here: the test holding
// the OS lock, then writing its number): the read waits for that moment to
// pass and then sees the new holder instead of the "0" that was there.
TEST(Locks, TestAndSetWaitsForAnotherStationsMoment)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:PMSLOCK", LockRecord("0"));
    int fd = ::open(inst.Path("A:PMSLOCK").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto p = inst.Start("LOCKPROBE", Station("3", {"take", ":PMSLOCK", "PATIENT FILES"}));
    const bool blocked = BlockedInFlock(p.Pid(), std::chrono::milliseconds(10000));
    const std::string two = LockRecord("2");
    EXPECT_EQ(::pwrite(fd, two.data(), two.size(), 0), static_cast<ssize_t>(two.size()));
    ::flock(fd, LOCK_UN);
    ::close(fd);
    ASSERT_TRUE(blocked) << "the read of record 1 did not wait for the OS lock\n" << p.Report();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_NE(p.Output().find("TAKEN 0"), std::string::npos) << p.Report();
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), LockRecord("2"));
}

// Eight stations take the lock, add one to a shared counter and give the lock
// back, 200 times each: no increment is lost.
TEST(Locks, EightStationsNeverHoldTheLockTogether)
{
    auto owner = WithProbe();
    Installation& inst = *owner;
    inst.WriteFile("A:PMSLOCK", LockRecord("0"));
    inst.WriteFile(":COUNTER", IntRecord(0));
    std::vector<qxt::Process> ps;
    for (int s = 1; s <= 8; ++s) {
        RunOptions o = Station(std::to_string(s), {"stress", ":PMSLOCK", "200"});
        o.timeout = qxt::Ms(90000);
        ps.push_back(inst.Start("LOCKPROBE", o));
    }
    for (auto& p : ps) {
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_NE(p.Output().find("STRESS 200"), std::string::npos) << p.Report();
    }
    EXPECT_EQ(inst.ReadFile(":COUNTER"), IntRecord(1600));
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), LockRecord("0"));
}

}  // namespace
