// Appointment books: setting up a doctor, booking with the hour checks,
// chains in date and time order across the change of century, changes and
// deletions through the same records, a broken chain rebuilt, a full book,
// a cleared range, and bookings stopped at every write.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "appointments/book.h"
#include "common/chain.h"
#include "harness/harness.h"
#include "harness/patients.h"

namespace {

namespace ap = qx::appointments;

// Every data file here is made of records of one fixed length, so the length must fit the file:
// 255 for the doctors, 250 for the notes, 160 for a schedule, 90 for an appointment and 10 for the
// lock.
std::string Rec(const std::string& text, int n = 255) { return qxt::FixedRecord(text, n); }

// The fixture's data and the started programs must work from the same block, so both take it from
// here.
qx::ChainCommon SharedBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    return b;
}

// Doctor 1 works 09:00 to 17:00 in 15-minute slots, breaks 12:00-13:00 and
// 15:00-15:15, Sunday off; doctor 2 likewise.
ap::Schedule WorkingSchedule(const std::string& name)
{
    // Times are hhmm numbers, so 900 is 09:00. The breaks are four hhmm times run together: 1200
    // to 1300, then 1500 to 1515. The days off are seven characters with Sunday first, and a "*"
    // marks the day off. Tests that need other hours change the returned copy.
    ap::Schedule s;
    s.name = name;
    s.start.fill(900);
    s.end.fill(1700);
    s.slot = 15;
    s.breaks = "1200130015001515";
    s.daysOff = "*      ";
    return s;
}

// Set by Fixture, so it must not be read before that has run. The patient number typed at the
// prompts is one less than this record number.
long g_smith = 0;  // ":PMAS" record of SMITH, JOHN

// Each doctor takes four records in A:DOCTORS, so "DR. NEW" in the ninth record is doctor 3. That
// doctor has a name but no schedule, which leaves it free for the tests that set one up or need a
// doctor without one. The shared block is assigned before the layer is used to write the schedules
// of doctors 1 and 2.
void Fixture(qxt::Installation& inst)
{
    // The doubles take the place of the programs QXAS may pass control to and record that they
    // were reached. Leave expects QXMSLT to be recorded and QXTRAP not to be.
    inst.InstallDouble("QXMSLT");
    inst.InstallDouble("QXTRAP");
    inst.WriteFile("A:DOCTORS", Rec("\"DR. ALAN SMITH\",\"\",\"\",\"\"") + Rec("0") + Rec("0") + Rec("0") +
                                    Rec("\"DR. JANE ROE\",\"\",\"\",\"\"") + Rec("0") + Rec("0") + Rec("0") +
                                    Rec("\"DR. NEW\",\"\",\"\",\"\""));
    inst.WriteFile("A:NOTES", Rec("\"010126\",0", 250) + Rec("3,1", 250));
    inst.WriteFile("A:APTLOCK", Rec("\"0\"", 10));
    qxt::PatientData data(inst, SharedBlock());
    g_smith = data.Add({.name = "SMITH, JOHN"});
    qx::Block() = SharedBlock();
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        b.WriteSchedule(1, WorkingSchedule("DR. ALAN SMITH"));
        b.WriteSchedule(2, WorkingSchedule("DR. JANE ROE"));
    }));
}

::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    // Returns when the program asks for input again, so the screen can be checked straight after
    // it. An answer that ends the program needs Enter with ExitsWith instead, as in Leave.
    p.Enter(text);
    return p.WaitForInput();
}

// The record number is kept beside the contents because several tests turn on which record holds
// an appointment: a move must keep it, and a new booking must reuse a freed one.
struct Booked {
    int record;
    ap::Appointment a;
};

// Drives the real program through its screens and reads the resulting files back through the
// appointment layer, so what was written is checked apart from what was displayed.
class QxasTest : public ::testing::Test {
protected:
    // When Fixture fails an ASSERT here, googletest skips the test body, so no test runs on a
    // half-built installation.
    void SetUp() override { Fixture(inst); }

    // The block is taken as it stands at this call, so a test that alters it must do so before
    // starting the program.
    qxt::Process Start(const std::string& program = "QXAS")
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start(program, o);
    }

    // The doctor's chain walked forward, checked backward against it.
    std::vector<Booked> Chain(int doctor)
    {
        // EXPECT is used in this function since googletest's ASSERT macros return without a value
        // and so compile just in void functions. After a failure the caller gets the part of the
        // chain read so far.
        std::vector<Booked> out;
        qx::Block() = block;
        EXPECT_TRUE(inst.WithLayer([&] {
            ap::Book b;
            int prev = 0;
            // The size limit ends the walk when damaged links form a circle. The first record must
            // have 0 as its back link, and each later one the number of the record just left.
            for (int k = b.ReadSchedule(doctor).head; k != 0 && out.size() < 1000;) {
                const ap::Appointment a = b.Read(k);
                EXPECT_EQ(a.prev, prev) << "record " << k;
                EXPECT_EQ(a.doctor, doctor);
                out.push_back({k, a});
                prev = k;
                k = a.next;
            }
        }));
        return out;
    }

    // A new Book is opened at each call, so the header is read again after the program under test
    // has changed it.
    ap::Header Header()
    {
        ap::Header h;
        qx::Block() = block;
        EXPECT_TRUE(inst.WithLayer([&] { h = ap::Book().ReadHeader(); }));
        return h;
    }

    // Books through the menu; the program is at the menu before and after.
    void Book(qxt::Process& p, const std::string& date, const std::string& time, const std::string& purpose,
              bool doubleBook = false)
    {
        // Each prompt is checked before its answer is typed, so a program that has drifted to
        // another question fails at that point and not many answers later. An unexpected
        // double-booking question, for instance, fails the check for the purpose prompt.
        ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
        ASSERT_TRUE(Answer(p, "EN"));
        ASSERT_TRUE(Answer(p, "1"));  // doctor
        ASSERT_TRUE(Answer(p, std::to_string(g_smith - 1)));
        ASSERT_TRUE(p.screen().Contains("Enter appointment date (mmddyy): ")) << p.Report();
        ASSERT_TRUE(Answer(p, date));
        ASSERT_TRUE(Answer(p, time));
        if (doubleBook) {
            ASSERT_TRUE(p.screen().Contains("Do you wish to double book this time slot? ")) << p.Report();
            ASSERT_TRUE(Answer(p, "Y"));
        }
        ASSERT_TRUE(p.screen().Contains("Enter purpose of appointment: ")) << p.Report();
        ASSERT_TRUE(Answer(p, purpose));
        ASSERT_TRUE(p.screen().Contains("Enter number to be changed: ")) << p.Report();
        // An empty answer here means that nothing is to be changed and leads on to the last
        // question. The booking is recorded after the "Y" to that one.
        ASSERT_TRUE(Answer(p, ""));
        ASSERT_TRUE(p.screen().Contains("Should a permanent record be made? ")) << p.Report();
        ASSERT_TRUE(Answer(p, "Y"));
        ASSERT_TRUE(p.screen().Contains("Please Enter Your Choice:")) << p.Report();
    }

    // The program must be at its menu, where an empty answer ends it. A normal end is exit code 0,
    // control passed to QXMSLT and not QXTRAP, and the lock file back at "0". That last check also
    // shows that no other station still running holds the lock.
    void Leave(qxt::Process& p)
    {
        ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
        EXPECT_FALSE(inst.Recorded("QXTRAP")) << p.Report();
        EXPECT_EQ(*inst.ReadFile("A:APTLOCK"), Rec("\"0\"", 10));
    }

    // QXASX is installed beside QXAS because the menu program hands rebuilding and clearing to it.
    // Tests that need it absent remove it.
    qxt::Installation inst{std::vector<std::string>{"QXAS", "QXASX"}};
    qx::ChainCommon block = SharedBlock();
};

