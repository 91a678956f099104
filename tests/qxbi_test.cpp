// QXBI, the insurance billing run, chained with a block as the selection
// list chains it; the claim printers and QXBIU are recording doubles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charges/claimformat.h"
#include "common/chain.h"
#include "harness/harness.h"

namespace {

using qxt::Installation;
namespace cl = qx::claims;

// The lock file is compared as a whole, so it must hold exactly one 10-byte record, with the
// quotes as part of its text.
const std::string kLockFree = qxt::FixedRecord("\"0\"", 10);
const std::string kLockHeld = qxt::FixedRecord("\"1\"", 10);

// The block for a fresh start, with no hand-over set here. Tests of a return from a printer fill
// in the transfer fields themselves.
qx::ChainCommon SharedBlock()
{
    qx::ChainCommon b = qxt::DefaultBlock();
    b.SingleUser = 2;
    return b;
}

qxt::RunOptions With(const qx::ChainCommon& b)
{
    qxt::RunOptions o;
    o.block = b;
    return o;
}

// A Standard format with its own names and a Medicare format whose file
// ends at "END" (the defaults apply); `standardId` is the Standard id line.
void Prepare(Installation& inst, const std::string& standardId = "STANDARD 1")
{
    // The formats are written by the program's own code inside the installation's layer. The drive
    // is set first, as the files are expected on A: afterwards.
    ASSERT_TRUE(inst.WithLayer([&] {
        qx::Block().SystemFileDrive = "A";
        cl::ClaimFormat f;
        f.id = standardId;
        f.menuName = "Acme";
        f.programHeader = "A c m e   F o r m s";
        cl::WriteFormat(cl::FormatFileName("IF"), f);
        // Only the id changes, so this file is first written with the Acme names still in it.
        f.id = "MEDICARE 1";
        cl::WriteFormat(cl::FormatFileName("M"), f);
    }));
    std::string m = inst.ReadFile("A:MFMT").value_or("");
    // Cuts everything after the first END line, and with it the names left over from the Standard
    // format, so that the menu shows Medicare. The 7 covers the quoted word, five characters, plus
    // CR and LF.
    inst.WriteFile("A:MFMT", m.substr(0, m.find("\"END\"\r\n") + 7));
    // The lock starts free; tests that begin with a return from a printer overwrite it as held.
    inst.WriteFile("A:PMSLOCK", kLockFree);
    for (const char* p : {"QXIF", "QXUB", "QXBIU", "QXMSLT", "QXFM", "QXTRAP"}) inst.InstallDouble(p);
}

// Builds the queue file, one 10-byte record per patient in the given order. It serves both as
// input and as expected content, so comparisons check order and duplicates as well.
std::string Billing(const std::vector<int>& records)
{
    std::vector<std::string> texts;
    for (int r : records) texts.push_back(std::to_string(r));
    return qxt::FixedRecords(texts, 10);
}

TEST(QxBi, MenuShowsEachTypePresentByItsNameAndAnEmptyAnswerReturns)
{
    Installation inst;
    Prepare(inst);
    qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    EXPECT_TRUE(p.screen().Contains("B i l l   I n s u r a n c e"));
    EXPECT_EQ(p.screen().Text(8, 6, 24), "What do you wish to do: ");
    // The name comes from menuName in the format file, while the Medicare line below shows the
    // default. MC has no format file here and so must not appear.
    EXPECT_EQ(p.screen().Text(8, 31, 19), "ST)  Acme Insurance");
    EXPECT_EQ(p.screen().Text(9, 31, 23), "M )  Medicare Insurance");
    EXPECT_FALSE(p.screen().Contains("MC)"));
    // An unknown choice must lead to another prompt and not end the program; the empty answer
    // after it does.
    p.Enter("X");
    ASSERT_TRUE(p.WaitForInput());
    p.Enter("");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->block.ProgramCode, "BI");
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockFree);
}

