// Files are never written through a planted link: per-station work files are
// made anew beside the link's target, whole-file rewrites never replace a
// link, and a data file that is a link is refused with a message naming it.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"

namespace {

// Plants a symbolic link where a program expects one of its own files, runs the program and checks
// that the link's target keeps its bytes and mode. Each LinkCase names the designator, prepares
// the installation and drives the program; the first test then makes the same final checks for all
// of them. Work files must still do their job in spite of the link, while indexes, parameters and
// data files must be refused with a message. The second test expects that refusal for a directory
// and a FIFO too.
constexpr auto Rec = qxt::FixedRecord;
const std::string kTarget = "precious bytes\n";

// lstat looks at the name itself, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Follows links, unlike the two helpers above. A file that cannot be read gives 0, which no check
// here expects.
mode_t Mode(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

qxt::RunOptions Shared(std::vector<std::string> args = {})
{
    qxt::RunOptions o;
    o.block = qxt::DefaultBlock();
    // A single-user installation opens no lock file; with 2 the programs take their locks, which
    // the flush file case depends on.
    o.block->SingleUser = 2;
    o.args = std::move(args);
    return o;
}

void ZipList(const qxt::Installation& inst)
{
    // The index entries below carry record numbers counted from 1, in the order of these 30-byte
    // records: ELKO is 2.
    inst.WriteFile("A:ZIP", Rec("\"RENO, NV 89501\"", 30) + Rec("\"ELKO, NV 89801\"", 30));
    ASSERT_TRUE(inst.WithLayer([] {
        qx::CreateEmptyIndexFile("A:ZIPINDX");
        qx::InsertIndexEntry("A:ZIPINDX", "RENO, NV 89501", 1);
        qx::InsertIndexEntry("A:ZIPINDX", "ELKO, NV 89801", 2);
    }));
}

void DiagnosisList(qxt::Installation& inst)
{
    // No ICDINDX is made here, because that name has to stay free for the link.
    inst.WriteFile("A:ICD", Rec("\"250.0  \",\"DIABETES MELLITUS\"", 42));
    inst.WriteFile("A:ICDLOCK", Rec("\"1\"", 10));  // held by the caller
    inst.InstallDouble("QXMSLT");
    inst.InstallDouble("QXTRAP");
}

struct LinkCase {
    std::string what;
    std::string link;  // the designator planted as a link to the target
    // Runs before the link is planted and must not create the file the link stands for, or symlink
    // fails on the existing name.
    std::function<void(qxt::Installation&)> fixture;
    // Runs the program; checks what it did instead of following the link.
    std::function<void(qxt::Installation&)> run;
};

std::vector<LinkCase> Cases()
{
    return {
        {"the caller state record before help", "TMPV1",
         [](qxt::Installation& inst) {
             inst.InstallTestProgram("FIELDPROBE");
             inst.InstallDouble("QXHELP");
         },
         [](qxt::Installation& inst) {
             qxt::RunOptions o;
             o.block = qxt::DefaultBlock();
             o.args = {"field", "10"};
             qxt::Process p = inst.Start("FIELDPROBE", o);
             ASSERT_TRUE(p.WaitForInput());
             p.Press(qxt::Key::kF1);
             ASSERT_TRUE(p.WaitForInput());
             p.Enter("Q");
             ASSERT_TRUE(p.ExitsWith(0));
             // The double recorded the caller state it was given. The security code from the block
             // shows that it came from a real record and not from the target's text.
             auto rec = inst.Recorded("QXHELP");
             ASSERT_TRUE(rec && rec->callerState) << "help read a record of its own";
             EXPECT_EQ(rec->callerState->block.SecurityCode, "ABC");
         }},
        {"the pick list's answer", "A:ACTMPX1", ZipList,
         [](qxt::Installation& inst) {
             qxt::RunOptions o;
             o.args = {"ZCA+1"};
             qxt::Process p = inst.Start("ORVANTES", o);
             ASSERT_TRUE(p.WaitFor("ELKO"));
             p.Press(qxt::Key::kEnter);
             ASSERT_TRUE(p.ExitsWith(0));
             // ELKO is record 2 of the list. Reading the answer under the link's own name while
             // the target stays unchanged shows that a new file took the link's place.
             EXPECT_EQ(inst.ReadFile("A:ACTMPX1"), "2\r\n");
         }},
        {"the flush file of a lock", "A:DUMY1",
         [](qxt::Installation& inst) {
             // The identity record has 13 quoted fields: the name and twelve empty ones.
             std::string identity = "\"Dr. A\"";
             for (int i = 1; i < 13; ++i) identity += ",\"\"";
             inst.WriteFile("A:DOCTORS", Rec(identity, 255) + Rec("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"\"", 255) +
                                             Rec("0", 255) + Rec("\"\",0", 255));
             inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("1,3", 250));
             // The lock is free, so the program takes it at once and gets as far as making its
             // flush file.
             inst.WriteFile("A:DOCLOCK", Rec("\"0\"", 10));
             inst.InstallDouble("QXMSLT");
             inst.InstallDouble("QXTRAP");
         },
         [](qxt::Installation& inst) {
             // A new password is written under the doctor file's lock.
             qxt::Process p = inst.Start("QXDI", Shared());
             ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "CH"}, {"", "1"}, {"", "PASSWORD"},
                                         {"", "NEWPW8"}, {"", ""}, {"", ""}}));
             ASSERT_TRUE(p.ExitsWith(0));
             EXPECT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
             // The new password proves that the work under the lock was really done; an early end
             // would also leave the target untouched.
             EXPECT_NE(inst.ReadFile("A:DOCTORS")->find("NEWPW8"), std::string::npos);
             EXPECT_FALSE(Exists(inst.Path("A:DUMY1"))) << "made, written and removed beside the link";
         }},
        {"an index rebuilt", "A:ICDINDX", DiagnosisList,
         [](qxt::Installation& inst) {
             qxt::RunOptions o = Shared();
             o.block->TransferCode = "IC";
             qxt::Process p = inst.Start("QXSRTIDX", o);
             ASSERT_TRUE(p.ExitsWith(0));
             auto rec = inst.Recorded("QXTRAP");
             ASSERT_TRUE(rec) << p.Report();
             // A file about to be made or rewritten is refused with ME, as SYSPAR is below; a data
             // file that is opened gets OE.
             EXPECT_EQ(rec->block.ErrorCode, "ME");
             EXPECT_EQ(rec->missing, "A:ICDINDX is a link or not a regular file: it is not used");
         }},
        {"the installation parameters rewritten", "SYSPAR",
         [](qxt::Installation&) {},
         [](qxt::Installation& inst) {
             // The parameters of a new installation, the offered answers taken.
             std::vector<qxt::Step> steps = {
                 {"Press RETURN to continue", ""}, {"", ""},
                 {"What VIDEO Terminal are you using:", "12"},
                 {"What is the HOME POSITION of your screen?", "1"},
                 {"Do you want to use COLOR? (Y/N)", ""}, {"Enter the new value:", ""},
                 {"Enter the new limit (32000 max):", ""}, {"Which PRINTER DRIVER do you want:", ""}};
             // The steps must stand in the order in which the program asks, one prompt for each of
             // the types 1 to 6.
             for (int t = 1; t <= 6; ++t)
                 steps.push_back({"Enter DRIVE for type " + std::to_string(t) + " files:", ""});
             steps.push_back({"Enter FLOPPY DRIVE:", ""});
             steps.push_back({"Are the above drives correct?", "Y"});
             qxt::Process p = inst.Start("QXINIT");
             ASSERT_TRUE(qxt::Follow(p, steps));
             // Here the refusal ends the program with exit code 1 and shows on its own screen,
             // where the other refusals exit with 0 and are recorded by QXTRAP.
             ASSERT_TRUE(p.ExitsWith(1));
             EXPECT_TRUE(p.screen().Contains("SYSPAR COULD NOT BE WRITTEN (ERROR ME): IT IS AS IT WAS"));
             EXPECT_TRUE(p.screen().Contains("SYSPAR is a link or not a regular file: it is not used"))
                 << p.Report();
         }},
        {"a data file", "A:DOCTORS",
         [](qxt::Installation& inst) {
             // DOCTORS is left out, since the link takes its name; NOTES is there so that DOCTORS
             // is the file refused.
             inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("1,3", 250));
             inst.InstallDouble("QXMSLT");
             inst.InstallDouble("QXTRAP");
         },
         [](qxt::Installation& inst) {
             qxt::Process p = inst.Start("QXDI", Shared());
             ASSERT_TRUE(p.ExitsWith(0));
             auto rec = inst.Recorded("QXTRAP");
             ASSERT_TRUE(rec) << p.Report();
             EXPECT_EQ(rec->block.ErrorCode, "OE");
             EXPECT_EQ(rec->missing, "A:DOCTORS is a link or not a regular file: it is not used");
         }},
    };
}

