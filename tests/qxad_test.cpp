// New patient-data disk and header maintenance: a disk made whole and
// counted, newness over all three drives, OVERRIDE on the patient drive
// only, the header editor writing only what was edited into the header as
// it is at the time, the counts editor, refusals and a run stopped at every
// write.
#include <algorithm>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/journal.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/files.h"
#include "patients/master.h"

namespace {

std::string Rec(const std::string& text, int n) { return qxt::FixedRecord(text, n); }

// The installation's data files (what the recording doubles leave aside).
qxt::Files DataFiles(const qxt::Installation& inst)
{
    qxt::Files files = qxt::Snapshot(inst);
    // rfind with position 0 tests for a prefix. Recordings appear only once a double has run, so
    // leaving them in would make every before-and-after comparison differ.
    std::erase_if(files, [](const auto& f) { return f.first.rfind("RECORDED.", 0) == 0; });
    return files;
}

// The files a new disk 2 holds, by drive directory, as made.
struct MadeFile {
    std::string path;
    std::string bytes;
};
// The expected contents are for disk 2 because the fixture records one disk. Files listed with no
// bytes must still exist; the tests check presence as well as content, so an empty file is not
// taken for a missing one.
std::vector<MadeFile> Disk2Files()
{
    const std::string header = Rec("0,2,2,1,1,1,1,1,0,1,1,1,0,1,1,1,1,1", 210);
    return {{"C/PMAS", header},      {"C/RESPARTY", ""}, {"C/RESPART2", ""},        {"C/DATES", ""},
            {"C/BILLING", ""},       {"D/TRANSREC", ""}, {"D/TRANSRC2", ""},        {"D/PAYMENTS", ""},
            {"D/ACCOUNTS", ""},      {"D/DXLIST", ""},   {"D/OTODX", ""},           {"E/PMAS2", ""},
            {"E/WORK", ""},          {"E/TWORK", Rec("2", 50)}, {"E/DRGLST", Rec("2", 75)},
            {"E/AGLST", Rec("2", 25)}, {"E/PTNOTES", Rec("2", 100)}};
}

// Three doctors and one disk recorded; the patient, transaction and
// clinical drives C, D and E empty.
struct Fixture {
    qxt::Installation inst;
    qx::ChainCommon block = qxt::PatientBlock();

    Fixture()
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        // The second 250-byte record holds the counts, doctors then disks: 3,1 is three doctors
        // and one disk. Counts reads that record back.
        inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("3,1", 250));
        inst.WriteFile("A:PMSLOCK", Rec("\"0\"", 10));
    }
    // Takes the block as it stands now, so a test can change the authorised codes before starting.
    qxt::Process Start() const
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXAD", o);
    }
    // Skips the first record and returns the second. A:NOTES must hold at least 250 bytes, since
    // substr throws when the start lies past the end.
    std::string Counts() const { return inst.ReadFile("A:NOTES").value_or("").substr(250, 250); }
    // Checking the caller as well as the recording shows that the selection list was entered from
    // QXAD itself.
    bool BackAtSelectionList() const
    {
        const auto r = inst.Recorded("QXMSLT");
        return r && r->caller == "QXAD";
    }
};

