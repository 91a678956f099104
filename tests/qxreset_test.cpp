// QXRESET, the terminal and lock reset, run as a user runs it from the prompt.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/locks.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/notes.h"
#include "shell/sysparam.h"

namespace {

using qxt::Installation;

// Writes SYSPAR through the program's own parameter code, so the tests never spell out its format.
// Most tests that need to tell the system file drive apart from drive A pass "B": a program that
// ignored SYSPAR would then look for its files on the wrong drive. A failed ASSERT in here leaves
// just this helper, and the calling test goes on.
void WriteSyspar(const Installation& inst, const std::string& systemDrive = "A")
{
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::SysParams p;
        qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
        p.drives[qx::kSystemFileDrive] = systemDrive;
        p.timingFactor = 0;
        qx::WriteSysParams(p);
    }));
}

// Fixed-length records of `length` bytes from their texts.
std::string Records(const std::vector<std::string>& texts, int length = 10)
{
    return qxt::FixedRecords(texts, length);
}

// Arguments given here reach the program as its command tail; a run started without them has to
// ask for the number of terminals.
qxt::RunOptions Tail(std::vector<std::string> args)
{
    qxt::RunOptions o;
    o.args = std::move(args);
    return o;
}

TEST(QxReset, ResetsTerminalsLocksAndTheFormsFlagFromTheCommandTail)
{
    Installation inst(std::vector<std::string>{"QXRESET"});
    WriteSyspar(inst, "B");
    // Six records against a tail of 4, so the run has to shorten the file as well as clear it:
    // records 1 to 4 become 0, and the old 4 and 1 in records 5 and 6 must be gone.
    inst.WriteFile("B:LKFILE", Records({"3", "1", "2", "1", "4", "1"}));
    // ZIPLOCK is left out on purpose. The loop over the same list further down expects it too,
    // which shows that a missing lock file is created free and not passed over.
    for (std::string_view lock : qx::kLockFiles)
        if (lock != "ZIPLOCK") inst.WriteFile("B:" + std::string(lock), Records({"\"3\""}));
    // Two records, twelve blank ones and then the forms flag make it record 15, starting at byte
    // 14 * 250 = 3500. The flag is held by "2" with form number 57.
    inst.WriteFile("B:NOTES", Records({"\"0101\",5", "2,0"}, 250) + std::string(12 * 250, ' ') +
                                  Records({"\"2\",57"}, 250));

    qxt::Process p = inst.Start("QXRESET", Tail({"4"}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("3.4   SET LKFILE MODE TO 0"));
    EXPECT_TRUE(p.screen().Contains("FUNCTION COMPLETE"));
    EXPECT_EQ(p.Output().find("ENTER NUMBER OF TERMINALS"), std::string::npos) << p.Report();

    // Terminals 1-4 are out of use; 5 and 6 read as the end of the data.
    std::vector<std::string> ends;
    // A read that fails adds its error code to the list in place of a number, so one comparison
    // checks both the values and where the data ends. The -1 would show up if a read succeeded
    // without setting v.
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::OpenRecordFile("B:LKFILE", 10, 1);
        for (long k = 1; k <= 6; ++k) {
            int v = -1;
            if (qx::TrapFile(1, [&] { qx::ReadRecord(1, k, "i", {v}); }))
                ends.push_back(std::to_string(v));
            else
                ends.push_back(qx::ErrCode());
        }
        qx::CloseFile(1);
    }));
    EXPECT_EQ(ends, (std::vector<std::string>{"0", "0", "0", "0", "EF", "EF"}));

    // The whole file is compared, so each lock must be exactly one 10-byte record. The 0 is in
    // quotes here because the holder of a lock is text, while the modes in LKFILE are plain
    // numbers.
    for (std::string_view lock : qx::kLockFiles) {
        auto bytes = inst.ReadFile("B:" + std::string(lock));
        ASSERT_TRUE(bytes) << lock << " missing";
        EXPECT_EQ(*bytes, Records({"\"0\""})) << lock;
    }

    qx::notes::FormsPrinting forms;
    ASSERT_TRUE(inst.WithLayer([&] {
        // This read happens in the test's own process, which has not gone through a program start
        // that takes the drive from SYSPAR. The drive must be set before ReadFormsPrinting is
        // called.
        qx::Block().SystemFileDrive.assign(1, 'B');
        forms = qx::notes::ReadFormsPrinting();
    }));
    EXPECT_TRUE(forms.present);
    EXPECT_EQ(forms.holder, "0");
    EXPECT_EQ(forms.lastForm, 57) << "the form number is kept";
    // 500 bytes are records 1 and 2.
    EXPECT_EQ(inst.ReadFile("B:NOTES")->substr(0, 500), Records({"\"0101\",5", "2,0"}, 250))
        << "other records untouched";
}