TEST(QxBi, MergesTheQueueOnceAPatientAndHandsOverToThePrinterHoldingTheLock)
{
    Installation inst;
    Prepare(inst);
    // The queue holds 7 and 3. From the list 5, 7, 5, 9 the merge skips 7, already queued, and the
    // second 5, then appends the rest in order of arrival: 7, 3, 5, 9.
    inst.WriteFile("A:BILLING", Billing({7, 3}));
    // Text lines, unlike the fixed records of the queue, closed by the Ctrl-Z end-of-file mark,
    // which must not be taken for a patient.
    inst.WriteFile("A:IFM", "5\r\n7\r\n5\r\n9\r\n\x1a");
    // There is no A:UPIF beside it, so the mark is a leftover and is expected to be deleted. The
    // test with unposted claims has both files and expects the mark to stay.
    inst.WriteFile("A:UPIFMARK", "a finished posting's mark");
    qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    // The trailing blank must not keep the choice from being recognised.
    p.Enter("M ");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(inst.ReadFile("A:BILLING"), Billing({7, 3, 5, 9}));
    EXPECT_FALSE(inst.Exists("A:IFM"));
    EXPECT_FALSE(inst.Exists("A:UPIFMARK"));
    auto rec = inst.Recorded("QXIF");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferText1, "Medicare");
    EXPECT_EQ(rec->block.TransferCode, "M e d i c a r e   F o r m s");
    EXPECT_EQ(rec->block.TransferText3, "M");
    // The lock passes to the printer still held; it is given back when the printer chains to QXBI
    // again.
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockHeld);
    EXPECT_TRUE(p.screen().Contains("Merging current patient lists"));
    // The screen shows the patient number, one below the queued record number: 9 gives 8. The
    // blank after it shows that no second digit follows.
    EXPECT_EQ(p.screen().Text(13, 37, 2), "8 ") << "the last patient merged";
}

TEST(QxBi, AFormatForUb82GoesToItsPrinterAndUnpostedClaimsToTheirPosting)
{
    {
        Installation inst;
        // UB82 within the id line selects QXUB; the menu name and the type key are handed over as
        // for the other printer.
        Prepare(inst, "HOSPITAL UB82 FORM");
        qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
        p.Enter("ST");
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded("QXUB");
        ASSERT_TRUE(rec) << p.Report();
        EXPECT_EQ(rec->block.TransferText1, "Acme");
        EXPECT_EQ(rec->block.TransferText3, "IF");
    }
    Installation inst;
    Prepare(inst);
    // Claims still waiting in A:UPIF take precedence over printing: the choice leads to QXBIU with
    // the type key, and QXIF must not start.
    inst.WriteFile("A:UPIF", "2,\"P\",1\r\n");
    inst.WriteFile("A:UPIFMARK", "the mark of the posting under way");
    qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
    p.Enter("ST");
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("Insurance update has not been completed"));
    auto rec = inst.Recorded("QXBIU");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferText3, "IF");
    EXPECT_FALSE(inst.Recorded("QXIF"));
    EXPECT_TRUE(inst.Exists("A:UPIFMARK"));
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockHeld);
}

TEST(QxBi, APrinterNotInstalledIsReportedWithTheLockGivenBack)
{
    Installation inst;
    Prepare(inst);
    // With its double gone, the chain to QXIF fails after the merge and the locking are done. The
    // merged queue has to survive, while the lock must be freed, since no printer is left to
    // return it.
    inst.RemoveProgram("QXIF");
    inst.WriteFile("A:IFM", "5\r\n");
    qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
    p.Enter("M");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->missing, "QXIF");
    EXPECT_EQ(rec->block.ErrorCode, "CH");
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockFree);
    EXPECT_EQ(inst.ReadFile("A:BILLING"), Billing({5}));
}