TEST(NewDisk, MakesEveryFileAndCountsTheDisk)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(p.WaitFor("A d d i n g   N e w   D i s k")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"Do you have a new FORMATTED disk ready? ", "y"}}));
    ASSERT_TRUE(p.WaitFor("Currently, I show1 disk on the system.")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"Is this correct?", "Y"}}));
    ASSERT_TRUE(p.WaitFor("I n s e r t   N e w   D i s k   I n   D r i v e   C")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"P r e s s   R E T U R N   W h e n   R e a d y :", ""}}));
    ASSERT_TRUE(p.WaitFor("I n i t i a l i z i n g   N e w   D i s k   N u m b e r  2")) << p.Report();
    ASSERT_TRUE(p.WaitFor("A n o t h e r   D i s k ?")) << p.Report();

    // The program is waiting at the question about another disk, so the files are complete and no
    // double has run yet. That is why this snapshot needs no filtering when it is compared with
    // DataFiles at the end.
    const qxt::Files files = qxt::Snapshot(f.inst);
    for (const MadeFile& m : Disk2Files()) {
        ASSERT_TRUE(files.count(m.path)) << m.path;
        EXPECT_EQ(files.at(m.path), m.bytes) << m.path;
    }
    // Only the disk count moves, from 1 to 2; the three doctors stay.
    EXPECT_EQ(f.Counts(), Rec("3,2", 250));
    EXPECT_FALSE(f.inst.Exists("A:PMSLOCK.JNL"));

    // Another disk: the count read again; the same drive is no new disk.
    ASSERT_TRUE(qxt::Follow(p, {{"", "Y"}}));
    ASSERT_TRUE(p.WaitFor("Currently, I show2 disks on the system.")) << p.Report();
    // The disk just made is still in the drive, so its own files now make it not new and the
    // second attempt must be refused.
    ASSERT_TRUE(qxt::Follow(p, {{"Is this correct?", "Y"}, {"P r e s s   R E T U R N", ""}}));
    ASSERT_TRUE(p.WaitFor("W R O N G   D I S K   I N   D R I V E   C")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"", "X"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(f.BackAtSelectionList());
    EXPECT_EQ(f.Counts(), Rec("3,2", 250));
    // The refused second pass must leave every file as the first pass made it, the disk count
    // included.
    EXPECT_EQ(qxt::FileDifferences(files, DataFiles(f.inst)), "");
}

// A disk is new only when none of its files is on any of its drives;
// OVERRIDE makes the patient drive's files anew but never passes over a
// file on another drive.
TEST(NewDisk, NewnessOverTheThreeDrives)
{
    struct Case {
        std::string present;  // a file already there
        std::string answer;   // at "Press RETURN"
        bool made;
        std::string drive;    // named when refused
    };
    // The two TRANSREC rows differ only in the answer, which shows that OVERRIDE does not reach
    // drive D. The lower-case row shows that the word is accepted in either case.
    const Case cases[] = {
        {"D:TRANSREC", "", false, "D"},
        {"D:TRANSREC", "OVERRIDE", false, "D"},
        {"E:PTNOTES", "OVERRIDE", false, "E"},
        {"C:PMAS", "", false, "C"},
        {"C:BILLING", "", false, "C"},
        {"C:PMAS", "override", true, ""},
        {"C:DATES", "OVERRIDE", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.present + " / " + c.answer);
        Fixture f;
        const std::string old = Rec("LIVE DATA", 60);
        f.inst.WriteFile(c.present, old);
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Do you have a new FORMATTED disk ready? ", "Y"},
                                    {"Is this correct?", "Y"},
                                    {"P r e s s   R E T U R N", c.answer}}));
        if (c.made) {
            ASSERT_TRUE(p.WaitFor("A n o t h e r   D i s k ?")) << p.Report();
            const qxt::Files files = qxt::Snapshot(f.inst);
            // Compares the whole set, so the file that was already present must have been replaced
            // and the absent ones created. With C:DATES present, for example, both C:DATES and
            // C:PMAS must match.
            for (const MadeFile& m : Disk2Files()) EXPECT_EQ(files.at(m.path), m.bytes) << m.path;
            EXPECT_EQ(f.Counts(), Rec("3,2", 250));
            ASSERT_TRUE(qxt::Follow(p, {{"", "N"}}));
        } else {
            ASSERT_TRUE(p.WaitFor("W R O N G   D I S K   I N   D R I V E   " + c.drive)) << p.Report();
            ASSERT_TRUE(p.WaitFor("P r e s s   R E T U R N")) << p.Report();
            ASSERT_TRUE(qxt::Follow(p, {{"", "X"}}));
            // A refusal must come before any change: the old file keeps its bytes and the count
            // stays at one disk.
            EXPECT_EQ(f.inst.ReadFile(c.present), old);
            EXPECT_EQ(f.Counts(), Rec("3,1", 250));
            // Looks at a drive other than the one holding the old file, to show that no part of
            // the disk was begun there: TRANSREC on D when the old file is on C, otherwise PMAS on
            // C.
            EXPECT_FALSE(f.inst.Exists(c.present[0] == 'C' ? "D:TRANSREC" : "C:PMAS"));
        }
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_TRUE(f.BackAtSelectionList());
    }
}

