// The clinical-data programs as a user meets them: the patient found by name
// (a stale line of a deleted patient not offered), allergies recorded, a
// treatment refused for an allergy, two recordings of treatments with the
// newest first and the link record's other characters kept, a new drug
// code, the hand-over from charge entry, and a treatment discontinued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/journal.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/clinical.h"
#include "patients/files.h"
#include "patients/newdisk.h"
#include "reflists/codeindex.h"

namespace {

namespace pt = qx::patients;
using qxt::Step;
// Shorthand for the harness function that makes one record of the stated byte length. The lengths
// used below are part of each file's layout: 40 for DRUGS, 25 for AGLST, 75 for DRGLST, 50 for
// PMAS2 and 10 for DRGLOCK. Offsets such as 2 * 75 rely on each record filling its length exactly.
constexpr auto Rec = qxt::FixedRecord;

// Builds the common block handed to the programs, starting from the patient block and changing
// what these tests depend on. The work date appears wherever a date is left empty, and the two
// form feed codes, 12 and 13, are the bytes \x0c\x0d that end each printed page in the printing
// test.
qx::ChainCommon ClinicalBlock()
{
    qx::ChainCommon b = qxt::PatientBlock();
    b.SingleUser = 2;  // shared: the locks are taken and given back
    // Month, day and year without separators: 063026 is stored in the records like this and shown
    // as 06/30/26 on screen and paper.
    b.WorkDate = "063026";
    b.FormFeedCode1 = 12;
    b.FormFeedCode2 = 13;
    return b;
}

// The shared starting state: three clinical programs installed, three patients added, one of them
// deleted again, and a drug list with its index. The members are initialised in the order they are
// declared, and data takes both inst and block, so it has to stay below them.
struct Fixture {
    qxt::Installation inst{std::vector<std::string>{"QXCD", "QXDT", "QXAG"}};
    qx::ChainCommon block = ClinicalBlock();
    qxt::PatientData data{inst, block};
    // These are record numbers, not patient numbers; PatientOfRecord converts one to the other.
    // The allergy and treatment entries store the record number, while the place in PMAS2 is
    // worked out from the patient number, so the two must not be mixed in expected values.
    long john = 0, jane = 0, ann = 0;

    Fixture()
    {
        // Doubles take the place of the programs that the clinical ones pass control to. Tests ask
        // Recorded() whether a double was started and with which block, which is how the way out
        // of a run is checked.
        for (const char* d : {"QXMSLT", "QXTRAP", "QXAC", "QXPN"}) inst.InstallDouble(d);
        // A lock file holding "0" is free. Tests compare it with this same record after a run to
        // see that the lock was given back; the lock test writes "7" to make it count as taken.
        inst.WriteFile("A:DRGLOCK", Rec("\"0\"", 10));
        // A drug's number is its place in this file: aspirin 1, penicillin 2, amoxicillin 3.
        // Typing I3 at the drug prompt therefore picks amoxicillin. The fourth record, marked with
        // asterisks, is free, so a new drug becomes number 4.
        inst.WriteFile("A:DRUGS", Rec("\"ASA    \",\"ASPIRIN\"", 40) + Rec("\"PENICIL\",\"PENICILLIN\"", 40) +
                                      Rec("\"AMOX   \",\"AMOXICILLIN\"", 40) + Rec("\"*\",\"*\"", 40));
        john = data.Add({.name = "SMITH, JOHN", .birth = "010150"});
        jane = data.Add({.name = "SMITH, JANE", .birth = "020252"});
        ann = data.Add({.name = "SMITHERS, ANN", .birth = "030353", .doctor = 2});
        // Must come before the deletion. Alphabetising afterwards would drop Jane's line, and the
        // search by name would have no stale line to pass over.
        data.Alphabetise();
        data.Delete(jane);  // its group line stays until the next alphabetising
        // The index is built last, when DRUGS already holds its records, so that its keys point at
        // drugs 1 to 3.
        data.With([] {
            pt::MakeClinicalLists();
            qx::RebuildIndex(*qx::FindCodeList("DL"));
        });
    }

