// The later passes of house cleaning, each run as a program on fixture
// files: the transaction files rebuilt from retired disks (on the hard disk
// and from disks in the drive), the responsible parties copied, the
// families chained again, the diagnosis lists compacted; passes refused
// without their run; a pass stopped at every write and taken up again.
#include <map>
#include <string>
#include <vector>

#include "common/drives.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "ledger/cleanpasses.h"
#include "ledger/cleanrun.h"
#include "patients/files.h"
#include "patients/insured.h"
#include "patients/ledger.h"
#include "patients/master.h"

namespace {

namespace pt = qx::patients;
namespace cl = qx::ledger::clean;
namespace cr = qx::ledger::cleanrun;

// The date is month, day and two-digit year. It is also the cleaning date of the run, so the
// fixture items count as old or young against it: 90 days back from 12/31/26 is 10/02/26.
constexpr const char* kDate = "123126";

// The test's own calls and the started programs use the same block, so both look for files on the
// same drives. FloppyDrive is what the prompts of pass 2 name as Drive B.
qx::ChainCommon CleanBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.FloppyDrive = "B";
    b.WorkDate = kDate;
    return b;
}

// With QXCLEAN1 as the caller, each pass starts as if the first pass had chained to it.
qxt::RunOptions Options()
{
    qxt::RunOptions o;
    o.block = CleanBlock();
    o.caller = "QXCLEAN1";
    return o;
}

// Retired disk `disk` of records first..last as pass 1 leaves it: the
// header, one patient line per record ("*" for a deleted one), the items
// of each chain relinked in the disk's own files. Hard-disk names always;
// a test moves them into the drive as a disk.
void Retire(const qxt::PatientData& data, int disk, long first, long last)
{
    // Code inside With works on the drives of this installation. File access through the qx and pt
    // calls belongs inside such a block.
    data.With([&] {
        pt::PatientMaster m;
        const pt::PmasHeader h = m.ReadHeader();
        const pt::LedgerFiles live;
        qx::CreatedRecordFile ret(cl::RetiredFile(":RETPMAS", disk, true), 87);
        qx::CreatedRecordFile charges(cl::RetiredFile(":TRANSREC", disk, true), 65);
        qx::CreatedRecordFile items(cl::RetiredFile(":TRANSRC2", disk, true), 112);
        qx::CreatedRecordFile payments(cl::RetiredFile(":PAYMENTS", disk, true), 50);
        // The order must match the numeric values of an item's file: 0 for charges, 1 for account
        // items, 2 for payments. The same number indexes the next counters below.
        const int files[3] = {charges.no(), items.no(), payments.no()};
        qx::schema::WriteSchema(ret.no(), 1, cl::RetiredHeader{kDate, disk, 1, first, last});
        // The counters run on through all patients of one disk but start again at 1 for each call.
        // Two disks therefore hold the same record numbers, and the rebuild can't carry a link
        // over from a disk as it stands.
        long next[3] = {1, 1, 1};
        for (long rec = first; rec <= last; ++rec) {
            const pt::PatientSlot slot = m.Read(rec);
            std::string line = "*";
            line.resize(73, ' ');
            std::string head(pt::kEmptyChain);
            if (!slot.deleted) {
                // The chain is read from the live files through the old links, so the patient's
                // ledger must still be whole when this is called.
                std::vector<pt::LedgerItem> chain = pt::WalkChain(live, h, slot.record, rec).items;
                std::vector<std::string> links;
                // All items are numbered before one is written, because the link stored in an item
                // is that of its successor. A link is the file digit and a six-digit record:
                // ADAMS, first on his disk with charge, account item, charge, gets 0000001,
                // 1000001 and 0000002.
                for (auto& item : chain) {
                    const int f = static_cast<int>(item.file);
                    item.record = next[f]++;
                    links.push_back(item.Link());
                }
                // Each item takes the link of the one after it and the last takes END. For ADAMS
                // the first charge points to 1000001, the account item to 0000002, and the second
                // charge ends the chain.
                for (std::size_t i = 0; i < chain.size(); ++i) {
                    pt::SetNext(chain[i].data, i + 1 < chain.size() ? links[i + 1] : "END");
                    std::visit([&](const auto& d) { qx::schema::WriteSchema(files[static_cast<int>(chain[i].file)], chain[i].record, d); },
                               chain[i].data);
                }
                // A live patient without items keeps the empty chain mark as his head, the same as
                // a deleted one.
                if (!links.empty()) head = links.front();
                line = slot.record.name + slot.record.address + std::string(26, ' ') + slot.record.doctor;
            }
            // Record 1 is the header, so the first patient goes to record 2 whatever his own
            // number is: a disk of records 4 to 6 holds them at 2, 3 and 4. Deleted patients take
            // up a record too, which keeps this sum true for those after them.
            qx::WriteRecord(ret.no(), rec - first + 2, "s", {line + head});
        }
    });
}

// ":CLEAN": one line per patient record from 2.
void WriteClean(const qxt::PatientData& data, const std::vector<cl::CleanLine>& lines)
{
    // The lines carry no patient number, so their order is what ties them to the patients. A
    // patient left out would shift all the lines after him.
    data.With([&] {
        qx::CreatedRecordFile f(qx::OnDrive(qx::Drive::SystemFiles, cl::kCleanFile), 0);
        for (const auto& l : lines) qx::schema::WriteSchemaLine(f.no(), l);
    });
}

void WriteRun(const qxt::PatientData& data, const cr::Run& run)
{
    data.With([&] { cr::Write(run); });
}

std::optional<cr::Run> ReadRun(const qxt::PatientData& data)
{
    // Stays empty when cr::Read finds no run, so callers assert on it before they look at the
    // phase.
    std::optional<cr::Run> run;
    data.With([&] { run = cr::Read(); });
    return run;
}

