// Pass 1 of house cleaning (QXCLEAN1) as the person who runs it at month
// end meets it: the checks that nobody works, the questions, the retired
// files on the hard disk and on a row of disks, the work list for pass 2,
// the printed ledgers of the deleted patients, the run file that lets a run
// stopped anywhere be taken up again, and the refusals that change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/locks.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "ledger/cleanrun.h"
#include "patients/ledger.h"
#include "patients/master.h"
#include "shell/sysparam.h"

namespace {

namespace fs = std::filesystem;
namespace pt = qx::patients;
namespace run = qx::ledger::cleanrun;
constexpr auto Rec = qxt::FixedRecord;

qx::ChainCommon CleanBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.FloppyDrive = "B";
    b.WorkDate = "063026";
    return b;
}

// The installation of the month end: pass 1 with the later passes and the
// start of work as doubles; six patients (records 2-7) of which the fifth
// is deleted.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXCLEAN1", "QXSTART"}};
    qx::ChainCommon block = CleanBlock();
    qxt::PatientData data{inst, block};
    std::string printer = inst.Scratch() + "/printer";

    Fixture()
    {
        for (const char* d : {"QXCLEAN2", "QXCLEAN3", "QXCLEAN4", "QXCLEAN5", "QXMSLT"}) inst.InstallDouble(d);
        Build(inst, data);
    }

    static void Build(qxt::Installation& inst, qxt::PatientData& data)
    {
        qx::SysParams p;
        qx::ApplyTerminalPreset(p, qx::kAnsiPreset, 1);
        qx::ApplyPrinterPreset(p, 1);
        p.drives = {"A", "A", "C", "D", "E", "F", "B"};
        p.timingFactor = 0;
        ASSERT_TRUE(inst.WithLayer([&] { qx::WriteSysParams(p); }));
        inst.WriteFile("A:RVS", Rec("\"99213\",\"OFFICE VISIT\",40,\"1\"", 60) +
                                    Rec("\"99214\",\"INJECTION\",20,\"1\"", 60) +
                                    Rec("\"99213~1\",\"OFFICE VISIT\",35,\"1\"", 60));
        inst.WriteFile("A:ZIP", Rec("\"BEVERLY HILLS, CA 90210\"", 30));
        inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250));
        inst.WriteFile("F:A", Rec("\"SMITH, JOHN\"", 41));
        inst.WriteFile("F:CONTROL", "2\r\n");
        inst.WriteFile("A:DTR1", Rec("2,2", 100));                        // never written to
        inst.WriteFile("A:DTR2", Rec("3,3", 100) + Rec("1,2", 100));      // posted: the day's journal
        data.With([] {
            for (int k = 1; k <= 3; ++k) qx::MarkTerminal(k, 0);
        });

        const long smith = data.Add({.name = "SMITH, JOHN", .zip = "ZZZZZZZ", .cityLine = "SPRINGFIELD, IL 62701"});
        data.Append(smith, {pt::ChargeItem{.date = "010126", .procedure = 1, .code = "01", .open = pt::kPaidInFull},
                            pt::AccountItem{.date = "011526", .kind = "PMT", .description = "PAYMENT", .amount = 4000,
                                            .code = "010100000", .open = pt::kPaidInFull}});
        const long jones = data.Add({.name = "JONES, MARY", .address = "9 ELM ST"});
        data.Append(jones, {pt::ChargeItem{.date = "040126", .procedure = 2, .code = "01", .open = pt::kPaidInFull},
                            pt::PaymentItem{.date = "040126", .amount = 2000, .kind = 1, .doctor = 1}});
        const long brown = data.Add({.name = "BROWN, ANN"});
        data.Append(brown, {pt::ChargeItem{.date = "033126", .procedure = 2, .code = "01", .open = pt::kPaidInFull},
                            pt::PaymentItem{.date = "033126", .amount = 2000, .kind = 1, .doctor = 1}});
        const long gone = data.Add({.name = "GONE, AL"});
        const long green = data.Add({.name = "GREEN, TOM", .doctor = 2});
        data.Append(green, {pt::ChargeItem{.date = "120125", .procedure = 1, .code = "02"},
                            pt::PaymentItem{.date = "013026", .amount = 500, .kind = 7, .doctor = 2},
                            pt::ChargeItem{.date = "010126100", .procedure = 2, .code = "02"},
                            pt::AccountItem{.date = "062026", .kind = "00001", .description = "SUPPLIES",
                                            .amount = 1500, .code = "020000000"}});
        const long white = data.Add({.name = "WHITE, SUE"});
        data.Append(white, {pt::ChargeItem{.date = "010125", .procedure = 1, .code = "01", .open = pt::kPaidInFull},
                            pt::AccountItem{.date = "020125", .kind = "PMT", .description = "PAYMENT", .amount = 4000,
                                            .code = "010100000", .open = pt::kPaidInFull}});
        data.With([&] {
            for (long r : {smith, jones, brown, white}) pt::WriteBalance(pt::PatientOfRecord(r), 0);
            pt::WriteBalance(pt::PatientOfRecord(green), 7000);
        });
        data.Delete(gone);
    }

    qxt::RunOptions Options(const std::string& printerPath) const
    {
        qxt::RunOptions o;
        o.env = {{"QX_WORKDATE", "063026"}, {"QX_PRINTER", printerPath}};
        return o;
    }
    qxt::Process Start() const { return inst.Start("QXCLEAN1", Options(printer)); }

    std::optional<run::Run> Run() const { return ReadRun(inst); }
    static std::optional<run::Run> ReadRun(const qxt::Installation& inst)
    {
        std::optional<run::Run> r;
        EXPECT_TRUE(inst.WithLayer([&] {
            qx::Block().SystemFileDrive = "A";
            r = run::Read();
        }));
        return r;
    }

    // Record k of a retired file, as text.
    std::string Retired(const std::string& designator, int length, long k) const
    {
        const auto bytes = inst.ReadFile(designator);
        if (!bytes || bytes->size() < static_cast<std::size_t>(k * length)) return "";
        std::string r = bytes->substr(static_cast<std::size_t>((k - 1) * length), static_cast<std::size_t>(length));
        return r.substr(0, r.find_last_not_of(' ', r.size() - 3) + 1);
    }
};