TEST(QxReset, FormsFlagThatDoesNotReadAsHolderAndFormNumberBecomesAnEmptyRecord)
{
    // 14 records, 3500 bytes, so whatever a case appends begins exactly at record 15.
    const std::string kept = Records({"\"0101\",5", "2,0"}, 250) + std::string(12 * 250, ' ');
    struct C {
        const char* what;
        std::optional<std::string> record15;  // nullopt: the file ends before it
        std::string after;
    };
    // Only a record with both parts keeps its form number: "2",57 becomes "0",57. A holder alone
    // is not turned into "0" but blanked, and a file that ends after record 14 grows by one blank
    // record.
    const C cases[] = {
        {"holder and form number", Records({"\"2\",57"}, 250), Records({"\"0\",57"}, 250)},
        {"blank", Records({""}, 250), Records({""}, 250)},
        {"holder only", Records({"\"2\""}, 250), Records({""}, 250)},
        {"end-of-data mark", std::string("\x1a") + std::string(249, ' '), Records({""}, 250)},
        {"past the end", std::nullopt, Records({""}, 250)},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        Installation inst(std::vector<std::string>{"QXRESET"});
        WriteSyspar(inst, "B");
        inst.WriteFile("B:NOTES", kept + c.record15.value_or(""));
        ASSERT_TRUE(inst.Start("QXRESET", Tail({"1"})).ExitsWith(0));
        const std::string notes = inst.ReadFile("B:NOTES").value_or("");
        EXPECT_EQ(notes.substr(0, kept.size()), kept);
        // The min keeps substr from throwing when the file came back shorter than the kept part;
        // the case then fails as a plain mismatch against an empty text.
        EXPECT_EQ(qxt::Printable(notes.substr(std::min(notes.size(), kept.size()))), qxt::Printable(c.after));
    }
}

// 0 and 101 are the nearest values outside the range, and the program must ask again after each
// without ending.
TEST(QxReset, AsksForTheNumberOfTerminalsUntilItIsOneTo100)
{
    Installation inst(std::vector<std::string>{"QXRESET"});
    WriteSyspar(inst);
    qxt::Process p = inst.Start("QXRESET");
    ASSERT_TRUE(p.WaitFor("ENTER NUMBER OF TERMINALS: "));
    p.Enter("0");
    ASSERT_TRUE(p.WaitFor("THE NUMBER OF TERMINALS MUST LIE BETWEEN 1 AND 100"));
    // No wait follows this entry: the message from the 0 may still be on the screen and would
    // match at once, proving nothing. That 101 was refused shows in the final LKFILE, which has 2
    // records.
    p.Enter("101");
    p.Enter("2");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("FUNCTION COMPLETE"));
    EXPECT_EQ(inst.ReadFile("A:LKFILE"), Records({"0", "0"})) << "a missing :LKFILE is created";
}