TEST_F(QxasTest, SetsUpADoctorsSchedule)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    ASSERT_TRUE(Answer(p, "IN"));
    ASSERT_TRUE(Answer(p, "3"));
    ASSERT_TRUE(p.screen().Contains("DR. NEW"));
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(p.screen().Contains("2) APPOINTMENT LENGTH:     15  min ")) << p.Report();
    // The answers run in groups: item 2 sets 20-minute slots, item 3 the first break, item 5 makes
    // Sunday a day off, item 6 gives Monday 08:00 to 16:00, and item 7 tries Tuesday from 09:00 to
    // 08:30. The last pair is refused, so Tuesday stays at 00:00.
    for (const char* a : {"2", "20", "3", "1230", "1330", "5", "Y", "6", "N", "0800", "1600", "7", "N", "0900",
                          "0830"})
        ASSERT_TRUE(Answer(p, a)) << a;
    ASSERT_TRUE(p.screen().Contains("2) APPOINTMENT LENGTH:     20  min ")) << p.Report();
    ASSERT_TRUE(p.screen().Contains("5) SUN  00:00 - 00:00 *"));
    ASSERT_TRUE(p.screen().Contains("7) TUE  00:00 - 00:00")) << "an end before the start is refused";
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "Y"));
    Leave(p);
    const std::string sched = *inst.ReadFile("E:APTDOC");
    // The file held the 160-byte records of doctors 1 and 2, so the new one starts at byte 320. It
    // holds seven start and end pairs from Sunday on, of which just Monday's 800,1600 is set, then
    // the slot length, the breaks and the days off.
    ASSERT_EQ(sched.size(), 3u * 160u);
    EXPECT_EQ(sched.substr(320), Rec("\"DR. NEW\",0,0,800,1600,0,0,0,0,0,0,0,0,0,0,20,\"1230133000000000\",\"*      \",0",
                                     160));
}

