// New patients, first stage: a patient recorded without insurance with a
// balance forward (every file it touches, byte for byte), the next-program
// menu, the refused entries, family heads and special numbers, duplicates,
// and two stations recording at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recfile.h"
#include "common/strings.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/lookup.h"
#include "reflists/codeindex.h"

namespace {

namespace pt = qx::patients;
// Rec(text, n) gives exactly n bytes. The tests rely on that when they compare whole files or cut
// out a record by offset, such as substr(5 * 255, 255) for the sixth record of A:DOCTORS.
constexpr auto Rec = qxt::FixedRecord;

using qx::Padded;

const std::string kDoctor1 =
    "\"DR ONE\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
const std::string kDoctor2 = "\"DR TWO\",\"\",\"2 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
// Each number equals its field position, so a changed field shows at once which one moved. A
// balance of 125.50 turns fields 1, 2, 3 and 16 into 126.5, 127.5, 128.5 and 141.5.
const std::string kTotals = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,\"PW\"";
const std::string kTotals2 = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24";
const std::string kTotals3 = "\"\",0,0,0,0,0,0,0,0,0,0,0,0";

// Lays down four records of 255 bytes for each doctor. Doctor 2 therefore begins at record 5 and
// its kTotals record is record 6, at byte 5 * 255 = 1275. The offsets in the first test depend on
// this order.
std::string Doctors()
{
    return Rec(kDoctor1, 255) + Rec(kTotals, 255) + Rec(kTotals2, 255) + Rec(kTotals3, 255) +
           Rec(kDoctor2, 255) + Rec(kTotals, 255) + Rec(kTotals2, 255) + Rec(kTotals3, 255);
}

// DoctorCount must agree with the two doctors that Doctors() writes. The refused entries use
// doctor 7, which lies outside that range.
qx::ChainCommon Block()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.DoctorCount = 2;
    return b;
}