// Every way out before a disk is made: nothing written.
TEST(NewDisk, WaysOutWriteNothing)
{
    struct Case {
        std::vector<qxt::Step> steps;
        std::string shown;
    };
    const Case cases[] = {
        {{{"FORMATTED disk ready? ", "N"}}, "PLEASE FORMAT A NEW DISK NOW."},
        {{{"FORMATTED disk ready? ", "MAYBE"}}, ""},
        {{{"FORMATTED disk ready? ", "Y"}, {"Is this correct?", "N"}},
         "WARNING - DO NOT CONTINUE, CALL YOUR LOCALDEALER FOR FURTHER INSTRUCTIONS."},
        {{{"FORMATTED disk ready? ", "Y"}, {"Is this correct?", "Y"}, {"P r e s s   R E T U R N", "x"}}, ""},
        {{{"FORMATTED disk ready? ", "MODIFY"}, {"", "EXIT"}}, ""},
    };
    for (const Case& c : cases) {
        // The last answer typed labels the case in a failure report.
        SCOPED_TRACE(c.steps.back().line);
        Fixture f;
        const qxt::Files before = DataFiles(f.inst);
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, c.steps));
        // An empty text means the case has no message to wait for; the exit and the unchanged
        // files are still checked.
        if (!c.shown.empty()) {
            ASSERT_TRUE(p.WaitFor(c.shown)) << p.Report();
        }
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_TRUE(f.BackAtSelectionList());
        EXPECT_EQ(qxt::FileDifferences(before, DataFiles(f.inst)), "");
    }
}

TEST(NewDisk, RefusedWithoutTheAuthorisedCode)
{
    Fixture f;
    // AD occurs inside both ADX and XAD but is not an entry of its own. A plain substring search
    // would let this operator in, so the codes must be compared whole.
    f.block.AuthorizedCodes = "PL,ADX,XAD";
    qxt::Process p = f.Start();
    ASSERT_TRUE(p.WaitFor("You are not authorized for that selection.")) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(f.BackAtSelectionList());
    // The refusal comes before the first question, so no answer can start a disk.
    EXPECT_FALSE(p.screen().Contains("FORMATTED"));
    EXPECT_FALSE(f.inst.Exists("C:PMAS"));
    EXPECT_EQ(f.Counts(), Rec("3,1", 250));
}

// Stopped at any write, the disk is either not begun or, once the next
// take of the patient-file lock finishes what was committed, whole and
// counted.
TEST(NewDisk, StoppedAtEveryWrite)
{
    qxt::FaultCase c;
    c.program = "QXAD";
    c.opts.block = qxt::PatientBlock();
    c.opts.block->SingleUser = 2;
    // The sweep needs a fresh installation for its runs, so the starting state is given as a
    // function instead of a Fixture object.
    c.fixture = [](qxt::Installation& inst) {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("3,1", 250));
        inst.WriteFile("A:PMSLOCK", Rec("\"0\"", 10));
        // An old header and patient on drive C make OVERRIDE necessary and add the removal of an
        // old file to the steps that can be interrupted.
        inst.WriteFile("C:PMAS", Rec("OLD HEADER", 210) + Rec("OLD PATIENT", 210));
    };
    c.steps = {{"FORMATTED disk ready? ", "Y"},
               {"Is this correct?", "Y"},
               {"P r e s s   R E T U R N", "OVERRIDE"},
               {"A n o t h e r   D i s k ?", "N"}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        // What the next take of the patient-file lock does with a journal left behind.
        qx::Block() = *c.opts.block;
        EXPECT_TRUE(run.inst->WithLayer([] { qx::FinishJournal(qx::LockJournal(":PMSLOCK")); }));
        qxt::Files now = qxt::Snapshot(*run.inst);
        // The counts file decides which outcome applies. If it matches the completed run, every
        // file of the disk must be there; if not, none of the new ones may be.
        const bool counted = now.at("A/NOTES") == run.reference->at("A/NOTES");
        for (const MadeFile& m : Disk2Files()) {
            if (m.path == "C/PMAS" && !counted && now.count(m.path)) continue;  // not yet removed
            if (counted) {
                // The text "missing" stands in for an absent file, so the failure names the path
                // instead of at throwing.
                EXPECT_EQ(now.count(m.path) ? now.at(m.path) : "missing", m.bytes) << m.path;
            } else {
                EXPECT_EQ(now.count(m.path), 0u) << m.path;
            }
        }
        if (!counted) {
            EXPECT_EQ(now.at("A/NOTES"), run.before->at("A/NOTES"));
            // When the disk was not begun, the old patient file may be present or already removed,
            // but if present it must be untouched. A half-written header would fail here.
            if (now.count("C/PMAS")) {
                EXPECT_EQ(now.at("C/PMAS"), run.before->at("C/PMAS"));
            }
        }
        // Whichever way the run ended, recovery must leave no journal for a later take of the lock
        // to find.
        EXPECT_EQ(now.count("A/PMSLOCK.JNL"), 0u);
    });
    // Guards against an empty sweep: with no writes counted, the checks above would never have
    // run.
    EXPECT_GT(sweep.writes, 2);
    EXPECT_EQ(sweep.reference.at("A/NOTES").substr(250, 250), Rec("3,2", 250));
}