// The hour checks of a Monday: each time typed, and what the screen says.
TEST_F(QxasTest, ChecksTheHoursOfTheDay)
{
    struct Case {
        std::string time;
        std::string refusal;  // empty: accepted
    };
    // The cases sit on the limits. A break includes its start and excludes its end, so 1259 is
    // refused and 1300 accepted. The working day includes both ends, so 1700 is accepted and 1701
    // refused. "845" keeps its morning hour, as 8 is not below 7, and falls before 09:00. "9"
    // alone is read as 09:00.
    const std::vector<Case> cases = {
        {"1200", "First break is from 12:00  to 13:00. "},
        {"1259", "First break is from 12:00  to 13:00. "},
        {"1300", ""},
        {"3:00", "Second break is from 15:00  to 15:15. "},  // an hour below 7 is PM
        {"3:15PM", ""},
        {"845", "Appointments are from 09:00  to 17:00. "},
        {"1701", "Appointments are from 09:00  to 17:00. "},
        {"1700", ""},
        {"9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // A new process for each time, since an accepted one has moved on to the purpose question
        // while a refused one is asked again. None of them answers the last question, so nothing
        // is booked between cases.
        qxt::Process p = Start();
        ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
        for (const std::string& a : std::vector<std::string>{"EN", "1", std::to_string(g_smith - 1), "010526"}) ASSERT_TRUE(Answer(p, a));
        ASSERT_TRUE(Answer(p, c.time));
        if (c.refusal.empty()) {
            EXPECT_TRUE(p.screen().Contains("Enter purpose of appointment: ")) << p.Report();
        } else {
            // The refusal is looked for in the whole output and not on the screen, because by the
            // time the program asks for the time again the message may have been replaced.
            EXPECT_NE(p.Output().find(c.refusal), std::string::npos) << p.Report();
            EXPECT_TRUE(p.screen().Contains("Enter appointment time: ")) << p.Report();
        }
    }
    // A day off, then OVERRIDE: no hour check, but the double booking is asked.
    {
        ASSERT_TRUE(inst.WithLayer([] {
            ap::Book b;
            // The layer's Insert makes no hour check, so 07:00 can be put before the 09:00 start.
            // It returns the record used, and the first booking of a new book gets record 2.
            ap::Appointment a{"010526", 700, "EARLY", "SMITH, JOHN", "1", 0, 0, 1};
            ap::Fault f;
            int other = 0;
            ASSERT_EQ(b.Insert(a, f, other), 2);
        }));
        qxt::Process p = Start();
        ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
        // January 4, 2026 is a Sunday. The refusal leads back to the date question, which is why
        // the next answer typed is again a date.
        for (const std::string& a : std::vector<std::string>{"EN", "1", std::to_string(g_smith - 1), "010426"}) ASSERT_TRUE(Answer(p, a));
        EXPECT_NE(p.Output().find("Sunday is a day off.  "), std::string::npos) << p.Report();
        ASSERT_TRUE(Answer(p, "010526"));
        // OVERRIDE is typed in place of a time, and the time is asked once more. 07:00 then passes
        // although it is outside the hours, and the appointment already there brings up the
        // double-booking question.
        ASSERT_TRUE(Answer(p, "OVERRIDE"));
        ASSERT_TRUE(Answer(p, "0700"));
        EXPECT_TRUE(p.screen().Contains("Do you wish to double book this time slot? ")) << p.Report();
    }
}

// Ten bookings in random order over the change of century, then one before
// all: the chain is in key order both ways, the earliest its head.
TEST_F(QxasTest, ChainsInDateAndTimeOrderAcrossTheCentury)
{
    // Five times on the last day of 1999 and the same five on January 5, 2000. Compared as plain
    // text, "010500" would sort before "123199", so the chain comes out right just when the year
    // counts first and 00 follows 99.
    std::vector<std::pair<std::string, std::string>> slots;
    for (const char* d : {"123199", "010500"})
        for (const char* t : {"0900", "0915", "1000", "1300", "1645"}) slots.push_back({d, t});
    // The fixed seed makes the booking order repeat from run to run with the same standard
    // library, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::shuffle(slots.begin(), slots.end(), rng);
    // Booked last although it is the earliest, so the program has to put it in front of an
    // existing head and change the doctor's schedule record to point to it.
    slots.push_back({"123099", "1600"});
    qxt::Process p = Start();
    for (const auto& [d, t] : slots) Book(p, d, t, "CHECK " + d + t);
    Leave(p);
    const auto chain = Chain(1);
    ASSERT_EQ(chain.size(), slots.size());
    EXPECT_EQ(chain.front().a.date, "123099");
    // Records are handed out from 2 up, so the eleventh booking is in record 12.
    EXPECT_EQ(chain.front().record, static_cast<int>(slots.size()) + 1) << "the last booked is the head";
    // Strictly less is right here because no two of the slots are equal. Double bookings would
    // give equal keys.
    for (std::size_t i = 1; i < chain.size(); ++i)
        EXPECT_LT(ap::ChainKey(chain[i - 1].a.date, chain[i - 1].a.time), ap::ChainKey(chain[i].a.date, chain[i].a.time));
    EXPECT_EQ(chain.back().a.date, "010500");
    EXPECT_EQ(chain.back().a.time, 1645);
    EXPECT_EQ(chain.back().a.next, 0);
    const ap::Header h = Header();
    // Eleven bookings fill records 2 to 12, so 13 is the next new one. Nothing was deleted, so the
    // free list is empty.
    EXPECT_EQ(h.nextNew, static_cast<int>(slots.size()) + 2);
    EXPECT_EQ(h.freeHead, 0);
    // Position 3 is the 10:00 appointment of 12/31/99. The name was never typed, just the patient
    // number, so the program must have fetched it from the patient file.
    EXPECT_EQ(std::string(chain[3].a.name), "SMITH, JOHN");
    EXPECT_EQ(chain[3].a.number, std::to_string(g_smith - 1));
}

// A changed date moves the same record; a deleted one is the next booked.
TEST_F(QxasTest, ChangeMovesTheRecordAndDeleteFreesIt)
{
    qxt::Process p = Start();
    // These two get records 2 and 3, and the checks below follow those numbers through the move,
    // the deletion and the reuse.
    Book(p, "010526", "0900", "FIRST");
    Book(p, "010626", "0900", "SECOND");
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, std::to_string(g_smith - 1)));
    ASSERT_TRUE(p.screen().Contains("1)  SMITH, JOHN")) << p.Report();
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "Y"));
    // Item 1 is the date, and the program asks for the time after it, so both are typed. The move
    // to 01/07 puts record 2 behind record 3, which stays on 01/06.
    ASSERT_TRUE(Answer(p, "1"));
    ASSERT_TRUE(Answer(p, "010726"));
    ASSERT_TRUE(Answer(p, "1000"));
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "Y"));
    auto chain = Chain(1);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].record, 3);
    EXPECT_EQ(chain[1].record, 2) << "the same record, moved";
    EXPECT_EQ(chain[1].a.date, "010726");
    EXPECT_EQ(chain[1].a.purpose, "FIRST");

    ASSERT_TRUE(Answer(p, "CH"));
    // The list is now in the new date order, so the moved appointment is number 2. "DEL" typed at
    // the change prompt deletes it after a "Y".
    for (const std::string& a : std::vector<std::string>{"1", std::to_string(g_smith - 1), "2", "Y", "DEL", "Y"}) ASSERT_TRUE(Answer(p, a));
    chain = Chain(1);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].record, 3);
    ap::Header h = Header();
    // A free list of one record has the same record as head and tail. Reusing that record must set
    // both back to 0.
    EXPECT_EQ(h.freeHead, 2);
    EXPECT_EQ(h.freeTail, 2);
    // Record 2 starts at byte 90, after the first 90-byte record. A freed record keeps its place
    // in the file, with "*" for its date and its other fields emptied.
    EXPECT_EQ(inst.ReadFile("E:APTMNT")->substr(90, 90), Rec("\"*\",0,\"\",\"\",\"\",0,0,0", 90));

    Book(p, "010826", "0900", "THIRD");
    chain = Chain(1);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1].record, 2) << "the free record reused";
    h = Header();
    EXPECT_EQ(h.freeHead, 0);
    EXPECT_EQ(h.freeTail, 0);
    // Records 2 and 3 are the only ones ever allocated. Taking the third booking from the free
    // list leaves the next new number at 4.
    EXPECT_EQ(h.nextNew, 4);
    Leave(p);
}

// A link past the end: the recovery texts, the rebuild, chains whole.
TEST_F(QxasTest, ABrokenChainIsRebuilt)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        // Doctor 1 gets records 2 to 4 and doctor 2 record 5. With the link of record 3 pointing
        // to 999, a walk from the head no longer reaches record 4.
        for (int t : {900, 1000, 1100}) b.Insert({"010526", t, "P", "SMITH, JOHN", "1", 0, 0, 1}, f, other);
        b.Insert({"010526", 900, "P", "SMITH, JOHN", "1", 0, 0, 2}, f, other);
        ap::Appointment a = b.Read(3);
        a.next = 999;
        b.Write(3, a);
    }));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    for (const char* a : {"VU", "1"}) ASSERT_TRUE(Answer(p, a));
    // The program passes control to the rebuild and is started again by it, so the test waits for
    // the menu to return and not simply for the next input.
    p.Enter("010526");
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:")) << p.Report();
    EXPECT_NE(p.Output().find("ERROR  -  END OF FILE TRYING TO LOAD DAILY SCHEDULE "), std::string::npos);
    EXPECT_NE(p.Output().find("Attempting to recover - "), std::string::npos);
    // The count of 3 includes record 4, which the broken link had cut off. The rebuild must
    // therefore find appointments by reading the records and not by following the links.
    EXPECT_NE(p.Output().find("RE-SCHEDULING  3 APPOINTMENTS FOR DOCTOR # 1 "), std::string::npos) << p.Report();
    Leave(p);
    const auto chain = Chain(1);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[2].a.time, 1100);
    EXPECT_EQ(Chain(2).size(), 1u);
    // E:APTREBLD is the marker of a rebuild in progress. A finished rebuild has to remove it.
    EXPECT_FALSE(inst.ReadFile("E:APTREBLD"));
}

