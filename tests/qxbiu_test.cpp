// QXBIU, the posting of printed claims, chained with a block as the claim
// printer chains it; the printers are recording doubles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/chain.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/ledger.h"

namespace {

using qxt::Installation;
namespace pt = qx::patients;

// The runs' work date, expected as the first field of the memo items. One fixture claim carries it
// on purpose: a claim dated on the work date is described by its text, the others by "thru" and
// their date.
constexpr const char* kToday = "010226";

qx::ChainCommon Block()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.WorkDate = kToday;
    b.SingleUser = 2;
    // This text picks the printer that is chained to after the posting: the tests expect QXIF for
    // "Standard" and QXUB for "UB82".
    b.TransferText1 = "Standard";
    b.TransferCode = "I n s u r a n c e   F o r m s";
    b.TransferText3 = "IF";
    return b;
}

qxt::RunOptions With(const qx::ChainCommon& b)
{
    qxt::RunOptions o;
    o.block = b;
    return o;
}

qxt::PolicySpec Policy(const char* company) { return {.company = company, .number = "P1"}; }

// The patients of the printed claims below, by their ":PMAS" records.
struct Patients {
    // These are record numbers, so the same value serves as the owner in a memo item and as an
    // entry of the billing queue.
    long one = 0, fresh = 0, two = 0, joint = 0, second = 0, electronic = 0, skipped = 0, gone = 0;
};

// Patients, a billing queue holding `two`, an ":INSCODES" left longer by an
// earlier run, and the printed claims.
Patients Fixture(Installation& inst)
{
    inst.InstallDouble("QXIF");
    inst.InstallDouble("QXUB");
    inst.InstallDouble("QXTRAP");
    // The lock starts out as taken, "1"; the test without a printer expects "0" afterwards.
    inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"1\"", 10));
    qxt::PatientData data(inst, Block());
    Patients p;
    // A patient added with a balance starts with one ledger item, so a posted item has an old tail
    // to be linked from. FRESH has none, and there the posted item must become head and tail at
    // once.
    p.one = data.Add({.name = "ONE, A", .policies = {Policy("BC")}, .balanceDate = "110125", .balance = 1000});
    p.fresh = data.Add({.name = "FRESH, B", .doctor = 3, .policies = {Policy("BC")}});
    // The fee schedule sits in the claim string directly behind the second insurance's link, so
    // writing that link one byte too long would destroy the 'X'.
    p.two = data.Add({.name = "TWO, C", .policies = {Policy("BC"), Policy("MC")}, .feeSchedule = 'X',
                      .balanceDate = "110125", .balance = 500});
    p.joint = data.Add({.name = "JOINT, D", .policies = {Policy("BC"), Policy("MC")}});
    p.second = data.Add({.name = "SECOND, E", .policies = {Policy("BC")}});
    p.electronic = data.Add({.name = "ELECTRONIC, F", .policies = {Policy("BC")}});
    p.skipped = data.Add({.name = "SKIPPED, G", .policies = {Policy("BC")}});
    // Deleted after being added, so the number lies within the range in use and its claim tests
    // the deletion, not the range.
    p.gone = data.Add({.name = "GONE, H", .policies = {Policy("BC")}});
    data.Delete(p.gone);
    // Read after the last patient is added, so it is a record number that no patient holds yet.
    const long next = data.Header().pmas;

    inst.WriteFile("C:BILLING", qxt::FixedRecord(std::to_string(p.two), 10));
    std::string old;
    // Each line takes 6 bytes: 60 here, against 42 for the seven codes the posting writes. A
    // rewrite that did not shorten the file would leave "ZZ" lines behind.
    for (int k = 0; k < 10; ++k) old += "\"ZZ\"\r\n";
    inst.WriteFile("C:INSCODES", old + "\x1a");

    // The arguments stand in the order of the fields in the claims file. Nothing is escaped, so a
    // text with a quote in it would break the line.
    auto line = [](long rec, const char* status, int use, const char* l1, const char* l2, const char* c1,
                   const char* c2, int n, const char* t1, const char* t2, const char* text) {
        return std::to_string(rec) + ",\"" + status + "\"," + std::to_string(use) + ",\"" + l1 + "\",\"" + l2 +
               "\",\"" + c1 + "\",\"" + c2 + "\"," + std::to_string(n) + ",\"" + t1 + "\",\"" + t2 + "\",\"" +
               text + "\"\r\n";
    };
    std::string upif;
    // With RP as the sole company the claim leaves no memo item and adds no code.
    upif += line(p.one, "P", 1, "0000000", "0000000", "RP", "", 1, "120125", "", "X");  // RP only
    upif += line(p.one, "P", 1, "0000009", "0000000", "BC", "", 45, "120125", "", "ACME");
    // The text is cut so that the description ends at 25 characters: "BC BILLED " takes 10, which
    // leaves 15 for "TODAY TEXT IS L".
    upif += line(p.fresh, "P", 1, "0000011", "0000000", "BC", "", 7, kToday, "", "TODAY TEXT IS LONGER");
    // Two different dates give two memo items, one for each insurance, with the first linked to
    // the second.
    upif += line(p.two, "P", 1, "0000012", "0000013", "BC", "MC", 1234, "120125", "121525", "X");
    // Equal dates give one joint item, "BC & MC". The number has five digits where the item's code
    // has room for four, so 12345 ends up as 2345.
    upif += line(p.joint, "P", 1, "0000014", "0000015", "BC", "MC", 12345, "1201", "1201", "X");
    // "SI" gets its memo item and its code but no place in the billing queue.
    upif += line(p.second, "SI", 1, "0000016", "0000000", "BC", "", 1, "120125", "", "X");
    // "EC" is the other way round: memo item and queue entry, but no code.
    upif += line(p.electronic, "EC", 1, "0000017", "0000000", "BC", "", 2, "120125", "", "X");
    // A zero in the third field makes the posting pass the claim over; the patient's record must
    // stay as it was, byte for byte.
    upif += line(p.skipped, "P", 0, "0000018", "0000000", "BC", "", 3, "120125", "", "X");
    upif += line(p.gone, "P", 1, "0000019", "0000000", "BC", "", 4, "120125", "", "X");
    // Neither record 1 nor `next` is one of the patients added above, and no item is expected for
    // either claim.
    upif += line(1, "P", 1, "0000020", "0000000", "BC", "", 5, "120125", "", "X");
    upif += line(next, "P", 1, "0000021", "0000000", "BC", "", 6, "120125", "", "X");
    // It repeats link 0000009 after that claim was posted, so posting it again would show as a
    // third item in the ledger of ONE.
    upif += line(p.one, "P", 1, "0000009", "0000000", "BC", "", 45, "120125", "", "ACME");  // billed already
    inst.WriteFile("C:UPIF", upif + "\x1a");
    return p;
}

