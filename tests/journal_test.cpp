// The journal of a unit of work: whole or nothing when its program is
// killed at any write, finished by whoever comes next.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "common/journal.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `f` in a child with the fault hook as `fault` ("" = off) and waits:
// the hook reads its setting once per process, so each run gets its own.
// True when the child was killed by the hook.
bool InChild(const std::string& fault, const std::function<void()>& f)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!fault.empty()) ::setenv("QX_FAULT", fault.c_str(), 1);
        try {
            f();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qxjournal." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        Put("ONE", "aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc");
        Put("TWO", "0123456789");
    }
    void TearDown() override
    {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // Three records of ONE changed in place, one appended; TWO changed;
    // THREE made.
    static void Unit()
    {
        qx::Journal j("JRN");
        j.WriteRecord("ONE", 10, 1, "AAAAAAAAAA");
        j.WriteRecord("ONE", 10, 3, "CCCCCCCCCC");
        j.WriteRecord("ONE", 10, 4, "DDDDDDDDDD");
        j.WriteRecord("TWO", 10, 1, "9876543210");
        j.WriteRecord("THREE", 10, 1, "xxxxxxxxxx");
        j.WriteRecord("ONE", 10, 1, "ZZZZZZZZZZ");  // the later write of a record wins
        if (j.size() != 5 || !j.PendingRecord("ONE", 10, 1) || *j.PendingRecord("ONE", 10, 1) != "ZZZZZZZZZZ")
            std::abort();
        j.Commit();
    }

    fs::path dir_, old_;
};

TEST_F(JournalTest, KilledAtEveryWriteTheNextTakeLeavesTheUnitWholeOrUndone)
{
    const std::string before1 = Slurp("ONE"), before2 = Slurp("TWO");
    const std::string after1 = "ZZZZZZZZZZ" "bbbbbbbbbb" "CCCCCCCCCC" "DDDDDDDDDD";
    bool sawWhole = false, sawUndone = false;
    for (int k = 1;; ++k) {
        Put("ONE", before1);
        Put("TWO", before2);
        fs::remove("THREE");
        const bool killed = InChild("kill:" + std::to_string(k), Unit);
        InChild("", [] { qx::FinishJournal("JRN"); });
        EXPECT_FALSE(fs::exists("JRN")) << k;
        for (const auto& e : fs::directory_iterator(".")) EXPECT_EQ(e.path().filename().string().find(".JRN"), std::string::npos) << k;
        const std::string one = Slurp("ONE");
        if (one == before1) {
            sawUndone = true;
            EXPECT_EQ(Slurp("TWO"), before2) << k;
            EXPECT_FALSE(fs::exists("THREE")) << k;
        } else {
            sawWhole = true;
            EXPECT_EQ(one, after1) << k;
            EXPECT_EQ(Slurp("TWO"), "9876543210") << k;
            EXPECT_EQ(Slurp("THREE"), "xxxxxxxxxx") << k;
        }
        if (!killed) break;
        ASSERT_LT(k, 50);
    }
    EXPECT_TRUE(sawWhole);
    EXPECT_TRUE(sawUndone);
}

TEST_F(JournalTest, ADamagedJournalIsDroppedAndNothingIsApplied)
{
    for (const std::string text : {"QXJOURNAL 1\n3 0 10\nONEAAAAAAAAAA\n", "QXJOURNAL 1\n3 0 10\nONEAAAA",
                                   "QXJOURNAL 1\nEND 1\n", "garbage"}) {
        Put("JRN", text);
        EXPECT_FALSE(InChild("", [] {
            if (qx::FinishJournal("JRN")) std::abort();
        })) << text;
        EXPECT_EQ(Slurp("ONE"), "aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc") << text;
        EXPECT_FALSE(fs::exists("JRN")) << text;
    }
}

TEST_F(JournalTest, NothingLeftBehindIsNothingToFinish)
{
    EXPECT_FALSE(InChild("", [] {
        if (qx::FinishJournal("JRN")) std::abort();
    }));
    EXPECT_EQ(Slurp("ONE"), "aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc");
}

}  // namespace