// The questions up to the ready prompt: patients 1-5 of 6, deletion choice
// 4 (90 days), consolidation 4 (120 days and over).
std::vector<qxt::Step> Questions(const std::string& capacity, bool floppy)
{
    std::vector<qxt::Step> s = {
        {"Press RETURN to continue (X to exit):", ""},
        {"Enter FORMATTED Retired Disk capacity:", capacity},
    };
    if (floppy) {
        s.push_back({"Is this correct?", "Y"});
        s.push_back({"BLANK FORMATTED DISKS READY?", "Y"});
    }
    for (const qxt::Step& step : std::vector<qxt::Step>{
             {"Enter today's date:", ""},
             {"Is this the correct date?", "Y"},
             {"Do you wish to House Clean ALL patients?", "N"},
             {"Enter FIRST patient number:", "1"},
             {"Enter FINAL patient number:", "5"},
             {"Is this correct?", "Y"},
             {"Which patients do you wish to DELETE?", "4"},
             {"Is the above MARKED category correct?", "Y"},
             {"CONSOLIDATE transactions?", "4"},
             {"Is the above MARKED category correct?", "Y"},
             {"regardless of aging category?", "N"},
         })
        s.push_back(step);
    return s;
}

std::vector<qxt::Step> HardDiskRun()
{
    auto s = Questions("HARD DISK", false);
    s.push_back({"W h e n   R e a d y", ""});
    return s;
}

// What pass 1 leaves for the fixture: one ":CLEAN" line per patient record.
const std::string kCleanLines = "0,0,\"011526\",1\r\n"   // SMITH: zero balance, 166 days quiet: deleted
                                "0,0,\"063026\",0\r\n"   // JONES: 90 days quiet: kept
                                "0,0,\"063026\",1\r\n"   // BROWN: 91 days quiet: deleted
                                "0,0,\"063026\",1\r\n"   // a deleted record keeps its place
                                "70,35,\"013026\",0\r\n" // GREEN: 40.00 - 5.00 older than 120 days
                                "0,0,\"063026\",0\r\n";  // WHITE: outside the range, never deleted