// Without the rebuild program nothing is chained: the menu comes back.
TEST_F(QxasTest, WithoutTheRebuildProgramTheMenuStays)
{
    // The program is removed before the start, and "UP" at the menu then asks for a rebuild. The
    // menu program must notice the absence itself, print its message and go on, instead of passing
    // control to a program that is not there.
    ASSERT_TRUE(inst.RemoveProgram("QXASX"));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    ASSERT_TRUE(Answer(p, "UP"));
    EXPECT_NE(p.Output().find("QXASX is not installed: the appointment chains cannot be rebuilt. "), std::string::npos)
        << p.Report();
    Leave(p);
}

TEST_F(QxasTest, AFullBookWritesNothing)
{
    // The next new record is one past the last allowed and the free list is empty, so there is no
    // record to be had from either source. The whole booking dialogue still runs as usual, and the
    // shortage shows when the record is to be written.
    ASSERT_TRUE(inst.WithLayer([] { ap::Book().WriteHeader({static_cast<int>(ap::kLastRecord) + 1, 0, 0}); }));
    const std::string before = *inst.ReadFile("E:APTMNT");
    qxt::Process p = Start();
    Book(p, "010526", "0900", "FULL");
    EXPECT_NE(p.Output().find("The appointment book is full: nothing was recorded. "), std::string::npos);
    Leave(p);
    EXPECT_EQ(*inst.ReadFile("E:APTMNT"), before);
}

// A free list whose last record has a successor: the deletion stops at the
// message before anything is written (the rebuild then mends the list).
TEST_F(QxasTest, ADeleteOverABrokenFreeListWritesNothing)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        // Records 2 and 3 are booked for the patient used at the prompts below, since the change
        // dialogue lists that patient's appointments. Deleting record 2 makes it both head and
        // tail of the free list, and its link is then set to 3, which a tail must not have.
        for (int t : {900, 1000})
            b.Insert({"010526", t, "P", "SMITH, JOHN", std::to_string(g_smith - 1), 0, 0, 1}, f, other);
        b.Delete(2, other);
        b.WriteFree(2, 0, 3);  // the free list's tail points on
    }));
    // With the rebuild absent nothing mends the list after the message, so the files can be
    // compared byte for byte. The copies are taken after the damage was done, not before.
    ASSERT_TRUE(inst.RemoveProgram("QXASX"));
    const std::string book = *inst.ReadFile("E:APTMNT"), schedules = *inst.ReadFile("E:APTDOC");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    for (const std::string& a : std::vector<std::string>{"CH", "1", std::to_string(g_smith - 1), "1", "Y", "DEL"})
        ASSERT_TRUE(Answer(p, a)) << a;
    ASSERT_TRUE(Answer(p, "Y"));
    ASSERT_TRUE(p.screen().Contains("LAST.FRE% POINTS TO SOMEONE!")) << p.Report();
    // The message stands for the pause only (none in tests): read it in the
    // output once the menu asks again.
    ASSERT_TRUE(Answer(p, "")) << p.Report();
    EXPECT_NE(p.Output().find("QXASX is not installed"), std::string::npos) << p.Report();
    Leave(p);
    EXPECT_EQ(*inst.ReadFile("E:APTMNT"), book);
    EXPECT_EQ(*inst.ReadFile("E:APTDOC"), schedules);
}

// The rebuild handed a range clears it for the listed doctors only.
TEST_F(QxasTest, TheRebuildClearsTheHandedOverRange)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        // Four dates for each of two doctors fill records 2 to 9.
        for (int d : {1, 2})
            for (const char* date : {"010426", "010526", "010626", "010726"})
                b.Insert({date, 900, "P", "SMITH, JOHN", "1", 0, 0, d}, f, other);
    }));
    // The range is the first and last date run together, both included. The doctors are a list of
    // numbers with a comma on each side, here doctor 1 alone.
    block.TransferCode = "010526010626";
    block.TransferText3 = ",1,";
    // The double replaces the real menu program, so the block handed back to it can be examined.
    inst.InstallDouble("QXAS");
    qxt::Process p = Start("QXASX");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const auto rec = inst.Recorded("QXAS");
    ASSERT_TRUE(rec);
    // The request must come back empty. Left in the block, it would still name a range to be
    // cleared.
    EXPECT_EQ(rec->block.TransferCode, "");
    EXPECT_EQ(rec->block.TransferText3, "");
    const auto one = Chain(1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].a.date, "010426");
    EXPECT_EQ(one[1].a.date, "010726");
    EXPECT_EQ(Chain(2).size(), 4u);
    const ap::Header h = Header();
    // Clearing puts the two records on the free list and does not shorten the file, so the next
    // new number stays one past record 9.
    EXPECT_EQ(h.nextNew, 10);
    EXPECT_NE(h.freeHead, 0);
    EXPECT_EQ(*inst.ReadFile("A:APTLOCK"), Rec("\"0\"", 10));
}

// Doctors 1 and 2 each booked at 09:00 on Friday 01/02/26 and on Monday to
// Wednesday 01/05/26 - 01/07/26 (records 2-9, doctor 1 first each day).
void BookTheWeek(qxt::Installation& inst)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        for (const char* date : {"010226", "010526", "010626", "010726"})
            for (int d : {1, 2}) b.Insert({date, 900, "CHECKUP", "SMITH, JOHN", "1", 0, 0, d}, f, other);
    }));
}

