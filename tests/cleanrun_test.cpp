// The house-cleaning run file: what is written is read back whole, a damaged
// file is never taken for "no run", and a write stopped anywhere leaves the
// previous run or the new one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/chain.h"
#include "common/errors.h"
#include "ledger/cleanrun.h"

namespace {

namespace fs = std::filesystem;
namespace run = qx::ledger::cleanrun;

// The disk entries cover patients 2 to 400 and 401 to 790, which leaves 791 to 812 for disk 3, the
// entry the interrupted-write test adds. The damaged-text test searches the encoded form for
// "RANGE 2" and "PHASE 1", so changing firstPatient or phase here means changing those searches
// too.
run::Run Sample()
{
    run::Run r;
    r.answers.cleaningDate = "123126";
    r.answers.firstPatient = 2;
    r.answers.lastPatient = 812;
    r.answers.deletionLimitDays = 90;
    r.answers.consolidationLimitDays = 120;
    r.answers.consolidateZeroBalance = true;
    r.answers.hardDisk = false;
    r.answers.roomBytes = 298000;
    r.answers.patientDisk = 3;
    r.disks = {{1, 2, 400}, {2, 401, 790}};
    r.phase = run::Phase::kPass1;
    r.disk = 3;
    r.begun = 3;
    return r;
}

TEST(CleanRun, EveryPhaseRoundTrips)
{
    for (const auto p : {run::Phase::kPass1, run::Phase::kPass2, run::Phase::kPass3, run::Phase::kPass3_1,
                         run::Phase::kPass3_2, run::Phase::kPass4, run::Phase::kPass5, run::Phase::kPass5_1,
                         run::Phase::kPass5_2}) {
        run::Run r = Sample();
        r.phase = p;
        // Decode gives an empty result for text it refuses, so the ASSERT has to come before the
        // dereference. Comparing whole runs also catches a field that Encode drops.
        const auto back = run::Decode(run::Encode(r));
        ASSERT_TRUE(back) << run::PhaseText(p);
        EXPECT_EQ(*back, r) << run::PhaseText(p);
    }
    run::Run empty;  // before the date was asked
    empty.answers.cleaningDate.clear();
    ASSERT_TRUE(run::Decode(run::Encode(empty)));
    EXPECT_EQ(*run::Decode(run::Encode(empty)), empty);
}

TEST(CleanRun, PhasesNameTheirPassAndProgram)
{
    struct Case {
        run::Phase p;
        const char* text;
        const char* due;
        const char* program;
    };
    // A sub-phase keeps its own number only in the phase text; the due text and the program are
    // those of the whole pass, so 3.2 gives "PASS 3" and ":QXCLEAN3". Pass 1 has an empty due
    // text.
    const Case cases[] = {
        {run::Phase::kPass1, "1", "", ":QXCLEAN1"},
        {run::Phase::kPass2, "2", "PASS 2", ":QXCLEAN2"},
        {run::Phase::kPass3_1, "3.1", "PASS 3", ":QXCLEAN3"},
        {run::Phase::kPass3_2, "3.2", "PASS 3", ":QXCLEAN3"},
        {run::Phase::kPass4, "4", "PASS 4", ":QXCLEAN4"},
        {run::Phase::kPass5_2, "5.2", "PASS 5", ":QXCLEAN5"},
    };
    for (const Case& c : cases) {
        run::Run r;
        r.phase = c.p;
        EXPECT_EQ(run::PhaseText(c.p), c.text);
        EXPECT_EQ(r.DuePassText(), c.due) << c.text;
        EXPECT_EQ(run::ProgramOf(c.p), c.program) << c.text;
    }
}

TEST(CleanRun, DamagedTextIsNoRun)
{
    const std::string good = run::Encode(Sample());
    std::string noEnd = good.substr(0, good.rfind("END"));
    // Loses only the last byte, the smallest truncation there is.
    std::string cut = good.substr(0, good.size() - 1);
    std::string badNumber = good;
    badNumber.replace(badNumber.find("RANGE 2"), 7, "RANGE x");
    std::string badPhase = good;
    badPhase.replace(badPhase.find("PHASE 1"), 7, "PHASE 7");
    std::string extra = good + "DISK 3 1 2\n";
    std::string noPhase = good;
    // The count runs from the start of the line to just past its newline, so the whole line goes
    // and no blank one stays behind to be the reason for the refusal.
    noPhase.erase(noPhase.find("PHASE"), noPhase.find('\n', noPhase.find("PHASE")) + 1 - noPhase.find("PHASE"));
    // A file without the disks begun (as written before they were kept).
    std::string noBegun = good;
    noBegun.erase(noBegun.find("BEGUN"), noBegun.find('\n', noBegun.find("BEGUN")) + 1 - noBegun.find("BEGUN"));
    // Decode must refuse each of these by its result; an exception would fail the test as well.
    for (const std::string& bytes : {std::string(), std::string("CLEANRUN 2\nEND\n"), noEnd, cut, badNumber,
                                     badPhase, extra, noPhase, noBegun, std::string("\x01")})
        EXPECT_FALSE(run::Decode(bytes)) << bytes;
}

class CleanRunFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directories; a leftover under a reused id is removed next.
        dir_ = fs::temp_directory_path() / ("qxcleanrun." + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "A");
        old_ = fs::current_path();
        fs::current_path(dir_);
        // The run file's name is built from this drive, and "A:" resolves to the directory A below
        // the working directory.
        qx::Block().SystemFileDrive = "A";
    }
    void TearDown() override
    {
        // Leave the directory before deleting it, or the process would be left with a working
        // directory that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

TEST_F(CleanRunFile, WrittenReadAndRemoved)
{
    EXPECT_EQ(run::FileName(), "A:CLEANRUN");
    EXPECT_FALSE(run::Exists());
    EXPECT_FALSE(run::Read());
    run::Run r = Sample();
    run::Write(r);
    EXPECT_TRUE(fs::exists(dir_ / "A" / "CLEANRUN"));
    EXPECT_EQ(fs::status(dir_ / "A" / "CLEANRUN").permissions() & fs::perms::others_all, fs::perms::none);
    ASSERT_TRUE(run::Exists());
    EXPECT_EQ(*run::Read(), r);
    // Advance also writes the file: the next Read sees the new phase without a call to Write.
    run::Advance(r, run::Phase::kPass3_2);
    EXPECT_EQ(run::Read()->phase, run::Phase::kPass3_2);
    run::Remove();
    EXPECT_FALSE(run::Exists());
    run::Remove();  // nothing to remove is no error
}

TEST_F(CleanRunFile, ADamagedFileIsAnErrorNotNoRun)
{
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before Read opens the file.
    std::ofstream(dir_ / "A" / "CLEANRUN") << "CLEANRUN 1\nDATE 12";
    const auto err = qx::TrapAny([] { (void)run::Read(); });
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, qx::Err::DW);
    // The failed Read must leave the damaged file where it is.
    EXPECT_TRUE(run::Exists());
}

