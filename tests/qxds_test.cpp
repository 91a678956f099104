// The data search as a user meets it: criteria of each family over one set of
// patients, the printed list and its total, saved lists (names refused,
// saved, loaded, deleted, a full directory), the range and the sort's
// hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "common/recfile.h"
#include "patients/files.h"
#include "patients/ledger.h"
#include "patients/searchlists.h"
#include "reflists/proccodes.h"

namespace {

namespace pt = qx::patients;
using qxt::Step;
constexpr auto Rec = qxt::FixedRecord;

// The fixture writes these values to the patient files and the test cases judge the same values,
// so the expected names come from one source.
struct Person {
    std::string name, birth, sex, mr;
    int doctor;
    std::string company;  // "" no insurance
    int k = 0;            // patient number
};

// The clinical and account data of patient k: a charge of procedure 1-4
// (k % 4 == 1: 99213 on 01/05/00, 2: 99214 on 12/15/99, 3: 10060 this
// year, 0: none), aspirin prescribed 12/15/99 (k % 5 == 1), a penicillin
// allergy (k % 7 == 2), diagnosis 1 (k % 6 == 1), zip 62701 (k even).
int Procedure(int k) { return k % 4 == 1 ? 1 : k % 4 == 2 ? 2 : k % 4 == 3 ? 4 : 0; }
// Patients with k % 4 == 0 also get the last date here, but it goes unused because Procedure gives
// 0 for them and no charge is written.
const char* ChargeDate(int k) { return k % 4 == 1 ? "010500" : k % 4 == 2 ? "121599" : "063026"; }

// 30 patients; patient k (from 1) is ":PMAS" record k + 1.
std::vector<Person> People()
{
    std::vector<Person> v;
    // The empty entry leaves patients 4, 12, 20 and 28 without a birth date, and 113026 makes
    // patients 6, 14, 22 and 30 about a month old on the test's date.
    const char* births[] = {"010150", "061599", "123100", "020205", "", "070420", "113026", "031565"};
    // Entries 0 and 4 are empty, so the uninsured are patients 4, 6, 10, 12 and so on, while BC
    // appears twice and covers k % 6 == 1 and 3.
    const char* companies[] = {"", "BC", "MC", "BC", "", "AE"};
    for (int k = 1; k <= 30; ++k) {
        Person p;
        // The zero before a one-digit number keeps the name at 12 characters, as in "PATIENT05,
        // A"; Printed cuts names out of the report by that length.
        p.name = "PATIENT" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ", A";
        p.birth = births[k % 8];
        p.sex = k % 3 == 0 ? "F" : "M";
        p.mr = k % 4 == 0 ? "MR" + std::to_string(1000 + k) : "";
        p.doctor = k % 5 == 0 ? 2 : 1;
        p.company = companies[k % 6];
        p.k = k;
        v.push_back(p);
    }
    return v;
}

const std::string kDoctor1 = "\"DR ONE\",\"\",\"1 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
const std::string kDoctor2 = "\"DR TWO\",\"\",\"2 ELM ST\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";

// The members are built in the order they are declared, so inst has to stay ahead of data, which
// is constructed from it.
struct Search {
    qxt::Installation inst{std::vector<std::string>{"QXDS"}};
    qxt::PatientData data{inst};
    std::vector<Person> people = People();
    std::vector<long> recs;