// The print-out of two doctors over two days, then "Y": one page a day and
// doctor, and the rebuild frees the range of the listed doctors only.
TEST_F(QxasTest, PrintsTheDaysThenClearsThemOnYes)
{
    BookTheWeek(inst);
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        // 11:37 is not on a 15-minute slot, so the print-out has to add a line for it. The next
        // booking shares 09:00 with the one already there and carries " -NP-" where the others
        // have a patient number.
        b.Insert({"010526", 1137, "LATE", "DOE, JANE", "2", 0, 0, 1}, f, other);  // booked off the slots
        b.Insert({"010526", 900, "SECOND", "ROE, RICHARD", " -NP-", 0, 0, 1}, f, other);
    }));
    // Two different codes show that both are sent, and in this order. Together they form the page
    // end by which the output is split below.
    block.FormFeedCode1 = 12;
    block.FormFeedCode2 = 27;
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    ASSERT_TRUE(Answer(p, "PR"));
    ASSERT_TRUE(p.screen().Contains("Enter doctor number(s): ")) << p.Report();
    ASSERT_TRUE(Answer(p, "1, 2"));
    ASSERT_TRUE(p.screen().Contains("Enter date or range of dates (mmddyy-mmddyy): ")) << p.Report();
    ASSERT_TRUE(Answer(p, "010626-010526")) << "a range that ends before it starts is asked again";
    ASSERT_TRUE(p.screen().Contains("Enter date or range of dates (mmddyy-mmddyy): ")) << p.Report();
    ASSERT_TRUE(Answer(p, "010526-010626"));
    ASSERT_TRUE(p.screen().Contains("T u r n   p r i n t e r   o n .")) << p.Report();
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.screen().Contains("D o   y o u   w i s h   t o   c l e a r   t h i s   s c h e d u l e ? "))
        << p.Report();
    ASSERT_TRUE(Answer(p, "Y"));
    // "Y" runs the rebuild over the printed days and doctors before the menu comes back.
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:")) << p.Report();
    EXPECT_NE(p.Output().find("-- Clearing Schedule -- "), std::string::npos);
    Leave(p);

    const std::string out = inst.ReadFile("PRINTER1").value_or("");
    const std::string ff = "\x0c\x1b";
    std::vector<std::string> pages;
    // Cuts the output at each form feed. Text left after the last one fails the ASSERT, so a page
    // without its ending cannot pass unnoticed.
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find(ff, at);
        ASSERT_NE(end, std::string::npos) << "every page ends with the form feed";
        pages.push_back(out.substr(at, end - at));
        at = end + ff.size();
    }
    // Two doctors times two days. Both days of doctor 1 come first, then those of doctor 2.
    ASSERT_EQ(pages.size(), 4u) << out;
    const std::string rule(70, '=');
    const std::string head = std::string(24, ' ') + "A p p o i n t m e n t   S c h e d u l e\r\n\r\n" +
                             std::string(24, ' ') + "Monday, January 5, 2026\r\n\r\nDOCTOR #1  DR. ALAN SMITH\r\n" +
                             rule + "\r\n        PT#         NAME                         PURPOSE\r\n" + rule + "\r\n";
    EXPECT_EQ(pages[0].substr(0, head.size()), head);
    // The time is printed just once for a double-booked slot, and the second appointment follows
    // with that column blank. At equal times the one booked first stands first. Free slots are
    // printed with their time alone.
    const std::string first = "09:00   1           SMITH, JOHN                  CHECKUP\r\n"
                              "        -NP-        ROE, RICHARD                 SECOND\r\n"
                              "09:15\r\n09:30\r\n09:45\r\n10:00\r\n10:15\r\n10:30\r\n10:45\r\n11:00\r\n11:15\r\n";
    EXPECT_EQ(pages[0].substr(head.size(), first.size()), first) << pages[0];
    EXPECT_NE(pages[0].find("11:30\r\n11:37   2           DOE, JANE                    LATE\r\n11:45\r\n"),
              std::string::npos);
    // The closing time has its own line, in keeping with the hour check that accepts 17:00.
    EXPECT_TRUE(pages[0].ends_with("16:45\r\n17:00\r\n"));
    EXPECT_NE(pages[1].find("Tuesday, January 6, 2026\r\n\r\nDOCTOR #1  DR. ALAN SMITH"), std::string::npos);
    EXPECT_NE(pages[2].find("Monday, January 5, 2026\r\n\r\nDOCTOR #2  DR. JANE ROE"), std::string::npos);
    EXPECT_NE(pages[3].find("Tuesday, January 6, 2026\r\n\r\nDOCTOR #2  DR. JANE ROE"), std::string::npos);

    for (int d : {1, 2}) {
        const auto chain = Chain(d);
        // The days before and after the range must survive for both doctors. For doctor 1 the late
        // and the double booking of 01/05 are gone as well.
        ASSERT_EQ(chain.size(), 2u) << d;
        EXPECT_EQ(chain[0].a.date, "010226");
        EXPECT_EQ(chain[1].a.date, "010726");
    }
    const ap::Header h = Header();
    EXPECT_NE(h.freeHead, 0);
    // The week's eight bookings and the two added ones fill records 2 to 11, so the next new one
    // is 12 even after the clearing.
    EXPECT_EQ(h.nextNew, 12);
}

