// Procedure codes: the lists as a user keeps them through QXPC, the fee
// re-index of posted charges, and the entry routines charge entry shares.
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"
#include "reflists/proccodes.h"

namespace {

constexpr auto Records = qxt::FixedRecords;
namespace pc = qx::proccodes;

const std::vector<std::string> kStandard = {
    "\"99213\",\"OFFICE VISIT\",45.5,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",80,\"1\"",
    "\"90000-AB\",\"INJECTION\",12.25,\"2\"",
};
const std::vector<std::string> kMedicare = {
    "\"99213\",\"OFFICE VISIT\",40,\"1\"",
    "\"99214-25\",\"OFFICE VISIT EXTENDED\",70,\"1\"",
    "\"90000-AB\",\"INJECTION\",10,\"2\"",
};

class QxpcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.InstallDouble("QXMSLT");
        inst.InstallDouble("QXTRAP");
        block.SingleUser = 2;
        inst.WriteFile("A:RVS", Records(kStandard, 60));
        inst.WriteFile("A:RVSM", Records(kMedicare, 60));
        inst.WriteFile("A:RVSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:PMSLOCK", qxt::FixedRecord("\"0\"", 10));
        inst.WriteFile("A:RVSINDX", qxt::FixedRecord("2,0,\"\",0,0", 30));
    }

    qxt::Process Start()
    {
        qxt::RunOptions o;
        o.block = block;
        return inst.Start("QXPC", o);
    }

    // Answers the list choice with `list` and waits for the menu.
    ::testing::AssertionResult ToMenu(qxt::Process& p, const std::string& list = "")
    {
        auto r = p.WaitFor("you wish to work with (");
        if (!r) return r;
        p.Enter(list);
        return p.WaitFor("Please enter your choice:");
    }

    // Leaves the menu and checks the way out: the rebuild, then the selection list.
    void Leave(qxt::Process& p)
    {
        ASSERT_TRUE(p.WaitFor("Please enter your choice:"));
        p.Enter();
        ASSERT_TRUE(p.ExitsWith(0));
        ASSERT_TRUE(inst.Recorded("QXMSLT")) << p.Report();
        EXPECT_EQ(inst.Recorded("QXMSLT")->caller, "QXSRTIDX");
        EXPECT_FALSE(inst.Recorded("QXTRAP")) << p.Report();
    }

    qxt::Installation inst{std::vector<std::string>{"QXPC", "QXSRTIDX"}};
    qx::ChainCommon block = qxt::DefaultBlock();
};

::testing::AssertionResult Answer(qxt::Process& p, const std::string& text)
{
    p.Enter(text);
    return p.WaitForInput();
}

TEST_F(QxpcTest, Smoke)
{
    qxt::Process p = Start();
    ASSERT_TRUE(ToMenu(p, "M"));
    std::cerr << p.screen().Dump();
    ASSERT_TRUE(Answer(p, "VU"));
    std::cerr << p.screen().Dump();
    ASSERT_TRUE(Answer(p, "X"));
    ASSERT_TRUE(Answer(p, "CH"));
    ASSERT_TRUE(Answer(p, ""));
    std::cerr << p.screen().Dump();
    ASSERT_TRUE(Answer(p, "99213"));
    std::cerr << p.screen().Dump();
    ASSERT_TRUE(Answer(p, "Y"));
    for (const char* a : {"S", "S", "S", "50", "45"}) ASSERT_TRUE(Answer(p, a));
    std::cerr << p.screen().Dump();
    ASSERT_TRUE(Answer(p, "Y"));
    Leave(p);
    std::cerr << *inst.ReadFile("A:RVS") << *inst.ReadFile("A:RVSM") << *inst.ReadFile("A:RVSINDX");
}

}  // namespace