    // The order matters: the reference files come first, then the patients, whose record numbers
    // are kept in recs, then the charges and clinical records that need those numbers, and last
    // the deletion of patient 7.
    Search()
    {
        // These are the programs that QXDS may chain to; a double records the block it was handed,
        // which the tests read back through Recorded.
        for (const char* d : {"QXMSLT", "QXTRAP", "QXSL"}) inst.InstallDouble(d);
        const std::string filler = Rec("", 255);
        // A doctor takes four records of 255 bytes, of which the first is filled here, so doctor 2
        // starts at record 5, byte 1020.
        inst.WriteFile("A:DOCTORS", Rec(kDoctor1, 255) + filler + filler + filler + Rec(kDoctor2, 255) +
                                        filler + filler + filler);
        inst.WriteFile("A:INSURE", Rec("\"BC BLUE CROSS\",\"\",\"1\",\"\"", 80) +
                                       Rec("\"MC MEDICARE\",\"\",\"1\",\"\"", 80) +
                                       Rec("\"AE AETNA\",\"\",\"1\",\"\"", 80));
        inst.WriteFile("A:ZIP", Rec("\"SPRINGFIELD, IL 62701\"", 30));
        inst.WriteFile("A:DRUGS", Rec("\"ASP    \",\"ASPIRIN\"", 40) + Rec("\"PEN    \",\"PENICILLIN\"", 40));
        inst.WriteFile("A:ICD", Rec("\"250.00 \",\"DIABETES\"", 42) + Rec("\"401.9  \",\"HYPERTENSION\"", 42));
        // The file has to exist, if empty, before the codes are written into it record by record.
        inst.WriteFile("A:RVS", "");
        EXPECT_TRUE(inst.WithLayer([] {
            qx::ScopedRecordFile rvs("A:RVS", 60);
            const char* codes[][3] = {{"99213", "OFFICE VISIT", "1"}, {"99214", "OFFICE VISIT 2", "1"},
                                      {"99215", "OFFICE VISIT 3", "1"}, {"10060", "DRAINAGE", "2"}};
            // The record numbers 1 to 4 are the procedure numbers that Procedure returns. It never
            // returns 3, so 99215 matches the pattern 9921# without belonging to a patient.
            for (int k = 0; k < 4; ++k)
                qx::proccodes::WriteCode(rvs.no(), k + 1, {codes[k][0], codes[k][1], 3000, codes[k][2]});
        }));
        for (const Person& p : people) {
            qxt::NewPatient s;
            // Odd patients keep the default zip of NewPatient, so the zip criterion has someone to
            // leave out.
            if (p.k % 2 == 0) s.zip = "0062701";
            s.name = p.name;
            s.birth = p.birth;
            s.sex = p.sex;
            s.medicalRecord = p.mr;
            s.doctor = p.doctor;
            if (!p.company.empty()) s.policies = {qxt::PolicySpec{.company = p.company}};
            // recs[k - 1] is the master record of patient k; the clinical data below link to the
            // patient through this number.
            recs.push_back(data.Add(s));
        }
        for (const Person& p : people) {
            const long rec = recs[p.k - 1];
            // Procedure 0 means no charge at all. In the charge's code the second digit is the
            // patient's doctor, so patient 5 gets "020000000".
            if (Procedure(p.k))
                data.Append(rec, {pt::ChargeItem{.date = ChargeDate(p.k), .procedure = Procedure(p.k),
                                                 .code = "0" + std::to_string(p.doctor) + "0000000"}});
        }
        std::string drg, ag, dx;
        data.With([&] {
            // Record 1 of the drug and allergy files is a header. Its number is provisional here
            // and is replaced once the count of records is known.
            drg = qx::EncodeRecord("r", {1.0}, 75);
            ag = qx::EncodeRecord("r", {1.0}, 25);
            // nd and na hold the last record used, which is the header at first, so the first
            // entry becomes record 2. The diagnosis file has no header, so nx starts at 0 and its
            // first entry is record 1.
            long nd = 1, na = 1, nx = 0;
            pt::PatientMaster m;
            for (const Person& p : people) {
                const long rec = recs[p.k - 1];
                // The heads are zero-filled numbers of seven digits side by side: the drug list's
                // at offset 0 and the allergy list's at offset 7. A patient without entries keeps
                // zeros there.
                std::string heads(42, '0');
                auto head = [&](int at, long n) {
                    const std::string d = std::to_string(n);
                    // The number is set flush right in its seven digits: head(7, 2) replaces the
                    // one character at offset 13, giving "0000002".
                    heads.replace(static_cast<std::size_t>(at) + 7 - d.size(), d.size(), d);
                };
                if (p.k % 5 == 1) {
                    // The leading 1 is ASPIRIN's place in A:DRUGS. The dates run from 12/15/99 to
                    // 01/10/00, so a search from 02/01/00 on finds nobody under treatment.
                    drg += qx::EncodeRecord("isssrr", {1, "121599", "011000", "1 A DAY", static_cast<double>(rec), 0.0}, 75);
                    head(0, ++nd);
                }
                if (p.k % 7 == 2) {
                    // The leading 2 is PENICILLIN's place in A:DRUGS.
                    ag += qx::EncodeRecord("irr", {2, static_cast<double>(rec), 0.0}, 25);
                    head(7, ++na);
                }
                // The clinical record is number k, whereas the master record of the same patient
                // is k + 1; mixing the two would give the data to a neighbour.
                qx::ScopedRecordFile pm2(pt::ClinicalFile(pt::kPmas2), pt::kPmas2Length);
                qx::WriteRecord(pm2.no(), p.k, "s", {heads});
                if (p.k % 6 == 1) {
                    dx += qx::EncodeRecord("rrr", {1.0, static_cast<double>(rec), 0.0}, 25);
                    // The master record is read, changed in one field and written back, so what
                    // data.Add stored in the others is kept.
                    pt::PatientRecord r = m.Read(rec).record;
                    r.SetNumber(&pt::PatientRecord::dxList, ++nx);
                    m.Write(rec, r);
                }
            }
            // Six patients (1, 6, 11, 16, 21, 26) have a prescription, so nd ends at 7 and the
            // header says 8, the next free record. The five allergies give 7 in the same way.
            drg.replace(0, 75, qx::EncodeRecord("r", {static_cast<double>(nd + 1)}, 75));
            ag.replace(0, 25, qx::EncodeRecord("r", {static_cast<double>(na + 1)}, 25));
        });
        inst.WriteFile("E:DRGLST", drg);
        inst.WriteFile("E:AGLST", ag);
        inst.WriteFile("D:DXLIST", dx);
        // Patient 7 has a charge, a diagnosis and BC insurance by now, so a search that failed to
        // skip deleted patients would print the name in several cases. 29 patients remain.
        data.Delete(recs[6]);  // patient 7 is deleted
    }