TEST(QxClean1, RetiresEveryPatientToTheHardDiskAndChainsPassTwo)
{
    Fixture f;
    const qxt::Files before = qxt::Snapshot(f.inst);
    std::vector<pt::ChainWalk> live;
    for (long r = 2; r <= 7; ++r) live.push_back(r == 5 ? pt::ChainWalk{} : f.data.Walk(r));

    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, HardDiskRun()));
    ASSERT_TRUE(p.ExitsWith(0));
    const auto chained = f.inst.Recorded("QXCLEAN2");
    ASSERT_TRUE(chained) << p.Report();
    EXPECT_EQ(chained->caller, "QXCLEAN1");
    EXPECT_EQ(chained->block.PatientFileDrive, "C");
    EXPECT_EQ(chained->block.FloppyDrive, "B");

    // The live files are only read; the empty batch is gone, the posted one kept.
    const qxt::Files after = qxt::Snapshot(f.inst);
    for (const auto& [name, bytes] : before) {
        if (name.rfind("C/", 0) == 0 || name.rfind("D/", 0) == 0 || name == "A/DTR2" || name == "A/RVS") {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    EXPECT_FALSE(f.inst.Exists("A:DTR1"));
    EXPECT_FALSE(f.inst.Exists("F:A"));
    EXPECT_FALSE(f.inst.Exists("F:CONTROL"));
    EXPECT_EQ(*f.inst.ReadFile("A:LKFILE"), qxt::FixedRecords({"1", "1", "1"}, 10));

    EXPECT_EQ(*f.inst.ReadFile("A:CLEAN"), kCleanLines);
    EXPECT_FALSE(f.inst.Exists("A:CLEANX"));

    // ":RETPMAS1": the header, then one record per patient record in order.
    EXPECT_EQ(f.Retired("B:RETPMAS1", 87, 1), "\"063026\",1,1,2,7");
    const std::vector<std::string> entries = {
        "SMITH, JOHN         1 MAIN ST                SPRINGFIELD, IL 62701     010000001",
        "JONES, MARY         9 ELM ST                 BEVERLY HILLS, CA 90210   010000002",
        "BROWN, ANN          1 MAIN ST                BEVERLY HILLS, CA 90210   010000003",
        "*                                                                      000000000",
        "GREEN, TOM          1 MAIN ST                BEVERLY HILLS, CA 90210   020000004",
        "WHITE, SUE          1 MAIN ST                BEVERLY HILLS, CA 90210   010000006",
    };
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(f.Retired("B:RETPMAS1", 87, static_cast<long>(i) + 2), "\"" + entries[i] + "\"") << i;

    // The retired items keep every field but their links, which follow
    // each chain on the disk's own records.
    ASSERT_TRUE(f.inst.WithLayer([&] {
        qx::Block() = f.block;
        qx::ScopedRecordFile c("B:TRANSREC1", 65), i("B:TRANSRC21", 112), y("B:PAYMENTS1", 50);
        const std::vector<std::vector<std::string>> links = {
            {"0000001", "1000001"}, {"0000002", "2000001"}, {"0000003", "2000002"}, {},
            {"0000004", "2000003", "0000005", "1000002"}, {"0000006", "1000003"}};
        for (std::size_t k = 0; k < links.size(); ++k) {
            ASSERT_EQ(live[k].items.size(), links[k].size()) << k;
            for (std::size_t j = 0; j < links[k].size(); ++j) {
                const auto t = pt::ParseLink(links[k][j]);
                pt::ItemData expected = live[k].items[j].data;
                pt::SetNext(expected, j + 1 < links[k].size() ? std::string_view(links[k][j + 1]) : pt::kEndOfChain);
                pt::ItemData got;
                switch (t->file) {
                case pt::LedgerFile::kCharges: got = qx::schema::ReadSchema<pt::ChargeItem>(c.no(), t->record); break;
                case pt::LedgerFile::kAccountItems:
                    got = qx::schema::ReadSchema<pt::AccountItem>(i.no(), t->record);
                    break;
                case pt::LedgerFile::kPayments: got = qx::schema::ReadSchema<pt::PaymentItem>(y.no(), t->record); break;
                }
                EXPECT_EQ(got, expected) << k << " " << j;
            }
        }
        EXPECT_EQ(qx::RecordCount(c.no()), 6);
        EXPECT_EQ(qx::RecordCount(i.no()), 3);
        EXPECT_EQ(qx::RecordCount(y.no()), 3);
    }));
    // ":RETRVS1": code, description and fee of every list record, the kept
    // copies too, at their numbers.
    EXPECT_EQ(*f.inst.ReadFile("B:RETRVS1"), qxt::FixedRecords({"\"99213\",\"OFFICE VISIT\",40",
                                                                "\"99214\",\"INJECTION\",20",
                                                                "\"99213~1\",\"OFFICE VISIT\",35"},
                                                               55));

    // The run: pass 2 is due, disk 1 holds every patient.
    const auto r = f.Run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->phase, run::Phase::kPass2);
    EXPECT_EQ(r->disks, (std::vector<run::DiskDone>{{1, 2, 7}}));
    EXPECT_EQ(r->answers.cleaningDate, "063026");
    EXPECT_EQ(r->answers.firstPatient, 2);
    EXPECT_EQ(r->answers.lastPatient, 6);
    EXPECT_EQ(r->answers.deletionLimitDays, 90);
    EXPECT_EQ(r->answers.consolidationLimitDays, 120);
    EXPECT_TRUE(r->answers.hardDisk);

    // The deleted patients' ledgers are printed, each on a page of its own.
    const std::string printed = f.inst.ReadFile(f.printer).value_or("");
    EXPECT_NE(printed.find("D e l e t e d   P a t i e n t   L e d g e r"), std::string::npos);
    EXPECT_NE(printed.find("SMITH, JOHN"), std::string::npos);
    EXPECT_NE(printed.find("BROWN, ANN"), std::string::npos);
    EXPECT_EQ(printed.find("JONES, MARY"), std::string::npos);
    EXPECT_NE(printed.find("01/01/26  OFFICE VISIT                   1 UNITS      40.00"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Retired Disk # 1 contains patients 1 to 6 "), std::string::npos);
    EXPECT_EQ(printed.find('\0'), std::string::npos) << "a form-feed code of 0 is not sent";
}

// Moves the files of the retired-disk drive into `to` and those of `from`
// (when given) into the drive: the operator changes the disk.
void ChangeDisk(const qxt::Installation& inst, const std::string& to, const std::string& from = {})
{
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(inst.Path("B:")))
        fs::rename(e.path(), fs::path(to) / e.path().filename());
    if (from.empty()) return;
    for (const auto& e : fs::directory_iterator(from))
        fs::rename(e.path(), fs::path(inst.Path("B:")) / e.path().filename());
}

TEST(QxClean1, FillsARowOfDisksAndRefusesADiskThatIsNotNew)
{
    Fixture f;
    f.inst.InstallProgram("QXCLEAN2");  // pass 2 reads the disks back
    const std::string disk1 = f.inst.Scratch() + "/disk1";
    const std::string disk2 = f.inst.Scratch() + "/disk2";
    // Room of a 34k disk: 816 bytes; patients 1-4 fill it (755), patient 5
    // (379) goes to disk 2.
    auto steps = Questions("34", true);
    steps.push_back({"W h e n   R e a d y", ""});
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, steps));
    ASSERT_TRUE(p.WaitFor("Place new disk # 1 in Drive B"));
    // A disk of an earlier month is in the drive.
    f.inst.WriteFile("B:RETPMAS", Rec("\"053126\",1,1,2,9", 87));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("THE DISK IN DRIVE  B  IS NOT NEW."));
    ASSERT_TRUE(p.WaitFor("Place new disk # 1 in Drive B"));
    ASSERT_TRUE(f.inst.DeleteFile("B:RETPMAS"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("Place new disk # 2 in Drive B"));
    ChangeDisk(f.inst, disk1);
    p.Enter();
    // Pass 2 asks for the disks in order: disk 2, still in the drive, is
    // the wrong one.
    ASSERT_TRUE(p.WaitFor("Place floppy disk # 1 in Drive B"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("WRONG DISK IN DRIVE B"));
    ChangeDisk(f.inst, disk2, disk1);
    p.Enter();
    ASSERT_TRUE(p.WaitFor("Place floppy disk # 2 in Drive B"));
    ChangeDisk(f.inst, disk1, disk2);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(f.inst.Recorded("QXCLEAN3")) << p.Report();
    // The deleted patients are gone from the master; the others' ledgers
    // came back from both disks.
    EXPECT_TRUE(f.data.Slot(2).deleted);
    EXPECT_FALSE(f.data.Slot(3).deleted);
    EXPECT_TRUE(f.data.Slot(4).deleted);
    EXPECT_EQ(f.data.Walk(7).items.size(), 2u);
    EXPECT_FALSE(f.data.Walk(6).items.empty());

    // What pass 1 left (pass 2 only reads it; the disks are back where
    // pass 1 put them).
    EXPECT_EQ(f.Retired(disk1 + "/RETPMAS", 87, 1), "\"063026\",1,1,2,5");
    EXPECT_EQ(f.Retired(disk1 + "/RETPMAS", 87, 5).substr(0, 2), "\"*");
    EXPECT_EQ(f.Retired(disk1 + "/RETPMAS", 87, 6), "");
    EXPECT_EQ(f.Retired("B:RETPMAS", 87, 1), "\"063026\",2,1,6,7");
    EXPECT_EQ(f.Retired("B:RETPMAS", 87, 2).substr(0, 11), "\"GREEN, TOM");
    // Each disk's items are linked on its own records.
    EXPECT_EQ(f.Retired("B:RETPMAS", 87, 2).substr(72, 9), "020000001");
    EXPECT_EQ(f.Retired("B:RETPMAS", 87, 3).substr(72, 9), "010000003");
    EXPECT_TRUE(fs::exists(disk1 + "/RETRVS"));
    EXPECT_TRUE(f.inst.Exists("B:RETRVS"));
    EXPECT_EQ(*f.inst.ReadFile("A:CLEAN"), kCleanLines);

    const auto r = f.Run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->phase, run::Phase::kPass3);
    EXPECT_EQ(r->disks, (std::vector<run::DiskDone>{{1, 2, 5}, {2, 6, 7}}));
    EXPECT_FALSE(r->answers.hardDisk);
    EXPECT_EQ(r->answers.roomBytes, 816);
    const std::string printed = f.inst.ReadFile(f.printer).value_or("");
    EXPECT_NE(printed.find("Retired Disk # 1 contains patients 1 to 4 "), std::string::npos);
    EXPECT_NE(printed.find("Retired Disk # 2 contains patients 5 to 6 "), std::string::npos);
}

