// String functions and the text-to-number conversions of the layer.
#include "common/strings.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "common/numfmt.h"

namespace qx {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// C's atoi with an integer of `bits` bits: leading white space, an optional
// sign, digits up to the first other character; the sum wraps as the machine
// integer does. Blanks are skipped wherever they stand, as in record fields.
std::int64_t WrappedInteger(std::string_view s, int bits)
{
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && s[i] == ' ') ++i;
    };
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    std::uint64_t v = 0;
    for (;;) {
        skipBlanks();
        if (i >= s.size() || s[i] < '0' || s[i] > '9') break;
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++i;
    }
    if (neg) v = ~v + 1;
    if (bits == 16) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    if (bits == 32) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

}  // namespace

const std::string& CheckString(const std::string& s, Loc loc)
{
    if (s.size() > kMaxString) Raise(Err::SL, 0, loc);
    return s;
}

std::string Mid(std::string_view s, long start, long len)
{
    // The positions start .. start+len-1 that exist (all from start when len
    // is negative). The end is worked out so that no sum can overflow, even
    // for a start or length near the limits of a long.
    const long n = static_cast<long>(s.size());
    if (len == 0 || start > n) return {};
    const long first = start < 1 ? 1 : start;
    long last = n;
    if (len > 0) {
        if (start >= 1)
            last = len > n - start ? n : start + len - 1;
        else
            last = (len - 1) + start;  // len - 1 >= 0 and start <= 0
        if (last > n) last = n;
    }
    if (first > last) return {};
    return std::string(s.substr(static_cast<std::size_t>(first - 1),
                                static_cast<std::size_t>(last - first + 1)));
}

std::string Left(std::string_view s, long n)
{
    if (n <= 0) return {};
    return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string Right(std::string_view s, long n)
{
    if (n <= 0) return {};
    if (static_cast<std::size_t>(n) >= s.size()) return std::string(s);
    return std::string(s.substr(s.size() - static_cast<std::size_t>(n)));
}

std::string Chr(int code) { return std::string(1, static_cast<char>(code & 0xFF)); }

std::string UCase(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string Trim(std::string_view s, std::string_view blanks)
{
    std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(blanks);
    return std::string(s.substr(a, b - a + 1));
}

std::string Padded(std::string_view s, std::size_t width)
{
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string Str(long long v) { return std::to_string(v); }
std::string Str(int v) { return std::to_string(v); }
std::string Str(double v) { return RealText(v, true); }

int AtoI16(std::string_view s) { return static_cast<int>(WrappedInteger(s, 16)); }
long AtoL32(std::string_view s) { return static_cast<long>(WrappedInteger(s, 32)); }
long long AtoI64(std::string_view s) { return WrappedInteger(s, 64); }

double AtoF(std::string_view s)
{
    // The decimal number at the start (blanks ignored): sign, digits, point,
    // digits, exponent. Anything else ends it; no number at all gives 0.
    {
        // The common plain form: digits with an optional sign and point, in
        // one pass. Up to 15 significant digits are an exact integer and a
        // power of ten up to 22 is exact, so their quotient is the correctly
        // rounded value, as from_chars gives it, at a fraction of its cost.
        const std::size_t k = (!s.empty() && s[0] == '-') ? 1 : 0;
        std::uint64_t m = 0;
        int significant = 0, scale = 0, count = 0;
        bool point = false, plain = k < s.size() && s.size() < 40;
        for (std::size_t j = k; j < s.size() && plain; ++j) {
            const char c = s[j];
            if (c >= '0' && c <= '9') {
                if (significant > 0 || c != '0') ++significant;
                if (significant <= 15) m = m * 10 + static_cast<std::uint64_t>(c - '0');
                if (point) ++scale;
                ++count;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        if (plain && count > 0) {
            if (significant <= 15 && scale <= 22) {
                static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
                const double v = static_cast<double>(m) / kPow10[scale];
                return k == 1 ? -v : v;
            }
            double v = 0;
            auto res = std::from_chars(s.data(), s.data() + s.size(), v);
            if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return v;
        }
    }
    std::string t;
    std::size_t i = 0;
    auto peek = [&]() -> char {
        while (i < s.size() && s[i] == ' ') ++i;
        return i < s.size() ? s[i] : '\0';
    };
    while (i < s.size() && IsSpace(s[i])) ++i;
    char c = peek();
    if (c == '-' || c == '+') {
        t += c;
        ++i;
    }
    bool digits = false;
    while ((c = peek()) >= '0' && c <= '9') {
        t += c;
        digits = true;
        ++i;
    }
    if (peek() == '.') {
        t += '.';
        ++i;
        while ((c = peek()) >= '0' && c <= '9') {
            t += c;
            digits = true;
            ++i;
        }
    }
    if (!digits) return 0;
    c = peek();
    if (c == 'e' || c == 'E') {
        std::size_t mark = i;
        std::string e = "e";
        ++i;
        c = peek();
        if (c == '-' || c == '+') {
            e += c;
            ++i;
        }
        bool expDigits = false;
        while ((c = peek()) >= '0' && c <= '9') {
            e += c;
            expDigits = true;
            ++i;
        }
        if (expDigits) t += e;
        else i = mark;
    }
    // from_chars reads the same decimal form as strtod in the C locale,
    // faster; it takes no "+" and reports values out of range, which strtod
    // turns into the nearest value.
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (*first == '+') ++first;
    double v = 0;
    auto res = std::from_chars(first, last, v);
    if (res.ec != std::errc()) v = std::strtod(t.c_str(), nullptr);
    if (std::isinf(v)) v = v < 0 ? -DBL_MAX : DBL_MAX;
    return v;
}

double Val(std::string_view s) { return AtoF(s); }
int ValInt(std::string_view s) { return AtoI16(s); }

double IntPart(double x) { return std::floor(x); }

std::string TodayDate()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
    return buf;
}

}  // namespace qx
