// Record schemas: the type string, the bytes and the values read back.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "common/schema.h"

namespace {

// Checks a record schema in both directions: the type string made at compile time, the
// comma-separated text encoded from a record, and the values decoded from such text. A record
// lists its fields in Fields, whose template on Self lets one list serve constant and changeable
// records alike.
struct Sample {
    std::string name;
    int count = 0;
    long record = 0;
    double rate = 0;
    std::int64_t amount = 0;
    std::string literal;

    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace qx::schema;
        return std::tuple{S(r.name), I(r.count), L(r.record), R(r.rate), Cents(r.amount), C(r.literal)};
    }
};

struct Readable {
    std::string name;
    int count = 0;
    long record = 0;
    double rate = 0;
    std::int64_t amount = 0;
    template <class Self>
    static auto Fields(Self& r)
    {
        using namespace qx::schema;
        return std::tuple{S(r.name), I(r.count), L(r.record), R(r.rate), Cents(r.amount)};
    }
};

TEST(Schema, TypeStringBytesAndValues)
{
    // R and Cents both give r, so the type string alone does not tell a money field from a real.
    static_assert(qx::schema::TypeOf<Sample>() == "silrrc");
    const Sample s{"SMITH, A", -3, 100000, 0.5, -9999, "X"};
    EXPECT_EQ(qx::schema::EncodeSchema(s), R"("SMITH, A",-3,100000,0.5,-99.99,"X")");
    Readable back;
    // 12.345 becomes 1234.5 hundredths, kept as 1235.
    qx::schema::DecodeSchema(R"("SMITH, A",-3,100000,0.5,12.345)", back);
    EXPECT_EQ(back.name, "SMITH, A");
    EXPECT_EQ(back.count, -3);
    EXPECT_EQ(back.record, 100000);
    EXPECT_EQ(back.rate, 0.5);
    EXPECT_EQ(back.amount, 1235) << "the money rule: half a cent rounds up";
}

}  // namespace
