// Encounter forms: the printed form of a day's appointments byte for byte,
// the template chosen by insurance and doctor, patients named or listed,
// and the forms-printing flag with its numbers through an abort, an exit,
// an error and another station's hold.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "appointments/book.h"
#include "common/console.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "ledger/ledgernote.h"
#include "patients/clinical.h"
#include "patients/master.h"
#include "patients/searchlists.h"

namespace {

namespace ap = qx::appointments;
namespace pt = qx::patients;

// The default of 250 is the record length of "A:NOTES"; Flag() cuts record 15 out at 14 * 250 and
// depends on it. Files with other record lengths pass their own n.
std::string Rec(const std::string& text, int n = 250) { return qxt::FixedRecord(text, n); }

qx::ChainCommon SharedBlock()
{
    // A SingleUser of 2 stands for a shared installation here, so the forms-printing flag is taken
    // and honoured; the single-user test sets it to 1. The two form feed codes, 12 and 13, are the
    // bytes 0x0c 0x0d at which Forms() splits the print-out.
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.FormFeedCode1 = 12;
    b.FormFeedCode2 = 13;
    return b;
}

// Fixture() fills this anew for each test. The fields are record numbers, not the patient numbers
// typed at the prompts; pt::PatientOfRecord() turns one into the other. Patients are numbered in
// the order Fixture() adds them, so SMITH, JOHN is 1 and ROE, ANN is 3, and tests that type "3"
// rely on that order.
struct People {
    long smith = 0;  // ":PMAS" records
    long jane = 0;
    long roe = 0;
    long rp = 0;     // primary "RP", secondary "MC"
    long slash = 0;  // primary "B/"
} g_people;

// ":NOTES" with record 15 holding `holder` and the last form number.
std::string Notes(const std::string& holder, int last)
{
    // Records 1 and 2 carry other data and 3 to 14 are blank, which puts the flag in record 15, at
    // byte 3500. Notes("0", 41) ends with "0",41: nobody holds the flag, and the next form is
    // number 42.
    std::string s = Rec("\"010126\",0") + Rec("1,1");
    for (int k = 3; k <= 14; ++k) s += Rec("");
    return s + Rec("\"" + holder + "\"," + std::to_string(last));
}

void Fixture(qxt::Installation& inst)
{
    // The doubles stand in for the programs QXEF hands over to and record that they were started.
    // Leave() reads those recordings to tell a normal end (QXMSLT) from an error report (QXTRAP).
    inst.InstallDouble("QXMSLT");
    inst.InstallDouble("QXTRAP");
    // A doctor takes four records of 255 bytes, so doctor 1's name is in record 1 and doctor 2's
    // in record 5. The "0" records between them keep that spacing.
    inst.WriteFile("A:DOCTORS", Rec("\"DR. ALAN SMITH\",\"\",\"\",\"\"", 255) + Rec("0", 255) + Rec("0", 255) +
                                    Rec("0", 255) + Rec("\"DR. JANE ROE\",\"\",\"\",\"\"", 255));
    inst.WriteFile("A:NOTES", Notes("0", 41));
    for (const char* lock : {"A:APTLOCK", "A:DRGLOCK", "A:PMSLOCK"}) inst.WriteFile(lock, Rec("\"0\"", 10));
    // The position in this file is the drug's number: 1 is PENICILLIN, 2 SULFA DRUGS and 3
    // ASPIRIN. The allergies and the treatment recorded below refer to drugs by these numbers, so
    // the order must stay.
    inst.WriteFile("A:DRUGS", Rec("\"PCN    \",\"PENICILLIN\"", 40) + Rec("\"SULFA  \",\"SULFA DRUGS\"", 40) +
                                  Rec("\"ASA    \",\"ASPIRIN\"", 40));
    inst.WriteFile("A:ICD", Rec("\"250.00 \",\"DIABETES MELLITUS\"", 42));
    inst.WriteFile("A:EFORM", "LINE ONE\r\nLINE TWO\r\n");
    inst.WriteFile("A:ZIP", Rec("\"BEVERLY HILLS, CA 90210\"", 30));
    qxt::PatientData data(inst, SharedBlock());
    // BC is the primary insurance and MC the secondary, which the template cases build on.
    // Balances are in cents: 12345 prints as $123.45.
    g_people.smith = data.Add({.name = "SMITH, JOHN",
                               .birth = "010260",
                               .address = "1 MAIN ST",
                               .homePhone = "217-555-1234",
                               .medicalRecord = "MR77",
                               .policies = {{.company = "BC", .number = "XYZ123", .assignment = "Y"},
                                            {.company = "MC", .number = "555", .assignment = "N"}},
                               .balanceDate = "010126",
                               .balance = 12345});
    // Having SMITH, JOHN as her head puts her 500 cents into his family balance: 12345 + 500 =
    // 12845, printed as $128.45, while his own patient balance stays $123.45.
    g_people.jane = data.Add({.name = "SMITH, JANE", .head = g_people.smith, .balanceDate = "010126",
                              .balance = 500});
    // No policy and doctor 2: neither an insurance template nor one ending in ".1" applies to her.
    g_people.roe = data.Add({.name = "ROE, ANN", .doctor = 2});
    g_people.rp = data.Add({.name = "POE, EDGAR", .policies = {{.company = "RP"}, {.company = "MC", .number = "7"}}});
    g_people.slash = data.Add({.name = "BLUE, BOB", .policies = {{.company = "B/", .number = "8"}}});
    const long smith = g_people.smith;
    // The diagnosis chain of SMITH, JOHN: record 1 links on to record 2, whose 0 ends the chain.
    // Code 1 leads to the first "A:ICD" record, printed as 250.00, and 1000001 to the first
    // "D:OTODX" record, printed as V70.0.
    inst.WriteFile("D:DXLIST", Rec("1," + std::to_string(smith) + ",2", 25) +
                                   Rec("1000001," + std::to_string(smith) + ",0", 25));
    inst.WriteFile("D:OTODX", Rec("\"V70.0  \",\"GENERAL EXAM\"," + std::to_string(smith), 50));
    data.With([&] {
        pt::PatientMaster m;
        // The record is read, changed in one field and written back, so that what data.Add()
        // stored for the patient is kept. Setting dxList to 1 ties the patient to the chain that
        // starts in "D:DXLIST" record 1.
        pt::PatientRecord r = m.Read(smith).record;
        r.SetNumber(&pt::PatientRecord::dxList, 1);
        m.Write(smith, r);
        const long patient = pt::PatientOfRecord(smith);
        pt::RecordAllergies(patient, {{.drug = 1}, {.drug = 2}});
        // Six blanks as the discontinued date mean the treatment goes on; the drug page then
        // prints "010126 -" with nothing after the dash.
        pt::RecordDrugTreatments(patient, {{.drug = 3, .prescribed = "010126", .discontinued = "      ",
                                            .dosage = "1 TAB DAILY"}});
        // The form has room for the first line of the note alone: the expected print shows CALL
        // BEFORE VISIT and no SECOND LINE.
        ASSERT_TRUE(qx::ledger::WriteLedgerNote(patient, "CALL BEFORE VISIT", "SECOND LINE"));
        ap::Book b;
        ap::Schedule s;
        s.name = "DR. ALAN SMITH";
        s.slot = 15;
        b.WriteSchedule(1, s);
        s.name = "DR. JANE ROE";
        b.WriteSchedule(2, s);
        ap::Fault f;
        int other = 0;
        // The order of these inserts fixes the record numbers in the book. This first one lands in
        // record 2, which the broken chain test and the unreadable record test change directly.
        // The last value is the doctor, and the forms come out doctor by doctor, then by time.
        b.Insert({"010526", 900, "CHECKUP", "SMITH, JOHN", std::to_string(patient), 0, 0, 1}, f, other);
        // Booked under kNewPatient instead of a patient number, so there is no patient record
        // behind the form: it shows "-NP-", the name from the book and otherwise empty labels.
        b.Insert({"010526", 915, "NEW", "ROE, RICHARD", std::string(ap::kNewPatient), 0, 0, 1}, f, other);
        b.Insert({"010526", 1000, "FLU", "ROE, ANN", std::to_string(pt::PatientOfRecord(g_people.roe)), 0, 0, 2},
                 f, other);
        // An appointment on the next day shows that a run for 01/05/26 leaves other days out: it
        // must print three forms, not four.
        b.Insert({"010626", 900, "OTHER DAY", "SMITH, JANE", std::to_string(pt::PatientOfRecord(g_people.jane)), 0,
                  0, 1},
                 f, other);
    });
}

::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    // For answers after which the program asks something again. Where the answer makes the program
    // end, the tests call p.Enter() and then ExitsWith(), because no further prompt would come.
    p.Enter(text);
    return p.WaitForInput();
}