// A complete set of files for one run. The members are built in the order they are declared: data
// takes inst, so inst has to come first. The block member is separate from the one given to data,
// so a test that changes f.block before Start() alters what the program is handed and not what the
// seeding helper works with.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXNP"}};
    qxt::PatientData data{inst, Block()};
    qx::ChainCommon block = Block();

    Fixture()
    {
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAC", "QXPI", "QXPP", "QXNP2", "QXBR"}) inst.InstallDouble(d);
        inst.WriteFile("A:DOCTORS", Doctors());
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        // The index is built from A:ZIP, so it has to follow the write above. EXPECT is used
        // because a fatal ASSERT returns from its function and cannot be used in a constructor.
        EXPECT_TRUE(inst.WithLayer([] { qx::RebuildIndexFiles(*qx::FindCodeList("ZC"), "A:ZIP", "A:ZIPINDX"); }));
        // A lock record holding "0" is free. A station that holds the lock has its own number
        // there, as the "3" written by the lock tests shows.
        for (const char* l : {"A:PMSLOCK", "A:DOCLOCK", "A:ZIPLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
        // Besides the plain 99213 there is a 99213A. The tests enter A as an alternate fee
        // schedule that is accepted and Z as one that does not exist.
        inst.WriteFile("A:RVS", Rec("\"99213\",\"VISIT\",50,\"1\"", 60) + Rec("\"99213A\",\"VISIT\",40,\"1\"", 60));
    }

    // Works on a copy of the block, so several stations can be started from one Fixture without
    // one start changing the terminal number of another.
    qxt::Process Start(const std::string& station = "1")
    {
        qx::ChainCommon b = block;
        b.TerminalNumber = station;
        return inst.Start("QXNP", {.args = {}, .block = b});
    }
};

// Answers each prompt in turn: waits until `await` shows, then types.
void Answer(qxt::Process& p, const std::vector<qxt::Step>& steps) { ASSERT_TRUE(qxt::Follow(p, steps)); }

// A whole first entry: the items in their order, then the correction prompt.
std::vector<qxt::Step> Entry(const std::string& name, const std::string& family = "", const std::string& doctor = "2",
                             const std::string& balance = "125.50", const std::string& balanceDate = "010126")
{
    // The answers must stand in the order the program asks, since each step waits for its own
    // prompt. ExpectedPatient() holds the recorded form of these same values, so a change here
    // needs the matching change there.
    std::vector<qxt::Step> s = {
        {"Last Name, First Name:", name}, {"Address:", "1 MAIN ST"}, {"Zip Code:", "62701"},
        {"Birth Date", "010150"},          {"Sex (M/F):", "M"},        {"Marital Status:", "2"},
        {"Employment Status:", "1"},       {"Student Status:", ""},    {"Home Telephone #:", "805-555-1234"},
        {"Other Telephone #:", ""},        {"SSA or ID#:", "123-45-6789"}, {"Other ID#:", ""},
        {"Medical Record#:", "MR100"},     {"Family Account patient?", family}};
    // The entry stops here because the next questions depend on the head. A member is not asked
    // about PRINT STATEMENTS, for example. The doctor and balance arguments have no effect in this
    // case.
    if (family == "Y") return s;  // the caller goes on with the head
    s.push_back({"PRINT STATEMENTS", ""});
    s.push_back({"Employer Name:", "ACME"});
    s.push_back({"Release of Information", ""});
    s.push_back({"Doctor Number:", doctor});
    s.push_back({"BALANCE FORWARD:", balance});
    // The date is asked for only after a balance. With an empty balance this step would wait for a
    // prompt that never comes.
    if (!balance.empty()) s.push_back({"Date of Balance:", balanceDate});
    s.push_back({"Alternate Fee Schedule:", ""});
    return s;
}

// Follows a finished entry: no correction, no insurance policies, then the confirmation that
// records the patient. With "0" policies QXNP records by itself; with "2" it hands over to QXNP2,
// as the hand-over test shows.
std::vector<qxt::Step> Record()
{
    return {{"Enter NUMBER to be changed", ""}, {"How many insurance policies", "0"},
            {"PERMANENT record", "Y"}};
}

// Takes the first list by value and appends to that copy, so the caller's steps stay as they were.
std::vector<qxt::Step> Plus(std::vector<qxt::Step> a, const std::vector<qxt::Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 206 characters of a patient record between its quotation marks, for a patient typed through
// Entry(). The caller adds the quotes and pads to 210. The family argument is two record numbers
// of six digits, next member first and then the head, and zeros mean no family.
std::string ExpectedPatient(const std::string& name, const std::string& ledger, const std::string& doctor = "02",
                            const std::string& family = "000000000000")
{
    // Several fields are stored differently from how they are typed: zip 62701 becomes 0062701,
    // and the telephone 805-555-1234 loses its first hyphen to fit 11 characters. The widths
    // before family add up to 175, the offset that the family chain test patches. Both ledger
    // fields hold the same number, since a first entry has one transaction at most.
    return Padded(name, 20) + Padded("1 MAIN ST", 25) + "0062701" + "010150" + "M" + "805555-1234" + std::string(11, ' ') +
           "123-45-6789" + std::string(11, ' ') + "21NY" + std::string(15, '0') + "Y" + Padded("MR100", 10) + doctor +
           Padded("ACME", 20) + "000000" + ledger + ledger + family + std::string(19, '0');
}

// Record 1 of the patient file is the header, so a patient's record is its number plus one. JONES
// is patient 1 in record 2, and the new SMITH is patient 2 in record 3. In the number 2-1-2 the
// first part is the doctor and the last the patient.
TEST(NewPatient, RecordsABalanceForwardAndLeavesForAddCharges)
{
    Fixture f;
    f.data.Add({.name = "JONES, AMY"});  // patient 1
    // Taken before the program starts, so the untouched doctor records can be compared byte for
    // byte afterwards.
    const std::string doctorsBefore = *f.inst.ReadFile("A:DOCTORS");
    qxt::Process p = f.Start();
    Answer(p, Plus(Entry("SMITH, JOHN"), Record()));
    ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-2")) << p.Report();
    // An empty name leads to the menu here because a patient has just been recorded. On a fresh
    // run with no current patient it goes straight back to the selection list.
    Answer(p, {{"Press RETURN when ready:", ""}, {"Last Name, First Name:", ""}});
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("Patient # 2-1-2   SMITH, JOHN    M.R. #    MR100")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("AC)  Add Charges"));
    EXPECT_TRUE(p.screen().Contains("PP)  Post Payments"));
    p.Enter("AC");
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXAC");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.ProgramCode, "AC");
    // The block carries the patient number, 2, and not the record number, 3.
    EXPECT_EQ(rec->block.CurrentPatient, "2");

    EXPECT_EQ(f.data.RawPatient(3), Rec("\"" + ExpectedPatient("SMITH, JOHN", "1000001") + "\"", 210));
    const pt::PmasHeader h = f.data.Header();
    // The header holds the next unused record. One seeded patient left it at 3, and the new one in
    // record 3 moves it to 4. In the same way trans2 goes to 2 after the first ledger record.
    EXPECT_EQ(h.pmas, 4);
    EXPECT_EQ(h.trans2, 2);
    EXPECT_EQ(h.res, 1);
    // The pieces add up to 129 characters. The last one, at offset 128, is the alternate fee
    // schedule, blank here because none was typed.
    EXPECT_EQ(f.data.Dates(3).claim, std::string(54, ' ') + "N" + std::string(12, ' ') + "11N" +
                                         std::string(15, ' ') + "0" + std::string(3, ' ') + "00" +
                                         std::string(30, ' ') + "0000000 ");
    // Balance() counts in cents: 125.50 is 12550.
    EXPECT_EQ(f.data.Balance(3), 12550);
    EXPECT_EQ(f.inst.ReadFile("E:PMAS2")->substr(50), Rec("\"" + std::string(42, '0') + "\"", 50));
    // The whole file is compared, so this also shows that exactly one ledger record was written.
    // The 3 after the zero is the patient's record number, and 125.50 is stored without its
    // trailing zero.
    EXPECT_EQ(f.inst.ReadFile("D:TRANSRC2"),
              Rec("\"010126\",\"00000\",\"BALANCE FORWARD\",125.5,\"020310000\",0,3,\"END\",1", 112));
    // Doctor 2's record 6: fields 1-3 and 16 moved, all else as it was.
    const std::string doctors = *f.inst.ReadFile("A:DOCTORS");
    // 125.5 is added to fields 1, 2, 3 and 16, for instance 16 + 125.5 = 141.5. The next two
    // checks compare the bytes before and after this record, so a write to a wrong record or of a
    // wrong length would show.
    EXPECT_EQ(doctors.substr(5 * 255, 255),
              Rec("126.5,127.5,128.5,4,5,6,7,8,9,10,11,12,13,14,15,141.5,\"PW\"", 255));
    EXPECT_EQ(doctors.substr(0, 5 * 255), doctorsBefore.substr(0, 5 * 255));
    EXPECT_EQ(doctors.substr(6 * 255), doctorsBefore.substr(6 * 255));
    const auto batch = f.data.BatchRecords("1");
    ASSERT_EQ(batch.size(), 1u);
    // The first 100 bytes are skipped, so the batch entry is the second record of the file. It
    // names patient record 3 and repeats the ledger number 1000001 found in the patient record.
    EXPECT_EQ(f.inst.ReadFile("A:DTR1")->substr(100, 100),
              Rec("1,3,1,2,0,\"123126\",\"1000001\",\"1000001\",0,\"\",0", 100));
    // Both locks have to be free once the patient is recorded, or the next station to record would
    // wait for them.
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), Rec("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), Rec("\"0\"", 10));
}