// "N" sorts only; a day longer than a page goes on over a second page with
// its header again; a doctor without a schedule is refused.
TEST_F(QxasTest, PrintsALongDayOverTwoPagesAndKeepsItOnNo)
{
    BookTheWeek(inst);
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Schedule s = WorkingSchedule("DR. NEW");
        // From 08:00 to 13:00 is 300 minutes, or 60 steps of 5 minutes, and the closing time adds
        // one more line.
        s.slot = 5;
        s.start.fill(800);
        s.end.fill(1300);  // 61 slots
        s.breaks = "0000000000000000";
        ap::Book().WriteSchedule(3, s);
    }));
    const std::string before = *inst.ReadFile("E:APTMNT");
    block.FormFeedCode1 = block.FormFeedCode2 = 12;
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:"));
    ASSERT_TRUE(Answer(p, "PR"));
    // Doctor 3 has a schedule and doctor 4 does not. One bad number refuses the whole list, so
    // doctor 3 has to be entered again.
    ASSERT_TRUE(Answer(p, "3,4"));
    EXPECT_NE(p.Output().find("Sorry,  Doctor #  4  doesn't exist - - "), std::string::npos) << p.Report();
    ASSERT_TRUE(Answer(p, "3"));
    ASSERT_TRUE(Answer(p, ""));  // the current date, 12/31/26
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(Answer(p, "N"));
    ASSERT_TRUE(p.WaitFor("Please Enter Your Choice:")) << p.Report();
    EXPECT_NE(p.Output().find("-- Sorting Schedule --"), std::string::npos);
    Leave(p);
    const std::string out = inst.ReadFile("PRINTER1").value_or("");
    const std::string title = "A p p o i n t m e n t   S c h e d u l e";
    const std::size_t second = out.find(title, out.find(title) + 1);
    ASSERT_NE(second, std::string::npos) << out;
    // The 28 characters between the title and the date are two line ends, 4 characters, and the 24
    // spaces of the margin. The second page must repeat the full header and not the title alone.
    EXPECT_EQ(out.find("Thursday, December 31, 2026\r\n\r\nDOCTOR #3  DR. NEW", second), second + title.size() + 28) << out;
    // 12:05 is 245 minutes after 08:00, or 49 steps of 5, which makes it the fiftieth line. 12:10
    // is then the first that has to go over.
    const std::size_t last = out.find("12:05\r\n");
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(last, second) << "line 50 on the first page";
    // "12:05" and its line end are 7 characters, so the form feed must follow at once. The search
    // gives the first form feed in the output, which also shows that the page was not ended
    // earlier.
    EXPECT_EQ(out.find("\x0c\x0c"), last + 7) << "then the form feed";
    EXPECT_GT(out.find("12:10\r\n"), second) << "line 51 on the second page";
    EXPECT_TRUE(out.ends_with("13:00\r\n\x0c\x0c"));  
    EXPECT_EQ(*inst.ReadFile("E:APTMNT"), before) << "sorting an ordered book changes nothing";
    EXPECT_EQ(Chain(1).size(), 4u);
}

// Two stations at one day: A has loaded it and waits at its last question
// while B books into it. A's booking then goes to its place all the same;
// when B took A's very slot, A is asked about double booking again.
TEST_F(QxasTest, TwoStationsBookIntoOneDay)
{
    struct Case {
        std::string date, bTime;
        bool sameSlot;
    };
    // In the first case B's 09:30 lands between the 09:00 and 11:00 that A loaded as neighbours of
    // its own 10:00, so links worked out from that earlier state would drop B's appointment. In
    // the second, A's slot was free when checked and is taken when it comes to be written.
    for (const Case& c : std::vector<Case>{{"010526", "0930", false}, {"010626", "1000", true}}) {
        SCOPED_TRACE(c.bTime);
        ASSERT_TRUE(inst.WithLayer([&] {
            ap::Book b;
            ap::Fault f;
            int other = 0;
            for (int t : {900, 1100}) b.Insert({c.date, t, "BEFORE", "SMITH, JOHN", "1", 0, 0, 1}, f, other);
        }));
        qxt::Process a = Start();
        ASSERT_TRUE(a.WaitFor("Please Enter Your Choice:"));
        for (const std::string& k : {std::string("EN"), std::string("1"), std::to_string(g_smith - 1), c.date,
                                     std::string("1000"), std::string("STATION A"), std::string("")})
            ASSERT_TRUE(Answer(a, k)) << k;
        ASSERT_TRUE(a.screen().Contains("Should a permanent record be made? ")) << a.Report();

        qx::ChainCommon second = block;
        // The second station differs from the first just in its terminal number. Both run on the
        // same installation and so on the same files.
        second.TerminalNumber = "2";
        qxt::RunOptions o;
        o.block = second;
        qxt::Process b = inst.Start("QXAS", o);
        // B is not asked about double booking even in the second case, because A's appointment is
        // not yet in the book.
        Book(b, c.date, c.bTime, "STATION B");
        // Leave finds the lock at "0" while A still waits at its question, so a station must not
        // hold the lock while it waits for its user.
        Leave(b);

        ASSERT_TRUE(Answer(a, "Y"));
        if (c.sameSlot) {
            ASSERT_TRUE(a.screen().Contains("Do you wish to double book this time slot? ")) << a.Report();
            ASSERT_TRUE(Answer(a, "Y"));
        }
        Leave(a);
    }
    const auto chain = Chain(1);
    std::vector<std::string> seen;
    for (const Booked& e : chain) seen.push_back(e.a.date + " " + std::to_string(e.a.time) + " " + e.a.purpose);
    // At 10:00 on 01/06 station B stands before station A: equal times stay in the order in which
    // they were written, not in which they were typed.
    EXPECT_EQ(seen, (std::vector<std::string>{"010526 900 BEFORE", "010526 930 STATION B", "010526 1000 STATION A",
                                              "010526 1100 BEFORE", "010626 900 BEFORE", "010626 1000 STATION B",
                                              "010626 1000 STATION A", "010626 1100 BEFORE"}));
    EXPECT_EQ(chain.back().a.next, 0);
}

// Another station rebuilds the book while this one waits at its last
// question: the booking goes into the rebuilt files, not the ones the
// rebuild replaced.
TEST_F(QxasTest, ABookingAfterARebuildAtAnotherStationIsKept)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        b.Insert({"010526", 900, "BEFORE", "SMITH, JOHN", "1", 0, 0, 1}, f, other);
    }));
    qxt::Process a = Start();
    ASSERT_TRUE(a.WaitFor("Please Enter Your Choice:"));
    for (const std::string& k : {std::string("EN"), std::string("1"), std::to_string(g_smith - 1),
                                 std::string("010526"), std::string("1000"), std::string("STATION A"),
                                 std::string("")})
        ASSERT_TRUE(Answer(a, k)) << k;
    ASSERT_TRUE(a.screen().Contains("Should a permanent record be made? ")) << a.Report();

    qx::ChainCommon second = block;
    second.TerminalNumber = "2";
    qxt::RunOptions o;
    o.block = second;
    qxt::Process b = inst.Start("QXAS", o);
    ASSERT_TRUE(b.WaitFor("Please Enter Your Choice:"));
    b.Enter("UP");
    // Waiting for the rebuild's own text first shows that it really ran before A goes on.
    ASSERT_TRUE(b.WaitFor("RE-SCHEDULING")) << b.Report();
    Leave(b);

    // A was started before the files were replaced. To keep this booking it must reach the new
    // files when it writes, and not go on with what it had open or had read.
    ASSERT_TRUE(Answer(a, "Y"));
    Leave(a);
    std::vector<std::string> seen;
    for (const Booked& e : Chain(1)) seen.push_back(std::to_string(e.a.time) + " " + e.a.purpose);
    EXPECT_EQ(seen, (std::vector<std::string>{"900 BEFORE", "1000 STATION A"}));
}