std::string Item(const std::string& desc, const std::string& code, long owner, const std::string& next)
{
    // In the code, the first two digits follow the doctor, the fifth and sixth mark the first and
    // second insurance, and the last four are the claim's number. Doctor 1, first insurance,
    // number 45 gives 0100100210045; both insurances with 12345 give 0100110212345.
    return "\"" + std::string(kToday) + "\",\"  INS\",\"" + desc + "\",0,\"" + code + "\",-99.99," +
           std::to_string(owner) + ",\"" + next + "\",1";
}

TEST(QxBiu, PostsEachPrintedClaimIntoThePatientFiles)
{
    Installation inst;
    const Patients p = Fixture(inst);
    qxt::PatientData data(inst, Block());
    const pt::PmasHeader before = data.Header();
    // Must be read before the run, which moves the header's count on.
    const long t2 = before.trans2;  // the first memo item's record
    const std::string untouchedSkipped = data.RawPatient(p.skipped);

    qxt::Process run = inst.Start("QXBIU", With(Block()));
    ASSERT_TRUE(run.ExitsWith(0));
    EXPECT_TRUE(run.screen().Contains("I ' m   n o w   u p d a t i n g   p a t i e n t   f i l e s"));
    EXPECT_TRUE(run.screen().Contains("is deleted: its claim is passed over")) << run.Report();
    EXPECT_FALSE(inst.Recorded("QXTRAP"));
    auto rec = inst.Recorded("QXIF");
    ASSERT_TRUE(rec) << run.Report();
    EXPECT_EQ(rec->caller, "QXBIU");
    EXPECT_EQ(rec->block.TransferText3, "IF");
    EXPECT_FALSE(inst.Exists("C:UPIF"));
    EXPECT_TRUE(inst.Exists("C:UPIFMARK")) << "the mark says the posting is done";

    // The memo items, in the order of the claims, and the links to them.
    auto link = [&](long k) { return "1" + std::string(6 - std::to_string(k).size(), '0') + std::to_string(k); };
    // A link is a 1 followed by the record number in six digits, so record 7 reads 1000007. Entry
    // k of this list must land in record t2 + k; the pair for TWO fills t2 + 2 and t2 + 3, hence
    // the link to t2 + 3 in the first of them.
    const std::vector<std::string> items{
        Item("BC BILLED thru 12/01", "0100100210045", p.one, "END"),
        Item("BC BILLED TODAY TEXT IS L", "0300100210007", p.fresh, "END"),
        Item("BC BILLED thru 12/01", "0100100211234", p.two, link(t2 + 3)),
        Item("MC BILLED thru 12/15", "0100010211234", p.two, "END"),
        Item("BC & MC BILLED thru 12/01", "0100110212345", p.joint, "END"),
        Item("BC BILLED thru 12/01", "0100100210001", p.second, "END"),
        Item("BC BILLED thru 12/01", "0100100210002", p.electronic, "END"),
    };
    const std::string trans2 = inst.ReadFile("D:TRANSRC2").value_or("");
    // Records count from 1, so t2 - 1 of them stood here before. The exact size proves that the
    // claims passed over wrote nothing.
    ASSERT_EQ(trans2.size(), static_cast<std::size_t>(t2 - 1 + items.size()) * 112);
    for (std::size_t k = 0; k < items.size(); ++k)
        EXPECT_EQ(trans2.substr((t2 - 1 + k) * 112, 112), qxt::FixedRecord(items[k], 112)) << k;
    EXPECT_EQ(data.Header().trans2, t2 + 7);

    // Old tails now lead to the new items; a chain that was empty starts with its item.
    EXPECT_EQ(data.Walk(p.one).items.size(), 2u);
    EXPECT_EQ(data.Walk(p.one).items.back().Link(), link(t2));
    const pt::PatientRecord fresh = data.Patient(p.fresh);
    EXPECT_EQ(fresh.ledgerHead, link(t2 + 1));
    EXPECT_EQ(fresh.ledgerTail, link(t2 + 1));
    EXPECT_EQ(fresh.postingLink, "0000011");
    EXPECT_EQ(data.Walk(p.two).items.size(), 3u);
    EXPECT_EQ(data.Patient(p.two).ledgerTail, link(t2 + 3));
    EXPECT_EQ(data.Patient(p.one).postingLink, "0000009");
    EXPECT_EQ(data.Patient(p.electronic).postingLink, "0000017");
    EXPECT_EQ(data.RawPatient(p.skipped), untouchedSkipped);

    // The second insurance's link in the claim string, the fee schedule kept.
    const std::string claim = data.Dates(p.two).claim;
    // The link fills offsets 121 to 127 and the schedule offset 128, which makes the string 129
    // long.
    EXPECT_EQ(claim.substr(121, 8), "0000013X");
    EXPECT_EQ(claim.size(), 129u);
    EXPECT_EQ(data.Dates(p.joint).claim.substr(121, 7), "0000015");
    EXPECT_EQ(data.Dates(p.one).claim.substr(121, 7), "0000000");

    // Queued once each, "SI" not at all; the codes of the paper claims.
    std::vector<std::string> queued;
    // TWO comes first because it was queued before the run, and it must not be queued again; the
    // others follow in the order of their claims.
    for (long r : {p.two, p.one, p.fresh, p.joint, p.electronic}) queued.push_back(std::to_string(r));
    EXPECT_EQ(inst.ReadFile("C:BILLING"), qxt::FixedRecords(queued, 10));
    std::string codes;
    // One code each for ONE and FRESH, two each for TWO and JOINT, and one for SECOND.
    for (const char* c : {"BC", "BC", "BC", "MC", "BC", "MC", "BC"}) codes += std::string("\"") + c + "\"\r\n";
    EXPECT_EQ(inst.ReadFile("C:INSCODES"), codes + "\x1a");
}