// A second run on the day of a finished one finds that run's disk 1 on the
// hard disk: it holds what the first run deleted, so it is not new and stays
// as it is until it is moved away.
TEST(QxClean1, ADiskOfAFinishedRunOfTheSameDayIsNotNew)
{
    Fixture f;
    const std::string earlier = Rec("\"063026\",1,1,2,2", 87) + Rec("\"DELETED, EARLIER\"", 87);
    f.inst.WriteFile("B:RETPMAS1", earlier);
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, HardDiskRun()));
    ASSERT_TRUE(p.WaitFor("THE DISK IN DRIVE  B  IS NOT NEW.")) << p.Report();
    ASSERT_TRUE(p.WaitFor("Press RETURN when ready:"));
    EXPECT_EQ(f.inst.ReadFile("B:RETPMAS1"), earlier);
    const std::string kept = f.inst.Scratch() + "/RETPMAS1.earlier";
    fs::rename(f.inst.Path("B:RETPMAS1"), kept);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    ASSERT_TRUE(f.inst.Recorded("QXCLEAN2"));
    EXPECT_EQ(f.Retired("B:RETPMAS1", 87, 1), "\"063026\",1,1,2,7");
    EXPECT_EQ(f.inst.ReadFile(kept), earlier);
}

// A run stopped at "IS NOT NEW" for an earlier run's disk of the same day
// never began that disk: taken up, it still finds the disk not new.
TEST(QxClean1, ARunTakenUpDoesNotOwnADiskItNeverBegan)
{
    Fixture f;
    const std::string earlier = Rec("\"063026\",1,1,2,2", 87) + Rec("\"DELETED, EARLIER\"", 87);
    f.inst.WriteFile("B:RETPMAS1", earlier);
    {
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, HardDiskRun()));
        ASSERT_TRUE(p.WaitFor("THE DISK IN DRIVE  B  IS NOT NEW.")) << p.Report();
        ASSERT_TRUE(p.WaitFor("Press RETURN when ready:"));
    }  // the window is closed: the run stops
    const auto stopped = f.Run();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->phase, run::Phase::kPass1);
    EXPECT_EQ(stopped->disk, 1);
    EXPECT_EQ(stopped->begun, 0);
    EXPECT_EQ(f.inst.ReadFile("B:RETPMAS1"), earlier);

    qxt::Process p = f.Start();
    ASSERT_TRUE(p.WaitFor("A HOUSE CLEANING RUN IS UNDER WAY:"));
    ASSERT_TRUE(qxt::Follow(p, {{"W h e n   R e a d y", ""}}));
    ASSERT_TRUE(p.WaitFor("THE DISK IN DRIVE  B  IS NOT NEW.")) << p.Report();
    ASSERT_TRUE(p.WaitFor("Press RETURN when ready:"));
    EXPECT_EQ(f.inst.ReadFile("B:RETPMAS1"), earlier);
    const std::string kept = f.inst.Scratch() + "/RETPMAS1.earlier";
    fs::rename(f.inst.Path("B:RETPMAS1"), kept);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    ASSERT_TRUE(f.inst.Recorded("QXCLEAN2"));
    EXPECT_EQ(f.Retired("B:RETPMAS1", 87, 1), "\"063026\",1,1,2,7");
    EXPECT_EQ(f.inst.ReadFile(kept), earlier);
    const auto r = f.Run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->phase, run::Phase::kPass2);
    EXPECT_EQ(r->begun, 1);
}

