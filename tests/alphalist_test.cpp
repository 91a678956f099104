// The rebuild of the alphabetised list as an algorithm: the group files,
// ":ALPHA" and ":CONTROL" do not depend on how many lines fit in memory
// (one sort, runs and a merge, merges of merges), and what a stopped
// rebuild left is cleared by the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/harness.h"
#include "harness/patients.h"
#include "patients/alphalist.h"
#include "patients/lookup.h"

namespace {

namespace pt = qx::patients;

// The alphabetised files of drive F (the patient block's alpha drive).
qxt::Files AlphaFiles(const qxt::Installation& inst)
{
    qxt::Files out;
    for (const auto& [name, bytes] : qxt::Snapshot(inst))
        if (name.rfind("F/", 0) == 0) out[name] = bytes;
    return out;
}

struct Practice {
    qxt::Installation inst{std::vector<std::string>{}};
    qxt::PatientData data{inst};
    std::vector<long> recs;

    Practice()
    {
        // Many in one group (S), names equal but for case, a lower-case
        // name, names that start with no letter, deleted patients.
        const char* names[] = {"SMITH, ZOE", "smith, amy", "SMITH, AMY",  "SMITH, Amy", "SANDS, BO",
                               "SALT, CY",   "SEED, DI",   "SOLO, EVE",   "SUN, FAY",   "SKY, GUS",
                               "SAGE, HAL",  "SILK, IDA",  "STONE, JO",   "SHAW, KAY",  "SPARK, LEE",
                               "SMITH, AMY", "SWAN, MO",   "SNOW, NED",   "SCOTT, OLA", "SEAL, PIA",
                               "4TH, MAN",   " BLANK, AL", "ADAMS, RAY",  "XU, SAL",    "ZED, TOM",
                               "BROWN, UMA", "EVANS, VI",  "FORD, WES",   "SAGE, HAL",  "sage, hal",
                               "SIMS, ABE",  "STARK, BEA", "SUTTON, CAL", "SYKES, DEB", "SALAS, EDE",
                               "SERRA, FLO", "SOTO, GIL",  "SHARP, HOPE", "SPEAR, IVY", "SLOAN, JAN"};
        int birth = 0;
        for (const char* n : names)
            recs.push_back(data.Add({.name = n, .birth = "0101" + std::to_string(50 + birth++ % 40)}));
        data.Delete(recs[3]);
        data.Delete(recs[17]);
    }

    qxt::Files Rebuild(long capacity)
    {
        data.With([&] { EXPECT_TRUE(pt::Alphabetise("123126", capacity).listed); });
        return AlphaFiles(inst);
    }
};

TEST(AlphabeticalList, TheFilesDoNotDependOnTheLinesThatFitInMemory)
{
    Practice p;
    const qxt::Files inMemory = p.Rebuild(1000);
    ASSERT_TRUE(inMemory.count("F/S"));
    ASSERT_TRUE(inMemory.count("F/ALPHA"));
    for (long capacity : {7L, 3L, 2L}) {  // 2: more runs than one merge takes
        SCOPED_TRACE(capacity);
        EXPECT_EQ(qxt::FileDifferences(inMemory, p.Rebuild(capacity)), "");
    }

    // The S group in the one order: upper case first, then as stored.
    std::vector<std::string> lines;
    p.data.With([&] {
        const std::string s = *p.inst.ReadFile("F:S");
        for (std::size_t at = 0; at + pt::kGroupLineLength <= s.size(); at += pt::kGroupLineLength)
            lines.push_back(s.substr(at + 1, s.find('"', at + 1) - at - 1));
    });
    ASSERT_EQ(lines.size(), 30u);  // 32 S names, two deleted
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(pt::GroupLineBefore(lines[i - 1], lines[i])) << lines[i - 1] << " / " << lines[i];
    EXPECT_EQ(lines[0].substr(0, 20), "SAGE, HAL           ");
    EXPECT_EQ(lines[2].substr(0, 20), "sage, hal           ");

    // Two deleted and two names without a first letter: covered = records.
    std::optional<pt::ControlFile> c;
    p.data.With([&] { c = pt::ReadControl(); });
    ASSERT_TRUE(c);
    EXPECT_EQ(c->deleted, 4);
    EXPECT_EQ(c->Covered(), 40);
    EXPECT_EQ(c->counters[13], 31);  // S: 30 lines
    EXPECT_EQ(c->date, "123126");
}

TEST(AlphabeticalList, AStoppedRebuildsLeftoversAreClearedAndNoPatientReplacesNothing)
{
    Practice p;
    const qxt::Files made = p.Rebuild(3);
    p.inst.WriteFile("F:S.$$$", "half");
    p.inst.WriteFile("F:CONTROL.$$$", "");
    p.inst.WriteFile("F:ALFA7", "\"X\"\r\n");
    EXPECT_EQ(qxt::FileDifferences(made, p.Rebuild(3)), "");

    // A master without patients: the old lists stay, nothing is left over.
    qxt::Installation empty{std::vector<std::string>{}};
    qxt::PatientData none(empty);
    empty.WriteFile("F:CONTROL", "old");
    none.With([&] { EXPECT_FALSE(pt::Alphabetise("123126", 3).listed); });
    EXPECT_EQ(AlphaFiles(empty), (qxt::Files{{"F/CONTROL", "old"}}));
}

}  // namespace