// The forms of a print-out, split at the form feeds.
std::vector<std::string> Forms(const std::string& out)
{
    // A feed at the very end adds no empty form, and text after the last feed still counts as one.
    // With "A", feed, "B" the first cut is at 1 and the next search starts at 3; no feed is found
    // there, so "B" runs to the end. Empty output gives no forms.
    std::vector<std::string> v;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find("\x0c\x0d", at);
        if (end == std::string::npos) end = out.size();
        v.push_back(out.substr(at, end - at));
        at = end + 2;
    }
    return v;
}

// GoogleTest builds a new fixture object for each test, so installation, files and block start
// afresh and nothing carries over between tests.
class QxefTest : public ::testing::Test {
protected:
    void SetUp() override { Fixture(inst); }

    qxt::Process Start()
    {
        // The block is handed over as it stands at this moment; a test that changes SingleUser or
        // a form feed code has to do so before calling Start().
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXEF", o);
    }

    // CU for 01/05/26 up to the printer prompt.
    void UpToThePrinter(qxt::Process& p, bool drugs = false)
    {
        // Returns void because the ASSERT macros need that. On success the program is left waiting
        // at the printer prompt, where an empty answer prints and "X" goes back without printing.
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        for (const char* a : {"CU", "010526"}) ASSERT_TRUE(Answer(p, a));
        ASSERT_TRUE(p.screen().Contains("Appointment Date: 01/05/26")) << p.Report();
        ASSERT_TRUE(Answer(p, "Y"));
        ASSERT_TRUE(p.screen().Contains("Do you wish to include drug treatment history? ")) << p.Report();
        ASSERT_TRUE(Answer(p, drugs ? "Y" : "N"));
        ASSERT_TRUE(p.screen().Contains("P r e s s   R E T U R N   w h e n   r e a d y   (X to Exit):  "))
            << p.Report();
    }