// A run stopped while disk 2 was asked for is taken up: the run is shown,
// a later disk is refused, and an earlier one is made again, then the rest.
TEST(QxClean1, TakesUpARunAtAnEarlierDisk)
{
    Fixture f;
    const std::string disk1 = f.inst.Scratch() + "/disk1";
    auto steps = Questions("34", true);
    steps.push_back({"W h e n   R e a d y", ""});
    steps.push_back({"Place new disk # 1 in Drive B", ""});
    {
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, steps));
        ASSERT_TRUE(p.WaitFor("Place new disk # 2 in Drive B"));
    }  // the window is closed: the run stops
    const auto stopped = f.Run();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->phase, run::Phase::kPass1);
    EXPECT_EQ(stopped->disk, 2);
    EXPECT_EQ(stopped->disks, (std::vector<run::DiskDone>{{1, 2, 5}}));
    const qxt::Files atStop = qxt::Snapshot(f.inst);

    {
        qxt::Process p = f.Start();
        ASSERT_TRUE(p.WaitFor("A HOUSE CLEANING RUN IS UNDER WAY:"));
        EXPECT_TRUE(p.screen().Contains("Retired Disk #1 contains patients 1 to 4"));
        EXPECT_TRUE(p.screen().Contains("DUE: PASS 1 AT DISK #2"));
        ASSERT_TRUE(qxt::Follow(p, {{"W h e n   R e a d y", "3"}}));
        ASSERT_TRUE(p.WaitFor("Disk #3 cannot be made before disk #2."));
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_EQ(qxt::FileDifferences(atStop, qxt::Snapshot(f.inst)), "");
    }
    // Disk 1, still in the drive, is this run's own: it is made again.
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"W h e n   R e a d y", "1"}, {"Place new disk # 1 in Drive B", ""}}));
    ASSERT_TRUE(p.WaitFor("Place new disk # 2 in Drive B"));
    EXPECT_FALSE(p.screen().Contains("IS NOT NEW"));
    ChangeDisk(f.inst, disk1);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(f.inst.Recorded("QXCLEAN2"));
    EXPECT_EQ(*f.inst.ReadFile("A:CLEAN"), kCleanLines);
    EXPECT_EQ(f.Retired(disk1 + "/RETPMAS", 87, 1), "\"063026\",1,1,2,5");
    EXPECT_EQ(f.Retired("B:RETPMAS", 87, 1), "\"063026\",2,1,6,7");
    const auto r = f.Run();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->phase, run::Phase::kPass2);
    EXPECT_EQ(r->disks, (std::vector<run::DiskDone>{{1, 2, 5}, {2, 6, 7}}));
}