// Amounts are held in whole cents, as in the other two makers below. The link is left alone here,
// since Append places the item in a chain.
pt::ChargeItem Charge(std::string date, int units, std::int64_t open = 0)
{
    pt::ChargeItem c;
    c.date = std::move(date);
    c.procedure = 3;
    c.code = "0199213";
    c.open = open;
    c.units = units;
    return c;
}
pt::AccountItem Item(std::string date, std::string kind, std::int64_t amount)
{
    pt::AccountItem a;
    a.date = std::move(date);
    a.kind = std::move(kind);
    a.description = a.kind == "PMT" ? "PAYMENT" : "OFFICE SUPPLY";
    a.amount = amount;
    a.code = "010100000";
    return a;
}
pt::PaymentItem Payment(std::string date, std::int64_t amount)
{
    pt::PaymentItem p;
    p.date = std::move(date);
    p.amount = amount;
    p.kind = 2;
    p.doctor = 1;
    return p;
}

// The items of a chain as they read, links left out.
std::vector<pt::ItemData> Unlinked(const pt::ChainWalk& w)
{
    // The pass gives items new record numbers, so links differ even when nothing else does.
    // Blanking them in a copy lets two walks be compared by content and order alone, and leaves
    // the walk itself as it was.
    std::vector<pt::ItemData> out;
    for (const auto& i : w.items) {
        pt::ItemData d = i.data;
        pt::SetNext(d, "");
        out.push_back(d);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Pass 2
// ---------------------------------------------------------------------------
class RebuildTest : public ::testing::Test {
protected:
    // Each patient stands for one outcome: ADAMS is partly consolidated, BAKER deleted, CLARK
    // consolidated to zero, GONE already deleted, and DAVIS outside the range. They are added in
    // this order because the range, the disks and the lines of the clean file all rest on
    // ascending record numbers.
    void SetUp() override
    {
        inst.InstallDouble("QXCLEAN3");
        adams = data.Add({.name = "ADAMS, ANN"});
        // Against the limit of 10/02/26 the items of 06/14 and 07/01 are old and the charge of
        // 12/21 is young. The pass must fold the first two into one and keep the third.
        data.Append(adams, {Charge("061426", 2), Item("070126", "PMT", 1000), Charge("122126", 1, 2500)});
        baker = data.Add({.name = "BAKER, BOB"});
        // The charge of 40.00 is paid in full and the last item, of 02/01/26, is older than the
        // deletion limit, so this patient is due to go.
        data.Append(baker, {Charge("010126", 1, 4000), Payment("020126", 4000)});
        clark = data.Add({.name = "CLARK, CAL", .doctor = 2});
        // Both items are younger than 90 days, yet they cancel out at 15.00. They are consolidated
        // because the run asks for that at a zero balance, not because of their age.
        data.Append(clark, {Charge("122026", 1, 1500), Payment("122226", 1500)});
        gone = data.Add({.name = "GONE, GUS"});
        davis = data.Add({.name = "DAVIS, DAN"});
        data.Append(davis, {Item("010126", "00000", 700), Payment("011526", 200)});
        data.Delete(gone);
        data.With([&] {
            // Each record starts with the same date, link and number, so what the pass does to one
            // patient's record stands out against another's: ADAMS must get a new link, BAKER must
            // be cleared.
            qx::CreatedRecordFile ups(pt::TransactionFile(":UPS"), cl::kStatementSentLength);
            for (long rec = 1; rec <= davis; ++rec)
                qx::schema::WriteSchema(ups.no(), rec, cl::StatementSent{"111526", "0000001", 7});
            qx::CreatedRecordFile billing(pt::PatientFile(":BILLING"), 10);
            qx::WriteRecord(billing.no(), 1, "r", {static_cast<double>(adams)});
        });
        // The walks are taken before the pass runs, because it replaces the files and the links
        // they were read through.
        beforeAdams = data.Walk(adams);
        beforeDavis = data.Walk(davis);
        // One line each for ADAMS, BAKER, CLARK, GONE and DAVIS. The second number is the
        // consolidated amount in cents, 3000 for ADAMS, the date is that of the newest item
        // concerned, and the last number is 1 for the two patients who are to be absent
        // afterwards.
        WriteClean(data, {{5000, 3000, "070126", 0}, {0, 0, "020126", 1}, {0, 0, "122226", 0}, {0, 0, "", 1},
                          {500, 0, "011526", 0}});
        run.answers.cleaningDate = kDate;
        run.answers.firstPatient = static_cast<int>(adams);
        // The range ends at GONE, while DAVIS still lies on the retired disk. His items of January
        // are far older than the limit and must come back all the same.
        run.answers.lastPatient = static_cast<int>(gone);
        run.answers.deletionLimitDays = 90;
        run.answers.consolidationLimitDays = 90;
        run.answers.consolidateZeroBalance = true;
        run.answers.hardDisk = true;
        // Pass 2 refuses to work unless the run is due at it. The list of disks is left to each
        // test, since that is what differs between them.
        run.phase = cr::Phase::kPass2;
    }

    // Both ways of feeding the pass, from the hard disk and from the drive, must end in this same
    // state, so no expectation here may depend on how many disks were used.
    void Check()
    {
        // ADAMS: a balance forward of the consolidated 30.00 dated as the
        // newest consolidated item, then the one young charge.
        const pt::PatientRecord a = data.Patient(adams);
        EXPECT_EQ(a.ledgerHead, "1000002");
        EXPECT_EQ(a.ledgerTail, "0000002");
        EXPECT_EQ(a.postingLink, "0000000");
        // The record is compared as raw text, so that the layout is tested and not just what the
        // reader makes of it. The line end is added back because the raw read leaves it off while
        // the fixed record has it.
        data.With([&] {
            qx::ScopedRecordFile f(pt::TransactionFile(pt::kTransrc2), 112);
            std::string raw;
            qx::ReadRawRecord(f.no(), 2, raw);
            EXPECT_EQ(raw + "\r\n", qxt::FixedRecord("\"070126\",\"00000\",\"BALANCE FORWARD  12/31/26\",30,"
                                                     "\"010310000\",-99.99,2,\"0000002\",1",
                                                     112));
        });
        const pt::ChainWalk w = data.Walk(adams);
        ASSERT_EQ(w.items.size(), 2u);
        // The young charge was the third item and is now the last. Only its link may differ from
        // before, so END is put into the old copy before the two are compared.
        pt::ItemData young = beforeAdams.items[2].data;
        pt::SetNext(young, "END");
        EXPECT_EQ(w.items[1].data, young);
        EXPECT_EQ(w.items[1].Link(), "0000002");
        // BAKER deleted, his statement record cleared; the placeholder stays.
        EXPECT_TRUE(data.Slot(baker).deleted);
        EXPECT_TRUE(data.Slot(gone).deleted);
        // CLARK: one balance forward of 0.00 of his own doctor.
        const pt::ChainWalk c = data.Walk(clark);
        ASSERT_EQ(c.items.size(), 1u);
        const auto& bf = std::get<pt::AccountItem>(c.items[0].data);
        EXPECT_EQ(bf.amount, 0);
        // The first two digits are the doctor: 02 for CLARK, against 01 in the balance forward of
        // ADAMS.
        EXPECT_EQ(bf.code, "020310000");
        EXPECT_EQ(bf.next, "END");
        EXPECT_EQ(bf.date, "122226");
        // DAVIS, outside the range: every item as it was.
        EXPECT_EQ(Unlinked(data.Walk(davis)), Unlinked(beforeDavis));
        // DAVIS keeps his items but not their places. The balances forward of ADAMS and CLARK took
        // records 2 and 3 of the account items, so his first one comes to record 4.
        EXPECT_EQ(data.Patient(davis).ledgerHead, "1000004");
        // Next-free numbers at the files' ends; claim and statement links.
        const pt::PmasHeader h = data.Header();
        // Each number is one more than the records in its file: two charges give 3, four account
        // items give 5, two payments give 3. The sizes below check the same counts on the files
        // themselves, which would show records left over at the end.
        EXPECT_EQ(h.trans, 3);
        EXPECT_EQ(h.trans2, 5);
        EXPECT_EQ(h.pay, 3);
        EXPECT_EQ(inst.ReadFile("D:TRANSREC")->size(), 2u * 65);
        EXPECT_EQ(inst.ReadFile("D:TRANSRC2")->size(), 4u * 112);
        EXPECT_EQ(inst.ReadFile("D:PAYMENTS")->size(), 2u * 50);
        EXPECT_EQ(data.Dates(adams).claim.substr(121, 7), "0000000");
        data.With([&] {
            qx::ScopedRecordFile ups(pt::TransactionFile(":UPS"), cl::kStatementSentLength);
            const auto ua = qx::schema::ReadSchema<cl::StatementSent>(ups.no(), adams);
            EXPECT_EQ(ua.date, "111526");
            // The old link named a record of the files before the rebuild. It must follow the
            // patient's new first item, while the date and number stay as they were.
            EXPECT_EQ(ua.link, "1000002");
            EXPECT_EQ(ua.number, 7);
            const auto ub = qx::schema::ReadSchema<cl::StatementSent>(ups.no(), baker);
            EXPECT_EQ(ub.date, "000000");
            EXPECT_EQ(ub.link, "0000000");
            EXPECT_EQ(ub.number, 0);
        });
        // The fixture put ADAMS into this file, so finding it empty shows that the pass cleared
        // it.
        EXPECT_EQ(inst.ReadFile("C:BILLING"), "");
        const auto after = ReadRun(data);
        ASSERT_TRUE(after);
        // The run must have moved on before the next program starts, because pass 3 refuses a run
        // that is due at an earlier pass.
        EXPECT_EQ(after->phase, cr::Phase::kPass3);
        EXPECT_TRUE(inst.Recorded("QXCLEAN3"));
    }

    qxt::Installation inst;
    qxt::PatientData data{inst, CleanBlock()};
    long adams = 0, baker = 0, clark = 0, gone = 0, davis = 0;
    pt::ChainWalk beforeAdams, beforeDavis;
    cr::Run run;
};

// One retired disk covers all five patients, under its hard-disk names, so the pass runs to its
// end without a prompt.
TEST_F(RebuildTest, HardDiskRunRebuildsEveryChainFromTheRetiredFiles)
{
    Retire(data, 1, adams, davis);
    run.disks = {{1, static_cast<int>(adams), static_cast<int>(davis)}};
    WriteRun(data, run);
    qxt::Process p = inst.Start("QXCLEAN2", Options());
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("H o u s e   C l e a n i n g   I n   P r o g r e s s"));
    EXPECT_TRUE(p.screen().Contains("PASS 2          PATIENT NUMBER:"));
    Check();
}

TEST_F(RebuildTest, DisksInTheDriveAreAskedForInTurnAndAWrongOneAgain)
{
    // The split falls between BAKER and CLARK. Item numbers start again at 1 on the second disk,
    // so this also tests that the items of CLARK and DAVIS get numbers following those of ADAMS.
    Retire(data, 1, adams, baker);
    Retire(data, 2, clark, davis);
    run.answers.hardDisk = false;
    run.disks = {{1, static_cast<int>(adams), static_cast<int>(baker)}, {2, static_cast<int>(clark), static_cast<int>(davis)}};
    WriteRun(data, run);
    // Putting in a disk means copying its numbered files, such as RETPMAS2, to the plain names on
    // drive B. Each call overwrites the disk that was in the drive before.
    const auto mount = [&](int disk) {
        for (const char* f : {"RETPMAS", "TRANSREC", "TRANSRC2", "PAYMENTS"})
            inst.WriteFile(std::string("B:") + f, *inst.ReadFile("B:" + std::string(f) + std::to_string(disk)));
    };
    // Disk 2 goes in first on purpose, so that the first RETURN meets the wrong disk.
    mount(2);
    qxt::Process p = inst.Start("QXCLEAN2", Options());
    ASSERT_TRUE(p.WaitFor("Place floppy disk # 1 in Drive B"));
    ASSERT_TRUE(p.WaitFor("Press RETURN when ready:"));
    p.Enter();
    ASSERT_TRUE(p.WaitFor("WRONG DISK IN DRIVE B"));
    mount(1);
    p.Enter();
    // Disk 2 may be put in only after this prompt. Copied over any earlier, it would replace disk
    // 1 while the pass may still be reading it.
    ASSERT_TRUE(p.WaitFor("Place floppy disk # 2 in Drive B"));
    mount(2);
    p.Enter();
    ASSERT_TRUE(p.ExitsWith(0));
    Check();
}

// ---------------------------------------------------------------------------
// Pass 3
// ---------------------------------------------------------------------------
long Number(const std::string& digits) { return std::stol(digits); }

// Everything a patient's references reach, each link replaced by what it
// names: equal before and after the copy when nothing is lost or crossed.
std::vector<std::string> Reached(const qxt::PatientData& data, long rec)
{
    std::vector<std::string> out;
    const pt::PatientRecord p = data.Patient(rec);
    data.With([&] {
        // A zip that starts with Z is a reference to a city line record, so the text it reaches is
        // taken in its place. Any other zip is compared as it stands.
        const auto city = [&](const std::string& zip) {
            return zip[0] == 'Z' ? "city " + pt::ReadCityLine(pt::CityLineRecord(zip)) : "zip " + zip;
        };
        out.push_back(city(p.zip));
        std::optional<pt::InsuredPerson> first;
        if (p.insured1Kind != "0") first = pt::ReadInsured(p.insured1Kind, Number(p.insured1Ref));
        // The second insured is reached through the link of the first, or straight from the
        // patient's first reference when there is no first insured. This must be read before the
        // first one's link is overwritten below.
        if (p.insured2Kind != "0") {
            pt::InsuredPerson second =
                pt::ReadInsured(p.insured2Kind, Number(first ? first->link : p.insured1Ref));
            if (second.ownAddress) second.zip = city(second.zip);
            out.push_back("insured 2 " + second.Text());
            // The link is a record number that the copy may change. The second person's text is
            // already in the result, so a fixed mark can stand here without losing anything.
            if (first) first->link = "<2>";
        } else if (!first) {
            // With neither insured the reference names no person, so its own value is compared.
            out.push_back("link " + p.insured1Ref);
        }
        if (first) {
            if (first->ownAddress) first->zip = city(first->zip);
            out.push_back("insured 1 " + first->Text());
        }
        const long policies = Number(p.policyCount);
        // A patient names his first policy and a count, and the others follow in the next records:
        // policy 8 with a count of 2 means 8 and 9. A copy that parted them would show up here as
        // another patient's policy.
        for (long k = 0; k < policies; ++k) {
            pt::PolicyRecord r = pt::ReadPolicy(Number(p.policy1) + k);
            // A group that refers to a record is replaced by the employer found there, with his
            // zip followed in turn. A group given as plain text, such as G9, stays in the policy
            // text and is compared as it is.
            if (const long g = r.policy.GroupRecord(); g > 0) {
                pt::GroupEmployer ge = pt::ReadGroup(g);
                ge.zip = city(ge.zip);
                out.push_back("group " + ge.Text());
                r.policy.group = "<group>";
            }
            // The owner is kept in the text because patients aren't renumbered. A policy copied
            // with another owner would otherwise look the same.
            out.push_back("policy " + r.policy.Text() + " of " + std::to_string(r.owner));
        }
    });
    return out;
}

long Records(const qxt::Installation& inst, const std::string& file, std::size_t length)
{
    // A missing file counts as no records, and a part record at the end is dropped by the
    // division.
    return static_cast<long>(inst.ReadFile(file).value_or("").size() / length);
}

// The shared check compares what each live patient reaches before and after the copy, not record
// numbers, which are free to change. The map filled in SetUp is therefore the reference for all
// three tests.
class PartiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallDouble("QXCLEAN4");
        // ALLEN combines a city line, two policies, a group record and two insured persons. BROWN
        // and CRANE after him cover fewer references, among them a second insured with an address
        // of his own and a first insured without a second.
        qxt::PolicySpec grouped{.company = "BC", .number = "P1", .groupRecord = pt::GroupEmployer{"G-123", "ACME", "2 MILL RD", "0090210"}};
        qxt::PolicySpec plain{.company = "AE", .number = "P2", .group = "G9"};
        live.push_back(data.Add({.name = "ALLEN, AL", .zip = "ZZZZZZZ", .cityLine = "SPRINGFIELD, IL 62701",
                                 .policies = {grouped, plain},
                                 .insured1 = qxt::InsuredSpec{.name = "ALLEN, ANN", .ownAddress = true, .address = "9 ELM"},
                                 .insured2 = qxt::InsuredSpec{.name = "ALLEN, ABE", .relationship = 2, .birth = "060610"}}));
        // GONE has records of his own between those of live patients, so dropping them moves the
        // ones after them and their references have to follow.
        gone = data.Add({.name = "GONE, GUS", .zip = "ZZZZZZZ", .cityLine = "NOWHERE, NV 89000", .policies = {plain}});
        live.push_back(data.Add({.name = "BROWN, BO", .policies = {plain},
                                 .insured1 = qxt::InsuredSpec{.name = "SAME"},
                                 .insured2 = qxt::InsuredSpec{.name = "BROWN, BEA", .ownAddress = true}}));
        live.push_back(data.Add({.name = "CRANE, CY", .insured1 = qxt::InsuredSpec{.name = "CRANE, CAT", .birth = "010170"}}));
        // Enough references that a table of 130 would have been written out.
        for (int i = 0; i < 70; ++i)
            live.push_back(data.Add({.name = "MANY, NO " + std::to_string(i), .zip = "ZZZZZZZ",
                                     .cityLine = "TOWN " + std::to_string(i) + ", CA 90210", .policies = {plain}}));
        data.Delete(gone);
        // The pass must leave this file empty, which would prove nothing had it been empty at the
        // start.
        inst.WriteFile("A:CLEAN", "1,0,\"\",0\r\n");
        // Read after the deletion, so that whatever Delete itself changes is not laid to the pass.
        // The records of GONE are still in RESPARTY at this point and are counted in resBefore.
        for (long rec : live) before[rec] = Reached(data, rec);
        resBefore = Records(inst, "C:RESPARTY", 39);
    }

    void Check()
    {
        for (long rec : live) EXPECT_EQ(Reached(data, rec), before[rec]) << "patient record " << rec;
        // The deleted patient's city line and policy are gone, nothing else.
        EXPECT_EQ(Records(inst, "C:RESPARTY", 39), resBefore - 2);
        const pt::PmasHeader h = data.Header();
        // Two records fewer, and the next free number one past the last: 100 records become 98,
        // and the header says 99.
        EXPECT_EQ(h.res, resBefore - 1);
        EXPECT_EQ(h.res2, Records(inst, "C:RESPART2", 70) + 1);
        // GONE is the one deleted patient here, so the header and the single line of the DEL file
        // both name him.
        EXPECT_EQ(h.free, gone);
        EXPECT_EQ(inst.ReadFile("C:DEL"), qxt::FixedRecord(std::to_string(gone), 0).substr(0, 0) + std::to_string(gone) + "\r\n");
        // These are working files of the copy. One left behind matters, since a later pass 3 that
        // finds RPPTR takes up the copy it belongs to.
        for (const char* f : {"C:NEWRES", "C:NEWRES2", "C:DEL.NEW", "A:RPPTR"}) EXPECT_FALSE(inst.Exists(f)) << f;
        EXPECT_EQ(inst.ReadFile("A:CLEAN"), "");
        EXPECT_TRUE(inst.Recorded("QXCLEAN4"));
        // No test of this class writes a run file, so the run found here was begun by the pass
        // when it was started without one.
        const auto run = ReadRun(data);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->phase, cr::Phase::kPass4);
    }

    qxt::Installation inst;
    qxt::PatientData data{inst, CleanBlock()};
    std::vector<long> live;
    long gone = 0;
    std::map<long, std::vector<std::string>> before;
    long resBefore = 0;
};