// A change of time waiting at its last question while another station
// books the very slot: the double-booking question comes again, and "N"
// leaves the appointment where it was.
TEST_F(QxasTest, AMoveIntoASlotTakenMeanwhileAsksAgain)
{
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        b.Insert({"010526", 900, "FIRST", "SMITH, JOHN", std::to_string(g_smith - 1), 0, 0, 1}, f, other);
    }));
    qxt::Process a = Start();
    ASSERT_TRUE(a.WaitFor("Please Enter Your Choice:"));
    // The second "1" picks the appointment, and "2" picks the item to change. The program then
    // asks for the date as well as the time, so the unchanged date is typed again.
    for (const std::string& k : std::vector<std::string>{"CH", "1", std::to_string(g_smith - 1), "1", "Y", "2",
                                                         "010526", "1000", ""})
        ASSERT_TRUE(Answer(a, k)) << k;
    ASSERT_TRUE(a.screen().Contains("Should a permanent record be made? ")) << a.Report();

    qx::ChainCommon second = block;
    second.TerminalNumber = "2";
    qxt::RunOptions o;
    o.block = second;
    qxt::Process b = inst.Start("QXAS", o);
    Book(b, "010526", "1000", "STATION B");
    Leave(b);

    ASSERT_TRUE(Answer(a, "Y"));
    ASSERT_TRUE(a.screen().Contains("Do you wish to double book this time slot? ")) << a.Report();
    // The old place must be given up only after this question is settled. Had the record been
    // unlinked before it, "N" would leave the appointment in no chain.
    ASSERT_TRUE(Answer(a, "N"));
    Leave(a);
    std::vector<std::string> seen;
    for (const Booked& e : Chain(1)) seen.push_back(std::to_string(e.a.time) + " " + e.a.purpose);
    EXPECT_EQ(seen, (std::vector<std::string>{"900 FIRST", "1000 STATION B"}));
}

// A move of an appointment stopped at every write: every forward chain is
// whole, and the rebuild brings back the moved record, at its old date or
// its new one; none is lost.
TEST_F(QxasTest, AMoveStoppedAtEveryWriteLosesNothing)
{
    qxt::FaultCase c;
    c.program = "QXAS";
    c.opts.block = block;
    c.programs = std::vector<std::string>{"QXAS", "QXASX"};
    // The sweep builds installations of its own, so the fixture is set up again for them. The
    // bookings give doctor 1 records 2, 3 and 4, and doctor 2 record 5.
    c.fixture = [](qxt::Installation& i) {
        Fixture(i);
        ASSERT_TRUE(i.WithLayer([] {
            ap::Book b;
            ap::Fault f;
            int other = 0;
            const std::string patient = std::to_string(g_smith - 1);
            for (const char* date : {"010526", "010626", "010726"})
                b.Insert({date, 900, "P", "SMITH, JOHN", patient, 0, 0, 1}, f, other);
            b.Insert({"010526", 900, "P", "SMITH, JOHN", patient, 0, 0, 2}, f, other);
        }));
    };
    const std::string patient = std::to_string(g_smith - 1);
    // Each pair is the prompt to wait for and the answer to type. They move record 2 from 01/05
    // 09:00 to 01/08 10:00, past the other two.
    c.steps = {{"Please Enter Your Choice:", "CH"}, {"Enter doctor number: ", "1"},
               {"Enter patient number, name or NP: ", patient},
               {"Enter the Number of the correct appointment: ", "1"}, {"Is this the correct appointment? ", "Y"},
               {"Enter number to be changed: ", "1"}, {"Enter appointment date (mmddyy): ", "010826"},
               {"Enter appointment time: ", "1000"}, {"Enter number to be changed: ", ""},
               {"Should a permanent record be made? ", "Y"}, {"Please Enter Your Choice:", ""}};
    qx::ChainCommon b = block;
    // Follows the forward links alone. Back links are not checked here, and the limit of 10 ends a
    // walk through links that form a circle.
    auto walk = [](ap::Book& book, int doctor) {
        std::vector<int> recs;
        for (int k = book.ReadSchedule(doctor).head; k != 0 && recs.size() < 10; k = book.Read(k).next)
            recs.push_back(k);
        return recs;
    };
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        qx::Block() = b;
        ASSERT_TRUE(run.inst->WithLayer([&] {
            ap::Book book;
            const std::vector<int> recs = walk(book, 1);
            // Between leaving its old place and entering the new one the moved record may be in no
            // chain, so two records are allowed. Records 3 and 4 are not moved, and fewer than two
            // would mean that one of them was lost.
            ASSERT_GE(recs.size(), 2u);
            ASSERT_LE(recs.size(), 3u);
            for (std::size_t n = 1; n < recs.size(); ++n)
                EXPECT_LT(ap::ChainKey(book.Read(recs[n - 1]).date, book.Read(recs[n - 1]).time),
                          ap::ChainKey(book.Read(recs[n]).date, book.Read(recs[n]).time));
            EXPECT_EQ(walk(book, 2), std::vector<int>{5});
            // An empty request clears no range and just rebuilds the chains.
            ap::Rebuild({});
            ap::Book rebuilt;  // the files were replaced whole
            const std::vector<int> after = walk(rebuilt, 1);
            ASSERT_EQ(after.size(), 3u) << "none lost";
            const ap::Appointment moved = rebuilt.Read(2);
            EXPECT_TRUE((moved.date == "010526" && moved.time == 900) || (moved.date == "010826" && moved.time == 1000))
                << moved.date << " " << moved.time;
            // The expected order follows from where the stop left record 2: first at its old date,
            // last at its new one.
            EXPECT_EQ(after, moved.date == "010526" ? std::vector<int>({2, 3, 4}) : std::vector<int>({3, 4, 2}));
        }));
    });
    // Guards against a sweep that stops nowhere and so checks nothing. At least three writes must
    // have been met.
    EXPECT_GT(sweep.writes, 2);
}

