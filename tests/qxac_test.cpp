// Charge entry, first stage: the patient, the claim screen with a provider
// added on the spot, the diagnoses, and the hand-over to the second stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charges/claim.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "reflists/codeindex.h"

namespace {

namespace ch = qx::charges;
namespace pt = qx::patients;
// Pads the text out to a record of the given length, so joined calls lay down consecutive records
// of a random-access file.
constexpr auto Rec = qxt::FixedRecord;

qx::ChainCommon StationBlock(const std::string& station)
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;
    b.TerminalNumber = station;
    b.DoctorCount = 1;
    return b;
}

// Members are built in declaration order, and data takes inst and block, so both must stay
// declared above it. The body then writes files, builds indexes and adds the patient through data.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXAC"}};
    qx::ChainCommon block;
    qxt::PatientData data;
    long smith = 0;

    explicit Fixture(const std::string& station = "2") : block(StationBlock(station)), data(inst, block)
    {
        // These programs are replaced by doubles, so a test can ask Recorded what block QXAC
        // handed over without the real program running.
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAC2", "ORVANTES"}) inst.InstallDouble(d);
        // Record position is the index number typed at the prompts: I3 picks the third record,
        // 786.50. The codes are stored seven characters wide, trailing blanks included, and the
        // tests compare them that way.
        inst.WriteFile("A:ICD", Rec("\"250.00 \",\"DIABETES\"", 42) + Rec("\"401.9  \",\"HYPERTENSION\"", 42) +
                                    Rec("\"786.50 \",\"CHEST PAIN\"", 42));
        for (const char* l : {"A:PRVLOCK", "A:ICDLOCK", "A:PMSLOCK"}) inst.WriteFile(l, Rec("\"0\"", 10));
        // The code index is built from A:ICD, so that file must be written first. No provider file
        // is made, only its empty index, which is why the first provider added gets number 1.
        // EXPECT is used because ASSERT cannot return from a constructor.
        EXPECT_TRUE(inst.WithLayer([] {
            qx::RebuildIndexFiles(*qx::FindCodeList("IC"), "A:ICD", "A:ICDINDX");
            qx::CreateEmptyIndexFile("A:PRVINDX");
        }));
        // The company and fee schedule reappear in the hand-over: BC as TransferText1, and A as
        // the last character of TransferText3 and of the claim.
        qxt::NewPatient s{.name = "SMITH, JOHN", .birth = "010150", .feeSchedule = 'A'};
        s.policies = {{.company = "BC", .number = "POL123"}};
        s.insured1 = qxt::InsuredSpec{.name = "SAME"};
        smith = data.Add(s);
        // Two permanent diagnoses: ":ICD" 1 and 2.
        inst.WriteFile("D:DXLIST", Rec("1," + std::to_string(smith) + ",2", 25) + Rec("2," + std::to_string(smith) + ",0", 25));
        // Points the patient at the head of the diagnosis chain: record 1 holds code 1 and leads
        // to record 2, which holds code 2 and ends the chain with 0. Reading the record first
        // keeps its other fields as Add left them.
        data.With([&] {
            pt::PatientMaster m;
            pt::PatientRecord r = m.Read(smith).record;
            r.SetNumber(&pt::PatientRecord::dxList, 1);
            m.Write(smith, r);
        });
    }

    // The block is read at the time of the call, so a test may change f.block after construction
    // and before Start.
    qxt::Process Start() { return inst.Start("QXAC", {.args = {}, .block = block}); }
    // The number the operator types is one less than the record number: record 2 would be patient
    // 1.
    std::string Number() const { return std::to_string(smith - 1); }
};

// The read has to run inside With, so its result comes out through the captured w. The station
// must be the one the fixture was built with, since the work is kept by station.
std::optional<ch::ChargeWork> Work(const Fixture& f, const std::string& station)
{
    std::optional<ch::ChargeWork> w;
    f.data.With([&] { w = ch::ReadChargeWork(station); });
    return w;
}