TEST_F(PartiesTest, EveryReferenceOfALivePatientReachesWhatItDidAndNothingElseIsKept)
{
    qxt::Process p = inst.Start("QXCLEAN3", Options());
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("RE-CREATING RESPARTY"));
    Check();
}

TEST_F(PartiesTest, WithoutARunAnEarlierCopyIsTakenUpOrMadeAgain)
{
    // An earlier pass 3 that finished its copy.
    data.With([] { cl::CopyResponsibleParties({}); });
    const std::string refs = *inst.ReadFile("A:RPPTR");
    qx::ChainCommon b = CleanBlock();
    {
        // The finished copy was made within the test, so the program finds RPPTR in place and goes
        // on from 3.1. The same check as for a full pass shows that nothing is lost by starting
        // there.
        qxt::Process p = inst.Start("QXCLEAN3", Options());
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_TRUE(p.screen().Contains("ATEMPTING TO RE-START AT PASS 3.1 -"));
        Check();
    }
}

TEST_F(PartiesTest, AnIncompleteReferenceFileIsCopiedAgainOrLeftAsItWas)
{
    data.With([] { cl::CopyResponsibleParties({}); });
    const std::string refs = *inst.ReadFile("A:RPPTR");
    // Cutting 30 bytes off the end leaves a file that looks like one whose writing was broken off.
    inst.WriteFile("A:RPPTR", refs.substr(0, refs.size() - 30));
    {
        // The snapshot is taken after the cut, so the damaged file is part of what must stay
        // unchanged. Answering Y has to leave it there, which is why the second start below meets
        // the same question.
        const qxt::Files untouched = qxt::Snapshot(inst);
        qxt::Process p = inst.Start("QXCLEAN3", Options());
        ASSERT_TRUE(p.WaitFor("INCOMPLETE RPPTR FILE"));
        ASSERT_TRUE(p.WaitFor("ABORT ?"));
        p.Enter("Y");
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_EQ(qxt::FileDifferences(untouched, qxt::Snapshot(inst)), "");
    }
    qxt::Process p = inst.Start("QXCLEAN3", Options());
    ASSERT_TRUE(p.WaitFor("ABORT ?"));
    // Answering N makes the copy again from the beginning, so the result must pass the full check
    // although the old reference file was damaged.
    p.Enter("N");
    ASSERT_TRUE(p.ExitsWith(0));
    Check();
}