// With no patient recorded and none current there is nothing to offer a menu for. The header still
// says 2, the value for a file without patients.
TEST(NewPatient, AnEmptyNameOnAFreshRunReturnsToTheSelectionList)
{
    Fixture f;
    qxt::Process p = f.Start();
    Answer(p, {{"Last Name, First Name:", ""}});
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXMSLT");
    ASSERT_TRUE(rec) << p.Report();
    EXPECT_EQ(rec->block.CurrentPatient, "");
    EXPECT_EQ(f.data.Header().pmas, 2);
}

// The steps of `entry` before the one that waits for `await`.
std::vector<qxt::Step> Before(const std::vector<qxt::Step>& entry, const std::string& await)
{
    // The awaited step itself is left out, so the caller can type something else at that prompt.
    // If no step has this prompt, the whole entry is returned.
    std::vector<qxt::Step> out;
    for (const qxt::Step& st : entry) {
        if (st.await == await) break;
        out.push_back(st);
    }
    return out;
}

TEST(NewPatient, RefusedEntriesAreAskedAgainAndNothingIsWritten)
{
    // One bad line typed at the prompt `await`. An empty message is found in any output, so the
    // cases that have one rest on the question being asked again and on the header.
    struct Case {
        std::string await, bad, message, reask;
    };
    const std::vector<Case> cases = {
        {"Last Name, First Name:", "SMITH JOHN", "A COMMA AND BLANK SPACE ARE NECESSARY-", "Last Name, First Name:"},
        {"Last Name, First Name:", "1SMITH, J", "LAST NAME MUST START WITH LETTER A-Z", "Last Name, First Name:"},
        {"Last Name, First Name:", "O\"NEIL, J", "DO NOT USE QUOTATION MARKS - ", "Last Name, First Name:"},
        {"Zip Code:", "6270", "5 CHARACTERS, PLEASE - ", "Zip Code:"},
        {"Home Telephone #:", "8055551234", "8 OR 12 CHARACTERS, PLEASE - ", "Home Telephone #:"},
        {"Birth Date", "010127", "***  BAD DATE  ***", "Birth Date"},
        {"Doctor Number:", "7", "Sorry,  Doctor #  7  doesn't exist - - ", "Doctor Number:"},
        {"BALANCE FORWARD:", "12a", "", "BALANCE FORWARD:"},
        {"BALANCE FORWARD:", "-123456.78", "", "BALANCE FORWARD:"},
        {"Alternate Fee Schedule:", "Z", "THAT FEE SCHEDULE DOES NOT EXIST - ", "Alternate Fee Schedule:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        // A new set of files for each case, so nothing left by one bad entry can affect the next.
        Fixture f;
        qxt::Process p = f.Start();
        Answer(p, Before(Entry("SMITH, JOHN"), c.await));
        // The program must be waiting before the mark is taken. Otherwise the first showing of the
        // prompt could land after the mark and pass for the question asked again.
        ASSERT_TRUE(p.WaitForInput()) << p.Report();
        const std::size_t mark = p.Output().size();
        p.Enter(c.bad);
        ASSERT_TRUE(p.WaitForInput()) << p.Report();
        const std::string after = p.Output().substr(mark);
        EXPECT_NE(after.find(c.message), std::string::npos) << qxt::Printable(after);
        EXPECT_NE(after.rfind(c.reask), std::string::npos) << qxt::Printable(after);
        // A refused balance must not lead on to the question for its date.
        EXPECT_EQ(after.find("Date of Balance"), std::string::npos) << qxt::Printable(after);
        EXPECT_EQ(f.data.Header().pmas, 2);
    }
    // A member of a family cannot head one.
    Fixture f;
    // The head is patient 1 in record 2 and the member patient 2 in record 3. Typing "2" therefore
    // names the member. The header stays at 4, the next unused record after those two.
    const long head = f.data.Add({.name = "DOE, JANE"});
    f.data.Add({.name = "DOE, JIM", .head = head});  // patient 2
    qxt::Process p = f.Start();
    Answer(p, Entry("DOE, JOHN", "Y"));
    Answer(p, {{"Head of Family:", "2"}});
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    EXPECT_NE(p.Output().find("SORRY, THAT PATIENT IS A FAMILY MEMBER."), std::string::npos);
    EXPECT_EQ(f.data.Header().pmas, 4);
}

// The chain runs head (record 2), m1 (3), m2 (4), and the new patient goes to record 5. Only the
// last member's pointer may change, so the head and m1 must come out byte for byte as they were.
TEST(NewPatient, AMemberJoinsTheEndOfItsHeadsChainWithTheHeadsStatementFlag)
{
    Fixture f;
    const long head = f.data.Add({.name = "DOE, JANE", .printStatements = "N"});
    const long m1 = f.data.Add({.name = "DOE, JIM", .head = head});
    const long m2 = f.data.Add({.name = "DOE, JO", .head = head});
    const std::string headBefore = f.data.RawPatient(head), m1Before = f.data.RawPatient(m1);
    std::string m2Expected = f.data.RawPatient(m2);
    // The 1 skips the opening quotation mark, and 175 is the offset of the next-member number
    // within the record. m2 was the end of the chain and now points to record 5.
    m2Expected.replace(1 + 175, 6, "000005");
    qxt::Process p = f.Start();
    Answer(p, Entry("DOE, JOHN", "Y"));
    // Head "1" is a patient number and stands for record 2. There is no PRINT STATEMENTS step, as
    // the head's flag is used, and no date step, as the balance is empty.
    Answer(p, {{"Head of Family:", "1"}, {"Is this the correct person?", "Y"}, {"Employer Name:", "ACME"},
               {"Release of Information", ""}, {"Doctor Number:", "2"}, {"BALANCE FORWARD:", ""},
               {"Alternate Fee Schedule:", "A"}});
    Answer(p, Record());
    ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-4")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(f.data.RawPatient(head), headBefore);
    EXPECT_EQ(f.data.RawPatient(m1), m1Before);
    EXPECT_EQ(f.data.RawPatient(m2), m2Expected);
    const pt::PatientRecord r = f.data.Patient(5);
    EXPECT_EQ(r.familyHead, "000002");
    EXPECT_EQ(r.nextMember, "000000");
    // The "N" comes from the head's record; nothing was typed for it.
    EXPECT_EQ(r.printStatements, "N");
    // Without a balance forward there is no ledger record, so the ledger number stays zero. The
    // check on A:DTR1 below is the same rule for the batch: either no file or no entries.
    EXPECT_EQ(r.ledgerHead, "0000000");
    EXPECT_EQ(f.data.Dates(5).claim.substr(128), "A");
    EXPECT_FALSE(f.inst.Exists("A:DTR1") && !f.data.BatchRecords("1").empty());
}

// Number 50 lies far past the end. Recording there would leave a gap, so the patient takes the
// next unused record, 3, and becomes patient 2. The header moves to 4, not to 52.
TEST(NewPatient, ASpecialNumberPastTheEndTakesTheNextFreeOne)
{
    Fixture f;
    f.data.Add({.name = "JONES, AMY"});
    qxt::Process p = f.Start();
    Answer(p, Entry("SMITH, JOHN"));
    Answer(p, {{"Enter NUMBER to be changed", "NUMBER"}, {"SPECIAL PATIENT NUMBER:", "50"}});
    Answer(p, Record());
    ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-2")) << p.Report();
    EXPECT_EQ(f.data.Header().pmas, 4);
    EXPECT_EQ(f.data.Patient(3).name, Padded("SMITH, JOHN", 20));
}

// Both NUMBER and XNUMBER are tried, with the same result. Patient 2 sits between the head and m2
// in the family chain, so writing over it without relinking would leave the head pointing to a
// stranger.
TEST(NewPatient, ASpecialNumberOverALiveMemberWarnsThenUnlinksIt)
{
    for (const std::string word : {"NUMBER", "XNUMBER"}) {
        SCOPED_TRACE(word);
        Fixture f;
        const long head = f.data.Add({.name = "DOE, JANE"});
        f.data.Add({.name = "DOE, JIM", .head = head});  // patient 2, record 3
        const long m2 = f.data.Add({.name = "DOE, JO", .head = head});
        qxt::Process p = f.Start();
        Answer(p, Entry("SMITH, JOHN"));
        Answer(p, {{"Enter NUMBER to be changed", word}, {"SPECIAL PATIENT NUMBER:", "2"}});
        ASSERT_TRUE(p.WaitFor("Are you sure?")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("Patient # 2 already exists as DOE, JIM")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("Continuing will wipe out this patient!"));
        p.Enter("Y");
        Answer(p, Record());
        ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-2")) << p.Report();
        // The head now skips record 3 and points to m2, record 4. Five zeros and one digit make
        // the six-digit field, which works while record numbers stay below 10.
        EXPECT_EQ(f.data.Patient(head).nextMember, "00000" + std::to_string(m2));
        const pt::PatientRecord r = f.data.Patient(3);
        EXPECT_EQ(r.name, Padded("SMITH, JOHN", 20));
        EXPECT_EQ(r.familyHead, "000000");
        // Record 3 is used again, so the header stays at 5 and the file does not grow.
        EXPECT_EQ(f.data.Header().pmas, 5);
    }
}

// BAKER is deleted after the lists were made, so the freed number lies inside the range they
// cover. A search of the records added since then would not reach it, so the new patient needs a
// line of its own in the group file for S.
TEST(NewPatient, AReusedNumberWithinTheAlphabetisedListsGetsItsGroupLine)
{
    Fixture f;
    f.data.Add({.name = "ADAMS, AL"});
    const long gone = f.data.Add({.name = "BAKER, BO"});
    f.data.Alphabetise();
    f.data.Delete(gone);
    qxt::Process p = f.Start();
    Answer(p, Plus(Entry("SMITH, JOHN"), Record()));
    ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-2")) << p.Report();
    p.Enter();
    ASSERT_TRUE(p.WaitForInput());
    // The freed record is used instead of a new one: the next unused record stays 4, the free
    // count returns to 0 and the file C:DEL is gone.
    EXPECT_EQ(f.data.Header().pmas, 4);
    EXPECT_EQ(f.data.Header().free, 0);
    EXPECT_FALSE(f.inst.Exists("C:DEL"));
    const std::string group = f.inst.ReadFile("F:S").value_or("");
    EXPECT_NE(group.find("SMITH, JOHN           01/01/50022    "), std::string::npos) << qxt::Printable(group);
}

// One SMITH is added before Alphabetise() and one after it, so the search must cover both the
// lists and the records behind them. All three birth dates differ, which shows that the same name
// is enough for a duplicate.
TEST(NewPatient, DuplicatesFromTheListsAndTheTailAreShownBeforeRecording)
{
    for (const std::string answer : {"N", "Y"}) {
        SCOPED_TRACE(answer);
        Fixture f;
        f.data.Add({.name = "SMITH, JOHN", .birth = "020260"});
        f.data.Alphabetise();
        f.data.Add({.name = "SMITH, JOHN", .birth = "030370"});
        qxt::Process p = f.Start();
        Answer(p, Plus(Entry("SMITH, JOHN"), Record()));
        ASSERT_TRUE(p.WaitFor("Do you wish to record anyway?")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("These duplicate patients already exist:"));
        EXPECT_TRUE(p.screen().Contains("1-1-1  SMITH, JOHN           02/02/60")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("1-1-2  SMITH, JOHN           03/03/70"));
        p.Enter(answer);
        if (answer == "N") {
            ASSERT_TRUE(p.WaitFor("Enter NUMBER to be changed")) << p.Report();
            // "N" goes back to the correction prompt with nothing recorded, so the header still
            // stands at 4. "Y" records patient 3 and moves it to 5.
            EXPECT_EQ(f.data.Header().pmas, 4);
        } else {
            ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-3")) << p.Report();
            EXPECT_EQ(f.data.Header().pmas, 5);
        }
    }
}

// Station 3 never lets go, so the wait ends in a message. The entry is not lost: the program asks
// for the policies again. It must leave the other station's "3" in place and hold no doctor lock
// itself.
TEST(NewPatient, APatientLockHeldElsewhereReturnsToThePoliciesQuestion)
{
    Fixture f;
    f.inst.WriteFile("A:PMSLOCK", Rec("\"3\"", 10));
    qxt::Process p = f.Start();
    Answer(p, Plus(Entry("SMITH, JOHN"), Record()));
    ASSERT_TRUE(p.WaitFor("How many insurance policies")) << p.Report();
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES"), std::string::npos);
    EXPECT_EQ(f.data.Header().pmas, 2);
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), Rec("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), Rec("\"3\"", 10));
}

