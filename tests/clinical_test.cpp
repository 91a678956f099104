// The drug-treatment and allergy chains as the patient library records and
// walks them: exact bytes of two recordings, the heads replaced alone, and
// walks over damaged links that end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/recfile.h"
#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/clinical.h"
#include "patients/files.h"

namespace {

namespace pt = qx::patients;
// Gives a record's text at its full length in bytes, so joined calls spell out a whole expected
// file.
constexpr auto Rec = qxt::FixedRecord;

// Reduces a chain to its drug numbers in walk order, so that one comparison checks both membership
// and order.
std::vector<long> DrugsOf(const std::vector<pt::ChainEntry<pt::DrugTreatment>>& chain)
{
    std::vector<long> v;
    for (const auto& e : chain) v.push_back(e.entry.drug);
    return v;
}

TEST(ClinicalChains, TwoRecordingsPutTheNewestFirstAndKeepTheRestOfTheLinkRecord)
{
    qxt::Installation inst(std::vector<std::string>{});
    qxt::PatientData data(inst);
    const long rec = data.Add({.name = "SMITH, JOHN"});
    const long other = data.Add({.name = "JONES, ANN"});
    // The two numbers differ by one: a patient's record number is the patient number plus 1. Chain
    // entries hold the record number, while the link file is addressed by the patient number.
    const long patient = pt::PatientOfRecord(rec);
    // The ledger note's characters 15-20 and the tail are not the chains'.
    std::string links = std::string(14, '0') + "000123" + std::string(17, '0') + "45678";
    // The link record is written first, so that the recordings below have foreign characters to
    // preserve.
    data.With([&] {
        qx::ScopedRecordFile f(pt::ClinicalFile(pt::kPmas2), pt::kPmas2Length);
        qx::WriteRecord(f.no(), patient, "c", {links});
    });

    data.With([&] {
        // The result is the record number of the first entry added, which is the chain's new head.
        // Record 1 is the header, so these two entries take records 2 and 3.
        EXPECT_EQ(pt::RecordDrugTreatments(patient, {{.drug = 4, .prescribed = "010126", .discontinued = "      ",
                                                      .dosage = "1 TAB DAILY"},
                                                     {.drug = 7, .prescribed = "010226", .discontinued = "020226",
                                                      .dosage = "2 X DAY"}}),
                  2);
        // The other patient's entry takes record 2 of the shared allergy file, which pushes this
        // patient's two entries to records 3 and 4.
        EXPECT_EQ(pt::RecordAllergies(pt::PatientOfRecord(other), {{.drug = 9}}), 2);
        EXPECT_EQ(pt::RecordAllergies(patient, {{.drug = 3}, {.drug = 5}}), 3);
        EXPECT_EQ(pt::RecordDrugTreatments(patient, {{.drug = 8, .prescribed = "030326", .discontinued = "      ",
                                                      .dosage = "AS NEEDED"}}),
                  4);
    });

    const std::string r = std::to_string(rec);
    // The header holds the next free record, 5 after four records. The last field of an entry is
    // its link: the second recording sits in record 4 and points to the old head 2, which leads to
    // 3, where 0 ends the chain.
    EXPECT_EQ(inst.ReadFile("E:DRGLST"),
              Rec("5", 75) + Rec("4,\"010126\",\"      \",\"1 TAB DAILY\"," + r + ",3", 75) +
                  Rec("7,\"010226\",\"020226\",\"2 X DAY\"," + r + ",0", 75) +
                  Rec("8,\"030326\",\"      \",\"AS NEEDED\"," + r + ",2", 75));
    EXPECT_EQ(inst.ReadFile("E:AGLST"), Rec("5", 25) + Rec("9," + std::to_string(other) + ",0", 25) +
                                            Rec("3," + r + ",4", 25) + Rec("5," + r + ",0", 25));
    // Characters 1-7 are the drug head, 4, and characters 8-14 the allergy head, 3. The other 28
    // must come back unchanged.
    links.replace(0, 14, "00000040000003");
    const std::string pmas2 = *inst.ReadFile("E:PMAS2");
    EXPECT_EQ(pmas2.substr(static_cast<std::size_t>(patient - 1) * 50, 50), Rec("\"" + links + "\"", 50));

    data.With([&] {
        // The walk visits records 4, 2 and 3: the newest recording comes first, but entries
        // recorded together keep the order they were given in.
        EXPECT_EQ(DrugsOf(pt::ReadDrugTreatments(patient)), (std::vector<long>{8, 4, 7}));
        const auto allergies = pt::ReadAllergies(patient);
        ASSERT_EQ(allergies.size(), 2u);
        EXPECT_EQ(allergies[0].entry.drug, 3);
        EXPECT_EQ(allergies[1].record, 4);
        EXPECT_EQ(pt::ReadAllergies(pt::PatientOfRecord(other)).size(), 1u);

        // The argument is a record number, not a drug number: record 2 holds drug 4, second in the
        // chain. Its date changes in place, and its dosage and link must stay.
        pt::DiscontinueDrugTreatment(2, "040426");
        const auto chain = pt::ReadDrugTreatments(patient);
        EXPECT_EQ(chain[1].entry.discontinued, "040426");
        EXPECT_EQ(chain[1].entry.dosage, "1 TAB DAILY");
        EXPECT_EQ(chain[1].entry.next, 3);
    });
}

TEST(ClinicalChains, AMissingLinkRecordReadsAsEmptyChainsAndRecordingWritesIt)
{
    qxt::Installation inst(std::vector<std::string>{});
    qxt::PatientData data(inst);
    const long patient = pt::PatientOfRecord(data.Add({.name = "SMITH, JOHN"}));
    inst.DeleteFile("E:PMAS2");
    inst.DeleteFile("E:AGLST");
    data.With([&] {
        // With no link record to read, the result is 42 zeros, which means both heads are 0 and
        // both chains empty.
        EXPECT_EQ(pt::ReadClinicalLinks(patient), std::string(42, '0'));
        EXPECT_TRUE(pt::ReadAllergies(patient).empty());
        EXPECT_EQ(pt::RecordAllergies(patient, {{.drug = 6}}), 2);
        // The adjacent literals join into one: drug head 0, allergy head 2, then the 28 characters
        // that belong to neither chain.
        EXPECT_EQ(pt::ReadClinicalLinks(patient), "0000000" "0000002" + std::string(28, '0'));
        ASSERT_EQ(pt::ReadAllergies(patient).size(), 1u);
    });
    EXPECT_EQ(inst.ReadFile("E:AGLST"), Rec("3", 25) + Rec("6," + std::to_string(patient + 1) + ",0", 25));
}

// Links as damage may leave them: each walk ends, with the entries it met.
TEST(ClinicalChains, AWalkOverADamagedLinkEnds)
{
    struct Case {
        const char* what;
        long head;
        // These are doubles because the entry's last two fields are encoded as reals.
        std::vector<double> links;  // of records 2, 3, 4
        std::vector<long> drugs;    // met, in order
    };
    // The file has records 1 to 4, so 99 and a head of 9 lie past its end. In the first case the
    // walk goes 2, 3, 4 and stops when the link leads back to 2, giving each drug once.
    const Case cases[] = {
        {"a loop back to the head", 2, {3, 4, 2}, {12, 13, 14}},
        {"an entry linked to itself", 3, {0, 3, 0}, {13}},
        {"a link to the header record", 2, {1, 0, 0}, {12}},
        {"a link past the end", 2, {3, 99, 0}, {12, 13}},
        {"a negative link", 4, {0, 0, -5}, {14}},
        {"a head past the end", 9, {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qxt::Installation inst(std::vector<std::string>{});
        qxt::PatientData data(inst);
        std::string drg = Rec("5", 75);
        // Record k + 2 gets drug 12 + k, so a drug number is its record number plus 10 and the
        // expected lists can be read as paths.
        for (int k = 0; k < 3; ++k)
            drg += qx::EncodeRecord("isssrr", {12 + k, "010126", "      ", "X", 2.0, c.links[static_cast<std::size_t>(k)]}, 75);
        inst.WriteFile("E:DRGLST", drg);
        // The walk is given its head directly, so no link record has to be prepared for a case.
        data.With([&] { EXPECT_EQ(DrugsOf(pt::WalkDrugTreatments(c.head)), c.drugs); });
    }
}

}  // namespace