TEST(QxClean1, AskedDiskCountAndACapacityWithoutRoomIsAskedAgain)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Press RETURN to continue (X to exit):", ""},
                                {"Enter FORMATTED Retired Disk capacity:", "33"},
                                {"Is this correct?", "Y"}}));
    ASSERT_TRUE(p.WaitFor("A DISK OF 33k LEAVES NO ROOM FOR PATIENTS."));
    // A capacity above 100000 is bytes: 368640 bytes are 360k, room for
    // everything on one disk.
    ASSERT_TRUE(qxt::Follow(p, {{"", "368640"}}));
    ASSERT_TRUE(p.WaitFor("FORMATTED Retired Disk capacity = 360k"));
    ASSERT_TRUE(qxt::Follow(p, {{"", "Y"}}));
    ASSERT_TRUE(p.WaitFor("YOU WILL NEED, AT MOST, 1 DISKS."));
    ASSERT_TRUE(qxt::Follow(p, {{"BLANK FORMATTED DISKS READY?", "N"}}));
    ASSERT_TRUE(p.WaitFor("PLEASE FORMAT DISKS NOW."));
    ASSERT_TRUE(p.ExitsWith(1));
    EXPECT_EQ(*f.inst.ReadFile("A:LKFILE"), qxt::FixedRecords({"0", "0", "0"}, 10));
    EXPECT_FALSE(f.Run());
}