// The first diagnosis asked for is #3 because two are already recorded; an empty answer at #4 ends
// the list.
TEST(ChargeEntry, AVisitWithANewProviderACommentAndAThirdDiagnosis)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name or Number:", "SMITH"},
                                {"Is this the correct patient? (Y/N/YB)", "Y"},
                                {"Enter Number to be Changed:", "5"},
                                {"INDEX NUMBER of Referring Physician:", "I0"},
                                {"Enter Name of Referring Physician or Facility:", "Dr. Ray Ames"},
                                {"Enter Address:", "9 OAK ST"},
                                {"Enter Provider #:", "P77"},
                                {"Is this correct?", "Y"},
                                {"Press RETURN to continue:", ""},
                                {"Enter Number to be Changed:", "20"},
                                {"Enter any additional comment:", "SEEN AFTER HOURS"},
                                {"Enter Number to be Changed:", ""},
                                {"Should changes be made PERMANENT?", "Y"},
                                {"Enter Diagnosis #3 ICD CODE # (or INDEX #):", "I3"},
                                {"Enter Diagnosis #4 ICD CODE # (or INDEX #):", ""}}))
        << p.Report();
    // The pick list double chooses nothing: entry ends.
    ASSERT_TRUE(qxt::Follow(p, {{"Should these diagnoses be made PERMANENT?", "Y"}})) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();

    const auto rec = f.inst.Recorded("QXAC2");
    ASSERT_TRUE(rec);
    // TransferCode carries the record number while CurrentPatient carries the patient number, one
    // lower. Mixing them up would select the neighbouring patient.
    EXPECT_EQ(rec->block.TransferCode, std::to_string(f.smith));
    EXPECT_EQ(rec->block.TransferText1, "BC");
    EXPECT_EQ(rec->block.TransferText3.size(), 207u);
    EXPECT_EQ(rec->block.TransferText3.back(), 'A');
    EXPECT_EQ(rec->block.TransferInt3, 3);
    EXPECT_EQ(rec->block.TransferInt4, 1);
    EXPECT_EQ(rec->block.CurrentPatient, f.Number());

    const auto w = Work(f, "2");
    ASSERT_TRUE(w);
    // Both flags are 0 in the YB test, where nothing is edited, so 1 here reflects the edits and
    // the Y answers.
    EXPECT_EQ(w->permanent, 1);
    EXPECT_EQ(w->changed, 1);
    EXPECT_EQ(w->referrer, 1);
    ASSERT_EQ(w->claim.size(), ch::kHandOverLength);
    // The comment sits at offsets 91 to 120 of the claim: 16 characters typed, then 14 blanks to
    // fill the field.
    EXPECT_EQ(w->claim.substr(91, 30), "SEEN AFTER HOURS              ");
    EXPECT_EQ(w->claim.back(), 'A');
    ASSERT_EQ(w->diagnoses.size(), 3u);
    EXPECT_EQ(w->diagnoses[2].code, "786.50 ");
    EXPECT_EQ(w->diagnoses[2].index, 3);
    EXPECT_EQ(w->diagnoses[2].listed, 1);

    // Comparing the whole file proves that exactly one 65-byte record was added. The name was
    // typed in mixed case and is stored in capitals.
    EXPECT_EQ(f.inst.ReadFile("A:PROVIDER"), Rec("\"DR. RAY AMES\",\"9 OAK ST\",\"P77\"", 65));
    // The lock record is back at 0, so the provider lock was released after the add.
    EXPECT_EQ(f.inst.ReadFile("A:PRVLOCK"), Rec("\"0\"", 10));
}

// YB goes straight to the hand-over: no claim screen and no diagnosis prompt appears in the steps,
// and the claim must equal the one stored with the patient.
TEST(ChargeEntry, YBHandsTheRecordedClaimOverUnchanged)
{
    Fixture f("1");
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name or Number:", f.Number()},
                                {"Is this the correct patient? (Y/N/YB)", "YB"}}))
        << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    const auto w = Work(f, "1");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->permanent, 0);
    EXPECT_EQ(w->changed, 0);
    EXPECT_EQ(w->claim, f.data.Dates(f.smith).claim);
    EXPECT_EQ(w->diagnoses.size(), 2u);
}