TEST(QxBiu, AllElectronicClaimsLeaveNoCodesOfAnEarlierRun)
{
    Installation inst;
    const Patients p = Fixture(inst);
    // Replaces the fixture's claims by a single electronic one. It has no end mark, so reading
    // must also stop at the plain end of the file.
    inst.WriteFile("C:UPIF", std::to_string(p.one) +
                                 ",\"EC\",1,\"0000009\",\"0000000\",\"BC\",\"\",1,\"120125\",\"\",\"X\"\r\n");
    qx::ChainCommon b = Block();
    b.TransferText1 = "UB82";
    qxt::Process run = inst.Start("QXBIU", With(b));
    ASSERT_TRUE(run.ExitsWith(0));
    EXPECT_TRUE(inst.Recorded("QXUB")) << run.Report();
    // The old codes are gone and the file is empty, without even an end mark.
    EXPECT_EQ(inst.ReadFile("C:INSCODES"), "");
}

TEST(QxBiu, AHeaderBehindTheEndOfTheItemsIsRepaired)
{
    Installation inst;
    const Patients p = Fixture(inst);
    qxt::PatientData data(inst, Block());
    pt::PmasHeader h = data.Header();
    const long end = h.trans2;
    // The count now points at the oldest item. A posting that believed it would write over a
    // balance forward instead of adding behind the last item.
    h.trans2 = 1;
    data.WriteHeader(h);
    inst.WriteFile("C:UPIF", std::to_string(p.fresh) +
                                 ",\"P\",1,\"0000011\",\"0000000\",\"BC\",\"\",1,\"120125\",\"\",\"X\"\r\n");
    qxt::Process run = inst.Start("QXBIU", With(Block()));
    ASSERT_TRUE(run.ExitsWith(0));
    // The new item took record `end`, the true next free one, and the header moved one past it.
    EXPECT_EQ(data.Header().trans2, end + 1);
    EXPECT_EQ(data.Patient(p.fresh).ledgerTail, "1" + std::string(6 - std::to_string(end).size(), '0') +
                                                    std::to_string(end));
    EXPECT_EQ(data.Walk(p.one).items.size(), 1u) << "the balance forward before is untouched";
}