TEST(PlantedLinks, AreNeverWrittenThrough)
{
    for (const LinkCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A new installation for each case, so no link or work file carries over.
        qxt::Installation inst;
        c.fixture(inst);
        const std::string target = inst.Scratch() + "/target";
        // The mode is set explicitly after this, because the umask could otherwise make the
        // comparison with 0644 fail.
        inst.WriteFile(target, kTarget);
        ::chmod(target.c_str(), 0644);
        ASSERT_EQ(::symlink(target.c_str(), inst.Path(c.link).c_str()), 0);
        // An ASSERT that fails inside run leaves only that function, so the target is still
        // checked afterwards.
        c.run(inst);
        EXPECT_EQ(inst.ReadFile(target), kTarget) << "the link's target is untouched";
        EXPECT_EQ(Mode(target), 0644u) << "and keeps its mode";
        // Work files are told by name, and their link may be replaced or removed. A new case with
        // another work file name must be added here, or the test will demand that its link is
        // still in place.
        const bool workFile = c.link.find("TMPV") == 0 || c.link.find("ACTMPX") != std::string::npos ||
                              c.link.find("DUMY") != std::string::npos;
        if (!workFile) {
            EXPECT_TRUE(IsLink(inst.Path(c.link))) << "a link is never renamed over";
        }
    }
}

// A data file that is a directory, a FIFO or a device is refused the same way.
TEST(PlantedLinks, ADataFileThatIsNoRegularFileIsRefused)
{
    for (const char* kind : {"directory", "fifo"}) {
        SCOPED_TRACE(kind);
        qxt::Installation inst;
        inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("1,3", 250));
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        const std::string path = inst.Path("A:DOCTORS");
        // Both calls return 0 on success, so one check covers either kind.
        ASSERT_EQ(std::string(kind) == "fifo" ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
        qxt::Process p = inst.Start("QXDI", Shared());
        // A FIFO is refused at its first read: the doctor shown for a change.
        if (std::string(kind) == "fifo") {
            ASSERT_TRUE(qxt::Follow(p, {{"Please enter your choice:", "CH"}, {"", "1"}}));
        }
        // The directory is refused without any key pressed. Reading a FIFO that nobody writes to
        // can block for good, so for that kind the exit also shows that the program does not hang.
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded("QXTRAP");
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->missing, "A:DOCTORS is a link or not a regular file: it is not used");
    }
}

}  // namespace
