// Print masks over any mask text and values: a result or a run-time error
// ("NN", "TM"), nothing else.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/numfmt.h"
#include "fuzz/fuzz.h"

// Cuts the input into a mask, two reals, a string and a selector, then formats one of five
// argument lists under a trap. The order of these reads is the layout the seeds are written for.
const std::vector<std::string>& QxFuzzSeeds()
{
    static const std::vector<std::string> seeds = {
        std::string("\x0c") + "$$###,###.##-" + std::string("\x01\x40\x5e\xdd\x2f\x1a\x9f\xbe\x77\x01"),
        std::string("\x0a") + "**#.##^^^^ &" + std::string(16, '\x41'),
        std::string("\x06") + "\\#&\\&" + std::string(10, '\x00'),
    };
    return seeds;
}

int QxFuzzOne(const std::uint8_t* data, std::size_t size)
{
    qxfuzz::Input in(data, size);
    const std::string mask(in.Bytes(40));
    std::vector<double> numbers;
    std::vector<std::string> strings;
    auto number = [&] {
        std::uint64_t bits = 0;
        // Any bit pattern can result, NaN and infinities included; once the input runs out, the
        // missing bytes count as zero.
        for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(in.Byte()) << (8 * k);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    };
    const double a = number(), b = number();
    const std::string s(in.Bytes(20));
    const unsigned form = in.Byte() % 5;
    qx::TrapAny([&] {
        switch (form) {
        case 0: qx::FormatUsing(mask, {a}); break;
        case 1: qx::FormatUsing(mask, {a, b}); break;
        case 2: qx::FormatUsing(mask, {s}); break;
        case 3: qx::FormatUsing(mask, {a, s, b}); break;
        // Converting NaN or an out-of-range real to an integer is undefined and would trip the
        // sanitizer here, so such values become 0.
        default: qx::FormatUsing(mask, {static_cast<long long>(a == a && std::fabs(a) < 9e18 ? a : 0)}); break;
        }
    });
    qx::RealText(a, true);
    qx::RealText(b, false);
    return 0;
}