// The disks' files are named as the live transaction files: on the drive
// of those, only the hard-disk mode (its names carry the disk number) is
// taken.
TEST(QxClean1, DisksAreNotWrittenOverTheTransactionFiles)
{
    Fixture f;
    qx::SysParams p;
    ASSERT_TRUE(f.inst.WithLayer([&] {
        qx::ReadSysParams(p);
        p.drives[qx::kFloppyDrive] = "D";
        qx::WriteSysParams(p);
    }));
    const std::string transactions = *f.inst.ReadFile("D:TRANSREC");
    qxt::Process run = f.Start();
    ASSERT_TRUE(qxt::Follow(run, {{"Press RETURN to continue (X to exit):", ""},
                                  {"Enter FORMATTED Retired Disk capacity:", "360"}}));
    ASSERT_TRUE(run.WaitFor("DRIVE D HOLDS THE TRANSACTION FILES: ANSWER HARD DISK"));
    auto rest = Questions("HARD DISK", false);
    rest.erase(rest.begin(), rest.begin() + 2);
    rest.insert(rest.begin(), {"", "HARD DISK"});
    rest.push_back({"W h e n   R e a d y", ""});
    ASSERT_TRUE(qxt::Follow(run, rest));
    ASSERT_TRUE(run.ExitsWith(0));
    EXPECT_EQ(*f.inst.ReadFile("D:TRANSREC"), transactions);
    EXPECT_TRUE(f.inst.Exists("D:TRANSREC1"));
    EXPECT_TRUE(f.inst.Recorded("QXCLEAN2"));
}

// The month end after the lock reset, whose ":LKFILE" ends the records
// past the terminals with ^Z: pass 1 marks the terminals, and a pass run
// from its ready prompt frees them again at the end.
TEST(QxClean1, TheTerminalsOfALockResetAreMarkedAndFreed)
{
    Fixture f;
    f.inst.InstallProgram("QXCLEAN5");
    const std::string reset = qxt::FixedRecords({"0", "0", "0", "\x1a", "\x1a"}, 10);
    f.inst.WriteFile("A:LKFILE", reset);
    auto steps = Questions("HARD DISK", false);
    steps.push_back({"W h e n   R e a d y", "PASS 5"});
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, steps));
    ASSERT_TRUE(p.WaitFor("FUNCTION COMPLETE"));
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_EQ(*f.inst.ReadFile("A:LKFILE"), reset);
    EXPECT_FALSE(f.Run());
}

// Every refusal leaves the files as they were; "PASS 3" goes to pass 3 at
// once with the terminals kept out.
TEST(QxClean1, RefusalsChangeNothing)
{
    struct Case {
        std::string what;
        std::string program;
        std::vector<qxt::Step> steps;
        std::string message;
        std::function<void(qxt::Installation&)> setup;
        bool ctrlC = false;  // Ctrl-C after the steps
    };
    run::Run due;
    due.answers.cleaningDate = "063026";
    due.answers.firstPatient = 2;
    due.answers.lastPatient = 7;
    due.answers.hardDisk = true;
    due.disks = {{1, 2, 7}};
    due.phase = run::Phase::kPass2;
    due.disk = 2;
    const auto withRun = [&](qxt::Installation& inst) { inst.WriteFile("A:CLEANRUN", run::Encode(due)); };
    auto toReady = Questions("HARD DISK", false);
    auto pass2 = toReady;
    pass2.push_back({"W h e n   R e a d y", "PASS 2"});
    auto disk3 = toReady;
    disk3.push_back({"W h e n   R e a d y", "3"});
    const std::vector<Case> cases = {
        {"a terminal in use", "QXCLEAN1", {}, "ALL TERMINALS MUST BE LOGGED OFF BEFORE PROCEEDING",
         [](qxt::Installation& inst) { inst.WriteFile("A:LKFILE", qxt::FixedRecords({"0", "1", "0"}, 10)); }},
        {"unposted work in a batch", "QXCLEAN1", {}, "DAILY TRANSACTIONS MUST BE CLEARED BEFORE PROCEEDING",
         [](qxt::Installation& inst) { inst.WriteFile("A:DTR3", Rec("5,2", 100) + Rec("1,2", 100) + Rec("1,2", 100)); }},
        {"X at the notice", "QXCLEAN1", {{"Press RETURN to continue (X to exit):", "x"}}, "", {}},
        {"PASS 2 without a run", "QXCLEAN1", pass2, "there is none to take up", {}},
        {"a disk number without a run", "QXCLEAN1", disk3, "There is no run to take up at disk 3.", {}},
        {"PASS 4 with pass 2 due", "QXCLEAN1", {{"W h e n   R e a d y", "PASS 4"}},
         "The run is at PASS 2: PASS 4 cannot be run now.", withRun},
        {"a disk number with pass 2 due", "QXCLEAN1", {{"W h e n   R e a d y", "2"}},
         "The run is at PASS 2: its disks are all made.", withRun},
        {"the start of work during a run", "QXSTART", {}, "House cleaning is in progress (A:CLEANRUN)", withRun},
        {"Ctrl-C at a question",
         "QXCLEAN1",
         {{"Press RETURN to continue (X to exit):", ""},
          {"Enter FORMATTED Retired Disk capacity:", "HARD DISK"},
          {"Enter today's date:", ""}},
         "Is this the correct date?",
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.setup) c.setup(f.inst);
        const qxt::Files before = qxt::Snapshot(f.inst);
        qxt::RunOptions o = f.Options(f.printer);
        if (c.program == "QXSTART") o.args = {"1"};
        qxt::Process p = f.inst.Start(c.program, o);
        ASSERT_TRUE(qxt::Follow(p, c.steps));
        if (!c.message.empty()) {
            EXPECT_TRUE(p.WaitFor(c.message));
        }
        if (c.ctrlC) p.Press(qxt::Key::kCtrlC);
        EXPECT_TRUE(p.ExitsWith(1));
        EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(f.inst)), "");
        for (const char* pass : {"QXCLEAN2", "QXCLEAN3", "QXCLEAN4", "QXCLEAN5", "QXMSLT"})
            EXPECT_FALSE(f.inst.Recorded(pass)) << pass;
    }

    Fixture f;
    const qxt::Files before = qxt::Snapshot(f.inst);
    auto pass3 = toReady;
    pass3.push_back({"W h e n   R e a d y", "PASS 3"});
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, pass3));
    ASSERT_TRUE(p.ExitsWith(0));
    ASSERT_TRUE(f.inst.Recorded("QXCLEAN3"));
    qxt::Files after = qxt::Snapshot(f.inst);
    EXPECT_EQ(after.at("A/LKFILE"), qxt::FixedRecords({"1", "1", "1"}, 10));
    after["A/LKFILE"] = before.at("A/LKFILE");
    after.erase("RECORDED.QXCLEAN3");
    EXPECT_EQ(qxt::FileDifferences(before, after), "");
}