// ---------------------------------------------------------------------------
// Pass 4
// ---------------------------------------------------------------------------
TEST(FamiliesTest, EveryFamilyIsChainedFromItsHeadAndBrokenLinksCleared)
{
    qxt::Installation inst;
    inst.InstallDouble("QXCLEAN5");
    qxt::PatientData data(inst, CleanBlock());
    // The members of HEAD are added with other patients between them, so the right chain can't be
    // had by taking neighbours: it must go from MIA to MAX to MOE in ascending record order.
    const long head = data.Add({.name = "HEAD, HAL"});
    const long m1 = data.Add({.name = "HEAD, MIA", .head = head});
    const long loner = data.Add({.name = "LONE, LOU"});
    const long m2 = data.Add({.name = "HEAD, MAX", .head = head});
    const long dead = data.Add({.name = "DEAD, DON"});
    const long n1 = data.Add({.name = "DEAD, NED", .head = dead});
    const long self = data.Add({.name = "SELF, SAL"});
    const long m3 = data.Add({.name = "HEAD, MOE", .head = head});
    const long outside = data.Add({.name = "FAR, FAY"});
    const long sub = data.Add({.name = "SUB, SUE"});
    const long selfMember = data.Add({.name = "SELF, SAM", .head = self});
    const long orphan = data.Add({.name = "ORPHAN, OLA"});
    const long orphanMember = data.Add({.name = "ORPHAN, OTTO", .head = orphan});
    // DON is deleted after NED was joined to him, which leaves a living member whose head is gone.
    data.Delete(dead);
    // Writes the two links straight into the master record, past the chaining that Add does, so
    // that states can be made which a proper chain would not hold.
    const auto set = [&](long rec, const std::string& next, const std::string& fhead) {
        data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(rec).record;
            r.nextMember = next;
            r.familyHead = fhead;
            m.Write(rec, r);
        });
    };
    // Links are stored as six digits with leading zeros, so record 2 is 000002 and 000000 means
    // none.
    const auto d = [](long v) { return pt::Digits(v, 6); };
    set(m2, "000000", d(head));            // the chain broken after MAX
    set(loner, d(m3), "000000");           // a stale link on a patient of no family
    set(self, "000000", d(self));
    set(outside, "000000", "000999");
    set(sub, "000000", d(m1));             // a member's member
    set(orphan, d(orphanMember), d(dead)); // a head whose own head field names a deleted patient
    // The pass has to change a link of this patient. The first 100 characters of his raw record
    // are kept to show that the rewrite leaves them as they were.
    const std::string lonerName = data.RawPatient(loner).substr(0, 100);

    qxt::Process p = inst.Start("QXCLEAN4", Options());
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("PASS 4.1        HEAD:"));
    // The expected links of one patient: the next member in his chain and the head he names. A
    // head names nobody as his own head, so his second value is zeros.
    struct Want {
        long rec;
        std::string next, head;
    };
    const Want want[] = {
        {head, d(m1), "000000"}, {m1, d(m2), d(head)},     {m2, d(m3), d(head)},        {m3, "000000", d(head)},
        {loner, "000000", "000000"}, {n1, "000000", "000000"},
        {outside, "000000", "000000"}, {sub, "000000", "000000"},
        // A head field naming the patient himself or a deleted patient is
        // cleared, which leaves him heading the members that name him.
        {self, d(selfMember), "000000"}, {selfMember, "000000", d(self)},
        {orphan, d(orphanMember), "000000"}, {orphanMember, "000000", d(orphan)},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.rec);
        const pt::PatientRecord r = data.Patient(w.rec);
        EXPECT_EQ(r.nextMember, w.next);
        EXPECT_EQ(r.familyHead, w.head);
    }
    EXPECT_EQ(data.RawPatient(loner).substr(0, 100), lonerName);
    EXPECT_TRUE(data.Slot(dead).deleted);
    EXPECT_TRUE(inst.Recorded("QXCLEAN5"));
}