TEST(NewPatient, TwoStationsRecordAtOnce)
{
    Fixture f;
    qxt::Process one = f.Start("1");
    qxt::Process two = f.Start("2");
    // Both stations are brought up to the final confirmation before either answers it, so the two
    // recordings start as close together as possible.
    Answer(one, Plus(Entry("ADAMS, AL"), Before(Record(), "PERMANENT record")));
    Answer(two, Plus(Entry("BAKER, BO"), Before(Record(), "PERMANENT record")));
    ASSERT_TRUE(one.WaitFor("PERMANENT record"));
    ASSERT_TRUE(two.WaitFor("PERMANENT record"));
    one.Enter("Y");
    two.Enter("Y");
    ASSERT_TRUE(one.WaitFor("This is patient number:")) << one.Report();
    ASSERT_TRUE(two.WaitFor("This is patient number:")) << two.Report();
    // From 2 to 4 is one patient record each, and trans2 from 1 to 3 is one ledger record each. A
    // lost update would leave either count one lower.
    EXPECT_EQ(f.data.Header().pmas, 4);
    EXPECT_EQ(f.data.Header().trans2, 3);
    // Which station gets record 2 is a matter of timing, so the names are only required to differ.
    // Each station writes its own batch, and the two must name different patients.
    const std::string a = f.data.Patient(2).name, b = f.data.Patient(3).name;
    EXPECT_NE(a, b);
    ASSERT_EQ(f.data.BatchRecords("1").size(), 1u);
    ASSERT_EQ(f.data.BatchRecords("2").size(), 1u);
    EXPECT_NE(f.data.BatchRecords("1")[0].patient, f.data.BatchRecords("2")[0].patient);
}