TEST(QxBiu, APrinterNotInstalledIsReportedWithTheLockGivenBack)
{
    Installation inst;
    Fixture(inst);
    inst.RemoveProgram("QXIF");
    qxt::Process run = inst.Start("QXBIU", With(Block()));
    ASSERT_TRUE(run.ExitsWith(0));
    auto rec = inst.Recorded("QXTRAP");
    ASSERT_TRUE(rec) << run.Report();
    EXPECT_EQ(rec->missing, "QXIF");
    EXPECT_FALSE(inst.Exists("C:UPIF")) << "the claims were posted before";
    EXPECT_EQ(inst.ReadFile("A:PMSLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// Killed after each of its writes and run again, QXBIU leaves the files of
// a run that was never broken off.
TEST(QxBiuInterrupted, ARerunAfterAKillAtAnyWriteGivesTheFilesOfAnUnbrokenRun)
{
    qxt::FaultCase c;
    c.program = "QXBIU";
    c.opts = With(Block());
    c.fixture = [](qxt::Installation& inst) { Fixture(inst); };
    // The files that count: not the doubles' recordings, nor the temporary
    // file of a whole-file rewrite that was killed (a dot name beside it).
    auto data = [](qxt::Files f) {
        // `erase` returns the entry after the erased one, so the loop steps by itself only when an
        // entry stays. The map is a copy, which leaves the caller's reference files whole for the
        // next comparison.
        for (auto it = f.begin(); it != f.end();) {
            const std::string name = std::filesystem::path(it->first).filename().string();
            it = name.rfind("RECORDED.", 0) == 0 || name[0] == '.' ? f.erase(it) : std::next(it);
        }
        return f;
    };
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        ASSERT_TRUE(run.killed) << run.exit.Describe();
        // While the claims file exists the posting is unfinished and is run again. Once it is gone
        // there is nothing left to post, so the files must already match.
        if (run.inst->Exists("C:UPIF")) {
            qxt::Process again = run.inst->Start("QXBIU", With(Block()));
            ASSERT_TRUE(again.ExitsWith(0));
        }
        EXPECT_EQ(qxt::FileDifferences(data(*run.reference), data(qxt::Snapshot(*run.inst))), "");
    });
    // Keeps the test from passing on a sweep that met hardly any writes.
    EXPECT_GT(sweep.writes, 30);
}

// A write that fails goes to the error report with the line under way; the
// posting run again then finishes with the files of an unbroken run.
TEST(QxBiuInterrupted, AFailedWriteIsReportedAndARerunFinishesThePosting)
{
    qxt::FaultCase c;
    c.program = "QXBIU";
    c.opts = With(Block());
    c.fixture = [](qxt::Installation& inst) { Fixture(inst); };
    auto data = [](qxt::Files f) {
        for (auto it = f.begin(); it != f.end();) {
            const std::string name = std::filesystem::path(it->first).filename().string();
            it = name.rfind("RECORDED.", 0) == 0 || name[0] == '.' ? f.erase(it) : std::next(it);
        }
        return f;
    };
    qxt::RunAtEveryWrite(c, qxt::Fault::kFail, [&](const qxt::FaultRun& run) {
        // Unlike a killed run, this one lives to chain to QXTRAP. That leaves a recording which an
        // unbroken run does not have, so recordings must be filtered out before comparing.
        auto report = run.inst->Recorded("QXTRAP");
        ASSERT_TRUE(report) << run.screen;
        EXPECT_TRUE(report->block.ErrorCode == "DW" || report->block.ErrorCode == "ME")
            << report->block.ErrorCode;
        if (run.inst->Exists("C:UPIF")) {
            qxt::Process again = run.inst->Start("QXBIU", With(Block()));
            ASSERT_TRUE(again.ExitsWith(0));
        }
        EXPECT_EQ(qxt::FileDifferences(data(*run.reference), data(qxt::Snapshot(*run.inst))), "");
    });
}

}  // namespace