// ---------------------------------------------------------------------------
// Pass 5
// ---------------------------------------------------------------------------
TEST(DiagnosesTest, ListsAreCompactedWithTheirOneTimeDiagnosesAndTheTerminalsFreed)
{
    qxt::Installation inst;
    qxt::PatientData data(inst, CleanBlock());
    const long a = data.Add({.name = "ALLEN, AL"});
    const long gone = data.Add({.name = "GONE, GUS"});
    const long none = data.Add({.name = "NONE, NAT"});
    const long d = data.Add({.name = "DUNN, DOT"});
    // Sets only the patient's pointer to the first entry of his list. The entries are written
    // separately below, so the two must be kept in step by hand.
    const auto list = [&](long rec, const std::string& first) {
        data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(rec).record;
            r.dxList = first;
            m.Write(rec, r);
        });
    };
    list(a, "000005");
    list(gone, "000001");
    list(d, "000003");
    data.Delete(gone);
    data.With([&] {
        qx::CreatedRecordFile dx(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
        // An entry holds a reference, its owner and the record of the next entry. ALLEN starts at
        // 5 and goes by 2 to 7, so his list runs against the file order. Records 4 and 6 have no
        // owner, and record 1 belongs to the deleted patient.
        const cl::DxEntry entries[] = {{40, gone, 0}, {11, a, 7}, {1000002, d, 0}, {12, 0, 0},
                                       {10, a, 2},    {13, 0, 0}, {1000001, a, 0}};
        for (std::size_t i = 0; i < std::size(entries); ++i) qx::schema::WriteSchema(dx.no(), static_cast<long>(i + 1), entries[i]);
        qx::CreatedRecordFile oto(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
        // A reference above 1000000 names a record here: 1000001 is the first and 1000002 the
        // second. No entry refers to the third, so it must be dropped although its owner is alive.
        qx::schema::WriteSchema(oto.no(), 1, cl::OneTimeDiagnosis{"V70.0", "ROUTINE EXAM", a});
        qx::schema::WriteSchema(oto.no(), 2, cl::OneTimeDiagnosis{"Z00.1", "CHECK-UP", d});
        qx::schema::WriteSchema(oto.no(), 3, cl::OneTimeDiagnosis{"X", "UNUSED", a});
    });
    // Three terminal records set to 1. Each must read 0 at the end, with the record length
    // unchanged.
    inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "1", "1"}, 10));

    qxt::Process p = inst.Start("QXCLEAN5", Options());
    ASSERT_TRUE(p.ExitsWith(0));
    EXPECT_TRUE(p.screen().Contains("FUNCTION COMPLETE"));
    // The lists are laid out patient by patient in the order they are followed: the entries of
    // ALLEN move from 5, 2, 7 to 1, 2, 3, and the single one of DUNN from 3 to 4.
    EXPECT_EQ(data.Patient(a).dxList, "000001");
    EXPECT_EQ(data.Patient(none).dxList, "000000");
    EXPECT_EQ(data.Patient(d).dxList, "000004");
    std::vector<cl::DxEntry> dx;
    std::vector<cl::OneTimeDiagnosis> oto;
    data.With([&] {
        qx::ScopedRecordFile f(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
        // Reads to the real end of the file, so entries left beyond the compacted ones are counted
        // and fail the size check below.
        for (long k = 1; k <= qx::RecordCount(f.no()); ++k) dx.push_back(qx::schema::ReadSchema<cl::DxEntry>(f.no(), k));
        qx::ScopedRecordFile o(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
        for (long k = 1; k <= qx::RecordCount(o.no()); ++k) oto.push_back(qx::schema::ReadSchema<cl::OneTimeDiagnosis>(o.no(), k));
    });
    ASSERT_EQ(dx.size(), 4u);
    const cl::DxEntry wantDx[] = {{10, a, 2}, {11, a, 3}, {1000001, a, 0}, {1000002, d, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dx[i].reference, wantDx[i].reference) << i;
        EXPECT_EQ(dx[i].owner, wantDx[i].owner) << i;
        EXPECT_EQ(dx[i].next, wantDx[i].next) << i;
    }
    ASSERT_EQ(oto.size(), 2u);
    EXPECT_EQ(oto[0].code, "V70.0");
    EXPECT_EQ(oto[1].code, "Z00.1");
    const pt::PmasHeader h = data.Header();
    // Next free numbers again: four entries left give 5, and two one-time diagnoses give 3.
    EXPECT_EQ(h.dxlist, 5);
    EXPECT_EQ(h.otodx, 3);
    EXPECT_EQ(inst.ReadFile("A:LKFILE"), qxt::FixedRecords({"0", "0", "0"}, 10));
    // The end of pass 5 is the end of the run, so the run file goes along with the working files.
    for (const char* f : {"D:DXLIST.NEW", "D:OTODX.NEW", "D:PMASPTR", "A:CLEANRUN"}) EXPECT_FALSE(inst.Exists(f)) << f;
}

// ---------------------------------------------------------------------------
// Stopped at every write and taken up again
// ---------------------------------------------------------------------------
// The files that hold data: neither a temporary file a killed rewrite left
// beside its target (a name starting with ".") nor what the double of the
// next pass recorded.
qxt::Files Data(qxt::Files f)
{
    for (auto it = f.begin(); it != f.end();) {
        // Compares the name after the slash. A key without a slash is taken whole, because find
        // then gives npos and adding one wraps to 0.
        const std::string name = it->first.substr(it->first.find('/') + 1);
        it = name[0] == '.' || name.starts_with("RECORDED.") ? f.erase(it) : std::next(it);
    }
    return f;
}

// After each kill the pass the run file names is run again (as QXCLEAN1
// would chain it): the files end as the uninterrupted run left them.
// A failed write (a full disk) ends the pass with its error; killed or
// failed, the pass taken up again ends the files as the uninterrupted run.
void TakenUpAtEveryWrite(const std::string& program, const std::function<void(qxt::Installation&)>& fixture,
                         const std::string& next, qxt::Fault fault = qxt::Fault::kKill)
{
    qxt::FaultCase c;
    c.program = program;
    c.opts = Options();
    c.fixture = [&](qxt::Installation& inst) {
        // The next program is replaced by a double in each new installation, so a pass that chains
        // on does not go on to alter the files being compared.
        inst.InstallDouble(next);
        fixture(inst);
    };
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, fault, [&](const qxt::FaultRun& run) {
        // A run that was not killed went to its end undisturbed, so there is nothing to take up.
        if (fault == qxt::Fault::kKill && !run.killed) return;
        if (fault == qxt::Fault::kFail) {
            // Never reported as done: the pass stops with its error.
            EXPECT_EQ(run.exit.code, 3) << run.screen;
            EXPECT_NE(run.screen.find("BUG IN LINE"), std::string::npos) << run.screen;
        }
        std::optional<cr::Run> due;
        // The block is set in the test process as well, because cr::Read runs here and not in a
        // started program.
        qx::Block() = CleanBlock();
        ASSERT_TRUE(run.inst->WithLayer([&] { due = cr::Read(); }));
        // Without a run file the pass had not begun its run, or had ended it.
        const bool unfinished = due ? cr::PassOf(due->phase) == program.back() - '0'
                                    : !qxt::FileDifferences(Data(*run.reference), Data(qxt::Snapshot(*run.inst))).empty();
        if (unfinished) {
            qxt::Process again = run.inst->Start(program, Options());
            ASSERT_TRUE(again.ExitsWith(0));
        }
        EXPECT_EQ(qxt::FileDifferences(Data(*run.reference), Data(qxt::Snapshot(*run.inst))), "");
    });
    // Guards against a sweep that stopped at hardly any write and so proved nothing.
    EXPECT_GT(sweep.writes, 3);
}