// A booking stopped at every write leaves every forward chain whole; the
// rebuild then frees a record allocated but not written and links in one
// written but not yet linked.
TEST_F(QxasTest, ABookingStoppedAtEveryWriteLeavesTheChainWhole)
{
    qxt::FaultCase c;
    c.program = "QXAS";
    c.opts.block = block;
    c.programs = std::vector<std::string>{"QXAS", "QXASX"};
    c.fixture = [](qxt::Installation& i) {
        Fixture(i);
        ASSERT_TRUE(i.WithLayer([] {
            ap::Book b;
            ap::Fault f;
            int other = 0;
            // The first two bookings take records 2 and 3. The third takes record 4 and is deleted
            // again, so the interrupted booking draws its record from the free list, and the stops
            // cover the writes to that list too.
            for (int t : {900, 1100}) b.Insert({"010526", t, "P", "SMITH, JOHN", "1", 0, 0, 1}, f, other);
            b.Insert({"010526", 1200, "P", "SMITH, JOHN", "1", 0, 0, 1}, f, other);
            b.Delete(4, other);
        }));
    };
    const std::string patient = std::to_string(g_smith - 1);
    c.steps = {{"Please Enter Your Choice:", "EN"}, {"Enter doctor number: ", "1"},
               {"Enter patient number, name or NP: ", patient}, {"Enter appointment date (mmddyy): ", "010526"},
               {"Enter appointment time: ", "1000"}, {"Enter purpose of appointment: ", "KILL"},
               {"Enter number to be changed: ", ""}, {"Should a permanent record be made? ", "Y"},
               {"Please Enter Your Choice:", ""}};
    qx::ChainCommon b = block;
    qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        qx::Block() = b;
        ASSERT_TRUE(run.inst->WithLayer([] {
            ap::Book book;
            std::vector<int> times;
            for (int k = book.ReadSchedule(1).head, n = 0; k != 0 && n < 10; k = book.Read(k).next, ++n)
                times.push_back(book.Read(k).time);
            // A reader may see the chain from before the booking or the complete one. A chain that
            // ends early or skips 11:00 fails.
            EXPECT_TRUE(times == std::vector<int>({900, 1100}) || times == std::vector<int>({900, 1000, 1100}))
                << times.size();
            ap::Rebuild({});
            ap::Book rebuilt;  // the files were replaced whole: read them anew
            std::vector<int> after;
            for (int k = rebuilt.ReadSchedule(1).head, n = 0; k != 0 && n < 10; k = rebuilt.Read(k).next, ++n)
                after.push_back(rebuilt.Read(k).time);
            // A record written before the stop belongs to its doctor: the
            // rebuild links it in, as the uninterrupted run did.
            EXPECT_TRUE(after == times || after == std::vector<int>({900, 1000, 1100})) << after.size();
            // Once the booking was linked in, the rebuild must leave the chain as it was.
            if (times.size() == 3) {
                EXPECT_EQ(after, times);
            }
        }));
    });
}

// A rebuild stopped at any write leaves its marker; the rebuild the marker
// asks for gives the chains of the uninterrupted run.
TEST_F(QxasTest, ARebuildStoppedAtEveryWriteIsFinishedByTheNext)
{
    qxt::FaultCase c;
    c.program = "QXASX";
    c.opts.block = block;
    // The range is the single day 01/05 and the list names doctor 2 alone, so doctor 1's bookings
    // of the same day have to stay.
    c.opts.block->TransferCode = "010526010526";
    c.opts.block->TransferText3 = ",2,";
    c.programs = std::vector<std::string>{"QXASX"};
    c.fixture = [](qxt::Installation& i) {
        Fixture(i);
        i.InstallDouble("QXAS");
        ASSERT_TRUE(i.WithLayer([] {
            ap::Book b;
            ap::Fault f;
            int other = 0;
            // Latest first, so records 2 to 5 are doctor 2's in reverse order: 01/06 10:00, 01/06
            // 09:00, 01/05 10:00, 01/05 09:00. Doctor 1 has records 6 to 9 in the same pattern.
            for (int d : {2, 1})
                for (const char* date : {"010626", "010526"})
                    for (int t : {1000, 900}) b.Insert({date, t, "P", "SMITH, JOHN", "1", 0, 0, d}, f, other);
            // The deletion comes before the damage, while the links are still whole. The bad link
            // in record 4 then hides record 2 from a walk along the chain, so the rebuild must
            // find it by other means.
            b.Delete(3, other);
            ap::Appointment a = b.Read(4);
            a.next = 999;  // broken
            b.Write(4, a);
        }));
    };
    qx::ChainCommon b = block;
    // Collects the record numbers of both doctors by their forward links, doctor 1 first, so index
    // 1 below is doctor 2.
    auto chains = [&](const qxt::Installation& i) {
        std::vector<std::vector<int>> out;
        qx::Block() = b;
        EXPECT_TRUE(i.WithLayer([&] {
            ap::Book book;
            for (int d : {1, 2}) {
                std::vector<int> recs;
                for (int k = book.ReadSchedule(d).head, n = 0; k != 0 && n < 20; k = book.Read(k).next, ++n)
                    recs.push_back(k);
                out.push_back(recs);
            }
        }));
        return out;
    };
    qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [&](const qxt::FaultRun& run) {
        qx::Block() = b;
        // Stopped before its marker the rebuild changed nothing: the broken
        // link is still there for the next load to find.
        const bool marker = run.inst->ReadFile("E:APTREBLD").has_value();
        const bool untouched = *run.inst->ReadFile("E:APTMNT") == run.before->at("E/APTMNT");
        // Three states are allowed after a stop: the marker is there, the appointments are as
        // before the run, or they equal those of the uninterrupted run. Half-replaced files
        // without a marker would give the next start no sign that a rebuild is due.
        ASSERT_TRUE(marker || untouched || *run.inst->ReadFile("E:APTMNT") == run.reference->at("E/APTMNT"));
        if (marker || untouched) {
            // The second run gets the same range and doctors as the first. Where the first was
            // already complete it is not run again.
            ASSERT_TRUE(run.inst->WithLayer([] { ap::Rebuild({"010526", "010526", ",2,"}); }));
        }
        qxt::Installation& i = const_cast<qxt::Installation&>(*run.inst);
        const auto got = chains(i);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].size(), 4u);
        // Doctor 2 had four bookings. Record 3 was deleted and records 4 and 5 fall on the cleared
        // day, which leaves record 2 on 01/06.
        EXPECT_EQ(got[1].size(), 1u) << "one deleted, two cleared";
        qx::Block() = b;
        ASSERT_TRUE(run.inst->WithLayer([&] {
            ap::Book book;
            for (std::size_t n = 0; n < got[1].size(); ++n) EXPECT_EQ(book.Read(got[1][n]).date, "010626");
        }));
    });
}

}  // namespace