TEST(ChargeEntry, AnEmptyNameOrAnEscAddsNoProvider)
{
    Fixture f;
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name or Number:", f.Number()},
                                {"Is this the correct patient? (Y/N/YB)", "Y"},
                                {"Enter Number to be Changed:", "7"},
                                {"INDEX NUMBER of Hospital or Other Facility:", "0"},
                                {"Enter Name of Referring Physician or Facility:", ""},
                                {"Enter Number to be Changed:", ""}}))
        << p.Report();
    // The fixture creates only the provider index and lock, so the file's absence shows that no
    // record was written.
    EXPECT_FALSE(f.inst.Exists("A:PROVIDER"));
}

TEST(ChargeEntry, ADeletedPatientsNumberIsNotFound)
{
    Fixture f;
    const long gone = f.data.Add({.name = "GONE, AL"});
    f.data.Delete(gone);
    qxt::Process p = f.Start();
    ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name or Number:", std::to_string(gone - 1)}})) << p.Report();
    // Waiting for the next input request lets the message and the repeated prompt arrive before
    // they are checked.
    ASSERT_TRUE(p.WaitForInput()) << p.Report();
    EXPECT_NE(p.Output().find("Sorry, Patient " + std::to_string(gone - 1) + " does not exist"), std::string::npos)
        << p.Report();
    EXPECT_TRUE(p.screen().Contains("Enter Patient Name or Number:")) << p.Report();
    EXPECT_EQ(p.Output().find("Is this the correct patient?"), std::string::npos);
}

// The limit is seven: two recorded diagnoses plus the five prompts #3 to #7. The question about
// permanence must then follow without an empty entry to end the list. The repeated I1 also shows
// that duplicate codes are accepted.
TEST(ChargeEntry, NoEighthDiagnosisIsAsked)
{
    Fixture f;
    qxt::Process p = f.Start();
    std::vector<qxt::Step> steps = {{"Enter Patient Name or Number:", f.Number()},
                                    {"Is this the correct patient? (Y/N/YB)", "Y"},
                                    {"Enter Number to be Changed:", ""}};
    for (int n = 3; n <= 7; ++n) steps.push_back({"Enter Diagnosis #" + std::to_string(n), "I1"});
    steps.push_back({"Should these diagnoses be made PERMANENT?", "N"});
    ASSERT_TRUE(qxt::Follow(p, steps)) << p.Report();
    ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
    EXPECT_EQ(p.Output().find("Enter Diagnosis #8"), std::string::npos);
    const auto w = Work(f, "2");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->diagnoses.size(), 2u);  // "N": the recorded list
    EXPECT_EQ(w->permanent, 0);
}

}  // namespace

namespace {

// An empty answer at the patient prompt leads to the end-of-task menu, where each typed code must
// end in the expected double.
TEST(ChargeEntry, TheEndOfTaskMenuChecksCodesAsTheSelectionListDoes)
{
    struct Case {
        std::string typed;
        std::string reached;  // the double that runs next
    };
    const std::vector<Case> cases = {
        {"PL", "QXPL"},    // authorised: chained
        {"DI", "QXMSLT"},  // a terminal-1 code on station 2
        {"P", "QXMSLT"},   // no whole code
        {"PP", "QXTRAP"},  // not installed: the error report names it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Fixture f;
        f.inst.InstallDouble("QXPL");
        // No patient is chosen in this run, so the name looked for in the output can only come
        // from the block's current patient.
        f.block.CurrentPatient = f.Number();
        qxt::Process p = f.Start();
        ASSERT_TRUE(qxt::Follow(p, {{"Enter Patient Name or Number:", ""}, {"Please enter your choice:", c.typed}}))
            << p.Report();
        ASSERT_TRUE(p.ExitsWith(0)) << p.Report();
        EXPECT_TRUE(p.Output().find("SMITH, JOHN") != std::string::npos);
        const auto rec = f.inst.Recorded(c.reached);
        ASSERT_TRUE(rec) << p.Report();
        if (c.reached == "QXTRAP") {
            EXPECT_NE(rec->missing.find("QXPP"), std::string::npos) << rec->missing;
        }
    }
}

}  // namespace