// Two runs of QXNP: the first produces the hand-over for QXNP2, the second is started with it as
// if coming back. The same answers must then give the same 194 characters.
TEST(NewPatient, AHandOverFromTheSecondStageIsShownAndGoesOnUnchanged)
{
    Fixture f;
    qxt::Process first = f.Start();
    Answer(first, Plus(Entry("SMITH, JOHN"), {{"Enter NUMBER to be changed", ""}, {"How many insurance policies", "2"}}));
    ASSERT_TRUE(first.ExitsWith(0));
    const auto handed = f.inst.Recorded("QXNP2");
    ASSERT_TRUE(handed) << first.Report();
    const std::string handOver = handed->block.TransferCode;
    ASSERT_EQ(handOver.size(), 194u);
    // Six characters of balance date, then the amount in ten: 125.50 arrives as "    125.5 ".
    EXPECT_EQ(handOver.substr(152, 16), "010126    125.5 ");

    qx::ChainCommon b = f.block;
    b.TransferCode = handOver;
    qxt::Process again = f.inst.Start("QXNP", {.args = {}, .block = b});
    // With a hand-over in TransferCode the program skips the item questions and opens at the
    // correction prompt.
    ASSERT_TRUE(again.WaitFor("Enter NUMBER to be changed")) << again.Report();
    EXPECT_TRUE(again.screen().Contains("SMITH, JOHN")) << again.Report();
    EXPECT_TRUE(again.screen().Contains("SPRINGFIELD, IL 62701"));
    EXPECT_TRUE(again.screen().Contains("805 555-1234"));
    Answer(again, {{"Enter NUMBER to be changed", ""}, {"How many insurance policies", "2"}});
    ASSERT_TRUE(again.ExitsWith(0));
    EXPECT_EQ(f.inst.Recorded("QXNP2")->block.TransferCode, handOver);
    // Neither run records anything, since with policies to enter the patient is still unfinished
    // when QXNP leaves.
    EXPECT_EQ(f.data.Header().pmas, 2);
}