TEST(CleanPassesStopped, PassThreeTakenUpAtEveryWrite)
{
    TakenUpAtEveryWrite("QXCLEAN3", [](qxt::Installation& inst) {
        qxt::PatientData data(inst, CleanBlock());
        const qxt::PolicySpec plain{.company = "AE", .number = "P2", .group = "G9"};
        // Two policies for one patient must stay in neighbouring records through a broken copy.
        // GONE, added after him, leaves a gap that makes the records of BROWN move.
        data.Add({.name = "ALLEN, AL", .zip = "ZZZZZZZ", .cityLine = "SPRINGFIELD, IL 62701", .policies = {plain, plain},
                  .insured1 = qxt::InsuredSpec{.name = "ALLEN, ANN", .ownAddress = true}});
        const long gone = data.Add({.name = "GONE, GUS", .policies = {plain}});
        data.Add({.name = "BROWN, BO", .zip = "ZZZZZZZ", .cityLine = "TOWN, CA 90210"});
        data.Delete(gone);
    }, "QXCLEAN4");
}

TEST(CleanPassesStopped, PassFourAndFiveTakenUpAtEveryWrite)
{
    // The one fixture serves both passes: the family links give pass 4 something to mend, and the
    // diagnosis list gives pass 5 something to move.
    const auto fixture = [](qxt::Installation& inst) {
        qxt::PatientData data(inst, CleanBlock());
        const long head = data.Add({.name = "HEAD, HAL"});
        data.Add({.name = "HEAD, MIA", .head = head});
        const long m2 = data.Add({.name = "HEAD, MAX", .head = head});
        data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(head).record;
            // The head points past MIA straight to MAX, so pass 4 has to rewrite the chain and
            // can't finish without changing patient records.
            r.nextMember = pt::Digits(m2, 6);
            m.Write(head, r);
            r = m.Read(m2).record;
            // The list starts at record 2 and ends at record 1, so compacting must swap the
            // entries and change this pointer. Stopped between the two, pointer and entries would
            // disagree unless the pass can be taken up again.
            r.dxList = "000002";
            m.Write(m2, r);
            qx::CreatedRecordFile dx(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
            qx::schema::WriteSchema(dx.no(), 1, cl::DxEntry{1000001, m2, 0});
            qx::schema::WriteSchema(dx.no(), 2, cl::DxEntry{5, m2, 1});
            qx::CreatedRecordFile oto(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
            qx::schema::WriteSchema(oto.no(), 1, cl::OneTimeDiagnosis{"V70.0", "ROUTINE EXAM", m2});
        });
        inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "1"}, 10));
    };
    TakenUpAtEveryWrite("QXCLEAN4", fixture, "QXCLEAN5");
    TakenUpAtEveryWrite("QXCLEAN5", fixture, "QXMSLT");
}