qxt::FaultCase PassOneCase()
{
    qxt::FaultCase c;
    c.program = "QXCLEAN1";
    c.opts.env = {{"QX_WORKDATE", "063026"}, {"QX_PRINTER", "/dev/null"}};
    c.programs = std::vector<std::string>{"QXCLEAN1"};
    c.fixture = [](qxt::Installation& inst) {
        inst.InstallDouble("QXCLEAN2");
        qxt::PatientData data(inst, CleanBlock());
        Fixture::Build(inst, data);
    };
    c.steps = HardDiskRun();
    return c;
}

// After a stopped run, QXCLEAN1 again: RETURN takes a run under way up; a
// run stopped during its questions is begun again. True when it was taken up.
bool TakeUp(const qxt::FaultCase& c, const qxt::FaultRun& k)
{
    const auto r = Fixture::ReadRun(*k.inst);
    qxt::Process again = k.inst->Start("QXCLEAN1", c.opts);
    const bool underWay = r && (r->disk > 0 || r->phase != run::Phase::kPass1);
    // Stopped before the questions were all answered, nothing of the run
    // was written: it is begun again.
    EXPECT_TRUE(qxt::Follow(again, underWay ? std::vector<qxt::Step>{{"A HOUSE CLEANING RUN IS UNDER WAY", ""}}
                                             : c.steps));
    EXPECT_TRUE(again.ExitsWith(0));
    EXPECT_EQ(qxt::FileDifferences(*k.reference, qxt::Snapshot(*k.inst)), "");
    return underWay;
}

// A run killed at any write and then taken up with QXCLEAN1 and RETURN
// leaves the same files as a run never stopped.
TEST(QxClean1, AKilledRunTakenUpEndsAsAnUninterruptedOne)
{
    const qxt::FaultCase c = PassOneCase();
    int resumed = 0;
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& k) {
        ASSERT_TRUE(k.killed) << k.exit.Describe() << k.screen;
        resumed += TakeUp(c, k);
    });
    EXPECT_GT(sweep.writes, 20);
    EXPECT_GT(resumed, 10);
}

// A write that fails as on a full disk is reported, never passed over; the
// run is then taken up as after a kill.
TEST(QxClean1, AFailedWriteIsReportedAndTheRunTakenUp)
{
    const qxt::FaultCase c = PassOneCase();
    qxt::RunAtEveryWrite(c, qxt::Fault::kFail, [&](const qxt::FaultRun& k) {
        EXPECT_NE(k.exit.code, 0) << k.screen;
        EXPECT_NE(k.screen.find("BUG IN LINE"), std::string::npos) << k.screen;
        TakeUp(c, k);
    });
}

}  // namespace