// Unlike LKFILE and the locks, NOTES is not created when missing. Its absence is reported on the
// screen, yet the reset still completes with exit code 0.
TEST(QxReset, LeavesAMissingNotesFileMissing)
{
    Installation inst(std::vector<std::string>{"QXRESET"});
    WriteSyspar(inst);
    qxt::Process p = inst.Start("QXRESET", Tail({"1"}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("A:NOTES DOES NOT EXIST")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("FUNCTION COMPLETE"));
    EXPECT_FALSE(inst.Exists("A:NOTES"));
}

TEST(QxReset, WithoutSysparSaysSoAndChangesNothing)
{
    // Missing, or there but holding no record that can be read.
    for (const char* syspar : {"", "\x01\x02 not a record"}) {
        SCOPED_TRACE(syspar);
        Installation inst(std::vector<std::string>{"QXRESET"});
        // The empty string stands for no SYSPAR at all: no file is written, and the same test of
        // the first character picks the expected message.
        if (*syspar) inst.WriteFile("SYSPAR", syspar);
        qxt::Process p = inst.Start("QXRESET", Tail({"2"}));
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_TRUE(p.screen().Contains(*syspar ? "SYSPAR IS DAMAGED - RUN QXINIT TO WRITE IT AGAIN"
                                                : "SYSPAR NOT FOUND"))
            << p.Report();
        // The program itself is the only entry on drive A, so neither LKFILE nor a lock file was
        // created before the stop.
        EXPECT_EQ(inst.Files("A"), std::vector<std::string>{"QXRESET"});
    }
}

// A drive whose files this user cannot write (a read-only copy, files of
// another user): the programs run from the prompt name the file and change
// nothing, instead of ending on an error code. As root the programs run as
// "nobody" (through setpriv) on files that stay root's; otherwise the files
// are made read-only.
TEST(QxReset, ADriveThatCannotBeWrittenIsNamedAndNothingIsChanged)
{
    // Root passes over the permission bits of files, so read-only modes alone would not make a
    // write fail for it.
    const bool root = ::geteuid() == 0;
    if (root && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to leave root";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"QXRESET", {"2"}, "A:LKFILE CANNOT BE WRITTEN (Permission denied) - NOTHING WAS RESET"},
        {"QXSTART", {"1"}, "A:LKFILE cannot be written (Permission denied): the files of the installation"},
        {"QXNEWINS", {}, "A:NOTES cannot be written (Permission denied): nothing was made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        Installation inst(std::vector<std::string>{c.program});
        inst.InstallDouble("QXMSLT");
        WriteSyspar(inst);
        inst.WriteFile("SETTINGS", "Terminals=2\n");
        // With mode 0600 only the owner can read the file, so under root the chown below is what
        // lets the program running as 65534 read its settings.
        ASSERT_EQ(::chmod(inst.Path("SETTINGS").c_str(), 0600), 0);
        inst.WriteFile("A:LKFILE", Records({"1", "0"}));
        inst.WriteFile("A:NOTES", Records({"\"0101\",5", "2,0"}, 250));
        inst.WriteFile("A:DOCTORS", Records({"\"DR ONE\""}, 255));
        for (std::string_view lock : qx::kLockFiles) inst.WriteFile("A:" + std::string(lock), Records({"\"2\""}));
        // Names and LKFILE contents are taken before the permissions change. The root branch swaps
        // the program link for a copy of the same name, so the list still holds afterwards.
        const std::vector<std::string> before = inst.Files("A");
        const auto lkfile = inst.ReadFile("A:LKFILE");

        qxt::RunOptions o;
        if (root) {
            // The user's own files are the parameters and settings; the
            // drive's files stay root's.
            for (const char* f : {"SYSPAR", "SETTINGS"})
                ASSERT_EQ(::chown(inst.Path(f).c_str(), 65534, 65534), 0);
            // The installed program is a link into the build tree, which
            // "nobody" may not reach (a checkout in a private home): run a
            // copy instead.
            const std::string program = inst.Path("A:" + std::string(c.program));
            // The link has to be resolved before it is removed, since afterwards nothing leads to
            // the built program.
            const std::filesystem::path built = std::filesystem::canonical(program);
            std::filesystem::remove(program);
            std::filesystem::copy_file(built, program);
            ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
            // 0755 lets the other user enter and list these directories but not create or rename
            // anything in them, as they still belong to root.
            for (const std::string& d : {inst.Dir(), inst.Path("A:"), inst.Scratch()})
                ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
            o.path = "/usr/bin/setpriv";
            // Clearing the supplementary groups keeps root's groups from granting access. The "--"
            // ends setpriv's own options, so the arguments appended below go to the tested
            // program.
            o.args = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", inst.Path("A:" + std::string(c.program))};
        } else {
            for (const std::string& f : before) {
                // The two programs are skipped because 0444 would take away their execute
                // permission.
                if (f != c.program && f != "QXMSLT") {
                    ASSERT_EQ(::chmod(inst.Path("A:" + f).c_str(), 0444), 0);
                }
            }
            // The directory is closed too: in a writable one, a read-only file could still be
            // replaced by renaming a new one over it.
            ASSERT_EQ(::chmod(inst.Path("A:").c_str(), 0555), 0);
        }
        o.args.insert(o.args.end(), c.args.begin(), c.args.end());
        qxt::Process p = inst.Start(c.program, o);
        if (root && std::string(c.program) == "QXSTART") {
            // "nobody" reaches the installation as any user could: the start
            // of work warns of that first.
            ASSERT_TRUE(p.WaitFor("Press RETURN to continue"));
            EXPECT_TRUE(p.screen().Contains("every user of this computer can open the installation directory"));
            p.Enter();
        }
        ASSERT_TRUE(p.ExitsWith(1)) << p.Report();
        EXPECT_TRUE(p.screen().Contains(c.message)) << p.Report();
        // The double would have left a record had it been started, so the program stopped before
        // chaining to it.
        EXPECT_FALSE(inst.Recorded("QXMSLT"));
        // Entries can be removed only from a writable directory, so the mode is given back before
        // the Installation goes out of scope.
        if (!root) {
            ASSERT_EQ(::chmod(inst.Path("A:").c_str(), 0755), 0);
        }
        EXPECT_EQ(inst.Files("A"), before);
        EXPECT_EQ(inst.ReadFile("A:LKFILE"), lkfile);
    }
}

}  // namespace

namespace {

TEST(QxReset, FinishesAChangeStoppedUnderALockBeforeFreeingIt)
{
    Installation inst(std::vector<std::string>{"QXRESET"});
    WriteSyspar(inst, "B");
    inst.WriteFile("B:PMSLOCK", Records({"\"3\""}));
    // Each record is 10 characters plus CR LF, 12 bytes, so the second starts at offset 12. Both
    // are still old, so the result shows both journal writes carried out.
    inst.WriteFile("B:ACCOUNTS", "old one   \r\nold two   \r\n");
    std::string path;
    ASSERT_TRUE(inst.WithLayer([&] { path = qx::HostPath("B:ACCOUNTS"); }));
    // A committed journal whose program was stopped before it applied the
    // second of its two writes.
    inst.WriteFile("B:PMSLOCK.JNL", "QXJOURNAL 1\n" + std::to_string(path.size()) + " 0 12\n" + path +
                                        "new one   \r\n\n" + std::to_string(path.size()) + " 12 12\n" + path +
                                        "new two   \r\n\nEND 2\n");
    inst.WriteFile("B:DOCLOCK.JNL", "QXJOURNAL 1\n3 0");  // never committed: dropped
    qxt::Process p = inst.Start("QXRESET", Tail({"1"}));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_TRUE(p.screen().Contains("AN INTERRUPTED CHANGE WAS COMPLETED"));
    EXPECT_EQ(inst.ReadFile("B:ACCOUNTS"), "new one   \r\nnew two   \r\n");
    EXPECT_FALSE(inst.Exists("B:PMSLOCK.JNL"));
    EXPECT_FALSE(inst.Exists("B:DOCLOCK.JNL"));
    // The lock held by "3" ends up free, and by then the change it protected is complete.
    EXPECT_EQ(inst.ReadFile("B:PMSLOCK"), Records({"\"0\""}));
}

}  // namespace

namespace {

TEST(QxReset, RemovesTheTemporariesOfStoppedRewrites)
{
    // Left behind: the temporaries of rewrites of A:PMAS and B:DOCTORS.
    // Kept: data files, a dot file of another shape, a link of the shape.
    const std::vector<std::string> stale{"A:.PMAS.a1B2c3", "B:.DOCTORS.Zz09xy"};
    const std::vector<std::string> kept{"A:PMAS", "A:.PMAS.abc", "B:DOCTORS"};
    Installation inst(std::vector<std::string>{"QXRESET"});
    WriteSyspar(inst, "B");
    for (const std::string& f : stale) inst.WriteFile(f, "");
    for (const std::string& f : kept) inst.WriteFile(f, "x");
    const std::string link = inst.Path("A:.LINK.q1w2e3");
    // The target is relative and resolves beside the link, to the kept A:PMAS.
    ASSERT_EQ(::symlink("PMAS", link.c_str()), 0);
    qxt::Process p = inst.Start("QXRESET", Tail({"2"}));
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    // The count of 2 also shows that the link was not taken for a temporary.
    EXPECT_TRUE(p.screen().Contains("2 UNFINISHED TEMPORARY FILE(S) REMOVED")) << p.Report();
    for (const std::string& f : stale) EXPECT_FALSE(inst.Exists(f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(inst.Exists(f)) << f;
    // is_symlink looks at the link itself and does not follow it, so this fails if the link was
    // removed even though PMAS is still there.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