TEST(CleanPassesStopped, AFailedWriteEndsThePassWhichIsTakenUpAgain)
{
    // The fixtures resemble those of the killed runs, but here the write reports an error and the
    // program goes on living. It must end with that error and not chain to the next pass as if it
    // were done.
    TakenUpAtEveryWrite("QXCLEAN3", [](qxt::Installation& inst) {
        qxt::PatientData data(inst, CleanBlock());
        const qxt::PolicySpec plain{.company = "AE", .number = "P2", .group = "G9"};
        data.Add({.name = "ALLEN, AL", .zip = "ZZZZZZZ", .cityLine = "SPRINGFIELD, IL 62701", .policies = {plain}});
        const long gone = data.Add({.name = "GONE, GUS"});
        data.Delete(gone);
        data.With([] {
            qx::CreatedRecordFile dx(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
            qx::schema::WriteSchema(dx.no(), 1, cl::DxEntry{5, 2, 0});
        });
        inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "1"}, 10));
    }, "QXCLEAN4", qxt::Fault::kFail);
    TakenUpAtEveryWrite("QXCLEAN5", [](qxt::Installation& inst) {
        qxt::PatientData data(inst, CleanBlock());
        const long a = data.Add({.name = "ALLEN, AL"});
        data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(a).record;
            r.dxList = "000002";
            m.Write(a, r);
            qx::CreatedRecordFile dx(pt::TransactionFile(cl::kDxList), cl::kDxListLength);
            qx::schema::WriteSchema(dx.no(), 1, cl::DxEntry{1000001, a, 0});
            qx::schema::WriteSchema(dx.no(), 2, cl::DxEntry{5, a, 1});
            qx::CreatedRecordFile oto(pt::TransactionFile(cl::kOtoDx), cl::kOtoDxLength);
            qx::schema::WriteSchema(oto.no(), 1, cl::OneTimeDiagnosis{"V70.0", "ROUTINE EXAM", a});
        });
        inst.WriteFile("A:LKFILE", qxt::FixedRecords({"1", "1"}, 10));
    }, "QXMSLT", qxt::Fault::kFail);
}

