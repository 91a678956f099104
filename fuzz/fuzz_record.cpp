// The record decoder over any bytes: a fixed-length record, a sequential
// file read field by field and line by line, and the round trip of values
// through the encoding.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/numfmt.h"
#include "common/recfile.h"
#include "fuzz/fuzz.h"

namespace {

// Four slots of each kind, because a type string has at most four letters and each letter uses the
// slot of its own position.
struct Vars {
    std::string s[4];
    int i[4] = {};
    long l[4] = {};
    double r[4] = {};
};

// The returned Out points into `v`, which must outlive it. The letter 'x' also gets a real
// variable, so the decoder is still the one to meet the invalid letter.
qx::Out VarFor(Vars& v, char letter, int k)
{
    switch (letter) {
    case 's': return qx::Out(v.s[k]);
    case 'i': return qx::Out(v.i[k]);
    case 'l': return qx::Out(v.l[k]);
    default: return qx::Out(v.r[k]);
    }
}

// Calls `f` with the type string's variables (1 to 4 of them).
template <class F>
void WithVars(const std::string& types, Vars& v, F&& f)
{
    // An initializer list has its length fixed at compile time, hence one call per count. `types`
    // must hold one to four letters: an empty string would land in the default case and index an
    // empty vector.
    std::vector<qx::Out> o;
    for (std::size_t k = 0; k < types.size(); ++k) o.push_back(VarFor(v, types[k], static_cast<int>(k)));
    switch (o.size()) {
    case 1: f({o[0]}); break;
    case 2: f({o[0], o[1]}); break;
    case 3: f({o[0], o[1], o[2]}); break;
    default: f({o[0], o[1], o[2], o[3]}); break;
    }
}

// The bytes 02 00 01 03 give 1 + 2 = 3 letters, at indexes 0, 1 and 3: "sir". Index 4 is 'x', no
// type letter, so that refusals are exercised too.
std::string TypesFrom(qxfuzz::Input& in)
{
    static const char kLetters[] = "silrx";
    std::string t;
    const unsigned n = 1 + in.Byte() % 4;
    for (unsigned k = 0; k < n; ++k) t += kLetters[in.Byte() % 5];
    return t;
}

// Writes the file that the readers open as "A:F". Truncation keeps bytes of a longer earlier input
// from showing up behind this one.
void WriteFile(std::string_view bytes)
{
    const int fd = ::open("A/F", O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
    }
    ::close(fd);
}

// Values written and read back come out as they went in (strings without
// the quote and CR that end a field; reals by their twelve digits).
void RoundTrip(qxfuzz::Input& in)
{
    std::string s = std::string(in.Bytes(60));
    for (char& c : s)
        if (c == '"' || c == '\r') c = 'x';
    // The cast keeps the value within what an "i" field can hold: 0xFFFF becomes -1.
    const auto i = static_cast<std::int16_t>(in.Byte() | (in.Byte() << 8));
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(in.Byte()) << (8 * k);
    double r;
    std::memcpy(&r, &bits, 8);
    // Zero, subnormals, infinities and NaN all fail isnormal and become 0.
    if (!std::isnormal(r)) r = 0;
    // The string is at most 60 bytes, which leaves half of the 120-byte record for quotes,
    // separators and the two numbers.
    const std::string rec = qx::EncodeRecord("sir", {s, static_cast<int>(i), r}, 120);
    std::string s2;
    int i2 = 0;
    double r2 = 0;
    qx::DecodeFields(rec, "sir", {s2, i2, r2});
    qxfuzz::Require(s2 == s, "a string reads back as written");
    qxfuzz::Require(i2 == i, "an integer reads back as written");
    qxfuzz::Require(qx::RealText(r2, true) == qx::RealText(r, true), "a real reads back to its text");
}

}  // namespace

const std::vector<std::string>& QxFuzzSeeds()
{
    static const std::vector<std::string> seeds = {
        std::string("\x02\x00\x01\x03") + "\"SMITH, JOHN\",\"12 MAIN\",125.5,7" + std::string(20, ' ') + "\r\n",
        std::string("\x03\x02\x00\x03") + "1,\"\",-3,12.50\r\n\"a\",2\r\n\x1a",
        std::string("\x01\x03") + "1.2345E-04,0.001,1234567890123\r\n",
        std::string("\x04\x00\x00\x00\x00") + "\"unclosed,1\r\n  7 8 ,\"x\"junk,9\r\n",
    };
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    // Must come before WriteFile, whose relative path needs the directory "A" made there.
    qxfuzz::EnterScratchDirectory();
    qxfuzz::Input in(data, size);
    const std::string types = TypesFrom(in);
    // Record lengths run from 2 to 257; the bytes left after this one are the data under test.
    const int length = 2 + static_cast<int>(in.Byte());
    const std::string_view bytes = in.rest;
    Vars v;
    // The bytes as one record in memory.
    qx::TrapAny([&] { WithVars(types, v, [&](std::initializer_list<qx::Out> o) { qx::DecodeFields(bytes, types, o); }); });
    // As a file: fixed-length records, then a sequential file.
    WriteFile(bytes);
    // The inner traps let the remaining records be tried after one fails; the outer one catches a
    // failing open.
    qx::TrapAny([&] {
        qx::OpenRecordFile("A:F", length, 1);
        std::string raw;
        for (long k = 1; k <= 4; ++k) {
            qx::TrapAny([&] { WithVars(types, v, [&](std::initializer_list<qx::Out> o) { qx::ReadRecord(1, k, types, o); }); });
            qx::TrapAny([&] { qx::ReadRawRecord(1, k, raw); });
        }
    });
    // Stands outside the trap so that it runs after an error as well, before the same file is
    // opened under the next number.
    qx::CloseQuietly(1);
    qx::TrapAny([&] {
        qx::OpenRecordFile("A:F", 0, 2);
        // The first trapped error ends the reading, and the bound of 64 ends it if none comes.
        for (int k = 0; k < 64; ++k)
            if (qx::TrapAny([&] { WithVars(types, v, [&](std::initializer_list<qx::Out> o) { qx::ReadFields(2, types, o); }); }))
                break;
    });
    qx::CloseQuietly(2);
    qx::TrapAny([&] {
        qx::OpenRecordFile("A:F", 0, 3);
        std::string line;
        for (int k = 0; k < 64; ++k)
            if (qx::TrapAny([&] { qx::ReadLine(3, line); })) break;
    });
    qx::CloseQuietly(3);
    // Starts over at the first byte, so the bytes that chose types and length now supply values.
    // Require aborts instead of raising, so the trap cannot hide a broken property.
    qxfuzz::Input again(data, size);
    qx::TrapAny([&] { RoundTrip(again); });
    return 0;
}
