// The code-list index: inserts in key order, removal marks, walks, search by
// name, the 16-bit limit, and the rebuild's file layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/chain.h"
#include "common/recfile.h"
#include "harness/harness.h"
#include "reflists/codeindex.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndex = "A:TSTINDX";

// A scratch directory as the working directory, with drive A, and an index
// whose reserved header fields hold 7 and "XY".
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::Block().SystemFileDrive = "A";
        qx::Block().TimingFactor = 0;
        qx::CreateRecordFile(kIndex, 30, 5);
        qx::WriteRecord(5, 1, "iisii", {2, 7, "XY", 0, 0});
        qx::CloseFile(5);
    }

    static std::string Bytes(const std::string& designator)
    {
        std::ifstream in(qx::HostPath(designator), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Record k of the index as text, padding and CR LF cut.
    static std::string Rec(int k)
    {
        std::string all = Bytes(kIndex);
        std::string r = all.substr(static_cast<std::size_t>(k - 1) * 30, 28);
        r.erase(r.find_last_not_of(' ') + 1);
        return r;
    }

    // Checks the whole chain and gives the data records of the live entries
    // from head to tail.
    static std::vector<int> Chain()
    {
        qx::IndexFile ix;
        EXPECT_TRUE(ix.Open(kIndex));
        const qx::IndexHeader h = ix.Header();
        EXPECT_EQ(h.Reserved2, 7);
        EXPECT_EQ(h.Reserved3, "XY");
        std::vector<int> live, all;
        std::string lastKey;
        int prev = 0;
        for (int rec = h.Head; rec != 0;) {
            qx::IndexEntry e = ix.Read(rec);
            EXPECT_EQ(e.Prev, prev) << "entry " << rec;
            all.push_back(rec);
            if (!e.Removed()) {
                EXPECT_EQ(e.Key.size(), 8u);
                EXPECT_LE(lastKey, e.Key) << "entry " << rec << " out of key order";
                lastKey = e.Key;
                live.push_back(e.DataRecord);
            }
            prev = rec;
            rec = e.Next;
            if (all.size() > 40000) {
                ADD_FAILURE() << "cycle";
                break;
            }
        }
        EXPECT_EQ(prev, h.Tail);
        EXPECT_EQ(static_cast<int>(all.size()), h.NextFree - 2) << "every entry is in the chain";
        // The walk gives the same order.
        std::vector<int> walked;
        for (const qx::IndexPlace& p : ix.KeyOrder()) walked.push_back(p.Entry.DataRecord);
        EXPECT_EQ(walked, live);
        return live;
    }

    qxt::ScratchDirectory scratch_;
};

// "+KEY=n" inserts KEY for data record n; "-n" removes the entry of n.
void Apply(const std::vector<std::string>& ops)
{
    for (const std::string& op : ops) {
        if (op[0] == '+') {
            std::size_t eq = op.rfind('=');
            ASSERT_TRUE(qx::InsertIndexEntry(kIndex, op.substr(1, eq - 1), std::stoi(op.substr(eq + 1))));
        } else {
            ASSERT_TRUE(qx::RemoveIndexEntry(kIndex, std::stoi(op.substr(1))));
        }
    }
}

struct Case {
    const char* name;
    std::vector<std::string> ops;
    std::vector<int> order;  // data records from head to tail
    int head, tail;
};

TEST_F(IndexTest, InsertsAndRemovalsKeepKeyOrder)
{
    const std::vector<Case> cases = {
        {"first entry", {"+ABC=1"}, {1}, 2, 2},
        {"new head", {"+MMM=1", "+AAA=2"}, {2, 1}, 3, 2},
        {"new tail", {"+AAA=1", "+MMM=2"}, {1, 2}, 2, 3},
        {"in the middle", {"+AAA=1", "+ZZZ=2", "+MMM=3"}, {1, 3, 2}, 2, 3},
        {"equal keys go before the existing ones", {"+SAME=1", "+SAME=2", "+AAA=3", "+SAME=4"},
         {3, 4, 2, 1}, 4, 2},
        {"keys cut to 8 compare equal", {"+ABCDEFGHZ=1", "+ABCDEFGHA=2"}, {2, 1}, 3, 2},
        {"a short key is padded with blanks", {"+AB!=1", "+AB=2", "+AB =3"}, {3, 2, 1}, 4, 2},
        {"a removed entry is passed over by walks", {"+AAA=1", "+BBB=2", "+CCC=3", "-2"}, {1, 3}, 2, 4},
        // Physical order ZEBRA, ABDOMEN, ABX; chain ABDOMEN ABX ZEBRA. With ABX
        // removed, the scan stops at ZEBRA and walks back across the removed
        // entry to ABDOMEN: AAAA must become the head, not follow ABX.
        {"the backward walk passes removed entries",
         {"+ZEBRA=1", "+ABDOMEN=2", "+ABX=3", "-3", "+AAAA=4"}, {4, 2, 1}, 5, 2},
        {"insert between a removed entry and its live neighbours",
         {"+AAA=1", "+CCC=2", "+EEE=3", "-2", "+DDD=4", "+BBB=5"}, {1, 5, 4, 3}, 2, 4},
        // Nothing live before the removed head: the new entry follows it.
        {"a smallest key goes after a removed head", {"+BBB=1", "+CCC=2", "-1", "+AAA=3"}, {3, 2}, 2, 3},
        // A removed entry after an equal key: the walk goes on past it, so
        // that the new key goes before the equal one.
        {"a removed entry after an equal key does not stop the walk",
         {"+AAA=1", "+MMM=2", "+ZZZ=3", "-2", "+AAA=4"}, {4, 1, 3}, 5, 4},
        {"a removed tail, then a greater key", {"+AAA=1", "+BBB=2", "-2", "+ZZZ=3"}, {1, 3}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Apply(c.ops);
        EXPECT_EQ(Chain(), c.order);
        qx::IndexFile ix;
        ASSERT_TRUE(ix.Open(kIndex));
        EXPECT_EQ(ix.Head(), c.head);
        EXPECT_EQ(ix.Header().Tail, c.tail);
        EXPECT_EQ(ix.NextFree(), 2 + static_cast<int>(std::count_if(
                                         c.ops.begin(), c.ops.end(),
                                         [](const std::string& o) { return o[0] == '+'; })));
    }
}

TEST_F(IndexTest, RecordsAreWrittenInTheFileLayout)
{
    Apply({"+ABCDEFGHIJ=17", "+AB=3"});
    EXPECT_EQ(Rec(1), "4,7,\"XY\",3,2");
    EXPECT_EQ(Rec(2), "17,\"ABCDEFGH\",3,0");
    EXPECT_EQ(Rec(3), "3,\"AB      \",0,2");
    Apply({"-17"});
    EXPECT_EQ(Rec(2), "-1,\"\",3,0");
    EXPECT_EQ(Rec(1), "4,7,\"XY\",3,2") << "a removal leaves the header alone";
    EXPECT_EQ(Bytes(kIndex).size(), 90u);
    EXPECT_EQ(Bytes(kIndex).substr(28, 2), "\r\n");
}

TEST_F(IndexTest, EmptyIndexHeaderAndEmptyWalk)
{
    qx::CreateEmptyIndexFile(kIndex);
    EXPECT_EQ(Rec(1), "2,0,\"\",0,0");
    EXPECT_EQ(Bytes(kIndex).size(), 30u);
    qx::IndexFile ix;
    ASSERT_TRUE(ix.Open(kIndex));
    EXPECT_EQ(ix.EntryCount(), 0);
    EXPECT_TRUE(ix.KeyOrder().empty());
    EXPECT_EQ(ix.FindByName("ANY"), 0);
    ASSERT_TRUE(ix.Insert("FIRST", 9));
    EXPECT_EQ(Rec(1), "3,0,\"\",2,2");
    EXPECT_EQ(Rec(2), "9,\"FIRST   \",0,0");
}

// The insert as its placement rule reads, on records in memory: the scan in
// record order, the walk back that stops at a removed entry, and the three
// placements. The index's own insert must give the same records whenever
// this placement keeps the key order.
struct PlacementModel {
    struct Entry {
        int data = 0;
        std::string key;
        int prev = 0, next = 0;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> rec = std::vector<Entry>(2);  // records 0 and 1 unused
    int head = 0, tail = 0;
    int NextFree() const { return static_cast<int>(rec.size()); }

    void Insert(const std::string& k, int data)
    {
        const int nf = NextFree();
        if (nf == 2) {
            rec.push_back({data, k, 0, 0});
            head = tail = 2;
            return;
        }
        int stop = 0;
        for (int r = 2; r < nf && stop == 0; ++r)
            if (!(rec[r].key < k)) stop = r;
        if (stop == 0) {
            rec.push_back({data, k, tail, 0});
            rec[tail].next = nf;
            tail = nf;
            return;
        }
        int cur = stop;
        while (k <= rec[cur].key && rec[cur].prev != 0) cur = rec[cur].prev;
        if (!(rec[cur].key < k) && rec[cur].prev == 0) {
            rec.push_back({data, k, 0, head});
            rec[head].prev = nf;
            head = nf;
            return;
        }
        const int succ = rec[cur].next;
        rec.push_back({data, k, cur, succ});
        rec[cur].next = nf;
        if (succ != 0)
            rec[succ].prev = nf;
        else
            tail = nf;
    }
    void Remove(int data)
    {
        for (int r = 2; r < NextFree(); ++r)
            if (rec[r].data == data) {
                rec[r].data = -1;
                rec[r].key.clear();
                return;
            }
    }
    std::vector<int> Walk() const
    {
        std::vector<int> out;
        for (int r = head, n = 0; r != 0 && n < NextFree(); r = rec[r].next, ++n)
            if (rec[r].data > 0) out.push_back(rec[r].data);
        return out;
    }
    static PlacementModel FromFile(qx::IndexFile& ix)
    {
        PlacementModel m;
        const qx::IndexHeader h = ix.ReadHeader();
        for (int r = 2; r < h.NextFree; ++r) {
            qx::IndexEntry e = ix.Read(r);
            m.rec.push_back({e.DataRecord, e.Key, e.Prev, e.Next});
        }
        m.head = h.Head;
        m.tail = h.Tail;
        return m;
    }
    bool operator==(const PlacementModel&) const = default;
};

TEST_F(IndexTest, RandomInsertsAndRemovalsMatchASortedModel)
{
    std::mt19937 rng(20240607);
    struct Item {
        std::string key;
        int data;
    };
    std::vector<Item> model;
    PlacementModel placement;
    int sameAsPlacement = 0, mended = 0;
    const std::vector<std::string> stems = {"A", "AB", "ABC", "B", "BA", "ZZZZZZZZ", "ZZZZZZZZY", "M"};
    int nextData = 1;
    qx::IndexFile ix;  // the kept-open form, mixed with the per-call form
    ASSERT_TRUE(ix.Open(kIndex));
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        bool insert = model.empty() || rng() % 3 != 0;
        PlacementModel placed = placement;
        if (insert) {
            std::string key = stems[rng() % stems.size()];
            if (rng() % 2) key += static_cast<char>('A' + rng() % 3);
            int data = nextData++;
            if (rng() % 2)
                ASSERT_TRUE(ix.Insert(key, data));
            else
                ASSERT_TRUE(qx::InsertIndexEntry(kIndex, key, data));
            std::string k8 = qx::IndexKey(key);
            auto at = std::find_if(model.begin(), model.end(),
                                   [&](const Item& i) { return !(i.key < k8); });
            model.insert(at, {k8, data});
            placed.Insert(k8, data);
        } else {
            auto victim = model.begin() + static_cast<long>(rng() % model.size());
            if (rng() % 2)
                ASSERT_TRUE(ix.Remove(victim->data));
            else
                ASSERT_TRUE(qx::RemoveIndexEntry(kIndex, victim->data));
            placed.Remove(victim->data);
            model.erase(victim);
        }
        std::vector<int> expected;
        for (const Item& i : model) expected.push_back(i.data);
        ASSERT_EQ(Chain(), expected);
        // Where the placement rule keeps the order, the records are its own;
        // elsewhere the insert went on walking back (and the model follows
        // the file from here).
        if (placed.Walk() == expected) {
            ASSERT_EQ(PlacementModel::FromFile(ix), placed) << "the records the placement rule gives";
            ++sameAsPlacement;
        } else {
            ++mended;
        }
        placement = PlacementModel::FromFile(ix);
        // The kept-open copies follow every insert, whoever made it.
        qx::IndexHeader h = ix.ReadHeader();
        ASSERT_EQ(ix.Head(), h.Head);
        ASSERT_EQ(ix.NextFree(), h.NextFree);
        // Backward from the tail along the live neighbours gives the reverse order.
        std::vector<int> back;
        int rec = h.Tail;
        if (rec != 0 && ix.Read(rec).Removed()) rec = ix.PrevLive(rec);
        for (; rec != 0; rec = ix.PrevLive(rec)) back.push_back(ix.Read(rec).DataRecord);
        std::reverse(back.begin(), back.end());
        ASSERT_EQ(back, expected);
    }
    EXPECT_GT(sameAsPlacement, 100);
    EXPECT_GT(mended, 0) << "the run meets placements that would break the order";
}

TEST_F(IndexTest, KeptOpenInsertUpdatesHeadAndNextFree)
{
    qx::IndexFile ix;
    ASSERT_TRUE(ix.Open(kIndex));
    ASSERT_TRUE(qx::InsertIndexEntry(ix, "MMM", 1));
    EXPECT_EQ(ix.Head(), 2);
    EXPECT_EQ(ix.NextFree(), 3);
    ASSERT_TRUE(qx::InsertIndexEntry(ix, "ZZZ", 2));
    EXPECT_EQ(ix.Head(), 2);
    EXPECT_EQ(ix.NextFree(), 4);
    ASSERT_TRUE(qx::InsertIndexEntry(ix, "AAA", 3));
    EXPECT_EQ(ix.Head(), 4);
    EXPECT_EQ(ix.NextFree(), 5);
    EXPECT_FALSE(qx::RemoveIndexEntry(ix, 99));
    EXPECT_TRUE(qx::RemoveIndexEntry(ix, 1));
    EXPECT_FALSE(qx::RemoveIndexEntry(ix, 1)) << "a removed entry is not found again";
}

TEST_F(IndexTest, SearchByName)
{
    Apply({"+EEE=1", "+AAA=2", "+CCC=3", "+GGG=4", "-4"});
    qx::IndexFile ix;
    ASSERT_TRUE(ix.Open(kIndex));
    auto dataAt = [&](int rec) { return rec == 0 ? 0 : ix.Read(rec).DataRecord; };
    struct {
        const char* name;
        int data;  // data record of the entry the listing starts at (-1: removed)
    } table[] = {{"", 2}, {"AAA", 2}, {"B", 3}, {"CCC", 3}, {"CCCA", 1}, {"F", -1}, {"ZZZ", -1}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(dataAt(ix.FindByName(t.name)), t.data);
    }
    // A listing from the found place passes over the removed last entry.
    std::vector<int> from;
    ix.Walk([&](const qx::IndexPlace& p) {
        from.push_back(p.Entry.DataRecord);
        return true;
    }, ix.FindByName("B"));
    EXPECT_EQ(from, (std::vector<int>{3, 1}));
    EXPECT_EQ(ix.Walk([&](const qx::IndexPlace& p) { return p.Entry.DataRecord != 3; }),
              ix.FindByName("C"))
        << "the walk stops where the visitor refuses";
}

TEST_F(IndexTest, RefusesAnInsertPastTheSixteenBitLimit)
{
    qx::CreateRecordFile(kIndex, 30, 5);
    qx::WriteRecord(5, 1, "iisii", {32767, 7, "XY", 2, 32766});
    qx::CloseFile(5);
    const std::string before = Bytes(kIndex);
    EXPECT_FALSE(qx::InsertIndexEntry(kIndex, "NEW", 1));
    EXPECT_EQ(Bytes(kIndex), before) << "nothing written, nothing wrapped";
}

TEST_F(IndexTest, MissingOrDamagedIndex)
{
    qx::IndexFile ix;
    EXPECT_FALSE(ix.Open("A:NOINDX"));
    EXPECT_FALSE(ix.IsOpen());
    std::string code;
    int line = 0;
    const int raisedAt = __LINE__ + 2;
    try {
        qx::InsertIndexEntry("A:NOINDX", "KEY", 1);
    } catch (const qx::RtError& e) {
        code = e.letters();
        line = e.line();
    }
    EXPECT_EQ(code, "OE");
    EXPECT_EQ(line, raisedAt) << "the error names the caller's statement";
    EXPECT_FALSE(qx::FileExists("A:NOINDX"));
    // A header whose NextFree cannot be right is not taken for an index.
    qx::CreateRecordFile(kIndex, 30, 5);
    qx::WriteRecord(5, 1, "iisii", {-5, 0, "", 0, 0});
    qx::CloseFile(5);
    EXPECT_FALSE(ix.Open(kIndex));
    // A link cycle ends a walk instead of running for ever.
    qx::CreateRecordFile(kIndex, 30, 5);
    qx::WriteRecord(5, 1, "iisii", {4, 0, "", 2, 3});
    qx::WriteRecord(5, 2, "isii", {1, "A       ", 0, 3});
    qx::WriteRecord(5, 3, "isii", {2, "B       ", 2, 2});
    qx::CloseFile(5);
    ASSERT_TRUE(ix.Open(kIndex));
    EXPECT_LE(ix.KeyOrder().size(), 2u);
    // Helpers never take the caller's file numbers.
    EXPECT_NE(ix.FileNo(), 1);
    EXPECT_GT(ix.FileNo(), 20);
}

// The rebuild's keys per list and the skipped records.
TEST(IndexKeys, KeyOfEachListsRecord)
{
    struct {
        const char* list;
        const char* raw;
        bool indexed;
        const char* key;
    } table[] = {
        {"PC", "\"99213-AB\",\"OFFICE VISIT\",45.5,\"1\"", true, "99213-AB"},
        {"PC", "\"99213~AB\",\"OFFICE VISIT\",40,\"1\"", false, ""},
        {"PC", "\"*\",\"*\",0,\"\"", false, ""},
        {"PC", "\"99\",\"X\",1,\"\"", true, "99      "},
        {"IC", "\"250.0  \",\"DIABETES MELLITUS\"", true, "DIABETES"},
        {"IC", "\"*\",\"*\"", false, ""},
        {"DL", "\"ASP    \",\"ASPIRIN\"", true, "ASPIRIN "},
        {"IL", "\"MC * MEDICARE OF CALIF\",\"PO BOX 1\",\"12\",\"1234567890000\"", true, "MEDICARE"},
        {"IL", "\"*\",\"*\",\"*\",\"*\"", false, ""},
        {"ZC", "\"SAN FRANCISCO, CA 94110\"", true, "SAN FRAN"},
        {"PV", "\"DR SMITH\",\"1 MAIN ST\",\"123\"", true, "DR SMITH"},
        {"IC", "", false, ""},
        {"IC", "                              ", false, ""},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(std::string(t.list) + " " + t.raw);
        std::string key;
        bool indexed = qx::IndexKeyOfRecord(*qx::FindCodeList(t.list), t.raw, key);
        EXPECT_EQ(indexed, t.indexed);
        if (indexed) {
            EXPECT_EQ(key, t.key);
        }
    }
    EXPECT_EQ(qx::FindCodeList("XX"), nullptr);
}

}  // namespace