// ---------------------------------------------------------------------------
// Refusals
// ---------------------------------------------------------------------------
TEST(CleanPassRefusals, APassWithoutItsRunOrOutOfTurnChangesNothing)
{
    // A case without a phase writes no run file at all. Otherwise the run is due at the given
    // phase, which is not that of the program started.
    struct Case {
        const char* program;
        std::optional<cr::Phase> due;
        const char* shown;
    };
    // Phase 3.1 is reported under its pass, as PASS 3. Pass 2 is the one tried with no run at all,
    // since it can't work without the list of retired disks, while pass 3 may begin without one.
    const Case cases[] = {
        {"QXCLEAN2", std::nullopt, "PASS 2 needs the retired disks of a run"},
        {"QXCLEAN4", cr::Phase::kPass2, "The run is due at PASS 2"},
        {"QXCLEAN5", cr::Phase::kPass3_1, "The run is due at PASS 3"},
        {"QXCLEAN3", cr::Phase::kPass1, "The run is due at PASS 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        qxt::Installation inst;
        qxt::PatientData data(inst, CleanBlock());
        data.Add({.name = "ADAMS, ANN"});
        if (c.due) {
            cr::Run run;
            run.phase = *c.due;
            WriteRun(data, run);
        }
        // Taken after the run file is written, so a refused pass that altered the run would fail
        // as well.
        const qxt::Files before = qxt::Snapshot(inst);
        qxt::Process p = inst.Start(c.program, Options());
        ASSERT_TRUE(p.ExitsWith(1));
        EXPECT_TRUE(p.screen().Contains(c.shown)) << p.screen().Dump();
        EXPECT_EQ(qxt::FileDifferences(before, qxt::Snapshot(inst)), "");
    }
}

}  // namespace