// ---------------------------------------------------------------------------
// Maintenance.
// ---------------------------------------------------------------------------

struct HeaderFixture : Fixture {
    qxt::PatientData data{inst, block};

    HeaderFixture()
    {
        qx::patients::PmasHeader h = data.Header();
        h.docNo = 7;
        h.pmas = 12;
        h.trans = 30;
        h.wkflg = 0;
        data.WriteHeader(h);
    }
};

// The editor shows PMAS 12, then the header on disk moves to 13 behind it. PERM must add only the
// edited WKFLG and DISK # to the current header; writing back the whole screen would return PMAS
// to 12 and lose the posting.
TEST(HeaderEditor, WritesOnlyTheEditedFieldsIntoTheHeaderAsItIsNow)
{
    HeaderFixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"FORMATTED disk ready? ", "MODIFY"},
                                {"", "B"},
                                {"PLACE B DISK IN DRIVE B, PRESS RETURN", ""}}));
    ASSERT_TRUE(p.WaitFor("ENTER THE NUMBER YOU WISH TO CHANGE")) << p.Report();
    EXPECT_TRUE(p.screen().Contains(" 1) DOC #     7")) << p.Report();
    EXPECT_TRUE(p.screen().Contains(" 3) PMAS      12")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("16) V3        1")) << p.Report();

    // Posting moves the header while it is on the screen.
    qx::patients::PmasHeader moved = f.data.Header();
    moved.pmas = 13;
    moved.trans = 35;
    f.data.WriteHeader(moved);

    ASSERT_TRUE(qxt::Follow(p, {{"", "13"}, {"ENTER NEW WKFLG", "1"}}));
    ASSERT_TRUE(p.WaitFor("13) WKFLG     1")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"ENTER THE NUMBER YOU WISH TO CHANGE", "2"}, {"ENTER NEW DISK #", "4"}}));
    ASSERT_TRUE(p.WaitFor(" 2) DISK #    4")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"ENTER THE NUMBER YOU WISH TO CHANGE", "PERM"}, {"", "EXIT"}}));
    ASSERT_TRUE(p.ExitsWith(0));

    // Starts from the moved header, not the one first shown, and applies the two edits to it.
    qx::patients::PmasHeader expected = moved;
    expected.wkflg = 1;
    expected.diskNo = 4;
    EXPECT_EQ(f.data.Header(), expected);
}