TEST(NewPatient, ADuplicateRecordedWhileWaitingForTheLockIsAskedAboutWithNoLockHeld)
{
    Fixture f;
    f.block.TimingFactor = 50;  // time to record the duplicate while the entry waits
    f.inst.WriteFile("A:PMSLOCK", Rec("\"3\"", 10));
    qxt::Process p = f.Start();
    Answer(p, Plus(Entry("SMITH, JOHN"), Record()));
    ASSERT_TRUE(p.WaitFor("WAITING TO ACCESS PATIENT FILES")) << p.Report();
    // The duplicate has to be in the files before the lock is freed on the next line. In the other
    // order the waiting entry could take the lock and record before there was anything to find.
    f.data.Add({.name = "SMITH, JOHN", .birth = "030370"});
    f.inst.WriteFile("A:PMSLOCK", Rec("\"0\"", 10));
    ASSERT_TRUE(p.WaitFor("Do you wish to record anyway?")) << p.Report();
    EXPECT_TRUE(p.screen().Contains("1-1-1  SMITH, JOHN           03/03/70")) << p.Report();
    // The question may stay on the screen for a long time, so both locks must be free while it
    // does. The duplicate is found even though it was absent when recording was confirmed.
    EXPECT_EQ(f.inst.ReadFile("A:PMSLOCK"), Rec("\"0\"", 10));
    EXPECT_EQ(f.inst.ReadFile("A:DOCLOCK"), Rec("\"0\"", 10));
    p.Enter("Y");
    ASSERT_TRUE(p.WaitFor("This is patient number:  2-1-2")) << p.Report();
    EXPECT_EQ(f.data.Header().pmas, 4);
}