TEST(QxBi, AReturnFromThePrinterClearsTheHandOverAndFreesTheLock)
{
    // An existing A:IFUPD, even an empty one, sends the return to QXFM instead of QXMSLT.
    for (bool ifupd : {false, true}) {
        SCOPED_TRACE(ifupd ? "with :IFUPD" : "without :IFUPD");
        Installation inst;
        Prepare(inst);
        // Medicare alone remains, and it has just been billed. Without the hand-over in the block,
        // a single type would be billed at once, so the filled transfer fields are what make this
        // run a return.
        inst.DeleteFile("A:IFFMT");  // one type: no menu
        inst.WriteFile("A:PMSLOCK", kLockHeld);
        if (ifupd) inst.WriteFile("A:IFUPD", "");
        qx::ChainCommon b = SharedBlock();
        b.TransferText1 = "Medicare";
        b.TransferCode = "M e d i c a r e   F o r m s";
        b.TransferText3 = "M";
        qxt::Process p = inst.Start("QXBI", With(b));
        ASSERT_TRUE(p.ExitsWith(0));
        auto rec = inst.Recorded(ifupd ? "QXFM" : "QXMSLT");
        ASSERT_TRUE(rec) << p.Report();
        // Left in place, these fields could make a later start of QXBI look like another return
        // from the printer.
        EXPECT_EQ(rec->block.TransferText1, "");
        EXPECT_EQ(rec->block.TransferCode, "");
        EXPECT_EQ(rec->block.TransferText3, "");
        EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockFree);
    }
}

TEST(QxBi, BackFromAPrinterAnotherTypeIsBilledUnderTheLockAlreadyHeld)
{
    Installation inst;
    Prepare(inst);
    // The lock is held from the run before. QXBI has to treat it as its own and neither wait for
    // it nor free it before the second printer starts.
    inst.WriteFile("A:PMSLOCK", kLockHeld);
    qx::ChainCommon b = SharedBlock();
    b.TransferText1 = "Medicare";
    b.TransferText3 = "M";
    qxt::Process p = inst.Start("QXBI", With(b));
    ASSERT_TRUE(p.WaitFor("Please enter your choice: "));
    p.Enter("ST");
    ASSERT_TRUE(p.ExitsWith(0));
    auto rec = inst.Recorded("QXIF");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferText3, "IF");
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), kLockHeld);
}

TEST(QxBi, ASingleTypeIsTakenWithoutAMenu)
{
    Installation inst;
    Prepare(inst);
    // Leaves the Standard format alone. The block carries no hand-over, so the type is billed
    // directly, in contrast to the return with one type above.
    inst.DeleteFile("A:MFMT");
    qxt::Process p = inst.Start("QXBI", With(SharedBlock()));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_FALSE(p.screen().Contains("Please enter your choice"));
    auto rec = inst.Recorded("QXIF");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.TransferText3, "IF");
}

// Killed after any of its writes and run again, the merge leaves the queue
// of an unbroken run: nobody lost, nobody twice.
TEST(QxBiInterrupted, ARerunAfterAKillMergesEachNumberOnce)
{
    qxt::FaultCase c;
    c.program = "QXBI";
    c.opts = With(SharedBlock());
    c.steps = {{"Please enter your choice: ", "M"}};
    // Sets up the files for a run that is to be killed. The list repeats 5 and includes 7, which
    // is already queued, so a rerun that failed to compare with the queue would show up as
    // duplicates.
    c.fixture = [](qxt::Installation& inst) {
        Prepare(inst);
        inst.WriteFile("A:BILLING", Billing({7, 3}));
        inst.WriteFile("A:IFM", "5\r\n7\r\n5\r\n9\r\n11\r\n\x1a");
    };
    qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        ASSERT_TRUE(run.killed) << run.exit.Describe();
        // If QXIF was recorded, the hand-over was complete before the kill and there is nothing to
        // repeat. Otherwise QXBI is started afresh with an empty hand-over, and it must reach the
        // printer even if the killed run left the lock held.
        if (!run.inst->Recorded("QXIF")) {
            qxt::Process again = run.inst->Start("QXBI", With(SharedBlock()));
            ASSERT_TRUE(again.WaitFor("Please enter your choice: "));
            again.Enter("M");
            ASSERT_TRUE(again.ExitsWith(0));
        }
        // The same result is required wherever the kill fell. If numbers were already in the queue
        // while A:IFM still existed, the rerun must recognise them and add just the missing ones.
        EXPECT_EQ(run.inst->ReadFile("A:BILLING"), Billing({7, 3, 5, 9, 11}));
        EXPECT_FALSE(run.inst->Exists("A:IFM"));
        EXPECT_EQ(run.inst->ReadFile("A:PMSLOCK"), kLockHeld);
    });
}

}  // namespace