    // Takes the block by value, so a test can change its own copy and the fixture's block stays
    // the same for later starts.
    qxt::Process Start(const std::string& program, qx::ChainCommon b)
    {
        qxt::RunOptions o;
        o.block = b;
        return inst.Start(program, o);
    }
    qxt::Process Start(const std::string& program) { return Start(program, block); }
    // QXDT or QXAG as QXCD hands the patient over.
    qxt::Process StartFor(const std::string& program, long rec)
    {
        // Works on a copy, so no patient is left in the fixture's block. The record number travels
        // as decimal text in TransferCode, which lets a test begin at the program's own menu
        // without searching for a patient at the front end.
        qx::ChainCommon b = block;
        b.TransferCode = std::to_string(rec);
        return Start(program, b);
    }
    std::string Pmas2Of(long rec) const
    {
        // Cuts out the patient's 50-byte record. Patient numbers start at 1, so patient 1 begins
        // at offset 0 and patient 3 at offset 100. PMAS2 has to exist, because the result of
        // ReadFile is dereferenced unchecked.
        return inst.ReadFile("E:PMAS2")->substr(static_cast<std::size_t>(pt::PatientOfRecord(rec) - 1) * 50, 50);
    }
};

// Each step waits until the program waits for input with `await` on the
// screen, then answers.
::testing::AssertionResult Drive(qxt::Process& p, const std::vector<Step>& steps)
{
    // The wait comes before the look at the screen, since a screen read earlier could be half
    // drawn. The first failing step ends the loop with nothing further typed, and the message
    // names the prompt it stood at.
    for (const Step& s : steps) {
        if (auto r = p.WaitForInput(); !r) return r << " (before \"" << s.await << "\")";
        // The text may stand anywhere on the screen, so the beginning of a prompt is enough:
        // "Press RETURN to continue" also matches the longer prompt ending in "(X to exit):".
        if (!p.screen().Contains(s.await))
            return ::testing::AssertionFailure() << "\"" << s.await << "\" is not shown:\n" << p.screen().Dump();
        p.Enter(s.line);
    }
    return ::testing::AssertionSuccess();
}

// The five answers that enter one treatment, beginning at the drug prompt. An empty prescribed
// date is recorded as the work date and an empty discontinued date as six blanks: Treatment("ASA",
// "1 TAB DAILY", "", "") ends up as 1,"063026","      ","1 TAB DAILY".
std::vector<Step> Treatment(const std::string& code, const std::string& dosage, const std::string& given,
                            const std::string& stopped)
{
    return {{"Enter Drug Code:", code},
            {"Enter Dosage & Frequency:", dosage},
            {"Enter Date Prescribed:", given},
            {"Enter Date Discontinued:", stopped},
            {"Is this correct?", "Y"}};
}

// Joins step lists in typing order. The left side is a copy that grows and is returned, so several
// lists can be chained in one expression.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Walks one patient through the front end, the allergy program and the treatment program in a
// single process, then checks the files byte by byte. The allergies have to be recorded first,
// because the refusal of AMOX later on depends on them.
TEST(ClinicalData, AllergiesThenTreatmentsRecordedNewestFirstThroughTheFrontEnd)
{
    Fixture f;
    // The ledger note's characters and the tail of the link record are set.
    const std::string tail = std::string(14, '0') + "000077" + std::string(17, '0') + "00009";
    // The tail has 14 + 6 + 17 + 5 = 42 characters: two seven-digit chain starts, both zero
    // because nothing is recorded yet, the six-digit note 000077, and a remainder ending in 00009
    // that the recordings have to carry over.
    f.data.With([&] {
        qx::ScopedRecordFile p2(pt::ClinicalFile(pt::kPmas2), pt::kPmas2Length);
        qx::WriteRecord(p2.no(), pt::PatientOfRecord(f.john), "c", {tail});
    });
    const std::string number = std::to_string(pt::PatientOfRecord(f.john));
    qxt::Process p = f.Start("QXCD");
    // The name is typed in small letters and matches by its beginning, so both SMITH and SMITHERS
    // are offered.
    ASSERT_TRUE(Drive(p, {{"Enter Patient Name or Number:", "smith"}}));
    ASSERT_TRUE(p.WaitFor("Enter the Number of the correct patient:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_TRUE(p.screen().Contains("SMITH, JOHN"));
    EXPECT_TRUE(p.screen().Contains("SMITHERS, ANN"));
    // Ann was added with doctor 2, which is the leading 2 of the number shown for her.
    EXPECT_TRUE(p.screen().Contains(" 2-1-" + std::to_string(pt::PatientOfRecord(f.ann))));
    EXPECT_FALSE(p.screen().Contains("SMITH, JANE")) << p.screen().Dump();
    // The first drug is entered by its code and the second by its place in DRUGS, where I3 is
    // amoxicillin. The empty answer ends the entry and brings up the numbered list for changes.
    ASSERT_TRUE(Drive(p, {{"Enter the Number of the correct patient:", number},
                          {"Please enter your choice:", "AG"},
                          {"A l l e r g i e s", "EN"},
                          {"Enter Drug Code:", "PENICIL"},
                          {"Enter Drug Code:", "I3"},
                          {"Enter Drug Code:", ""}}));
    EXPECT_TRUE(p.screen().Contains(" 1) PENICILLIN")) << p.screen().Dump();
    EXPECT_TRUE(p.screen().Contains(" 2) AMOXICILLIN"));
    ASSERT_TRUE(Drive(p, {{"Enter NUMBER to be changed:", ""},
                          {"Should a permanent record be made?", "Y"},
                          {"Please enter your choice:", ""},
                          // Back at the front end, the patient is asked anew.
                          {"Enter Patient Name or Number:", number},
                          {"Please enter your choice:", "DT"}}));
    ASSERT_TRUE(p.WaitFor("D r u g   T r e a t m e n t s"));
    EXPECT_TRUE(p.screen().Contains("Allergies:  PENICIL"));
    EXPECT_TRUE(p.screen().Contains("AMOX"));

    // An allergy drug is refused as a treatment; two treatments go in one
    // recording, one more in a second.
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "EN"}, {"Enter Drug Code:", "AMOX"}}));
    ASSERT_TRUE(p.WaitForInput());
    // Searched for in everything the program has sent and not on the current screen, as the
    // warning may be gone by the time the drug prompt is waiting again.
    EXPECT_NE(p.Output().find("***  WARNING  ***    PATIENT IS ALLERGIC TO THIS DRUG"), std::string::npos);
    // The refused drug leaves the program at the drug prompt, so the next treatment can start
    // there directly. The aspirin treatments from here on go into two recordings: two entries in
    // the first and one in the second.
    ASSERT_TRUE(Drive(p, Treatment("ASA", "1 TAB DAILY", "", "") + Treatment("I1", "2 X DAY", "010226", "020226") +
                             std::vector<Step>{{"Enter Drug Code:", ""},
                                               {"Enter NUMBER to be changed:", ""},
                                               {"Should a permanent record be made?", "Y"},
                                               {"Please enter your choice:", "EN"}} +
                             Treatment("ASA", "AS NEEDED", "030326", "") +
                             std::vector<Step>{{"Enter Drug Code:", ""}, {"Enter NUMBER to be changed:", ""}}));
    // The second recording must be waiting at its last question before the file is changed from
    // outside. This places the change after the program's earlier work on PMAS2 and before its
    // next write.
    ASSERT_TRUE(p.WaitForInput());
    // Meanwhile the ledger program gives the patient a note.
    std::string pmas2 = *f.inst.ReadFile("E:PMAS2");
    const std::size_t at = static_cast<std::size_t>(pt::PatientOfRecord(f.john) - 1) * 50;
    // The 1 passes over the opening quote and the 14 over the two seven-digit chain starts, which
    // leads to the six characters of the note. If the program wrote back a record it had read
    // earlier, 123456 would be lost and the comparison of PMAS2 below would fail.
    pmas2.replace(at + 1 + 14, 6, "123456");
    f.inst.WriteFile("E:PMAS2", pmas2);
    ASSERT_TRUE(Drive(p, {{"Should a permanent record be made?", "Y"}, {"Please enter your choice:", "VU"}}));
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue (X to exit):"));
    // Newest means last recorded, not latest by date: 03/03/26 stands above 06/30/26 because it
    // came with the second recording. Within one recording the typed order is kept, so 06/30/26
    // stays above 01/02/26.
    EXPECT_EQ(p.screen().Row(7), "03/03/26 -   /  /     ASPIRIN              AS NEEDED");
    EXPECT_EQ(p.screen().Row(8), "06/30/26 -   /  /     ASPIRIN              1 TAB DAILY");
    EXPECT_EQ(p.screen().Row(9), "01/02/26 - 02/02/26   ASPIRIN              2 X DAY");
    ASSERT_TRUE(Drive(p, {{"Press RETURN to continue", ""},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    const auto back = f.inst.Recorded("QXMSLT");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->block.TransferInt2, 0);

    const std::string r = std::to_string(f.john);
    // Record 1 holds the number of the next free record, 4 after records 2 and 3 were used. An
    // entry is the drug, the patient's record and the next entry: penicillin in record 2 leads to
    // record 3, and amoxicillin there ends the chain with 0.
    EXPECT_EQ(f.inst.ReadFile("E:AGLST"), Rec("4", 25) + Rec("2," + r + ",3", 25) + Rec("3," + r + ",0", 25));
    // The same arrangement with the dates and the dosage in between. The second recording took
    // record 4 and points to 2, the former start, so the chain runs 4, 2, 3 and then 0. Older
    // records are not moved or rewritten by a later recording.
    EXPECT_EQ(f.inst.ReadFile("E:DRGLST"),
              Rec("5", 75) + Rec("1,\"063026\",\"      \",\"1 TAB DAILY\"," + r + ",3", 75) +
                  Rec("1,\"010226\",\"020226\",\"2 X DAY\"," + r + ",0", 75) +
                  Rec("1,\"030326\",\"      \",\"AS NEEDED\"," + r + ",2", 75));
    // The treatment chain starts at record 4 and the allergy chain at record 2. The note written
    // meanwhile and the closing 00009 have survived both kinds of recording.
    EXPECT_EQ(f.Pmas2Of(f.john),
              Rec("\"0000004" "0000002" "123456" + std::string(17, '0') + "00009\"", 50));
    EXPECT_EQ(f.inst.ReadFile("A:DRGLOCK"), Rec("\"0\"", 10));
}

// An unknown code leads to a question for the drug's name, after which the new drug is used at
// once for the treatment being entered. The test follows it into DRUGS, the index and the
// patient's treatment chain.
TEST(ClinicalData, ANewDrugCodeIsRecordedAsTypedInTheFirstFreeRecordAndIndexed)
{
    Fixture f;
    qxt::Process p = f.StartFor("QXDT", f.john);
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "EN"}, {"Enter Drug Code:", "Zoloft"}}));
    ASSERT_TRUE(p.WaitFor("Drug Code Zoloft is not in my memory banks yet."));
    ASSERT_TRUE(Drive(p, {{"Enter Drug Name:", "SERTRALINE"}, {"Is this correct?", "Y"}}));
    // Number 4 is the record that held the asterisks. The numbers are places in the file, so the
    // index and the treatment below must both refer to 4.
    ASSERT_TRUE(p.WaitFor("THE INDEX NUMBER FOR THIS DRUG IS: 4"));
    ASSERT_TRUE(Drive(p, {{"Press RETURN when ready:", ""},
                          {"Enter Dosage & Frequency:", "HALF A TABLET"},
                          {"Enter Date Prescribed:", ""},
                          {"Enter Date Discontinued:", ""},
                          {"Is this correct?", "Y"},
                          {"Enter Drug Code:", ""},
                          {"Enter NUMBER to be changed:", ""},
                          {"Should a permanent record be made?", "Y"},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Three records of 40 bytes come before offset 120. The new record has replaced the asterisks
    // and is also the end of the file. The code keeps its small letters and is filled with a blank
    // to seven characters.
    EXPECT_EQ(f.inst.ReadFile("A:DRUGS")->substr(120), Rec("\"Zoloft \",\"SERTRALINE\"", 40));
    EXPECT_EQ(f.inst.ReadFile("A:DRGLOCK"), Rec("\"0\"", 10));
    f.data.With([&] {
        qx::IndexFile index;
        ASSERT_TRUE(index.Open(qx::CodeListFile(":DRGINDX")));
        std::vector<std::string> keys;
        for (const qx::IndexPlace& e : index.KeyOrder()) keys.push_back(e.Entry.Key + "=" + std::to_string(e.Entry.DataRecord));
        // The keys are made from the drug's name, not its code: eight characters in capitals, cut
        // or filled with blanks. SERTRALINE becomes SERTRALI, ASPIRIN gets one blank, and Zoloft
        // does not appear.
        EXPECT_EQ(keys, (std::vector<std::string>{"AMOXICIL=3", "ASPIRIN =1", "PENICILL=2", "SERTRALI=4"}));
        const auto chain = pt::ReadDrugTreatments(pt::PatientOfRecord(f.john));
        // Stops here when the chain is empty, as the next lines read its first element.
        ASSERT_EQ(chain.size(), 1u);
        EXPECT_EQ(chain[0].entry.drug, 4);
        EXPECT_EQ(chain[0].entry.dosage, "HALF A TABLET");
    });
}

// Charge entry is recognised by AC in TransferCode, with the patient's record number in
// TransferText1 after a blank. The treatment program then opens at the drug prompt without showing
// its menu first.
TEST(ClinicalData, FromChargeEntryTheEntryComesFirstAndTheWayBackIsChargeEntry)
{
    Fixture f;
    qx::ChainCommon b = f.block;
    b.TransferText1 = " " + std::to_string(f.john);
    b.TransferCode = "AC";
    qxt::Process p = f.Start("QXDT", b);
    ASSERT_TRUE(p.WaitFor("Enter Drug Code:"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_FALSE(p.screen().Contains("What do you wish to do:"));
    EXPECT_TRUE(p.screen().Contains("SMITH, JOHN"));
    // The empty drug code ends the entry and brings the menu; an empty choice there leaves the
    // program, this time to QXAC and not to the front end.
    ASSERT_TRUE(Drive(p, {{"Enter Drug Code:", ""}, {"Please enter your choice:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    const auto rec = f.inst.Recorded("QXAC");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->caller, "QXDT");
    // The patient's number has been taken out of the block before control goes back, so the next
    // program does not receive it again.
    EXPECT_EQ(rec->block.TransferText1, "");
}

TEST(ClinicalData, ALeftOverTransferText1IsNoHandOverFromChargeEntry)
{
    // An error report leaves the failing program's patient in
    // TransferText1: the patient chosen at the front end is the one shown,
    // and the way back is the front end.
    Fixture f;
    // TransferText1 names Ann, but TransferCode is not set to AC. John is then chosen at the front
    // end, so a program that followed the leftover text would show the wrong patient and fail the
    // checks below.
    qx::ChainCommon b = f.block;
    b.TransferText1 = " " + std::to_string(f.ann);
    qxt::Process p = f.Start("QXCD", b);
    ASSERT_TRUE(Drive(p, {{"Enter Patient Name or Number:", std::to_string(pt::PatientOfRecord(f.john))},
                          {"Please enter your choice:", "DT"}}));
    ASSERT_TRUE(p.WaitFor("D r u g   T r e a t m e n t s"));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_TRUE(p.screen().Contains("SMITH, JOHN")) << p.screen().Dump();
    EXPECT_FALSE(p.screen().Contains("SMITHERS, ANN"));
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", ""}, {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // Both ways out are checked: QXAC must not have been started at all, and the empty answer at
    // the front end must have led to QXMSLT.
    EXPECT_FALSE(f.inst.Recorded("QXAC"));
    EXPECT_TRUE(f.inst.Recorded("QXMSLT"));
}

// Two open treatments are recorded directly through the library, then the second is given an end
// date. Comparing the whole file shows that neither the other treatment nor the chain numbers
// changed.
TEST(ClinicalData, DiscontinuingChangesOnlyTheDateOfTheChosenTreatment)
{
    Fixture f;
    const long patient = pt::PatientOfRecord(f.john);
    f.data.With([&] {
        pt::RecordDrugTreatments(patient, {{.drug = 1, .prescribed = "010126", .discontinued = "      ", .dosage = "ONE"},
                                           {.drug = 2, .prescribed = "020126", .discontinued = "      ", .dosage = "TWO"}});
    });
    // Taken after both treatments are recorded, so the expected file differs from it by the new
    // date alone.
    const std::string before = *f.inst.ReadFile("E:DRGLST");
    qxt::Process p = f.StartFor("QXDT", f.john);
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "DC"}}));
    ASSERT_TRUE(p.WaitFor("Enter the number of the drug to be discontinued (X to exit):"));
    EXPECT_TRUE(p.screen().Contains("   2) 02/01/26 -   /  /     PENICILLIN           TWO")) << p.screen().Dump();
    // The answer 13 is not a full date and brings the same question again; 050526 is then
    // accepted. After the confirmation the list is shown anew with the new date in it.
    ASSERT_TRUE(Drive(p, {{"Enter the number of the drug to be discontinued", "2"},
                          {"Is the drug you wish to discontinue?", "Y"},
                          {"Enter date discontinued:", "13"},
                          {"Enter date discontinued:", "050526"},
                          {"Is this correct?", "Y"}}));
    ASSERT_TRUE(p.WaitFor("02/01/26 - 05/05/26"));
    ASSERT_TRUE(Drive(p, {{"Enter the number of the drug to be discontinued", "X"},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    std::string want = before;
    // Treatment 2 is in the third record, after the counter and treatment 1, hence 2 * 75. Within
    // the record, 2,"020126"," takes up 12 characters, so the six characters of the discontinued
    // date begin at offset 12.
    want.replace(2 * 75 + 12, 6, "050526");
    EXPECT_EQ(f.inst.ReadFile("E:DRGLST"), want);
}

// Here the program fills in the work date itself. It has to show the date to the user before
// asking for confirmation, and then store the same six digits.
TEST(ClinicalData, AnEmptyDiscontinueDateIsTheWorkDateShownAfterItsPrompt)
{
    Fixture f;
    const long patient = pt::PatientOfRecord(f.john);
    f.data.With([&] {
        pt::RecordDrugTreatments(patient, {{.drug = 1, .prescribed = "010126", .discontinued = "      ", .dosage = "ONE"}});
    });
    const std::string before = *f.inst.ReadFile("E:DRGLST");
    qxt::Process p = f.StartFor("QXDT", f.john);
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "DC"},
                          {"Enter the number of the drug to be discontinued", "1"},
                          {"Is the drug you wish to discontinue?", "Y"},
                          {"Enter date discontinued:", ""}}));
    // Waiting for the confirmation question makes sure the substituted date has been drawn before
    // the screen is examined.
    ASSERT_TRUE(p.WaitFor("Is this correct?"));
    const std::string work = f.block.WorkDate;
    EXPECT_TRUE(p.screen().Contains("Enter date discontinued: " + work)) << p.screen().Dump();
    ASSERT_TRUE(Drive(p, {{"Is this correct?", "Y"},
                          {"Enter the number of the drug to be discontinued", "X"},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    std::string want = before;
    // The single treatment follows the counter record, so one record of 75 bytes is passed over
    // and then the 12 characters in front of the date.
    want.replace(75 + 12, 6, work);
    EXPECT_EQ(f.inst.ReadFile("E:DRGLST"), want);
}

// Allergies as QXCD hands the patient over, recorded from the pending list.
std::vector<long> AllergyDrugs(const Fixture& f, long rec)
{
    std::vector<long> v;
    f.data.With([&] {
        // Collects the drug numbers in chain order, so a comparison with the result checks the
        // sequence as well as the contents.
        for (const auto& a : pt::ReadAllergies(pt::PatientOfRecord(rec))) v.push_back(a.entry.drug);
    });
    return v;
}

// Covers the limit of ten pending allergies from both sides: the tenth entry ends the questions
// without an empty answer, and later changes may fill a freed place but not make an eleventh.
TEST(ClinicalData, TheTenthPendingEntryEndsTheEntryAndChangesKeepTheListWithinTen)
{
    Fixture f;
    std::string drugs;
    // Replaces the fixture's three drugs with twelve and leaves the index as it was. The steps
    // therefore name drugs by number, such as I11, or by code, such as D12, and not by drug name.
    for (int k = 1; k <= 12; ++k) drugs += Rec("\"D" + std::to_string(k) + "\",\"DRUG " + std::to_string(k) + "\"", 40);
    f.inst.WriteFile("A:DRUGS", drugs);
    qxt::Process p = f.StartFor("QXAG", f.john);
    std::vector<Step> steps = {{"Please enter your choice:", "EN"}};
    for (int k = 1; k <= 10; ++k) steps.push_back({"Enter Drug Code:", "I" + std::to_string(k)});
    ASSERT_TRUE(Drive(p, steps));
    ASSERT_TRUE(p.WaitForInput());
    ASSERT_TRUE(p.screen().Contains("Enter NUMBER to be changed:")) << p.screen().Dump();
    EXPECT_EQ(p.screen().Row(16), "10) DRUG 10");
    // From the list 1 to 10, deleting place 3 leaves nine entries: 1, 2, 4 to 10. Place 10 is then
    // the first free one and takes drug 11 without asking whether it is the one to change. Place 1
    // becomes drug 12, and the N at place 2 leaves that entry alone.
    ASSERT_TRUE(Drive(p, {{"Enter NUMBER to be changed:", "11"},  // no room: the list again
                          {"Enter NUMBER to be changed:", "3"},
                          {"Is this the one you wish to CHANGE?", "Y"},
                          {"Enter Drug Code:", "DEL"},
                          {"Enter NUMBER to be changed:", "10"},
                          {"Enter Drug Code:", "I11"},
                          {"Enter NUMBER to be changed:", "1"},
                          {"Is this the one you wish to CHANGE?", "Y"},
                          {"Enter Drug Code:", "D12"},
                          {"Enter NUMBER to be changed:", "2"},
                          {"Is this the one you wish to CHANGE?", "N"},
                          {"Enter NUMBER to be changed:", ""},
                          {"Should a permanent record be made?", "Y"},
                          {"Please enter your choice:", "VU"}}));
    ASSERT_TRUE(p.WaitFor("Press RETURN to continue (X to exit):"));
    // Entries are shown two to a row, so the first row holds the first two of the list.
    EXPECT_EQ(p.screen().Row(7), "          DRUG 12                                 DRUG 2");
    ASSERT_TRUE(Drive(p, {{"Press RETURN to continue", ""},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    // The recorded chain has the order of the pending list after the changes: 12 in place of 1, no
    // 3, and 11 at the end.
    EXPECT_EQ(AllergyDrugs(f, f.john), (std::vector<long>{12, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// With the lock taken, the answer Y must not write anything. The user gets a message and the same
// question again, and can then give up with N.
TEST(ClinicalData, ARecordingThatCannotHaveTheLockWritesNothingAndAsksAgain)
{
    Fixture f;
    f.inst.WriteFile("A:DRGLOCK", Rec("\"7\"", 10));
    // Taken after the lock file has been set to "7", so the comparison also shows that the other
    // holder's lock was left in place.
    const auto before = qxt::Snapshot(f.inst);
    qxt::Process p = f.StartFor("QXAG", f.john);
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "EN"},
                          {"Enter Drug Code:", "I1"},
                          {"Enter Drug Code:", ""},
                          {"Enter NUMBER to be changed:", ""},
                          {"Should a permanent record be made?", "Y"}}));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_NE(p.Output().find("UNSUCCESSFUL ACCESS TO PATIENT FILES."), std::string::npos);
    ASSERT_TRUE(Drive(p, {{"Should a permanent record be made?", "N"},
                          {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
    qxt::Files after = qxt::Snapshot(f.inst);
    // This file comes from the double started on leaving, not from the recording, and has to be
    // removed before the two sets of files are compared.
    after.erase("RECORDED.QXMSLT");
    EXPECT_EQ(qxt::FileDifferences(before, after), "");
}

// Repeats one recording of two allergies, killing the program at a different write each time.
// AGLST and PMAS2 change together, so after recovery both must be from before the recording or
// both from after it.
TEST(ClinicalData, ARecordingStoppedAtAnyWriteIsWholeOrNotThere)
{
    qxt::FaultCase c;
    c.program = "QXAG";
    c.opts.block = ClinicalBlock();
    // The fixture for each run is built later, inside the harness, so the record number cannot be
    // read from it here. The first patient added gets record 2, as the expected AGLST at the end
    // also shows.
    c.opts.block->TransferCode = "2";
    c.programs = std::vector<std::string>{"QXAG"};
    // Builds the files on the installation it is given, with the single patient and the empty
    // lists the recording starts from.
    c.fixture = [](qxt::Installation& inst) {
        for (const char* d : {"QXCD", "QXTRAP"}) inst.InstallDouble(d);
        inst.WriteFile("A:DRGLOCK", Rec("\"0\"", 10));
        inst.WriteFile("A:DRUGS", Rec("\"ASA    \",\"ASPIRIN\"", 40) + Rec("\"PENICIL\",\"PENICILLIN\"", 40));
        qxt::PatientData data(inst, ClinicalBlock());
        data.Add({.name = "SMITH, JOHN"});
        data.With([] { pt::MakeClinicalLists(); });
    };
    // The last step leaves the menu after the recording, so an undisturbed run reaches its end and
    // can supply the reference files.
    c.steps = {{"Please enter your choice:", "EN"}, {"Enter Drug Code:", "I1"}, {"Enter Drug Code:", "I2"},
               {"Enter Drug Code:", ""},           {"Enter NUMBER to be changed:", ""},
               {"Should a permanent record be made?", "Y"}, {"Please enter your choice:", ""}};
    const qxt::FaultSweep sweep = qxt::RunAtEveryWrite(c, qxt::Fault::kKill, [](const qxt::FaultRun& run) {
        // What the next take of the lock does with a journal left behind.
        const qx::ChainCommon saved = qx::Block();
        // Does in this process what a later program would do: takes the lock, then finishes the
        // journal found with it. The files are compared after this step because a kill may leave a
        // recording half written until then.
        EXPECT_TRUE(run.inst->WithLayer([] {
            qx::Block() = ClinicalBlock();
            qx::FinishJournal(qx::LockJournal(pt::kClinicalLock));
        }));
        // The block is shared by the whole test process, so the value saved above is put back
        // before the next run is examined.
        qx::Block() = saved;
        const qxt::Files now = qxt::Snapshot(*run.inst);
        // AGLST decides which state the run is compared with. A new AGLST requires the new PMAS2
        // and an old one the old PMAS2, so a chain start pointing at entries that were not kept
        // would be noticed.
        const qxt::Files& want = now.at("E/AGLST") == run.reference->at("E/AGLST") ? *run.reference : *run.before;
        EXPECT_EQ(now.at("E/AGLST"), want.at("E/AGLST"));
        EXPECT_EQ(now.at("E/PMAS2"), want.at("E/PMAS2"));
    });
    // Without a single write the check above would not have run and the test would prove nothing.
    EXPECT_GT(sweep.writes, 0);
    // Makes sure the undisturbed run really recorded both drugs: aspirin in record 2 leading to
    // penicillin in record 3, with 4 as the next free record.
    EXPECT_EQ(sweep.reference.at("E/AGLST"), Rec("4", 25) + Rec("1,2,3", 25) + Rec("2,2,0", 25));
}

// Compares whole printed pages byte by byte, for both programs and for two printings in one run.
TEST(ClinicalData, PrintedAllergiesAndTreatments)
{
    Fixture f;
    const long patient = pt::PatientOfRecord(f.john);
    f.data.With([&] {
        // Three allergies fill one line with two names and leave aspirin alone on the next, so the
        // odd last entry is covered too. They print in the order given here.
        pt::RecordAllergies(patient, {{.drug = 2}, {.drug = 3}, {.drug = 1}});
        pt::RecordDrugTreatments(patient, {{.drug = 1, .prescribed = "010126", .discontinued = "020126", .dosage = "ONE"}});
    });
    // The patient's part of the heading is the same for both programs. Each case adds its own
    // title before it, underlined to the title's length: 17 dashes for the allergies and 41 for
    // the treatments.
    const std::string head = std::string(4, ' ') + "Patient # 1-1-1" + std::string(11, ' ') + "SMITH, JOHN\r\n" +
                             std::string(30, ' ') + "1 MAIN ST\r\n\r\n\r\n\r\n";
    struct Case {
        const char* program;
        std::string printed;
    };
    const Case cases[] = {
        {"QXAG", std::string(30, ' ') + "A l l e r g i e s" + std::string(13, ' ') + "Date: 06/30/26\r\n" +
                     std::string(30, ' ') + std::string(17, '-') + "\r\n\r\n" + head + std::string(10, ' ') +
                     "PENICILLIN" + std::string(30, ' ') + "AMOXICILLIN\r\n" + std::string(10, ' ') + "ASPIRIN\r\n\x0c\x0d"},
        {"QXDT", std::string(17, ' ') + "D r u g   T r e a t m e n t   R e c o r d" + std::string(7, ' ') +
                     "Date: 06/30/26\r\n" + std::string(17, ' ') + std::string(41, '-') + "\r\n\r\n" + head +
                     std::string(70, '=') + "\r\n   Date                  Drug Name             Dosage & Frequency\r\n" +
                     std::string(70, '=') + "\r\n\r\n    01/01/26 - 02/01/26   ASPIRIN              ONE\r\n\x0c\x0d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Clears the pages of the previous program, which would otherwise stand in front of this
        // one's in the comparison.
        f.inst.DeleteFile("PRINTER1");
        qxt::Process p = f.StartFor(c.program, f.john);
        ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "PR"}}));
        ASSERT_TRUE(p.WaitForInput());
        EXPECT_TRUE(p.screen().Contains("P l a c e   P a p e r   I n   P r i n t e r.")) << p.screen().Dump();
        EXPECT_TRUE(p.screen().Contains("  T u r n   P r i n t e r   O N   L I N E."));
        // The paper prompt must be answered the first time; the second PR goes straight back to
        // the menu. That is why the expected file holds the same page twice.
        ASSERT_TRUE(Drive(p, {{"P r e s s   R E T U R N   W h e n   R e a d y : ", ""},
                              {"Please enter your choice:", "PR"},  // asked once a run
                              {"Please enter your choice:", ""},
                              {"Enter Patient Name or Number:", ""}}));
        ASSERT_TRUE(p.ExitsWith(0));
        EXPECT_EQ(f.inst.ReadFile("PRINTER1"), c.printed + c.printed);
    }
}

// The screen has room for fifteen allergies, but the refusal must take account of the whole chain.
TEST(ClinicalData, EveryAllergyIsCheckedThoughOnlyFifteenPlacesAreShown)
{
    Fixture f;
    const long patient = pt::PatientOfRecord(f.john);
    f.data.With([&] {
        // The oldest allergy (aspirin) is the 61st entry of the chain.
        pt::RecordAllergies(patient, {{.drug = 1}});
        // Each call is a recording of its own and goes in front of the chain, so aspirin moves to
        // place 61. The last pass, k = 59, adds drug 3 and the one before it drug 2, which is why
        // AMOX and then PENICIL are shown first.
        for (int k = 0; k < 60; ++k) pt::RecordAllergies(patient, {{.drug = k % 2 == 0 ? 2 : 3}});
    });
    qxt::Process p = f.StartFor("QXDT", f.john);
    ASSERT_TRUE(Drive(p, {{"Please enter your choice:", "EN"}, {"Enter Drug Code:", "ASA"}}));
    ASSERT_TRUE(p.WaitForInput());
    EXPECT_NE(p.Output().find("PATIENT IS ALLERGIC TO THIS DRUG"), std::string::npos);
    EXPECT_EQ(p.screen().Text(5, 69, 6), "(more)");
    EXPECT_EQ(p.screen().Text(3, 37, 7), "AMOX   ");  // newest first
    EXPECT_EQ(p.screen().Text(4, 37, 7), "PENICIL");
    // The refused drug must not get as far as the dosage question.
    EXPECT_FALSE(p.screen().Contains("Enter Dosage & Frequency:"));
    ASSERT_TRUE(Drive(p, {{"Enter Drug Code:", ""}, {"Please enter your choice:", ""},
                          {"Enter Patient Name or Number:", ""}}));
    ASSERT_TRUE(p.ExitsWith(0));
}

}  // namespace