// The next-program menu with the selection list's checks.
TEST(NewPatient, TheNextProgramMenuChecksCodesAsTheSelectionListDoes)
{
    // An empty security means that no security code is typed. An empty code marks the cases that
    // end at the selection list with the current patient cleared.
    struct Case {
        std::string station, choice, security, program, code;
    };
    const std::vector<Case> cases = {
        {"1", "PP", "", "QXPP", "PP"},   {"2", "PI", "", "QXPI", "PI"}, {"2", "DI", "", "QXMSLT", ""},
        {"1", "ZZ", "", "QXMSLT", ""},   {"1", "", "", "QXMSLT", ""},    {"1", "BR", "XYZ", "QXMSLT", ""},
        {"1", "BR", "ABC", "QXBR", "BR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station + " " + c.choice + " " + c.security);
        Fixture f;
        f.data.Add({.name = "JONES, AMY", .medicalRecord = "MR7"});
        // With a patient already current, an empty name opens the menu, unlike on a fresh run.
        f.block.CurrentPatient = "1";
        qxt::Process p = f.Start(c.station);
        Answer(p, {{"Last Name, First Name:", ""}});
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        EXPECT_TRUE(p.screen().Contains("Patient # 1-1-1   JONES, AMY    M.R. #    MR7")) << p.Report();
        p.Enter(c.choice);
        if (!c.security.empty()) {
            ASSERT_TRUE(p.WaitFor("S e c u r i t y   C o d e:")) << p.Report();
            p.Type(c.security);
        }
        ASSERT_TRUE(p.ExitsWith(0));
        const auto rec = f.inst.Recorded(c.program);
        ASSERT_TRUE(rec) << p.Report();
        if (!c.code.empty()) {
            EXPECT_EQ(rec->block.ProgramCode, c.code);
            EXPECT_EQ(rec->block.CurrentPatient, "1");
        } else {
            EXPECT_EQ(rec->block.CurrentPatient, "");
        }
    }
}


// The whole first stage typed ahead in one write on a terminal: every key
// reaches its field, none is taken by the field before or lost between.
TEST(NewPatient, AnEntryTypedAheadOnATerminalFillsEveryField)
{
    Fixture f;
    qxt::Process p = f.inst.Start("QXNP", {.args = {}, .block = f.block, .terminal = true});
    ASSERT_TRUE(p.WaitFor("Last Name, First Name:")) << p.Report();
    std::string keys;
    // Each step is a copy, so answers can be replaced here. The second telephone and the statement
    // question are normally left empty. Real values make a lost or shifted key visible, and "N" as
    // the family answer keeps the rest of the entry in the list.
    for (qxt::Step s : Entry("SMITH, JOHN", "N")) {
        if (s.await == "Other Telephone #:") s.line = "805-555-6789";
        if (s.await == "PRINT STATEMENTS") s.line = "N";
        keys += s.line + "\r";
    }
    // Everything goes out in one write while the program is still at its first prompt, so the
    // later fields must take their keys from what is already waiting.
    p.Keys(keys);
    ASSERT_TRUE(p.WaitFor("Enter NUMBER to be changed")) << p.Report();
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    for (const char* shown : {"5) Home Telephone #: 805 555-1234", "6) Other Telephone #: 805 555-6789",
                              "14) Is this a Family Account patient? NO",
                              "15) Do you wish to PRINT STATEMENTS for this patient? (Y/N/YP) NO",
                              "16) Employer Name: ACME", "19) Doctor Number: Dr. #2  DR TWO"})
        EXPECT_TRUE(p.screen().Contains(shown)) << shown << "\n" << p.Report();
}

}  // namespace
