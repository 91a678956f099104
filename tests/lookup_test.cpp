// Finding a patient by name as a program's user meets it (through the
// search probe): the alphabetised lists and the patients added since,
// pages, the keys of each kind, and numbers deleted or reused since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/lookup.h"

namespace {

namespace pt = qx::patients;
using qxt::PatientData;

struct Lookup {
    qxt::Installation inst{std::vector<std::string>{}};
    PatientData data{inst};
    Lookup() { inst.InstallTestProgram("SEARCHPROBE"); }
    qxt::Process Search(const std::string& key) const
    {
        return inst.Start("SEARCHPROBE", {.args = {key}, .block = qxt::PatientBlock()});
    }
    long Add(const std::string& name, const std::string& birth = "010170", int doctor = 1)
    {
        return data.Add({.name = name, .birth = birth, .doctor = doctor});
    }
};

// The answer the search gave, once the probe ended.
std::string Result(qxt::Process& p)
{
    EXPECT_TRUE(p.WaitFor("RESULT=")) << p.Report();
    EXPECT_TRUE(p.ExitsWith(0));
    const std::string row = p.screen().Row(22);
    const auto bar = row.find('|');
    return bar == std::string::npos ? row : row.substr(7, bar - 7);
}

// The patient numbers listed on the screen, in order.
std::vector<long> Listed(const qxt::Screen& s)
{
    std::vector<long> v;
    for (int row = 5; row < 18; ++row) {
        const std::string number = s.Text(row, 19, 10);
        const auto dash = number.rfind('-');
        if (dash == std::string::npos) continue;
        v.push_back(std::stol(number.substr(dash + 1)));
    }
    return v;
}

TEST(NameSearch, ListsTheAlphabetisedAndTheAddedPatientsAndTakesANumber)
{
    Lookup l;
    l.Add("SMITH, ZOE");                     // patient 1
    l.Add("JONES, AMY");                     // 2
    l.Add("SMITH, ADAM", "020280", 3);       // 3
    l.data.Alphabetise();
    l.Add("SMITH, BOB");                     // 4, after the lists were made
    l.Add("SMYTHE, AL");                     // 5
    qxt::Process p = l.Search("SMITH");
    ASSERT_TRUE(p.WaitFor("Enter the Number of the correct patient:")) << p.Report();
    EXPECT_EQ(Listed(p.screen()), (std::vector<long>{3, 1, 4})) << p.Report();
    EXPECT_EQ(p.screen().Text(5, 19, 5), " 3-1-");
    EXPECT_EQ(p.screen().Text(5, 31, 30), "SMITH, ADAM           02/02/80");
    p.Enter("4");
    EXPECT_EQ(Result(p), "4");
}

TEST(NameSearch, OneMatchIsTakenAtOnceAndNoneIsReported)
{
    Lookup l;
    l.Add("SMITH, ZOE");
    l.data.Alphabetise();
    qxt::Process one = l.Search("SMITH");
    EXPECT_EQ(Result(one), "1");
    qxt::Process none = l.Search("BROWN");
    ASSERT_TRUE(none.WaitFor("RESULT=")) << none.Report();
    EXPECT_TRUE(none.Output().find("Sorry, Patient BROWN does not exist") != std::string::npos);
    EXPECT_EQ(Result(none), "");
}

TEST(NameSearch, TheFourteenthMatchIsOnPageTwo)
{
    Lookup l;
    for (char c = 'A'; c < 'A' + 10; ++c) l.Add(std::string("SMITH, ") + c);
    l.data.Alphabetise();
    for (char c = 'K'; c < 'K' + 4; ++c) l.Add(std::string("SMITH, ") + c);
    qxt::Process p = l.Search("SMITH");
    ASSERT_TRUE(p.WaitFor("Enter the Number of the correct patient:")) << p.Report();
    EXPECT_EQ(Listed(p.screen()).size(), 13u);
    p.Enter("");
    // The 14th alone on the next page is taken at once.
    EXPECT_EQ(Result(p), "14");
}

TEST(NameSearch, XLeavesWithoutAPatient)
{
    Lookup l;
    l.Add("SMITH, A");
    l.Add("SMITH, B");
    qxt::Process p = l.Search("SMITH");
    ASSERT_TRUE(p.WaitFor("Enter the Number of the correct patient:")) << p.Report();
    p.Enter("X");
    EXPECT_EQ(Result(p), "");
}

// Each key's group, upper and lower case alike; a key that is no letter
// searches only the patients added since the lists.
TEST(NameSearch, KeysFindTheirGroupOrOnlyTheAddedPatients)
{
    Lookup l;
    const long xavier = pt::PatientOfRecord(l.Add("XAVIER, ANN"));
    const long ford = pt::PatientOfRecord(l.Add("FORD, EVE"));
    l.data.Alphabetise();
    const long nine = pt::PatientOfRecord(l.Add("9TAILS, FOX"));
    const struct {
        std::string key;
        long patient;
    } rows[] = {{"xavier", xavier}, {"XAV", xavier}, {"F", ford}, {"fo", ford}, {"9", nine}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        qxt::Process p = l.Search(r.key);
        EXPECT_EQ(Result(p), std::to_string(r.patient));
    }
}

TEST(NameSearch, DeletedAndReusedNumbersAreNoMatch)
{
    Lookup l;
    l.Add("SMITH, ONE");                     // 1
    const long old = l.Add("SMITH, OLD");    // 2, deleted and reused below
    l.Add("SMITH, TWO");                     // 3
    l.Add("SMITH, GONE");                    // 4, deleted
    l.data.Alphabetise();
    l.data.Delete(old);
    l.data.Delete(5);
    EXPECT_EQ(l.Add("JONES, NEW"), old);
    qxt::Process p = l.Search("SMITH");
    ASSERT_TRUE(p.WaitFor("Enter the Number of the correct patient:")) << p.Report();
    EXPECT_EQ(Listed(p.screen()), (std::vector<long>{1, 3})) << p.Report();
    // A typed number of a deleted patient is refused and asked again.
    p.Enter("4");
    ASSERT_TRUE(p.WaitFor("Sorry, Patient 4 does not exist")) << p.Report();
    p.Enter("X");
    EXPECT_EQ(Result(p), "");
    // The reused number is found under its new name through its group line.
    qxt::Process jones = l.Search("JONES");
    EXPECT_EQ(Result(jones), std::to_string(pt::PatientOfRecord(old)));
}

// Lines of a group file that name no patient of the master (past its end,
// no number, a header ahead of the file) are passed over.
TEST(NameSearch, LinesNamingNoPatientArePassedOver)
{
    Lookup l;
    l.Add("SMITH, ONE");
    l.data.Alphabetise();
    const std::string good = *l.inst.ReadFile("F:S");
    l.inst.WriteFile("F:S", qxt::FixedRecords({"\"SMITH, GHOST           01/01/70 199999\"",
                                               "\"SMITH, NOBODY         01/01/70 1 abc \""},
                                              41) +
                                good);
    pt::PmasHeader h = l.data.Header();
    h.pmas += 5;  // records the file does not hold
    l.data.WriteHeader(h);
    qxt::Process p = l.Search("SMITH");
    EXPECT_EQ(Result(p), "1");
}

TEST(NameSearch, WithoutControlTheMasterIsScanned)
{
    Lookup l;
    l.Add("SMITH, ONE");
    l.Add("SMITH, TWO");
    l.data.Alphabetise();
    ASSERT_TRUE(l.inst.DeleteFile("F:CONTROL"));
    qxt::Process p = l.Search("SMITH, T");
    EXPECT_EQ(Result(p), "2");
}

TEST(NameSearch, TheDuplicateCheckMatchesWholeNamesInPagesOfFiveLeavingOneOut)
{
    Lookup l;
    for (int k = 0; k < 7; ++k) l.Add("SMITH, ANN");
    l.Add("SMITH, ANNE");
    l.data.Alphabetise();
    l.Add("smith, ann");
    std::vector<std::size_t> pages;
    l.data.With([&] {
        auto search = pt::DuplicateSearch("SMITH, ANN", pt::RecordOfPatient(3));
        for (auto page = search->NextPage(); !page.empty(); page = search->NextPage()) pages.push_back(page.size());
    });
    EXPECT_EQ(pages, (std::vector<std::size_t>{5, 2}));
}

TEST(PatientNumber, DisplayFormAndCheck)
{
    EXPECT_EQ(pt::PatientDisplayNumber(1, 1, 523), "1-1-523");
    EXPECT_EQ(pt::PatientNumberText(12, 2, 7), "Patient # 12-2-7");
    Lookup l;
    l.Add("A, A");
    l.Add("B, B");
    l.data.Delete(3);
    l.data.With([&] {
        EXPECT_TRUE(pt::PatientNumberExists(1));
        EXPECT_FALSE(pt::PatientNumberExists(2)) << "deleted";
        EXPECT_FALSE(pt::PatientNumberExists(3)) << "past the next-free record";
        EXPECT_FALSE(pt::PatientNumberExists(0));
    });
}

}  // namespace
