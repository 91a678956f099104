// Fuzz targets: each is a function over bytes that must neither crash nor
// trip a sanitizer, whatever the bytes. Each target file defines
//
//   int QxFuzzOne(const std::uint8_t* data, std::size_t size);
//   const std::vector<std::string>& QxFuzzSeeds();   // inputs to start from
//
// and is linked either with libFuzzer (which calls QxFuzzOne through
// LLVMFuzzerTestOneInput) or with the driver of driver.cpp, which runs it
// over a seeded random corpus for a bounded time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

int QxFuzzOne(const std::uint8_t* data, std::size_t size);
const std::vector<std::string>& QxFuzzSeeds();

namespace qxfuzz {

// Takes bytes off the front of the input for the choices of one run.
struct Input {
    std::string_view rest;
    explicit Input(const std::uint8_t* d, std::size_t n) : rest(reinterpret_cast<const char*>(d), n) {}
    unsigned Byte()
    {
        if (rest.empty()) return 0;
        const unsigned b = static_cast<unsigned char>(rest[0]);
        rest.remove_prefix(1);
        return b;
    }
    // Up to `most` bytes, as long as the next byte says (0..most).
    std::string_view Bytes(std::size_t most)
    {
        const std::size_t want = Byte() % (most + 1);
        const std::size_t n = std::min(want, rest.size());
        const std::string_view v = rest.substr(0, n);
        rest.remove_prefix(n);
        return v;
    }
};

// A scratch directory, made once, as the working directory (targets that
// read files by name).
void EnterScratchDirectory();

// Aborts (a finding) when the condition does not hold.
void Require(bool ok, const char* what);

}  // namespace qxfuzz
