// Starting separate programs: where they are looked for, the one argument
// without a shell, the status, the command interpreter, and the terminal
// given back to the child and taken again (on a pseudo-terminal).
#include "common/runprog.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/chain.h"
#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;

// Writes an executable shell script.
void Script(const std::string& path, const std::string& body)
{
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(("#!/bin/sh\n" + body + "\n").c_str(), f);
    std::fclose(f);
    fs::permissions(path, fs::perms::owner_all);
}

// The script records where it ran from ($0's name), its argument count and
// its arguments in the file OUT of the working directory.
const char* kShowArgs = "{ basename \"$0\"; echo $#; for a in \"$@\"; do echo \"[$a]\"; done; } >> OUT; exit 7";

class RunProgram : public ::testing::Test {
protected:
    std::string Out() const { return inst.ReadFile("OUT").value_or(""); }
    int Run(std::string_view name, std::string_view arg)
    {
        int r = -100;
        EXPECT_TRUE(inst.WithLayer([&] { r = qx::RunProgram(name, arg); }));
        return r;
    }
    int RunLine(std::string_view line)
    {
        int r = -100;
        EXPECT_TRUE(inst.WithLayer([&] { r = qx::RunCommandLine(line); }));
        return r;
    }
    // Sets an environment variable for one test (ctest runs each test alone).
    void Env(const char* name, const std::optional<std::string>& v)
    {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (v)
            ::setenv(name, v->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~RunProgram() override
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    qxt::Installation inst{std::vector<std::string>{}};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(RunProgram, StartsTheDrivesProgramWithOneArgumentAndNoShell)
{
    Script(inst.Path("B:TOOL"), kShowArgs);
    EXPECT_EQ(Run("B:TOOL.EXE", "two words; touch HACKED $HOME"), 7);
    EXPECT_EQ(Out(), "TOOL\n1\n[two words; touch HACKED $HOME]\n");
    EXPECT_FALSE(inst.Exists("HACKED"));
    inst.DeleteFile("OUT");
    EXPECT_EQ(Run("B:TOOL", ""), 7) << "an empty argument is none";
    EXPECT_EQ(Out(), "TOOL\n0\n");
}

TEST_F(RunProgram, LooksInTheInstallationDirectoryThenOnPath)
{
    const std::string bin = inst.Scratch() + "/bin";
    Script(inst.Path(":HERE"), kShowArgs);
    Script(bin + "/THERE", kShowArgs);
    Script(bin + "/HERE", "echo wrong >> OUT");
    Env("PATH", bin + ":/usr/bin:/bin");
    EXPECT_EQ(Run(":HERE.COM", "1"), 7);
    EXPECT_EQ(Run("THERE.EXE", "2"), 7);
    EXPECT_EQ(Run("A:THERE", "3"), 7) << "not on the drive: PATH";
    EXPECT_EQ(Out(), "HERE\n1\n[1]\nTHERE\n1\n[2]\nTHERE\n1\n[3]\n");
}

TEST_F(RunProgram, GivesTheErrorNumberWhenItCannotStart)
{
    EXPECT_EQ(Run("A:NOSUCH.EXE", "1"), ENOENT);
    EXPECT_EQ(Run("A:../../bin/sh", "-c 'echo x > OUT'"), ENOENT) << "no way out of the drive";
    EXPECT_EQ(Run("", ""), ENOENT);
    inst.WriteFile("A:JUNK", std::string("\x7f" "ELF\x01garbage", 12));
    fs::permissions(inst.Path("A:JUNK"), fs::perms::owner_all);
    EXPECT_EQ(Run("A:JUNK", ""), ENOEXEC);
    EXPECT_FALSE(inst.Exists("OUT"));
}

TEST_F(RunProgram, ReturnsTheExitStatus)
{
    Script(inst.Path("A:ZERO"), "exit 0");
    Script(inst.Path("A:KILLED"), "kill -9 $$");
    EXPECT_EQ(Run("A:ZERO", ""), 0);
    EXPECT_EQ(Run("A:KILLED", ""), 128 + SIGKILL);
}

TEST_F(RunProgram, CommandLineGoesToComspecWithDashCForAPosixShell)
{
    Env("COMSPEC", std::nullopt);
    EXPECT_EQ(RunLine("echo x > OUT"), -1);
    Env("COMSPEC", "/bin/sh");
    EXPECT_EQ(RunLine("echo one \"$0\" >> OUT; exit 5"), 5);
    Env("COMSPEC", "sh");
    EXPECT_EQ(RunLine("echo two >> OUT"), 0);
    EXPECT_EQ(Out(), "one sh\ntwo\n");
}

TEST_F(RunProgram, CommandLineGivesSlashCToAnotherInterpreter)
{
    Script(inst.Path(":COMMAND"), kShowArgs);
    Env("COMSPEC", "COMMAND.COM");
    EXPECT_EQ(RunLine("A:BELMORAN 2"), 7);
    EXPECT_EQ(Out(), "COMMAND\n1\n[/C A:BELMORAN 2]\n");
}

// ---------------------------------------------------------------------------
// On a pseudo-terminal: raw mode while the program reads keys, the saved mode
// for a program it starts and at its end, also when a signal ends it.

class OnTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallTestProgram("FIELDPROBE");
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slaveName = ::ptsname(master);
        block = inst.Scratch() + "/block";
        ASSERT_TRUE(qx::WriteCommonBlockFile(block, qxt::DefaultBlock()));
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (master >= 0) ::close(master);
    }

    void Start(const char* mode = "field")
    {
        const std::string path = inst.Path("A:FIELDPROBE");
        const std::string dir = inst.Dir();
        const std::string env = "QX_COMMON=" + block;
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            int s = ::open(slaveName.c_str(), O_RDWR);
            if (s < 0) ::_exit(120);
            ::dup2(s, 0);
            ::dup2(s, 1);
            ::dup2(s, 2);
            if (::chdir(dir.c_str()) != 0) ::_exit(121);
            char* argv[] = {const_cast<char*>("FIELDPROBE"), const_cast<char*>(mode),
                            const_cast<char*>("10"), nullptr};
            char* envp[] = {const_cast<char*>(env.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
            ::execve(path.c_str(), argv, envp);
            ::_exit(122);
        }
        ASSERT_GT(pid, 0);
    }

    // Reads what the program wrote (into `seen`), so it never blocks on a
    // full terminal.
    void Drain()
    {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<std::size_t>(n));
        }
    }