    // QXDS on the fixture's block, changed first by `adjust` when given.
    qxt::Process Start(const std::function<void(qx::ChainCommon&)>& adjust = {})
    {
        // The block is this run's own copy in the options, so adjust can change it before the
        // program starts.
        qxt::RunOptions o;
        o.block = data.Block();
        if (adjust) adjust(*o.block);
        return inst.Start("QXDS", o);
    }

    // The names the last report printed.
    std::set<std::string> Printed() const
    {
        std::set<std::string> out;
        // A missing report counts as an empty one and yields an empty set.
        const std::string text = inst.ReadFile("PRINTER1").value_or("");
        for (std::size_t at = text.find("PATIENT"); at != std::string::npos; at = text.find("PATIENT", at + 1)) {
            // The word also occurs in texts such as "6 PATIENTS", where no digit follows; those
            // are skipped, as is a name cut off by the end of the text.
            if (at + 12 > text.size() || text[at + 7] < '0' || text[at + 7] > '9') continue;
            out.insert(text.substr(at, 12));
        }
        // A set drops order and repeats, so comparisons with it check who was printed; the report
        // test checks the layout.
        return out;
    }
};

// Follows the steps, each once the program waits for input with the text
// awaited on the screen (never on a screen not yet redrawn).
::testing::AssertionResult Drive(qxt::Process& p, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        // Both waits are needed: the first ensures that the program is reading, the second that
        // the awaited text has appeared. An empty await skips the second.
        if (auto r = p.WaitForInput(); !r) return r;
        if (!s.await.empty())
            if (auto r = p.WaitFor(s.await); !r) return r;
        // Nothing waits after the last line is entered, so a caller that looks at its effect must
        // call WaitForInput or ExitsWith first.
        p.Enter(s.line);
    }
    return ::testing::AssertionSuccess();
}