    void Leave(qxt::Process& p)
    {
        // An empty choice at the menu ends the program. Callers must have brought it back to the
        // menu or to a point from which it gets there by itself, and no error may have been
        // reported in this installation before.
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
        EXPECT_FALSE(inst.Recorded("QXTRAP")) << p.Report();
    }

    // The raw 250 bytes of record 15, padding included, so that comparing with Rec() checks the
    // whole record. The file must exist, since the result of ReadFile() is dereferenced without a
    // test.
    std::string Flag() { return inst.ReadFile("A:NOTES")->substr(14 * 250, 250); }

    qxt::Installation inst{std::vector<std::string>{"QXEF"}};
    qx::ChainCommon block = SharedBlock();
};

// The day's three appointments: each form exact, the new patient's
// without patient data, the drug pages, the numbers going on from 41.
TEST_F(QxefTest, PrintsTheFormsOfADaysAppointments)
{
    qxt::Process p = Start();
    UpToThePrinter(p, true);
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    // A day without appointments gives a message and leads back to the menu, with no printer
    // prompt between; Leave() then finds the menu waiting.
    for (const char* a : {"CU", "010726", "Y"}) ASSERT_TRUE(Answer(p, a));
    EXPECT_NE(p.Output().find("There are no appointments for 01/07/26. "), std::string::npos) << p.Report();
    Leave(p);
    const std::string out = inst.ReadFile("PRINTER1").value_or("");
    const auto forms = Forms(out);
    ASSERT_EQ(forms.size(), 5u) << out;  // SMITH and his drug page, ROE (new), ROE, ANN and hers
    // Number 42 is the stored 41 plus one. The form joins several sources: the time and reason
    // come from the book, the diagnoses from the two code files, the address line from "A:ZIP",
    // and the last two lines from the template. The phone loses its first dash, from 217-555-1234
    // to 217 555-1234.
    EXPECT_EQ(forms[0],
              "ENCOUNTER FORM  000042\r\n"
              "--------------\r\n"
              "Patient # 1-1-1               09:00          Date:  01/05/26\r\n"
              "M.R.#     MR77                CHECKUP                  ID#:   NOT ENTERED\r\n"
              "Head of Acct: SMITH, JOHN                    Birth: 01/02/60\r\n"
              "DR. ALAN SMITH\r\n"
              "\r\n"
              "SMITH, JOHN\r\n"
              "1 MAIN ST\r\n"
              "BEVERLY HILLS, CA 90210\r\n"
              "Phone: 217 555-1234\r\n"
              "Family balance:    $128.45              Patient balance:   $123.45\r\n"
              "\r\n"
              "Diagnosis:\r\n"
              "   250.00   DIABETES MELLITUS\r\n"
              "   V70.0    GENERAL EXAM\r\n"
              "Allergies:\r\n"
              "   PENICILLIN                           SULFA DRUGS\r\n"
              "Note:  CALL BEFORE VISIT\r\n"
              "Ins. #1: BC                             Policy #: XYZ123            Assign: Y\r\n"
              "Ins. #2: MC                             Policy #: 555               Assign: N\r\n"
              "LINE ONE\r\n"
              "LINE TWO\r\n");
    EXPECT_EQ(forms[1],
              "                      D r u g   T r e a t m e n t   H i s t o r y\r\n"
              "\r\n"
              "Patient # 1   SMITH, JOHN\r\n"
              "          1 MAIN ST\r\n"
              "          BEVERLY HILLS, CA 90210\r\n"
              "\r\n"
              "Date                  Drug Name                     Dosage & Frequency\r\n"
              "\r\n"
              "010126 -              ASPIRIN                       1 TAB DAILY\r\n");
    // Each label is printed with nothing behind it, and the template follows as on other forms.
    // The new patient takes a number like anyone else but gets no drug page.
    EXPECT_EQ(forms[2],
              "ENCOUNTER FORM  000043\r\n"
              "--------------\r\n"
              "Patient # -NP-                09:15          Date:  01/05/26\r\n"
              "M.R.#                         NEW                      ID#:\r\n"
              "Head of Acct:                                Birth:\r\n"
              "DR. ALAN SMITH\r\n"
              "\r\n"
              "ROE, RICHARD\r\n"
              "\r\n"
              "\r\n"
              "Phone:\r\n"
              "Family balance:                         Patient balance:\r\n"
              "\r\n"
              "Diagnosis:\r\n"
              "Allergies:\r\n"
              "Note:\r\n"
              "Ins. #1:                                Policy #:                   Assign:\r\n"
              "Ins. #2:                                Policy #:                   Assign:\r\n"
              "LINE ONE\r\n"
              "LINE TWO\r\n");
    // Drug pages use up no number: five pages were printed, yet this third encounter form is 44.
    // The first part of "2-1-3" is the patient's doctor and the last the patient number.
    EXPECT_TRUE(forms[3].starts_with("ENCOUNTER FORM  000044\r\n--------------\r\nPatient # 2-1-3 ")) << forms[3];
    EXPECT_NE(forms[3].find("\r\nDR. JANE ROE\r\n"), std::string::npos);
    EXPECT_NE(forms[4].find("NO DRUG TREATMENT ON FILE\r\n"), std::string::npos);
    // Holder back to "0" and the last number moved from 41 to 44, one for each encounter form.
    EXPECT_EQ(Flag(), Rec("\"0\",44"));
    EXPECT_EQ(*inst.ReadFile("A:APTLOCK"), qxt::FixedRecord("\"0\"", 10));
}