    bool Canonical()
    {
        termios t{};
        ::tcgetattr(master, &t);
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }

    // Waits (5 s at most) until `cond` holds.
    bool Eventually(const std::function<bool()>& cond)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cond();
    }

    void Send(std::string_view s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

    qxt::Installation inst{std::vector<std::string>{}};
    int master = -1;
    std::string slaveName, block, seen;
    pid_t pid = -1;
};

TEST_F(OnTerminal, StartedProgramGetsTheSavedModeAndTheEditorTakesItBack)
{
    Script(inst.Path("A:QXHELP"), "stty -a > STTY.TMP 2>&1; mv STTY.TMP STTY.OUT");
    ASSERT_TRUE(Canonical());
    Start();
    ASSERT_TRUE(Eventually([&] { return !Canonical(); })) << "raw mode while reading keys";
    Send("A\x1bOP");
    ASSERT_TRUE(Eventually([&] { return inst.Exists("STTY.OUT"); }));
    const std::string stty = inst.ReadFile("STTY.OUT").value_or("");
    EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
    EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
    ASSERT_TRUE(Eventually([&] { return !Canonical(); })) << "raw again after the help program";
    Send("B\rQ\r");
    int st = 0;
    ASSERT_TRUE(Eventually([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }));
    pid = -1;
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(Canonical()) << "restored at the end";
    EXPECT_EQ(inst.ReadFile("FIELDPROBE.OUT").value_or(""), "1|ENTER|AB\n2|ENTER|Q\n");
}

TEST_F(OnTerminal, ModeIsRestoredWhenASignalEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        Start();
        ASSERT_TRUE(Eventually([&] { return !Canonical(); }));
        ::kill(pid, sig);
        int st = 0;
        ASSERT_TRUE(Eventually([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }));
        pid = -1;
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig);
        EXPECT_TRUE(Canonical());
    }
}

TEST_F(OnTerminal, SignalLeavesTheAlternateScreen)
{
    Start("alternate");
    ASSERT_TRUE(Eventually([&] { return !Canonical() && seen.find("Name: ") != std::string::npos; }));
    ASSERT_NE(seen.find("\x1b[?1049h"), std::string::npos);
    ::kill(pid, SIGTERM);
    int st = 0;
    ASSERT_TRUE(Eventually([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }));
    pid = -1;
    Drain();
    EXPECT_NE(seen.find("\x1b[?1049l", seen.find("\x1b[?1049h")), std::string::npos)
        << "the caller's screen is back";
    EXPECT_TRUE(Canonical());
}

TEST_F(OnTerminal, CtrlCIsAKeyThatEndsTheProgramNotASignal)
{
    Start();
    ASSERT_TRUE(Eventually([&] { return !Canonical(); }));
    Send("AB\x03");
    int st = 0;
    ASSERT_TRUE(Eventually([&] { return ::waitpid(pid, &st, WNOHANG) == pid; }));
    pid = -1;
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(Canonical());
}

}  // namespace