// The search resumes one character after a match, so overlapping matches would count too.
std::size_t Count(const std::string& hay, const std::string& needle)
{
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// The steps of one criterion at the criteria menu.
std::vector<Step> Criterion(const std::string& code, const std::vector<std::string>& entries)
{
    std::vector<Step> s{{"Please enter your choice:", code}};
    // The prompts between the menu and the confirmation differ from one family to the next, so
    // these entries go in at whatever prompt comes up.
    for (const std::string& e : entries) s.push_back({"", e});
    s.push_back({"Is this correct?", "Y"});
    return s;
}

// With save set, the steps stop at the save question and leave the answer to the caller. With
// found false they leave it out as well, because an empty result does not bring up that question.
std::vector<Step> SearchSteps(const std::vector<std::vector<Step>>& criteria, bool save = false,
                              bool found = true)
{
    std::vector<Step> s{{"Please enter your choice:", "SC"}};
    for (const auto& c : criteria) s.insert(s.end(), c.begin(), c.end());
    // An empty choice at the criteria menu ends the entry of criteria and returns to the main
    // menu, where SP starts the search.
    s.push_back({"SEARCH CRITERIA", ""});
    s.push_back({"What do you wish to do:", "SP"});
    s.push_back({"(X to Exit)", ""});
    if (!save && found) s.push_back({"save this list?", "N"});
    return s;
}

TEST(DataSearch, EachKindOfCriterionSelectsThePatientsItDescribes)
{
    struct Case {
        std::string what;
        std::vector<std::vector<Step>> criteria;
        // States in plain C++ whom the criterion should select, independently of the program's own
        // matching.
        std::function<bool(const Person&)> passes;
    };
    const auto age = [](const Person& p) {  // whole years on 12/31/26
        if (p.birth.empty()) return -1;
        // Two-digit years above 26 belong to the 1900s: 65 gives 1965 and age 61, 05 gives 2005
        // and age 21. On the last day of the year each birthday has passed, so subtracting the
        // years is enough.
        const int yy = std::stoi(p.birth.substr(4)), year = yy > 26 ? 1900 + yy : 2000 + yy;
        return 2026 - year;
    };
    // Some cases mark a boundary. Birth dates compare month and day whatever the year, so 061599
    // is in 0101-0615. A NOT criterion also takes patients who have no insurance or no charge at
    // all. The range 120199 to 011000 must hold both 12/15/99 and 01/05/00, although its end is
    // smaller as text.
    const std::vector<Case> cases = {
        {"sex", {Criterion("SX", {"F"})}, [](const Person& p) { return p.sex == "F"; }},
        {"doctor", {Criterion("DR", {"2"})}, [](const Person& p) { return p.doctor == 2; }},
        {"medical record pattern", {Criterion("MR", {"MR10#4"})},
         [](const Person& p) {
             // The # stands for one digit. Medical records exist for k % 4 == 0, so the pattern
             // MR10#4 picks MR1004 and MR1024, patients 4 and 24.
             return p.mr.size() == 6 && p.mr.substr(0, 4) == "MR10" && std::isdigit(p.mr[4]) && p.mr[5] == '4';
         }},
        {"birth dates", {Criterion("BD", {"0101-0615"})},
         [](const Person& p) { return !p.birth.empty() && p.birth.substr(0, 4) <= "0615"; }},
        {"ages in years", {Criterion("AG", {"20-30"})},
         [&](const Person& p) { const int a = age(p); return a >= 20 && a <= 30; }},
        {"ages in months", {Criterion("AG", {"0M-24M"})},
         [](const Person& p) { return p.birth == "113026"; }},
        {"insurance", {Criterion("IN", {"BC"})}, [](const Person& p) { return p.company == "BC"; }},
        {"no insurance", {Criterion("IN", {"NONE"})}, [](const Person& p) { return p.company.empty(); }},
        {"not an insurance", {Criterion("IN", {"NOT BC"})}, [](const Person& p) { return p.company != "BC"; }},
        {"two kinds", {Criterion("SX", {"M"}), Criterion("IN", {"MC"})},
         [](const Person& p) { return p.sex == "M" && p.company == "MC"; }},
        {"zip", {Criterion("ZC", {"62701"})}, [](const Person& p) { return p.k % 2 == 0; }},
        {"diagnosis by index", {Criterion("IC", {"I1"})}, [](const Person& p) { return p.k % 6 == 1; }},
        {"procedure", {Criterion("PC", {"99213", "", ""})}, [](const Person& p) { return p.k % 4 == 1; }},
        {"not a procedure", {Criterion("PC", {"NOT 99213", "", ""})}, [](const Person& p) { return p.k % 4 != 1; }},
        {"patterns or a code", {Criterion("PC", {"9921# OR", "10060", "VISITS", "", ""})},
         [](const Person& p) { return p.k % 4 != 0; }},
        {"a range across the century", {Criterion("PC", {"9921#", "VISITS", "120199", "011000"})},
         [](const Person& p) { return p.k % 4 == 1 || p.k % 4 == 2; }},
        {"type of service", {Criterion("TS", {"2", "", ""})}, [](const Person& p) { return p.k % 4 == 3; }},
        {"treating doctor", {Criterion("TR", {"2", "", ""})},
         [](const Person& p) { return p.doctor == 2 && p.k % 4 != 0; }},
        {"drug by date of issue", {Criterion("DT", {"ASP", "120199", "123199", "Y"})},
         [](const Person& p) { return p.k % 5 == 1; }},
        {"drug treated later", {Criterion("DT", {"I1", "020100", "", "N"})}, [](const Person&) { return false; }},
        {"allergy", {Criterion("AL", {"PEN"})}, [](const Person& p) { return p.k % 7 == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh installation for each case keeps reports and work files of one search out of the
        // next.
        Search s;
        std::set<std::string> want;
        // Index 6 is the deleted patient 7, who must be missing even where the criterion fits:
        // diagnosis 1 gives patients 1, 13, 19 and 25.
        for (std::size_t k = 0; k < s.people.size(); ++k)
            if (k != 6 && c.passes(s.people[k])) want.insert(s.people[k].name.substr(0, 12));
        qxt::Process p = s.Start();
        // The save question is expected just when somebody should be found; a wrong result
        // therefore tends to show up here as a prompt that does not fit.
        ASSERT_TRUE(Drive(p, SearchSteps(c.criteria, false, !want.empty())));
        ASSERT_TRUE(p.WaitForInput());
        // The drug case that starts on 02/01/00 is the one that comes this way; its report holds a
        // message in place of names.
        if (want.empty()) {
            EXPECT_NE(s.inst.ReadFile("PRINTER1").value_or("").find("THERE ARE NO PATIENTS"), std::string::npos);
        } else {
            EXPECT_EQ(s.Printed(), want);
            // Leaving off the plural S lets the same check serve for a count of one.
            EXPECT_NE(s.inst.ReadFile("PRINTER1")->find(std::to_string(want.size()) + " PATIENT"), std::string::npos);
        }
        // An empty choice at the main menu leaves the program, which then chains to QXMSLT.
        ASSERT_TRUE(Drive(p, {{"What do you wish to do:", ""}}));
        EXPECT_TRUE(p.ExitsWith(0));
        EXPECT_TRUE(s.inst.Recorded("QXMSLT"));
        // The search's work files must be gone after a normal exit.
        EXPECT_FALSE(s.inst.Exists("E:DB1"));
        EXPECT_FALSE(s.inst.Exists("E:SEARCH1"));
    }
}

TEST(DataSearch, TheReportShowsTwoColumnsAndTheShareOfAllPatients)
{
    Search s;
    qxt::Process p = s.Start();
    ASSERT_TRUE(Drive(p, SearchSteps({Criterion("DR", {"2"})})));
    // The report can be read at once, because the save question that Drive answered last comes up
    // after the printing.
    const std::string out = *s.inst.ReadFile("PRINTER1");
    const std::string head = std::string(23, ' ') + "D A T A   S E A R C H   L I S T" + std::string(15, ' ') + "12/31/26\r\n" +
                             std::string(23, ' ') + "-------------------------------\r\n\r\n" +
                             "Criteria:  PT. RANGE  -  ALL PATIENTS\r\n" + std::string(10, ' ') +
                             "DOCTOR #2  -  DR TWO\r\n\r\n";
    // Comparing just the length of the expected heading lets the rows be checked on their own,
    // starting where it ends.
    EXPECT_EQ(out.substr(0, head.size()), head);
    // Patients 5, 10, ..., 30: three down the left, three down the right.
    const std::string rows = "2-1-5        PATIENT05, A              2-1-20       PATIENT20, A\r\n"
                             "2-1-10       PATIENT10, A              2-1-25       PATIENT25, A\r\n"
                             "2-1-15       PATIENT15, A              2-1-30       PATIENT30, A\r\n";
    // The last part of the number in front of a name is the patient number k, so patient 5 shows
    // as 5 although the master record is 6.
    EXPECT_EQ(out.substr(head.size(), rows.size()), rows);
    // 6 / 29 is 20.69%; the deleted patient does not count towards the total, since 6 of 30 would
    // give 20.00%.
    EXPECT_NE(out.find("6 PATIENTS  -  THIS REPRESENTS  20.69% OF ALL 29 PATIENTS."), std::string::npos) << out;
    ASSERT_TRUE(Drive(p, {{"What do you wish to do:", ""}}));
    EXPECT_TRUE(p.ExitsWith(0));
}

// The report ends with the printer's form feed: each code that is set, no
// NUL byte for a code of 0.
TEST(DataSearch, TheReportEndsWithTheFormFeedCodesThatAreSet)
{
    struct Case {
        int code1, code2;
        std::string ending;
    };
    // The three pairs cover no code, one code and two codes; in the last, 27 must be sent before
    // 12.
    for (const Case& c : {Case{0, 0, ""}, Case{12, 0, "\x0c"}, Case{27, 12, "\x1b\x0c"}}) {
        SCOPED_TRACE(std::to_string(c.code1) + "," + std::to_string(c.code2));
        Search s;
        qxt::Process p = s.Start([&](qx::ChainCommon& b) {
            b.FormFeedCode1 = c.code1;
            b.FormFeedCode2 = c.code2;
        });
        ASSERT_TRUE(Drive(p, SearchSteps({Criterion("DR", {"2"})})));
        const std::string out = *s.inst.ReadFile("PRINTER1");
        EXPECT_EQ(out.find('\0'), std::string::npos) << qxt::Printable(out);
        // Tying the codes to the last line of text also catches a stray character between the two;
        // with both codes 0 the line break itself ends the file.
        EXPECT_TRUE(out.ends_with("OF ALL 29 PATIENTS.\r\n" + c.ending)) << qxt::Printable(out);
        ASSERT_TRUE(Drive(p, {{"What do you wish to do:", ""}}));
        EXPECT_TRUE(p.ExitsWith(0));
    }
}

TEST(DataSearch, ListNamesThatAreNotASavedListAreRefusedAndTouchNothing)
{
    Search s;
    // One genuine saved list is present, so the comparison of files below would show if a refused
    // name had damaged it or its directory entry.
    s.inst.WriteFile("E:DBLIST", Rec("\"KEEP\"", 15));
    s.inst.WriteFile("E:KEEP", "2\r\n3\r\n");
    qxt::Process p = s.Start();
    ASSERT_TRUE(Drive(p, SearchSteps({Criterion("SX", {"F"})}, true)));
    ASSERT_TRUE(p.WaitForInput());
    ASSERT_TRUE(p.WaitFor("save this list?"));
    // Taken while the save question waits, when the report and work files are already written, so
    // later differences come from the names tried.
    const qxt::Files before = qxt::Snapshot(s.inst);
    p.Enter("Y");
    std::size_t refused = 0;
    // The names tried include the program's own data and work files, a drive prefix, a path, one
    // of 11 characters and one with a space.
    for (const char* bad : {"PMAS2", "DBLIST", "DB2", "A:PMAS", "../X", "TOOLONGNAME", "RVSM", "ZIPINDX", "KE EP"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(Drive(p, {{"Enter name for search list:", bad}}));
        ASSERT_TRUE(p.WaitForInput());
        // The output is cumulative, so the count must rise by exactly one for each name; a name
        // refused twice or accepted fails.
        EXPECT_EQ(Count(p.Output(), "INVALID FILE NAME"), ++refused);
    }
    // An empty name gives up saving and goes back to the main menu.
    ASSERT_TRUE(Drive(p, {{"Enter name for search list:", ""}, {"What do you wish to do:", ""}}));
    EXPECT_TRUE(p.ExitsWith(0));
    qxt::Files after = qxt::Snapshot(s.inst);
    qxt::Files was = before;
    // A normal exit removes the work files and chains to QXMSLT, whose double leaves its record,
    // so these names are taken out of both snapshots.
    for (const char* work : {"E/DB1", "E/DS1", "E/SEARCH1", "RECORDED.QXMSLT"}) {
        was.erase(work);
        after.erase(work);
    }
    // What remains must be identical, which covers the refused data files, KEEP and the directory.
    EXPECT_EQ(qxt::FileDifferences(was, after), "");
    p = s.Start();
    // "PMAS" at the load is no list shown, and "DEL" never reaches it.
    ASSERT_TRUE(Drive(p, {{"What do you wish to do:", "LP"}, {"Enter NAME of list file:", "PMAS"},
                           {"", "DEL"}, {"Enter NAME of list file:", ""}, {"What do you wish to do:", ""}}));
    EXPECT_TRUE(p.ExitsWith(0));
    // The snapshot names a file by drive and path, so C:PMAS is found there as C/PMAS.
    EXPECT_EQ(s.inst.ReadFile("C:PMAS"), before.at("C/PMAS"));
}

TEST(DataSearch, SavedListsAreLoadedDeletedAndTheirSlotsReused)
{
    Search s;
    // Twenty saved lists fill the directory.
    std::string dir;
    // The twenty directory records of 15 bytes are all in use, and each has a file behind it, so
    // none can be taken for a free slot.
    for (int k = 1; k <= 20; ++k) {
        dir += Rec("\"L" + std::to_string(k) + "\"", 15);
        s.inst.WriteFile("E:L" + std::to_string(k), "2\r\n");
    }
    s.inst.WriteFile("E:DBLIST", dir);
    qxt::Process p = s.Start();
    ASSERT_TRUE(Drive(p, SearchSteps({Criterion("DR", {"2"})}, true)));
    // The first attempt meets the full directory, and PMAS is refused for deletion since it is not
    // a saved list. The second attempt still finds the directory full. Deleting L7 frees a slot,
    // and the third attempt saves. That gives two messages about the full list and one refusal.
    ASSERT_TRUE(Drive(p, {{"save this list?", "Y"},
                                {"Enter name for search list:", "DRTWO"},
                                {"Enter NAME of file to delete:", "PMAS"},
                                {"Enter name for search list:", "DRTWO"},
                                {"Enter NAME of file to delete:", "L7"},
                                {"Enter name for search list:", "DRTWO"}}));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_EQ(Count(p.Output(), "THE LIST OF FILES IS FULL"), 2u);
    EXPECT_EQ(Count(p.Output(), "YOU CANNOT DELETE THAT FILE"), 1u);
    EXPECT_EQ(Count(p.Output(), "Search list saved as E:DRTWO"), 1u);
    EXPECT_TRUE(s.inst.Exists("C:PMAS"));
    EXPECT_FALSE(s.inst.Exists("E:L7"));
    // A saved list holds master record numbers, one more than the patient numbers: patients 5, 10,
    // up to 30 become 6, 11, up to 31.
    EXPECT_EQ(s.inst.ReadFile("E:DRTWO"), "6\r\n11\r\n16\r\n21\r\n26\r\n31\r\n");
    // L7 was the seventh entry, at byte 6 * 15 = 90, and the new list takes over exactly that
    // slot.
    EXPECT_EQ(s.inst.ReadFile("E:DBLIST")->substr(6 * 15, 15), Rec("\"DRTWO\"", 15));
    // Loaded again: the range is its first to last, RA narrows it.
    s.inst.DeleteFile("PRINTER1");
    // The list's name is typed in lower case here and must still be found.
    ASSERT_TRUE(Drive(p, {{"What do you wish to do:", "LP"},
                                {"Enter NAME of list file:", "drtwo"},
                                {"Is this correct?", "Y"},
                                {"What do you wish to do:", "RA"},
                                {"Enter number of FIRST Patient:", "10"},
                                {"Enter number of LAST  Patient:", "20"},
                                {"What do you wish to do:", "SC"}}));
    ASSERT_TRUE(Drive(p, Criterion("SX", {"M"})));
    ASSERT_TRUE(Drive(p, {{"SEARCH CRITERIA", ""}, {"What do you wish to do:", "SP"},
                                {"save this list?", "N"}}));
    // The range 10 to 20 leaves patients 10, 15 and 20 of the loaded list; 15 is divisible by 3
    // and so female, and the criterion M drops that patient.
    EXPECT_EQ(s.Printed(), (std::set<std::string>{"PATIENT10, A", "PATIENT20, A"}));
    EXPECT_NE(s.inst.ReadFile("PRINTER1")->find("PREVIOUS SEARCH FILE \"DRTWO\"  (10-20)"), std::string::npos);
    // "DEL" at the check removes the list and frees its slot.
    ASSERT_TRUE(Drive(p, {{"What do you wish to do:", "LP"},
                                {"Enter NAME of list file:", "DRTWO"},
                                {"Is this correct?", "DEL"},
                                {"Enter NAME of list file:", ""},
                                {"What do you wish to do:", ""}}));
    EXPECT_FALSE(s.inst.Exists("E:DRTWO"));
    // The freed slot is marked with an asterisk, so the entries after it keep their places.
    EXPECT_EQ(s.inst.ReadFile("E:DBLIST")->substr(6 * 15, 15), Rec("\"*\"", 15));
    EXPECT_TRUE(p.ExitsWith(0));
}

TEST(DataSearch, TheSortIsHandedTheListAndItsReturnKeepsTheListNotTheCriteria)
{
    Search s;
    qxt::Process p = s.Start();
    // Patients 3 to 5 are chosen so that patient 3, who is female, would drop out if the criterion
    // set next were applied before the sort.
    ASSERT_TRUE(Drive(p, {{"What do you wish to do:", "RA"},
                                {"Enter number of FIRST Patient:", "3"},
                                {"Enter number of LAST  Patient:", "5"},
                                {"What do you wish to do:", "SC"}}));
    ASSERT_TRUE(Drive(p, Criterion("SX", {"M"})));
    ASSERT_TRUE(Drive(p, {{"SEARCH CRITERIA", ""}, {"What do you wish to do:", "SL"}}));
    EXPECT_TRUE(p.ExitsWith(0));
    const auto r = s.inst.Recorded("QXSL");
    ASSERT_TRUE(r);
    // The block that reaches the sort carries this code, and the same block is passed back to QXDS
    // below.
    EXPECT_EQ(r->block.TransferCode, "DS");
    // The list is the whole range as record numbers, 4 to 6 for patients 3 to 5; the criterion M
    // has not narrowed it.
    EXPECT_EQ(s.inst.ReadFile("E:DB1"), "4\r\n5\r\n6\r\n");
    // The 4 and 6 agree with the first and last records listed in E:DB1.
    EXPECT_EQ(s.inst.ReadFile("E:DS1"), "3,4,6,\"\"\r\n");
    // The sort leaves the list reversed and chains back.
    s.inst.WriteFile("E:DB1", "6\r\n5\r\n4\r\n");
    qxt::RunOptions o;
    // Starting from the recorded block makes this run a return from the sort, not a fresh start.
    o.block = r->block;
    qxt::Process back = s.inst.Start("QXDS", o);
    // The view still shows the range 3 to 5, so the list survived the trip through the sort.
    ASSERT_TRUE(Drive(back, {{"What do you wish to do:", "VU"}, {"PT. RANGE  3 TO 5", ""}}));
    ASSERT_TRUE(Drive(back, {{"What do you wish to do:", "SP"}}));
    // The checks below need the answer to SP, and Drive returns without waiting for it.
    ASSERT_TRUE(back.WaitForInput());
    EXPECT_EQ(Count(back.Output(), "SEX"), 0u);
    // With the criteria gone, SP has nothing to search by and says so.
    EXPECT_EQ(Count(back.Output(), "THERE ARE NO CATEGORIES TO BE PRINTED."), 1u);
    // The reversed order is still on file, so coming back did not rebuild the list from the range.
    EXPECT_EQ(s.inst.ReadFile("E:DB1"), "6\r\n5\r\n4\r\n");
    back.Enter();
    EXPECT_TRUE(back.ExitsWith(0));
}

}  // namespace

namespace {

// A save stopped at any write leaves the list whole under its name, or no
// file at all; a slot naming no file is freed by the next list menu.
TEST(DataSearch, ASaveStoppedAtAnyWriteLeavesNoHalfList)
{
    // Describes one complete session; the sweep repeats it, stopping the program at a different
    // write in each run.
    qxt::FaultCase c;
    c.program = "QXDS";
    c.opts.block = qxt::PatientBlock();
    c.fixture = [](qxt::Installation& inst) {
        qxt::PatientData data(inst);
        // P0 is master record 2, so the women P1, P3 and P5 are records 3, 5 and 7, the contents
        // expected of FEM at the end.
        for (int k = 0; k < 6; ++k) data.Add({.name = "P" + std::to_string(k) + ", A", .sex = k % 2 ? "F" : "M"});
        // An older list in the directory lets each run show that an interrupted save leaves other
        // lists alone.
        inst.WriteFile("E:DBLIST", Rec("\"OLD\"", 15));
        inst.WriteFile("E:OLD", "2\r\n");
        for (const char* d : {"QXMSLT", "QXTRAP"}) inst.InstallDouble(d);
    };
    c.steps = {{"What do you wish to do:", "SC"}, {"Please enter your choice:", "SX"}, {"Enter SEX", "F"},
               {"Is this correct?", "Y"},         {"SEARCH CRITERIA", ""},            {"What do you wish to do:", "SP"},
               {"(X to Exit)", ""},               {"save this list?", "Y"},           {"Enter name for search list:", "FEM"},
               {"What do you wish to do:", ""}};
    // The check runs after each stopped session and compares its files with the reference, the
    // files of a session that was not stopped.
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        const qxt::Files files = qxt::Snapshot(*run.inst);
        // Both outcomes are accepted, no file or the full list; a file with part of the numbers is
        // not.
        if (files.count("E/FEM")) {
            EXPECT_EQ(files.at("E/FEM"), run.reference->at("E/FEM"));
        }
        EXPECT_EQ(files.at("E/OLD"), "2\r\n");
        // The list menu shows no list without its file.
        bool shown = false;
        // AvailableLists is called directly, as the list menu would use it, and needs the layer
        // and a patient block in place first.
        EXPECT_TRUE(run.inst->WithLayer([&] {
            qx::Block() = qxt::PatientBlock();
            for (const pt::ShownList& l : pt::AvailableLists()) shown = shown || l.name == "FEM";
        }));
        // This holds in both directions: a directory entry without its file must not be shown, and
        // a finished file must not be missing from the menu.
        EXPECT_EQ(shown, files.count("E/FEM") == 1);
    });
    // Guards against a sweep that passes because it found hardly any writes to interrupt.
    EXPECT_GT(sweep.writes, 3);
    EXPECT_EQ(sweep.reference.at("E/FEM"), "3\r\n5\r\n7\r\n");
}

}  // namespace