// The template each patient gets, from the files there are.
TEST_F(QxefTest, ChoosesTheTemplateByInsuranceAndDoctor)
{
    struct Case {
        std::string what;
        std::vector<std::pair<std::string, std::string>> files;  // beside ":EFORM"
        // A pointer into g_people, read when the case runs.
        long* patient;
        std::string first;   // the template's first line, printed after "Assign:"
        bool formFeed = true;
    };
    // One line more than a form takes: 75 lines are printed and the 76th is dropped.
    std::string seventySix;
    for (int i = 1; i <= 76; ++i) seventySix += "T" + std::to_string(i) + "\r\n";
    // From these cases the order is EFORM with insurance and doctor, then insurance alone, then
    // doctor alone, then plain EFORM. The extra files are decoys: EFORMMC and EFORMMC.1 match only
    // the secondary insurance of SMITH, JOHN and must lose, while for a primary "RP" the secondary
    // decides.
    const std::vector<Case> cases = {
        {"only the default", {}, &g_people.smith, "LINE ONE"},
        {"insurance and doctor", {{"EFORMBC.1", "BC ONE"}, {"EFORMBC", "BC"}, {"EFORM.1", "ONE"}}, &g_people.smith,
         "BC ONE"},
        {"insurance", {{"EFORMBC", "BC"}, {"EFORM.1", "ONE"}, {"EFORMMC.1", "MC ONE"}}, &g_people.smith, "BC"},
        {"doctor", {{"EFORM.1", "ONE"}, {"EFORMMC", "MC"}}, &g_people.smith, "ONE"},
        {"another doctor's", {{"EFORM.1", "ONE"}}, &g_people.roe, "LINE ONE"},
        {"RP takes the secondary", {{"EFORMRP", "RP"}, {"EFORMMC", "MC"}}, &g_people.rp, "MC"},
        {"a code with a slash names no file", {{"EFORMB", "B"}}, &g_people.slash, "LINE ONE"},
        {"a last line P", {{"EFORMBC", "BC\r\nP"}}, &g_people.smith, "BC", false},
        {"76 lines", {{"EFORMBC", seventySix}}, &g_people.smith, "T1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, text] : c.files) inst.WriteFile("A:" + name, text + "\r\n");
        // With the earlier print gone, what is read back below belongs to this case alone.
        inst.DeleteFile("PRINTER1");
        qxt::Process p = Start();
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        for (const std::string& a : {std::string("ID"), std::to_string(pt::PatientOfRecord(*c.patient)), std::string("010526"),
                                     std::string("Y"), std::string("N")})
            ASSERT_TRUE(Answer(p, a)) << a;
        ASSERT_TRUE(Answer(p, ""));
        Leave(p);
        const std::string out = inst.ReadFile("PRINTER1").value_or("");
        // Both insurance lines contain "Assign:", so the search begins at "Ins. #2:". The
        // template's text starts on the line after that, and body is cut there.
        const std::size_t at = out.find("Assign:", out.find("Ins. #2:"));
        ASSERT_NE(at, std::string::npos) << out;
        const std::string body = out.substr(out.find("\r\n", at) + 2);
        // Including the line end keeps "BC" from matching a template that starts with "BC ONE".
        EXPECT_TRUE(body.starts_with(c.first + "\r\n")) << body;
        EXPECT_EQ(out.ends_with("\x0c\x0d"), c.formFeed) << out;
        // A last line of just "P" holds back the form feed and is itself not printed: the output
        // ends with the line before it.
        if (!c.formFeed) {
            EXPECT_TRUE(out.ends_with(c.first + "\r\n"));
        }
        if (c.first == "T1") {
            EXPECT_NE(body.find("T75\r\n"), std::string::npos);
            EXPECT_EQ(body.find("T76"), std::string::npos);
        }
        // Later cases must find just their own templates beside "EFORM", so this case's files are
        // removed again.
        for (const auto& f : c.files) inst.DeleteFile("A:" + f.first);
    }
}

// Names and numbers in one answer: "SMITH, JOHN" is one name, "NP" a new
// patient; a number of no patient is refused.
TEST_F(QxefTest, PrintsTheFormsOfPatientsNamed)
{
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    ASSERT_TRUE(Answer(p, "ID"));
    ASSERT_TRUE(p.screen().Contains("Enter Patient Name(s) or Number(s): ")) << p.Report();
    // The commas part the entries, yet the one inside "SMITH, JOHN" belongs to the name. Expected
    // are patients 1 and 3, a new patient, and a refusal for 99 that does not stop the others.
    ASSERT_TRUE(Answer(p, "SMITH, JOHN,3,NP,99"));
    // The name may bring up a choice of patients; the test accepts both ways, and with a choice
    // the first entry has to be JOHN.
    if (p.screen().Contains("Enter the Number of the correct patient: ")) {
        ASSERT_TRUE(Answer(p, "1"));
    }
    ASSERT_TRUE(p.screen().Contains("Encounter Date: ")) << p.Report();
    EXPECT_NE(p.Output().find("Sorry, Patient 99 does not exist"), std::string::npos) << p.Report();
    for (const char* a : {"010826", "Y", "N"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    const auto forms = Forms(inst.ReadFile("PRINTER1").value_or(""));
    ASSERT_EQ(forms.size(), 3u) << p.Report();
    // These forms do not come from the book, so the place where an appointment's time would stand
    // is blank.
    EXPECT_NE(forms[0].find("Patient # 1-1-1                              Date:  01/08/26\r\n"), std::string::npos)
        << forms[0];
    EXPECT_NE(forms[1].find("Patient # 2-1-3 "), std::string::npos) << forms[1];
    EXPECT_NE(forms[2].find("Patient # -NP-"), std::string::npos);
    EXPECT_NE(forms[2].find("\r\nNEW PATIENT\r\n"), std::string::npos);
    EXPECT_EQ(Flag(), Rec("\"0\",44"));
}

// A saved list gives its patients; a name that is no list opens nothing.
TEST_F(QxefTest, PrintsTheFormsOfAList)
{
    // Here the test process itself works on the data files, so its own block has to be set before
    // WithLayer() runs.
    qx::Block() = block;
    ASSERT_TRUE(inst.WithLayer([] {
        // The list holds record numbers. 999 lies beyond the patients and is skipped, and JANE
        // after ROE shows that the forms follow the order of the list, not of the patient numbers.
        ASSERT_EQ(pt::SaveList("DRTWO", {g_people.roe, 999, g_people.jane}, false), pt::SaveOutcome::kSaved);
    }));
    // Gives "../A/X" a real file to reach, so that refusing the name is what keeps it closed and
    // not a missing file.
    inst.WriteFile("A:X", "2\r\n");
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    ASSERT_TRUE(Answer(p, "LS"));
    ASSERT_TRUE(p.screen().Contains("DRTWO")) << p.Report();
    for (const char* bad : {"../A/X", "PMAS", "NOLIST"}) {
        ASSERT_TRUE(Answer(p, bad));
        EXPECT_TRUE(p.screen().Contains("Enter NAME of list file:")) << p.Report();
    }
    EXPECT_NE(p.Output().find("***  INVALID FILE NAME  ***"), std::string::npos);
    EXPECT_NE(p.Output().find("** NO FILE **"), std::string::npos);
    for (const char* a : {"DRTWO", "Y", "N"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    const auto forms = Forms(inst.ReadFile("PRINTER1").value_or(""));
    ASSERT_EQ(forms.size(), 2u) << "the record outside the patients is passed over";
    EXPECT_NE(forms[0].find("\r\nROE, ANN\r\n"), std::string::npos);
    EXPECT_NE(forms[1].find("\r\nSMITH, JANE\r\n"), std::string::npos);
}

// A key while printing asks; "Y" stops after the form printed, whose
// number is kept, and the next run goes on from it. "X" at the printer and
// an error give the flag back as well.
TEST_F(QxefTest, TheFlagIsGivenBackOnEveryWayOut)
{
    {
        qxt::Process p = Start();
        UpToThePrinter(p);
        // The RETURN starts the printing and the "q" is already waiting as the key that interrupts
        // it. The "Y" sent next answers the ABORT question, which comes after the first form is
        // complete.
        p.Keys("\rq");
        p.Enter("Y");
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        EXPECT_NE(p.Output().find("ABORT (Y/N)?"), std::string::npos) << p.Report();
        Leave(p);
        EXPECT_EQ(Forms(inst.ReadFile("PRINTER1").value_or("")).size(), 1u) << "the first form only";
        EXPECT_EQ(Flag(), Rec("\"0\",42"));
    }
    {
        qxt::Process p = Start();
        UpToThePrinter(p);
        // Leaving at the printer uses no number, so the flag record still shows 42.
        ASSERT_TRUE(Answer(p, "X"));
        Leave(p);
        EXPECT_EQ(Flag(), Rec("\"0\",42"));
    }
    inst.DeleteFile("PRINTER1");
    {
        qxt::Process p = Start();
        ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
        for (const char* a : {"ID", "3", "010526", "Y", "N"}) ASSERT_TRUE(Answer(p, a));
        ASSERT_TRUE(Answer(p, ""));
        Leave(p);
        EXPECT_NE(inst.ReadFile("PRINTER1").value_or("").find("ENCOUNTER FORM  000043\r\n"), std::string::npos);
        EXPECT_EQ(Flag(), Rec("\"0\",43"));
    }
    // Input ending at the question: the flag is given back all the same.
    {
        // The first form, 44, is printed before the question, so its number counts although the
        // run ends there.
        qxt::Process p = Start();
        UpToThePrinter(p);
        p.Keys("\rq");
        ASSERT_TRUE(p.WaitFor("ABORT (Y/N)?")) << p.Report();
        p.CloseInput();
        ASSERT_TRUE(p.ExitsWith(qx::kExitEndOfInput)) << p.Report();
        EXPECT_EQ(Flag(), Rec("\"0\",44"));
    }
    // A template that cannot be opened: the error report, the flag free.
    ASSERT_EQ(::symlink("EFORM", inst.Path("A:EFORMBC").c_str()), 0);
    {
        qxt::Process p = Start();
        UpToThePrinter(p);
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_TRUE(inst.Recorded("QXTRAP")) << p.Report();
        // The holder alone is compared; whether the failed form used up a number is left open.
        EXPECT_EQ(Flag().substr(0, 4), "\"0\",");
        EXPECT_EQ(*inst.ReadFile("A:APTLOCK"), qxt::FixedRecord("\"0\"", 10));
    }
}

// A doctor's broken chain: the message, his forms left out, the others'
// printed. A missing default template is made blank.
TEST_F(QxefTest, ABrokenChainLeavesOnlyThatDoctorOut)
{
    qx::Block() = block;
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        // Record 2 is the 09:00 appointment, the first of doctor 1's day. Its link now leads past
        // the end of the book, so the failure shows after one appointment was read. Even that one
        // gets no form: only ROE, ANN of doctor 2 is printed.
        ap::Appointment a = b.Read(2);
        a.next = 999;
        b.Write(2, a);
    }));
    inst.DeleteFile("A:EFORM");
    qxt::Process p = Start();
    UpToThePrinter(p);
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    EXPECT_NE(p.Output().find("ERROR  -  END OF FILE TRYING TO LOAD DAILY SCHEDULE DOCTOR # 1 "), std::string::npos)
        << p.Report();
    const auto forms = Forms(inst.ReadFile("PRINTER1").value_or(""));
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_NE(forms[0].find("\r\nROE, ANN\r\n"), std::string::npos);
    // The template made in place of the missing one has 38 lines of a single blank. It stays on
    // disk as "A:EFORM" and is used for this very form.
    std::string blank;
    for (int i = 0; i < 38; ++i) blank += " \r\n";
    EXPECT_EQ(inst.ReadFile("A:EFORM"), blank);
    EXPECT_TRUE(forms[0].ends_with("Assign:\r\n" + blank));
}

// A form number past six digits shows its last six and goes on.
TEST_F(QxefTest, AFormNumberPastSixDigitsGoesOn)
{
    // The next number is 2000000. The form has six places and shows 000000, while the flag record
    // keeps the number in full, so counting does not start over.
    inst.WriteFile("A:NOTES", Notes("0", 1999999));
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    for (const char* a : {"ID", "3", "010526", "Y", "N"}) ASSERT_TRUE(Answer(p, a));
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    EXPECT_TRUE(inst.ReadFile("PRINTER1").value_or("").starts_with("ENCOUNTER FORM  000000\r\n"));
    EXPECT_EQ(Flag(), Rec("\"0\",2000000"));
}

// A single-user installation takes no flag (a holder there is passed
// over) and keeps its numbers all the same.
TEST_F(QxefTest, ASingleUserInstallationNumbersItsFormsToo)
{
    block.SingleUser = 1;
    // A holder of "2" would stop a shared installation, as the next test shows. Here printing goes
    // ahead, and the record ends with holder "0" and the number 44.
    inst.WriteFile("A:NOTES", Notes("2", 41));
    qxt::Process p = Start();
    UpToThePrinter(p);
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    EXPECT_EQ(Forms(inst.ReadFile("PRINTER1").value_or("")).size(), 3u);
    EXPECT_EQ(Flag(), Rec("\"0\",44"));
}

// Another station printing forms: the texts, and nothing printed.
TEST_F(QxefTest, FormsPrintingAtAnotherStationPrintsNothing)
{
    inst.WriteFile("A:NOTES", Notes("2", 41));
    qxt::Process p = Start();
    UpToThePrinter(p);
    ASSERT_TRUE(Answer(p, ""));
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    EXPECT_NE(p.Output().find("WAITING TO ACCESS PATIENT FILES - "), std::string::npos);
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES,"), std::string::npos);
    EXPECT_NE(p.Output().find("BECAUSE OF FORMS PRINTING ON TERMINAL #2."), std::string::npos);
    Leave(p);
    // The printer file is not even created, and the flag record keeps the other station's "2" and
    // the number 41.
    EXPECT_FALSE(inst.Exists("PRINTER1"));
    EXPECT_EQ(Flag(), Rec("\"2\",41"));
}

// A form feed code of 0 is no code: the printer gets no NUL byte for it.
TEST_F(QxefTest, AFormFeedCodeOfZeroSendsNothing)
{
    // Forms() needs both bytes to split, so this test counts the 0x0c bytes instead: one for each
    // of the three forms.
    block.FormFeedCode2 = 0;
    qxt::Process p = Start();
    UpToThePrinter(p);
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    const std::string out = inst.ReadFile("PRINTER1").value_or("");
    EXPECT_EQ(out.find('\0'), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x0c'), 3) << out;
}

// A patient booked with a doctor other than his own: the form names the
// doctor of the appointment; the patient keeps his own number.
TEST_F(QxefTest, AFormNamesTheDoctorOfTheAppointment)
{
    qx::Block() = block;
    ASSERT_TRUE(inst.WithLayer([] {
        ap::Book b;
        ap::Fault f;
        int other = 0;
        // At 11:00 with doctor 2 this follows ROE, ANN at 10:00, so it is the fourth form, number
        // 45. The patient number still begins with his own doctor, 1.
        b.Insert({"010526", 1100, "SECOND OPINION", "SMITH, JOHN",
                  std::to_string(pt::PatientOfRecord(g_people.smith)), 0, 0, 2},
                 f, other);
    }));
    qxt::Process p = Start();
    UpToThePrinter(p);
    ASSERT_TRUE(Answer(p, ""));
    Leave(p);
    const auto forms = Forms(inst.ReadFile("PRINTER1").value_or(""));
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_TRUE(forms[3].starts_with("ENCOUNTER FORM  000045\r\n--------------\r\n"
                                     "Patient # 1-1-1               11:00          Date:  01/05/26\r\n"))
        << forms[3];
    EXPECT_NE(forms[3].find("SECOND OPINION"), std::string::npos) << forms[3];
    EXPECT_NE(forms[3].find("\r\nDR. JANE ROE\r\n"), std::string::npos) << forms[3];
}

// A record of the day that cannot be read: the error report, and
// "APTLOCK", taken while the day was read, given back all the same.
TEST_F(QxefTest, AnErrorWhileTheDayIsReadGivesTheAppointmentLockBack)
{
    std::string book = inst.ReadFile("E:APTMNT").value_or("");
    ASSERT_GE(book.size(), 2u * 90);
    // Makes sure the fixture's layout still holds before a byte is changed by position: records
    // are 90 bytes long, so record 2 starts at byte 90.
    ASSERT_EQ(book.substr(90, 12), "\"010526\",900");  // record 2: the first of doctor 1's day
    // The date with its quotes and comma takes 9 bytes, so byte 90 + 9 = 99 is the "9" of 900.
    book[99] = '\x1a';                                 // an end-of-file mark in its time
    inst.WriteFile("E:APTMNT", book);
    qxt::Process p = Start();
    ASSERT_TRUE(p.WaitFor("Please enter your choice:")) << p.Report();
    for (const char* a : {"CU", "010526"}) ASSERT_TRUE(Answer(p, a));
    p.Enter("Y");
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_TRUE(inst.Recorded("QXTRAP")) << p.Report();
    EXPECT_EQ(*inst.ReadFile("A:APTLOCK"), qxt::FixedRecord("\"0\"", 10));
    EXPECT_FALSE(inst.Exists("PRINTER1"));
}

}  // namespace
