// The driver for compilers without libFuzzer: runs the target over a seeded
// random corpus (its seeds, their mutations, random bytes) for a bounded
// time under the sanitizers it was built with. A finding aborts the process;
// the input that caused it is printed (as hex) first.
//
//   fuzz_record [-max_total_time=seconds] [-seed=n]    default 10 s, seed 1
//
// (the options libFuzzer takes, so that one command line runs either).
#include <sanitizer/common_interface_defs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"

namespace {

std::string g_current;

void PrintCurrent()
{
    std::fprintf(stderr, "fuzz: the input (%zu bytes):\n", g_current.size());
    for (unsigned char c : g_current) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
}

// Bytes the decoders treat specially, so mutations meet them often.
const char kSpecial[] = {'"', ',', '\r', '\n', 26, ' ', '0', '9', '-', '.', 'E', '#', '&', '\\', '$', '*',
                         '^', 27, '[', 'O', '~', ';', '=', 0, 127, static_cast<char>(0xff)};

std::string Mutate(std::string s, std::mt19937_64& rng)
{
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6) {
        case 0:
            if (at < s.size()) s[at] = static_cast<char>(s[at] ^ (1 << (rng() % 8)));
            break;
        case 1: s.insert(at, 1, kSpecial[rng() % sizeof kSpecial]); break;
        case 2:
            if (at < s.size()) s.erase(at, 1 + rng() % 8);
            break;
        case 3: s.insert(at, 1, static_cast<char>(rng())); break;
        case 4:
            if (!s.empty()) s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 16));
            break;
        default:
            if (at < s.size()) s[at] = kSpecial[rng() % sizeof kSpecial];
            break;
        }
    }
    if (s.size() > 4096) s.resize(4096);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-max_total_time=", 0) == 0) seconds = std::atof(a.c_str() + 16);
        else if (a.rfind("-seed=", 0) == 0) seed = std::strtoull(a.c_str() + 6, nullptr, 10);
    }
    std::mt19937_64 rng(seed);
    __sanitizer_set_death_callback(PrintCurrent);
    std::vector<std::string> pool = QxFuzzSeeds();
    if (pool.empty()) pool.emplace_back();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    for (const std::string& s : QxFuzzSeeds()) {
        g_current = s;
        QxFuzzOne(reinterpret_cast<const std::uint8_t*>(g_current.data()), g_current.size());
        ++runs;
    }
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 64; ++i) {
            if (rng() % 8 == 0) {
                g_current.assign(rng() % 300, '\0');
                for (char& c : g_current) c = static_cast<char>(rng());
            } else {
                g_current = Mutate(pool[rng() % pool.size()], rng);
                if (pool.size() < 512 && rng() % 16 == 0) pool.push_back(g_current);
            }
            QxFuzzOne(reinterpret_cast<const std::uint8_t*>(g_current.data()), g_current.size());
            ++runs;
        }
    }
    std::printf("%s: %ld inputs in %.0f s, no finding\n", argv[0], runs, seconds);
    return 0;
}
