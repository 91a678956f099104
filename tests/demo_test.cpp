// The demo installation of `make run`, as a person sees it in a terminal:
// tools/demo.sh is started in a tmux pane of 80 x 25 against this build,
// the selection list appears, a second start beside it is refused, "DI"
// and leaving it return to the list, "EX" ends. Skipped when tmux is not installed.
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "harness/harness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Makes one shell word of any text. A single quote inside closes the quoting, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Output and exit status of a shell command.
int Shell(const std::string& cmd, std::string* out = nullptr)
{
    // Error output joins the normal output, so a refusal printed on either can be found in `out`.
    FILE* f = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!f) return -1;
    std::string text;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) text.append(buf.data(), n);
    const int status = ::pclose(f);
    if (out) *out = text;
    // This is the raw wait status, in which exit code 1 reads as 256; callers compare it with 0
    // and nothing else. It is -1 when the shell could not be started.
    return status;
}

// Runs a tmux server of its own, on a socket in a fresh temporary directory and without the user's
// configuration, so a tmux session the developer has open is neither used nor ended.
class Tmux {
public:
    Tmux()
    {
        std::string tmpl = (fs::temp_directory_path() / "qxdemo-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure dir_ stays empty, which the test
        // asserts against before it starts anything.
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
        socket_ = dir_ + "/tmux.sock";
    }
    ~Tmux()
    {
        // The server goes first, since the programs in its pane work inside the directory removed
        // next. QXT_KEEP in the environment keeps that directory for a look afterwards.
        Shell(Base() + " kill-server");
        std::error_code ec;
        if (!dir_.empty() && std::getenv("QXT_KEEP") == nullptr) fs::remove_all(dir_, ec);
    }
    const std::string& Dir() const { return dir_; }

    std::string Base() const { return "tmux -f /dev/null -S " + Quote(socket_); }

    bool Start(const std::string& command)
    {
        // Success means that the session was created; how the command in it fares is learned from
        // the pane.
        return Shell(Base() + " new-session -d -x 80 -y 25 " + Quote(command)) == 0;
    }
    // The server holds this one session, so the check fails once the command in the pane has
    // ended.
    bool Alive() const { return Shell(Base() + " has-session") == 0; }
    std::string Capture() const
    {
        std::string out;
        Shell(Base() + " capture-pane -p", &out);
        return out;
    }
    // -l sends the characters as they are, not as tmux key names; Enter is meant as a key name and
    // so has a call of its own.
    void Keys(const std::string& keys) { Shell(Base() + " send-keys -l " + Quote(keys)); }
    void Enter() { Shell(Base() + " send-keys Enter"); }

    // Waits until the pane shows every one of `texts` and none of `absent`.
    ::testing::AssertionResult WaitFor(std::initializer_list<std::string> texts,
                                       std::initializer_list<std::string> absent = {},
                                       std::chrono::seconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        std::string screen;
        while (Clock::now() < end) {
            // The texts are looked for in one capture, so they must be on the screen together,
            // with the absent ones gone at that same moment.
            screen = Capture();
            bool ok = true;
            for (const auto& t : texts) ok = ok && screen.find(t) != std::string::npos;
            for (const auto& t : absent) ok = ok && screen.find(t) == std::string::npos;
            if (ok) return ::testing::AssertionSuccess();
            // A pane that has ended shows nothing new, so the wait fails now and not at the limit.
            if (!Alive()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::string want;
        for (const auto& t : texts) want += "\"" + t + "\" ";
        return ::testing::AssertionFailure() << "waiting for " << want << "; the pane shows:\n"
                                             << screen;
    }

    ::testing::AssertionResult WaitForEnd(std::chrono::seconds limit = std::chrono::seconds(20))
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (!Alive()) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return ::testing::AssertionFailure() << "still running; the pane shows:\n" << Capture();
    }

private:
    std::string dir_;
    std::string socket_;
};

TEST(Demo, StartsTheSelectionListInATerminal)
{
    if (Shell("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    Tmux t;
    ASSERT_FALSE(t.Dir().empty());
    const std::string demo = t.Dir() + "/demo";
    const std::string build = fs::path(qxt::kBinDir).parent_path().string();
    const std::string script = std::string(qxt::kSourceDir) + "/tools/demo.sh";
    // The echo must follow the script directly to show its exit status, and the sleep keeps the
    // pane open long enough to be captured.
    const std::string command = "QX_DEMO_DIR=" + Quote(demo) + " " + Quote(script) + " " +
                                Quote(build) + "; echo DEMO-ENDED $?; sleep 30";
    ASSERT_TRUE(t.Start(command));

    const std::string title = "S E L E C T I O N   L I S T";
    ASSERT_TRUE(t.WaitFor({title, "TERMINAL # 1", "DI)  Doctor Information", "Choose one of the above:"}));

    // A second `make run` beside the first is refused and frees nothing.
    const auto marks = [&] {
        // od shows the bytes of the lock file, so the comparison below notices a mark that the
        // refused start cleared or changed.
        std::string out;
        Shell("od -c " + Quote(demo + "/A/LKFILE"), &out);
        return out;
    };
    const std::string before = marks();
    std::string second;
    // Input from /dev/null keeps the second start from waiting at a keyboard nobody uses.
    EXPECT_NE(Shell("QX_DEMO_DIR=" + Quote(demo) + " " + Quote(script) + " " + Quote(build) +
                        " </dev/null",
                    &second),
              0);
    EXPECT_NE(second.find("TERMINAL # 1 IS ALREADY IN USE."), std::string::npos) << second;
    EXPECT_EQ(marks(), before);

    t.Keys("DI");
    t.Enter();
    ASSERT_TRUE(t.WaitFor({"AD) Add NEW doctor", "Please enter your choice:"}));
    t.Enter();  // an empty choice leaves the doctor information
    // The doctor menu must have left the screen, or a half-drawn pane could pass for the selection
    // list.
    ASSERT_TRUE(t.WaitFor({title, "Choose one of the above:"}, {"AD) Add NEW doctor"}));

    t.Keys("EX");
    t.Enter();
    ASSERT_TRUE(t.WaitFor({"DEMO-ENDED 0"}));

    // The installation the script made.
    EXPECT_TRUE(fs::is_regular_file(demo + "/SYSPAR"));
    EXPECT_TRUE(fs::is_symlink(demo + "/A/QXMSLT"));
    struct stat st{};
    ASSERT_EQ(::stat((demo + "/SETTINGS").c_str(), &st), 0);
    // The mask drops the file type and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