TEST(HeaderEditor, EntriesMustBeNumbers)
{
    struct Case {
        std::string field;
        std::string name;
        std::vector<std::string> refused;
        std::string accepted;
        std::string shown;
    };
    // The rules differ by field: DOC # takes a negative number but not 7.5, PMAS takes neither,
    // and WORK takes 2.5. DISK # refuses even 2.0, and 1E2 is refused although it reads as a
    // number in C.
    const Case cases[] = {
        {"1", "DOC #", {"7.5", "ABC", "99999", "1E2"}, "-3", " 1) DOC #    -3"},
        {"2", "DISK #", {"2.0", "+"}, "5", " 2) DISK #    5"},
        {"3", "PMAS", {"12X", "-1", "2.5", "1..2"}, "40", " 3) PMAS      40"},
        {"12", "WORK", {"X1", "."}, "2.5", "12) WORK      2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        HeaderFixture f;
        const qx::patients::PmasHeader before = f.data.Header();
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"FORMATTED disk ready? ", "MODIFY"}, {"", "B"}, {"PRESS RETURN", ""},
                                    {"ENTER THE NUMBER YOU WISH TO CHANGE", c.field}}));
        for (const std::string& bad : c.refused) {
            ASSERT_TRUE(qxt::Follow(p, {{"ENTER NEW ", bad}}));
            // The screen is read only once the program waits again, so the rows show the result of
            // the refused entry.
            ASSERT_TRUE(p.WaitForInput()) << p.Report();
            // Asked again: the prompt alone on its line, the list not shown again.
            EXPECT_EQ(p.screen().Row(21), "          ENTER NEW " + std::string(c.name)) << bad << p.Report();
            // The row above still shows the field number typed, so the refusal repeats only the
            // second prompt and keeps the chosen field.
            EXPECT_EQ(p.screen().Row(20), "          ENTER THE NUMBER YOU WISH TO CHANGE" + c.field) << bad;
        }
        ASSERT_TRUE(qxt::Follow(p, {{"ENTER NEW ", c.accepted}}));
        ASSERT_TRUE(p.WaitFor(c.shown)) << p.Report();
        // Nothing is written without PERM.
        ASSERT_TRUE(qxt::Follow(p, {{"ENTER THE NUMBER YOU WISH TO CHANGE", ""}, {"", "EXIT"}}));
        ASSERT_TRUE(p.ExitsWith(0));
        // The accepted value was on the screen, yet leaving without PERM must keep the stored
        // header as it was.
        EXPECT_EQ(f.data.Header(), before);
    }
}

// The first save changes only the disk count: the screen shows 3 and 1, the file becomes 4,1
// meanwhile, and the result must be 4,6, not 3,6.
TEST(CountsEditor, ChangesTheDiskCountAndKeepsTheDoctors)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"FORMATTED disk ready? ", "MODIFY"}, {"", "A"}}));
    ASSERT_TRUE(p.WaitFor("ENTER NUMBER TO BE CHANGED:")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("1) # DOCS    3"));
    EXPECT_TRUE(p.screen().Contains("2) # DISKS   1"));
    // A doctor is added on another terminal meanwhile.
    f.inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("4,1", 250));
    // The X is refused and the same question comes again, so the 6 answers the repeat.
    ASSERT_TRUE(qxt::Follow(p, {{"", "2"}, {"ENTER NEW NUMBER OF DISKS:", "X"}, {"ENTER NEW NUMBER OF DISKS:", "6"}}));
    ASSERT_TRUE(p.WaitFor("2) # DISKS   6")) << p.Report();
    ASSERT_TRUE(qxt::Follow(p, {{"ENTER NUMBER TO BE CHANGED:", "PERM"}, {"", "NEW"}}));
    ASSERT_TRUE(p.WaitFor("ENTER NUMBER TO BE CHANGED:")) << p.Report();
    EXPECT_EQ(f.Counts(), Rec("4,6", 250));
    // NEW starts both counts from zero instead of reading the file, which holds 4,6 at this point.
    EXPECT_TRUE(p.screen().Contains("1) # DOCS    0"));
    EXPECT_TRUE(p.screen().Contains("2) # DISKS   0"));
    ASSERT_TRUE(qxt::Follow(p, {{"", "1"}, {"ENTER NEW NUMBER OF DOCS:", "2"}, {"ENTER NUMBER TO BE CHANGED:", "PERM"},
                                {"", "EXIT"}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // After NEW the untouched count is written too: entering 2 doctors gives 2,0, and the 6 disks
    // saved earlier are not kept.
    EXPECT_EQ(f.Counts(), Rec("2,0", 250));
}

}  // namespace