TEST_F(CleanRunFile, AWriteStoppedAnywhereLeavesTheOldRunOrTheNew)
{
    run::Run before = Sample();
    run::Write(before);
    run::Run after = before;
    after.disks.push_back({3, 791, 812});
    after.phase = run::Phase::kPass2;
    bool reachedTheEnd = false;
    // Each round stops the write one step later, until k lies past the last step and the child
    // finishes. The bound allows nine rounds; a write that gains steps may need more.
    for (int k = 1; k < 10 && !reachedTheEnd; ++k) {
        // Puts the old run back, so that a round does not start from what the last child left.
        run::Write(before);
        const pid_t pid = ::fork();
        // The fault is set in the child's environment alone, so the parent's own writes are
        // unaffected. The child leaves through _exit, because a normal return would run the
        // fixture's TearDown and delete the directory the parent still uses.
        if (pid == 0) {
            ::setenv("QX_FAULT", ("kill:" + std::to_string(k)).c_str(), 1);
            try {
                run::Write(after);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A killed child fails WIFEXITED and one that raised an error exits with 3; both count as
        // a stopped write and the loop goes on.
        reachedTheEnd = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        const auto seen = run::Read();
        ASSERT_TRUE(seen) << k;
        EXPECT_TRUE(*seen == before || *seen == after) << k;
        if (reachedTheEnd) {
            EXPECT_EQ(*seen, after);
            // No temporary file is left beside it once a write went through.
            int files = 0;
            for (const auto& e : fs::directory_iterator(dir_ / "A")) files += e.is_regular_file();
            EXPECT_EQ(files, 1);
        }
    }
    // Without this check the test could pass with no write ever having completed.
    EXPECT_TRUE(reachedTheEnd);
}

}  // namespace
