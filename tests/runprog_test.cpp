// Starting separate programs: where they are looked for, the one argument
// without a shell, the status, the command interpreter, and the terminal
// given back to the child and taken again (on a pseudo-terminal).
#include "common/runprog.h"

#include <signal.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "common/chain.h"
#include "common/console.h"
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
// On a pseudo-terminal: raw mode for the whole work, also for a program of
// the system that is started and waited for; the user's mode for a command
// of the command interpreter and at the end, also when a signal ends it.

bool Raw(const qxt::Process& p)
{
    const auto t = p.TerminalMode();
    return t && !(t->c_lflag & (ICANON | ECHO)) && !(t->c_oflag & OPOST);
}

bool UserMode(const qxt::Process& p)
{
    const auto t = p.TerminalMode();
    return t && (t->c_lflag & ICANON) && (t->c_lflag & ECHO) && (t->c_oflag & OPOST);
}

class OnTerminal : public ::testing::Test {
protected:
    OnTerminal() { inst.InstallTestProgram("FIELDPROBE"); }
    qxt::Process Start(const char* mode = "field", const char* comspec = nullptr)
    {
        qxt::RunOptions o;
        o.args = {mode, "10"};
        o.block = qxt::DefaultBlock();
        o.terminal = true;
        if (comspec) o.env = {{"COMSPEC", comspec}};
        return inst.Start("FIELDPROBE", o);
    }
    // The output of `stty -a` a script wrote into STTY.OUT.
    std::string Stty(const qxt::Process& p)
    {
        EXPECT_TRUE(const_cast<qxt::Process&>(p).WaitForInput());
        return inst.ReadFile("STTY.OUT").value_or("(none)");
    }
    qxt::Installation inst{std::vector<std::string>{}};
};

constexpr const char* kRecordStty = "stty -a > STTY.TMP 2>&1; mv STTY.TMP STTY.OUT";

// Whether `stty -a` output shows the setting ("echo", "-echo").
bool Shows(const std::string& stty, const std::string& setting)
{
    std::istringstream in(stty);
    std::string word;
    while (in >> word)
        if (word == setting) return true;
    return false;
}

TEST_F(OnTerminal, StartedProgramOfTheSystemFindsRawModeAndTheWorkEndsInTheUserMode)
{
    Script(inst.Path("A:QXHELP"), kRecordStty);
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_TRUE(Raw(p)) << "raw mode while reading keys";
    p.Keys("A").Press(qxt::Key::kF1);
    const std::string stty = Stty(p);
    for (const char* flag : {"-icanon", "-echo", "-opost"}) EXPECT_TRUE(Shows(stty, flag)) << flag << "\n" << stty;
    EXPECT_TRUE(Raw(p));
    p.Enter("B").Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(UserMode(p)) << "restored at the end";
    EXPECT_EQ(inst.ReadFile("FIELDPROBE.OUT").value_or(""), "1|ENTER|AB\n2|ENTER|Q\n");
}

TEST_F(OnTerminal, ACommandAtTheSystemShellStartedOnF10GetsTheUserMode)
{
    // The shell is a program of the system started from the field: it finds
    // raw mode, and still knows the terminal's own mode for the command.
    inst.InstallProgram("QXSC");
    qxt::Process p = Start("field", "/bin/sh");
    ASSERT_TRUE(p.WaitForInput());
    p.Press(qxt::Key::kF10);
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_TRUE(Raw(p));
    p.Enter("stty -a > STTY.OUT 2>&1");
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_TRUE(Raw(p));
    const std::string stty = inst.ReadFile("STTY.OUT").value_or("(none)");
    for (const char* flag : {"icanon", "echo", "opost"}) EXPECT_TRUE(Shows(stty, flag)) << flag << "\n" << stty;
    p.Enter();  // leaves the shell
    p.Enter("Q");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(UserMode(p));
    EXPECT_EQ(inst.ReadFile("FIELDPROBE.OUT").value_or(""), "1|ENTER|Q\n");
}

TEST_F(OnTerminal, ModeIsRestoredWhenASignalEndsTheProgram)
{
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        qxt::Process p = Start();
        ASSERT_TRUE(p.WaitForInput());
        ASSERT_TRUE(Raw(p));
        ::kill(p.Pid(), sig);
        const qxt::Exit e = p.Wait();
        // A hang-up (the window closed) ends the wait for a key as the end
        // of input does, so the program ends its work properly.
        if (sig == SIGHUP)
            EXPECT_EQ(e.code, qx::kExitEndOfInput);
        else
            EXPECT_EQ(e.signal, sig);
        EXPECT_TRUE(UserMode(p));
    }
}

TEST_F(OnTerminal, SignalLeavesTheAlternateScreen)
{
    qxt::Process p = Start("alternate");
    ASSERT_TRUE(p.WaitForInput());
    ASSERT_NE(p.Output().find("\x1b[?1049h"), std::string::npos);
    ::kill(p.Pid(), SIGTERM);
    p.Wait();
    EXPECT_NE(p.Output().find("\x1b[?1049l", p.Output().find("\x1b[?1049h")), std::string::npos)
        << "the caller's screen is back";
    EXPECT_TRUE(UserMode(p));
}

TEST_F(OnTerminal, CtrlCIsAKeyThatEndsTheProgramNotASignal)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitForInput());
    p.Keys("AB\x03");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(UserMode(p));
}

}  // namespace
